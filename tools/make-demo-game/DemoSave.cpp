#include "DemoSave.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "DemoRandom.h"
#include "model/Bytes.h"
#include "model/SaveImage.h"
#include "model/SaveResets.h"
#include "sources/TextCodec.h"

namespace drennik::demo {
namespace {

namespace so = save_offsets;

// The player of this save has reached the middle of the game: most generals
// are unlocked, a few are still to be won.
constexpr std::uint32_t kPlayable = kPlayableGenerals;  // 48
constexpr std::uint32_t kGeneralRecords = 59;
constexpr std::uint32_t kGeneralSize = 88;
constexpr std::array<std::uint32_t, 4> kLockedGenerals = {7, 22, 39, 45};

constexpr std::uint8_t kNoItem = 39;      // item row "无"
constexpr std::uint16_t kNoWeapon = 228;  // weapon row "无"
constexpr std::uint8_t kFirstOrb = 10;    // item rows 10..13 are the four orbs
constexpr std::uint8_t kLastOrb = 13;
constexpr std::uint8_t kLowestRank = 46;  // "将军见习"
constexpr std::uint8_t kEmptySaveSlot = 48;
constexpr std::uint8_t kNoShuraGeneral = 58;  // row "无" of the Shura general list

constexpr int kTraditionalChinese = 1;  // TextCharset of the Big5 edition

// One stream per region, so that changing how one region is filled leaves
// the bytes of the others alone.
constexpr std::uint64_t kSeedItems = 0x44524E4B49544D53ull;
constexpr std::uint64_t kSeedGenerals = 0x44524E4B47454E53ull;
constexpr std::uint64_t kSeedBodyguards = 0x44524E4B42444753ull;
constexpr std::uint64_t kSeedScores = 0x44524E4B53434F52ull;
constexpr std::uint64_t kSeedSaves = 0x44524E4B53415645ull;
constexpr std::uint64_t kSeedShura = 0x44524E4B53485241ull;

std::uint8_t* Image() { return SaveImage(); }
std::uint8_t* GeneralRecord(std::uint32_t g) { return Image() + so::kGenerals + kGeneralSize * g; }

bool IsUnlocked(std::uint32_t g) {
  return g < kPlayable &&
         std::find(kLockedGenerals.begin(), kLockedGenerals.end(), g) == kLockedGenerals.end();
}

std::vector<std::uint32_t> UnlockedGenerals() {
  std::vector<std::uint32_t> out;
  for (std::uint32_t g = 0; g < kPlayable; ++g)
    if (IsUnlocked(g)) out.push_back(g);
  return out;
}

std::uint32_t Pick(DemoRandom& rng, const std::vector<std::uint32_t>& from) {
  return from[rng.Range(0, static_cast<std::uint32_t>(from.size() - 1))];
}

std::uint8_t U8(std::uint32_t v) { return static_cast<std::uint8_t>(v); }

// ---- items -----------------------------------------------------------------

// Items the player holds: the countable ones with a count above zero and the
// single ones whose flag says owned. Generals only equip what is held.
std::vector<std::uint8_t> FillItems(DemoRandom& rng) {
  std::uint8_t* img = Image();
  std::vector<std::uint8_t> held;
  for (std::uint8_t k = 0; k < 10; ++k) {
    const std::uint32_t count = rng.Chance(80) ? rng.Range(1, 19) : 0;
    img[so::kItems + k] = U8(count);
    if (count) held.push_back(k);
  }
  for (std::uint8_t k = 10; k < 39; ++k) {
    const bool owned = rng.Chance(60);
    img[so::kItems + k] = owned ? 0x00 : 0xFF;
    if (owned) held.push_back(k);
  }
  for (std::size_t k = 0; k < 6; ++k) img[so::kItemStats + k] = U8(rng.Range(0, 99));
  return held;
}

// ---- generals and their weapons --------------------------------------------

void WriteEmptyWeapon(std::uint8_t* wp) {
  WriteU16(wp, kNoWeapon);
  wp[2] = 1;  // standard weight
  wp[3] = 0;
  for (int e = 0; e < 5; ++e) {
    wp[4 + 2 * e] = kNoItem;
    wp[5 + 2 * e] = 0;
  }
  wp[14] = 0;
  wp[15] = kNoItem;
}

// A weapon of kind `weaponKind` at `level` (1..4): better weapons carry more
// and stronger effects, and the fourth level has its evolution attack.
void WriteWeapon(DemoRandom& rng, std::uint8_t* wp, std::uint32_t weaponKind, std::uint32_t level) {
  WriteU16(wp, 4 * weaponKind + (level - 1));
  wp[2] = U8(rng.Range(0, 2));
  const bool evolved = level == 4 && rng.Chance(70);
  wp[3] = evolved ? 1 : 0;
  const std::uint32_t effects = std::min<std::uint32_t>(5, level + rng.Range(0, 1));
  std::array<std::uint8_t, 5> chosen{};
  std::uint32_t used = 0;
  for (std::uint32_t e = 0; e < 5; ++e) {
    std::uint8_t effect = kNoItem;
    if (e < effects) {
      // Effects come from item rows 0..13; one weapon does not repeat one.
      do effect = U8(rng.Range(0, 13));
      while (std::find(chosen.begin(), chosen.begin() + used, effect) != chosen.begin() + used);
      chosen[used++] = effect;
    }
    wp[4 + 2 * e] = effect;
    // Effect levels 1..19, higher on better weapons.
    const std::uint32_t lowest = 1 + 3 * (level - 1);
    const std::uint32_t highest = std::min<std::uint32_t>(19, 8 + 4 * level);
    wp[5 + 2 * e] = effect == kNoItem ? 0 : U8(rng.Range(lowest, highest));
  }
  wp[14] = evolved ? U8(rng.Range(20, 120)) : 0;
  wp[15] = rng.Chance(35) ? U8(rng.Range(kFirstOrb, kLastOrb)) : kNoItem;
}

void FillGeneral(DemoRandom& rng, std::uint32_t g, const std::vector<std::uint8_t>& held) {
  InitialiseGeneral(g);  // the game's starting values, then the player's progress on top
  std::uint8_t* r = GeneralRecord(g);
  r[1] = rng.Chance(70) ? 0 : U8(rng.Range(1, 3));
  WriteU16(r + 2, std::clamp<std::uint32_t>(ReadU16(r + 2) + rng.Range(0, 80), 250, 400));
  WriteU16(r + 4, std::clamp<std::uint32_t>(ReadU16(r + 4) + rng.Range(0, 40), 100, 200));
  r[6] = U8(std::clamp<std::uint32_t>(r[6] + rng.Range(0, 60), 20, 100));
  r[7] = U8(std::clamp<std::uint32_t>(r[7] + rng.Range(0, 60), 20, 100));
  const std::uint32_t merit = rng.Chance(10) ? rng.Range(0, 500) : rng.Range(500, 60000);
  WriteU16(r + 8, merit);
  // Rank follows merit (row 0 is the highest title), give or take a step.
  const std::uint32_t rankFromMerit = kLowestRank - merit * kLowestRank / 60000;
  const std::int64_t rank = static_cast<std::int64_t>(rankFromMerit) + rng.Range(0, 4) - 2;
  r[10] = U8(std::clamp<std::int64_t>(rank, 0, kLowestRank));

  // Seven equipment slots, mostly empty, never the same item twice.
  std::vector<std::uint8_t> equipped;
  for (int slot = 0; slot < 7; ++slot) {
    std::uint8_t item = kNoItem;
    if (!held.empty() && rng.Chance(25)) {
      const std::uint8_t candidate = held[rng.Range(0, static_cast<std::uint32_t>(held.size() - 1))];
      if (std::find(equipped.begin(), equipped.end(), candidate) == equipped.end()) {
        item = candidate;
        equipped.push_back(item);
      }
    }
    r[11 + slot] = item;
  }

  // Slot 0 holds the general's best weapon; the others hold weaker levels of
  // the same weapon kind or nothing.
  const std::uint32_t best = rng.Range(1, 4);
  std::vector<std::uint32_t> lower;
  for (std::uint32_t lv = 1; lv < best; ++lv)
    if (rng.Chance(60)) lower.push_back(lv);
  std::uint32_t weaponsHeld = 1;
  WriteWeapon(rng, r + so::kGeneralWeapons, g, best);
  for (std::uint32_t w = 1; w < 4; ++w) {
    std::uint8_t* wp = r + so::kGeneralWeapons + 16 * w;
    if (w - 1 < lower.size()) {
      WriteWeapon(rng, wp, g, lower[lower.size() - w]);  // stronger first
      ++weaponsHeld;
    } else {
      WriteEmptyWeapon(wp);
    }
  }
  r[18] = rng.Chance(75) ? 0 : U8(rng.Range(0, weaponsHeld - 1));
  WriteU32(r + 84, merit / 2 + rng.Range(0, 20000));  // knock-outs
}

// Records the player has not unlocked, and the spare records 48..58: marked
// absent, with empty equipment and no weapons.
void FillAbsentGeneral(std::uint32_t g) {
  std::uint8_t* r = GeneralRecord(g);
  if (g < kPlayable) InitialiseGeneral(g);
  r[0] = 0;
  r[10] = kLowestRank;
  std::fill(r + 11, r + 18, kNoItem);
  r[18] = 0;
  for (std::uint32_t w = 0; w < 4; ++w) WriteEmptyWeapon(r + so::kGeneralWeapons + 16 * w);
  WriteU32(r + 84, 0);
}

// ---- bodyguards ------------------------------------------------------------

struct DemoBodyguard {
  unsigned slot;
  std::u16string_view name;
};
// Six of the eight slots hired; slots 3 and 7 are free.
constexpr std::array<DemoBodyguard, 6> kBodyguards = {{
    {0, u"張虎"},
    {1, u"李典平"},
    {2, u"王文遠"},
    {4, u"陳到"},
    {5, u"司馬長風"},
    {6, u"徐子明"},
}};

bool FillBodyguards(DemoRandom& rng, std::string& error) {
  for (const DemoBodyguard& bg : kBodyguards) {
    std::uint8_t* r = Image() + so::kBodyguards + 36 * bg.slot;
    r[0] = 1;
    EncodeBodyguardName(bg.name, bg.slot, kTraditionalChinese);
    if (std::u16string_view(BodyguardNameCache()[bg.slot]) != bg.name) {
      error = "bodyguard name " + Utf16ToUtf8(bg.name) +
              " did not convert to Big5 (are the code-page tables beside the program?)";
      return false;
    }
    const std::uint32_t weaponType = rng.Range(0, 5);
    r[10] = U8(weaponType);
    r[11] = U8(rng.Range(0, 5));                                        // costume colour
    for (int part = 0; part < 4; ++part) r[12 + part] = U8(rng.Range(0, 2));  // head, chest, limbs, waist
    r[16] = U8(rng.Range(0, 5));
    r[17] = U8(rng.Range(1, 15));   // growth bits 0..3, at least one
    r[18] = U8(rng.Range(0, 3));    // ability type
    std::uint8_t skills = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (rng.Chance(35)) skills = U8(skills | (1u << bit));
    r[19] = skills;
    WriteU16(r + 20, rng.Range(0, 10000));  // merit
    WriteU16(r + 22, rng.Range(150, 400));  // life
    r[24] = U8(rng.Range(60, 200));         // musou
    r[25] = U8(rng.Range(20, 200));         // attack
    r[26] = U8(rng.Range(20, 200));         // defence
    // Crossbows and bows (types 2 and 5) make better archers.
    r[27] = U8(weaponType == 2 || weaponType == 5 ? rng.Range(30, 60) : rng.Range(0, 30));
    r[28] = U8(rng.Range(80, 200));  // speed
    r[29] = U8(rng.Range(0, 100));
    r[30] = U8(rng.Range(60, 160));  // jump
    r[31] = U8(rng.Range(0, 4));     // attribute
    r[32] = U8(rng.Range(0, 14));    // title
  }
  return true;
}

// ---- scores ----------------------------------------------------------------

constexpr std::uint32_t kTicksPerSecond = 60;

void FillFreeModeScores(DemoRandom& rng) {
  for (std::uint32_t stage = 0; stage < 87; ++stage) {
    std::uint8_t* r = Image() + so::kFreeModeScores + 12 * stage;
    if (!rng.Chance(55)) continue;  // never cleared: all zero
    WriteU16(r + 2, rng.Range(1, 40));     // times cleared
    WriteU16(r + 4, rng.Range(80, 1600));  // knock-outs
    WriteU16(r + 6, rng.Range(200, 9999));  // merit
    // Best clear time between 4 and 60 minutes, well under the 90-minute cap.
    WriteU32(r + 8, rng.Range(4 * 60 * kTicksPerSecond, 60 * 60 * kTicksPerSecond));
  }
}

void FillMusouModeScores(DemoRandom& rng) {
  for (std::uint32_t g = 0; g < kPlayable; ++g) {
    std::uint8_t* r = Image() + so::kMusouModeScores + 16 * g;
    if (!IsUnlocked(g) || !rng.Chance(50)) continue;
    WriteU32(r + 0, rng.Range(1, 12));
    WriteU32(r + 4, rng.Range(3000, 80000));
    WriteU32(r + 8, rng.Range(2000, 80000));
    // A whole musou campaign takes hours: 2 to 12.
    WriteU32(r + 12, rng.Range(2 * 3600 * kTicksPerSecond, 12 * 3600 * kTicksPerSecond));
  }
}

// The game's default rankings, then a few entries the player has bettered.
// Mode 0 ranks times ascending (faster is better); the others rank values
// descending (mode 5 counts time held out, the rest counts).
void FillChallengeRankings(DemoRandom& rng, const std::vector<std::uint32_t>& unlocked) {
  std::uint8_t* block = Image() + so::kChallengeScores;
  for (std::uint32_t m = 0; m < 6; ++m) {
    ResetChallengeRanking(m);
    const bool lowerIsBetter = m == 0;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> ranking;
    for (std::uint32_t r = 0; r < 10; ++r)
      ranking.emplace_back(block[10 * m + r], ReadU32(block + 60 + 40 * m + 4 * r));
    const std::uint32_t entries = rng.Range(1, 3);
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint32_t place = rng.Range(0, 6);
      // The new value beats the entry it displaces and at most ties the one
      // above it, so the ranking stays in order.
      const std::uint32_t beaten = ranking[place].second;
      const std::uint32_t above =
          place > 0 ? ranking[place - 1].second
                    : (lowerIsBetter ? beaten - beaten / 20 : beaten + beaten / 20);
      const std::uint32_t gap = lowerIsBetter ? beaten - above : above - beaten;
      if (gap == 0) continue;
      const std::uint32_t step = rng.Range(1, gap);
      const std::uint32_t value = lowerIsBetter ? beaten - step : beaten + step;
      ranking.insert(ranking.begin() + place, {U8(Pick(rng, unlocked)), value});
      ranking.pop_back();
    }
    for (std::uint32_t r = 0; r < 10; ++r) {
      block[10 * m + r] = ranking[r].first;
      WriteU32(block + 60 + 40 * m + 4 * r, ranking[r].second);
    }
  }
}

// ---- musou mode saves ------------------------------------------------------

void FillMusouSaves(DemoRandom& rng, const std::vector<std::uint32_t>& unlocked) {
  constexpr std::array<std::uint32_t, 5> kUsedSlots = {0, 1, 2, 5, 11};
  for (std::uint32_t s = 0; s < 100; ++s) {
    std::uint8_t* r = Image() + so::kMusouSaves + 112 * s;
    if (std::find(kUsedSlots.begin(), kUsedSlots.end(), s) == kUsedSlots.end()) {
      r[0] = kEmptySaveSlot;
      continue;
    }
    r[0] = U8(Pick(rng, unlocked));
    r[1] = U8(rng.Range(1, 8));   // stages cleared
    r[2] = U8(rng.Range(0, 86));  // last stage cleared
    r[3] = U8(rng.Range(0, 4));   // difficulty
    WriteU32(r + 4, rng.Next());  // the campaign's random seed
    WriteU32(r + 8, rng.Range(0, 255));
    // The rest of a slot is the campaign state the editor does not show;
    // a little of it is filled so the slot is not mostly zero.
    for (std::size_t i = 12; i < 112; ++i)
      if (rng.Chance(30)) r[i] = U8(rng.Next());
  }
}

// ---- Shura mode --------------------------------------------------------------

void FillShura(DemoRandom& rng, const std::vector<std::uint32_t>& unlocked) {
  std::uint8_t* img = Image();
  const std::uint32_t general = Pick(rng, unlocked);
  img[so::kShuraPresent] = 1;
  img[so::kShuraPresent + 1] = U8(general);

  // The Shura run starts the general afresh: its base record, without merit,
  // rank or knock-outs, carrying one or two of its weapons.
  std::uint8_t* r = img + so::kShuraGeneral;
  std::copy_n(GeneralRecord(general), kGeneralSize, r);
  WriteU16(r + 2, rng.Range(250, 400));
  WriteU16(r + 4, rng.Range(100, 200));
  r[6] = U8(rng.Range(30, 80));
  r[7] = U8(rng.Range(20, 70));
  WriteU16(r + 8, 0);
  r[10] = kLowestRank;
  std::fill(r + 11, r + 18, kNoItem);
  r[11] = U8(rng.Range(0, 9));
  const std::uint32_t level = rng.Range(2, 4);
  WriteWeapon(rng, r + so::kGeneralWeapons, general, level);
  WriteWeapon(rng, r + so::kGeneralWeapons + 16, general, level - 1);
  WriteEmptyWeapon(r + so::kGeneralWeapons + 32);
  WriteEmptyWeapon(r + so::kGeneralWeapons + 48);
  r[18] = 0;
  WriteU32(r + 84, 0);

  // Six companions: five generals other than the Shura general, one free slot.
  std::vector<std::uint32_t> companions;
  while (companions.size() < 5) {
    const std::uint32_t c = Pick(rng, unlocked);
    if (c != general && std::find(companions.begin(), companions.end(), c) == companions.end())
      companions.push_back(c);
  }
  for (std::uint32_t k = 0; k < 6; ++k) {
    std::uint8_t* b = img + so::kShuraBodyguards + 6 * k;
    if (k == 5) {
      b[0] = kNoShuraGeneral;
      continue;
    }
    b[0] = U8(companions[k]);
    b[1] = U8(rng.Range(0, 100));
    const std::uint32_t maxLife = rng.Range(300, 999);
    WriteU16(b + 2, rng.Range(maxLife / 3, maxLife));  // current life
    WriteU16(b + 4, maxLife);
  }
}

}  // namespace

bool BuildDemoSave(std::string& error) {
  std::fill_n(Image(), kSaveImageSize, std::uint8_t{0});

  DemoRandom itemRng(kSeedItems);
  const std::vector<std::uint8_t> held = FillItems(itemRng);

  DemoRandom generalRng(kSeedGenerals);
  for (std::uint32_t g = 0; g < kGeneralRecords; ++g) {
    if (IsUnlocked(g))
      FillGeneral(generalRng, g, held);
    else
      FillAbsentGeneral(g);
  }

  DemoRandom bodyguardRng(kSeedBodyguards);
  if (!FillBodyguards(bodyguardRng, error)) return false;

  const std::vector<std::uint32_t> unlocked = UnlockedGenerals();
  DemoRandom scoreRng(kSeedScores);
  FillFreeModeScores(scoreRng);
  FillMusouModeScores(scoreRng);
  FillChallengeRankings(scoreRng, unlocked);

  DemoRandom saveRng(kSeedSaves);
  FillMusouSaves(saveRng, unlocked);

  DemoRandom shuraRng(kSeedShura);
  FillShura(shuraRng, unlocked);
  return true;
}

bool WriteDemoSave(const std::filesystem::path& dir, std::string& error) {
  if (!BuildDemoSave(error)) return false;
  const std::filesystem::path target = dir / kDemoSaveFileName;
  SaveWriteReport report;
  if (!WriteSaveFile(target, kSaveFormatFile, &report)) {
    error = "cannot write " + target.string() + ": " + report.error;
    return false;
  }
  return true;
}

}  // namespace drennik::demo
