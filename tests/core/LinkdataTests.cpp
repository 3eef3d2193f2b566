// Loading the archive tables, writing them back, export and import, the row
// clipboards and the battlefield texts, on small hand-made archives.
#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"
#include "model/ArchiveTables.h"
#include "model/Bytes.h"
#include "sources/BattlefieldText.h"
#include "sources/Linkdata.h"
#include "sources/LinkdataArchive.h"
#include "sources/TextCodec.h"

namespace drennik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A motion package entry: header, MOV and ATK tables with recognisable bytes,
// then filler up to the entry size.
Bytes Package(std::uint32_t seed, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0,
              std::uint32_t entrySize = 0) {
  // The loaded size is the first non-zero of a, b and c: (0, 9000) gives 9000.
  const std::uint32_t loaded = a ? a : b ? b : c;
  // Without entrySize the entry is at least 7520 bytes, or the loaded size if that is larger.
  Bytes p(entrySize ? entrySize : std::max<std::uint32_t>(loaded, 7520), 0);
  // Bytes from 32 on mix position and seed, so a misplaced MOV or ATK record shows. The 32-byte
  // header is zero except for the words written below.
  for (std::size_t i = 32; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 13 + seed);
  WriteU32(p.data(), kPackageMagic);
  // The loader checks the words at 0, 4, 12 and 16; damaging any one of them, as the
  // damaged-packages case does, leaves the package unloaded.
  WriteU32(p.data() + 4, 5);
  WriteU32(p.data() + 12, 32);
  // MOV records are read from byte 32 in 16-byte steps and ATK records from 4128 in 32-byte steps,
  // matching these two words.
  WriteU32(p.data() + 16, 4128);
  WriteU32(p.data() + 20, a);
  WriteU32(p.data() + 24, b);
  WriteU32(p.data() + 28, c);
  return p;
}

// A battlefield entry with four unit tables and the two text tables.
Bytes Battlefield(const std::vector<std::string>& messages, const std::vector<std::string>& dialogues) {
  Bytes e(64, 0);
  WriteU32(e.data(), 5);
  const std::uint32_t h = 32;
  WriteU32(e.data() + 4, h);
  // A block at h, 344 bytes long. Its words at 328, 332, 336 and 340 hold the four unit-table
  // offsets, relative to h.
  e.resize(h + 344, 0);
  for (int t = 0; t < 4; ++t) {
    const auto at = static_cast<std::uint32_t>(e.size());
    WriteU32(e.data() + h + 328 + 4 * t, at - h);
    // Table t holds 2 + t records of 16 bytes, filled with the byte t, so battlefield 0 has 2 ally
    // units and 5 enemy unit infos.
    const std::uint32_t count = 2 + t;
    e.resize(at + 4 + 16 * count, static_cast<std::uint8_t>(t));
    WriteU32(e.data() + at, count);
  }
  // Header word 12 (messages) or 16 (dialogues) gets the table's absolute offset. The table is a
  // count followed by one offset per text, relative to the table start, each pointing to a
  // NUL-terminated string appended at the end.
  auto table = [&e](std::size_t word, const std::vector<std::string>& texts) {
    const auto at = static_cast<std::uint32_t>(e.size());
    WriteU32(e.data() + word, at);
    e.resize(at + 4 + 4 * texts.size(), 0);
    WriteU32(e.data() + at, static_cast<std::uint32_t>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The offset is taken before the string is appended, so it points at the string's first
      // byte.
      WriteU32(e.data() + at + 4 + 4 * i, static_cast<std::uint32_t>(e.size() - at));
      e.insert(e.end(), texts[i].begin(), texts[i].end());
      e.push_back(0);
    }
  };
  table(12, messages);
  table(16, dialogues);
  return e;
}

std::string Big5(const std::u16string& text) {
  char buf[256];
  // Encodes into code page 950 and keeps exactly the number of bytes EncodeCodePage returns.
  return std::string(buf, EncodeCodePage(950, text, buf, sizeof buf));
}

// A complete archive of 2171 entries, written as LINKDATA.BIN and LINKDATA.idx.
struct ArchiveFixture {
  std::vector<Bytes> entries = std::vector<Bytes>(kLinkdataEntryCount);
  // 0xFFFFFFFF means no override: the entry is placed at the next free unit.
  std::vector<std::uint32_t> unitOverride = std::vector<std::uint32_t>(kLinkdataEntryCount, 0xFFFFFFFF);

  ArchiveFixture() {
    // Default entries are (e % 7) * 100 bytes of the byte e. Entry 26 is 500 bytes of 26; entries
    // whose index is a multiple of 7 are empty.
    for (std::uint32_t e = 0; e < entries.size(); ++e) entries[e].assign(e % 7 * 100, static_cast<std::uint8_t>(e));
    for (int j = 0; j < kMotionPackageCount; ++j)
      entries[MotionPackageEntry(j)] = Package(static_cast<std::uint32_t>(j), 7520 + 8 * static_cast<std::uint32_t>(j));
    for (std::uint32_t b = 0; b < kBattlefieldCount; ++b)
      entries[kBattlefieldFirstEntry + b] = Battlefield({"msg" + std::to_string(b)}, {"line"});
    // The three fixed tables get the sizes the loader accepts. RefusedArchives shows that 19691,
    // 12287 and 3648 bytes refuse the whole archive.
    entries[kNpcGeneralEntry].assign(19690, 0x22);
    entries[kWeaponTableEntry].assign(3712, 0x33);
    entries[kMoveEffectEntry].assign(12288, 0x44);
  }

  // Writes both files; entries start on 2048-byte units.
  std::filesystem::path Write(const std::filesystem::path& dir, std::uint32_t count = kLinkdataEntryCount) const {
    std::filesystem::create_directories(dir);
    // The 16-byte header plus one 16-byte record per counted entry. Records past entries.size()
    // stay zero.
    Bytes data, index(16 + 16 * count, 0);
    std::memcpy(index.data(), "SM4L", 4);
    WriteU32(index.data() + 4, count);
    for (std::uint32_t e = 0; e < count && e < entries.size(); ++e) {
      const std::uint32_t unit = unitOverride[e] != 0xFFFFFFFF ? unitOverride[e] : static_cast<std::uint32_t>(data.size() / 2048);
      WriteU32(index.data() + 16 + 16 * e, unit);
      WriteU32(index.data() + 16 + 16 * e + 8, static_cast<std::uint32_t>(entries[e].size()));
      data.insert(data.end(), entries[e].begin(), entries[e].end());
      // Pads to the next 2048 multiple so the next entry starts on a unit. An empty entry adds
      // nothing and shares its unit with the next one.
      data.resize((data.size() + 2047) / 2048 * 2048, 0);
    }
    WriteFileBytes(dir / "LINKDATA.BIN", data);
    WriteFileBytes(dir / "LINKDATA.idx", index);
    return dir / "LINKDATA.BIN";
  }
};

// The loaded packages, battlefields and fixed tables are global. SetUp zeroes the fixed tables,
// and TearDown also drops loaded entries, so no test sees another's data.
class LinkdataTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ResetFixedTables();
  }
  void TearDown() override {
    ClearLoadedArchiveEntries();
    ResetFixedTables();
  }
  static void ResetFixedTables() {
    std::fill_n(WeaponTable(), kWeaponTableBytes, std::uint8_t{0});
    std::fill_n(NpcGeneralTable(), kNpcGeneralTableBytes, std::uint8_t{0});
    std::fill_n(MoveEffectTable(), kMoveEffectTableBytes, std::uint8_t{0});
  }
  std::uint32_t LoadedPackages() {
    std::uint32_t n = 0;
    // Counts the package slots whose loaded() is true, out of kMotionPackageCount.
    for (int j = 0; j < kMotionPackageCount; ++j) n += MotionPackageSlot(j).loaded();
    return n;
  }

  TempDir dir;
  ArchiveFixture fixture;
};

TEST_F(LinkdataTest, LoadsPackagesBattlefieldsAndFixedTables) {
  // Loaded sizes come from the first non-zero size word.
  fixture.entries[MotionPackageEntry(1)] = Package(1, 0, 9000);
  fixture.entries[MotionPackageEntry(2)] = Package(2, 0, 0, 8000, 8200);
  // A package of exactly 4128 bytes, ending where the ATK table starts, is still accepted.
  fixture.entries[MotionPackageEntry(3)] = Package(3, 4128, 0, 0, 4128);  // exactly 4128 passes
  const auto bin = fixture.Write(dir.path());
  ASSERT_TRUE(LoadLinkdataTables(bin));
  // Every package loads, including the three above with unusual size words.
  EXPECT_EQ(LoadedPackages(), 85u);
  EXPECT_EQ(MotionPackageSlot(1).bytes.size(), 9000u);
  EXPECT_EQ(MotionPackageSlot(2).bytes.size(), 8000u);
  EXPECT_EQ(MotionPackageSlot(3).bytes.size(), 4128u);
  EXPECT_EQ(MotionPackageSlot(0).bytes, Bytes(fixture.entries[347].begin(), fixture.entries[347].begin() + 7520));
  // Record 21759 of the MOV list is MOV record 255 of the last package
  // (entry 346); ATK record 9009 is record 105 of that package.
  const std::uint64_t last = MotionPackageSlot(84).entryOffset;
  EXPECT_EQ(last % 2048, 0u);
  EXPECT_EQ(GetRecord(MotionKind, 21759, -1), MotionPackageSlot(84).bytes.data() + 32 + 16 * 255);
  EXPECT_EQ(GetRecord(AttackKind, 9009, -1), MotionPackageSlot(84).bytes.data() + 4128 + 32 * 105);
  // Field 54 of a MOV record reads its absolute position in the data file: the package's entry
  // offset plus 32 + 16 * 255.
  EXPECT_EQ(GetFieldValue(21759, mgr, 54, MotionKind), static_cast<std::int32_t>(last + 32 + 16 * 255));
  // Packages shorter than the ATK table's end do not reach their last records.
  EXPECT_EQ(GetRecord(AttackKind, 3 * 106, -1), nullptr);

  for (int b = 0; b < kBattlefieldCount; ++b) EXPECT_TRUE(BattlefieldEntrySlot(b).loaded()) << b;
  mgr.CurrentBattlefield = 0;
  // Battlefield 0's first unit table has 2 records and its fourth has 5, as Battlefield builds
  // them.
  EXPECT_EQ(GetRecordCount(AllyUnitsKind, mgr), 2u);
  EXPECT_EQ(GetRecordCount(EnemyUnitInfoKind, mgr), 5u);
  EXPECT_EQ(WeaponTable()[3647], 0x33);
  // The last byte of the 19690-byte NPC entry was loaded.
  EXPECT_EQ(NpcGeneralTable()[19689], 0x22);
  EXPECT_EQ(MoveEffectTable()[0], 0x44);
}

TEST_F(LinkdataTest, DamagedPackagesAndBattlefieldsAreLeftNotLoaded) {
  auto& e = fixture.entries;
  struct Damage {
    int slot;
    std::size_t at;
    std::uint32_t value;
  } damages[] = {{0, 0, 0x304B5043}, {1, 4, 4}, {2, 12, 16}, {3, 16, 4096}, {4, 20, 0}, {5, 20, 9000}};
  for (const Damage& d : damages) WriteU32(e[MotionPackageEntry(d.slot)].data() + d.at, d.value);
  // Slot 4: all three size words 0. Slot 5: claims more than its entry holds.
  e[MotionPackageEntry(6)].resize(4127);
  // Battlefield 0 gets 4 instead of 5 in its first word; battlefields 1 and 2 are cut to nothing
  // and to 3 bytes.
  WriteU32(e[kBattlefieldFirstEntry + 0].data(), 4);
  e[kBattlefieldFirstEntry + 1].clear();
  e[kBattlefieldFirstEntry + 2].resize(3);
  // Battlefield 3's index entry points past the end of the data file.
  fixture.unitOverride[kBattlefieldFirstEntry + 3] = 0x00FFFFFF;
  const auto bin = fixture.Write(dir.path());
  // Damaged entries do not refuse the archive; they are only left unloaded.
  ASSERT_TRUE(LoadLinkdataTables(bin));
  for (int j = 0; j <= 6; ++j) EXPECT_FALSE(MotionPackageSlot(j).loaded()) << j;
  EXPECT_EQ(LoadedPackages(), 85u - 7u);
  for (int b = 0; b <= 3; ++b) EXPECT_FALSE(BattlefieldEntrySlot(b).loaded()) << b;
  EXPECT_TRUE(BattlefieldEntrySlot(4).loaded());
  mgr.CurrentBattlefield = 3;
  // An unloaded battlefield reports no records.
  EXPECT_EQ(GetRecordCount(AllyUnitsKind, mgr), 0u);
}

TEST_F(LinkdataTest, RefusedArchives) {
  struct Case {
    const char* what;
    std::uint32_t count;
    std::uint32_t entry;
    std::size_t size;
  } cases[] = {
      {"2170 entries", 2170, 0, 0},          {"2172 entries", 2172, 0, 0},
      {"short weapon table", 2171, kWeaponTableEntry, 3648}, {"long NPC table", 2171, kNpcGeneralEntry, 19691},
      {"short effect table", 2171, kMoveEffectEntry, 12287},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveFixture f;
    // Entry 0 is not a fixed table, so c.entry == 0 means no entry is resized.
    if (c.entry) f.entries[c.entry].resize(c.size);
    // For 2172 the fixture grows too, so the index and data really hold the extra entry.
    if (c.count > kLinkdataEntryCount) f.entries.resize(c.count), f.unitOverride.resize(c.count, 0xFFFFFFFF);
    TempDir d;
    const auto bin = f.Write(d.path(), c.count);
    EXPECT_FALSE(LoadLinkdataTables(bin));
    // Saving refuses the same archives that loading refuses.
    EXPECT_FALSE(SaveLinkdata(bin));
  }
  EXPECT_FALSE(LoadLinkdataTables(dir / "missing.BIN"));
  // A wrong magic in the index refuses the archive.
  const auto bin = fixture.Write(dir.path());
  Bytes index = ReadFileBytes(dir / "LINKDATA.idx");
  index[0] = 'X';
  WriteFileBytes(dir / "LINKDATA.idx", index);
  EXPECT_FALSE(LoadLinkdataTables(bin));
  // The failed loads leave no package loaded.
  EXPECT_EQ(LoadedPackages(), 0u);
}

TEST_F(LinkdataTest, SaveWithoutEditsLeavesTheArchiveUnchanged) {
  const auto bin = fixture.Write(dir.path());
  const Bytes before = ReadFileBytes(bin);
  ASSERT_TRUE(LoadLinkdataTables(bin));
  ASSERT_TRUE(SaveLinkdata(bin));
  // Loading and saving without edits must reproduce the data file byte for byte.
  EXPECT_EQ(ReadFileBytes(bin), before);
}

TEST_F(LinkdataTest, OneFieldEditChangesExactlyItsBytes) {
  const auto bin = fixture.Write(dir.path());
  const Bytes before = ReadFileBytes(bin);
  ASSERT_TRUE(LoadLinkdataTables(bin));
  // NPC records are 22 bytes and field 10 is their byte 9. 0x7B fits that single byte, so one byte
  // changes.
  ASSERT_TRUE(SetFieldValue(10, 3, mgr, NpcGeneralsKind, 0x7B));  // attack of NPC general 3
  // Record 258 is 256 + 2, MOV record 2 of package 1. Field 7 is the four bytes at +4, and all
  // four differ from the fixture bytes.
  ASSERT_TRUE(SetFieldValue(7, 258, mgr, MotionKind, 0x12345678));  // motion code of package 1, MOV 2
  ASSERT_TRUE(SaveLinkdata(bin));
  const Bytes after = ReadFileBytes(bin);
  ASSERT_EQ(after.size(), before.size());
  CKOEIFile_BIN_SM a;
  ASSERT_TRUE(a.Open(bin, ArchiveOpenMode::ReadShared));
  const std::uint64_t npcField = a.GetEntryOffset(kNpcGeneralEntry) + 3 * 22 + 9;
  const std::uint64_t movField = a.GetEntryOffset(MotionPackageEntry(1)) + 32 + 16 * 2 + 4;
  a.Close();
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) changed.push_back(i);
  std::vector<std::size_t> expected = {npcField};
  for (std::size_t i = 0; i < 4; ++i) expected.push_back(movField + i);
  std::sort(expected.begin(), expected.end());
  // Exactly those five bytes differ, listed in ascending order.
  EXPECT_EQ(changed, expected);
}

TEST_F(LinkdataTest, SaveNeverWritesPastAnEntryOrThePackageBuffer) {
  const auto bin = fixture.Write(dir.path());
  ASSERT_TRUE(LoadLinkdataTables(bin));
  // Another program changed package 0's header to claim more than we hold,
  // and package 1's header no longer describes a package.
  CKOEIFile_BIN_SM a;
  ASSERT_TRUE(a.Open(bin, ArchiveOpenMode::ReadWriteExclusive));
  std::uint8_t words[4];
  // Word 20, the first size word, now claims 8520 bytes, more than package 0's 7520-byte buffer.
  WriteU32(words, 7520 + 1000);
  ASSERT_TRUE(a.WriteEntryBytes(MotionPackageEntry(0), 20, words, 4));
  WriteU32(words, 6);
  // Word 4 no longer holds the value the loader checks, so the header on disk stops describing a
  // package.
  ASSERT_TRUE(a.WriteEntryBytes(MotionPackageEntry(1), 4, words, 4));
  a.Close();
  // Flipping byte 40 in both buffers makes any write from them visible in the file.
  MotionPackageSlot(0).bytes[40] ^= 0xFF;
  MotionPackageSlot(1).bytes[40] ^= 0xFF;
  // A battlefield buffer that grew beyond its entry is refused, by entry.
  BattlefieldEntrySlot(5).bytes.resize(BattlefieldEntrySlot(5).bytes.size() + 3000, 0xEE);
  const Bytes before = ReadFileBytes(bin);
  LinkdataReport report;
  EXPECT_FALSE(SaveLinkdata(bin, &report));
  EXPECT_EQ(report.refused, std::vector<std::uint32_t>{kBattlefieldFirstEntry + 5});
  const Bytes after = ReadFileBytes(bin);
  ASSERT_EQ(after.size(), before.size());
  ASSERT_TRUE(a.Open(bin, ArchiveOpenMode::ReadShared));
  const std::uint64_t p0 = a.GetEntryOffset(MotionPackageEntry(0));
  const std::uint64_t p1 = a.GetEntryOffset(MotionPackageEntry(1));
  const std::uint64_t b5 = a.GetEntryOffset(kBattlefieldFirstEntry + 5);
  a.Close();
  // Package 0 is still written from its buffer, without running past the buffer's end.
  EXPECT_EQ(after[p0 + 40], MotionPackageSlot(0).bytes[40]) << "package 0 written from its buffer";
  EXPECT_EQ(after[p1 + 40], before[p1 + 40]) << "package 1 skipped";
  // Battlefield 5's first 64 bytes keep their previous contents.
  EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(b5), after.begin() + static_cast<std::ptrdiff_t>(b5) + 64,
                         before.begin() + static_cast<std::ptrdiff_t>(b5)));
}

TEST_F(LinkdataTest, ExportThenImportRestoresTheArchive) {
  // Package 7 has 7600 loaded bytes in a 9000-byte entry.
  fixture.entries[MotionPackageEntry(7)] = Package(7, 7600, 0, 0, 9000);  // loaded bytes shorter than the entry
  // A zeroed magic leaves package 8 unloaded, so it is not exported.
  WriteU32(fixture.entries[MotionPackageEntry(8)].data(), 0);                // not loaded: no file
  const auto bin = fixture.Write(dir / "game");
  const Bytes original = ReadFileBytes(bin);
  ASSERT_TRUE(LoadLinkdataTables(bin));
  const auto out = dir / "export";
  std::filesystem::create_directories(out);
  LinkdataReport report;
  ASSERT_TRUE(ExportLinkdata(bin, out, &report)) << report.failed.size();
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(out)) ++files;
  EXPECT_EQ(files, 87u + 84u + 3u);
  EXPECT_EQ(std::filesystem::file_size(out / "LINKDATA-2096.bak"), 3712u);
  // The package file holds the 7600 loaded bytes, not the whole 9000-byte entry.
  EXPECT_EQ(std::filesystem::file_size(out / LinkdataFileName(MotionPackageEntry(7))), 7600u);
  EXPECT_FALSE(std::filesystem::exists(out / LinkdataFileName(MotionPackageEntry(8))));
  EXPECT_EQ(ReadFileBytes(out / "LINKDATA-26.bak"), fixture.entries[26]);

  // Importing into an unchanged copy changes nothing.
  std::filesystem::create_directories(dir / "same");
  std::filesystem::copy_file(bin, dir / "same" / "LINKDATA.BIN");
  std::filesystem::copy_file(dir / "game" / "LINKDATA.idx", dir / "same" / "LINKDATA.idx");
  // Importing the just-exported files into an identical copy changes no byte.
  ASSERT_TRUE(ImportLinkdata(dir / "same" / "LINKDATA.BIN", out));
  EXPECT_EQ(ReadFileBytes(dir / "same" / "LINKDATA.BIN"), original);

  // Spoil a copy's tables, then import: the copy is the original again. A
  // package exported with its loaded bytes restores just those.
  ArchiveFixture spoiled = fixture;
  for (std::uint32_t e : {26u, 112u, 2093u, 2096u, 2100u, MotionPackageEntry(0)})
    std::fill(spoiled.entries[e].begin(), spoiled.entries[e].end(), std::uint8_t{0x5A});
  auto& p7 = spoiled.entries[MotionPackageEntry(7)];
  // Only package 7's loaded 7600 bytes are spoiled. Its file restores them, and its tail matches
  // the original already.
  std::fill(p7.begin(), p7.begin() + 7600, std::uint8_t{0x5A});
  const auto copy = spoiled.Write(dir / "copy");
  ASSERT_NE(ReadFileBytes(copy), original);
  ASSERT_TRUE(ImportLinkdata(copy, out));
  // Every spoiled entry was restored from its exported file.
  EXPECT_EQ(ReadFileBytes(copy), original);
}

TEST_F(LinkdataTest, ImportRefusesFilesLongerThanTheirEntry) {
  const auto bin = fixture.Write(dir / "game");
  const Bytes before = ReadFileBytes(bin);
  const auto in = dir / "import";
  std::filesystem::create_directories(in);
  ASSERT_TRUE(ImportLinkdata(bin, in)) << "an empty folder imports nothing and succeeds";
  EXPECT_EQ(ReadFileBytes(bin), before);

  // One byte longer than entry 30: refused and reported, and entry 30 stays as it was.
  WriteFileBytes(in / "LINKDATA-30.bak", Bytes(fixture.entries[30].size() + 1, 0x77));
  WriteFileBytes(in / "LINKDATA-2096.bak", Bytes(10, 0x66));  // shorter: replaces the start only
  LinkdataReport report;
  // The import returns false when any file is refused, but still applies the others.
  EXPECT_FALSE(ImportLinkdata(bin, in, &report));
  EXPECT_EQ(report.refused, std::vector<std::uint32_t>{30});
  const Bytes after = ReadFileBytes(bin);
  CKOEIFile_BIN_SM a;
  ASSERT_TRUE(a.Open(bin, ArchiveOpenMode::ReadShared));
  const std::uint64_t e30 = a.GetEntryOffset(30), e2096 = a.GetEntryOffset(2096);
  a.Close();
  EXPECT_EQ(after[e30], before[e30]);
  EXPECT_EQ(after[e2096 + 9], 0x66);
  EXPECT_EQ(after[e2096 + 10], before[e2096 + 10]);
  std::size_t diffs = 0;
  for (std::size_t i = 0; i < after.size(); ++i) diffs += after[i] != before[i];
  // Only entry 2096's first ten bytes changed; fixture byte 0x33 differs from 0x66 in every one.
  EXPECT_EQ(diffs, 10u);
}

TEST_F(LinkdataTest, RowClipboards) {
  const auto bin = fixture.Write(dir.path());
  ASSERT_TRUE(LoadLinkdataTables(bin));
  // Pasting before anything was copied does nothing (the clipboard is
  // process-wide, so only check when no earlier test filled it).
  if (!AttackClipboardFilled()) {
    const Bytes r200(AttackRecord(200), AttackRecord(200) + 32);
    EXPECT_FALSE(PasteAttackRecord(200));
    EXPECT_EQ(Bytes(AttackRecord(200), AttackRecord(200) + 32), r200);
  }
  ASSERT_TRUE(CopyAttackRecord(5));
  ASSERT_TRUE(PasteAttackRecord(200));
  EXPECT_EQ(Bytes(AttackRecord(200), AttackRecord(200) + 32), Bytes(AttackRecord(5), AttackRecord(5) + 32));
  // Fields 1 and 2 follow the record number, not the pasted bytes: 200 = 106 + 94 is record 94 of
  // package 1.
  EXPECT_EQ(GetFieldValue(200, mgr, 1, AttackKind), 200 % 106);
  EXPECT_EQ(GetFieldValue(200, mgr, 2, AttackKind), 1);
  // Field 67 also reads differently for records 200 and 5 even though their 32 bytes are now
  // equal.
  EXPECT_NE(GetFieldValue(200, mgr, 67, AttackKind), GetFieldValue(5, mgr, 67, AttackKind));
  ASSERT_TRUE(CopyMotionRecord(3));
  // 21759 is the last MOV record; 21760 is past it, so copying it fails.
  ASSERT_TRUE(PasteMotionRecord(21759));
  EXPECT_EQ(Bytes(MotionRecord(21759), MotionRecord(21759) + 16), Bytes(MotionRecord(3), MotionRecord(3) + 16));
  EXPECT_FALSE(CopyMotionRecord(21760));
  ClearLoadedArchiveEntries();
  // Once the loaded entries are cleared, no package holds record 0 to paste into.
  EXPECT_FALSE(PasteMotionRecord(0)) << "the package is gone";
}

TEST(CleanGameTextTest, BlanksControlSequencesOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"\x1BRxy", "  xy"},            // ESC R: two bytes
      {"\x1B" "C5xy", "   xy"},       // ESC and any other byte: three bytes
      {"a%sb", "a%sb"},               // a format pair is skipped, not blanked
      {"%\x1BRz", "%\x1BRz"},         // the byte after % is not examined
      {"a@\x1BRz", "a@\x1BRz"},       // @ ends the scan
      {"\xA4\x1B\x1BRz", "\xA4\x1B  z"},  // the ESC is a trail byte here
      {"x\x1B", "x "},                // never past the end
      {"x\x1B" "C", "x  "},
      {std::string("ab\0\x1BR", 5), "ab"},  // stops at NUL
  };
  // ESC R becomes two spaces and ESC with any other byte three. % skips the next byte, and @ stops
  // the scan while the rest is kept. A byte with the high bit set takes the next byte as its
  // trail. Sequences cut by the end blank only what exists, and the output ends at the first NUL.
  for (const Case& c : cases) EXPECT_EQ(CleanGameText(c.in), c.out) << testing::PrintToString(c.in);
}

TEST_F(LinkdataTest, BattlefieldTextsAreCleanedAndConvertedToGbk) {
  // ESC C1 between the two Big5 runs becomes three spaces, as decoded below.
  const std::string m0 = Big5(u"敵軍主將") + "\x1B" "C1" + Big5(u"出陣");
  // In the dialogue the ESC R comes after @, so it survives unblanked.
  fixture.entries[kBattlefieldFirstEntry + 9] = Battlefield({m0, "\x1BRok"}, {Big5(u"張遼") + "@\x1BR"});
  const auto bin = fixture.Write(dir.path());
  ASSERT_TRUE(LoadLinkdataTables(bin));
  const BattlefieldTexts t = ReadBattlefieldTexts(9);
  ASSERT_EQ(t.messages.size(), 2u);
  ASSERT_EQ(t.dialogues.size(), 1u);
  // The decoded text holds the cleaned message with the same characters.
  EXPECT_EQ(DecodeBattlefieldText(t.at(0)), u"敵軍主將   出陣");
  EXPECT_EQ(DecodeBattlefieldText(t.at(1)), u"  ok");
  EXPECT_EQ(DecodeBattlefieldText(t.at(2)), u"張遼@\x1BR");
  // Messages and dialogues are numbered separately: text 2 is dialogue 0.
  EXPECT_EQ(BattlefieldTextLabel(t, 0), u"战场讯息0");
  EXPECT_EQ(BattlefieldTextLabel(t, 1), u"战场讯息1");
  EXPECT_EQ(BattlefieldTextLabel(t, 2), u"战场对话0");
  // The entry in memory is not changed by reading it.
  EXPECT_EQ(BattlefieldEntrySlot(9).bytes, fixture.entries[kBattlefieldFirstEntry + 9]);
  // A battlefield number outside the table yields no texts.
  EXPECT_EQ(ReadBattlefieldTexts(-1).size(), 0u);
  EXPECT_EQ(ReadBattlefieldTexts(87).size(), 0u);
}

TEST_F(LinkdataTest, BattlefieldTextTablesOutsideTheEntryAreLeftOut) {
  Bytes e = Battlefield({"one", "two"}, {"line"});
  const std::uint32_t dialogues = ReadU32(e.data() + 16);
  // The message table starts 2 bytes before the end, leaving no room even for its count.
  WriteU32(e.data() + 12, static_cast<std::uint32_t>(e.size()) - 2);  // message table past the end
  // A count of 1000000 would need 4000000 bytes of offsets, more than the entry holds.
  WriteU32(e.data() + dialogues, 1000000);                             // a count that cannot fit
  BattlefieldEntrySlot(0).bytes = e;
  // Both tables are dropped, so no texts come back.
  EXPECT_EQ(ReadBattlefieldTexts(0).size(), 0u);
  // A string offset past the end is skipped; one without a terminator ends
  // with the entry.
  e = Battlefield({"one", "two"}, {});
  const std::uint32_t messages = ReadU32(e.data() + 12);
  // The first message offset points past the entry and is skipped.
  WriteU32(e.data() + messages + 4, 999999);
  const auto at = static_cast<std::uint32_t>(e.size());
  e.insert(e.end(), {'e', 'n', 'd'});
  // The second message points to "end" at the entry's tail, with no NUL after it.
  WriteU32(e.data() + messages + 8, at - messages);
  BattlefieldEntrySlot(0).bytes = e;
  const BattlefieldTexts t = ReadBattlefieldTexts(0);
  ASSERT_EQ(t.messages.size(), 1u);
  // Only the unterminated string is kept, ending where the entry ends.
  EXPECT_EQ(t.messages[0], "end");
}

}  // namespace
}  // namespace drennik::test
