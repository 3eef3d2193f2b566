// drennik-cli and make-demo-game as the user runs them: real processes on a
// demo save written into a fresh temporary folder, their standard output,
// standard error and exit status captured, and the save's bytes checked
// independently of the editor's own code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GameStandin.h"
#include "RunProgram.h"
#include "TestSupport.h"
#include "model/Bytes.h"
#include "model/DataKinds.h"
#include "model/LabelTexts.h"
#include "sources/TextCodec.h"

extern char** environ;

namespace drennik {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

const fs::path kBinDir = DRENNIK_BIN_DIR;

// ---- running the programs ------------------------------------------------------

using test::ReadText;
using test::RunProgram;
using test::RunResult;

// Joins the arguments with single spaces, so {"show", "1", "--all-fields"} becomes "show 1
// --all-fields"; an empty list gives "". Used only to label traces and failure messages.
std::string Describe(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

// Runs make-demo-game straight from the build folder, not from a per-test copy, since it keeps no
// files beside itself; ioDir is handed on to RunProgram unchanged.
RunResult RunDemo(const std::vector<std::string>& args, const fs::path& ioDir) {
  return RunProgram(kBinDir / "make-demo-game", args, ioDir);
}

// One line on stderr: a message, no more.
bool IsOneLine(const std::string& s) {
  // Exactly one LF, and it is the last byte: "bad KIND\n" passes, while "", "no newline" and
  // "a\nb\n" all fail.
  return !s.empty() && s.back() == '\n' && std::count(s.begin(), s.end(), '\n') == 1;
}

// Returns bare file names, not paths. The error_code overload turns a missing folder into an empty
// set instead of an exception, which Backups() relies on before any backup folder exists.
std::set<std::string> FolderEntries(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

// ---- the save's bytes, read without the editor -----------------------------------

constexpr std::size_t kSize = 46000;
// The stored checksum is a u32 at 45968..45971 and covers bytes 0..45967 only; the 28 bytes from
// 45972 to 45999 are neither summed nor stored, as the checksum cases show.
constexpr std::size_t kChecksumAt = 45968;

// A plain byte sum with no seed. Its largest value, 45968 × 255 = 11,721,840, fits easily in 32
// bits, so it never wraps. The caller must pass at least kChecksumAt bytes.
std::uint32_t SumOfBytes(const Bytes& b) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kChecksumAt; ++i) sum += b[i];
  return sum;
}

// Eight upper-case hex digits, zero-padded, matching the checksum command's output: 0x1C8 prints
// as "000001C8".
std::string Hex8(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

// The records the editor lists, from the save's bytes: generals and
// bodyguards by their exists byte, weapons by their general's, musou saves
// by a general byte other than 48, the Shura kinds by the flag at 20880.
std::vector<std::uint32_t> ListedRecords(int kind, const Bytes& b) {
  // Mirrors each kind's presence rule, record numbers in ascending order. For a weapon, n/4 picks
  // its general, so weapon 9 is shown only if byte 236 + 88 × 2 = 412 is non-zero. Kind 4 never
  // lists anything without --all-records, and an unknown kind gives an empty list.
  std::vector<std::uint32_t> out;
  auto all = [&](std::uint32_t count) {
    for (std::uint32_t n = 0; n < count; ++n) out.push_back(n);
  };
  // Read once and shared by kinds 5 to 8; the flag hides or shows all four together.
  const bool shura = b[20880] != 0;
  switch (kind) {
    case 0: all(1); break;
    case 1:
      for (std::uint32_t n = 0; n < 59; ++n)
        if (b[236 + 88 * n]) out.push_back(n);
      break;
    case 2:
      for (std::uint32_t n = 0; n < 236; ++n)
        if (b[236 + 88 * (n / 4)]) out.push_back(n);
      break;
    case 3:
      for (std::uint32_t n = 0; n < 8; ++n)
        if (b[6512 + 36 * n]) out.push_back(n);
      break;
    case 4: break;
    case 5: if (shura) all(1); break;
    case 6: if (shura) all(1); break;
    case 7: if (shura) all(4); break;
    case 8: if (shura) all(6); break;
    case 9: all(87); break;
    case 10: all(48); break;
    case 11: all(6); break;
    case 12:
      for (std::uint32_t n = 0; n < 100; ++n)
        if (b[7868 + 112 * n] != 48) out.push_back(n);
      break;
  }
  return out;
}

// Big5 bytes of a UTF-8 text, straight from iconv.
std::string ToBig5(const std::string& utf8) {
  // Code page 950 is asked for by name. If the iconv on the machine lacks it, a marker string
  // comes back instead of an exception, so the comparison that uses it fails and shows why.
  iconv_t cd = iconv_open("CP950", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no CP950 in iconv>";
  std::string in = utf8;
  // Each UTF-8 character becomes at most as many Big5 bytes (3 → 2 for Chinese, 1 → 1 for ASCII),
  // so twice the input plus 8 can never overflow. "趙雲" is 6 bytes in, buffer 20, 4 bytes out.
  std::string out(in.size() * 2 + 8, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size();
  std::size_t ol = out.size();
  // A return of -1 means some input had no Big5 form or the buffer ran out; in either case the
  // marker "<not Big5>" is returned and no partial text.
  const std::size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return "<not Big5>";
  // ol is the space left unused, so cutting it off leaves exactly the converted bytes: 20 − 16 = 4
  // for "趙雲".
  out.resize(out.size() - ol);
  return out;
}

std::string FromBig5(const std::string& big5) {
  iconv_t cd = iconv_open("UTF-8", "CP950");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no CP950 in iconv>";
  std::string in = big5;
  // Each Big5 byte yields at most two UTF-8 bytes, so four times the input plus 8 leaves room to
  // spare.
  std::string out(in.size() * 4 + 8, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size();
  std::size_t ol = out.size();
  const std::size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return "<not Big5>";
  out.resize(out.size() - ol);
  return out;
}

// The text of a bodyguard's name field: its first 8 bytes up to a zero.
std::string NameFieldBytes(const Bytes& b, std::uint32_t k) {
  // The name starts one byte after the bodyguard's exists byte at 6512 + 36k, so bodyguard 2's
  // name is at 6585. strnlen stops at 8 even when all eight bytes are non-zero.
  const char* p = reinterpret_cast<const char*>(b.data() + 6513 + 36 * k);
  return std::string(p, strnlen(p, 8));
}

bool HasChinese(const std::string& utf8) {
  // Any UTF-16 unit in U+4E00..U+9FFF, the CJK Unified Ideographs block, counts; ASCII names and
  // empty text give false.
  const std::u16string wide = Utf8ToUtf16(utf8);
  return std::any_of(wide.begin(), wide.end(), [](char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; });
}

// Converts the char16_t label and header tables to UTF-8 so they compare directly with the
// programs' output.
std::string U8(const char16_t* text) { return Utf16ToUtf8(text); }

// ---- the tab-separated output ----------------------------------------------------

using Row = std::vector<std::string>;

// Splits show's output into lines of cells. Every line must end with LF and
// every cell with TAB; `problem` says what broke that layout.
std::vector<Row> ParseTable(const std::string& out, std::string& problem) {
  // Only the last layout fault found is kept in problem; an earlier one is overwritten, and empty
  // output gives no rows and no problem.
  std::vector<Row> rows;
  if (!out.empty() && out.back() != '\n') problem = "output does not end with LF";
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    // After the final LF, start equals out.size(), so the loop ends without adding an empty row
    // for the trailing newline.
    start = end + 1;
    Row row;
    if (!line.empty() && line.back() != '\t') problem = "line without a closing TAB: " + line;
    if (line.find('\r') != std::string::npos) problem = "CR in output";
    // The closing TAB adds no empty last cell: "a\tb\t" gives {"a","b"} and "\t" gives one empty
    // cell, but an empty line gives an empty Row. That is how a kind with no columns ends up with
    // an empty header row.
    std::size_t cell = 0;
    while (cell < line.size()) {
      std::size_t tab = line.find('\t', cell);
      if (tab == std::string::npos) tab = line.size();
      row.push_back(line.substr(cell, tab - cell));
      cell = tab + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// ---- fixture: a private copy of the command line beside its tables ---------------

// drennik-cli keeps the code-page tables and its backup/ folder beside the
// program. Each test runs the built executable from its own folder (a hard
// link, or a copy across file systems) next to copies of the tables, so the
// backups it takes land in the test's folder and go away with it.
class CliTest : public ::testing::Test {
 protected:
  // Each ASSERT here ends the test before its body runs, so the bodies can assume a 46000-byte
  // demo save at save_ and its bytes in original_.
  void SetUp() override {
    bin_ = tmp_ / "bin";
    io_ = tmp_ / "io";
    game_ = tmp_ / "game";  // left to make-demo-game to create
    fs::create_directories(bin_);
    fs::create_directories(io_);
    for (const auto& e : fs::directory_iterator(kBinDir)) {
      std::string ext = e.path().extension().string();
      // Extensions are lower-cased before the test, so ".TBL" or ".Tbl" tables are copied too.
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext == ".tbl") fs::copy_file(e.path(), bin_ / e.path().filename());
    }
    std::error_code ec;
    // The error_code overload keeps a failed hard link (for example across file systems) from
    // throwing; the plain copy then stands in, and it throws if it fails too.
    fs::create_hard_link(kBinDir / "drennik-cli", bin_ / "drennik-cli", ec);
    if (ec) fs::copy_file(kBinDir / "drennik-cli", bin_ / "drennik-cli");

    // The demo writes save.dat and a linkdata folder into game_, which is the pair every later
    // folder check expects.
    const RunResult demo = RunDemo({game_.string()}, io_);
    ASSERT_EQ(0, demo.exitCode) << demo.err;
    save_ = game_ / "save.dat";
    original_ = ReadFileBytes(save_);
    ASSERT_EQ(kSize, original_.size());
  }

  // Runs the copy in bin_, so any backup/ folder the program makes lands under this test's folder.
  RunResult Cli(const std::vector<std::string>& args) { return RunProgram(bin_ / "drennik-cli", args, io_); }
  // A command on the demo save (--save FILE appended).
  RunResult OnSave(std::vector<std::string> args) {
    args.push_back("--save");
    args.push_back(save_.string());
    return Cli(args);
  }
  // Uses EXPECT rather than ASSERT, so the caller gets whatever rows parsed and can go on checking
  // after a failed run.
  std::vector<Row> Show(const std::vector<std::string>& args) {
    const RunResult r = OnSave(args);
    EXPECT_EQ(0, r.exitCode) << Describe(args) << ": " << r.err;
    EXPECT_EQ("", r.err);
    std::string problem;
    std::vector<Row> rows = ParseTable(r.out, problem);
    EXPECT_EQ("", problem) << Describe(args);
    return rows;
  }
  Bytes Current() const { return ReadFileBytes(save_); }
  // Empty until the first write that makes a backup, because FolderEntries gives an empty set for
  // a missing folder.
  std::set<std::string> Backups() const { return FolderEntries(bin_ / "backup"); }

  TempDir tmp_;
  fs::path bin_, io_, game_, save_;
  Bytes original_;
};

// ---- show -----------------------------------------------------------------------

struct ShowCase {
  int kind;
  bool allFields;
  // How many cells every row, header included, must have; kind 4 without --all-fields has none, so
  // its header line is empty.
  std::size_t columns;
  bool firstColumnIsRecord;  // the first column is FieldId 0, the record number
  bool chinese;              // something in the listing is Chinese text
};

const ShowCase kShowCases[] = {
    {1, false, 18, true, true},  {2, false, 18, true, true},  {3, false, 33, true, true},
    {4, false, 0, false, false}, {5, false, 1, false, true},  {6, false, 13, false, true},
    {7, false, 17, true, true},  {8, false, 5, true, true},   {9, false, 7, true, true},
    {10, false, 6, true, true},  {11, true, 22, true, true},  {12, false, 3, true, true},
    {0, true, 45, false, false}, {1, true, 19, true, true},   {3, true, 34, true, true},
    {8, true, 6, true, true},    {12, true, 7, true, true},
};

// For each case the output must be well formed, the header must be the kind's own texts, and the
// row count and record numbers must equal ListedRecords worked out from the raw bytes.
TEST_F(CliTest, ShowListsEveryPresentRecordUnderTheKindsColumns) {
  for (const ShowCase& c : kShowCases) {
    std::vector<std::string> args = {"show", std::to_string(c.kind)};
    if (c.allFields) args.push_back("--all-fields");
    SCOPED_TRACE(Describe(args));
    const RunResult r = OnSave(args);
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(c.chinese, HasChinese(r.out));
    std::string problem;
    const std::vector<Row> rows = ParseTable(r.out, problem);
    EXPECT_EQ("", problem);
    ASSERT_FALSE(rows.empty());

    // Header: the kind's own texts, in its default order or by FieldId.
    Row header;
    if (!c.allFields) {
      // Without --all-fields the header follows GetDefaultColumnOrder; each id in it picks that
      // field's header text for the kind.
      const FieldIdList order = GetDefaultColumnOrder(c.kind);
      for (std::uint32_t i = 0; i < order.count; ++i)
        header.push_back(U8(GetHeaderText(c.kind, static_cast<std::uint32_t>(order.ids[i]))));
    } else if (c.kind == 0) {
      header.assign(45, "");  // the item fields have no header texts
    } else if (c.kind == 11) {
      header.assign(22, "");
    } else {
      for (std::uint32_t f = 0; f < c.columns; ++f) header.push_back(U8(GetHeaderText(c.kind, f)));
    }
    EXPECT_EQ(c.columns, header.size());
    EXPECT_EQ(header, rows[0]);

    const std::vector<std::uint32_t> listed = ListedRecords(c.kind, original_);
    // rows[0] is the header, so a kind with three present records has four rows.
    ASSERT_EQ(listed.size(), rows.size() - 1);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_EQ(c.columns, rows[i].size()) << "line " << i;
      if (c.firstColumnIsRecord && !rows[i].empty()) {
        // listed[i - 1] lines up with rows[i] because of the header: the first data row must show
        // the first present record's number.
        EXPECT_EQ(std::to_string(listed[i - 1]), rows[i][0]);
      }
    }
  }
}

TEST_F(CliTest, ShowHeaderOfGeneralsAndBodyguardsStartsWithNumberAndName) {
  // rfind(text, 0) == 0 is a starts-with test, since the search may begin only at position 0.
  EXPECT_EQ(0u, OnSave({"show", "1"}).out.rfind("序号\t姓名\t", 0));
  EXPECT_EQ(0u, OnSave({"show", "3"}).out.rfind("序号\t姓名\t武勋\t体力\t", 0));
}

TEST_F(CliTest, DemoSaveHidesSomeRecordsSoThePresentFilterIsExercised) {
  for (int kind : {1, 2, 3, 12}) {
    SCOPED_TRACE(kind);
    // Needs at least one present record and at least one hidden one per kind; otherwise the
    // present filter could be broken and the earlier test would still pass.
    const std::size_t listed = ListedRecords(kind, original_).size();
    EXPECT_GT(listed, 0u);
    EXPECT_LT(listed, Show({"show", std::to_string(kind), "--all-records"}).size() - 1);
  }
}

TEST_F(CliTest, ShowAllRecordsListsEveryRecordInOrder) {
  // Full record counts per kind with --all-records; they agree with the loop bounds in
  // ListedRecords. Kind 4 holds 11 records even though none is ever listed as present.
  const std::pair<int, std::uint32_t> kCounts[] = {{1, 59}, {2, 236}, {3, 8},  {4, 11},  {5, 1},  {6, 1},
                                                   {7, 4},  {8, 6},   {9, 87}, {10, 48}, {12, 100}};
  for (const auto& [kind, count] : kCounts) {
    SCOPED_TRACE(kind);
    const std::vector<Row> rows = Show({"show", std::to_string(kind), "--all-records", "--all-fields"});
    ASSERT_EQ(count + 1, rows.size());
    for (std::uint32_t n = 0; n < count; ++n) {
      // Kind 4 has one column, with an empty header and empty cells.
      ASSERT_FALSE(rows[n + 1].empty());
      if (kind != 4) {
        EXPECT_EQ(std::to_string(n), rows[n + 1][0]);
      }
    }
  }
  // 59 generals plus the header row, without --all-fields, so --all-records does not depend on
  // --all-fields.
  EXPECT_EQ(60u, Show({"show", "1", "--all-records"}).size());
}

TEST_F(CliTest, ShuraKindsFollowTheirPresentFlagOnly) {
  ASSERT_NE(0, original_[20880]) << "the demo save has Shura data";
  // Only the flag byte is cleared, and the checksum is left as it was, so the check rests on byte
  // 20880 alone.
  Bytes cleared = original_;
  cleared[20880] = 0;
  WriteFileBytes(save_, cleared);
  const std::pair<int, std::size_t> kAll[] = {{5, 1}, {6, 1}, {7, 4}, {8, 6}};
  for (const auto& [kind, count] : kAll) {
    SCOPED_TRACE(kind);
    // Each of kinds 5 to 8 drops all its rows together, since one flag rules them all.
    EXPECT_EQ(1u, Show({"show", std::to_string(kind)}).size());  // header only
    EXPECT_EQ(count + 1, Show({"show", std::to_string(kind), "--all-records"}).size());
  }
}

TEST_F(CliTest, ShowCellsMatchTheSaveBytes) {
  // Generals: life and musou are the u16 at offsets 2 and 4 (columns 2, 3).
  const std::vector<Row> generals = Show({"show", "1"});
  const std::vector<std::uint32_t> listed = ListedRecords(1, original_);
  ASSERT_EQ(listed.size() + 1, generals.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // Offset 236 + 88n is general n's record, so general 3 starts at 500; column 1 is the name
    // looked up by record number, not read from the record.
    const std::uint8_t* g = original_.data() + 236 + 88 * listed[i];
    EXPECT_EQ(U8(labels::kPersonNames[listed[i]]), generals[i + 1][1]);
    EXPECT_EQ(std::to_string(ReadU16(g + 2)), generals[i + 1][2]);
    EXPECT_EQ(std::to_string(ReadU16(g + 4)), generals[i + 1][3]);
  }

  // Bodyguards: the name column is the Big5 name field, decoded by iconv.
  const std::vector<Row> guards = Show({"show", "3"});
  const std::vector<std::uint32_t> hired = ListedRecords(3, original_);
  ASSERT_EQ(hired.size() + 1, guards.size());
  for (std::size_t i = 0; i < hired.size(); ++i) {
    const std::string name = FromBig5(NameFieldBytes(original_, hired[i]));
    EXPECT_TRUE(HasChinese(name)) << name;
    EXPECT_EQ(name, guards[i + 1][1]);
  }

  // Items: counts, owned flags (any byte but 0xFF) and bonus stats.
  const std::vector<Row> items = Show({"show", "0", "--all-fields"});
  ASSERT_EQ(2u, items.size());
  ASSERT_EQ(45u, items[1].size());
  // The item kind is one record spread over two areas. Columns 0..9 are counts at 5428..5437,
  // columns 10..38 are owned flags at 5438..5466 (any byte but 0xFF gives "1"), and columns 39..44
  // are bonus stats at 224..229.
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(std::to_string(original_[5428 + k]), items[1][k]) << k;
  for (std::size_t k = 10; k < 39; ++k)
    EXPECT_EQ(original_[5428 + k] != 0xFF ? "1" : "0", items[1][k]) << k;
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(std::to_string(original_[224 + k]), items[1][39 + k]) << k;

  // Challenge rankings: ten generals, then ten u32 values, per mode.
  const std::vector<Row> ranks = Show({"show", "11", "--all-fields"});
  ASSERT_EQ(7u, ranks.size());
  for (std::size_t m = 0; m < 6; ++m) {
    ASSERT_EQ(22u, ranks[m + 1].size());
    EXPECT_EQ(U8(labels::kChallengeModes[m]), ranks[m + 1][1]);
    for (std::size_t r = 0; r < 10; ++r) {
      // Mode m place r keeps its general byte at 7568 + 10m + r and its u32 at 7628 + 40m + 4r.
      // Mode 2 place 3 gives bytes 7591 and 7720. Column 0 holds the mode number and column 1 its
      // name.
      EXPECT_EQ(std::to_string(original_[7568 + 10 * m + r]), ranks[m + 1][2 + r]);
      EXPECT_EQ(std::to_string(ReadU32(original_.data() + 7568 + 60 + 40 * m + 4 * r)), ranks[m + 1][12 + r]);
    }
  }
}

// ---- set ------------------------------------------------------------------------

struct SetCase {
  std::vector<std::string> args;  // KIND RECORD FIELD VALUE
  std::size_t offset;             // where the field lies in the file
  std::size_t width;              // 0: the field changes nothing
  // Compared as a little-endian number of width bytes, so a u16 399 is bytes 0x8F 0x01.
  std::uint32_t stored;           // the field's bytes afterwards, little-endian...
  // Bits set here keep their old value. 0xFB keeps every bit but bit 2, so the bodyguard flag
  // cases store only 0x04 or 0x00 there.
  std::uint32_t keepMask;         // ...with these bits kept from before
  std::string get;                // what get prints afterwards
};

// Offsets are built from record bases. General n is 236 + 88n, bodyguard n is 6512 + 36n, and
// weapon 5 is general 1 slot 1: 236 + 88 + 20 + 16. The items are 5428 + (FieldId − 1000), or 224
// + (FieldId − 1100) for the bonus stats. Negative and hex values are accepted, and a value wider
// than its field keeps only its low bytes: 0x1C8 stores 0xC8 and get prints 200.
std::vector<SetCase> SetCases() {
  return {
    {{"1", "0", "4", "399"}, 236 + 2, 2, 399, 0, "399\t399\n"},
    {{"1", "1", "4", "-1"}, 236 + 88 + 2, 2, 0xFFFF, 0, "65535\t\n"},  // 0xFFFF shows empty
    {{"1", "3", "18", "123456789"}, 236 + 264 + 84, 4, 123456789, 0, "123456789\t123456789\n"},
    {{"1", "2", "6", "0x1C8"}, 236 + 176 + 6, 1, 0xC8, 0, "200\t200\n"},  // low byte only
    {{"1", "50", "5", "77"}, 236 + 88 * 50 + 4, 2, 77, 0, "77\t77\n"},      // an absent record
    {{"2", "5", "3", "7"}, 236 + 88 + 20 + 16, 2, 7, 0, "7\t" + U8(labels::kWeaponNames[7]) + "\n"},
    {{"3", "1", "12", "1"}, 6512 + 36 + 17, 1, 0x04, 0xFB, "1\t○\n"},
    {{"3", "1", "12", "2"}, 6512 + 36 + 17, 1, 0x00, 0xFB, "0\t×\n"},  // bit 0 of the value counts
    {{"3", "2", "24", "400"}, 6512 + 72 + 22, 2, 400, 0, "400\t400\n"},
    {{"0", "0", "1000", "19"}, 5428, 1, 19, 0, "19\t19\n"},
    {{"0", "0", "1015", "0"}, 5428 + 15, 1, 0xFF, 0, "0\t0\n"},
    {{"0", "0", "1016", "5"}, 5428 + 16, 1, 0x00, 0, "1\t1\n"},
    {{"0", "0", "1105", "99"}, 224 + 5, 1, 99, 0, "99\t99\n"},
    {{"5", "0", "2", "3"}, 20881, 1, 3, 0, "3\t" + U8(labels::kPersonNames[3]) + "\n"},
    {{"6", "0", "6", "100"}, 20792 + 6, 1, 100, 0, "100\t100\n"},
    {{"7", "2", "17", "12"}, 20812 + 32 + 15, 1, 12, 0, "12\t" + U8(labels::kItems[12]) + "\n"},
    {{"8", "2", "4", "999"}, 21120 + 12 + 2, 2, 999, 0, "999\t999\n"},
    {{"9", "10", "6", "3661"}, 5468 + 120 + 8, 4, 3661, 0, "3661\t1'01\"01\n"},
    {{"10", "2", "3", "80000"}, 6800 + 32 + 4, 4, 80000, 0, "80000\t80000\n"},
    {{"11", "3", "2", "5"}, 7568 + 30, 1, 5, 0, "5\t5\n"},
    {{"11", "3", "12", "4242"}, 7568 + 180, 4, 4242, 0, "4242\t4242\n"},
    {{"11", "3", "21", "0xFFFFFFFF"}, 7568 + 216, 4, 0xFFFFFFFF, 0, "-1\t\n"},
    {{"12", "0", "1", "48"}, 7868, 1, 48, 0, "48\t\n"},  // empties the slot
    {{"12", "4", "0", "5"}, 0, 0, 0, 0, "4\t4\n"},       // accepted, changes nothing
  };
}

// Each case starts from the pristine save, so cases never see one another's writes or backups of
// them.
TEST_F(CliTest, SetStoresTheFieldAndRewritesOnlyItAndTheChecksum) {
  for (const SetCase& c : SetCases()) {
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(Describe(args));
    WriteFileBytes(save_, original_);

    const RunResult r = OnSave(args);
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ("", r.err);

    const Bytes after = Current();
    ASSERT_EQ(kSize, after.size());
    // Every byte outside the field and the four checksum bytes must equal the original; the first
    // stray one stops the case.
    for (std::size_t i = 0; i < kSize; ++i) {
      const bool inField = i >= c.offset && i < c.offset + c.width;
      const bool inChecksum = i >= kChecksumAt && i < kChecksumAt + 4;
      if (!inField && !inChecksum) {
        ASSERT_EQ(original_[i], after[i]) << "byte " << i << " changed";
      }
    }
    if (c.width) {
      std::uint32_t before = 0, now = 0;
      for (std::size_t i = 0; i < c.width; ++i) {
        before |= static_cast<std::uint32_t>(original_[c.offset + i]) << (8 * i);
        now |= static_cast<std::uint32_t>(after[c.offset + i]) << (8 * i);
      }
      // For the bodyguard flag, with the old byte 0x0F and value 2, (0x0F & 0xFB) | 0x00 = 0x0B.
      EXPECT_EQ((before & c.keepMask) | c.stored, now);
    }
    // The stored checksum must be the byte sum of the new file, so set must recompute it after
    // each write.
    EXPECT_EQ(SumOfBytes(after), ReadU32(after.data() + kChecksumAt));

    const RunResult sum = OnSave({"checksum"});
    EXPECT_EQ(0, sum.exitCode);
    const std::string hex = Hex8(SumOfBytes(after));
    // With a valid file both hex numbers are the same sum.
    EXPECT_EQ("stored " + hex + " computed " + hex + "\n", sum.out);

    // get takes KIND RECORD FIELD and prints the raw value, a TAB, and the shown value; c.get
    // holds both.
    std::vector<std::string> get = {"get", c.args[0], c.args[1], c.args[2]};
    EXPECT_EQ(c.get, OnSave(get).out);

    // The write went through a temporary file that is gone now.
    EXPECT_EQ(std::set<std::string>({"linkdata", "save.dat"}), FolderEntries(game_));
  }
}

TEST_F(CliTest, SetEmptyingAMusouSaveSlotDropsItFromTheList) {
  const std::size_t before = Show({"show", "12"}).size();
  ASSERT_NE(48, original_[7868]);
  // 48 in the general byte is what ListedRecords treats as an empty musou slot.
  ASSERT_EQ(0, OnSave({"set", "12", "0", "1", "48"}).exitCode);
  EXPECT_EQ(before - 1, Show({"show", "12"}).size());
}

TEST_F(CliTest, FirstOverwriteInARunBacksUpThePreviousSaveBesideTheProgram) {
  ASSERT_TRUE(Backups().empty());
  ASSERT_EQ(0, OnSave({"set", "1", "0", "4", "301"}).exitCode);
  // Backup names are not checked, only their count and contents; the first holds the save exactly
  // as the demo wrote it.
  const std::set<std::string> first = Backups();
  ASSERT_EQ(1u, first.size());
  EXPECT_EQ(original_, ReadFileBytes(bin_ / "backup" / *first.begin()));

  // Each run is a run of its own, so it backs up the file it replaces.
  const Bytes second = Current();
  ASSERT_EQ(0, OnSave({"set", "1", "0", "4", "302"}).exitCode);
  const std::set<std::string> both = Backups();
  ASSERT_EQ(2u, both.size());
  bool found = false;
  // The set is sorted by name, so the search does not depend on which file the second run named,
  // only that one holds the save as it was before that run.
  for (const std::string& name : both) found |= ReadFileBytes(bin_ / "backup" / name) == second;
  EXPECT_TRUE(found) << "no backup holds the save as the second run found it";
}

// Fields that exist but may not be written, or do not exist, in a valid record; set must end with
// status 1 here, unlike the status 2 of usage errors.
const std::vector<std::string> kRefusedSets[] = {
    {"1", "0", "0", "5"},    // record number
    {"1", "0", "1", "5"},    // general name comes from the record number
    {"1", "0", "19", "5"},   // no such field
    {"2", "0", "18", "2"},   // weapon level follows the code
    {"2", "0", "2", "2"},    // owner
    {"3", "0", "0", "1"},    // record number
    {"4", "0", "0", "1"},    // reserved records have no fields
    {"5", "0", "1", "1"},    // only FieldId 2 of the Shura global data
    {"8", "0", "1", "1"},
    {"9", "0", "1", "1"},    // stage name
    {"10", "0", "1", "1"},   // general name
    {"11", "0", "0", "1"},
    {"11", "0", "22", "1"},
    {"0", "0", "999", "1"},  // not an item field
};

// Besides the exit status, a refused set must leave the save byte-for-byte as it was, leave no
// temporary file, and make no backup at all.
TEST_F(CliTest, RefusedSetExitsOneAndLeavesTheFileAlone) {
  for (const std::vector<std::string>& a : kRefusedSets) {
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), a.begin(), a.end());
    SCOPED_TRACE(Describe(args));
    const RunResult r = OnSave(args);
    EXPECT_EQ(1, r.exitCode);
    EXPECT_TRUE(IsOneLine(r.err)) << r.err;
    EXPECT_EQ(original_, Current());
    EXPECT_EQ(std::set<std::string>({"linkdata", "save.dat"}), FolderEntries(game_));
  }
  EXPECT_TRUE(Backups().empty());
}

// ---- bodyguard names ----------------------------------------------------------------

struct NameCase {
  std::string given;
  std::string stored;  // what fits in 8 bytes of whole Big5 characters
};

// A Big5 Chinese character takes two bytes and ASCII one. "諸葛孔明呂" is 10 bytes and keeps 8.
// "ABC趙雲子龍" keeps 3 + 2 + 2 = 7, because the next character would need bytes 7 and 8, and the
// eighth byte is left zero.
const NameCase kNameCases[] = {
    {"趙雲", "趙雲"},
    {"諸葛孔明", "諸葛孔明"},
    {"諸葛孔明呂", "諸葛孔明"},  // 10 bytes: the fifth character does not fit
    {"ABC趙雲子龍", "ABC趙雲"},  // a character is never cut in half
    {"Li Dian", "Li Dian"},
    {"ABCDEFGHIJ", "ABCDEFGH"},
    {"", ""},
};

// Only bodyguard 0 is used, with its name at 6513; the 9-byte window (8 name bytes plus the zero
// ninth byte) is all that may change besides the checksum.
TEST_F(CliTest, BodyguardNameIsStoredAsBig5WithAZeroNinthByte) {
  constexpr std::uint32_t k = 0;
  constexpr std::size_t field = 6513 + 36 * k;
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE("name \"" + c.given + "\"");
    WriteFileBytes(save_, original_);
    const RunResult r = OnSave({"set", "3", std::to_string(k), "1", c.given});
    ASSERT_EQ(0, r.exitCode) << r.err;

    const Bytes after = Current();
    // The expected bytes come from iconv, not from the editor's codec, so a shared mistake in both
    // would still be caught.
    const std::string big5 = ToBig5(c.stored);
    ASSERT_LE(big5.size(), 8u);
    EXPECT_EQ(big5, std::string(reinterpret_cast<const char*>(after.data() + field), big5.size()));
    // The byte after the name is zero: a short name ends with a zero, and an empty name zeroes the
    // first byte.
    EXPECT_EQ(0, after[field + big5.size()]);
    EXPECT_EQ(0, after[field + 8]);
    for (std::size_t i = 0; i < kSize; ++i) {
      const bool inField = i >= field && i < field + 9;
      const bool inChecksum = i >= kChecksumAt && i < kChecksumAt + 4;
      if (!inField && !inChecksum) {
        ASSERT_EQ(original_[i], after[i]) << "byte " << i;
      }
    }
    EXPECT_EQ(0, OnSave({"checksum"}).exitCode);
    // A name that could not be stored as given is reported.
    EXPECT_EQ(c.given != c.stored, r.err.find("warning") != std::string::npos) << r.err;

    EXPECT_EQ(std::to_string(k) + "\t" + c.stored + "\n", OnSave({"get", "3", std::to_string(k), "1"}).out);
    const std::vector<Row> rows = Show({"show", "3"});
    ASSERT_GE(rows.size(), 2u);
    // rows[1] is bodyguard 0 only while it stays present; the name is written into the name field,
    // not the exists byte, so it does.
    EXPECT_EQ(c.stored, rows[1][1]);
  }
}

TEST_F(CliTest, ArgumentsAfterTheSeparatorAreNeverOptions) {
  // "--" ends option parsing, so "-h" after it is the new name and not a help request; --save
  // comes before the separator for that reason.
  const RunResult r = Cli({"set", "--save", save_.string(), "--", "3", "0", "1", "-h"});
  ASSERT_EQ(0, r.exitCode) << r.err;
  // The name field is read back to prove "-h" was stored as given.
  EXPECT_EQ("0\t-h\n", OnSave({"get", "3", "0", "1"}).out);
}

// ---- checksum ---------------------------------------------------------------------

struct ChecksumCase {
  const char* what;
  std::size_t offset;
  std::uint8_t xorWith;
  int exitCode;
};

// xorWith 0 leaves the file as it is. The others flip bits inside the stored checksum, at the
// first and last summed bytes, and at a byte beyond both ranges, which must not change the result.
const ChecksumCase kChecksumCases[] = {
    {"untouched", 0, 0, 0},
    {"stored checksum altered", kChecksumAt + 1, 0x5A, 1},
    {"first byte altered", 0, 0x01, 1},
    {"last summed byte altered", kChecksumAt - 1, 0x80, 1},
    {"bytes after the checksum are not summed", 45990, 0xFF, 0},
};

TEST_F(CliTest, ChecksumComparesStoredAndComputedSums) {
  for (const ChecksumCase& c : kChecksumCases) {
    SCOPED_TRACE(c.what);
    Bytes b = original_;
    b[c.offset] ^= c.xorWith;
    WriteFileBytes(save_, b);
    const RunResult r = OnSave({"checksum"});
    EXPECT_EQ(c.exitCode, r.exitCode) << r.err;
    const std::string stored = Hex8(ReadU32(b.data() + kChecksumAt));
    // Both numbers are expected from the altered bytes, so checksum must report them and not fix
    // or re-sum the file.
    EXPECT_EQ("stored " + stored + " computed " + Hex8(SumOfBytes(b)) + "\n", r.out);
    EXPECT_EQ(b, Current()) << "checksum must not write";
  }
}

// ---- errors -----------------------------------------------------------------------

const std::vector<std::string> kFileCommands[] = {
    {"show", "1"}, {"show", "0", "--all-fields"}, {"get", "1", "0", "4"}, {"set", "1", "0", "4", "300"},
    {"set", "3", "0", "1", "趙雲"}, {"checksum"},
};

TEST_F(CliTest, WrongSizedOrMissingSaveIsAFileError) {
  struct Variant {
    const char* what;
    long size;  // -1: no file at all
  };
  // 45999 truncates the save, 46001 pads it with 0x33 filler, 0 leaves an empty file, and -1
  // deletes it; "missing" comes last, so no later variant needs the file back.
  const Variant kVariants[] = {{"45999 bytes", 45999}, {"46001 bytes", 46001}, {"empty", 0}, {"missing", -1}};
  for (const Variant& v : kVariants) {
    Bytes b = original_;
    if (v.size >= 0) {
      b.resize(static_cast<std::size_t>(v.size), 0x33);
      WriteFileBytes(save_, b);
    } else {
      fs::remove(save_);
    }
    for (const std::vector<std::string>& cmd : kFileCommands) {
      SCOPED_TRACE(std::string(v.what) + ": " + Describe(cmd));
      const RunResult r = OnSave(cmd);
      // Status 2 with nothing on stdout, for every command, even the read-only ones.
      EXPECT_EQ(2, r.exitCode);
      EXPECT_EQ("", r.out);
      EXPECT_TRUE(IsOneLine(r.err)) << r.err;
      // The message must name the file, which here is always called save.dat.
      EXPECT_NE(std::string::npos, r.err.find("save.dat")) << r.err;
      if (v.size >= 0) {
        EXPECT_EQ(b, Current());
        EXPECT_EQ(std::set<std::string>({"linkdata", "save.dat"}), FolderEntries(game_));
      } else {
        // After deletion only the archive folder remains; a failed command must not create a new
        // save.
        EXPECT_EQ(std::set<std::string>{"linkdata"}, FolderEntries(game_));
      }
    }
  }
  EXPECT_TRUE(Backups().empty());
}

// Each must stop before touching the save: unknown or archive-only kinds, kinds 0 and 11 without
// --all-fields, records past the end, missing arguments, and values that do not parse or fall
// outside −2^31..2^32−1, such as 4294967296 = 2^32 and −2147483649 = −2^31 − 1.
const std::vector<std::string> kUsageErrors[] = {
    {"show", "13"},                 // an archive kind
    {"show", "23"},
    {"show", "-1"},
    {"show", "abc"},
    {"show"},
    {"show", "1", "2"},
    {"show", "0"},                  // no list without --all-fields
    {"show", "11"},
    {"get", "1", "59", "4"},        // record out of range
    {"get", "2", "236", "3"},
    {"get", "3", "8", "2"},
    {"get", "11", "6", "2"},
    {"get", "5", "1", "2"},
    {"get", "0", "1", "1000"},
    {"get", "1", "0"},              // FIELD missing
    {"get", "1", "x", "4"},
    {"set", "12", "100", "1", "0"},
    {"set", "1", "59", "4", "300"},
    {"set", "1", "0", "4", "abc"},  // bad values
    {"set", "1", "0", "4", "12x"},
    {"set", "1", "0", "4", ""},
    {"set", "1", "0", "4", "4294967296"},
    {"set", "1", "0", "4", "-2147483649"},
    {"set", "1", "0", "4", "0x"},
    {"set", "1", "0", "4"},         // VALUE missing
    {"checksum", "1"},
    {"frobnicate"},
    {"show", "1", "--bogus"},
    {},  // no command at all
};

TEST_F(CliTest, UsageErrorsExitTwoWithOneLineAndWriteNothing) {
  for (const std::vector<std::string>& cmd : kUsageErrors) {
    SCOPED_TRACE(Describe(cmd));
    // OnSave still appends --save, so the empty entry runs as just "--save FILE" with no command.
    const RunResult r = OnSave(cmd);
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ("", r.out);
    EXPECT_TRUE(IsOneLine(r.err)) << r.err;
    // Every usage message starts with the program name and a colon.
    EXPECT_EQ(0u, r.err.rfind("drennik-cli: ", 0)) << r.err;
    EXPECT_EQ(original_, Current());
    EXPECT_EQ(std::set<std::string>({"linkdata", "save.dat"}), FolderEntries(game_));
  }
  // Without --save there is nothing to work on.
  for (const std::vector<std::string>& cmd :
       std::initializer_list<std::vector<std::string>>{{"show", "1"}, {"get", "1", "0", "4"}, {"checksum"}}) {
    SCOPED_TRACE(Describe(cmd) + " without --save");
    // Cli() adds no --save, so these commands have nothing to read.
    const RunResult r = Cli(cmd);
    EXPECT_EQ(2, r.exitCode);
    EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  }
  EXPECT_TRUE(Backups().empty());
}

TEST_F(CliTest, HelpOnEveryCommandExitsZeroAndDoesNothing) {
  // --help wins over everything, even a full valid set with --save, which must then write nothing
  // and make no backup.
  const std::pair<std::vector<std::string>, const char*> kHelp[] = {
      {{"--help"}, "usage: drennik-cli COMMAND"},
      {{"-h"}, "usage: drennik-cli COMMAND"},
      {{"show", "--help"}, "usage: drennik-cli show KIND"},
      {{"get", "--help"}, "usage: drennik-cli get KIND"},
      {{"set", "--help"}, "usage: drennik-cli set KIND"},
      {{"checksum", "--help"}, "usage: drennik-cli checksum"},
      {{"help", "set"}, "usage: drennik-cli set KIND"},
      {{"set", "1", "0", "4", "5", "--save", save_.string(), "--help"}, "usage: drennik-cli set KIND"},
  };
  for (const auto& [args, start] : kHelp) {
    SCOPED_TRACE(Describe(args));
    const RunResult r = Cli(args);
    EXPECT_EQ(0, r.exitCode);
    // Only the first words of the usage line are checked, so its wording may change after them.
    EXPECT_EQ(0u, r.out.rfind(start, 0)) << r.out;
    EXPECT_EQ("", r.err);
  }
  EXPECT_EQ(original_, Current());
  EXPECT_TRUE(Backups().empty());
}

// ---- make-demo-game -----------------------------------------------------------------

class DemoGameTest : public ::testing::Test {
 protected:
  // The temporary folder serves both as the folder the program runs in and as the place for the
  // saves.
  RunResult Demo(const std::vector<std::string>& args) { return RunDemo(args, tmp_.path()); }
  TempDir tmp_;
};

TEST_F(DemoGameTest, IsDeterministicAndWritesACorrectChecksum) {
  const fs::path a = tmp_ / "a";
  // The parent folders do not exist yet, so the tool must create the whole path.
  const fs::path b = tmp_ / "nested" / "folders" / "b";  // created as needed
  ASSERT_EQ(0, Demo({a.string()}).exitCode);
  const RunResult second = Demo({b.string()});
  ASSERT_EQ(0, second.exitCode) << second.err;
  EXPECT_EQ("", second.err);
  const Bytes first = ReadFileBytes(a / "save.dat");
  ASSERT_EQ(kSize, first.size());
  // Two runs into different folders must give byte-identical saves; the tool takes no seed or
  // clock input.
  EXPECT_EQ(first, ReadFileBytes(b / "save.dat"));
  EXPECT_EQ(SumOfBytes(first), ReadU32(first.data() + kChecksumAt));
  // The tool writes the save and nothing else: no temporary file, no backup.
  EXPECT_EQ(std::set<std::string>({"linkdata", "save.dat"}), FolderEntries(a));

  // The built drennik-cli is run in place, which is harmless here because checksum only reads.
  const RunResult check =
      RunProgram(kBinDir / "drennik-cli", {"checksum", "--save", (a / "save.dat").string()}, tmp_.path());
  EXPECT_EQ(0, check.exitCode) << check.out << check.err;
}

TEST_F(DemoGameTest, KeepsAnExistingSaveUnlessForced) {
  const fs::path dir = tmp_ / "game";
  ASSERT_EQ(0, Demo({dir.string()}).exitCode);
  const Bytes pristine = ReadFileBytes(dir / "save.dat");
  Bytes edited = pristine;
  // Byte 300 lies inside general 0's record (236..323); the flip only has to make the save differ
  // from a fresh demo.
  edited[300] ^= 0xFF;
  WriteFileBytes(dir / "save.dat", edited);

  const RunResult refused = Demo({dir.string()});
  EXPECT_EQ(2, refused.exitCode);
  EXPECT_TRUE(IsOneLine(refused.err)) << refused.err;
  // The refusal message must point the user at --force.
  EXPECT_NE(std::string::npos, refused.err.find("--force"));
  EXPECT_EQ(edited, ReadFileBytes(dir / "save.dat"));

  const RunResult forced = Demo({"--force", dir.string()});
  EXPECT_EQ(0, forced.exitCode) << forced.err;
  EXPECT_EQ(pristine, ReadFileBytes(dir / "save.dat"));
  EXPECT_EQ(std::set<std::string>({"linkdata", "save.dat"}), FolderEntries(dir));
}

TEST_F(DemoGameTest, UsageAndHelp) {
  const RunResult help = Demo({"--help"});
  EXPECT_EQ(0, help.exitCode);
  EXPECT_NE(std::string::npos, help.out.find("--force"));

  const fs::path file = tmp_ / "plain-file";
  WriteFileBytes(file, Bytes{1, 2, 3});
  // No folder, two folders, an unknown option, and a target that is an ordinary file; each must
  // exit 2 with one line.
  const std::vector<std::string> kBad[] = {{}, {"a", "b"}, {"--frob", "x"}, {file.string()}};
  for (const std::vector<std::string>& args : kBad) {
    SCOPED_TRACE(Describe(args));
    const RunResult r = Demo(args);
    EXPECT_EQ(2, r.exitCode);
    EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  }
  // The ordinary file must survive the attempt unchanged.
  EXPECT_EQ((Bytes{1, 2, 3}), ReadFileBytes(file));
}

// The demo stands in for a real mid-game save; tests elsewhere lean on it
// having both present and absent records and values inside the game's ranges.
TEST_F(DemoGameTest, SaveLooksLikeAGameInProgress) {
  // The save goes straight into the test's temporary folder, with no game subfolder.
  ASSERT_EQ(0, Demo({tmp_.path().string()}).exitCode);
  const Bytes s = ReadFileBytes(tmp_ / "save.dat");
  ASSERT_EQ(kSize, s.size());

  std::size_t present = 0;
  for (std::uint32_t g = 0; g < 59; ++g) {
    const std::uint8_t* r = s.data() + 236 + 88 * g;
    SCOPED_TRACE("general " + std::to_string(g));
    if (g >= 48) {
      // General records 48 to 58 are always absent in the demo.
      EXPECT_EQ(0, r[0]);
    }
    if (!r[0]) continue;
    ++present;
    EXPECT_EQ(1, r[0]);
    EXPECT_GE(ReadU16(r + 2), 250);
    EXPECT_LE(ReadU16(r + 2), 400);
    EXPECT_GE(ReadU16(r + 4), 100);
    EXPECT_LE(ReadU16(r + 4), 200);
    for (int i : {6, 7}) {
      EXPECT_GE(r[i], 20);
      EXPECT_LE(r[i], 100);
    }
    EXPECT_LE(r[10], 46);
    for (int slot = 11; slot < 18; ++slot) EXPECT_LE(r[slot], 39);
    EXPECT_LE(r[18], 3);
    const std::uint16_t first = ReadU16(r + 20);
    // A weapon code divided by 4 gives its general, as in ListedRecords: general 7's own weapons
    // are codes 28 to 31.
    EXPECT_EQ(g, first / 4u) << "slot 0 holds the general's own weapon";
    // r[18] picks one of the four 16-byte weapon slots from offset 20, and 228 marks an empty
    // slot.
    EXPECT_NE(228, ReadU16(r + 20 + 16 * r[18])) << "the equipped weapon exists";
    for (int w = 0; w < 4; ++w) {
      const std::uint8_t* wp = r + 20 + 16 * w;
      const std::uint16_t code = ReadU16(wp);
      EXPECT_TRUE(code == 228 || code / 4u == g) << "weapon " << w << " code " << code;
      EXPECT_LE(wp[2], 2);
      for (int e = 0; e < 5; ++e) {
        EXPECT_TRUE(wp[4 + 2 * e] <= 13 || wp[4 + 2 * e] == 39);
        EXPECT_LE(wp[5 + 2 * e], 19);
      }
      EXPECT_TRUE((wp[15] >= 10 && wp[15] <= 13) || wp[15] == 39);
    }
  }
  // Between 40 and 47 generals present, so some of records 0..47 are hidden, which the
  // present-filter test needs.
  EXPECT_GE(present, 40u);
  EXPECT_LT(present, 48u);

  std::size_t guards = 0;
  for (std::uint32_t k = 0; k < 8; ++k) {
    if (!s[6512 + 36 * k]) continue;
    ++guards;
    SCOPED_TRACE("bodyguard " + std::to_string(k));
    // Decoded with iconv; the name must be 2 to 4 UTF-16 units and hold Chinese.
    const std::string name = FromBig5(NameFieldBytes(s, k));
    EXPECT_GE(Utf8ToUtf16(name).size(), 2u);
    EXPECT_LE(Utf8ToUtf16(name).size(), 4u);
    EXPECT_TRUE(HasChinese(name));
    // Offset 9 from the record start is the ninth byte of the name field at +1, which must stay
    // zero.
    EXPECT_EQ(0, s[6512 + 36 * k + 9]);
    const std::uint8_t* r = s.data() + 6512 + 36 * k;
    EXPECT_LE(r[10], 5);
    EXPECT_LE(r[11], 5);
    for (int i = 12; i < 16; ++i) EXPECT_LE(r[i], 2);
    EXPECT_LE(ReadU16(r + 22), 400);
  }
  EXPECT_GE(guards, 5u);
  EXPECT_LE(guards, 6u);

  for (std::size_t k = 0; k < 10; ++k) EXPECT_LE(s[5428 + k], 19);
  // Owned flags are only ever 0x00 or 0xFF in the demo, though show counts any byte but 0xFF as
  // owned.
  for (std::size_t k = 10; k < 39; ++k) EXPECT_TRUE(s[5428 + k] == 0x00 || s[5428 + k] == 0xFF);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_LE(s[224 + k], 99);

  std::size_t cleared = 0;
  for (std::size_t n = 0; n < 87; ++n) {
    // 87 stage records of 12 bytes from 5468, with a u32 at +8 up to 324000 and a u16 at +2
    // counted as cleared when non-zero.
    const std::uint32_t time = ReadU32(s.data() + 5468 + 12 * n + 8);
    EXPECT_LE(time, 324000u);
    cleared += ReadU16(s.data() + 5468 + 12 * n + 2) != 0;
  }
  EXPECT_GT(cleared, 0u);
  EXPECT_LT(cleared, 87u);

  std::size_t slotsUsed = 0;
  for (std::size_t n = 0; n < 100; ++n) {
    const std::uint8_t general = s[7868 + 112 * n];
    // 48 means an empty slot; the demo never holds a general byte above it.
    EXPECT_LE(general, 48);
    slotsUsed += general != 48;
  }
  EXPECT_GE(slotsUsed, 1u);
  EXPECT_LE(slotsUsed, 10u);

  // Challenge rankings stay ordered: mode 0 fastest first, the rest highest first.
  for (std::size_t m = 0; m < 6; ++m) {
    for (std::size_t r = 1; r < 10; ++r) {
      // Same layout as in the cells test: u32 values at 7628 + 40m + 4r.
      const std::uint32_t above = ReadU32(s.data() + 7568 + 60 + 40 * m + 4 * (r - 1));
      const std::uint32_t below = ReadU32(s.data() + 7568 + 60 + 40 * m + 4 * r);
      if (m == 0) {
        EXPECT_LE(above, below) << "mode " << m << " place " << r;
      } else {
        EXPECT_GE(above, below) << "mode " << m << " place " << r;
      }
    }
  }

  // Kind 5 FieldId 2 writes 20881, the Shura general, which must be below 48.
  EXPECT_EQ(1, s[20880]);
  EXPECT_LT(s[20881], 48);
  EXPECT_EQ(1, s[20792]);
  // Weapon code / 4 is the general here too, so the code at 20812 must belong to the Shura
  // general.
  EXPECT_EQ(static_cast<unsigned>(s[20881]), ReadU16(s.data() + 20812) / 4u)
      << "the Shura general carries its own weapon";
}

}  // namespace
}  // namespace drennik

// ---- the archive ----------------------------------------------------------------

namespace drennik {
namespace {

// Adds the demo's archive at game_/linkdata/LINKDATA.BIN and keeps its pristine bytes in
// originalArchive_ for comparisons.
class CliLinkdataTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    archive_ = game_ / "linkdata" / "LINKDATA.BIN";
    originalArchive_ = ReadFileBytes(archive_);
  }
  // Commands aimed at the archive instead of the save; --linkdata is appended after the arguments.
  RunResult OnArchive(std::vector<std::string> args) {
    args.push_back("--linkdata");
    args.push_back(archive_.string());
    return Cli(args);
  }
  std::vector<Row> ShowArchive(std::vector<std::string> args) {
    const RunResult r = OnArchive(std::move(args));
    EXPECT_EQ(0, r.exitCode) << r.err;
    std::string problem;
    std::vector<Row> rows = ParseTable(r.out, problem);
    EXPECT_EQ("", problem);
    return rows;
  }
  // Entry offset and size straight from the index.
  std::pair<std::uint64_t, std::uint32_t> Entry(std::uint32_t e) const {
    const Bytes index = ReadFileBytes(game_ / "linkdata" / "LINKDATA.idx");
    // Entry e is 16 bytes at 16 + 16e in the index. Its u32 at +0 counts 2048-byte blocks and its
    // u32 at +8 is the size, so a stored 10 means offset 20480.
    return {std::uint64_t{ReadU32(index.data() + 16 + 16 * e)} * 2048, ReadU32(index.data() + 16 + 16 * e + 8)};
  }

  fs::path archive_;
  Bytes originalArchive_;
};

TEST_F(CliLinkdataTest, ListsEveryMotionAndAttackRecordOfTheDemo) {
  // One row per record plus the header; the counts are those the demo writes.
  EXPECT_EQ(ShowArchive({"show", "13"}).size(), 1u + 21760u);
  EXPECT_EQ(ShowArchive({"show", "14"}).size(), 1u + 9010u);
  const std::vector<Row> weapons = ShowArchive({"show", "15"});
  ASSERT_EQ(weapons.size(), 1u + 228u);
  // Row 1 is weapon 0; column 1 is its name.
  EXPECT_EQ(weapons[1][1], "直枪");
  EXPECT_EQ(ShowArchive({"show", "17", "--all-fields"})[0].size(), 82u);
}

TEST_F(CliLinkdataTest, UnitListsNameTheirLeaders) {
  const std::vector<Row> units = ShowArchive({"show", "18", "--battlefield", "0"});
  const std::vector<Row> info = ShowArchive({"show", "19", "--battlefield", "0"});
  ASSERT_GT(units.size(), 1u);
  ASSERT_GT(info.size(), 1u);
  EXPECT_EQ(units[0][1], "部队主将");
  // Each placement's leader is the leader name of the unit info record its
  // unit number points at.
  for (std::size_t i = 1; i < units.size(); ++i) {
    // Column 2 of a placement is its unit number; info row unit + 1 skips the header, so unit 0 is
    // info[1].
    const std::size_t unit = std::stoul(units[i][2]);
    ASSERT_LT(unit + 1, info.size());
    EXPECT_FALSE(units[i][1].empty()) << i;
    EXPECT_EQ(units[i][1], info[unit + 1][3]) << i;
  }
}

TEST_F(CliLinkdataTest, SetWritesOnlyTheFieldIntoTheArchive) {
  const RunResult r = OnArchive({"set", "16", "5", "10", "123"});  // attack of NPC general 5
  ASSERT_EQ(0, r.exitCode) << r.err;
  const Bytes after = ReadFileBytes(archive_);
  ASSERT_EQ(after.size(), originalArchive_.size());
  // Field 10 of NPC general 5 is byte 9 of its 22-byte record in entry 2093: start + 110 + 9 =
  // start + 119.
  const std::uint64_t field = Entry(2093).first + 5 * 22 + 9;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i != field) {
      ASSERT_EQ(after[i], originalArchive_[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(after[field], 123);
  EXPECT_EQ("123\t123\n", OnArchive({"get", "16", "5", "10"}).out);
  // Read-only fields are refused and nothing is written.
  EXPECT_EQ(1, OnArchive({"set", "13", "0", "3", "1"}).exitCode);
  EXPECT_EQ(ReadFileBytes(archive_), after);
}

TEST_F(CliLinkdataTest, ExportThenImportIntoACopyGivesTheSameArchive) {
  const fs::path out = tmp_ / "export";
  ASSERT_EQ(0, OnArchive({"linkdata", "export", out.string()}).exitCode);
  // Export writes one LINKDATA-<entry>.bak file per exported entry; entry 2096's size is checked
  // exactly.
  EXPECT_EQ(ReadFileBytes(out / "LINKDATA-2096.bak").size(), 3712u);
  EXPECT_TRUE(fs::exists(out / "LINKDATA-26.bak"));
  EXPECT_TRUE(fs::exists(out / "LINKDATA-346.bak"));
  EXPECT_EQ(ReadFileBytes(archive_), originalArchive_) << "export does not change the archive";

  // Spoil the NPC table in the archive, then import: it is back.
  Bytes spoiled = originalArchive_;
  const auto [at, size] = Entry(2093);
  // Zeroes entry 2093 over its full indexed size, so the import must write back every byte of it.
  std::fill_n(spoiled.begin() + static_cast<std::ptrdiff_t>(at), size, std::uint8_t{0});
  WriteFileBytes(archive_, spoiled);
  const RunResult r = OnArchive({"linkdata", "import", out.string()});
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ(ReadFileBytes(archive_), originalArchive_);
}

TEST_F(CliLinkdataTest, ImportRefusesAFileLongerThanItsEntry) {
  const fs::path in = tmp_ / "import";
  fs::create_directories(in);
  // One byte longer than entry 40; import must refuse it before writing anything.
  WriteFileBytes(in / "LINKDATA-40.bak", Bytes(Entry(40).second + 1, 0xAA));
  const RunResult r = OnArchive({"linkdata", "import", in.string()});
  EXPECT_EQ(1, r.exitCode);
  // The error must name the entry number.
  EXPECT_NE(r.err.find("40"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(archive_), originalArchive_);
}

TEST_F(CliLinkdataTest, MessagesAreLabelledAndReadable) {
  const RunResult r = OnArchive({"linkdata", "messages", "0"});
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ(0u, r.out.rfind("战场讯息0\t", 0)) << r.out.substr(0, 80);
  EXPECT_NE(r.out.find("\n战场对话0\t"), std::string::npos);
  // ESC bytes in message text must not reach stdout.
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << "control sequences are blanked";
}

TEST_F(CliLinkdataTest, ArchiveErrors) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"show", "18"}, 2},                               // needs a battlefield
      {{"show", "18", "--battlefield", "87"}, 2},
      {{"linkdata", "messages", "87"}, 2},
      {{"linkdata", "frobnicate", "x"}, 2},
      {{"show", "22"}, 2},                               // read from the game
  };
  // Each case gives status 2 and one line of stderr: a missing or out-of-range battlefield, an
  // unknown linkdata action, or a kind read only from the game.
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.args));
    const RunResult r = OnArchive(c.args);
    EXPECT_EQ(c.exitCode, r.exitCode);
    EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  }
  EXPECT_EQ(2, Cli({"show", "13"}).exitCode) << "no --linkdata";
  // A damaged index refuses the archive with one line.
  Bytes index = ReadFileBytes(game_ / "linkdata" / "LINKDATA.idx");
  // Bytes 4..7 of the index are overwritten with 2170, which the program must reject while leaving
  // the archive as it was.
  WriteU32(index.data() + 4, 2170);
  WriteFileBytes(game_ / "linkdata" / "LINKDATA.idx", index);
  const RunResult r = OnArchive({"show", "15"});
  EXPECT_EQ(2, r.exitCode);
  EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  EXPECT_EQ(ReadFileBytes(archive_), originalArchive_);
}

}  // namespace
}  // namespace drennik

// ---- the running game -------------------------------------------------------------

namespace drennik {
namespace {

// Also starts a test::GameStandin on the demo save. The member game_ here hides CliTest's folder
// path of the same name, though CliTest::SetUp still fills that path.
class CliGameTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_TRUE(game_.Start(save_.string())) << game_.error();
    ::setenv("DRENNIK_GAME_PID", std::to_string(game_.pid()).c_str(), 1);
  }
  // The variable is unset after each test so that later tests do not pick up a process that is
  // gone.
  void TearDown() override { ::unsetenv("DRENNIK_GAME_PID"); }
  // --game takes no value; the process is found through DRENNIK_GAME_PID.
  RunResult OnGame(std::vector<std::string> args) {
    args.push_back("--game");
    return Cli(args);
  }
  Bytes GameSave() { return game_.Read(test::GameStandin::kSaveAddress, kSize).value_or(Bytes()); }

  test::GameStandin game_;
};

TEST_F(CliGameTest, ShowsTheSameAsTheSaveTheGameLoaded) {
  for (const char* kind : {"1", "2", "3", "9", "12"}) {
    SCOPED_TRACE(kind);
    const RunResult fromGame = OnGame({"show", kind});
    ASSERT_EQ(0, fromGame.exitCode) << fromGame.err;
    // With the game running the demo save, listings read from the game must be byte-identical to
    // those read from the file.
    EXPECT_EQ(fromGame.out, OnSave({"show", kind}).out);
  }
  const RunResult generals = OnGame({"show", "22"});
  ASSERT_EQ(0, generals.exitCode) << generals.err;
  EXPECT_EQ(0u, generals.out.rfind("序号\t姓名\tNPC武将序号\t", 0));
  // More than ten LF-ended lines, header included.
  EXPECT_GT(std::count(generals.out.begin(), generals.out.end(), '\n'), 10);
  EXPECT_EQ(2, OnSave({"show", "22"}).exitCode) << "battlefield generals come from the game only";
}

TEST_F(CliGameTest, SetWritesIntoTheGame) {
  const RunResult r = OnGame({"set", "1", "0", "4", "399"});
  ASSERT_EQ(0, r.exitCode) << r.err;
  const Bytes after = GameSave();
  EXPECT_EQ(ReadU16(after.data() + 236 + 2), 399);
  // A --game set writes game memory only; the save file and its backups stay untouched.
  EXPECT_EQ(Current(), original_) << "the save file is not touched";
  EXPECT_EQ("399\t399\n", OnGame({"get", "1", "0", "4"}).out);
}

TEST_F(CliGameTest, PatchesAndTheirStatus) {
  RunResult status = OnGame({"patch", "status"});
  ASSERT_EQ(0, status.exitCode) << status.err;
  // Eleven patch sites, one line each, and none patched at the start.
  EXPECT_EQ(std::count(status.out.begin(), status.out.end(), '\n'), 11) << "one line per site";
  EXPECT_EQ(status.out.find("\tpatched\n"), std::string::npos);
  ASSERT_EQ(0, OnGame({"patch", "4", "on"}).exitCode);
  EXPECT_EQ(game_.Read(0x44C44C, 2), (Bytes{0xEB, 0x7A}));
  status = OnGame({"patch", "status"});
  EXPECT_NE(status.out.find("4\tNPC斩杀总大将\t0x44C44C\tpatched\n"), std::string::npos) << status.out;
  ASSERT_EQ(0, OnGame({"patch", "4", "off"}).exitCode);
  EXPECT_EQ(game_.Read(0x44C44C, 2), (Bytes{0x7D, 0x7A}));
  // A site holding foreign bytes fails the patch.
  ASSERT_TRUE(game_.Write(0x47D492, {0x90, 0x90}));
  const RunResult failed = OnGame({"patch", "0", "on"});
  EXPECT_EQ(1, failed.exitCode);
  EXPECT_NE(failed.err.find("打补丁失败"), std::string::npos);
  EXPECT_NE(OnGame({"patch", "status"}).out.find("0x47D492\tforeign"), std::string::npos);
}

TEST_F(CliGameTest, NoGameUnknownBuildOrExited) {
  EXPECT_EQ(game_.Command("probe unknown"), "ok");
  RunResult r = OnGame({"show", "1"});
  EXPECT_EQ(2, r.exitCode);
  EXPECT_NE(r.err.find("未知的游戏版本"), std::string::npos) << r.err;
  game_.Stop();
  r = OnGame({"show", "1"});
  EXPECT_EQ(2, r.exitCode);
  EXPECT_NE(r.err.find("找不到游戏主程序"), std::string::npos) << r.err;
  EXPECT_EQ(2, OnGame({"patch", "0", "on"}).exitCode);
}

}  // namespace
}  // namespace drennik
