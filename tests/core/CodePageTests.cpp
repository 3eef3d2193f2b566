// The code-page converter (in-place Big5 / GBK / Shift-JIS conversion through
// table files) and the wide-text codec.
//
// Two kinds of tables are used: the real ones the build generates beside the
// executables (checked against the platform's own code pages on real text),
// and small fixture files written per test into a temporary folder, holding
// just the entries a rule needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "sources/CodePageConverter.h"
#include "sources/TextCodec.h"

namespace drennik {
namespace {

namespace fs = std::filesystem;

// ---- helpers -----------------------------------------------------------------------

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string Hex(const std::string& s) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string Encode(unsigned codePage, std::u16string_view text) {
  std::string out(text.size() * 4 + 4, '\0');
  out.resize(EncodeCodePage(codePage, text, out.data(), out.size()));
  return out;
}

std::u16string Decode(unsigned codePage, const std::string& bytes) {
  return DecodeCodePage(codePage, bytes.data(), bytes.size());
}

// `text` in the code page, or nothing when the code page cannot hold all of it.
std::optional<std::string> EncodeExactly(unsigned codePage, std::u16string_view text) {
  std::string bytes = Encode(codePage, text);
  if (Decode(codePage, bytes) != text) return std::nullopt;
  return bytes;
}

// A folder of its own under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = base / ("drennik-codepage-" + std::to_string(random()));
      if (fs::create_directory(path_)) return;
    }
    ADD_FAILURE() << "cannot create a temporary folder under " << base;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// ---- fixture table files -------------------------------------------------------------
//
// The files hold one row per lead byte of the source class and, per row, one
// two-byte entry per trail byte, both ascending, no header.

struct ByteSpan {
  unsigned first, last;
};

struct FileLayout {
  std::vector<ByteSpan> leads;
  std::vector<ByteSpan> trails;
};

FileLayout LayoutOf(const std::string& file) {
  const std::vector<ByteSpan> sjisTrails = {{0x40, 0x7E}, {0x80, 0xFC}};
  if (file == "BIG2GBK.TBL") return {{{0xA1, 0xFE}}, {{0x40, 0x7E}, {0xA1, 0xFE}}};
  if (file == "GBK2BIG.TBL" || file == "GBK2JIS.tbl")
    return {{{0x81, 0xFE}}, {{0x40, 0x7E}, {0x80, 0xFE}}};
  if (file == "JIS2GBK.tbl") return {{{0x81, 0x9F}, {0xE0, 0xFC}}, sjisTrails};
  if (file == "JIS2GBK-Addon.tbl") return {{{0xF0, 0xF1}}, sjisTrails};
  ADD_FAILURE() << "no layout for " << file;
  return {};
}

// A table file whose entries are all `fill` except the ones set.
class FixtureTable {
 public:
  FixtureTable(std::string file, unsigned fill) : file_(std::move(file)), fill_(fill) {}

  FixtureTable& Set(unsigned source, unsigned target) {
    entries_[source] = target;
    return *this;
  }

  // Writes the file, cut after `maxBytes` when given.
  void WriteTo(const fs::path& dir, std::size_t maxBytes = SIZE_MAX) const {
    std::string bytes;
    const FileLayout layout = LayoutOf(file_);
    for (const ByteSpan& l : layout.leads)
      for (unsigned lead = l.first; lead <= l.last; ++lead)
        for (const ByteSpan& t : layout.trails)
          for (unsigned trail = t.first; trail <= t.last; ++trail) {
            const auto it = entries_.find(lead << 8 | trail);
            const unsigned value = it == entries_.end() ? fill_ : it->second;
            bytes.push_back(static_cast<char>(value >> 8));
            bytes.push_back(static_cast<char>(value & 0xFF));
          }
    bytes.resize(std::min(bytes.size(), maxBytes));
    std::ofstream out(dir / file_, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << (dir / file_);
  }

 private:
  std::string file_;
  unsigned fill_;
  std::map<unsigned, unsigned> entries_;
};

// Target default characters: what a fixture entry holds for "no mapping".
constexpr unsigned kGbkDefault = 0xA1A1;
constexpr unsigned kBig5Default = 0xA140;
constexpr unsigned kSjisDefault = 0x8140;

// Every test starts with a fresh converter and leaves the process-wide one as
// it found it (other suites in this executable may have set its folder).
class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDirectory_ = Converter().TableDirectory();
    Converter().ResetForTesting();
  }
  void TearDown() override {
    Converter().ResetForTesting();
    Converter().SetTableDirectory(savedDirectory_);
  }

  static CodePageConverter& Converter() { return CodePageConverter::Instance(); }

  static void UseGeneratedTables() { Converter().SetTableDirectory(DRENNIK_BIN_DIR); }
  void UseFixtures() { Converter().SetTableDirectory(fixtures_.path()); }
  const fs::path& FixtureDir() const { return fixtures_.path(); }

  static int Convert(int type, std::string& s) {
    return Converter().ConvertInPlace(type, s.data());
  }

 private:
  fs::path savedDirectory_;
  TempDir fixtures_;
};

// ---- generated tables on real text ------------------------------------------------

// Traditional Chinese: a title, names, and a sentence with full-width
// punctuation, mixed with ASCII.
const std::u16string kTraditional = u"「天下統一」三國無雙，呂布與關羽交戰於虎牢關。Lv.99 猛將";
const std::u16string kTraditional2 = u"劉備、關羽、張飛於桃園結義，誓同生死。";
// Japanese: kanji, hiragana, katakana and punctuation.
const std::u16string kJapanese = u"武将の名前を変更しました。セーブデータを読み込みます。";

struct RealTextCase {
  const char* name;
  int type;
  unsigned fromCodePage;
  unsigned toCodePage;
  const std::u16string* text;
};

void PrintTo(const RealTextCase& c, std::ostream* os) { *os << c.name; }

class GeneratedTablesTest : public CodePageTest,
                            public ::testing::WithParamInterface<RealTextCase> {};

TEST_P(GeneratedTablesTest, ConvertsRealTextLikeThePlatformCodePages) {
  const RealTextCase& c = GetParam();
  UseGeneratedTables();
  const std::optional<std::string> source = EncodeExactly(c.fromCodePage, *c.text);
  const std::optional<std::string> expected = EncodeExactly(c.toCodePage, *c.text);
  ASSERT_TRUE(source && expected) << "the sample text must exist in both code pages";

  std::string s = *source;
  EXPECT_EQ(Convert(c.type, s), 1);
  EXPECT_EQ(Hex(s), Hex(*expected));
}

INSTANTIATE_TEST_SUITE_P(
    CodePageRealText, GeneratedTablesTest,
    ::testing::Values(RealTextCase{"Big5ToGbk", kBig5ToGbk, 950, 936, &kTraditional},
                      RealTextCase{"Big5ToGbk2", kBig5ToGbk, 950, 936, &kTraditional2},
                      RealTextCase{"GbkToBig5", kGbkToBig5, 936, 950, &kTraditional},
                      RealTextCase{"GbkToBig5_2", kGbkToBig5, 936, 950, &kTraditional2},
                      RealTextCase{"ShiftJisToGbk", kShiftJisToGbk, 932, 936, &kJapanese},
                      RealTextCase{"GbkToShiftJis", kGbkToShiftJis, 936, 932, &kJapanese},
                      RealTextCase{"ShiftJisToGbkKanji", kShiftJisToGbk, 932, 936, &kTraditional},
                      RealTextCase{"ShiftJisToBig5", kShiftJisToBig5, 932, 950, &kTraditional},
                      RealTextCase{"Big5ToShiftJis", kBig5ToShiftJis, 950, 932, &kTraditional}),
    [](const ::testing::TestParamInfo<RealTextCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(CodePageTest, GeneratedTablesAgreeWithThePlatformOnEveryMappableCode) {
  // Every double-byte code of the source code page whose character the target
  // code page holds as one double-byte code converts to exactly that code.
  UseGeneratedTables();
  struct Direction {
    int type;
    unsigned from, to;
    EncodingClass source;
  };
  for (const Direction d : {Direction{kBig5ToGbk, 950, 936, EncodingClass::Big5},
                            Direction{kGbkToBig5, 936, 950, EncodingClass::Gbk},
                            Direction{kGbkToShiftJis, 936, 932, EncodingClass::Gbk},
                            Direction{kShiftJisToGbk, 932, 936, EncodingClass::ShiftJis}}) {
    int compared = 0;
    int mismatches = 0;
    for (unsigned code = 0x8000; code <= 0xFFFF; ++code) {
      const auto lead = static_cast<unsigned char>(code >> 8);
      const auto trail = static_cast<unsigned char>(code & 0xFF);
      if (!IsLeadByte(d.source, lead) || !IsTrailByte(d.source, trail)) continue;
      // The two codes of the Traditional Chinese edition's own font.
      if (d.type == kGbkToBig5 && (code == 0xAD59 || code == 0x8379)) continue;
      const std::string source = Bytes({lead, trail});
      const std::u16string text = Decode(d.from, source);
      if (text.empty() || text.find(u'\uFFFD') != std::u16string::npos) continue;
      const std::optional<std::string> expected = EncodeExactly(d.to, text);
      if (!expected || expected->size() != 2) continue;

      std::string s = source;
      ASSERT_EQ(Convert(d.type, s), 1);
      ++compared;
      if (s != *expected && ++mismatches <= 5)
        ADD_FAILURE() << "type " << d.type << ": " << Hex(source) << " gives " << Hex(s)
                      << ", the code page gives " << Hex(*expected);
    }
    EXPECT_EQ(mismatches, 0) << "type " << d.type;
    EXPECT_GT(compared, 7000) << "type " << d.type;
  }
}

TEST_F(CodePageTest, GeneratedTablesMapUnrepresentableCharactersToTheDefault) {
  UseGeneratedTables();
  // Simplified characters that Big5 does not have become Big5's full-width
  // space; the length stays and the neighbours still convert.
  std::string s = *EncodeExactly(936, u"这是三国");
  ASSERT_EQ(Convert(kGbkToBig5, s), 1);
  EXPECT_EQ(Hex(s.substr(0, 2)), "A1 40");                                  // 这
  EXPECT_EQ(Hex(s.substr(4)), Hex(*EncodeExactly(950, u"三")) + " A1 40");  // 三, 国
  EXPECT_EQ(s.size(), 8u);

  // Half-width katakana stay single bytes; GBK has no such characters.
  std::string kana = *EncodeExactly(932, u"ｶﾀｶﾅ変更");
  const std::string before = kana;
  ASSERT_EQ(Convert(kShiftJisToGbk, kana), 1);
  EXPECT_EQ(kana.substr(0, 4), before.substr(0, 4));
  EXPECT_EQ(Decode(936, kana.substr(4)), u"変更");
}

TEST_F(CodePageTest, GeneratedAddonMapsTheShiftJisUserDefinedRows) {
  // Shift-JIS F040.. (U+E000..) and GBK AAA1.. (U+E000..) are the same
  // private-use characters; the addon links them in both directions.
  UseGeneratedTables();
  const struct {
    int type;
    std::string in;
    std::string out;
  } cases[] = {
      {kShiftJisToGbk, Bytes({0xF0, 0x40}), Bytes({0xAA, 0xA1})},
      {kShiftJisToGbk, Bytes({0xF0, 0x9E}), Bytes({0xAA, 0xFE})},  // 94th character
      {kShiftJisToGbk, Bytes({0xF0, 0x9F}), Bytes({0xAB, 0xA1})},  // 95th: next GBK row
      {kShiftJisToGbk, Bytes({0xF1, 0xFC}), Bytes({0xAD, 0xFE})},
      {kGbkToShiftJis, Bytes({0xAA, 0xA1}), Bytes({0xF0, 0x40})},
      {kGbkToShiftJis, Bytes({0xAD, 0xFE}), Bytes({0xF1, 0xFC})},
      // Rows the addon does not cover have no GBK counterpart here.
      {kShiftJisToGbk, Bytes({0xF2, 0x40}), Bytes({0xA1, 0xA1})},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(Convert(c.type, s), 1);
    EXPECT_EQ(Hex(s), Hex(c.out)) << "type " << c.type << " of " << Hex(c.in);
  }
}

TEST(CodePageTables, GeneratedFilesHaveTheirLayoutSizes) {
  const struct {
    const char* name;
    std::uintmax_t size;
  } files[] = {{"BIG2GBK.TBL", 29516},
               {"GBK2BIG.TBL", 47880},
               {"GBK2JIS.tbl", 47880},
               {"JIS2GBK.tbl", 22560},
               {"JIS2GBK-Addon.tbl", 752}};
  for (const auto& f : files) {
    const fs::path path = fs::path(DRENNIK_BIN_DIR) / f.name;
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(fs::file_size(path), f.size) << f.name;
  }
}

// Runs a command line through the shell; every argument is quoted.
int RunCommand(std::initializer_list<std::string> args, const fs::path& stderrFile = {}) {
  std::string command;
  for (const std::string& a : args) command += (command.empty() ? "\"" : " \"") + a + "\"";
  if (!stderrFile.empty()) command += " 2>\"" + stderrFile.string() + "\"";
#ifdef _WIN32
  command = "\"" + command + "\"";  // cmd /c strips one pair of outer quotes
#endif
  return std::system(command.c_str());
}

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CodePageTables, GeneratorIsDeterministicAndReportsFailures) {
#ifdef _WIN32
  const fs::path exe = fs::path(DRENNIK_BIN_DIR) / "make-codepage-tables.exe";
#else
  const fs::path exe = fs::path(DRENNIK_BIN_DIR) / "make-codepage-tables";
#endif
  if (!fs::exists(exe)) GTEST_SKIP() << "generator not built beside the tests";
  TempDir dir;
  ASSERT_EQ(RunCommand({exe.string(), dir.path().string()}), 0);
  for (const char* name :
       {"BIG2GBK.TBL", "GBK2BIG.TBL", "GBK2JIS.tbl", "JIS2GBK.tbl", "JIS2GBK-Addon.tbl"})
    EXPECT_EQ(ReadWholeFile(dir.path() / name), ReadWholeFile(fs::path(DRENNIK_BIN_DIR) / name))
        << name;

  // A target that is a file, not a folder, is refused with one line of text.
  const fs::path errors = dir.path() / "stderr.txt";
  EXPECT_NE(RunCommand({exe.string(), (dir.path() / "BIG2GBK.TBL").string()}, errors), 0);
  const std::string message = ReadWholeFile(errors);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_EQ(message.rfind("make-codepage-tables: ", 0), 0u) << message;
}

// ---- conversion rules on fixture tables ---------------------------------------------

TEST_F(CodePageTest, NullEmptyAndSingleByteStringsAreLeftAlone) {
  FixtureTable("BIG2GBK.TBL", kGbkDefault).Set(0xA440, 0xD2BB).WriteTo(FixtureDir());
  UseFixtures();

  std::string ascii = "Lv.99 Lu Bu (ATK+20)";
  EXPECT_EQ(Convert(kBig5ToGbk, ascii), 1);
  EXPECT_EQ(ascii, "Lv.99 Lu Bu (ATK+20)");

  // Null and empty strings succeed before any table is looked at, even for a
  // direction whose tables do not exist at all.
  for (int type = 0; type < kConversionTypeCount; ++type) {
    EXPECT_EQ(Converter().ConvertInPlace(type, nullptr), 1) << type;
    char empty[] = "";
    EXPECT_EQ(Converter().ConvertInPlace(type, empty), 1) << type;
  }
}

TEST_F(CodePageTest, ALeadByteWithoutTrailStopsWithZeroAfterConvertingWhatCameBefore) {
  FixtureTable("BIG2GBK.TBL", kGbkDefault)
      .Set(0xA440, 0xD2BB)
      .Set(0xA441, 0xD2D2)
      .WriteTo(FixtureDir());
  UseFixtures();
  const struct {
    std::string in;
    int result;
    std::string out;
  } cases[] = {
      // lead byte right before the terminating NUL
      {Bytes({0xA4, 0x40, 'x', 0xA4, 0x41, 0xA4}), 0, Bytes({0xD2, 0xBB, 'x', 0xD2, 0xD2, 0xA4})},
      // lead bytes followed by bytes that cannot trail in Big5
      {Bytes({0xA4, 0x40, 0xA4, '0', 0xA4, 0x41}), 0, Bytes({0xD2, 0xBB, 0xA4, '0', 0xA4, 0x41})},
      {Bytes({0xA4, 0x41, 0xA4, 0x7F}), 0, Bytes({0xD2, 0xD2, 0xA4, 0x7F})},
      {Bytes({0xA4, 0x80, 0xA4, 0x40}), 0, Bytes({0xA4, 0x80, 0xA4, 0x40})},
      // 0x80..0xA0 are not Big5 lead bytes: they pass like ASCII
      {Bytes({0x80, 0xA0, 0xA4, 0x40}), 1, Bytes({0x80, 0xA0, 0xD2, 0xBB})},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(Convert(kBig5ToGbk, s), c.result) << Hex(c.in);
    EXPECT_EQ(Hex(s), Hex(c.out)) << Hex(c.in);
  }
}

TEST_F(CodePageTest, GbkToBig5IsInvertedFromBig5ToGbkWhenItsFileIsMissing) {
  FixtureTable("BIG2GBK.TBL", kGbkDefault)
      .Set(0xA440, 0xB0A1)  // two Big5 codes with one GBK character:
      .Set(0xA441, 0xB0A1)  // the lower Big5 code is the inverse
      .Set(0xA442, 0xAD59)  // overruled by the edition's own code FA41
      .Set(0xA443, 0xC4E3)
      .WriteTo(FixtureDir());
  UseFixtures();
  const struct {
    unsigned gbk;
    unsigned big5;
  } cases[] = {
      {0xB0A1, 0xA440},
      {0xC4E3, 0xA443},
      {0xAD59, 0xFA41},
      {0x8379, 0xFA45},
      {0xB0A2, kBig5Default},  // no Big5 code maps to it
      {kGbkDefault, kBig5Default},
  };
  for (const auto& c : cases) {
    std::string s = Bytes({c.gbk >> 8, c.gbk & 0xFF});
    EXPECT_EQ(Convert(kGbkToBig5, s), 1);
    EXPECT_EQ(Hex(s), Hex(Bytes({c.big5 >> 8, c.big5 & 0xFF}))) << std::hex << c.gbk;
  }
  EXPECT_FALSE(fs::exists(FixtureDir() / "GBK2BIG.TBL"));
}

TEST_F(CodePageTest, EditionCodesBelongToGbkToBig5OnlyWhenThatDirectionIsAsked) {
  // GBK2BIG.TBL maps GBK AD59 to an ordinary Big5 code; only Big5 -> GBK has
  // no file and is inverted from it.
  FixtureTable("GBK2BIG.TBL", kBig5Default)
      .Set(0xAD59, 0xC5A1)
      .Set(0xB0A1, 0xA440)
      .WriteTo(FixtureDir());
  UseFixtures();

  // Inverted: C5A1 is GBK AD59 as the file says.
  std::string big5 = Bytes({0xC5, 0xA1, 0xA4, 0x40});
  EXPECT_EQ(Convert(kBig5ToGbk, big5), 1);
  EXPECT_EQ(Hex(big5), "AD 59 B0 A1");

  // The GBK -> Big5 table was loaded only to be inverted: it keeps the file's
  // entries and is not loaded again.
  std::string gbk = Bytes({0xAD, 0x59, 0x83, 0x79});
  EXPECT_EQ(Convert(kGbkToBig5, gbk), 1);
  EXPECT_EQ(Hex(gbk), "C5 A1 A1 40");

  // Asked for first, the same file gives the edition's codes.
  Converter().ResetForTesting();
  UseFixtures();
  gbk = Bytes({0xAD, 0x59, 0x83, 0x79, 0xB0, 0xA1});
  EXPECT_EQ(Convert(kGbkToBig5, gbk), 1);
  EXPECT_EQ(Hex(gbk), "FA 41 FA 45 A4 40");
}

TEST_F(CodePageTest, HalfWidthKatakanaPassThroughShiftJisToGbk) {
  FixtureTable("JIS2GBK.tbl", kGbkDefault)
      .Set(0x82A0, 0xA4A2)
      .Set(0x8ABF, 0xBABA)
      .WriteTo(FixtureDir());
  UseFixtures();
  // ｱ ﾟ ｡ (single bytes A1..DF), あ, ｶ, 漢
  std::string s = Bytes({0xB1, 0xDF, 0xA1, 0x82, 0xA0, 0xB6, 0x8A, 0xBF});
  EXPECT_EQ(Convert(kShiftJisToGbk, s), 1);
  EXPECT_EQ(Hex(s), "B1 DF A1 A4 A2 B6 BA BA");
}

TEST_F(CodePageTest, AddonRowsReplaceShiftJisUserDefinedRows) {
  FixtureTable("JIS2GBK.tbl", kGbkDefault)
      .Set(0xF040, 0xB0A1)
      .Set(0xF140, 0xB0A2)
      .Set(0xF240, 0xB0A3)
      .WriteTo(FixtureDir());
  FixtureTable("JIS2GBK-Addon.tbl", kGbkDefault)
      .Set(0xF040, 0xAAA1)
      .Set(0xF1FC, 0xADFE)
      .WriteTo(FixtureDir());
  UseFixtures();
  const struct {
    unsigned sjis;
    unsigned gbk;
  } cases[] = {
      {0xF040, 0xAAA1},  // the addon wins over JIS2GBK.tbl
      {0xF1FC, 0xADFE},
      {0xF140, kGbkDefault},  // the whole row is the addon's, defaults included
      {0xF240, 0xB0A3},       // rows outside the addon keep the main file
  };
  for (const auto& c : cases) {
    std::string s = Bytes({c.sjis >> 8, c.sjis & 0xFF});
    EXPECT_EQ(Convert(kShiftJisToGbk, s), 1);
    EXPECT_EQ(Hex(s), Hex(Bytes({c.gbk >> 8, c.gbk & 0xFF}))) << std::hex << c.sjis;
  }
}

TEST_F(CodePageTest, WithoutTheAddonTheMainRowsStand) {
  FixtureTable("JIS2GBK.tbl", kGbkDefault).Set(0xF040, 0xB0A1).WriteTo(FixtureDir());
  UseFixtures();
  std::string s = Bytes({0xF0, 0x40});
  EXPECT_EQ(Convert(kShiftJisToGbk, s), 1);
  EXPECT_EQ(Hex(s), "B0 A1");
}

TEST_F(CodePageTest, AddonFillsUnmappedGbkToShiftJisEntries) {
  FixtureTable("GBK2JIS.tbl", kSjisDefault).Set(0xAAA2, 0x889F).WriteTo(FixtureDir());
  FixtureTable("JIS2GBK-Addon.tbl", kGbkDefault)
      .Set(0xF040, 0xAAA1)  // GBK2JIS.tbl has nothing for AAA1: F040 fills it
      .Set(0xF041, 0xAAA2)  // AAA2 already converts to 889F and keeps that
      .Set(0xF042, 0xAAA3)  // two Shift-JIS codes for AAA3: the first one read
      .Set(0xF043, 0xAAA3)
      .WriteTo(FixtureDir());  // all other addon entries are GBK's default, never a source
  UseFixtures();
  const struct {
    unsigned gbk;
    unsigned sjis;
  } cases[] = {
      {0xAAA1, 0xF040},       {0xAAA2, 0x889F}, {0xAAA3, 0xF042}, {kGbkDefault, kSjisDefault},
      {0xAAA4, kSjisDefault},
  };
  for (const auto& c : cases) {
    std::string s = Bytes({c.gbk >> 8, c.gbk & 0xFF});
    EXPECT_EQ(Convert(kGbkToShiftJis, s), 1);
    EXPECT_EQ(Hex(s), Hex(Bytes({c.sjis >> 8, c.sjis & 0xFF}))) << std::hex << c.gbk;
  }
}

TEST_F(CodePageTest, ComposedDirectionsGoThroughGbk) {
  FixtureTable("JIS2GBK.tbl", kGbkDefault)
      .Set(0x82A0, 0xA4A2)  // あ
      .Set(0x8A40, 0x8A40)  // a code converting to its own number is no conversion
      .Set(0x8B40, 0xB0A1)
      .WriteTo(FixtureDir());
  FixtureTable("GBK2BIG.TBL", kBig5Default)
      .Set(0xA4A2, 0xC6E7)
      .Set(0x8A40, 0xC6E8)
      .Set(0xB0A1, 0xA440)
      .WriteTo(FixtureDir());
  UseFixtures();
  const struct {
    unsigned sjis;
    unsigned big5;
  } cases[] = {
      {0x82A0, 0xC6E7},
      {0x8B40, 0xA440},
      {0x8A40, kBig5Default},
      {0x8C40, kBig5Default},        // no GBK character
      {kSjisDefault, kBig5Default},  // full-width space to full-width space
  };
  for (const auto& c : cases) {
    std::string s = Bytes({c.sjis >> 8, c.sjis & 0xFF, 'a'});
    EXPECT_EQ(Convert(kShiftJisToBig5, s), 1);
    EXPECT_EQ(Hex(s), Hex(Bytes({c.big5 >> 8, c.big5 & 0xFF, 'a'}))) << std::hex << c.sjis;
  }

  // Big5 -> Shift-JIS: both steps obtained by inverting the files above.
  std::string big5 = Bytes({0xC6, 0xE7, 0xA4, 0x40});
  EXPECT_EQ(Convert(kBig5ToShiftJis, big5), 1);
  EXPECT_EQ(Hex(big5), "82 A0 8B 40");
}

TEST_F(CodePageTest, ComposedDirectionFailsWhenAStepIsMissing) {
  FixtureTable("JIS2GBK.tbl", kGbkDefault).Set(0x82A0, 0xA4A2).WriteTo(FixtureDir());
  UseFixtures();
  std::string s = Bytes({0x82, 0xA0});
  EXPECT_EQ(Convert(kShiftJisToBig5, s), -1);
  EXPECT_EQ(Hex(s), "82 A0");
  EXPECT_FALSE(Converter().HasTable(kShiftJisToBig5));
}

TEST_F(CodePageTest, TypesOutsideZeroToFiveAreRefused) {
  UseGeneratedTables();
  for (const int type : {6, 7, 100, -1, INT_MIN, INT_MAX}) {
    std::string s = *EncodeExactly(950, u"三國");
    const std::string before = s;
    EXPECT_EQ(Convert(type, s), -1) << type;
    EXPECT_EQ(s, before) << type;
  }
}

TEST_F(CodePageTest, ShortTableFileLeavesZeroEntriesThatEndTheString) {
  // Only the first row (lead A1) and half of the second (lead A2) are present.
  FixtureTable("BIG2GBK.TBL", kGbkDefault)
      .Set(0xA140, 0xA1A1)
      .Set(0xA240, 0xA3A1)
      .Set(0xA4A1, 0xB0A1)
      .WriteTo(FixtureDir(), 314 + 150);
  UseFixtures();
  std::string s = Bytes({0xA2, 0x40, 'x', 0xA4, 0xA1, 'y'});
  EXPECT_EQ(Convert(kBig5ToGbk, s), 1);
  EXPECT_EQ(Hex(s), Hex(Bytes({0xA3, 0xA1, 'x', 0x00, 0x00, 'y'})));
  EXPECT_EQ(std::string(s.c_str()), Bytes({0xA3, 0xA1, 'x'}));
}

TEST_F(CodePageTest, WithoutAnyTableEveryDirectionFailsAndLeavesTheText) {
  UseFixtures();  // an empty folder
  for (int type = 0; type < kConversionTypeCount; ++type) {
    std::string s = Bytes({0xA4, 0x40, 0x82, 0xA0, 'a'});
    const std::string before = s;
    EXPECT_EQ(Convert(type, s), -1) << type;
    EXPECT_EQ(s, before) << type;
    EXPECT_FALSE(Converter().HasTable(type)) << type;
  }
}

TEST_F(CodePageTest, TablesAreLoadedOnFirstUseAndKept) {
  UseFixtures();
  // Nothing is read when the folder is set ...
  FixtureTable("BIG2GBK.TBL", kGbkDefault).Set(0xA440, 0xD2BB).WriteTo(FixtureDir());
  EXPECT_FALSE(Converter().HasTable(kBig5ToGbk));
  std::string s = Bytes({0xA4, 0x40});
  ASSERT_EQ(Convert(kBig5ToGbk, s), 1);
  EXPECT_EQ(Hex(s), "D2 BB");
  // ... only the direction asked for is obtained ...
  EXPECT_TRUE(Converter().HasTable(kBig5ToGbk));
  EXPECT_FALSE(Converter().HasTable(kGbkToBig5));
  // ... and the table stays when its file goes away.
  fs::remove(FixtureDir() / "BIG2GBK.TBL");
  s = Bytes({0xA4, 0x40});
  EXPECT_EQ(Convert(kBig5ToGbk, s), 1);
  EXPECT_EQ(Hex(s), "D2 BB");
}

TEST_F(CodePageTest, AFailedLoadIsNotRetried) {
  UseFixtures();
  std::string s = Bytes({0xA4, 0x40});
  EXPECT_EQ(Convert(kBig5ToGbk, s), -1);
  // The file appearing later does not help until the converter starts afresh.
  FixtureTable("BIG2GBK.TBL", kGbkDefault).Set(0xA440, 0xD2BB).WriteTo(FixtureDir());
  EXPECT_EQ(Convert(kBig5ToGbk, s), -1);
  EXPECT_EQ(Hex(s), "A4 40");
  EXPECT_FALSE(Converter().LoadTable(kBig5ToGbk, false));
  EXPECT_FALSE(Converter().LoadTable(kBig5ToGbk, true));
}

TEST_F(CodePageTest, InversionStillHelpsAfterTheOwnFileWasMissing) {
  FixtureTable("GBK2BIG.TBL", kBig5Default).Set(0xB0A1, 0xA440).WriteTo(FixtureDir());
  UseFixtures();
  EXPECT_FALSE(Converter().LoadTable(kBig5ToGbk, false));  // no BIG2GBK.TBL
  EXPECT_TRUE(Converter().LoadTable(kBig5ToGbk, true));
  EXPECT_EQ(Converter().Entry(kBig5ToGbk, 0xA440), (CodePair{0xB0, 0xA1}));
  EXPECT_TRUE(Converter().HasTable(kGbkToBig5));  // read as the source of the inversion
}

TEST_F(CodePageTest, TableDirectoryEndsInASeparator) {
  const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
  const struct {
    std::string given;
    std::string stored;
  } cases[] = {
      {"tables", "tables" + sep},
      {"tables" + sep, "tables" + sep},
      {"a" + sep + "b", "a" + sep + "b" + sep},
  };
  for (const auto& c : cases) {
    Converter().SetTableDirectory(c.given);
    EXPECT_EQ(Converter().TableDirectory().string(), c.stored) << c.given;
    Converter().SetTableDirectory("");  // ignored
    EXPECT_EQ(Converter().TableDirectory().string(), c.stored) << c.given;
  }
  // Without a trailing separator the files are still found.
  FixtureTable("BIG2GBK.TBL", kGbkDefault).Set(0xA440, 0xD2BB).WriteTo(FixtureDir());
  std::string folder = FixtureDir().string();
  while (!folder.empty() &&
         (folder.back() == '/' || folder.back() == fs::path::preferred_separator))
    folder.pop_back();
  Converter().SetTableDirectory(folder);
  std::string s = Bytes({0xA4, 0x40});
  EXPECT_EQ(Convert(kBig5ToGbk, s), 1);
  EXPECT_EQ(Hex(s), "D2 BB");
}

TEST_F(CodePageTest, FreeFunctionUsesTheProcessWideConverter) {
  UseGeneratedTables();
  std::string s = *EncodeExactly(950, u"三國");
  EXPECT_EQ(ConvertInPlace(kBig5ToGbk, s.data()), 1);
  EXPECT_EQ(Decode(936, s), u"三國");
}

// ---- wide text ---------------------------------------------------------------------------

TEST(TextCodec, KnownCharactersHaveTheirCodePageBytes) {
  const struct {
    unsigned codePage;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {950, u"三國無雙", Bytes({0xA4, 0x54, 0xB0, 0xEA, 0xB5, 0x4C, 0xC2, 0xF9})},
      {936, u"三國無雙", Bytes({0xC8, 0xFD, 0x87, 0xF8, 0x9F, 0x6F, 0xEB, 0x70})},
      {932, u"三國無雙", Bytes({0x8E, 0x4F, 0x9A, 0xA0, 0x96, 0xB3, 0x99, 0xD4})},
      {932, u"ｶﾅ", Bytes({0xB6, 0xC5})},
      {949, u"한국", Bytes({0xC7, 0xD1, 0xB1, 0xB9})},
      {1252, u"Café €5", Bytes({'C', 'a', 'f', 0xE9, ' ', 0x80, '5'})},
      {65001, u"é三\U0001F600", Bytes({0xC3, 0xA9, 0xE4, 0xB8, 0x89, 0xF0, 0x9F, 0x98, 0x80})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(Encode(c.codePage, c.text)), Hex(c.bytes)) << c.codePage;
    EXPECT_EQ(Decode(c.codePage, c.bytes), c.text) << c.codePage;
  }
}

TEST(TextCodec, RealTextRoundTrips) {
  const struct {
    unsigned codePage;
    const std::u16string* text;
  } cases[] = {{950, &kTraditional},  {950, &kTraditional2}, {936, &kTraditional},
               {936, &kTraditional2}, {932, &kJapanese},     {936, &kJapanese}};
  for (const auto& c : cases) {
    const std::string bytes = Encode(c.codePage, *c.text);
    EXPECT_EQ(bytes.find('?'), std::string::npos) << c.codePage;
    EXPECT_EQ(Decode(c.codePage, bytes), *c.text) << c.codePage;
  }
  // Simplified Chinese through GBK.
  const std::u16string simplified = u"这是简体中文的武将名称。";
  EXPECT_EQ(Decode(936, Encode(936, simplified)), simplified);
}

TEST(TextCodec, EncodingNeverSplitsACharacterAtTheCapacity) {
  // 'a' (1 byte), 三 and 國 (2 bytes each), 'b'
  const std::u16string text = u"a三國b";
  const struct {
    std::size_t capacity;
    std::size_t written;
    std::u16string_view fits;
  } cases[] = {{0, 0, u""},    {1, 1, u"a"},     {2, 1, u"a"},      {3, 3, u"a三"},
               {4, 3, u"a三"}, {5, 5, u"a三國"}, {6, 6, u"a三國b"}, {7, 6, u"a三國b"}};
  for (const unsigned codePage : {950u, 936u, 932u}) {
    for (const auto& c : cases) {
      std::array<char, 8> out;
      out.fill('#');
      const std::size_t n = EncodeCodePage(codePage, text, out.data(), c.capacity);
      EXPECT_EQ(n, c.written) << codePage << " capacity " << c.capacity;
      EXPECT_EQ(Decode(codePage, std::string(out.data(), n)), c.fits)
          << codePage << " capacity " << c.capacity;
      // Nothing beyond the written bytes is touched, not even a terminator.
      EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(),
                              [](char ch) { return ch == '#'; }))
          << codePage << " capacity " << c.capacity;
    }
  }
}

TEST(TextCodec, LongTextsConvertWhole) {
  // Longer than any internal buffer; a mix of one- and two-byte characters.
  std::u16string text;
  for (int i = 0; i < 700; ++i) text += (i % 3 == 1) ? u"a" : u"三國";  // ends in 國
  for (const unsigned codePage : {950u, 936u, 932u}) {
    const std::string bytes = Encode(codePage, text);
    EXPECT_EQ(bytes.size(), 233u * 1 + 467u * 4) << codePage;
    EXPECT_EQ(Decode(codePage, bytes), text) << codePage;
    // Cut at an odd capacity in the middle of a two-byte character.
    std::string cut(bytes.size() - 1, '#');
    const std::size_t n = EncodeCodePage(codePage, text, cut.data(), cut.size());
    EXPECT_EQ(n, bytes.size() - 2) << codePage;
    EXPECT_EQ(cut.substr(0, n), bytes.substr(0, n)) << codePage;
    EXPECT_EQ(cut.back(), '#') << codePage;
  }
}

TEST(TextCodec, UnmappableCharactersBecomeTheDefaultCharacter) {
  const struct {
    unsigned codePage;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {950, u"这a", "?a"},          // simplified, not in Big5
      {932, u"한x", "?x"},          // Hangul, not in Shift-JIS
      {936, u"\U0001F600!", "?!"},  // one '?' for a surrogate pair
      {1252, u"三", "?"},
      {936, std::u16string(1, u'\xD800') + u"z", "?z"},  // unpaired surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.codePage, c.text), c.bytes) << c.codePage;
  // A replacement that does not fit ends the output like any character.
  char one[1] = {'#'};
  EXPECT_EQ(EncodeCodePage(65001, std::u16string(1, u'\xDC00'), one, 1), 0u);
  EXPECT_EQ(one[0], '#');
}

TEST(TextCodec, DecodingStopsAtNulOrMaxBytes) {
  const std::string bytes = Bytes({'a', 'b', 0xA4, 0x54, 0, 'c'});
  EXPECT_EQ(DecodeCodePage(950, bytes.data(), bytes.size()), u"ab三");
  EXPECT_EQ(DecodeCodePage(950, bytes.data(), 2), u"ab");
  EXPECT_EQ(DecodeCodePage(950, bytes.data(), 0), u"");
  EXPECT_EQ(DecodeCodePage(950, nullptr, 10), u"");
  // A buffer without any NUL is read exactly up to its end.
  const std::array<char, 3> noNul = {'x', 'y', 'z'};
  EXPECT_EQ(DecodeCodePage(936, noNul.data(), noNul.size()), u"xyz");
}

TEST(TextCodec, InvalidBytesDecodeToReplacementsAndDecodingGoesOn) {
  const struct {
    unsigned codePage;
    std::string bytes;
    std::u16string tail;  // what must still come out after the bad bytes
  } cases[] = {
      {950, Bytes({'a', 0xA4}), u""},  // lead byte cut off by the end
      {950, Bytes({0xA4, 0x54, 0xA4}), u""},
      {936, Bytes({0x81, '0', 'A'}), u"0A"},  // lead byte before a non-trail
      {936, Bytes({0xFF, 'A'}), u"A"},        // never a GBK byte
      {932, Bytes({0x80, 0xA0, 'k'}), u"k"},
      {65001, Bytes({0xC3, 'x', 0xE4, 0xB8}), u""},
      {949, Bytes({0xFF, 0xFF, 'q'}), u"q"},
  };
  for (const auto& c : cases) {
    // Cut where the test says, without a terminator, so that a read past the
    // end would show up under a sanitizer.
    const std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
    const std::u16string text = DecodeCodePage(c.codePage, buffer.data(), buffer.size());
    EXPECT_FALSE(text.empty()) << Hex(c.bytes);
    EXPECT_TRUE(text.ends_with(c.tail)) << Hex(c.bytes);
#ifndef _WIN32
    EXPECT_NE(text.find(u'\uFFFD'), std::u16string::npos) << Hex(c.bytes);
#endif
  }
}

TEST(TextCodec, SystemCodePageDecodesAscii) {
  EXPECT_EQ(Decode(0, "Drennik 1.02"), u"Drennik 1.02");
  EXPECT_EQ(Encode(0, u"save.dat"), "save.dat");
}

TEST(TextCodec, Utf8AndUtf16) {
  const std::u16string text = u"Lv.99 呂布 \U0001F600 é";
  const std::string utf8 = "Lv.99 \xE5\x91\x82\xE5\xB8\x83 \xF0\x9F\x98\x80 \xC3\xA9";
  EXPECT_EQ(Utf16ToUtf8(text), utf8);
  EXPECT_EQ(Utf8ToUtf16(utf8), text);

  const struct {
    std::string utf8;
    std::u16string utf16;
  } malformed[] = {
      {"a\xC3", u"a\uFFFD"},            // cut short at the end
      {"\xC3(", u"\uFFFD("},            // continuation missing
      {"\xC0\xAF", u"\uFFFD\uFFFD"},    // over-long encoding of '/'
      {"\xED\xA0\x80", u"\uFFFD"},      // a surrogate in UTF-8
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // past U+10FFFF
      {"\x80z", u"\uFFFDz"},            // stray continuation byte
  };
  for (const auto& m : malformed) EXPECT_EQ(Utf8ToUtf16(m.utf8), m.utf16) << Hex(m.utf8);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace drennik
