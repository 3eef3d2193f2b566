#include "patches/Patches.h"

#include <algorithm>
#include <cstring>

#include "model/Bytes.h"
#include "model/GameDataMgr.h"

namespace drennik {
namespace {

const PatchRow kPatchRows[kPatchCount] = {
    {32884, u"无限存档", false},
    {32893, u"体力不减", true},
    {32912, u"无双不减", false},
    {33021, u"全关卡五星", false},
    {33022, u"NPC斩杀总大将", false},
    {32902, u"修罗难度掉血补丁", false},
};

// Build 0.
constexpr GameAddress kLifeSite = 0x422E3C;       // the instruction the cave takes over
constexpr GameAddress kCaveAddress = 0xA2C000;
constexpr GameAddress kCaveCallTarget = 0x52CFB0;  // a routine of the game the cave calls
constexpr std::size_t kJumpLength = 5;

// A 32-bit relative field: target minus the address of the byte after it.
std::uint32_t Relative(GameAddress target, GameAddress fieldAddress) { return target - (fieldAddress + 4); }

std::vector<PatchSite> Build0Sites(int row) {
  using B = std::vector<std::uint8_t>;
  switch (row) {
    case 0:
      return {{0x47D492, B{0x33, 0xC9}, B{0x33, 0xC0}}};
    case 1: {
      B jump(kJumpLength);
      jump[0] = 0xE9;  // jmp cave
      WriteU32(jump.data() + 1, Relative(kCaveAddress, kLifeSite + 1));
      return {{kLifeSite, B{0x0F, 0xBF, 0x4C, 0x24, 0x0C}, jump}};
    }
    case 2:
      return {{0x424955, B{0x03, 0xD8}, B(2, 0x90)},
              {0x427A80, B{0x66, 0x89, 0x82, 0x78, 0x02, 0x00, 0x00}, B(7, 0x90)},
              {0x427B2C, B{0x66, 0x89, 0x88, 0x78, 0x02, 0x00, 0x00}, B(7, 0x90)}};
    case 3:
      return {{0x4E20A7, B{0x83, 0xF8, 0x30, 0x0F, 0xB6, 0x0D}, B{0xB8, 0x04, 0x00, 0x00, 0x00, 0xC3}}};
    case 4:
      return {{0x44C44C, B{0x7D, 0x7A}, B{0xEB, 0x7A}}};
    case 5:
      return {{0x59808F, B{0x74, 0x05}, B{0xEB, 0x05}},
              {0x5151D8, B{0x74, 0x07}, B{0xEB, 0x07}},
              {0x518C7F, B{0x74, 0x21}, B{0xEB, 0x21}},
              {0x5958F0, B{0x74, 0x05}, B{0xEB, 0x05}}};
    default:
      return {};
  }
}

}  // namespace

std::span<const PatchRow> PatchTable() { return kPatchRows; }

int PatchRowOf(std::uint32_t command) {
  for (int i = 0; i < kPatchCount; ++i)
    if (kPatchRows[i].command == command) return i;
  return -1;
}

std::vector<PatchSite> PatchSites(int row, int gameVersion) {
  if (gameVersion != 0) return {};
  return Build0Sites(row);
}

GameAddress PatchCaveAddress(int gameVersion) { return gameVersion == 0 ? kCaveAddress : 0; }

std::vector<std::uint8_t> PatchCave(int gameVersion) {
  if (gameVersion != 0) return {};
  // The replaced instruction, then: if the value is not negative go back;
  // otherwise ask the game's routine about the unit and, when it says so,
  // clear the value before going back.
  std::vector<std::uint8_t> c = {
      0x0F, 0xBF, 0x4C, 0x24, 0x0C,        // 0: movsx ecx, word [esp+0C]
      0x85, 0xC9,                          // 5: test ecx, ecx
      0x0F, 0x8D, 0, 0, 0, 0,              // 7: jge back
      0x51, 0x50,                          // 13: push ecx; push eax
      0x0F, 0xB6, 0x86, 0x0E, 0x02, 0x00, 0x00,  // 15: movzx eax, byte [esi+20E]
      0x50,                                // 22: push eax
      0xE8, 0, 0, 0, 0,                    // 23: call routine
      0x83, 0xC4, 0x04, 0x85, 0xC0, 0x58, 0x59,  // 28: add esp,4; test eax,eax; pop eax; pop ecx
      0x0F, 0x84, 0, 0, 0, 0,              // 35: je back
      0x33, 0xC9,                          // 41: xor ecx, ecx
      0xE9, 0, 0, 0, 0,                    // 43: jmp back
  };
  const GameAddress back = kLifeSite + kJumpLength;
  WriteU32(c.data() + 9, Relative(back, kCaveAddress + 9));
  WriteU32(c.data() + 24, Relative(kCaveCallTarget, kCaveAddress + 24));
  WriteU32(c.data() + 37, Relative(back, kCaveAddress + 37));
  WriteU32(c.data() + 44, Relative(back, kCaveAddress + 44));
  return c;
}

bool PatchBytes(CMemOp& mem, GameAddress site, const std::uint8_t* patched, const std::uint8_t* unpatched,
                std::size_t n, bool apply) {
  if (site == 0 || n == 0 || n > kMaxPatchSite) return false;
  std::uint8_t current[kMaxPatchSite];
  if (!mem.ReadRange(site, current, n)) return false;
  if (std::memcmp(current, patched, n) != 0 && std::memcmp(current, unpatched, n) != 0) return false;
  return mem.WriteRange(site, apply ? patched : unpatched, n);
}

bool ApplyPatchRow(CMemOp& mem, int gameVersion, int row, bool apply) {
  if (!mem.IsOpen() || mem.GameHasExited()) return false;
  if (gameVersion < 0 || gameVersion >= kGameVersionCount || row < 0 || row >= kPatchCount) return false;
  if (kPatchRows[row].usesCave) {
    const std::vector<std::uint8_t> cave = PatchCave(gameVersion);
    if (!mem.WriteRange(PatchCaveAddress(gameVersion), cave.data(), cave.size())) return false;
  }
  for (const PatchSite& s : PatchSites(row, gameVersion))
    if (!PatchBytes(mem, s.address, s.patched.data(), s.unpatched.data(), s.patched.size(), apply)) return false;
  return true;
}

SiteState ReadSiteState(CMemOp& mem, const PatchSite& site) {
  std::uint8_t current[kMaxPatchSite];
  const std::size_t n = site.patched.size();
  if (!mem.ReadRange(site.address, current, n)) return SiteState::Unreadable;
  if (std::equal(current, current + n, site.patched.begin())) return SiteState::Patched;
  if (std::equal(current, current + n, site.unpatched.begin())) return SiteState::Unpatched;
  return SiteState::Foreign;
}

}  // namespace drennik
