/*
 * Reads, edits and writes INI-style profile files, keeping every line not changed byte for byte.
 * FromBytes detects a byte-order mark, turns UTF-16 into UTF-8 text and splits it into lines that
 * each keep their own ending. ToBytes joins the lines again and writes them back in the same
 * encoding. Find, GetString and GetInt look up a section, then a key, ignoring ASCII case; Set
 * edits or inserts lines in place; Save writes through a temporary file that is renamed over the
 * target. The free functions at the end load the file anew on each call, so every call rereads it.
 */
#include "sources/ProfileFile.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <system_error>

#include "sources/TextCodec.h"

namespace drennik {
namespace {

namespace fs = std::filesystem;

// Returned by FindSection and FindKey when nothing matches.
constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Line breaks are not blanks here: lines are already split before any trimming.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII letters fold, so bytes of UTF-8 sequences always compare exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// "[name]" (trimmed, anything after the ']' ignored): the name; nullopt for
// any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  const std::size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // For "[ab]" close is 3 and the name is substr(1, 2), "ab"; "[]" gives an empty name, which
  // still counts as a section line.
  return Trim(t.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;  // trimmed, quotes kept
  std::size_t valueStart;  // offset in the line just after the '='
};

// "key=value"; nullopt for section lines, comments and lines without '='.
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == '[' || t.front() == ';') return std::nullopt;
  // Searches the untrimmed line so that valueStart is an offset into the line as stored, which Set
  // relies on; the key ends at the first '=', so a value may itself hold '='.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), eq + 1};
}

std::string_view StripQuotes(std::string_view v) {
  // Only a matching pair is removed: 'a' gives a, while "a' and a lone quote character stay as
  // they are.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// The start of `text` holding at most maxUnits UTF-16 units, never ending
// inside a UTF-8 sequence. A malformed byte counts as one unit.
std::string_view CutToUtf16Units(std::string_view text, std::size_t maxUnits) {
  std::size_t pos = 0;
  std::size_t units = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t len = 1;
    // F0–F4 lead four-byte sequences, E0–EF three-byte ones and C2–DF two-byte ones; 80–C1 and
    // F5–FF count as single malformed bytes.
    if (lead >= 0xF0 && lead <= 0xF4) {
      len = 4;
    } else if (lead >= 0xE0) {
      len = lead <= 0xEF ? 3 : 1;
    } else if (lead >= 0xC2) {
      len = 2;
    }
    if (len > 1) {
      // Take the sequence whole only when its continuation bytes are there.
      if (pos + len > text.size()) {
        len = 1;
      } else {
        for (std::size_t k = 1; k < len; ++k) {
          if ((static_cast<unsigned char>(text[pos + k]) & 0xC0) != 0x80) {
            len = 1;
            break;
          }
        }
      }
    }
    // A four-byte sequence becomes a surrogate pair. With maxUnits 2, "a" followed by a four-byte
    // character needs 1 + 2 = 3 units, so only "a" is kept.
    const std::size_t cost = len == 4 ? 2 : 1;
    if (units + cost > maxUnits) break;
    units += cost;
    pos += len;
  }
  return text.substr(0, pos);
}

// The integer at the start of `s` as the platform's profile API reads it
// (RtlUnicodeStringToInteger with base 0).
int ParseLeadingInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  unsigned base = 10;
  // A prefix needs a character after the '0' and is only recognized in lower case; "0x" alone then
  // reads no digits and gives 0.
  if (i + 1 < s.size() && s[i] == '0') {
    switch (s[i + 1]) {
      case 'x': base = 16; i += 2; break;
      case 'o': base = 8; i += 2; break;
      case 'b': base = 2; i += 2; break;
      default: break;
    }
  }
  std::uint32_t value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'z') {
      digit = static_cast<unsigned>(c - 'a') + 10;
    } else if (c >= 'A' && c <= 'Z') {
      digit = static_cast<unsigned>(c - 'A') + 10;
    } else {
      break;
    }
    // The first character that is not a digit of the base ends the number: "12abc" gives 12,
    // "0x1G" gives 1.
    if (digit >= base) break;
    value = value * base + digit;  // wraps like the platform's 32-bit sum
  }
  // "-5" becomes 0u - 5, which converts back to -5.
  if (negative) value = 0u - value;
  return static_cast<int>(value);  // modular since C++20
}

std::u16string BytesToUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    out.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
  }
  // A trailing odd byte cannot form a unit and becomes U+FFFD.
  if (bytes.size() % 2 != 0) out.push_back(u'\uFFFD');
  return out;
}

std::string Utf16ToBytes(std::u16string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char16_t c : text) {
    const auto hi = static_cast<char>((c >> 8) & 0xFF);
    const auto lo = static_cast<char>(c & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  }
  return out;
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const fs::path& path, std::size_t maxBytes) {
  try {
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(path, ec)) || ec) return std::nullopt;
    // Refuses an oversized file before reading it; the check in the loop also catches a file that
    // grows while it is read.
    if (const std::uintmax_t size = fs::file_size(path, ec); !ec && size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data;
    char chunk[64 * 1024];
    while (in) {
      in.read(chunk, sizeof(chunk));
      const auto got = static_cast<std::size_t>(in.gcount());
      // data.size() never exceeds maxBytes, so the subtraction cannot wrap.
      if (got > maxBytes - data.size()) return std::nullopt;  // the file grew too large
      data.append(chunk, got);
    }
    if (in.bad()) return std::nullopt;
    return data;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

ProfileFile::LoadResult ProfileFile::Load(const fs::path& path) {
  *this = ProfileFile();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // Only "not found" counts as Missing; any other status problem goes on to ReadWholeFile and ends
  // as Failed.
  if (status.type() == fs::file_type::not_found) return LoadResult::Missing;
  const std::optional<std::string> bytes = ReadWholeFile(path, kMaxFileBytes);
  if (!bytes) return LoadResult::Failed;
  *this = FromBytes(*bytes);
  return LoadResult::Loaded;
}

ProfileFile ProfileFile::FromBytes(std::string_view bytes) {
  ProfileFile profile;
  std::string text;
  // Text without a known mark stays as raw bytes, and the encoding keeps its default.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    profile.encoding_ = Encoding::Utf8Bom;
    text = bytes.substr(3);
  } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
    profile.encoding_ = Encoding::Utf16Le;
    text = Utf16ToUtf8(BytesToUtf16(bytes.substr(2), false));
  } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
    profile.encoding_ = Encoding::Utf16Be;
    text = Utf16ToUtf8(BytesToUtf16(bytes.substr(2), true));
  } else {
    text = bytes;
  }

  std::size_t start = 0;
  // "a\r\nb\nc" gives the lines {"a", "\r\n"}, {"b", "\n"} and {"c", ""}; a lone '\r' is an ending
  // of its own, and text that ends in a break adds no empty last line.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    std::size_t endLen = 1;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') endLen = 2;
    profile.lines_.push_back({text.substr(start, i - start), text.substr(i, endLen)});
    i += endLen - 1;
    start = i + 1;
  }
  if (start < text.size()) profile.lines_.push_back({text.substr(start), std::string()});
  return profile;
}

std::string ProfileFile::ToBytes() const {
  std::string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += line.ending;
  }
  switch (encoding_) {
    case Encoding::Utf8: return text;
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + text;
    case Encoding::Utf16Le: return "\xFF\xFE" + Utf16ToBytes(Utf8ToUtf16(text), false);
    case Encoding::Utf16Be: return "\xFE\xFF" + Utf16ToBytes(Utf8ToUtf16(text), true);
  }
  // Reached only for a value outside the enumerators.
  return text;
}

bool ProfileFile::Save(const fs::path& path) const {
  try {
    const std::string bytes = ToBytes();
    std::error_code ec;
    // Replace the file a link points to, not the link.
    fs::path target = path;
    // A link is resolved so that the rename replaces the file it points to; if resolving fails,
    // the link path itself is used.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
      const fs::path resolved = fs::weakly_canonical(path, ec);
      if (!ec) target = resolved;
    }
    const fs::file_status old = fs::status(target, ec);
    const bool existed = fs::exists(old);

    fs::path temp = target;
    temp += ".tmp";
    // The old permissions go onto the temporary file before the rename, so the replaced file keeps
    // its mode.
    if (WriteBytes(temp, bytes)) {
      if (existed) fs::permissions(temp, old.permissions(), ec);
      fs::rename(temp, target, ec);
      if (!ec) return true;
      fs::remove(temp, ec);
    } else {
      fs::remove(temp, ec);
    }
    // The folder may refuse new files while the file itself is writable.
    return WriteBytes(target, bytes);
  } catch (const std::exception&) {
    return false;
  }
}

std::size_t ProfileFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i].text);
    // The first matching section wins, so keys in a later section of the same name are never
    // found.
    if (name && EqualNoCase(*name, section)) return i;
  }
  return npos;
}

std::size_t ProfileFile::FindKey(std::size_t sectionLine, std::string_view key) const {
  // The search stops at the next section header, and the first matching key wins; later duplicates
  // are never read.
  for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
    if (SectionName(lines_[i].text)) break;
    const auto kv = ParseKeyLine(lines_[i].text);
    if (kv && EqualNoCase(kv->key, key)) return i;
  }
  return npos;
}

// Uses the ending of the first line that has one; an empty file, or one whose only line lacks an
// ending, gets CRLF.
const std::string& ProfileFile::NewLineEnding() const {
  static const std::string kCrLf = "\r\n";
  for (const Line& line : lines_) {
    if (!line.ending.empty()) return line.ending;
  }
  return kCrLf;
}

std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key) const {
  if (Trim(key).empty()) return std::nullopt;
  const std::size_t s = FindSection(Trim(section));
  if (s == npos) return std::nullopt;
  const std::size_t k = FindKey(s, Trim(key));
  if (k == npos) return std::nullopt;
  // ParseKeyLine cannot fail here, because FindKey matched this same line.
  return std::string(StripQuotes(ParseKeyLine(lines_[k].text)->value));
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view def,
                                   std::size_t maxChars) const {
  const std::optional<std::string> value = Find(section, key);
  // maxChars counts UTF-16 units, and the default is cut the same way.
  return std::string(CutToUtf16Units(value ? std::string_view(*value) : def, maxChars));
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int def) const {
  const std::optional<std::string> value = Find(section, key);
  // Only a missing or empty value gives def; "abc" gives 0.
  if (!value || value->empty()) return def;
  return ParseLeadingInt(*value);
}

bool ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  const auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  section = Trim(section);
  key = Trim(key);
  // These keys and sections would not parse back as the same entry, so they are refused and
  // nothing changes; an empty section name is allowed.
  if (key.empty() || key.front() == '[' || key.front() == ';' || key.find('=') != std::string_view::npos ||
      section.find(']') != std::string_view::npos || hasBreak(section) || hasBreak(key) || hasBreak(value)) {
    return false;
  }
  const std::string ending = NewLineEnding();
  const auto insertLine = [&](std::size_t at, std::string text) {
    // A last line without an ending gets one first, so the new line does not join it.
    if (at > 0 && lines_[at - 1].ending.empty()) lines_[at - 1].ending = ending;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), ending});
  };
  const std::string keyLine = std::string(key) + "=" + std::string(value);

  const std::size_t s = FindSection(section);
  if (s == npos) {
    insertLine(lines_.size(), "[" + std::string(section) + "]");
    insertLine(lines_.size(), keyLine);
    return true;
  }
  const std::size_t k = FindKey(s, key);
  if (k != npos) {
    // Keep the key as spelled in the file and the spacing before the value.
    std::string& text = lines_[k].text;
    // Everything from the first non-blank after '=' to the end of the line is replaced: "Name =
    // old" set to "new" becomes "Name = new".
    std::size_t valueAt = ParseKeyLine(text)->valueStart;
    while (valueAt < text.size() && IsBlank(text[valueAt])) ++valueAt;
    text.replace(valueAt, std::string::npos, value);
    return true;
  }
  // A new key goes after the last key of the section, so blank lines and
  // comments that lead into the next section stay with it.
  std::size_t at = s + 1;
  // For "[A]", "k=1", a blank line, ";c", "[B]", at ends as 2, just after "k=1".
  for (std::size_t i = s + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i) {
    if (ParseKeyLine(lines_[i].text)) at = i + 1;
  }
  insertLine(at, keyLine);
  return true;
}

int GetProfileInt(const fs::path& path, std::string_view section, std::string_view key, int def) {
  ProfileFile profile;
  // The load result is ignored: a missing or unreadable file leaves an empty profile, so def is
  // returned.
  profile.Load(path);
  return profile.GetInt(section, key, def);
}

std::string GetProfileString(const fs::path& path, std::string_view section, std::string_view key,
                             std::string_view def, std::size_t maxChars) {
  ProfileFile profile;
  profile.Load(path);
  return profile.GetString(section, key, def, maxChars);
}

bool WriteProfileString(const fs::path& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  ProfileFile profile;
  // A missing file is allowed and is created on save; a file that could not be read is refused so
  // that it is not overwritten.
  if (profile.Load(path) == ProfileFile::LoadResult::Failed) return false;
  if (!profile.Set(section, key, value)) return false;
  return profile.Save(path);
}

}  // namespace drennik
