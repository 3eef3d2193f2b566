// The display texts behind the label tables: constant UTF-16 strings the list
// and the edit dialog show for the game's codes. LabelTables.cpp builds the
// numbered table objects over these arrays; several tables share one array
// with a smaller row count.
#pragma once

namespace drennik::labels {

// Table 0: every general and officer of the game (430 rows); rows 0..47 are
// the playable generals, so table 1 is the first 48 rows of this array.
extern const char16_t* const kPersonNames[430];
// Table 2: weapon names, four rows per weapon kind (levels 1..4), row 228 "无".
extern const char16_t* const kWeaponNames[229];
// Table 3: rank titles of a general.
extern const char16_t* const kRankTitles[47];
// Table 5: bodyguard weapon types.
extern const char16_t* const kBodyguardWeaponTypes[6];
// Table 6: costume colours.
extern const char16_t* const kCostumeColours[6];
// Table 7: bodyguard ability types.
extern const char16_t* const kAbilityTypes[4];
// Table 8: bodyguard attributes.
extern const char16_t* const kAttributes[5];
// Table 9: bodyguard titles.
extern const char16_t* const kBodyguardTitles[15];
// Table 10: weapon weight classes.
extern const char16_t* const kWeightClasses[3];
// Table 11: weapon grip types.
extern const char16_t* const kGripTypes[6];
// Table 12: items; rows 0..9 countable, 10..13 the four orbs, 39 "无".
extern const char16_t* const kItems[40];
// Table 13: the six item bonus stats.
extern const char16_t* const kBonusStats[6];
// Tables 14 and 15: the orbs ("无" last; table 15 is the first four rows).
extern const char16_t* const kOrbs[5];
// Table 16: the 48 playable generals, "新武将1".."新武将10", then "无".
extern const char16_t* const kShuraGenerals[59];
// Table 17: stage names, "battle-faction".
extern const char16_t* const kStages[87];
// Table 18: challenge modes.
extern const char16_t* const kChallengeModes[6];
// Table 19: motion package names.
extern const char16_t* const kMotionPackages[85];
// Table 20: motion descriptions, "XX-description" or "XX".
extern const char16_t* const kMotions[256];
// Table 21: "00".."FF".
extern const char16_t* const kHexBytes[256];
// Table 22: sound descriptions, "XX-description".
extern const char16_t* const kSounds[50];
// Table 23: effect descriptions, "XX-description" or "XX".
extern const char16_t* const kEffects[256];
// Table 24: horses, "X-name".
extern const char16_t* const kHorses[16];
// Table 25: items dropped by units, "XX-text".
extern const char16_t* const kDroppedItems[107];
// Table 26: the two flag texts.
extern const char16_t* const kFlags[2];
// Table 27: "00".."FF", a separate array with the same texts as table 21.
extern const char16_t* const kHexBytes2[256];
// Table 28: musou mode difficulties.
extern const char16_t* const kDifficulties[5];

}  // namespace drennik::labels
