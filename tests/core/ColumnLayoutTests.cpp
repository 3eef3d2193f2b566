// The column layout file: reading it into the column orders, writing it from
// them, and the new order after the shown-fields check list.
#include "model/ColumnLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "TestSupport.h"

namespace drennik::test {
namespace {

// High bit of a block entry marks a field as shown; the tests then keep its screen position in the
// low bits, and hidden entries carry no high bit.
constexpr std::uint32_t kShown = 0x80000000u;
using Block = std::array<std::uint32_t, 256>;

// The image is a 4-byte marker followed by one 1024-byte block (256 four-byte entries) per kind,
// so kind 2 starts at 4 + 2048 = 2052.
std::size_t BlockOffset(int kind) { return 4 + 1024 * static_cast<std::size_t>(kind); }

std::uint32_t U32At(const std::uint8_t* p) {
  // Assembles a little-endian value: bytes 01 00 00 80 give 0x80000001.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutU32At(std::uint8_t* p, std::uint32_t v) {
  // Stores v low byte first, the inverse of U32At, so a block set with SetBlock reads back
  // unchanged through BlockOf.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Copies the bytes LayoutFileBytes gives for the present orders into a vector the tests can edit
// and write to disk.
std::vector<std::uint8_t> CurrentImage() {
  const auto bytes = LayoutFileBytes();
  return {bytes.begin(), bytes.end()};
}

Block BlockOf(const std::vector<std::uint8_t>& image, int kind) {
  Block b{};
  // Decodes all 256 entries of the kind's block, so image must reach at least BlockOffset(kind) +
  // 1024 bytes.
  for (std::size_t f = 0; f < b.size(); ++f) b[f] = U32At(image.data() + BlockOffset(kind) + 4 * f);
  return b;
}

void SetBlock(std::vector<std::uint8_t>& image, int kind, const Block& b) {
  // Overwrites only this kind's block in place; the marker and the other blocks keep their bytes.
  for (std::size_t f = 0; f < b.size(); ++f) PutU32At(image.data() + BlockOffset(kind) + 4 * f, b[f]);
}

// A block whose entries are all hidden, with values the reader must not care
// about, except the given FieldIds which carry the given raw entries.
Block HiddenBlock(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries = {}) {
  Block b{};
  // The fill values lack the shown bit and differ per FieldId (0x7FFFFFFF for entry 0 down to
  // 0x7FFFFF00 for entry 255), so any meaning a reader gave hidden entries would show up.
  for (std::size_t f = 0; f < b.size(); ++f) b[f] = 0x7FFFFFFFu - static_cast<std::uint32_t>(f);
  // A later pair for the same FieldId overwrites an earlier one.
  for (const auto& [f, e] : entries) b[f] = e;
  return b;
}

// What the list shows of a kind: the first ColumnCount entries of its order.
std::vector<std::int32_t> Shown(int kind) {
  const std::int32_t* order = GetColumnOrder(kind);
  // The range stops at the count, so entries the order holds past it, before its -1, are left out.
  return {order, order + GetColumnCount(kind)};
}

using Snapshot = std::vector<std::vector<std::int32_t>>;
// Holds one list per kind, indexed by kind, so one comparison checks every kind's shown columns.
Snapshot TakeSnapshot() {
  Snapshot s;
  for (int k = 0; k < kDataKindCount; ++k) s.push_back(Shown(k));
  return s;
}

void SetOrder(int kind, const std::vector<std::int32_t>& ids, std::uint32_t count) {
  std::int32_t* order = GetColumnOrder(kind);
  // The array needs room for ids.size() + 1 entries, because the -1 written after the ids ends the
  // list.
  std::copy(ids.begin(), ids.end(), order);
  order[ids.size()] = -1;
  // The count is set apart from ids, so it can be shorter than the order, as with 12 ids and 5
  // shown below.
  SetColumnCount(kind, count);
}

// Every kind with columns gets an order and count unlike its default: the
// FieldIds in falling order, one fewer than the kind has (kinds with a single
// field show it). Kinds 18/20 and 19/21 share their orders with counts that
// differ, the smaller count on the kind whose block comes first.
void ScrambleOrders() {
  for (int k = 0; k < kDataKindCount; ++k) {
    const auto fc = static_cast<std::int32_t>(GetFieldCount(k));
    // Kinds without fields are skipped, and the four kinds from AllyUnitsKind to EnemyUnitInfoKind
    // are set below, so a shared array is not given two conflicting orders.
    if (fc == 0 || (k >= AllyUnitsKind && k <= EnemyUnitInfoKind)) continue;
    std::vector<std::int32_t> ids;
    // For fc = 4 this gives 3, 2, 1 with FieldId 0 dropped; for fc = 1 the fc == 1 test keeps f =
    // 0, giving {0}.
    for (std::int32_t f = fc - 1; f >= 0 && (fc == 1 || f > 0); --f) ids.push_back(f);
    SetOrder(k, ids, static_cast<std::uint32_t>(ids.size()));
  }
  // Twelve ids with 5 shown on the first-block kind; EnemyUnitsKind then shows all 12 of the same
  // array.
  SetOrder(AllyUnitsKind, {16, 14, 12, 10, 8, 6, 4, 2, 0, 1, 3, 5}, 5);
  SetColumnCount(EnemyUnitsKind, 12);
  // Count 2 here and 4 for EnemyUnitInfoKind, which reads the same four ids.
  SetOrder(AllyUnitInfoKind, {15, 0, 16, 3}, 2);
  SetColumnCount(EnemyUnitInfoKind, 4);
}

// Each test gets its own TempDir, so files written in one test never reach another.
class ColumnLayoutTest : public CoreTest {
 protected:
  TempDir dir;
};

// Shown entries are sorted by position with the gaps closed: in the second case positions 0, 5, 10
// and 18 belong to FieldIds 7, 8, 0 and 9, giving {7, 8, 0, 9}.
TEST_F(ColumnLayoutTest, ReadsShownEntriesIntoOrder) {
  struct Case {
    const char* what;
    int kind;
    Block block;
    std::vector<std::int32_t> expected;
  } cases[] = {
      {"two shown fields at scattered positions", 1, HiddenBlock({{5, kShown | 7}, {2, kShown | 3}}), {2, 5}},
      {"gaps closed keeping position order", 1,
       HiddenBlock({{9, kShown | 18}, {0, kShown | 10}, {7, kShown | 0}, {8, kShown | 5}}), {7, 8, 0, 9}},
      {"higher FieldId wins a shared position", 1,
       HiddenBlock({{4, kShown | 0}, {1, kShown | 0}, {3, kShown | 1}}), {4, 3}},
      {"positions at or past FieldCount and FieldIds past it ignored", 12,
       HiddenBlock({{0, kShown | 7},
                    {1, kShown | 6},
                    {3, kShown | 0x7FFFFFFF},
                    {2, kShown | 2},
                    {6, kShown | 1000},
                    {7, kShown | 0},
                    {200, kShown | 1}}),
       {2, 1}},
      {"every field shown", 5, HiddenBlock({{0, kShown | 2}, {1, kShown | 0}, {2, kShown | 1}}), {1, 2, 0}},
      {"nothing shown", 12, HiddenBlock(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting first makes the expected snapshot the defaults with only the tested kind replaced.
    ResetColumnOrders();
    Snapshot expected = TakeSnapshot();
    expected[static_cast<std::size_t>(c.kind)] = c.expected;

    std::vector<std::uint8_t> image = CurrentImage();
    SetBlock(image, c.kind, c.block);
    WriteFileBytes(dir / "HeaderOrder.dat", image);
    ASSERT_TRUE(ReadLayoutFile(dir / "HeaderOrder.dat"));

    EXPECT_EQ(TakeSnapshot(), expected);
    // The list stays terminated: every slot after the kept ones is -1.
    const std::int32_t* order = GetColumnOrder(c.kind);
    // Checks from the count up to and including FieldCount, so each order array has at least
    // FieldCount + 1 slots.
    for (std::uint32_t i = GetColumnCount(c.kind); i <= GetFieldCount(c.kind); ++i)
      EXPECT_EQ(order[i], -1) << "slot " << i;
  }
}

TEST_F(ColumnLayoutTest, MarkerZeroIgnoresTheFile) {
  // Scrambling before the image is taken makes the file's orders differ from the defaults, so
  // taking it is visible.
  ScrambleOrders();
  std::vector<std::uint8_t> image = CurrentImage();
  struct Case {
    std::uint32_t marker;
    bool taken;
  } cases[] = {{0, false}, {1, true}, {7, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    ResetColumnOrders();
    const Snapshot defaults = TakeSnapshot();
    ScrambleOrders();
    const Snapshot scrambled = TakeSnapshot();
    // The read starts from defaults, so the result shows whether the file's blocks were used.
    ResetColumnOrders();
    // Only the first 4 bytes change, so every block still holds the scrambled orders.
    PutU32At(image.data(), c.marker);
    WriteFileBytes(dir / "HeaderOrder.dat", image);
    EXPECT_TRUE(ReadLayoutFile(dir / "HeaderOrder.dat"));
    EXPECT_EQ(TakeSnapshot(), c.taken ? scrambled : defaults);
  }
}

TEST_F(ColumnLayoutTest, UnreadableFileIsFalseAndChangesNothing) {
  ScrambleOrders();
  const Snapshot before = TakeSnapshot();
  // A missing file, a missing folder and a directory path all return false.
  EXPECT_FALSE(ReadLayoutFile(dir / "missing.dat"));
  EXPECT_FALSE(ReadLayoutFile(dir / "no-such-folder" / "HeaderOrder.dat"));
  EXPECT_FALSE(ReadLayoutFile(dir.path()));
  // The failed reads leave the scrambled orders exactly as they were.
  EXPECT_EQ(TakeSnapshot(), before);
}

TEST_F(ColumnLayoutTest, SharedOrderTakesTheLaterBlockWhileCountsStayApart) {
  // 18 and 20 (19 and 21) read into one array: the second block's order wins,
  // each kind keeps the count of its own block, even one longer than the
  // order left in the array.
  struct Case {
    int first, second;
    Block firstBlock, secondBlock;
    std::vector<std::int32_t> array;  // leading entries of the shared array
    std::uint32_t firstCount, secondCount;
  } cases[] = {
      {18, 20, HiddenBlock({{0, kShown | 0}, {16, kShown | 1}, {2, kShown | 2}}),
       HiddenBlock({{5, kShown | 0}, {6, kShown | 1}}), {5, 6, -1}, 3, 2},
      {19, 21, HiddenBlock({{3, kShown | 1}}),
       HiddenBlock({{9, kShown | 4}, {1, kShown | 0}, {2, kShown | 2}}), {1, 2, 9, -1}, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    ResetColumnOrders();
    std::vector<std::uint8_t> image = CurrentImage();
    SetBlock(image, c.first, c.firstBlock);
    SetBlock(image, c.second, c.secondBlock);
    WriteFileBytes(dir / "HeaderOrder.dat", image);
    ASSERT_TRUE(ReadLayoutFile(dir / "HeaderOrder.dat"));
    // Both kinds must return the same pointer, as the array is shared.
    ASSERT_EQ(GetColumnOrder(c.first), GetColumnOrder(c.second));
    const std::int32_t* order = GetColumnOrder(c.first);
    // In the first case the later block gives {5, 6, -1}, yet kind 18 keeps count 3 from its own
    // block.
    EXPECT_EQ(std::vector<std::int32_t>(order, order + c.array.size()), c.array);
    EXPECT_EQ(GetColumnCount(c.first), c.firstCount);
    EXPECT_EQ(GetColumnCount(c.second), c.secondCount);
  }
}

TEST_F(ColumnLayoutTest, WrittenImageEncodesOrdersAndNumbersHiddenEntries) {
  // Kind 1 shows FieldIds 18, 3 and 0 in that order.
  SetOrder(1, {18, 3, 0}, 3);
  const std::vector<std::uint8_t> image = CurrentImage();
  // 4 + 23 * 1024 = 23556 bytes: the marker plus one block for each of the 23 kinds.
  ASSERT_EQ(image.size(), 23556u);
  // The written marker is 1, a value the marker test shows is taken.
  EXPECT_EQ(U32At(image.data()), 1u);

  // Shown fields carry their position; hidden ones are numbered on from the
  // count, in rising FieldId order over all 256 entries.
  const Block b1 = BlockOf(image, 1);
  EXPECT_EQ(b1[18], kShown | 0);
  EXPECT_EQ(b1[3], kShown | 1);
  EXPECT_EQ(b1[0], kShown | 2);
  // Hidden FieldIds are numbered from the count 3: 1 gets 3, 2 gets 4, 4 to 17 get 5 to 18, and
  // past the last shown FieldId 18 the number equals the FieldId.
  EXPECT_EQ(b1[1], 3u);
  EXPECT_EQ(b1[2], 4u);
  for (std::uint32_t f = 4; f < 18; ++f) EXPECT_EQ(b1[f], f + 1) << f;
  for (std::uint32_t f = 19; f < 256; ++f) EXPECT_EQ(b1[f], f) << f;

  const Block b11 = BlockOf(image, 11);
  // Every entry equalling its FieldId means kind 11 writes with count 0 under the default orders.
  for (std::uint32_t f = 0; f < 256; ++f) EXPECT_EQ(b11[f], f) << f;

  // A kind that shows nothing (kind 0 by default) is all hidden too.
  const Block b0 = BlockOf(image, 0);
  for (std::uint32_t f = 0; f < 256; ++f) EXPECT_EQ(b0[f], f) << f;
}

TEST_F(ColumnLayoutTest, SharedOrderIsWrittenWithEachKindsCount) {
  // The shared array holds {16, 0, 2, 3}; kind 18 shows the first 2 of it and kind 20 shows all 4.
  SetOrder(18, {16, 0, 2, 3}, 2);
  SetColumnCount(20, 4);
  const std::vector<std::uint8_t> image = CurrentImage();
  const Block b18 = BlockOf(image, 18);
  const Block b20 = BlockOf(image, 20);
  EXPECT_EQ(b18[16], kShown | 0);
  EXPECT_EQ(b18[0], kShown | 1);
  EXPECT_EQ(b18[2], 3u) << "hidden for kind 18, numbered from its count 2";
  EXPECT_EQ(b18[3], 4u);
  // Kind 18's hidden FieldIds in rising order are 1, 2 and 3, numbered 2, 3 and 4.
  EXPECT_EQ(b18[1], 2u);
  EXPECT_EQ(b20[2], kShown | 2);
  EXPECT_EQ(b20[3], kShown | 3);
  // For kind 20 only FieldId 1 is hidden, so it takes the count 4.
  EXPECT_EQ(b20[1], 4u);
}

TEST_F(ColumnLayoutTest, FoldedOrderStandsInForOneKindOnly) {
  SetOrder(18, {16, 0, 2}, 3);
  SetColumnCount(20, 3);
  const std::int32_t folded[] = {2, 16, 0, -1};
  // The folded order is passed for kind 18 alone and differs from the stored {16, 0, 2}.
  const auto bytes = LayoutFileBytes(18, folded);
  const std::vector<std::uint8_t> image(bytes.begin(), bytes.end());

  const Block b18 = BlockOf(image, 18);
  EXPECT_EQ(b18[2], kShown | 0);
  EXPECT_EQ(b18[16], kShown | 1);
  EXPECT_EQ(b18[0], kShown | 2);
  // Kind 20 shares the array but is not the folded kind: it keeps the stored order.
  const Block b20 = BlockOf(image, 20);
  EXPECT_EQ(b20[16], kShown | 0);
  EXPECT_EQ(b20[0], kShown | 1);
  EXPECT_EQ(b20[2], kShown | 2);
  EXPECT_EQ(Shown(18), (std::vector<std::int32_t>{16, 0, 2})) << "ColumnOrder itself untouched";

  // Writing with the same folded order must put exactly those bytes on disk.
  ASSERT_TRUE(WriteLayoutFile(dir / "HeaderOrder.dat", 18, folded));
  EXPECT_EQ(ReadFileBytes(dir / "HeaderOrder.dat"), image);
  // Without a folded order the kind's own order is used.
  EXPECT_EQ(LayoutFileBytes(18), LayoutFileBytes());
}

TEST_F(ColumnLayoutTest, WriteThenReadRestoresEveryKind) {
  struct Case {
    const char* what;
    bool writeScrambled;
  } cases[] = {{"scrambled orders over defaults", true}, {"defaults over scrambled orders", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetColumnOrders();
    if (c.writeScrambled) ScrambleOrders();
    const Snapshot written = TakeSnapshot();
    ASSERT_TRUE(WriteLayoutFile(dir / "HeaderOrder.dat"));
    const std::vector<std::uint8_t> file = ReadFileBytes(dir / "HeaderOrder.dat");
    EXPECT_EQ(file.size(), 23556u);

    ResetColumnOrders();
    if (!c.writeScrambled) ScrambleOrders();
    // The state must differ before the read, or matching afterwards would prove nothing.
    ASSERT_NE(TakeSnapshot(), written);
    ASSERT_TRUE(ReadLayoutFile(dir / "HeaderOrder.dat"));
    EXPECT_EQ(TakeSnapshot(), written);
    // Rebuilding the image from the restored orders must match the file byte for byte.
    EXPECT_EQ(CurrentImage(), file) << "writing again gives the same bytes";
  }
}

TEST_F(ColumnLayoutTest, WriteKeepsLengthAndTailOfExistingFile) {
  ScrambleOrders();
  const std::vector<std::uint8_t> image = CurrentImage();
  struct Case {
    const char* what;
    std::size_t existing;  // bytes already in the file; 0 = no file
  } cases[] = {{"missing", 0}, {"shorter", 100}, {"same length", 23556}, {"longer", 30000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "HeaderOrder.dat";
    std::filesystem::remove(path);
    std::vector<std::uint8_t> old(c.existing);
    // The pattern i * 7 + 3 makes old bytes easy to tell from the image's bytes.
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 7 + 3);
    if (c.existing) WriteFileBytes(path, old);

    ASSERT_TRUE(WriteLayoutFile(path));
    const std::vector<std::uint8_t> file = ReadFileBytes(path);
    // A longer file keeps its length; a missing or shorter one becomes exactly 23556 bytes.
    ASSERT_EQ(file.size(), std::max<std::size_t>(c.existing, 23556));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin()));
    // Bytes past the image must be the old file's own; for a missing or shorter file this range is
    // empty.
    EXPECT_TRUE(std::equal(file.begin() + 23556, file.end(), old.begin() + std::min<std::size_t>(old.size(), 23556)));
  }
}

TEST_F(ColumnLayoutTest, WriteFailsWhenFileCannotBeOpened) {
  EXPECT_FALSE(WriteLayoutFile(dir / "no-such-folder" / "HeaderOrder.dat"));
  // The failed write creates no folder, and writing to a directory leaves it a directory.
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
  EXPECT_FALSE(WriteLayoutFile(dir.path()));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

// The read still returns true on a short file, but only whole 1024-byte blocks after the marker
// are taken.
TEST_F(ColumnLayoutTest, ShortFileReadsWholeBlocksOnly) {
  ScrambleOrders();
  const Snapshot scrambled = TakeSnapshot();
  const std::vector<std::uint8_t> image = CurrentImage();
  ResetColumnOrders();
  const Snapshot defaults = TakeSnapshot();

  struct Case {
    std::size_t length;
    int wholeBlocks;
  } cases[] = {
      {0, 0},      {3, 0},      {4, 0},     {4 + 1023, 0},           {4 + 1024 * 13 + 500, 13},
      {4 + 1024 * 18, 18},      {23555, 22}, {23556, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    ResetColumnOrders();
    WriteFileBytes(dir / "HeaderOrder.dat", {image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.length)});
    EXPECT_TRUE(ReadLayoutFile(dir / "HeaderOrder.dat"));
    for (int k = 0; k < kDataKindCount; ++k) {
      const auto i = static_cast<std::size_t>(k);
      EXPECT_EQ(Shown(k), k < c.wholeBlocks ? scrambled[i] : defaults[i]) << "kind " << k;
    }
  }
}

// On-screen entries still checked are kept in screen order, then the other checked FieldIds follow
// in rising order: in "both at once", 2, 9 and 0 stay, and 3 and 5 follow.
TEST_F(ColumnLayoutTest, ChooseShownFieldsKeepsScreenOrderAndAppendsNewFields) {
  const std::int32_t current[] = {7, 2, 9, 0, 5, -1};
  struct Case {
    const char* what;
    std::uint32_t count;
    std::vector<std::uint32_t> checked;
    std::vector<std::int32_t> expected;
  } cases[] = {
      {"unchanged keeps the dragged order", 4, {0, 2, 7, 9}, {7, 2, 9, 0}},
      {"unchecked fields drop out", 4, {0, 9}, {9, 0}},
      {"newly checked fields follow in FieldId order", 4, {255, 0, 2, 7, 9, 3, 1}, {7, 2, 9, 0, 1, 3, 255}},
      {"both at once", 4, {2, 0, 5, 3, 9}, {2, 9, 0, 3, 5}},
      {"entries past the count are not on screen", 3, {0, 2, 5, 7, 9}, {7, 2, 9, 0, 5}},
      {"nothing checked", 4, {}, {}},
      {"empty current order", 0, {9, 4}, {4, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<std::uint8_t, 256> flags{};
    for (std::uint32_t f : c.checked) flags[f] = 1;
    const auto before = flags;
    EXPECT_EQ(ChooseShownFields(current, c.count, flags), c.expected);
    // ChooseShownFields must leave the flags unchanged.
    EXPECT_EQ(flags, before);
  }
  // A field listed twice on screen is taken once.
  const std::int32_t twice[] = {4, 1, 4};
  std::array<std::uint8_t, 256> flags{};
  flags[1] = flags[4] = 1;
  // The second 4 on screen is dropped, so each field appears only once.
  EXPECT_EQ(ChooseShownFields(twice, 3, flags), (std::vector<std::int32_t>{4, 1}));
}

}  // namespace
}  // namespace drennik::test
