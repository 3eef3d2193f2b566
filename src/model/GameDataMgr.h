// The data manager: the per-window state the record kinds need besides the
// process-wide buffers: the text charset, the text arena for formatted cells,
// the build of the attached game, which motion packages are shown, the label
// tables and the chosen battlefield.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "model/LabelTables.h"

namespace drennik {

inline constexpr int kMotionPackageCount = 85;
inline constexpr int kBattlefieldCount = 87;
inline constexpr int kGameVersionCount = 1;  // builds known; this value means "unknown"

class CGameDataMgrBase {
 public:
  static constexpr std::uint32_t kArenaCapacity = 262144;  // wide characters

  CGameDataMgrBase();
  virtual ~CGameDataMgrBase() = default;
  CGameDataMgrBase(const CGameDataMgrBase&) = delete;
  CGameDataMgrBase& operator=(const CGameDataMgrBase&) = delete;

  // Carves a text of `length` characters plus terminator out of the arena.
  // Returns null when it does not fit (the arena is left unchanged).
  char16_t* AllocateText(std::uint32_t length);
  // Gives back the most recent allocation (used when formatting into it failed).
  void UndoAllocation(std::uint32_t usedBefore) { arenaUsed_ = usedBefore; }
  // Forgets every text handed out; done each time a kind is shown.
  void ResetTextArena() { arenaUsed_ = 0; }
  std::uint32_t ArenaUsed() const { return arenaUsed_; }
  std::uint32_t ArenaCapacity() const { return kArenaCapacity; }

  int TextCharset = 0;

 private:
  std::unique_ptr<char16_t[]> arena_;
  std::uint32_t arenaUsed_ = 0;
};

class CGameDataMgr final : public CGameDataMgrBase {
 public:
  CGameDataMgr();

  int GameVersion = kGameVersionCount;  // unknown until a save is loaded or a game attached
  std::array<std::uint8_t, kMotionPackageCount> PackageShown;
  std::array<std::unique_ptr<StrArrayInfoBase>, kLabelTableSlots> LabelTables;
  bool LabelTablesBuilt = false;
  int CurrentBattlefield = -1;  // 0..86, or -1 for none
};

}  // namespace drennik
