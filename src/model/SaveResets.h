// Resets that write whole records of the save image at once: a general back
// to a fresh state, weapons raised to their fourth level, and a challenge
// mode's ranking back to the game's default entries.
#pragma once

#include <cstdint>

namespace drennik {

inline constexpr std::uint32_t kPlayableGenerals = 48;

// General record g (below 48) of kind 1 reset to its starting stats, rank,
// equipment and one level-1 weapon. Other records are left alone (false).
bool InitialiseGeneral(std::uint32_t g);

// Weapon record n of kind 2 (below 192, the weapons of generals 0..47)
// replaced with its general's level-4 weapon. Other records: false.
bool RaiseWeaponToLevel4(std::uint32_t n);

// Challenge mode m (0..5) ranking back to the game's defaults: ten generals
// and ten record values. False for m above 5.
bool ResetChallengeRanking(std::uint32_t m);

}  // namespace drennik
