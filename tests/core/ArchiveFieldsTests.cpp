// The field tables of the archive kinds (13..21) and of the battlefield
// generals (22), exercised through the generic field operations on
// hand-made record bytes and the process-wide archive tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/ArchiveTables.h"
#include "model/Bytes.h"
#include "model/FieldDesc.h"
#include "model/FieldTables.h"
#include "model/GameDataMgr.h"
#include "model/LabelTables.h"

namespace drennik {
namespace {

namespace ft = field_tables;
using Table = std::span<const FieldDesc>;
using Record = std::vector<std::uint8_t>;

// Widens each char to one char16_t, which matches UTF-16 only for ASCII input. The tests pass it
// digits and nothing else.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// The text a plain numeric column is expected to show: the value in decimal, with a minus sign
// when negative.
std::u16string Decimal(std::int64_t v) { return Ascii(std::to_string(v)); }

// One field table under test: its accessor, the number of FieldIds it must have, and the record
// size its stored offsets must fit within.
struct NamedTable {
  const char* name;
  Table (*table)();
  std::size_t fieldCount;
  std::size_t recordSize;
};

// One accessor serves two kinds where noted. UnitPlacement covers 18 and 20, and UnitInfo covers
// 19 and 21.
const NamedTable kTables[] = {
    {"motion (13)", &ft::Motion, 55, 16},
    {"attack (14)", &ft::Attack, 68, 32},
    {"weapon table (15)", &ft::WeaponTable, 18, 16},
    {"NPC general (16)", &ft::NpcGeneral, 22, 22},
    {"move effect (17)", &ft::MoveEffect, 82, 48},
    {"unit placement (18, 20)", &ft::UnitPlacement, 17, 16},
    {"unit info (19, 21)", &ft::UnitInfo, 17, 16},
    {"battlefield general (22)", &ft::BattlefieldGeneral, 48, 704},
};

// Store kinds without a width here return 0, and the shape tests treat those fields as holding no
// bytes of the record.
std::size_t StoreWidth(Store s) {
  switch (s) {
    case Store::U8:
    case Store::Bit:
      return 1;
    case Store::U16:
      return 2;
    case Store::U32:
      return 4;
    default:
      return 0;
  }
}

// Sets NPC general `code`'s name number (u16 at offset 0 of its record).
void SetNpcName(std::uint32_t code, std::uint16_t nameNumber) {
  // Writes into the process-wide NPC general table, which TearDown zeroes again after each test.
  WriteU16(NpcGeneralTable() + code * kNpcGeneralRecordSize, nameNumber);
}

// A unit table record whose leader code (offset 2) and bodyguard code
// (offset 4) are given; the other bytes carry a pattern.
std::array<std::uint8_t, 16> UnitRecord(std::uint16_t leader, std::uint16_t guard = 0) {
  // Every byte starts as 0xC0 + its offset, so a field that read the wrong slot would see a
  // pattern value instead of the code under test.
  std::array<std::uint8_t, 16> r{};
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(0xC0 + i);
  WriteU16(r.data() + 2, leader);
  WriteU16(r.data() + 4, guard);
  return r;
}

using UnitTableRecords = std::vector<std::array<std::uint8_t, 16>>;

// A battlefield entry: word 0 is 5, word 1 the sub-header offset h; at
// h + 328 the four unit table offsets relative to h; the tables follow.
struct BuiltEntry {
  std::vector<std::uint8_t> bytes;
  std::array<std::size_t, 4> tableAt{};  // absolute offsets of the count words
};
// The header area is h + 344 bytes of 0xEE. Since 344 = 328 + 16, the four offset words at h + 328
// end exactly where the first table begins. Each table is a u32 count followed by 16-byte records.
// For example, with one record in table 0, it starts at absolute 384 (stored as 384 - 40 = 344)
// and table 1 starts at 384 + 4 + 16 = 404.
BuiltEntry MakeBattlefieldEntry(const std::array<UnitTableRecords, 4>& tables) {
  constexpr std::size_t h = 40;
  BuiltEntry e;
  e.bytes.assign(h + 344, 0xEE);
  WriteU32(e.bytes.data(), 5);
  WriteU32(e.bytes.data() + 4, h);
  for (std::size_t t = 0; t < 4; ++t) {
    const std::size_t at = e.bytes.size();
    e.tableAt[t] = at;
    WriteU32(e.bytes.data() + h + 328 + 4 * t, static_cast<std::uint32_t>(at - h));
    e.bytes.resize(at + 4);
    WriteU32(e.bytes.data() + at, static_cast<std::uint32_t>(tables[t].size()));
    for (const auto& r : tables[t]) e.bytes.insert(e.bytes.end(), r.begin(), r.end());
  }
  return e;
}

class ArchiveFieldsTest : public ::testing::Test {
 protected:
  // The archive entries, the weapon table, the NPC general table and the move effect table are
  // shared by the whole process. Resetting them keeps one test's setup from changing another
  // test's lookups.
  void TearDown() override {
    ClearLoadedArchiveEntries();
    std::fill_n(WeaponTable(), kWeaponTableBytes, std::uint8_t{0});
    std::fill_n(NpcGeneralTable(), kNpcGeneralTableBytes, std::uint8_t{0});
    std::fill_n(MoveEffectTable(), kMoveEffectTableBytes, std::uint8_t{0});
  }

  // The FieldContext carries the record bytes, record number and kind, plus the fixture's manager,
  // whose CurrentBattlefield the unit leader tests set.
  std::int32_t Read(Table t, std::size_t f, const Record& rec, std::uint32_t n = 0, int kind = 0) {
    return ReadField(t[f], FieldContext{rec.data(), n, kind, mgr});
  }
  // FormatFieldText only hands back a pointer. Copying it into a u16string lets the test compare
  // texts by value.
  std::u16string Text(Table t, std::size_t f, const Record& rec, std::uint32_t n = 0, int kind = 0) {
    const char16_t* out = nullptr;
    FormatFieldText(t[f], FieldContext{rec.data(), n, kind, mgr}, out);
    return out;
  }
  std::u16string Label(std::int64_t code, int table) { return LookupLabel(mgr, code, table); }

  CGameDataMgr mgr;
};

// ---- shape of the tables -------------------------------------------------------

TEST_F(ArchiveFieldsTest, EachTableHasOneRowPerFieldId) {
  // Besides the count, each row must have a non-null header, so no FieldId up to the expected
  // count is left empty.
  for (const auto& nt : kTables) {
    const Table t = nt.table();
    EXPECT_EQ(t.size(), nt.fieldCount) << nt.name;
    for (std::size_t f = 0; f < t.size(); ++f) EXPECT_NE(t[f].header, nullptr) << nt.name << " FieldId " << f;
  }
}

TEST_F(ArchiveFieldsTest, StoredFieldsStayInsideTheRecord) {
  for (const auto& nt : kTables) {
    const Table t = nt.table();
    for (std::size_t f = 0; f < t.size(); ++f) {
      const std::size_t width = StoreWidth(t[f].store);
      if (width == 0) continue;
      // Fields whose StoreWidth is 0 were skipped above. Every other field must end within
      // recordSize, e.g. a U32 in a 16-byte record may start at offset 12 at the latest.
      EXPECT_LE(t[f].offset + width, nt.recordSize) << nt.name << " FieldId " << f;
      if (t[f].store == Store::Bit) {
        EXPECT_LT(t[f].bit, 8) << nt.name << " FieldId " << f;
        EXPECT_EQ(t[f].shown, Shown::Label) << nt.name << " FieldId " << f;
        EXPECT_EQ(t[f].label, kLabelFlag) << nt.name << " FieldId " << f;
      }
    }
  }
}

// Whole-byte fields never share a byte: a doubled offset would make two
// columns show and edit the same value.
TEST_F(ArchiveFieldsTest, ByteFieldsDoNotOverlap) {
  for (const auto& nt : kTables) {
    const Table t = nt.table();
    // owner maps each byte of the record to the FieldId that claimed it, with -1 meaning
    // unclaimed. Bit fields are skipped because they deliberately share bytes with the byte fields
    // that show them whole. Out-of-range offsets are left to the previous test.
    std::vector<int> owner(nt.recordSize, -1);
    for (std::size_t f = 0; f < t.size(); ++f) {
      if (t[f].store == Store::Bit) continue;
      const std::size_t width = StoreWidth(t[f].store);
      for (std::size_t i = t[f].offset; i < t[f].offset + width && i < owner.size(); ++i) {
        EXPECT_EQ(owner[i], -1) << nt.name << ": byte " << i << " in FieldIds " << owner[i] << " and " << f;
        owner[i] = static_cast<int>(f);
      }
    }
  }
}

// ---- bit fields ------------------------------------------------------------------

struct BitRun {
  // Describes bit FieldIds laid out eight per byte, from bit 0 upward, starting at firstField.
  const char* name;
  Table (*table)();
  std::size_t recordSize;
  std::size_t firstField;
  std::size_t bytes;         // consecutive bytes of 8 bits each
  std::size_t firstByte;     // record offset of the first of them
  std::size_t firstByteField;  // FieldId that shows the first of them as a whole byte
};

// For example, the first run makes MOV FieldIds 14 to 45 the bits of bytes 0 to 3, whose
// whole-byte columns are FieldIds 3 to 6.
const BitRun kBitRuns[] = {
    {"MOV bytes 0..3", &ft::Motion, 16, 14, 4, 0, 3},
    {"MOV byte 15", &ft::Motion, 16, 46, 1, 15, 13},
    {"ATK bytes 4..7", &ft::Attack, 32, 35, 4, 4, 7},
    {"move effect bytes 4..7", &ft::MoveEffect, 48, 50, 4, 4, 6},
};

TEST_F(ArchiveFieldsTest, SettingABitChangesOnlyThatBitAndItsByteField) {
  for (const auto& run : kBitRuns) {
    const Table t = run.table();
    for (std::size_t i = 0; i < run.bytes; ++i) {
      for (unsigned k = 0; k < 8; ++k) {
        // For example, in the first MOV run, i = 1 and k = 3 give FieldId 14 + 8 + 3 = 25, which
        // is bit 3 of byte 1, shown whole by FieldId 4. The next test checks that case directly.
        const std::size_t f = run.firstField + 8 * i + k;
        const std::size_t byte = run.firstByte + i;
        const std::size_t byteField = run.firstByteField + i;
        SCOPED_TRACE(std::string(run.name) + ", FieldId " + std::to_string(f));

        Record rec(run.recordSize, 0);
        // Writing 1 into an all-zero record must set exactly one bit. The whole-byte column then
        // reads 1 << k and shows it in hex.
        ASSERT_TRUE(WriteField(t[f], rec.data(), 0, 1));
        Record expected(run.recordSize, 0);
        expected[byte] = static_cast<std::uint8_t>(1u << k);
        EXPECT_EQ(rec, expected);
        EXPECT_EQ(Read(t, f, rec), 1);
        EXPECT_EQ(Text(t, f, rec), Label(1, kLabelFlag));
        EXPECT_EQ(Read(t, byteField, rec), 1 << k);
        EXPECT_EQ(Text(t, byteField, rec), Label(1 << k, kLabelHexByte2));

        // Only bit 0 of the value counts: 2 clears the bit.
        Record full(run.recordSize, 0xFF);
        // Writing 2 into an all-0xFF record tests the bit-0 rule: the target bit is cleared and
        // every other byte stays 0xFF.
        ASSERT_TRUE(WriteField(t[f], full.data(), 0, 2));
        Record expectedFull(run.recordSize, 0xFF);
        expectedFull[byte] = static_cast<std::uint8_t>(~(1u << k));
        EXPECT_EQ(full, expectedFull);
        EXPECT_EQ(Read(t, f, full), 0);
      }
    }
  }
}

TEST_F(ArchiveFieldsTest, MotionBit25SetsBit3OfByte1AndByte1ShowsInHex) {
  const Table mov = ft::Motion();
  Record rec(16, 0);
  rec[1] = 0x81;
  // The value 3 has bit 0 set, so the write sets bit 3: 0x81 | 0x08 = 0x89. The bits that were
  // already set are kept.
  ASSERT_TRUE(WriteField(mov[25], rec.data(), 0, 3));
  EXPECT_EQ(rec[1], 0x89);
  EXPECT_EQ(Read(mov, 4, rec), 0x89);
  EXPECT_EQ(Text(mov, 4, rec), Label(0x89, kLabelHexByte2));
  EXPECT_NE(Text(mov, 4, rec), u"");
}

// The flag bytes of MOV and ATK change only through their bits; the move
// effects' copies of the same bytes are plain editable bytes.
TEST_F(ArchiveFieldsTest, FlagBytesOfMotionAndAttackAreReadOnly) {
  struct Case {
    Table (*table)();
    std::size_t recordSize, f, offset;
    bool settable;
  };
  // Each case fills the record with 0x5A and tries to write 0x3C. Read-only fields must report
  // false and leave every byte as it was. Only the two move effect bytes accept the write.
  const Case cases[] = {
      {&ft::Motion, 16, 3, 0, false},  {&ft::Motion, 16, 4, 1, false},     {&ft::Motion, 16, 5, 2, false},
      {&ft::Motion, 16, 6, 3, false},  {&ft::Motion, 16, 13, 15, false},   {&ft::Attack, 32, 7, 4, false},
      {&ft::Attack, 32, 8, 5, false},  {&ft::Attack, 32, 9, 6, false},     {&ft::Attack, 32, 10, 7, false},
      {&ft::MoveEffect, 48, 6, 4, true}, {&ft::MoveEffect, 48, 9, 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("FieldId " + std::to_string(c.f));
    const Table t = c.table();
    Record rec(c.recordSize, 0x5A);
    EXPECT_EQ(Read(t, c.f, rec), 0x5A);
    EXPECT_EQ(WriteField(t[c.f], rec.data(), 0, 0x3C), c.settable);
    Record expected(c.recordSize, 0x5A);
    if (c.settable) expected[c.offset] = 0x3C;
    EXPECT_EQ(rec, expected);
  }
}

TEST_F(ArchiveFieldsTest, MoveEffectByte4FollowsItsBits) {
  const Table fx = ft::MoveEffect();
  Record rec(48, 0);
  std::int32_t expected = 0;
  for (unsigned k = 0; k < 8; ++k) {
    // Setting FieldIds 50 to 57 one at a time builds byte 4 up to 0xFF, and FieldId 6 reads the
    // running value after each write.
    ASSERT_TRUE(WriteField(fx[50 + k], rec.data(), 0, 1));
    expected |= 1 << k;
    EXPECT_EQ(Read(fx, 6, rec), expected) << "after FieldId " << 50 + k;
  }
  // FieldId 53 is bit 3, so clearing it gives 0xFF & ~0x08 = 0xF7.
  ASSERT_TRUE(WriteField(fx[53], rec.data(), 0, 0));
  EXPECT_EQ(Read(fx, 6, rec), 0xF7);
  EXPECT_EQ(Text(fx, 6, rec), Label(0xF7, kLabelHexByte2));
}

// ---- MOV and ATK fields derived from the record number --------------------------

TEST_F(ArchiveFieldsTest, MotionAndAttackNumbersAndFileOffsets) {
  // These package slots give the file offsets that the computed columns add to. Nothing in the
  // record bytes feeds them, which is why the record below is a constant 0xAB fill.
  MotionPackageSlot(2).entryOffset = 4096;
  MotionPackageSlot(84).entryOffset = 0x10000000;
  struct Case {
    Table (*table)();
    std::uint32_t n;
    std::size_t f;
    std::int64_t value;
    int label;  // -1: shown as a number
  };
  // Motion record numbers are package × 256 + index. For example, 517 is package 2, index 5, at
  // file offset 4096 + 32 + 16 × 5 = 4208. Attack record numbers are package × 106 + index, so
  // 9009 = 84 × 106 + 105. An attack's offset adds 4128 (= 32 + 16 × 256) and then 32 per index.
  const Case cases[] = {
      {&ft::Motion, 2 * 256 + 5, 1, 5, kLabelMotions},
      {&ft::Motion, 2 * 256 + 5, 2, 2, kLabelMotionPackages},
      {&ft::Motion, 2 * 256 + 5, 54, 4096 + 32 + 16 * 5, -1},
      {&ft::Motion, 2 * 256 + 0, 54, 4128, -1},
      {&ft::Motion, 2 * 256 + 255, 54, 4096 + 32 + 16 * 255, -1},
      {&ft::Motion, 84 * 256 + 255, 1, 255, kLabelMotions},
      {&ft::Motion, 84 * 256 + 255, 2, 84, kLabelMotionPackages},
      {&ft::Motion, 84 * 256 + 255, 54, 0x10000000 + 32 + 16 * 255, -1},
      {&ft::Attack, 2 * 106 + 105, 1, 105, kLabelHexByte},
      {&ft::Attack, 2 * 106 + 105, 2, 2, kLabelMotionPackages},
      {&ft::Attack, 2 * 106 + 105, 67, 4096 + 4128 + 32 * 105, -1},
      {&ft::Attack, 2 * 106, 67, 4096 + 4128, -1},
      {&ft::Attack, 9009, 1, 105, kLabelHexByte},
      {&ft::Attack, 9009, 2, 84, kLabelMotionPackages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("record " + std::to_string(c.n) + ", FieldId " + std::to_string(c.f));
    const Table t = c.table();
    Record rec(32, 0xAB);
    EXPECT_EQ(Read(t, c.f, rec, c.n), c.value);
    const std::u16string expected = c.label < 0 ? Decimal(c.value) : Label(c.value, c.label);
    EXPECT_NE(expected, u"");
    EXPECT_EQ(Text(t, c.f, rec, c.n), expected);
    // Every column computed from the record number is read-only: the write of 7 fails and the
    // bytes stay 0xAB.
    EXPECT_FALSE(WriteField(t[c.f], rec.data(), c.n, 7));
    EXPECT_EQ(rec, Record(32, 0xAB));
  }
}

// ---- weapon table (15) -------------------------------------------------------------

TEST_F(ArchiveFieldsTest, WeaponTableOnlyBytes1To7AreSettable) {
  const Table w = ft::WeaponTable();
  Record rec(16);
  // Byte i holds 0x10 + i, so FieldId f, which reads byte f - 2, must return 0x10 + f - 2.
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<std::uint8_t>(0x10 + i);
  for (std::size_t f = 2; f <= 17; ++f) {
    SCOPED_TRACE("FieldId " + std::to_string(f));
    EXPECT_EQ(Read(w, f, rec), 0x10 + static_cast<int>(f) - 2);
    Record after = rec;
    // Only FieldIds 3 to 9, which are bytes 1 to 7, accept writes. Writing 0x1234 stores just the
    // low byte 0x34.
    const bool settable = f >= 3 && f <= 9;
    EXPECT_EQ(WriteField(w[f], after.data(), 0, 0x1234), settable);
    Record expected = rec;
    if (settable) expected[f - 2] = 0x34;
    EXPECT_EQ(after, expected);
  }
  // FieldId 1 is the record number itself, shown with the weapon label table and not writable.
  EXPECT_EQ(Read(w, 1, rec, 37), 37);
  EXPECT_EQ(Text(w, 1, rec, 37), Label(37, kLabelWeapons));
  EXPECT_FALSE(WriteField(w[1], rec.data(), 37, 1));
}

// ---- NPC generals (16) --------------------------------------------------------------

TEST_F(ArchiveFieldsTest, NpcWeaponCombinesKindAndLevel) {
  const Table npc = ft::NpcGeneral();
  struct Case {
    std::uint8_t kind, level;
    std::int32_t value;
  };
  // The value is kind × 4 + level, with the level byte added unmasked. For example, 10 × 4 + 3 =
  // 43, and 255 × 4 + 255 = 1275.
  const Case cases[] = {{10, 3, 43}, {0, 0, 0}, {56, 3, 227}, {57, 0, 228}, {255, 255, 1275}};
  for (const auto& c : cases) {
    Record rec(22, 0);
    rec[19] = c.kind;
    rec[20] = c.level;
    EXPECT_EQ(Read(npc, 20, rec), c.value);
    EXPECT_EQ(Text(npc, 20, rec), Label(c.value, kLabelWeapons));
  }
  Record rec(22, 0);
  rec[19] = 10;
  rec[20] = 3;
  EXPECT_NE(Text(npc, 20, rec), u"");
}

TEST_F(ArchiveFieldsTest, NpcWeaponSetKeepsOnlyTheLow8Bits) {
  const Table npc = ft::NpcGeneral();
  struct Case {
    std::int32_t value;
    std::uint8_t kind, level;
  };
  // Only the low 8 bits of the value are kept: the kind gets those bits shifted right by 2, and
  // the level gets the bottom 2. For example, 258 has low byte 2, giving kind 0 and level 2. -1
  // has low byte 0xFF, giving 63 and 3. -254 has low byte 0x02, giving 0 and 2.
  const Case cases[] = {{258, 0, 2}, {43, 10, 3}, {228, 57, 0}, {255, 63, 3}, {256, 0, 0}, {-1, 63, 3}, {-254, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("value " + std::to_string(c.value));
    Record rec(22, 0x77);
    ASSERT_TRUE(WriteField(npc[20], rec.data(), 0, c.value));
    Record expected(22, 0x77);
    expected[19] = c.kind;
    expected[20] = c.level;
    EXPECT_EQ(rec, expected);
  }
}

TEST_F(ArchiveFieldsTest, NpcRecordNumberAndNameColumns) {
  const Table npc = ft::NpcGeneral();
  // FieldId 1 shows the record number in decimal, whatever the record bytes hold, and refuses
  // writes.
  for (std::uint32_t n : {0u, 7u, 894u}) {
    Record rec(22, 0);
    WriteU16(rec.data(), 12);
    EXPECT_EQ(Read(npc, 1, rec, n), static_cast<std::int32_t>(n));
    EXPECT_EQ(Text(npc, 1, rec, n), Decimal(n));
    EXPECT_FALSE(WriteField(npc[1], rec.data(), n, 5));
  }
  Record rec(22, 0);
  // FieldId 2 is the u16 at offset 0, looked up as a person label. It is read-only, and the failed
  // write leaves the stored number intact.
  WriteU16(rec.data(), 0x0105);
  EXPECT_EQ(Read(npc, 2, rec), 0x0105);
  EXPECT_EQ(Text(npc, 2, rec), Label(0x0105, kLabelPersons));
  EXPECT_NE(Text(npc, 2, rec), u"");
  EXPECT_FALSE(WriteField(npc[2], rec.data(), 0, 3));
  EXPECT_EQ(ReadU16(rec.data()), 0x0105);
}

// ---- unit info (19, 21) ---------------------------------------------------------------

TEST_F(ArchiveFieldsTest, UnitInfoNamesLookUpNpcGenerals) {
  SetNpcName(0, 3);
  SetNpcName(5, 9);
  SetNpcName(894, 17);
  const Table info = ft::UnitInfo();
  struct Case {
    std::uint16_t code;
    std::int32_t nameNumber;  // -1: no name
  };
  // The named codes 894, 0 and 5 resolve to their name numbers. 895 and 0xFFFF give -1 and an
  // empty text.
  const Case cases[] = {{894, 17}, {895, -1}, {0, 3}, {5, 9}, {0xFFFF, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    const std::u16string name = c.nameNumber < 0 ? std::u16string() : Label(c.nameNumber, kLabelPersons);
    if (c.nameNumber >= 0) {
      EXPECT_NE(name, u"");
    }
    // FieldId 15 reads the leader code at offset 2 and FieldId 16 the bodyguard code at offset 4,
    // both passed kind 19. The other slot holds code 5, so reading the wrong slot would produce
    // name 9 instead of the expected result.
    for (std::size_t f : {15u, 16u}) {
      // The leader's code is at offset 2, the bodyguards' at offset 4; the
      // other slot holds a different, valid code.
      const auto r = f == 15 ? UnitRecord(c.code, 5) : UnitRecord(5, c.code);
      const Record rec(r.begin(), r.end());
      EXPECT_EQ(Read(info, f, rec, 0, 19), c.nameNumber) << "FieldId " << f;
      EXPECT_EQ(Text(info, f, rec, 0, 19), name) << "FieldId " << f;
      Record after = rec;
      EXPECT_FALSE(WriteField(info[f], after.data(), 0, 1));
      EXPECT_EQ(after, rec);
    }
  }
}

// ---- unit placements (18, 20) ------------------------------------------------------------

class ArchiveFieldsUnitLeaderTest : public ArchiveFieldsTest {
 protected:
  // FieldId 16 of the placement table, whose value comes from the same side's unit info table.
  static constexpr int kField = 16;
  void SetUp() override {
    SetNpcName(5, 9);
    SetNpcName(6, 11);
    SetNpcName(894, 17);
  }
  // Installs a battlefield with the given ally and enemy unit info tables
  // (leader codes); the placement tables hold one record each.
  BuiltEntry Install(int b, const std::vector<std::uint16_t>& allyLeaders,
                     const std::vector<std::uint16_t>& enemyLeaders) {
    // Table 1 is the one kind 18 reads and table 3 the one kind 20 reads, per the cases below.
    // Their bodyguards (6 and 5) have names, so a leader read from the wrong slot would show up.
    std::array<UnitTableRecords, 4> tables;
    tables[0].push_back(UnitRecord(0));
    tables[2].push_back(UnitRecord(0));
    for (auto c : allyLeaders) tables[1].push_back(UnitRecord(c, 6));
    for (auto c : enemyLeaders) tables[3].push_back(UnitRecord(c, 5));
    BuiltEntry e = MakeBattlefieldEntry(tables);
    BattlefieldEntrySlot(b).bytes = e.bytes;
    return e;
  }
  std::int32_t Leader(int kind, std::uint8_t unit) {
    Record rec(16, 0);
    // A placement record carries its unit number in byte 0. That number indexes the unit info
    // table of the current battlefield.
    rec[0] = unit;
    return Read(ft::UnitPlacement(), kField, rec, 0, kind);
  }
  std::u16string LeaderText(int kind, std::uint8_t unit) {
    Record rec(16, 0);
    rec[0] = unit;
    return Text(ft::UnitPlacement(), kField, rec, 0, kind);
  }
};

TEST_F(ArchiveFieldsUnitLeaderTest, LeaderComesFromTheSameSidesUnitInfo) {
  Install(3, {894, 5, 895}, {6});
  mgr.CurrentBattlefield = 3;
  struct Case {
    int kind;
    std::uint8_t unit;
    std::int32_t nameNumber;
  };
  // Kind 18, unit 1 is ally info record 1, whose leader code is 5 and name number 9. Kind 20, unit
  // 0 is the enemy record, whose leader is 6 and name number 11.
  const Case cases[] = {
      {18, 0, 17}, {18, 1, 9}, {18, 2, -1},   // code 895 has no name
      {18, 3, -1}, {18, 255, -1},             // beyond the ally info count
      {20, 0, 11}, {20, 1, -1},               // the enemy table has one record
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", unit " + std::to_string(c.unit));
    EXPECT_EQ(Leader(c.kind, c.unit), c.nameNumber);
    if (c.nameNumber < 0) {
      EXPECT_EQ(LeaderText(c.kind, c.unit), u"");
    } else {
      EXPECT_NE(Label(c.nameNumber, kLabelPersons), u"");
      EXPECT_EQ(LeaderText(c.kind, c.unit), Label(c.nameNumber, kLabelPersons));
    }
  }
  Record rec(16, 0);
  // The derived leader column is never writable.
  EXPECT_FALSE(WriteField(ft::UnitPlacement()[kField], rec.data(), 0, 1));
  EXPECT_EQ(rec, Record(16, 0));
}

TEST_F(ArchiveFieldsUnitLeaderTest, LeaderFollowsTheCurrentBattlefield) {
  Install(3, {894}, {894});
  Install(4, {5}, {5});
  struct Case {
    int battlefield;
    std::int32_t nameNumber;
  };
  // Only battlefields 3 and 4 are installed, so -1, 5 and 87 all give no leader.
  const Case cases[] = {{3, 17}, {4, 9}, {-1, -1}, {5, -1} /* not loaded */, {87, -1}};
  for (const auto& c : cases) {
    mgr.CurrentBattlefield = c.battlefield;
    EXPECT_EQ(Leader(18, 0), c.nameNumber) << "battlefield " << c.battlefield;
    EXPECT_EQ(Leader(20, 0), c.nameNumber) << "battlefield " << c.battlefield;
  }
}

TEST_F(ArchiveFieldsUnitLeaderTest, InfoTableRunningPastTheEntryGivesNoLeader) {
  const BuiltEntry e = Install(0, {894, 5}, {6});
  mgr.CurrentBattlefield = 0;
  ASSERT_EQ(Leader(18, 0), 17);
  // The count claims more records than the entry holds.
  std::vector<std::uint8_t>& bytes = BattlefieldEntrySlot(0).bytes;
  const std::size_t countAt = e.tableAt[1];
  // This counts the whole 16-byte records between the ally info count word and the end of the
  // entry. With the tables installed above, the entry is 480 bytes and the count sits at 404, so
  // (480 - 404 - 4) / 16 = 4. A count of 5 would overrun.
  const std::uint32_t fits = static_cast<std::uint32_t>((bytes.size() - countAt - 4) / 16);
  WriteU32(bytes.data() + countAt, fits + 1);
  EXPECT_EQ(Leader(18, 0), -1);
  EXPECT_EQ(LeaderText(18, 0), u"");
  // Just fitting is fine again.
  WriteU32(bytes.data() + countAt, fits);
  EXPECT_EQ(Leader(18, 0), 17);
  // The enemy side is unaffected by the ally table.
  WriteU32(bytes.data() + countAt, 0xFFFFFFFF);
  EXPECT_EQ(Leader(20, 0), 11);
}

// ---- battlefield generals (22) ------------------------------------------------------------

TEST_F(ArchiveFieldsTest, BattlefieldGeneralColumnsWithoutStorage) {
  const Table g = ft::BattlefieldGeneral();
  Record rec(704);
  // The record is filled with i × 7 + 1 so that any read from storage would show a nonzero value.
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::uint32_t n : {0u, 5u, 127u}) {
    for (std::size_t f : {13u, 14u, 15u}) {
      SCOPED_TRACE("record " + std::to_string(n) + ", FieldId " + std::to_string(f));
      // FieldIds 13 to 15 have no storage: they read 0 and show "0" for every record number, and
      // writes fail without touching the record.
      EXPECT_EQ(Read(g, f, rec, n, 22), 0);
      EXPECT_EQ(Text(g, f, rec, n, 22), u"0");
      Record after = rec;
      EXPECT_FALSE(WriteField(g[f], after.data(), n, 9));
      EXPECT_EQ(after, rec);
    }
  }
}

TEST_F(ArchiveFieldsTest, BattlefieldGeneralNameComesFromItsNpcCode) {
  SetNpcName(894, 17);
  SetNpcName(0, 3);
  const Table g = ft::BattlefieldGeneral();
  struct Case {
    std::uint32_t code;
    std::int32_t nameNumber;
  };
  // The whole u32 at offset 496 is the NPC code. 0x10000 + 894 finds no name even though its low
  // 16 bits are 894.
  const Case cases[] = {{894, 17}, {0, 3}, {895, -1}, {0xFFFFFFFF, -1}, {0x10000 + 894, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    Record rec(704, 0);
    WriteU32(rec.data() + 496, c.code);
    const std::uint32_t n = 42;
    // FieldId 1 reads the record number (42), but its text is the name that the code at 496 leads
    // to.
    EXPECT_EQ(Read(g, 1, rec, n, 22), 42);
    EXPECT_EQ(Read(g, 38, rec, n, 22), static_cast<std::int32_t>(c.code));
    if (c.nameNumber < 0) {
      EXPECT_EQ(Text(g, 1, rec, n, 22), u"");
    } else {
      EXPECT_NE(Label(c.nameNumber, kLabelPersons), u"");
      EXPECT_EQ(Text(g, 1, rec, n, 22), Label(c.nameNumber, kLabelPersons));
    }
    EXPECT_FALSE(WriteField(g[1], rec.data(), n, 1));
  }
}

TEST_F(ArchiveFieldsTest, BattlefieldGeneralNpcCodeIsAWholeWord) {
  const Table g = ft::BattlefieldGeneral();
  Record rec(704, 0);
  // FieldId 38 writes all four bytes at 496. FieldId 2 writes only the u16 at 624, so 0x12345 is
  // cut to 0x2345 and byte 626 stays 0.
  ASSERT_TRUE(WriteField(g[38], rec.data(), 0, 0x01020304));
  EXPECT_EQ(ReadU32(rec.data() + 496), 0x01020304u);
  ASSERT_TRUE(WriteField(g[2], rec.data(), 0, 0x12345));
  EXPECT_EQ(ReadU16(rec.data() + 624), 0x2345);
  EXPECT_EQ(rec[626], 0);
}

}  // namespace
}  // namespace drennik
