// Label tables, number and time texts, and the text arena they share.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "model/Formatting.h"
#include "model/LabelTables.h"
#include "model/LabelTexts.h"

namespace drennik::test {
namespace {

class FormattingTest : public CoreTest {};

// Passes a null out so FormatNumber fills it, since a non-null out is left as is, and copies the
// text into a u16string at once.
std::u16string Number(std::uint32_t v, CGameDataMgr& mgr) {
  const char16_t* out = nullptr;
  FormatNumber(v, mgr, out);
  return out;
}

// Same pattern as Number, for FormatTime.
std::u16string Time(std::uint32_t v, CGameDataMgr& mgr) {
  const char16_t* out = nullptr;
  FormatTime(v, mgr, out);
  return out;
}

TEST_F(FormattingTest, EveryTableHasItsRowCount) {
  // There are 29 entries, one per table index 0..28; index 29, one past the last, must give no
  // table at all.
  const std::uint32_t rows[kLabelTableCount] = {430, 48, 229, 47, 8, 6,  6,  4,   5,  15, 3,   6, 40, 6,  5,
                                                4,   59, 87, 6,  85, 256, 256, 50, 256, 16, 107, 2, 256, 5};
  for (int t = 0; t < kLabelTableCount; ++t) {
    SCOPED_TRACE(t);
    const StrArrayInfoBase* table = GetLabelTable(mgr, t);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, rows[t]);
    // Every index below count has a text and index count itself gives null, so GetLabelText checks
    // its bounds.
    for (std::uint32_t i = 0; i < table->count; ++i) EXPECT_NE(table->GetLabelText(i), nullptr);
    EXPECT_EQ(table->GetLabelText(table->count), nullptr);
  }
  EXPECT_EQ(GetLabelTable(mgr, 29), nullptr);
}

TEST_F(FormattingTest, LookupByCode) {
  // Codes at or past a table's row count give an empty text: {26, 2}, {1, 48} and {15, 4} hit
  // tables of 2, 48 and 4 rows. The last row of several tables is "无", as in {16, 58} of 59 rows
  // and {2, 228} of 229. Some tables show the code in hex: 0xAB in table 21 is "AB" and 15 in
  // table 24 gives "F-虎". A negative code and 0xFFFFFFFF both give empty in table 0.
  struct Case {
    int table;
    std::int64_t code;
    std::u16string text;
  } cases[] = {
      {26, 0, u"×"},        {26, 1, u"○"},          {26, 2, u""},          {1, 48, u""},
      {16, 48, u"新武将1"}, {16, 57, u"新武将10"},  {16, 58, u"无"},       {2, 0, u"直枪"},
      {2, 4, u"偃月刀"},    {2, 228, u"无"},        {3, 46, u"将军见习"},  {12, 39, u"无"},
      {12, 0, u"朱雀翼"},   {21, 0xAB, u"AB"},      {27, 0x0F, u"0F"},     {20, 0, u"00-站立"},
      {20, 0x8D, u"8D"},    {20, 0xFF, u"FF"},      {24, 15, u"F-虎"},     {25, 0x6A, u"6A-无"},
      {28, 4, u"修罗"},     {18, 5, u"坚守"},       {15, 4, u""},          {14, 4, u"无"},
      {0, -1, u""},         {0, 0xFFFFFFFFll, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.table << "/" << c.code);
    // The pointer is wrapped in a u16string so EXPECT_EQ compares text, not addresses.
    EXPECT_EQ(std::u16string(LookupLabel(mgr, c.code, c.table)), c.text);
  }
  // Tables 0 and 1 share one array; so do 14 and 15.
  EXPECT_EQ(LookupLabel(mgr, 47, 0), LookupLabel(mgr, 47, 1));
  // These compare raw pointers: equal pointers mean both indices read the same row, with table 14
  // seeing 5 rows and table 15 only 4.
  EXPECT_EQ(LookupLabel(mgr, 3, 14), LookupLabel(mgr, 3, 15));
}

TEST_F(FormattingTest, TextWidthCountsDoubleByteCharactersTwice) {
  // DisplayLength counts A as 1 and each of 关 and 羽 as 2, which gives 5 for u"A关羽".
  EXPECT_EQ(GetLabelTable(mgr, 26)->TextWidth, 2);
  EXPECT_EQ(GetLabelTable(mgr, 21)->TextWidth, 2);
  EXPECT_EQ(GetLabelTable(mgr, 11)->TextWidth, 26);
  EXPECT_EQ(GetLabelTable(mgr, 4)->TextWidth, 8);
  EXPECT_EQ(DisplayLength(u"A关羽"), 5u);
}

TEST_F(FormattingTest, BodyguardTableFollowsTheNameCache) {
  // Table 4 reads its rows from BodyguardNameCache, so slot 2 stays empty until a name is copied
  // in, and the lookup sees it with no other call; code 8 is past table 4's 8 rows.
  EXPECT_EQ(std::u16string(LookupLabel(mgr, 2, 4)), u"");
  std::u16string name = u"張虎";
  std::copy(name.begin(), name.end(), BodyguardNameCache()[2]);
  EXPECT_EQ(std::u16string(LookupLabel(mgr, 2, 4)), u"張虎");
  EXPECT_EQ(std::u16string(LookupLabel(mgr, 8, 4)), u"");
}

TEST_F(FormattingTest, NumbersBelow30000ComeFromTheCache) {
  // Values 0..29999 come from a prebuilt cache, so they take no arena space and return the same
  // pointer every time. 30000 is the first to allocate: 5 digits plus a terminator make 6
  // characters.
  const std::uint32_t used = mgr.ArenaUsed();
  EXPECT_EQ(Number(0, mgr), u"0");
  EXPECT_EQ(Number(29999, mgr), u"29999");
  EXPECT_EQ(mgr.ArenaUsed(), used);
  const char16_t* a = nullptr;
  const char16_t* b = nullptr;
  FormatNumber(1234, mgr, a);
  FormatNumber(1234, mgr, b);
  EXPECT_EQ(a, b) << "the same slot every time";
  EXPECT_EQ(Number(30000, mgr), u"30000");
  EXPECT_EQ(mgr.ArenaUsed(), used + 6);
  EXPECT_EQ(Number(4294967295u, mgr), u"4294967295");
}

TEST_F(FormattingTest, ATextAlreadySetIsLeftAlone) {
  // A non-null out counts as already formatted, so all three formatters return without writing.
  const char16_t* out = u"keep";
  FormatNumber(5, mgr, out);
  FormatTime(5, mgr, out);
  FormatNumberField(5, mgr, out);
  EXPECT_EQ(std::u16string(out), u"keep");
}

TEST_F(FormattingTest, NumberFieldsBlankTheNoneValues) {
  // 0xFFFF and 0xFFFFFFFF mean none in number fields and come out empty; 65534, one below, prints
  // normally.
  for (std::uint32_t v : {0xFFFFu, 0xFFFFFFFFu}) {
    const char16_t* out = nullptr;
    FormatNumberField(v, mgr, out);
    EXPECT_EQ(std::u16string(out), u"");
  }
  const char16_t* out = nullptr;
  FormatNumberField(65534, mgr, out);
  EXPECT_EQ(std::u16string(out), u"65534");
}

TEST_F(FormattingTest, Times) {
  struct Case {
    std::uint32_t value;
    std::u16string text;
  } cases[] = {{0, u"0'00\"00"},      {59, u"0'00\"98"},       {60, u"0'01\"00"},
               {3661, u"1'01\"01"},   {324000, u"90'00\"00"},  {65535, u"18'12\"25"},
               {12600, u"3'30\"00"},  {2592000, u"720'00\"00"}};
  for (const auto& c : cases) EXPECT_EQ(Time(c.value, mgr), c.text) << c.value;
}

TEST_F(FormattingTest, FullArenaGivesEmptyTextsAndShorterOnesStillFit) {
  // Leave exactly 8 free characters.
  ASSERT_NE(mgr.AllocateText(mgr.ArenaCapacity() - 9), nullptr);
  // AllocateText(n) takes n + 1 characters for the terminator, so asking for capacity - 9 leaves 8
  // free.
  ASSERT_EQ(mgr.ArenaCapacity() - mgr.ArenaUsed(), 8u);
  EXPECT_EQ(mgr.AllocateText(8), nullptr) << "8 characters and a terminator do not fit";
  const std::uint32_t before = mgr.ArenaUsed();
  EXPECT_EQ(Time(3600 * 1000, mgr), u"") << "needs 11 characters";
  EXPECT_EQ(mgr.ArenaUsed(), before) << "a failed allocation takes nothing";
  // 99999 is above the cache, so it allocates 6 characters, which still fit in the 8 left after
  // the failed time text.
  EXPECT_EQ(Number(99999, mgr), u"99999");
  mgr.ResetTextArena();
  EXPECT_EQ(mgr.ArenaUsed(), 0u);
  EXPECT_EQ(Time(3600 * 1000, mgr), u"1000'00\"00");
}

}  // namespace
}  // namespace drennik::test
