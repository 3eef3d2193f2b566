// The six memory patches: switches that rewrite a few bytes of the running
// game's code. Each site holds the game's own bytes (unpatched) or ours
// (patched); anything else means another build or another program changed
// it, and the patch refuses to touch it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sources/GameProcess.h"

namespace drennik {

inline constexpr int kPatchCount = 6;
inline constexpr std::size_t kMaxPatchSite = 20;  // no site is longer

struct PatchSite {
  GameAddress address;
  std::vector<std::uint8_t> unpatched;
  std::vector<std::uint8_t> patched;
};

struct PatchRow {
  std::uint32_t command;    // the menu command that toggles it
  const char16_t* menuText;
  bool usesCave;            // "体力不减" jumps into a block of our code
};

// The six rows in their fixed order (also the order of the settings file).
std::span<const PatchRow> PatchTable();
// Row of a command id, or -1.
int PatchRowOf(std::uint32_t command);
// The sites of a row for a build, in the order they are written; empty for
// an unknown build.
std::vector<PatchSite> PatchSites(int row, int gameVersion);

// The 48-byte block "体力不减" writes at the cave, with its four relative
// fields filled in for the build; empty for an unknown build.
std::vector<std::uint8_t> PatchCave(int gameVersion);
GameAddress PatchCaveAddress(int gameVersion);

// Writes the patched (apply) or unpatched bytes at a site, when the site
// holds one of the two now. False when the address is 0, the site cannot be
// read, holds foreign bytes, or the write fails.
bool PatchBytes(CMemOp& mem, GameAddress site, const std::uint8_t* patched, const std::uint8_t* unpatched,
                std::size_t n, bool apply);

// Applies or undoes row `row`: false when the game is not attached or has
// exited, the build is unknown, or a site failed (sites before it keep
// their new bytes). The cave is written first, for undo as well.
bool ApplyPatchRow(CMemOp& mem, int gameVersion, int row, bool apply);

enum class SiteState { Unpatched, Patched, Foreign, Unreadable };
SiteState ReadSiteState(CMemOp& mem, const PatchSite& site);

}  // namespace drennik
