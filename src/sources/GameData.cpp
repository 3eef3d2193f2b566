/*
 * Finds which game build is running from two probe dwords, maps that build to the addresses of the
 * save data, the battlefield block and the change stamp, and copies both regions between the
 * game's memory and the editor's buffers. Reading and saving share LastChangeStamp. A read stores
 * the stamp it saw before the data. A save first checks that the game's stamp still equals it,
 * then writes both regions and stores the stamp again. Every function after DetectGameVersion
 * looks up its addresses through mgr.GameVersion, and a value outside the table makes it report
 * failure.
 */
#include "sources/GameData.h"

#include <algorithm>
#include <vector>

#include "model/Bytes.h"
#include "model/DataKinds.h"
#include "model/GameDataMgr.h"
#include "model/SaveImage.h"

namespace drennik {
namespace {

// Each row's build is the index of that build's entry in kGameAddresses, so the two tables must
// keep the same order.
constexpr GameVersionRow kGameVersions[kGameVersionCount] = {
    {0x14F51DC9, 0x400120, 0x448400BA, 0},
};

constexpr GameAddresses kGameAddresses[kGameVersionCount] = {
    {0x7A8E00, 0x6FA890, 0x75DC54},
};

// The game's dwords are little-endian whatever the editor runs on.
bool ReadDword(CMemOp& mem, GameAddress address, std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (!mem.ReadRange(address, bytes, sizeof bytes)) return false;
  value = ReadU32(bytes);
  return true;
}

bool ReadStamp(CMemOp& mem, const GameAddresses& at, std::int32_t& stamp) {
  std::uint32_t value = 0;
  if (!ReadDword(mem, at.changeStamp, value)) return false;
  stamp = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

const GameAddresses* GameAddressesFor(int gameVersion) {
  if (gameVersion < 0 || gameVersion >= kGameVersionCount) return nullptr;
  return &kGameAddresses[gameVersion];
}

bool IsKnownFirstProbe(std::uint32_t value) {
  return std::any_of(std::begin(kGameVersions), std::end(kGameVersions),
                     [value](const GameVersionRow& r) { return r.firstProbe == value; });
}

int DetectGameVersion(CMemOp& mem) {
  std::uint32_t first = 0;
  // An unreadable first probe is reported the same way as an unknown build.
  if (!ReadDword(mem, kFirstProbeAddress, first)) return kGameVersionCount;
  for (const GameVersionRow& row : kGameVersions) {
    if (first != row.firstProbe) continue;
    std::uint32_t second = 0;
    // A failed second read only skips this row, so a later row with the same first probe can still
    // match.
    if (ReadDword(mem, row.secondProbeAddress, second) && second == row.secondProbe) return row.build;
  }
  return kGameVersionCount;
}

GameReadResult ReadGameData(CMemOp& mem, CGameDataMgr& mgr) {
  const GameAddresses* at = GameAddressesFor(mgr.GameVersion);
  if (!mem.IsOpen() || !at) return GameReadResult::NotAttached;
  std::int32_t stamp = 0;
  if (!ReadStamp(mem, *at, stamp)) return GameReadResult::Failed;
  // After an attach, NeedsFirstRead forces a full read even when the stamp happens to equal the
  // one stored earlier.
  if (!mem.NeedsFirstRead() && stamp == LastChangeStamp()) return GameReadResult::Unchanged;
  std::vector<std::uint8_t> save(kSaveImageSize), battlefield(kBattlefieldInfoSize);
  if (!mem.ReadRange(at->saveData, save.data(), save.size()) ||
      !mem.ReadRange(at->battlefield, battlefield.data(), battlefield.size()))
    return GameReadResult::Failed;
  // The copies run only after both reads succeeded, so a failure never leaves one region new and
  // the other old.
  std::copy(save.begin(), save.end(), SaveImage());
  std::copy(battlefield.begin(), battlefield.end(), BattlefieldInfoBlock());
  LastChangeStamp() = stamp;
  mem.MarkDataRead();
  // This runs only once the new bytes are in the save image.
  DecodeBodyguardNames(mgr.TextCharset);
  return GameReadResult::Read;
}

bool WriteGameData(CMemOp& mem, const CGameDataMgr& mgr) {
  const GameAddresses* at = GameAddressesFor(mgr.GameVersion);
  if (!mem.IsOpen() || !at) return false;
  // The save image goes first, so if the battlefield write fails, the save data has already
  // reached the game.
  return mem.WriteRange(at->saveData, SaveImage(), kSaveImageSize) &&
         mem.WriteRange(at->battlefield, BattlefieldInfoBlock(), kBattlefieldInfoSize);
}

bool GameChangedOutside(CMemOp& mem, const CGameDataMgr& mgr) {
  const GameAddresses* at = GameAddressesFor(mgr.GameVersion);
  std::int32_t stamp = 0;
  // A build with no addresses also counts as changed.
  if (!at || !ReadStamp(mem, *at, stamp)) return true;
  return stamp != LastChangeStamp();
}

bool StoreChangeStamp(CMemOp& mem, const CGameDataMgr& mgr) {
  const GameAddresses* at = GameAddressesFor(mgr.GameVersion);
  std::int32_t stamp = 0;
  if (!at || !ReadStamp(mem, *at, stamp)) return false;
  LastChangeStamp() = stamp;
  return true;
}

GameSaveResult SaveToGame(CMemOp& mem, const CGameDataMgr& mgr) {
  if (mem.GameHasExited()) return GameSaveResult::Exited;
  if (GameChangedOutside(mem, mgr)) return GameSaveResult::ChangedOutside;
  if (!WriteGameData(mem, mgr)) return GameSaveResult::Failed;
  // The result is ignored because the data is already in the game, so the call reports Written
  // either way.
  StoreChangeStamp(mem, mgr);
  return GameSaveResult::Written;
}

}  // namespace drennik
