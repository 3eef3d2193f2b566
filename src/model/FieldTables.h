// The field tables of every record family, indexed by FieldId. Kinds that
// share a record layout share a table (generals 1 and 6, weapons 2 and 7,
// unit placements 18 and 20, unit info 19 and 21).
#pragma once

#include <cstdint>
#include <span>

#include "model/FieldDesc.h"

namespace drennik::field_tables {

// Save-file families.
// Kind 0 has no list and sparse FieldIds (1000..1038, 1100..1105); null for
// any other FieldId. Its "record" is the whole save image.
const FieldDesc* ItemField(std::uint32_t f);
std::span<const FieldDesc> General();         // kinds 1, 6
std::span<const FieldDesc> Weapon();          // kinds 2, 7
std::span<const FieldDesc> Bodyguard();       // kind 3
std::span<const FieldDesc> ShuraGlobal();     // kind 5
std::span<const FieldDesc> ShuraBodyguard();  // kind 8
std::span<const FieldDesc> FreeModeScore();   // kind 9
std::span<const FieldDesc> MusouModeScore();  // kind 10
std::span<const FieldDesc> ChallengeScore();  // kind 11 (no header texts)
std::span<const FieldDesc> MusouSave();       // kind 12

// Archive and game-memory families.
std::span<const FieldDesc> Motion();              // kind 13
std::span<const FieldDesc> Attack();              // kind 14
std::span<const FieldDesc> WeaponTable();         // kind 15
std::span<const FieldDesc> NpcGeneral();          // kind 16
std::span<const FieldDesc> MoveEffect();          // kind 17
std::span<const FieldDesc> UnitPlacement();       // kinds 18, 20
std::span<const FieldDesc> UnitInfo();            // kinds 19, 21
std::span<const FieldDesc> BattlefieldGeneral();  // kind 22

}  // namespace drennik::field_tables
