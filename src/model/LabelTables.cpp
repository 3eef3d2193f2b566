/*
 * Builds the numbered label tables on a data manager and answers lookups against them. Both
 * GetLabelTable and LookupLabel call EnsureLabelTables first, so no caller has to build the tables
 * itself. Most tables wrap a constant text array, and several share one array with fewer rows.
 * Each table records its widest entry in half-width columns.
 */
#include "model/LabelTables.h"

#include <algorithm>

#include "model/GameDataMgr.h"
#include "model/LabelTexts.h"
#include "model/SaveImage.h"

namespace drennik {

const char16_t kEmptyText[1] = {0};

// A null text has width 0. For u"A无", 'A' adds 1 and '无' adds 2, giving 3.
std::uint32_t DisplayLength(const char16_t* text) {
  std::uint32_t width = 0;
  if (!text) return 0;
  for (; *text; ++text) width += (*text < 0x80) ? 1 : 2;
  return width;
}

// The base gets -1 as a width placeholder. The loop then replaces it with the widest entry, which
// is 0 when count is 0.
StrArrayInfo_Ptr::StrArrayInfo_Ptr(const char16_t* const* texts, std::uint32_t count)
    : StrArrayInfoBase(count, -1), texts_(texts) {
  std::int32_t widest = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    widest = std::max(widest, static_cast<std::int32_t>(DisplayLength(GetLabelText(i))));
  TextWidth = widest;
}

const char16_t* StrArrayInfo_Ptr::GetLabelText(std::uint32_t index, std::uint32_t* outIndex) const {
  if (index >= count) return nullptr;
  if (outIndex) *outIndex = index;
  return texts_[index];
}

namespace {

// Rows default to the array length. A smaller count exposes only the leading rows: Table(kOrbs, 4)
// drops the trailing "无".
template <std::size_t N>
std::unique_ptr<StrArrayInfoBase> Table(const char16_t* const (&texts)[N], std::uint32_t rows = N) {
  return std::make_unique<StrArrayInfo_Ptr>(texts, rows);
}

}  // namespace

void EnsureLabelTables(CGameDataMgr& mgr) {
  // The built flag makes every later call return at once, so the tables are built only once per
  // manager.
  if (mgr.LabelTablesBuilt) return;
  using namespace labels;
  auto& t = mgr.LabelTables;
  t[kLabelPersons] = Table(kPersonNames);
  t[kLabelGenerals] = Table(kPersonNames, 48);
  t[kLabelWeapons] = Table(kWeaponNames);
  t[kLabelRankTitles] = Table(kRankTitles);
  // The width is fixed at 8 rather than measured, because the cached names change later without
  // the table being rebuilt.
  t[kLabelBodyguardNames] = std::make_unique<StrArrayInfo_Array<kBodyguardNameChars>>(
      BodyguardNameCache(), static_cast<std::uint32_t>(kBodyguardCount), 8);
  t[kLabelBodyguardWeapons] = Table(kBodyguardWeaponTypes);
  t[kLabelCostumeColours] = Table(kCostumeColours);
  t[kLabelAbilityTypes] = Table(kAbilityTypes);
  t[kLabelAttributes] = Table(kAttributes);
  t[kLabelBodyguardTitles] = Table(kBodyguardTitles);
  t[kLabelWeights] = Table(kWeightClasses);
  t[kLabelGripTypes] = Table(kGripTypes);
  t[kLabelItems] = Table(kItems);
  t[kLabelBonusStats] = Table(kBonusStats);
  t[kLabelOrbsWithNone] = Table(kOrbs);
  t[kLabelOrbs] = Table(kOrbs, 4);
  t[kLabelShuraGenerals] = Table(kShuraGenerals);
  t[kLabelStages] = Table(kStages);
  t[kLabelChallengeModes] = Table(kChallengeModes);
  t[kLabelMotionPackages] = Table(kMotionPackages);
  t[kLabelMotions] = Table(kMotions);
  t[kLabelHexByte] = Table(kHexBytes);
  t[kLabelSounds] = Table(kSounds);
  t[kLabelEffects] = Table(kEffects);
  t[kLabelHorses] = Table(kHorses);
  t[kLabelDroppedItems] = Table(kDroppedItems);
  t[kLabelFlag] = Table(kFlags);
  t[kLabelHexByte2] = Table(kHexBytes2);
  t[kLabelDifficulties] = Table(kDifficulties);
  mgr.LabelTablesBuilt = true;
}

const StrArrayInfoBase* GetLabelTable(CGameDataMgr& mgr, int table) {
  EnsureLabelTables(mgr);
  if (table < 0 || table >= kLabelTableSlots) return nullptr;
  return mgr.LabelTables[static_cast<std::size_t>(table)].get();
}

const char16_t* LookupLabel(CGameDataMgr& mgr, std::int64_t code, int table) {
  const StrArrayInfoBase* t = GetLabelTable(mgr, table);
  // Codes outside 0..0xFFFFFFFF yield the empty text instead of wrapping; for example, 0x100000000
  // would otherwise cast to row 0.
  if (!t || code < 0 || code > 0xFFFFFFFFll) return kEmptyText;
  const char16_t* text = t->GetLabelText(static_cast<std::uint32_t>(code));
  return text ? text : kEmptyText;
}

}  // namespace drennik
