// Every save-file field family read, shown and written through the dispatch,
// and the whole-record resets.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "model/Bytes.h"
#include "model/LabelTables.h"
#include "model/SaveResets.h"

namespace drennik::test {
namespace {

class SaveFieldsTest : public CoreTest {};

// Save image offset of general 0. Each general takes 88 bytes, so general n starts at 236 + 88n.
constexpr std::size_t kGeneral0 = 236;

// One field: the bytes it reads, what get and the cell show, and what a set
// of `setValue` leaves in the save image.
struct FieldCase {
  int kind;
  // Record number and field id. GetFieldValue takes them as (n, mgr, f, kind), but SetFieldValue
  // takes (f, n, mgr, kind, value).
  std::uint32_t n, f;
  std::size_t offset;                 // save image offset of the field's first byte
  std::vector<std::uint8_t> stored;   // bytes placed there before reading
  std::int32_t value;                 // expected get
  std::u16string text;                // expected cell text ("" = empty)
  // The value given to SetFieldValue may be wider than the field, as 0x10190 for a 16-bit field
  // shows.
  std::int32_t setValue;
  std::vector<std::uint8_t> after;    // bytes at offset after the set
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << "kind " << c.kind << " n " << c.n << " f " << c.f; }

class SaveFieldCases : public SaveFieldsTest, public testing::WithParamInterface<FieldCase> {};

// Places the stored bytes, checks the get and the cell text, then sets the field. It compares only
// as many bytes as after holds.
TEST_P(SaveFieldCases, GetFormatSet) {
  const FieldCase& c = GetParam();
  std::copy(c.stored.begin(), c.stored.end(), Save(c.offset));
  EXPECT_EQ(GetFieldValue(c.n, mgr, c.f, c.kind), c.value);
  EXPECT_EQ(Text(c.kind, c.n, c.f), c.text);
  ASSERT_TRUE(SetFieldValue(c.f, c.n, mgr, c.kind, c.setValue));
  EXPECT_EQ(std::vector<std::uint8_t>(Save(c.offset), Save(c.offset) + c.after.size()), c.after);
}

const std::size_t G1 = kGeneral0 + 88;   // general 1
// Weapon records run four per general, 16 bytes each, starting 20 bytes into the general. Record 5
// = 1*4+1 is general 1, slot 1, at 236 + 88 + 20 + 16 = 360.
const std::size_t W5 = kGeneral0 + 88 + 20 + 16;  // weapon record 5: general 1, slot 1
// Bodyguards are 36 bytes apart starting at 6512, so bodyguard 2 starts at 6512 + 72 = 6584.
const std::size_t B2 = 6512 + 36 * 2;    // bodyguard 2

// Item fields hold one byte, so the first case's set of 300 leaves 300 mod 256 = 44.
INSTANTIATE_TEST_SUITE_P(
    Items, SaveFieldCases,
    testing::Values(
        FieldCase{0, 0, 1000, 5428, {7}, 7, u"7", 300, {44}},
        FieldCase{0, 0, 1009, 5437, {19}, 19, u"19", 3, {3}},
        // Any byte but 0xFF means owned; setting writes only 0x00 or 0xFF.
        FieldCase{0, 0, 1010, 5438, {0x05}, 1, u"1", 0, {0xFF}},
        FieldCase{0, 0, 1010, 5438, {0xFF}, 0, u"0", 1, {0x00}},
        FieldCase{0, 0, 1038, 5466, {0xFF}, 0, u"0", 7, {0x00}},
        FieldCase{0, 0, 1100, 224, {99}, 99, u"99", 12, {12}},
        FieldCase{0, 0, 1105, 229, {1}, 1, u"1", 0, {0}}));

// The 16-bit set of 0x10190 keeps only its low 16 bits, 0x0190 = 400. A stored 0xFFFF reads as
// 65535 but shows as an empty cell.
INSTANTIATE_TEST_SUITE_P(
    Generals, SaveFieldCases,
    testing::Values(
        FieldCase{1, 1, 2, G1, {1}, 1, u"○", 0, {0}},
        FieldCase{1, 1, 3, G1 + 1, {2}, 2, u"2", 3, {3}},
        FieldCase{1, 1, 4, G1 + 2, {0x2C, 0x01}, 300, u"300", 0x10190, {0x90, 0x01}},
        FieldCase{1, 1, 4, G1 + 2, {0xFF, 0xFF}, 65535, u"", 400, {0x90, 0x01}},
        FieldCase{1, 1, 5, G1 + 4, {200, 0}, 200, u"200", 5, {5, 0}},
        FieldCase{1, 1, 8, G1 + 8, {0x60, 0xEA}, 60000, u"60000", 1, {1, 0}},
        FieldCase{1, 1, 9, G1 + 10, {46}, 46, u"将军见习", 0, {0}},
        FieldCase{1, 1, 9, G1 + 10, {47}, 47, u"", 0, {0}},
        FieldCase{1, 1, 10, G1 + 11, {39}, 39, u"无", 0, {0}},
        FieldCase{1, 1, 16, G1 + 17, {0}, 0, u"朱雀翼", 10, {10}},
        FieldCase{1, 1, 17, G1 + 18, {3}, 3, u"3", 1, {1}},
        FieldCase{1, 1, 18, G1 + 84, {0xFF, 0xC9, 0x9A, 0x3B}, 999999999, u"999999999", -1, {0xFF, 0xFF, 0xFF, 0xFF}},
        FieldCase{6, 0, 4, 20792 + 2, {0x90, 0x01}, 400, u"400", 1, {1, 0}}));

// Weapon fields are not stored in field order: field 6 is at byte 4, field 11 at byte 5 and field
// 10 at byte 12. Kind 7 record 3 sits 48 = 3*16 bytes past 20812.
INSTANTIATE_TEST_SUITE_P(
    Weapons, SaveFieldCases,
    testing::Values(
        FieldCase{2, 5, 3, W5, {4, 0}, 4, u"偃月刀", 7, {7, 0}},
        FieldCase{2, 5, 4, W5 + 2, {2}, 2, u"重", 0, {0}},
        FieldCase{2, 5, 5, W5 + 3, {1}, 1, u"○", 0, {0}},
        FieldCase{2, 5, 6, W5 + 4, {10}, 10, u"炎玉", 39, {39}},
        FieldCase{2, 5, 10, W5 + 12, {39}, 39, u"无", 0, {0}},
        FieldCase{2, 5, 11, W5 + 5, {19}, 19, u"19", 18, {18}},
        FieldCase{2, 5, 15, W5 + 13, {4}, 4, u"4", 5, {5}},
        FieldCase{2, 5, 16, W5 + 14, {255}, 255, u"255", 0, {0}},
        FieldCase{2, 5, 17, W5 + 15, {13}, 13, u"阳玉", 39, {39}},
        FieldCase{7, 3, 3, 20812 + 48, {8, 0}, 8, u"蛇矛", 0, {0, 0}}));

// Fields 10, 12 and 13 are bits 0, 2 and 3 of byte 17, and fields 15 and 22 are bits 0 and 7 of
// byte 19. Setting 2 on field 12 uses bit 0 of 2, which is 0, so 0xF4 becomes 0xF0.
INSTANTIATE_TEST_SUITE_P(
    Bodyguards, SaveFieldCases,
    testing::Values(
        FieldCase{3, 2, 2, B2, {1}, 1, u"○", 0, {0}},
        FieldCase{3, 2, 3, B2 + 10, {5}, 5, u"女弓", 0, {0}},
        FieldCase{3, 2, 4, B2 + 11, {5}, 5, u"黄", 1, {1}},
        FieldCase{3, 2, 9, B2 + 16, {5}, 5, u"5", 4, {4}},
        // Growth bits: only bit 0 of the value counts; other bits are kept.
        FieldCase{3, 2, 10, B2 + 17, {0xF0}, 0, u"×", 1, {0xF1}},
        FieldCase{3, 2, 12, B2 + 17, {0xF4}, 1, u"○", 2, {0xF0}},
        FieldCase{3, 2, 13, B2 + 17, {0x08}, 1, u"○", 0, {0x00}},
        FieldCase{3, 2, 14, B2 + 18, {3}, 3, u"奇才", 0, {0}},
        FieldCase{3, 2, 22, B2 + 19, {0x80}, 1, u"○", 0, {0x00}},
        FieldCase{3, 2, 15, B2 + 19, {0x80}, 0, u"×", 1, {0x81}},
        FieldCase{3, 2, 23, B2 + 20, {0x10, 0x27}, 10000, u"10000", 3, {3, 0}},
        FieldCase{3, 2, 31, B2 + 30, {160}, 160, u"160", 1, {1}},
        FieldCase{3, 2, 32, B2 + 31, {4}, 4, u"无", 0, {0}},
        FieldCase{3, 2, 33, B2 + 32, {14}, 14, u"真无双", 13, {13}}));

// The offsets give the record sizes: kind 8 uses 6 bytes (5*6 = 30), kind 9 uses 12 (3*12 = 36),
// kind 10 uses 16 (47*16 = 752) and kind 12 uses 112 (9*112 = 1008). The time texts match a count
// of 60 per second: 65535 is 1092 s with 15 left over, which is 18'12" plus 15/60 shown as 25.
INSTANTIATE_TEST_SUITE_P(
    ShuraScoresSaves, SaveFieldCases,
    testing::Values(
        FieldCase{5, 0, 2, 20881, {0}, 0, u"赵云", 47, {47}},
        FieldCase{8, 5, 2, 21120 + 30, {48}, 48, u"新武将1", 58, {58}},
        FieldCase{8, 5, 3, 21120 + 31, {100}, 100, u"100", 1, {1}},
        FieldCase{8, 5, 4, 21120 + 32, {0xE7, 0x03}, 999, u"999", 0, {0, 0}},
        FieldCase{8, 5, 5, 21120 + 34, {0xFF, 0xFF}, 65535, u"", 1, {1, 0}},
        FieldCase{9, 3, 2, 5468 + 36, {1, 0}, 1, u"1", 2, {2, 0}},
        FieldCase{9, 3, 3, 5468 + 38, {0x0F, 0x27}, 9999, u"9999", 0, {0, 0}},
        FieldCase{9, 3, 6, 5468 + 44, {0x4D, 0x0E, 0, 0}, 3661, u"1'01\"01", 324000, {0xA0, 0xF1, 0x04, 0}},
        // Times blank nothing: 65535 is 18 minutes, not "none".
        FieldCase{9, 3, 6, 5468 + 44, {0xFF, 0xFF, 0, 0}, 65535, u"18'12\"25", 0, {0, 0, 0, 0}},
        FieldCase{10, 47, 2, 6800 + 752, {0x0F, 0x27, 0, 0}, 9999, u"9999", 1, {1, 0, 0, 0}},
        FieldCase{10, 47, 4, 6800 + 760, {0x80, 0x38, 0x01, 0}, 80000, u"80000", 0, {0, 0, 0, 0}},
        FieldCase{10, 47, 5, 6800 + 764, {0, 0x8D, 0x27, 0}, 2592000, u"720'00\"00", 1, {1, 0, 0, 0}},
        // Challenge rankings: record m addresses mode m's part of one block.
        FieldCase{11, 3, 2, 7568 + 30, {47}, 47, u"47", 12, {12}},
        FieldCase{11, 3, 11, 7568 + 39, {5}, 5, u"5", 6, {6}},
        FieldCase{11, 3, 12, 7568 + 180, {0xE8, 0x03, 0, 0}, 1000, u"1000", 900, {0x84, 0x03, 0, 0}},
        FieldCase{11, 3, 21, 7568 + 216, {100, 0, 0, 0}, 100, u"100", 5, {5, 0, 0, 0}},
        FieldCase{11, 0, 12, 7568 + 60, {0x38, 0x31, 0, 0}, 12600, u"12600", 1, {1, 0, 0, 0}},
        FieldCase{12, 9, 1, 7868 + 1008, {48}, 48, u"", 3, {3}},
        FieldCase{12, 9, 2, 7868 + 1009, {12}, 12, u"12", 13, {13}},
        FieldCase{12, 9, 3, 7868 + 1010, {87}, 87, u"", 86, {86}},
        FieldCase{12, 9, 4, 7868 + 1011, {4}, 4, u"修罗", 0, {0}},
        FieldCase{12, 9, 5, 7868 + 1012, {1, 2, 3, 4}, 0x04030201, u"67305985", 0, {0, 0, 0, 0}},
        FieldCase{12, 9, 6, 7868 + 1016, {0xFF, 0xFF, 0xFF, 0xFF}, -1, u"", 2, {2, 0, 0, 0}}));

// Record 51 is 12*4+3, general 12's last slot. Field 18 follows the 16-bit code at the record's
// start: code 7 reads 4 and code 8 reads 1.
TEST_F(SaveFieldsTest, DerivedFieldsAreReadOnly) {
  WriteU16(Save(kGeneral0 + 88 * 12 + 20 + 16 * 3), 7);  // weapon record 12*4+3 = 51, code 7
  EXPECT_EQ(GetFieldValue(51, mgr, 18, 2), 4);
  EXPECT_EQ(Text(2, 51, 1), u"冷艳锯");
  EXPECT_EQ(GetFieldValue(51, mgr, 2, 2), 51) << "the owner's value is the record number";
  EXPECT_EQ(Text(2, 51, 2), std::u16string(LookupLabel(mgr, 12, 1)));
  WriteU16(Save(kGeneral0 + 88 * 12 + 20 + 16 * 3), 8);
  EXPECT_EQ(GetFieldValue(51, mgr, 18, 2), 1);
  // Fields 0, 1, 2 and 18 of a weapon are derived, so every set is refused.
  for (std::uint32_t f : {0u, 1u, 2u, 18u}) EXPECT_FALSE(SetFieldValue(f, 51, mgr, 2, 3)) << f;
  // General names: records 48..58 have none, their fields still show.
  Save(kGeneral0 + 88 * 50 + 2)[0] = 77;
  EXPECT_EQ(Text(1, 50, 1), u"");
  EXPECT_EQ(Text(1, 50, 4), u"77");
  EXPECT_EQ(Text(1, 0, 1), u"赵云");
  // Musou saves: setting the record number reports success and changes nothing.
  std::vector<std::uint8_t> before(SaveImage(), SaveImage() + kSaveImageSize);
  EXPECT_TRUE(SetFieldValue(0, 4, mgr, 12, 99));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), SaveImage()));
}

// Field 1 of a bodyguard is text, so only SetFieldText can write it, while its get returns the
// record number, here 2.
TEST_F(SaveFieldsTest, BodyguardNameIsWrittenAsText) {
  EXPECT_TRUE(IsTextField(3, 1));
  EXPECT_FALSE(SetFieldValue(1, 2, mgr, 3, 5)) << "a number is not a name";
  mgr.TextCharset = 1;
  ASSERT_TRUE(SetFieldText(1, 2, mgr, 3, u"張遼"));
  EXPECT_EQ(GetFieldValue(2, mgr, 1, 3), 2);
  EXPECT_EQ(Text(3, 2, 1), u"張遼");
  EXPECT_FALSE(SetFieldText(1, 8, mgr, 3, u"張遼")) << "no bodyguard 8";
  EXPECT_FALSE(SetFieldText(2, 2, mgr, 3, u"張遼")) << "not a text field";
}

TEST_F(SaveFieldsTest, InitialiseGeneralGivesAFreshGeneral) {
  std::uint8_t* g = Save(kGeneral0);
  // Filling the 88 bytes with 0xEE makes any byte the reset skips stand out.
  std::fill_n(g, 88, std::uint8_t{0xEE});
  ASSERT_TRUE(InitialiseGeneral(0));
  EXPECT_EQ(GetFieldValue(0, mgr, 2, 1), 1);
  EXPECT_EQ(GetFieldValue(0, mgr, 3, 1), 0);
  EXPECT_EQ(GetFieldValue(0, mgr, 4, 1), 300);
  EXPECT_EQ(GetFieldValue(0, mgr, 5, 1), 165);
  EXPECT_EQ(GetFieldValue(0, mgr, 6, 1), 33);
  EXPECT_EQ(GetFieldValue(0, mgr, 7, 1), 21);
  EXPECT_EQ(GetFieldValue(0, mgr, 8, 1), 0);
  EXPECT_EQ(Text(0, 0, 9).empty(), true) << "kind 0 has no FieldId 9";
  EXPECT_EQ(Text(1, 0, 9), u"将军见习");
  for (std::uint32_t f = 10; f <= 16; ++f) EXPECT_EQ(GetFieldValue(0, mgr, f, 1), 39);
  EXPECT_EQ(GetFieldValue(0, mgr, 17, 1), 0);
  EXPECT_EQ(GetFieldValue(0, mgr, 18, 1), 0);
  EXPECT_EQ(g[19], 0xEE) << "byte 19 is left alone";
  EXPECT_EQ(Text(2, 0, 3), u"直枪");
  for (std::uint32_t w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(GetFieldValue(w, mgr, 3, 2), w == 0 ? 0 : 228);
    EXPECT_EQ(GetFieldValue(w, mgr, 4, 2), 1);
    EXPECT_EQ(GetFieldValue(w, mgr, 5, 2), 0);
    for (std::uint32_t f = 6; f <= 10; ++f) EXPECT_EQ(GetFieldValue(w, mgr, f, 2), 39);
    for (std::uint32_t f = 11; f <= 15; ++f) EXPECT_EQ(GetFieldValue(w, mgr, f, 2), 0);
    EXPECT_EQ(g[20 + 16 * w + 14], 0xEE);
    EXPECT_EQ(g[20 + 16 * w + 15], 0xEE);
  }
  // General 47 uses its own row; records from 48 on are not reset.
  ASSERT_TRUE(InitialiseGeneral(47));
  // General 47 differs from general 0: field 6 is 40, and its first weapon, record 47*4 = 188,
  // gets code 188.
  EXPECT_EQ(GetFieldValue(47, mgr, 6, 1), 40);
  EXPECT_EQ(GetFieldValue(47 * 4, mgr, 3, 2), 188);
  std::vector<std::uint8_t> before(SaveImage(), SaveImage() + kSaveImageSize);
  // Record 48 is past the resettable generals, so the call fails and the whole image stays
  // unchanged.
  EXPECT_FALSE(InitialiseGeneral(48));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), SaveImage()));
}

TEST_F(SaveFieldsTest, WeaponsToLevel4) {
  ASSERT_TRUE(RaiseWeaponToLevel4(5));  // general 1, slot 1
  EXPECT_EQ(GetFieldValue(5, mgr, 3, 2), 7);
  EXPECT_EQ(GetFieldValue(5, mgr, 18, 2), 4);
  EXPECT_EQ(GetFieldValue(5, mgr, 4, 2), 0);  // general 1's weight class
  EXPECT_EQ(GetFieldValue(5, mgr, 5, 2), 1);
  // Effects and levels pair up: field 6+i holds effects[i] and field 11+i holds levels[i].
  const std::int32_t effects[] = {0, 2, 3, 6, 9}, levels[] = {17, 17, 16, 15, 15};
  for (std::uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(GetFieldValue(5, mgr, 6 + i, 2), effects[i]);
    EXPECT_EQ(GetFieldValue(5, mgr, 11 + i, 2), levels[i]);
  }
  EXPECT_EQ(GetFieldValue(5, mgr, 16, 2), 0);
  EXPECT_EQ(GetFieldValue(5, mgr, 17, 2), 39);
  // All four slots of a general get the same row; 192 and above are left.
  ASSERT_TRUE(RaiseWeaponToLevel4(191));
  EXPECT_EQ(GetFieldValue(191, mgr, 3, 2), 191);
  EXPECT_FALSE(RaiseWeaponToLevel4(192));
  EXPECT_EQ(GetFieldValue(192, mgr, 3, 2), 0);
}

TEST_F(SaveFieldsTest, ChallengeRankingDefaults) {
  ASSERT_TRUE(ResetChallengeRanking(0));
  ASSERT_TRUE(ResetChallengeRanking(5));
  EXPECT_EQ(GetFieldValue(0, mgr, 2, 11), 25);
  EXPECT_EQ(GetFieldValue(0, mgr, 12, 11), 12600);
  EXPECT_EQ(GetFieldValue(0, mgr, 21, 11), 18000);
  EXPECT_EQ(GetFieldValue(5, mgr, 2, 11), 47);
  EXPECT_EQ(GetFieldValue(5, mgr, 21, 11), 5400);
  // Mode m keeps fields 2 to 11 at 10m + (f-2), and fields 12 to 21 at 60 + 40m + 4(f-12). So mode
  // 5's field 21 is at 60 + 200 + 36.
  EXPECT_EQ(ReadU32(Save(7568 + 60 + 40 * 5 + 36)), 5400u);
  EXPECT_EQ(GetFieldValue(3, mgr, 2, 11), 0) << "other modes untouched";
  // Mode 5 was accepted and mode 6 is refused.
  EXPECT_FALSE(ResetChallengeRanking(6));
}

}  // namespace
}  // namespace drennik::test
