// make-codepage-tables DIR
//
// Writes the five code-page table files the editor's converter reads
// (BIG2GBK.TBL, GBK2BIG.TBL, GBK2JIS.tbl, JIS2GBK.tbl, JIS2GBK-Addon.tbl) into
// DIR, generated from the platform's own code-page mappings: iconv's CP950
// (Big5), CP936 (GBK) and CP932 (Shift-JIS) on POSIX systems, the system's
// code pages 950, 936 and 932 on Windows.
//
// Every entry is found by decoding the source code to Unicode and encoding
// that character in the target code page. A source code that is not a valid
// character, or whose character the target cannot hold as one double-byte
// code, gets the target's default character (its full-width space).
//
// The tool stands alone (it does not link the editor's core library) so that
// the build can run it before anything else. Its output depends only on the
// mappings of the platform, never on time or environment.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace {

using CodePair = std::array<unsigned char, 2>;

// ---- the three double-byte code pages ---------------------------------------------

enum Cls : int { kGbk = 0, kBig5 = 1, kSjis = 2 };

struct ByteRange {
  unsigned first;
  unsigned last;
  bool Contains(unsigned b) const { return b >= first && b <= last; }
};

struct ClassInfo {
  const char* iconvName;
  unsigned windowsCodePage;
  std::vector<ByteRange> leads;
  std::vector<ByteRange> trails;
  CodePair defaultChar;
};

// Lead and trail bytes as the editor's converter knows them. The file rows and
// entries are exactly these ranges in ascending order.
const ClassInfo& Info(Cls cls) {
  static const ClassInfo kInfo[3] = {
      {"CP936", 936, {{0x81, 0xFE}}, {{0x40, 0x7E}, {0x80, 0xFE}}, {0xA1, 0xA1}},
      {"CP950", 950, {{0xA1, 0xFE}}, {{0x40, 0x7E}, {0xA1, 0xFE}}, {0xA1, 0x40}},
      {"CP932", 932, {{0x81, 0x9F}, {0xE0, 0xFC}}, {{0x40, 0x7E}, {0x80, 0xFC}}, {0x81, 0x40}},
  };
  return kInfo[cls];
}

bool InRanges(const std::vector<ByteRange>& ranges, unsigned b) {
  for (const ByteRange& r : ranges)
    if (r.Contains(b)) return true;
  return false;
}

bool IsValidPair(Cls cls, CodePair pair) {
  return InRanges(Info(cls).leads, pair[0]) && InRanges(Info(cls).trails, pair[1]);
}

// ---- platform code-page conversion ------------------------------------------------

// Anything that stops the tool; its text is the one line printed on stderr.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

#ifdef _WIN32

class CodePages {
 public:
  // The UTF-16 text of one double-byte code, or nothing when it is not a
  // character of the code page.
  std::optional<std::u16string> Decode(Cls cls, CodePair pair) {
    const char in[2] = {static_cast<char>(pair[0]), static_cast<char>(pair[1])};
    wchar_t out[4];
    const int n =
        MultiByteToWideChar(Info(cls).windowsCodePage, MB_ERR_INVALID_CHARS, in, 2, out, 4);
    if (n <= 0) return std::nullopt;
    return std::u16string(out, out + n);
  }

  // The bytes of `text` in the code page, or nothing when it has no exact
  // mapping (no best-fit substitutes).
  std::optional<std::string> Encode(Cls cls, const std::u16string& text) {
    char out[8];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(Info(cls).windowsCodePage, WC_NO_BEST_FIT_CHARS,
                                      reinterpret_cast<const wchar_t*>(text.data()),
                                      static_cast<int>(text.size()), out,
                                      static_cast<int>(sizeof out), nullptr, &usedDefault);
    if (n <= 0 || usedDefault) return std::nullopt;
    return std::string(out, out + n);
  }
};

#else

// Glibc and GNU libiconv disagree on whether iconv's input is char** or
// const char**; this converts to whichever the header declares.
struct IconvInput {
  char** p;
  operator char**() const { return p; }
  operator const char**() const { return const_cast<const char**>(p); }
};

class CodePages {
 public:
  CodePages() {
    for (int cls = 0; cls < 3; ++cls) {
      const char* name = Info(static_cast<Cls>(cls)).iconvName;
      toUtf16_[cls] = Open("UTF-16LE", name);
      fromUtf16_[cls] = Open(name, "UTF-16LE");
    }
  }
  ~CodePages() {
    for (int cls = 0; cls < 3; ++cls) {
      if (toUtf16_[cls] != Invalid()) iconv_close(toUtf16_[cls]);
      if (fromUtf16_[cls] != Invalid()) iconv_close(fromUtf16_[cls]);
    }
  }
  CodePages(const CodePages&) = delete;
  CodePages& operator=(const CodePages&) = delete;

  std::optional<std::u16string> Decode(Cls cls, CodePair pair) {
    char in[2] = {static_cast<char>(pair[0]), static_cast<char>(pair[1])};
    std::string out;
    if (!Run(toUtf16_[cls], in, 2, out) || out.size() % 2 != 0) return std::nullopt;
    std::u16string text;
    for (std::size_t i = 0; i < out.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(out[i]) |
                                           static_cast<unsigned char>(out[i + 1]) << 8));
    return text;
  }

  std::optional<std::string> Encode(Cls cls, const std::u16string& text) {
    std::string in;
    for (char16_t unit : text) {
      in.push_back(static_cast<char>(unit & 0xFF));
      in.push_back(static_cast<char>(unit >> 8));
    }
    std::string out;
    if (!Run(fromUtf16_[cls], in.data(), in.size(), out)) return std::nullopt;
    return out;
  }

 private:
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); }

  static iconv_t Open(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == Invalid())
      throw Failure(std::string("iconv cannot convert from ") + from + " to " + to);
    return cd;
  }

  // Converts all of `in`; false when any of it is invalid or unmappable.
  static bool Run(iconv_t cd, char* in, std::size_t inLeft, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(cd, IconvInput{&in}, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
      return false;
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
      return false;
    out.assign(buffer, outPtr);
    return inLeft == 0;
  }

  std::array<iconv_t, 3> toUtf16_{Invalid(), Invalid(), Invalid()};
  std::array<iconv_t, 3> fromUtf16_{Invalid(), Invalid(), Invalid()};
};

#endif

bool IsSingleCodePoint(const std::u16string& text) {
  if (text.size() == 1) return text[0] < 0xD800 || text[0] > 0xDFFF;
  return text.size() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 &&
         text[1] <= 0xDFFF;
}

// ---- the mappings ------------------------------------------------------------------

class Mapper {
 public:
  // The target code of `source`, or the target's default character.
  CodePair Map(Cls from, Cls to, CodePair source) {
    const std::optional<std::u16string> text = pages_.Decode(from, source);
    if (!text || !IsSingleCodePoint(*text)) return Info(to).defaultChar;
    return EncodeOne(to, *text).value_or(Info(to).defaultChar);
  }

  // The Unicode character of a Shift-JIS user-defined code (rows 0xF0..0xF9).
  // Code page 932 puts them in the private-use area from U+E000, 188 per row.
  char16_t ShiftJisUserDefinedToPua(CodePair sjis) {
    if (const std::optional<std::u16string> text = pages_.Decode(kSjis, sjis);
        text && text->size() == 1 && (*text)[0] >= 0xE000 && (*text)[0] <= 0xF8FF)
      return (*text)[0];
    const unsigned row = sjis[0] - 0xF0u;
    const unsigned column = sjis[1] < 0x7F ? sjis[1] - 0x40u : sjis[1] - 0x41u;
    return static_cast<char16_t>(0xE000 + row * 188 + column);
  }

  // The GBK user-defined code of a private-use character. Asks the platform
  // first; when it does not map the private-use area (glibc's CP936 does not),
  // uses the assignment of Windows code page 936:
  //   U+E000..U+E233 -> AAA1..AFFE  (6 rows of trails A1..FE)
  //   U+E234..U+E4C5 -> F8A1..FEFE  (7 rows of trails A1..FE)
  //   U+E4C6..U+E765 -> A140..A7A0  (7 rows of trails 40..7E, 80..A0)
  std::optional<CodePair> PuaToGbk(char16_t pua) {
    if (std::optional<CodePair> viaPlatform = EncodeOne(kGbk, std::u16string(1, pua)))
      return viaPlatform;
    unsigned k = pua;
    if (k >= 0xE000 && k <= 0xE233) return RowOf94(0xAA, k - 0xE000);
    if (k >= 0xE234 && k <= 0xE4C5) return RowOf94(0xF8, k - 0xE234);
    if (k >= 0xE4C6 && k <= 0xE765) {
      k -= 0xE4C6;
      const unsigned column = k % 96;
      return CodePair{static_cast<unsigned char>(0xA1 + k / 96),
                      static_cast<unsigned char>(column < 63 ? 0x40 + column : 0x80 + column - 63)};
    }
    return std::nullopt;
  }

 private:
  static CodePair RowOf94(unsigned firstLead, unsigned index) {
    return {static_cast<unsigned char>(firstLead + index / 94),
            static_cast<unsigned char>(0xA1 + index % 94)};
  }

  // One double-byte code of `cls` for `text`, or nothing.
  std::optional<CodePair> EncodeOne(Cls cls, const std::u16string& text) {
    const std::optional<std::string> bytes = pages_.Encode(cls, text);
    if (!bytes || bytes->size() != 2) return std::nullopt;
    const CodePair pair = {static_cast<unsigned char>((*bytes)[0]),
                           static_cast<unsigned char>((*bytes)[1])};
    if (!IsValidPair(cls, pair)) return std::nullopt;
    return pair;
  }

  CodePages pages_;
};

// ---- the files --------------------------------------------------------------------

// Entries of every (lead, trail) of the given ranges, rows in ascending lead
// order, each entry the target code's first byte first.
template <typename F>
std::vector<unsigned char> BuildRows(const std::vector<ByteRange>& leads,
                                     const std::vector<ByteRange>& trails, F&& entryOf) {
  std::vector<unsigned char> bytes;
  for (const ByteRange& l : leads)
    for (unsigned lead = l.first; lead <= l.last; ++lead)
      for (const ByteRange& t : trails)
        for (unsigned trail = t.first; trail <= t.last; ++trail) {
          const CodePair entry = entryOf(
              CodePair{static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)});
          bytes.push_back(entry[0]);
          bytes.push_back(entry[1]);
        }
  return bytes;
}

std::vector<unsigned char> BuildTable(Mapper& mapper, Cls from, Cls to) {
  return BuildRows(Info(from).leads, Info(from).trails,
                   [&](CodePair source) { return mapper.Map(from, to, source); });
}

bool IsShiftJisAddonRow(unsigned lead) { return lead == 0xF0 || lead == 0xF1; }

void WriteFile(const std::filesystem::path& dir, const char* name,
               const std::vector<unsigned char>& bytes, std::size_t expectedSize) {
  if (bytes.size() != expectedSize)
    throw Failure(std::string("internal error: ") + name + " would have " +
                  std::to_string(bytes.size()) + " bytes instead of " +
                  std::to_string(expectedSize));
  const std::filesystem::path path = dir / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw Failure("cannot write " + path.string());
}

void Generate(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) throw Failure("cannot create folder " + dir.string());

  Mapper mapper;
  // The Traditional Chinese edition keeps two name characters that Big5 lacks
  // in its user-defined area: FA41 is 璝 (GBK AD59) and FA45 is 儁 (GBK 8379).
  // The converter adds the GBK -> Big5 direction of these two itself; reading
  // needs them here, or such names would show blanks and be saved back wrong.
  WriteFile(dir, "BIG2GBK.TBL",
            BuildRows(Info(kBig5).leads, Info(kBig5).trails,
                      [&](CodePair source) {
                        if (source == CodePair{0xFA, 0x41}) return CodePair{0xAD, 0x59};
                        if (source == CodePair{0xFA, 0x45}) return CodePair{0x83, 0x79};
                        return mapper.Map(kBig5, kGbk, source);
                      }),
            29516);
  WriteFile(dir, "GBK2BIG.TBL", BuildTable(mapper, kGbk, kBig5), 47880);
  WriteFile(dir, "GBK2JIS.tbl", BuildTable(mapper, kGbk, kSjis), 47880);

  // The Shift-JIS rows 0xF0 and 0xF1 are user-defined: their characters come
  // from the addon file, so the main table keeps the default there.
  const ClassInfo& sjis = Info(kSjis);
  WriteFile(dir, "JIS2GBK.tbl",
            BuildRows(sjis.leads, sjis.trails,
                      [&](CodePair source) {
                        return IsShiftJisAddonRow(source[0]) ? Info(kGbk).defaultChar
                                                             : mapper.Map(kSjis, kGbk, source);
                      }),
            22560);

  // The addon maps those two rows through the private-use area onto the GBK
  // user-defined area, the way the Windows code pages place them.
  WriteFile(dir, "JIS2GBK-Addon.tbl",
            BuildRows({{0xF0, 0xF1}}, sjis.trails,
                      [&](CodePair source) {
                        return mapper.PuaToGbk(mapper.ShiftJisUserDefinedToPua(source))
                            .value_or(Info(kGbk).defaultChar);
                      }),
            752);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fputs("usage: make-codepage-tables DIR\n", stderr);
    return 2;
  }
  try {
    Generate(std::filesystem::path(argv[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-codepage-tables: %s\n", e.what());
    return 1;
  }
  return 0;
}
