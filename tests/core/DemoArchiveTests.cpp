// The data archive of the demo game, as make-demo-game writes it: the real
// program run into a temporary folder, and LINKDATA.BIN / LINKDATA.idx read
// byte by byte here, without the editor's archive classes or loader, so that
// a fault in either side shows up as a disagreement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RunProgram.h"
#include "TestSupport.h"
#include "model/ArchiveTables.h"
#include "model/Bytes.h"
#include "sources/TextCodec.h"

extern char** environ;

namespace drennik {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kEntries = 2171;
constexpr std::uint64_t kUnit = 2048;

// ---- running make-demo-game -----------------------------------------------------

using test::RunResult;

RunResult RunDemo(const std::vector<std::string>& args, const fs::path& ioDir) {
  return test::RunProgram(fs::path(DRENNIK_BIN_DIR) / "make-demo-game", args, ioDir);
}

fs::path DataPath(const fs::path& game) { return game / "linkdata" / "LINKDATA.BIN"; }
fs::path IndexPath(const fs::path& game) { return game / "linkdata" / "LINKDATA.idx"; }

// ---- reading the archive without the editor ----------------------------------------

struct Entry {
  std::uint64_t offset = 0;  // bytes
  std::uint32_t size = 0;
};

// Package slot j -> archive entry, written out here rather than taken from
// the editor: every second entry from 347, then 454..459, 461, 463..485, and
// the last slot at 346.
std::uint32_t PackageEntry(int j) {
  if (j <= 53) return 347 + 2 * static_cast<std::uint32_t>(j);
  if (j <= 59) return 454 + static_cast<std::uint32_t>(j - 54);
  if (j == 60) return 461;
  if (j <= 83) return 463 + static_cast<std::uint32_t>(j - 61);
  return 346;
}

std::uint64_t UnitsOf(std::uint64_t size) { return (size + kUnit - 1) / kUnit; }

// Big5 -> UTF-8 through iconv, strict: empty with ok false on any byte
// sequence that is not a CP950 character.
std::string Big5ToUtf8(const std::string& big5, bool& ok) {
  ok = false;
  iconv_t cd = iconv_open("UTF-8", "CP950");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in = big5;
  std::string out(in.size() * 4 + 8, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size();
  std::size_t ol = out.size();
  const std::size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return {};
  out.resize(out.size() - ol);
  ok = true;
  return out;
}

bool HasChinese(const std::string& utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  return std::any_of(wide.begin(), wide.end(), [](char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; });
}

// What scanning a game text finds, by the game's rules: a byte 0xA1..0xFA
// starts a two-byte character, '@' ends the scan, '%' takes the next byte
// along, ESC is followed by 'R' or by a code and its parameter byte.
struct TextScan {
  std::string cleaned;        // ESC sequences blanked, same length
  std::size_t scanEnd = 0;    // where the scan stopped: the '@' or the NUL
  bool sawAt = false;
  int escR = 0;
  int escCode = 0;
  int percent = 0;
  bool strayControl = false;  // a byte below 0x20 left in the scanned part
  bool cutSequence = false;   // a sequence or character cut by the NUL
};

TextScan ScanText(const std::string& s) {
  TextScan t;
  t.cleaned = s;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    if (c >= 0xA1 && c <= 0xFA) {
      if (i + 1 >= s.size()) t.cutSequence = true;
      i += 2;
    } else if (c == 0x40) {
      t.sawAt = true;
      break;
    } else if (c == 0x25) {
      if (i + 1 >= s.size()) t.cutSequence = true;
      ++t.percent;
      i += 2;
    } else if (c == 0x1B) {
      const bool reset = i + 1 < s.size() && s[i + 1] == 'R';
      const std::size_t n = reset ? 2 : 3;
      if (i + n > s.size()) {
        t.cutSequence = true;
        break;
      }
      reset ? ++t.escR : ++t.escCode;
      for (std::size_t k = 0; k < n; ++k) t.cleaned[i + k] = ' ';
      i += n;
    } else {
      if (c < 0x20) t.strayControl = true;
      ++i;
    }
  }
  t.scanEnd = std::min(i, s.size());
  return t;
}

// ---- fixture: one demo game for the whole suite --------------------------------------

class DemoArchiveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new TempDir;
    game_ = tmp_->path() / "game";
    const RunResult r = RunDemo({game_.string()}, tmp_->path());
    runError_ = r.exitCode == 0 ? "" : "make-demo-game exited " + std::to_string(r.exitCode) + ": " + r.err;
    data_ = ReadFileBytes(DataPath(game_));
    index_ = ReadFileBytes(IndexPath(game_));
    entries_.clear();
    if (index_.size() >= 16 + 16 * kEntries) {
      for (std::uint32_t e = 0; e < kEntries; ++e) {
        const std::uint8_t* row = index_.data() + 16 + 16 * e;
        entries_.push_back({static_cast<std::uint64_t>(ReadU32(row)) * kUnit, ReadU32(row + 8)});
      }
    }
  }
  static void TearDownTestSuite() {
    delete tmp_;
    tmp_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ("", runError_);
    ASSERT_EQ(kEntries, entries_.size()) << "index of " << index_.size() << " bytes";
  }

  // Entry e's bytes; empty when the index puts it outside the data file
  // (the layout test reports that).
  static Bytes EntryBytes(std::uint32_t e) {
    const Entry& en = entries_[e];
    if (en.offset + en.size > data_.size()) return {};
    return Bytes(data_.begin() + static_cast<std::ptrdiff_t>(en.offset),
                 data_.begin() + static_cast<std::ptrdiff_t>(en.offset + en.size));
  }

  static TempDir* tmp_;
  static fs::path game_;
  static std::string runError_;
  static Bytes data_;
  static Bytes index_;
  static std::vector<Entry> entries_;
};

TempDir* DemoArchiveTest::tmp_ = nullptr;
fs::path DemoArchiveTest::game_;
std::string DemoArchiveTest::runError_;
Bytes DemoArchiveTest::data_;
Bytes DemoArchiveTest::index_;
std::vector<Entry> DemoArchiveTest::entries_;

TEST_F(DemoArchiveTest, IndexListsEveryEntryBackToBackOnTwoKilobyteBoundaries) {
  ASSERT_EQ(16u + 16u * kEntries, index_.size());
  EXPECT_EQ(0, std::memcmp(index_.data(), "SM4L", 4));
  EXPECT_EQ(kEntries, ReadU32(index_.data() + 4));

  // Entry e starts where the 2048-byte units of entry e-1 end; nothing
  // overlaps, every entry lies inside the data file, and the data file ends
  // with the last entry's padding.
  std::uint64_t next = 0;
  std::size_t empty = 0, large = 0;
  for (std::uint32_t e = 0; e < kEntries; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    const Entry& en = entries_[e];
    ASSERT_EQ(0u, en.offset % kUnit);
    ASSERT_EQ(next, en.offset);
    ASSERT_LE(en.offset + en.size, data_.size());
    next = en.offset + UnitsOf(en.size) * kUnit;
    // The padding after an entry is zero: nothing of another entry or of a
    // previous run hides there.
    for (std::uint64_t at = en.offset + en.size; at < next; ++at) ASSERT_EQ(0, data_[at]) << "at " << at;
    empty += en.size == 0;
    large += en.size > 2 * kUnit;
  }
  EXPECT_EQ(next, data_.size());
  EXPECT_NE(0u, entries_.back().size);

  // Some entries are empty and some span several units, as in the game;
  // the whole stays small enough for quick tests.
  EXPECT_GE(empty, 5u);
  EXPECT_LT(empty, kEntries / 10);
  EXPECT_GE(large, 100u);
  EXPECT_LT(data_.size(), 8u << 20);
}

TEST_F(DemoArchiveTest, EveryMotionPackagePassesTheHeaderChecksAndFitsItsEntry) {
  std::set<std::uint32_t> packageEntries;
  std::set<std::uint32_t> loadedSizes;
  int fromB = 0, fromC = 0, longerEntry = 0, exactEntry = 0, laterWordDiffers = 0;
  std::set<std::uint32_t> motionCodes;
  std::uint32_t flagBits = 0;  // bits ever set in MOV bytes 0..3 and 15
  for (int j = 0; j < 85; ++j) {
    SCOPED_TRACE("package " + std::to_string(j));
    const std::uint32_t e = PackageEntry(j);
    EXPECT_EQ(e, MotionPackageEntry(j)) << "the editor's slot table disagrees";
    packageEntries.insert(e);
    const Bytes p = EntryBytes(e);
    ASSERT_GE(p.size(), 4128u);
    EXPECT_EQ(0, std::memcmp(p.data(), "BPK0", 4));
    EXPECT_EQ(0x304B5042u, ReadU32(p.data()));
    EXPECT_EQ(5u, ReadU32(p.data() + 4));
    EXPECT_EQ(32u, ReadU32(p.data() + 12));
    EXPECT_EQ(4128u, ReadU32(p.data() + 16));

    const std::uint32_t a = ReadU32(p.data() + 20), b = ReadU32(p.data() + 24), c = ReadU32(p.data() + 28);
    const std::uint32_t loaded = a ? a : b ? b : c;
    fromB += a == 0 && b != 0;
    fromC += a == 0 && b == 0 && c != 0;
    laterWordDiffers += (a && ((b && b != a) || (c && c != a))) || (!a && b && c && c != b);
    // Whole MOV and ATK tables, a plausible amount of further data, and
    // never more than the entry holds.
    EXPECT_GE(loaded, 7520u);
    EXPECT_LE(loaded, 12000u);
    EXPECT_LE(loaded, p.size());
    loadedSizes.insert(loaded);
    longerEntry += p.size() > loaded;
    exactEntry += p.size() == loaded;

    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint8_t* r = p.data() + 32 + 16 * i;
      EXPECT_LE(ReadU32(r + 4), 255u) << "MOV " << i;
      EXPECT_LE(ReadU16(r + 10), 49u) << "MOV " << i;
      EXPECT_LE(ReadU16(r + 12), 255u) << "MOV " << i;
      motionCodes.insert(ReadU32(r + 4));
      flagBits |= r[0] | (r[1] << 8) | (r[2] << 16) | (static_cast<std::uint32_t>(r[3]) << 24);
      flagBits |= r[15];
    }
    int usedAttacks = 0;
    for (std::uint32_t k = 0; k < 106; ++k) {
      const std::uint8_t* r = p.data() + 4128 + 32 * k;
      EXPECT_LE(r[26], 3) << "ATK " << k << " orb";
      EXPECT_LE(r[13], r[14]) << "ATK " << k << " hit window";
      usedAttacks += r[0] != 0;
    }
    EXPECT_GE(usedAttacks, 30);
  }
  EXPECT_EQ(85u, packageEntries.size());
  // The loaded size comes from different words and differs between packages.
  EXPECT_GE(loadedSizes.size(), 60u);
  EXPECT_GE(fromB, 5);
  EXPECT_GE(fromC, 2);
  EXPECT_GE(laterWordDiffers, 5) << "a word after the first non-zero one must not be taken";
  EXPECT_GE(longerEntry, 10);
  EXPECT_GE(exactEntry, 10);
  EXPECT_GE(motionCodes.size(), 200u);
  EXPECT_EQ(0xFFFFFFFFu, flagBits) << "every MOV flag bit is set somewhere";

  // Nothing else in the archive looks like a package.
  for (std::uint32_t e = 0; e < kEntries; ++e) {
    if (packageEntries.count(e) || entries_[e].size < 4) continue;
    EXPECT_NE(0x304B5042u, ReadU32(data_.data() + entries_[e].offset)) << "entry " << e;
  }
}

TEST_F(DemoArchiveTest, FixedTablesHaveTheSizesTheLoaderRequiresAndPlausibleRecords) {
  ASSERT_EQ(19690u, entries_[2093].size);
  ASSERT_EQ(3712u, entries_[2096].size);
  ASSERT_EQ(12288u, entries_[2100].size);

  const Bytes npc = EntryBytes(2093);
  ASSERT_EQ(19690u, npc.size());
  std::set<std::uint16_t> persons;
  for (std::uint32_t n = 0; n < 895; ++n) {
    SCOPED_TRACE("NPC general " + std::to_string(n));
    const std::uint8_t* r = npc.data() + 22 * n;
    if (n < 48) {
      // The playable generals come first, in order, with their own package
      // and weapon kind.
      EXPECT_EQ(n, ReadU16(r));
      EXPECT_EQ(n, r[6]);
      EXPECT_EQ(n, r[19]);
    }
    EXPECT_LE(ReadU16(r), 429);
    EXPECT_LE(r[3], 69);
    EXPECT_LE(r[4], 90);
    EXPECT_LE(r[5], 5);
    EXPECT_LE(r[6], 84);
    EXPECT_LE(r[7], 15);
    EXPECT_LE(r[13], 240);
    EXPECT_LE(r[14], 128);
    EXPECT_LE(r[19], 56);
    EXPECT_LE(r[20], 3);
    EXPECT_LE(r[21], 4);
    EXPECT_NE(0, r[8]) << "musou";
    persons.insert(ReadU16(r));
  }
  EXPECT_GE(persons.size(), 400u);

  const Bytes weapons = EntryBytes(2096);
  ASSERT_EQ(3712u, weapons.size());
  for (std::uint32_t n = 0; n < 228; ++n) {
    SCOPED_TRACE("weapon " + std::to_string(n));
    const std::uint8_t* r = weapons.data() + 16 * n;
    EXPECT_LE(r[1], 254);
    EXPECT_LE(r[2], 254);
    EXPECT_LE(r[4], 40);
    EXPECT_LE(r[5], 5);
    EXPECT_NE(0, r[3]) << "combo count";
    if (n % 4) {
      EXPECT_GE(r[4], weapons[16 * (n - 1) + 4]) << "a higher level is not weaker";
    }
  }
  // The 64 bytes after the records hold data, so a load that reads them
  // into the table, or a save that zeroes them, shows.
  EXPECT_TRUE(std::any_of(weapons.begin() + 3648, weapons.end(), [](std::uint8_t v) { return v != 0; }));

  const Bytes effects = EntryBytes(2100);
  ASSERT_EQ(12288u, effects.size());
  std::uint32_t effectFlags = 0;
  for (std::uint32_t n = 0; n < 256; ++n) {
    const std::uint8_t* r = effects.data() + 48 * n;
    EXPECT_LE(r[26], 3) << "effect " << n;
    effectFlags |= r[4] | (r[5] << 8) | (r[6] << 16) | (static_cast<std::uint32_t>(r[7]) << 24);
  }
  EXPECT_EQ(0xFFFFFFFFu, effectFlags);
}

TEST_F(DemoArchiveTest, BattlefieldUnitTablesLieInsideTheirEntriesAndPointAtRealRecords) {
  const Bytes npc = EntryBytes(2093);
  ASSERT_EQ(19690u, npc.size());
  std::set<std::uint32_t> tableCounts;
  std::set<std::uint32_t> subHeaders;
  int textsFirst = 0;
  for (std::uint32_t b = 0; b < 87; ++b) {
    SCOPED_TRACE("battlefield " + std::to_string(b));
    const Bytes e = EntryBytes(26 + b);
    ASSERT_GE(e.size(), 20u);
    EXPECT_EQ(5u, ReadU32(e.data()));
    const std::uint64_t h = ReadU32(e.data() + 4);
    subHeaders.insert(static_cast<std::uint32_t>(h));
    ASSERT_GE(h, 20u) << "the sub-header follows the entry's header words";
    ASSERT_LE(h + 344, e.size());

    // Every table and text table occupies its own bytes, after the
    // sub-header and inside the entry.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans = {{0, h + 344}};
    std::uint32_t counts[4] = {};
    std::uint64_t starts[4] = {};
    for (int t = 0; t < 4; ++t) {
      const std::uint64_t at = h + ReadU32(e.data() + h + 328 + 4 * t);
      ASSERT_LE(at + 4, e.size()) << "table " << t;
      counts[t] = ReadU32(e.data() + at);
      starts[t] = at + 4;
      ASSERT_GE(counts[t], 5u) << "table " << t;
      ASSERT_LE(counts[t], 40u) << "table " << t;
      ASSERT_LE(starts[t] + 16ull * counts[t], e.size()) << "table " << t;
      spans.push_back({at, starts[t] + 16ull * counts[t]});
      tableCounts.insert(counts[t]);
    }
    for (int side = 0; side < 4; side += 2) {
      for (std::uint32_t n = 0; n < counts[side]; ++n) {
        const std::uint8_t* r = e.data() + starts[side] + 16 * n;
        SCOPED_TRACE("placement " + std::to_string(n) + " of table " + std::to_string(side));
        EXPECT_LT(static_cast<int>(r[0]), static_cast<int>(counts[side + 1]))
            << "unit number beyond the unit info table";
        EXPECT_LE(ReadU16(r + 2), 2000);
        EXPECT_LE(ReadU16(r + 4), 2000);
        EXPECT_LE(r[13], 1);
        EXPECT_LE(r[15], 106);
      }
      for (std::uint32_t n = 0; n < counts[side + 1]; ++n) {
        const std::uint8_t* r = e.data() + starts[side + 1] + 16 * n;
        SCOPED_TRACE("unit info " + std::to_string(n) + " of table " + std::to_string(side + 1));
        EXPECT_GE(ReadU16(r), 100);
        EXPECT_LE(ReadU16(r), 800);
        for (int at : {2, 4}) {
          const std::uint16_t code = ReadU16(r + at);
          ASSERT_LT(code, 895) << "NPC code at +" << at;
          EXPECT_LE(ReadU16(npc.data() + 22 * code), 429) << "the NPC record names a person";
        }
      }
    }
    for (int w : {3, 4}) {
      const std::uint64_t at = ReadU32(e.data() + 4 * w);
      ASSERT_LE(at + 4, e.size());
      const std::uint64_t count = ReadU32(e.data() + at);
      std::uint64_t end = at + 4 + 4 * count;
      ASSERT_LE(end, e.size());
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t s = at + ReadU32(e.data() + at + 4 + 4 * i);
        ASSERT_LT(s, e.size());
        const auto nul = std::find(e.begin() + static_cast<std::ptrdiff_t>(s), e.end(), 0);
        ASSERT_NE(e.end(), nul) << "text " << i << " of table " << w << " has no terminator";
        end = std::max<std::uint64_t>(end, static_cast<std::uint64_t>(nul - e.begin()) + 1);
      }
      spans.push_back({at, end});
    }
    textsFirst += ReadU32(e.data() + 12) < std::min({starts[0], starts[1], starts[2], starts[3]});
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
      EXPECT_LE(spans[i - 1].second, spans[i].first) << "overlapping tables at " << spans[i].first;
  }
  EXPECT_GE(tableCounts.size(), 20u) << "table lengths vary";
  EXPECT_EQ(2u, subHeaders.size()) << "the sub-header is not always in the same place";
  EXPECT_GT(textsFirst, 0);
  EXPECT_LT(textsFirst, 87);
}

TEST_F(DemoArchiveTest, BattlefieldTextsAreBig5WithTheGamesControlSequences) {
  int escR = 0, escCode = 0, percent = 0, withAt = 0, sequenceAfterAt = 0, lines = 0;
  for (std::uint32_t b = 0; b < 87; ++b) {
    const Bytes e = EntryBytes(26 + b);
    ASSERT_GE(e.size(), 20u);
    for (int w : {3, 4}) {
      const std::uint64_t at = ReadU32(e.data() + 4 * w);
      ASSERT_LE(at + 4, e.size());
      const std::uint32_t count = ReadU32(e.data() + at);
      EXPECT_GE(count, 5u);
      EXPECT_LE(count, w == 3 ? 15u : 25u);
      ASSERT_LE(at + 4 + 4ull * count, e.size());
      for (std::uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE("battlefield " + std::to_string(b) + " table " + std::to_string(w) + " text " +
                     std::to_string(i));
        const std::uint64_t s = at + ReadU32(e.data() + at + 4 + 4 * i);
        ASSERT_LT(s, e.size());
        const char* p = reinterpret_cast<const char*>(e.data() + s);
        const std::string text(p, strnlen(p, e.size() - s));
        ASSERT_LT(s + text.size(), e.size()) << "no terminator";
        ++lines;

        const TextScan scan = ScanText(text);
        EXPECT_FALSE(scan.cutSequence);
        EXPECT_FALSE(scan.strayControl) << "a control byte the cleaning would leave";
        EXPECT_EQ(std::string::npos, text.find('?')) << "a character Big5 lacks was replaced";
        escR += scan.escR;
        escCode += scan.escCode;
        percent += scan.percent;
        if (scan.sawAt) {
          ++withAt;
          EXPECT_LT(scan.scanEnd + 1, text.size()) << "text follows the '@'";
          sequenceAfterAt += text.find('\x1B', scan.scanEnd) != std::string::npos;
        }
        // Blanked, the text is Big5 throughout: iconv takes every byte.
        bool ok = false;
        const std::string utf8 = Big5ToUtf8(scan.cleaned, ok);
        ASSERT_TRUE(ok) << "not Big5";
        EXPECT_TRUE(HasChinese(utf8)) << utf8;
        if (w == 4) {
          EXPECT_NE(std::string::npos, utf8.find("：「")) << "a dialogue line names its speaker: " << utf8;
        }
      }
    }
  }
  EXPECT_GT(lines, 87 * 10);
  EXPECT_GT(escR, 20);
  EXPECT_GT(escCode, 20);
  EXPECT_GT(percent, 20);
  EXPECT_GT(withAt, 10);
  EXPECT_GT(sequenceAfterAt, 0) << "a sequence after '@', which the cleaning keeps";
}

// ---- runs of the program ---------------------------------------------------------

class DemoArchiveRunTest : public ::testing::Test {
 protected:
  TempDir tmp_;
};

TEST_F(DemoArchiveRunTest, TwoRunsWriteIdenticalFiles) {
  const fs::path a = tmp_ / "a";
  const fs::path b = tmp_ / "b";
  const RunResult first = RunDemo({a.string()}, tmp_.path());
  ASSERT_EQ(0, first.exitCode) << first.err;
  const RunResult second = RunDemo({b.string()}, tmp_.path());
  ASSERT_EQ(0, second.exitCode) << second.err;
  const Bytes data = ReadFileBytes(DataPath(a));
  ASSERT_FALSE(data.empty());
  EXPECT_TRUE(data == ReadFileBytes(DataPath(b)));
  EXPECT_EQ(ReadFileBytes(IndexPath(a)), ReadFileBytes(IndexPath(b)));
  EXPECT_EQ(ReadFileBytes(a / "save.dat"), ReadFileBytes(b / "save.dat"));
  // Only the two archive files: no temporary file left behind.
  std::set<std::string> names;
  for (const auto& f : fs::directory_iterator(a / "linkdata")) names.insert(f.path().filename().string());
  EXPECT_EQ((std::set<std::string>{"LINKDATA.BIN", "LINKDATA.idx"}), names);
}

TEST_F(DemoArchiveRunTest, AnExistingArchiveFileIsKeptUnlessForced) {
  const fs::path game = tmp_ / "game";
  fs::create_directories(game / "linkdata");
  const Bytes mine = {'S', 'M', '4', 'L', 1, 2, 3};
  WriteFileBytes(IndexPath(game), mine);

  // Refused: nothing is written, not even the save or the data file.
  const RunResult refused = RunDemo({game.string()}, tmp_.path());
  EXPECT_EQ(2, refused.exitCode);
  EXPECT_NE(std::string::npos, refused.err.find("LINKDATA.idx")) << refused.err;
  EXPECT_NE(std::string::npos, refused.err.find("--force")) << refused.err;
  EXPECT_EQ(mine, ReadFileBytes(IndexPath(game)));
  EXPECT_FALSE(fs::exists(DataPath(game)));
  EXPECT_FALSE(fs::exists(game / "save.dat"));

  const RunResult forced = RunDemo({"--force", game.string()}, tmp_.path());
  ASSERT_EQ(0, forced.exitCode) << forced.err;
  const Bytes index = ReadFileBytes(IndexPath(game));
  ASSERT_EQ(16u + 16u * kEntries, index.size());
  EXPECT_EQ(kEntries, ReadU32(index.data() + 4));
  EXPECT_TRUE(fs::exists(DataPath(game)));
  EXPECT_TRUE(fs::exists(game / "save.dat"));

  // A plain file where the archive folder belongs is refused too.
  const fs::path blocked = tmp_ / "blocked";
  fs::create_directories(blocked);
  WriteFileBytes(blocked / "linkdata", Bytes{7});
  const RunResult noFolder = RunDemo({"--force", blocked.string()}, tmp_.path());
  EXPECT_EQ(2, noFolder.exitCode);
  EXPECT_EQ(Bytes{7}, ReadFileBytes(blocked / "linkdata"));
  EXPECT_FALSE(fs::exists(blocked / "save.dat"));
}

}  // namespace
}  // namespace drennik
