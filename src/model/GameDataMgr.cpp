/*
 * Sets up each manager's fixed text arena and starts with every motion package shown.
 */
#include "model/GameDataMgr.h"

namespace drennik {

CGameDataMgrBase::CGameDataMgrBase() : arena_(new char16_t[kArenaCapacity]) {}

char16_t* CGameDataMgrBase::AllocateText(std::uint32_t length) {
  const std::uint64_t need = static_cast<std::uint64_t>(length) + 1;
  // Adds the terminator and compares in 64 bits, so a huge length cannot wrap.
  if (need > kArenaCapacity - arenaUsed_) return nullptr;
  char16_t* text = arena_.get() + arenaUsed_;
  arenaUsed_ += static_cast<std::uint32_t>(need);
  return text;
}

CGameDataMgr::CGameDataMgr() { PackageShown.fill(1); }

}  // namespace drennik
