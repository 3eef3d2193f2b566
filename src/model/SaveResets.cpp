/*
 * Writes fixed default records into the save image returned by SaveImage(). Each general record is
 * 88 bytes at so::kGenerals and holds four 16-byte weapon records at so::kGeneralWeapons; the
 * challenge scores are one block at so::kChallengeScores. The level-4 weapon rows are assembled at
 * compile time into the exact 16-byte weapon layout, so raising a weapon is one copy. Each
 * function checks its index first and returns false without writing when it is out of range.
 */
#include "model/SaveResets.h"

#include <algorithm>
#include <array>

#include "model/Bytes.h"
#include "model/SaveImage.h"

namespace drennik {
namespace {

namespace so = save_offsets;

// Starting stats of the general records (the game's new-game values).
constexpr std::uint16_t kDefaultLife[53] = {
    300, 315, 320, 300, 315, 325, 300, 290, 320, 285, 290, 295, 340, 285, 300, 305, 300, 325,
    300, 315, 315, 310, 305, 290, 305, 310, 295, 295, 310, 290, 290, 315, 310, 320, 290, 335,
    310, 295, 290, 320, 310, 290, 290, 315, 295, 305, 300, 290, 325, 300, 300, 300, 300};
// Indexed by general like kDefaultLife; these tables have 53 entries but InitialiseGeneral accepts
// only g below 48, so only the first 48 are ever read.
constexpr std::uint16_t kDefaultMusou[53] = {
    165, 140, 135, 155, 140, 120, 155, 165, 135, 170, 165, 160, 135, 165, 155, 150, 155, 130,
    155, 140, 140, 145, 150, 165, 150, 145, 160, 160, 145, 165, 165, 140, 145, 135, 175, 120,
    145, 160, 165, 135, 165, 165, 170, 120, 155, 165, 170, 180, 120, 170, 155, 155, 155};
constexpr std::uint8_t kDefaultAttack[53] = {
    33, 34, 35, 33, 34, 34, 32, 32, 34, 32, 32, 32, 36, 32, 32, 32, 32, 33, 32, 34, 32, 33, 33, 32, 32, 34, 32,
    32, 33, 33, 32, 32, 33, 33, 32, 34, 32, 32, 32, 32, 33, 32, 32, 34, 34, 33, 32, 40, 34, 32, 32, 32, 32};
constexpr std::uint8_t kDefaultDefence[53] = {
    21, 22, 21, 21, 22, 22, 20, 20, 22, 20, 20, 21, 23, 20, 21, 21, 21, 21, 21, 22, 21, 21, 21, 20, 21, 22, 21,
    20, 21, 21, 20, 21, 21, 21, 20, 22, 21, 20, 20, 23, 21, 21, 21, 22, 20, 21, 21, 19, 22, 21, 20, 20, 20};

constexpr std::uint8_t kRankTrainee = 46;  // "将军见习"
constexpr std::uint8_t kNoItem = 39;       // "无"
constexpr std::uint16_t kNoWeapon = 228;   // "无"

// Level-4 weapon of each playable general: its own weapon kind at level 4
// with evolution attack, five effects and their levels, no orb.
struct Lv4Row {
  // Goes to byte 2 of the weapon record, where InitialiseGeneral writes 1 as the standard weight.
  std::uint8_t weight;
  // Effect i lands at byte 4+2i, followed by levels[i] at byte 5+2i.
  std::uint8_t effects[5];
  std::uint8_t levels[5];
};
// clang-format off
constexpr Lv4Row kLv4Rows[48] = {
    {1, {0, 1, 2, 3, 9}, {16, 16, 16, 16, 15}}, {0, {0, 2, 3, 6, 9}, {17, 17, 16, 15, 15}},
    {0, {1, 2, 3, 6, 8}, {16, 18, 14, 15, 15}}, {1, {1, 2, 3, 6, 9}, {15, 16, 16, 15, 16}},
    {0, {0, 1, 2, 8, 9}, {16, 16, 17, 14, 14}}, {0, {0, 3, 5, 7, 8}, {19, 18, 18, 14, 16}},
    {1, {1, 2, 3, 5, 9}, {17, 15, 14, 15, 16}}, {1, {1, 2, 4, 7, 8}, {18, 14, 19, 17, 14}},
    {1, {0, 3, 5, 6, 9}, {17, 17, 14, 14, 14}}, {2, {1, 3, 4, 7, 8}, {17, 15, 18, 17, 17}},
    {1, {1, 3, 5, 8, 9}, {19, 17, 14, 14, 17}}, {1, {0, 2, 5, 6, 9}, {16, 16, 14, 16, 16}},
    {1, {0, 1, 2, 3, 6}, {18, 18, 19, 19, 19}}, {2, {0, 3, 4, 5, 7}, {14, 16, 18, 14, 18}},
    {1, {1, 3, 4, 6, 7}, {14, 17, 17, 14, 19}}, {0, {0, 1, 3, 6, 8}, {14, 14, 15, 15, 17}},
    {1, {1, 2, 5, 8, 9}, {17, 15, 14, 14, 16}}, {1, {0, 2, 3, 6, 7}, {14, 17, 14, 16, 16}},
    {1, {1, 3, 5, 6, 8}, {16, 17, 14, 14, 14}}, {1, {0, 2, 3, 4, 6}, {14, 16, 15, 14, 19}},
    {0, {1, 3, 5, 6, 8}, {14, 14, 19, 14, 17}}, {1, {0, 1, 2, 5, 9}, {16, 16, 15, 18, 15}},
    {1, {0, 2, 6, 7, 8}, {16, 16, 17, 14, 14}}, {1, {1, 2, 3, 8, 9}, {18, 14, 15, 14, 14}},
    {1, {0, 3, 5, 6, 9}, {16, 16, 14, 15, 14}}, {0, {1, 2, 4, 7, 9}, {14, 18, 14, 17, 14}},
    {1, {0, 1, 2, 4, 7}, {16, 17, 15, 14, 14}}, {1, {1, 2, 7, 8, 9}, {16, 14, 14, 8, 15}},
    {0, {0, 2, 4, 7, 8}, {17, 16, 14, 14, 14}}, {1, {1, 2, 4, 8, 9}, {18, 15, 18, 14, 14}},
    {1, {0, 3, 5, 6, 8}, {16, 17, 17, 16, 19}}, {1, {0, 2, 3, 7, 9}, {14, 16, 16, 15, 14}},
    {1, {0, 1, 2, 4, 9}, {14, 14, 17, 17, 14}}, {1, {1, 2, 3, 7, 9}, {14, 17, 15, 14, 15}},
    {1, {0, 3, 5, 7, 8}, {14, 16, 15, 14, 17}}, {0, {0, 2, 6, 8, 9}, {18, 17, 14, 14, 14}},
    {1, {1, 3, 5, 8, 9}, {17, 14, 14, 16, 15}}, {2, {0, 1, 2, 3, 7}, {14, 18, 15, 14, 17}},
    {2, {1, 3, 4, 8, 9}, {14, 14, 18, 14, 16}}, {0, {0, 2, 3, 5, 8}, {18, 14, 17, 14, 14}},
    {1, {0, 1, 2, 4, 8}, {14, 17, 16, 14, 15}}, {1, {0, 3, 5, 6, 9}, {15, 16, 15, 14, 14}},
    {1, {1, 2, 3, 4, 8}, {18, 14, 14, 18, 14}}, {0, {0, 2, 3, 6, 7}, {17, 15, 14, 16, 14}},
    {1, {0, 2, 4, 7, 9}, {14, 16, 18, 15, 15}}, {0, {0, 2, 5, 7, 9}, {14, 16, 14, 14, 15}},
    {1, {0, 1, 3, 4, 6}, {14, 16, 16, 15, 14}}, {1, {1, 3, 5, 8, 9}, {19, 14, 14, 19, 14}},
};
// clang-format on

constexpr std::array<std::array<std::uint8_t, 16>, 48> BuildLv4Table() {
  std::array<std::array<std::uint8_t, 16>, 48> t{};
  for (std::size_t g = 0; g < 48; ++g) {
    auto& r = t[g];
    // The level-1 weapon of general g is code 4*g (see InitialiseGeneral), so its level-4 weapon
    // is 4*g+3; for g = 2 this gives 11, stored low byte first as 0x0B, 0x00.
    const std::uint32_t code = 4 * static_cast<std::uint32_t>(g) + 3;
    r[0] = static_cast<std::uint8_t>(code);
    r[1] = static_cast<std::uint8_t>(code >> 8);
    r[2] = kLv4Rows[g].weight;
    r[3] = 1;  // evolution attack
    // The five effect/level pairs fill bytes 4..13 of the record.
    for (std::size_t i = 0; i < 5; ++i) {
      r[4 + 2 * i] = kLv4Rows[g].effects[i];
      r[5 + 2 * i] = kLv4Rows[g].levels[i];
    }
    r[14] = 0;        // evolution attack power
    r[15] = kNoItem;  // no orb
  }
  return t;
}
constexpr auto kLv4Table = BuildLv4Table();

// Default challenge rankings, place 0 first. Modes 0 and 5 hold times in
// 1/60 s, the others counts.
constexpr std::uint8_t kChallengeGenerals[6][10] = {
    {25, 47, 12, 44, 37, 0, 1, 2, 3, 4},     {23, 38, 5, 19, 7, 6, 8, 9, 10, 11},
    {35, 44, 20, 12, 23, 13, 14, 15, 17, 18}, {47, 12, 25, 23, 34, 19, 20, 21, 22, 24},
    {25, 47, 23, 44, 38, 26, 27, 28, 29, 30}, {47, 36, 23, 25, 12, 31, 32, 33, 34, 35}};
// Row m is mode m and column r is place r, matching kChallengeGenerals; mode 0's first value,
// 12600, is 210 s. Mode 0's values rise with place, while the other modes' values fall.
constexpr std::uint32_t kChallengeValues[6][10] = {
    {12600, 13200, 13800, 14400, 15000, 15600, 16200, 16800, 17400, 18000},
    {50, 45, 40, 35, 30, 25, 20, 15, 10, 5},
    {100, 90, 80, 70, 60, 50, 40, 30, 20, 10},
    {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100},
    {300, 280, 260, 240, 220, 200, 180, 160, 140, 120},
    {10800, 10200, 9600, 9000, 8400, 7800, 7200, 6600, 6000, 5400}};

}  // namespace

bool InitialiseGeneral(std::uint32_t g) {
  if (g >= kPlayableGenerals) return false;
  // Records are 88 bytes apart, so general 3 starts 264 bytes into so::kGenerals.
  std::uint8_t* r = SaveImage() + so::kGenerals + 88u * g;
  r[0] = 1;  // exists
  r[1] = 0;  // costume
  WriteU16(r + 2, kDefaultLife[g]);
  WriteU16(r + 4, kDefaultMusou[g]);
  r[6] = kDefaultAttack[g];
  r[7] = kDefaultDefence[g];
  WriteU16(r + 8, 0);  // merit
  r[10] = kRankTrainee;
  std::fill(r + 11, r + 18, kNoItem);  // the seven equipment slots
  r[18] = 0;                           // equipped weapon
  for (std::uint32_t w = 0; w < 4; ++w) {
    std::uint8_t* wp = r + so::kGeneralWeapons + 16 * w;
    // Slot 0 gets the general's level-1 weapon code 4*g and the other three slots get kNoWeapon;
    // general 5 therefore holds code 20 and three empty slots.
    WriteU16(wp, w == 0 ? 4 * g : kNoWeapon);
    wp[2] = 1;  // standard weight
    wp[3] = 0;  // no evolution attack
    for (int e = 0; e < 5; ++e) {
      wp[4 + 2 * e] = kNoItem;
      wp[5 + 2 * e] = 0;
    }
    // Bytes 14 and 15 (evolution power, orb) stay as they were.
  }
  // Bytes 84..87 form the u32 knock-out count, the last four bytes of the 88-byte record.
  WriteU32(r + 84, 0);  // knock-outs; byte 19 stays as it was
  return true;
}

bool RaiseWeaponToLevel4(std::uint32_t n) {
  // Weapon number n selects general n/4 and slot n%4, so n = 10 is general 2, slot 2; any n of 192
  // or more fails the general check.
  const std::uint32_t g = n / 4;
  if (g >= kPlayableGenerals) return false;
  std::uint8_t* wp = SaveImage() + so::kGenerals + 88u * g + so::kGeneralWeapons + 16 * (n % 4);
  // All 16 bytes are replaced, including the evolution power and orb that InitialiseGeneral leaves
  // alone; the row written depends only on the general, whichever slot n names.
  std::copy_n(kLv4Table[g].data(), 16, wp);
  return true;
}

bool ResetChallengeRanking(std::uint32_t m) {
  if (m >= 6) return false;
  // The block holds the generals first, 10 bytes per mode in bytes 0..59, then the values, 40
  // bytes per mode from byte 60.
  std::uint8_t* block = SaveImage() + so::kChallengeScores;
  std::copy_n(kChallengeGenerals[m], 10, block + 10 * m);
  // For m = 2, place 3 goes to byte 60 + 80 + 12 = 152 and gets 70; its general byte is at 20 + 3
  // = 23.
  for (std::size_t r = 0; r < 10; ++r) WriteU32(block + 60 + 40 * m + 4 * r, kChallengeValues[m][r]);
  return true;
}

}  // namespace drennik
