// Record lists: counts, where records lie, which are listed, column data and
// the range checks of the field dispatch.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "model/ArchiveTables.h"
#include "model/Bytes.h"

namespace drennik::test {
namespace {

// Each test's package and battlefield bytes are cleared after it, so a loaded entry from one test
// cannot make records appear in the next.
class DataKindsTest : public CoreTest {
 protected:
  void TearDown() override { ClearLoadedArchiveEntries(); }
};

TEST_F(DataKindsTest, CountsAndLocations) {
  struct Case {
    int kind;
    std::uint32_t count;
    std::uint32_t n;
    std::ptrdiff_t offset;  // from the save image start
  } cases[] = {
      {0, 1, 0, 0},          {1, 59, 3, 236 + 88 * 3},   {2, 236, 5, 256 + 88 + 16},  {3, 8, 7, 6512 + 36 * 7},
      {4, 11, 10, 19068 + 1120}, {5, 1, 0, 20776},       {6, 1, 0, 20792},            {7, 4, 3, 20812 + 48},
      {8, 6, 5, 21120 + 30}, {9, 87, 86, 5468 + 12 * 86}, {10, 48, 47, 6800 + 16 * 47}, {11, 6, 5, 7568},
      {12, 100, 99, 7868 + 112 * 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(GetRecordCount(c.kind, mgr), c.count);
    // The record's address minus the save image start gives its offset; for kind 1, record 3 lies
    // at 236 + 88 * 3 = 500.
    EXPECT_EQ(GetRecord(c.kind, c.n, -1) - SaveImage(), c.offset);
    // An index equal to the count is the first one out of range, so the checked lookup returns
    // null.
    EXPECT_EQ(GetRecordChecked(c.kind, c.count, mgr), nullptr);
  }
  // These counts need no save data; 21760 is 85 * 256 and 9010 is 85 * 106, which suits 256 and
  // 106 records in each of 85 motion packages.
  const std::uint32_t fixed[][2] = {{13, 21760}, {14, 9010}, {15, 228}, {16, 895}, {17, 256}, {22, 128}};
  for (const auto& f : fixed) EXPECT_EQ(GetRecordCount(static_cast<int>(f[0]), mgr), f[1]);
  // Kind 22 records lie 704 bytes apart from the battlefield info block, so record 2 starts at
  // 1408.
  EXPECT_EQ(GetRecord(22, 2, -1) - BattlefieldInfoBlock(), 2 * 704);
  EXPECT_EQ(GetRecordCount(23, mgr), 0u);
  EXPECT_EQ(GetRecord(23, 0, -1), nullptr);
}

TEST_F(DataKindsTest, PresentFilters) {
  // 236 + 88 is the offset of kind 1 record 1 in the table above.
  Save(236 + 88)[0] = 1;  // general 1 exists
  // 6512 + 36 * 2 is kind 3 record 2, so only n 2 of kind 3 is listed below.
  Save(6512 + 36 * 2)[0] = 1;  // bodyguard 2 exists
  EXPECT_FALSE(IsRecordPresent(nullptr, 0, 1, mgr));
  EXPECT_TRUE(IsRecordPresent(nullptr, 1, 1, mgr));
  // Weapons follow their general's first byte.
  EXPECT_TRUE(IsRecordPresent(nullptr, 5, 2, mgr));
  EXPECT_FALSE(IsRecordPresent(nullptr, 8, 2, mgr));
  EXPECT_TRUE(IsRecordPresent(nullptr, 2, 3, mgr));
  EXPECT_FALSE(IsRecordPresent(nullptr, 3, 3, mgr));
  // The Shura kinds follow the Shura flag byte only.
  Save(20792)[0] = 1;
  for (int k : {5, 6, 7, 8}) EXPECT_FALSE(IsRecordPresent(nullptr, 0, k, mgr)) << k;
  Save(20880)[0] = 1;
  for (int k : {5, 6, 7, 8}) EXPECT_TRUE(IsRecordPresent(nullptr, 0, k, mgr)) << k;
  // Reserved records are never listed; scores always.
  for (std::uint32_t n = 0; n < 11; ++n) EXPECT_FALSE(IsRecordPresent(nullptr, n, 4, mgr));
  EXPECT_TRUE(IsRecordPresent(nullptr, 86, 9, mgr));
  // Kind 9 has 87 records, so 86 is the last one listed and 87 is outside the list.
  EXPECT_FALSE(IsRecordPresent(nullptr, 87, 9, mgr));
  EXPECT_TRUE(IsRecordPresent(nullptr, 5, 11, mgr));
  // Musou saves: 48 in the first byte marks an empty slot, whatever follows.
  for (std::uint8_t general : {0, 47, 48, 49}) {
    Save(7868)[0] = general;
    // A non-zero second byte shows that only the first byte decides.
    Save(7868)[1] = 9;
    EXPECT_EQ(IsRecordPresent(nullptr, 0, 12, mgr), general != 48) << int(general);
  }
  EXPECT_FALSE(IsRecordPresent(nullptr, 0, 23, mgr));
}

TEST_F(DataKindsTest, BattlefieldGeneralsListedOnlyAfterAGameRead) {
  // Stamps -1 and 0 both count as no game read.
  for (std::int32_t stamp : {-1, 0}) {
    LastChangeStamp() = stamp;
    EXPECT_FALSE(IsRecordPresent(nullptr, 0, 22, mgr));
  }
  LastChangeStamp() = 17;
  // Kind 22 has 128 records, so 127 is the last one listed.
  EXPECT_TRUE(IsRecordPresent(nullptr, 127, 22, mgr));
  EXPECT_FALSE(IsRecordPresent(nullptr, 128, 22, mgr));
}

TEST_F(DataKindsTest, MotionRecordsNeedALoadedShownPackage) {
  EXPECT_EQ(GetRecord(13, 0, -1), nullptr);
  MotionPackage& p = MotionPackageSlot(0);
  // 7520 bytes is 4128 + 32 * 106, enough for 256 kind 13 records and 106 kind 14 records, so the
  // last index of each resolves.
  p.bytes.assign(7520, 0);
  EXPECT_NE(GetRecord(13, 255, -1), nullptr);
  EXPECT_NE(GetRecord(14, 105, -1), nullptr);
  EXPECT_TRUE(IsRecordPresent(nullptr, 0, 13, mgr));
  // Hiding package 0 unlists its records even though GetRecord still finds them.
  mgr.PackageShown[0] = 0;
  for (std::uint32_t n : {0u, 255u}) EXPECT_FALSE(IsRecordPresent(nullptr, n, 13, mgr));
  for (std::uint32_t n : {0u, 105u}) EXPECT_FALSE(IsRecordPresent(nullptr, n, 14, mgr));
  // A package whose loaded bytes end early does not reach its last records.
  p.bytes.assign(4128 + 32 * 10, 0);
  EXPECT_NE(GetRecord(14, 9, -1), nullptr);
  EXPECT_EQ(GetRecord(14, 10, -1), nullptr);
}

// A battlefield entry: sub-header at h, unit table offsets at h + 328.
std::vector<std::uint8_t> BattlefieldEntry(std::uint32_t counts[4]) {
  const std::uint32_t h = 16;
  // 344 bytes cover the sub-header: 328 bytes, then four offset words.
  std::vector<std::uint8_t> e(h + 344, 0);
  WriteU32(e.data(), 5);
  WriteU32(e.data() + 4, h);
  for (int t = 0; t < 4; ++t) {
    const std::uint32_t at = static_cast<std::uint32_t>(e.size());
    // Table offsets are stored relative to the sub-header; with counts {3, 2, 5, 1}, table 0 sits
    // at 360 and its word holds 344.
    WriteU32(e.data() + h + 328 + 4 * t, at - h);
    // Each table is a 4-byte count followed by 16-byte records, appended at the current end of the
    // entry.
    e.resize(at + 4 + 16 * counts[t], 0);
    WriteU32(e.data() + at, counts[t]);
  }
  return e;
}

TEST_F(DataKindsTest, UnitKindsFollowTheChosenBattlefield) {
  EXPECT_EQ(GetRecordCount(18, mgr), 0u) << "no battlefield chosen";
  mgr.CurrentBattlefield = 4;
  EXPECT_EQ(GetRecordCount(18, mgr), 0u) << "battlefield not loaded";
  std::uint32_t counts[4] = {3, 2, 5, 1};
  BattlefieldEntrySlot(4).bytes = BattlefieldEntry(counts);
  // Kinds 18 to 21 read tables 0 to 3 of the chosen battlefield.
  for (int k = 18; k <= 21; ++k) EXPECT_EQ(GetRecordCount(k, mgr), counts[k - 18]) << k;
  EXPECT_NE(GetRecordChecked(20, 4, mgr), nullptr);
  EXPECT_EQ(GetRecordChecked(20, 5, mgr), nullptr);
  // A count that runs past the entry makes the table absent, not readable.
  auto& bytes = BattlefieldEntrySlot(4).bytes;
  // The word at h + 328 is where BattlefieldEntry stored table 0's place.
  WriteU32(bytes.data() + ReadU32(bytes.data() + 4) + 328, 0xFFFFFF00u);
  EXPECT_EQ(GetRecordCount(18, mgr), 0u);
  EXPECT_EQ(GetRecord(18, 0, 4), nullptr);
}

TEST_F(DataKindsTest, DispatchRangeChecks) {
  // Record 0 of kind 9 starts at 5468, and its first byte is what field 2 reads back as 9 below.
  Save(5468)[0] = 9;
  struct Case {
    int kind;
    std::uint32_t n, f;
    std::int32_t get;
    bool settable;
  } cases[] = {
      {9, 0, 2, 9, true},    {9, 0, 7, -1, false},  {9, 0, 1, 0, false},  {9, 0, 0, 0, false},
      {8, 0, 6, -1, false},  {8, 0, 1, 0, false},   {8, 0, 5, 0, true},   {10, 0, 6, -1, false},
      {11, 5, 21, 0, true},  {11, 0, 22, -1, false}, {11, 0, 1, 0, false}, {5, 0, 2, 0, true},
      {5, 0, 3, -1, false},  {5, 0, 1, 0, false},   {12, 0, 0, 0, true},  {12, 0, 7, -1, false},
      {1, 0, 19, -1, false}, {1, 0, 0, 0, false},   {3, 0, 34, -1, false}, {0, 0, 1039, -1, false},
      {0, 0, 999, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " n " << c.n << " f " << c.f);
    // A result of -1 marks a field the kind lacks; kind 9 has 7 fields, so f 7 reads -1, while
    // fields 0 and 1 are read-only.
    EXPECT_EQ(GetFieldValue(c.n, mgr, c.f, c.kind), c.get);
    EXPECT_EQ(SetFieldValue(c.f, c.n, mgr, c.kind, 0), c.settable);
    if (c.get == -1) {
      EXPECT_EQ(Text(c.kind, c.n, c.f), u"");
    }
  }
  // Out-of-range records and kinds give 0 and are never written.
  EXPECT_EQ(GetFieldValue(0, mgr, 0, 23), 0);
  EXPECT_EQ(GetFieldValue(59, mgr, 4, 1), 0);
  // Kind 11 has 6 records, so record 6 is out of range.
  EXPECT_EQ(GetFieldValue(6, mgr, 2, 11), 0);
  EXPECT_FALSE(SetFieldValue(4, 59, mgr, 1, 5));
  EXPECT_FALSE(SetFieldValue(0, 0, mgr, 23, 5));
  // Reserved records have no fields at all.
  EXPECT_EQ(GetFieldValue(0, mgr, 0, 4), 0);
  EXPECT_FALSE(SetFieldValue(0, 0, mgr, 4, 1));
  const char16_t* out = nullptr;
  // The out pointer is left untouched when the record has no fields.
  EXPECT_EQ(FormatField(out, mgr, 4, 0, 0), 0);
  EXPECT_EQ(out, nullptr);
}

TEST_F(DataKindsTest, ColumnData) {
  const std::uint32_t fieldCounts[kDataKindCount] = {1,  19, 19, 34, 1,  3,  19, 19, 6,  7,  6, 0,
                                                     7,  55, 68, 18, 22, 82, 17, 17, 17, 17, 48};
  for (int k = 0; k < kDataKindCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(GetFieldCount(k), fieldCounts[k]);
    const FieldIdList d = GetDefaultColumnOrder(k);
    // The shown columns are the default order's entries, ended by -1, and every id is below the
    // kind's field count.
    EXPECT_EQ(GetColumnCount(k), d.count);
    const std::int32_t* order = GetColumnOrder(k);
    for (std::uint32_t i = 0; i < d.count; ++i) {
      EXPECT_EQ(order[i], d.ids[i]);
      EXPECT_LT(static_cast<std::uint32_t>(d.ids[i]), fieldCounts[k]);
    }
    EXPECT_EQ(order[d.count], -1);
  }
  // Shown columns can be fewer than the fields; kind 14 has 68 fields but shows 36.
  EXPECT_EQ(GetColumnCount(14), 36u);
  EXPECT_EQ(GetColumnCount(17), 50u);
  EXPECT_EQ(GetColumnCount(22), 44u);
  EXPECT_EQ(std::u16string(GetHeaderText(1, 1)), u"姓名");
  EXPECT_EQ(std::u16string(GetHeaderText(6, 18)), u"K.O. Count");
  EXPECT_EQ(std::u16string(GetHeaderText(3, 9)), u"lp10");
  EXPECT_EQ(std::u16string(GetHeaderText(11, 2)), u"");
  // Kind 1 has 19 fields, so header 19 is one past the end.
  EXPECT_EQ(std::u16string(GetHeaderText(1, 19)), u"");
}

TEST_F(DataKindsTest, SharedColumnOrders) {
  // Kinds 18 and 20 share one order array, as do 19 and 21, so an edit through one shows in both.
  EXPECT_EQ(GetColumnOrder(18), GetColumnOrder(20));
  EXPECT_EQ(GetColumnOrder(19), GetColumnOrder(21));
  EXPECT_NE(GetColumnOrder(1), GetColumnOrder(6));
  std::int32_t* order = GetColumnOrder(18);
  order[0] = 4;
  order[1] = -1;
  // Counts are recomputed up to the -1 terminator, which gives kind 20 one column.
  RecountColumns();
  EXPECT_EQ(GetColumnOrder(20)[0], 4);
  EXPECT_EQ(GetColumnCount(20), 1u);
  ResetColumnOrders();
  EXPECT_EQ(GetColumnCount(20), 16u);
  // Each kind keeps its own count of shown columns.
  SetColumnCount(18, 3);
  EXPECT_EQ(GetColumnCount(18), 3u);
  EXPECT_EQ(GetColumnCount(20), 16u);
  SetColumnCount(19, 99);
  // The count is capped at the kind's 17 fields.
  EXPECT_EQ(GetColumnCount(19), 17u) << "never more than the kind's fields";
}

}  // namespace
}  // namespace drennik::test
