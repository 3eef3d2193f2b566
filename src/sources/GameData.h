// The game's data in its memory: which build is running, where the save data,
// the battlefield block and the change stamp live, and moving them between
// the game and the editor's buffers.
#pragma once

#include <cstdint>

#include "sources/GameProcess.h"

namespace drennik {

class CGameDataMgr;

// Every known build keeps this dword of its executable's header at the same
// address; the second probe tells the builds apart.
inline constexpr GameAddress kFirstProbeAddress = 0x400080;

struct GameVersionRow {
  std::uint32_t firstProbe;
  GameAddress secondProbeAddress;
  std::uint32_t secondProbe;
  int build;
};

struct GameAddresses {
  GameAddress saveData;     // 46000 bytes, laid out like save.dat
  GameAddress battlefield;  // 90112 bytes, 128 records of 704
  GameAddress changeStamp;  // moves whenever the game changes its save data
};

// The addresses of a build, or null for an unknown one.
const GameAddresses* GameAddressesFor(int gameVersion);
bool IsKnownFirstProbe(std::uint32_t value);

// The build of the attached game, or kGameVersionCount when unknown (or
// when the probes cannot be read).
int DetectGameVersion(CMemOp& mem);

enum class GameReadResult {
  NotAttached,  // nothing read
  Unchanged,    // the stamp had not moved: the buffers are as they were
  Read,         // both regions read, the stamp stored
  Failed,       // a read failed: the buffers are as they were
};

// Refreshes the save image and the battlefield block from the game when its
// change stamp differs from LastChangeStamp, and always the first time after
// an attach. Both regions are read into scratch buffers first; the editor's
// buffers change only when every byte arrived. The stamp stored is the one
// read before the data, so a change made while we read is seen next time.
GameReadResult ReadGameData(CMemOp& mem, CGameDataMgr& mgr);

// Writes the save image, then the battlefield block, into the game. False
// when not attached, the build is unknown, or a write failed.
bool WriteGameData(CMemOp& mem, const CGameDataMgr& mgr);

// Whether the game's stamp differs from LastChangeStamp. A stamp that cannot
// be read counts as changed, so nothing is written over unknown data.
bool GameChangedOutside(CMemOp& mem, const CGameDataMgr& mgr);

// Reads the game's stamp into LastChangeStamp. False when it cannot be read.
bool StoreChangeStamp(CMemOp& mem, const CGameDataMgr& mgr);

enum class GameSaveResult {
  Written,         // both regions written, the stamp stored
  Exited,          // the game has ended: nothing written
  ChangedOutside,  // the game changed its data since we read it: nothing written
  Failed,          // a write failed (part of the data may have reached the game)
};

// Saving to the game: only while it runs and only when its change stamp has
// not moved since the editor read it, so the editor never overwrites data
// the game changed meanwhile.
GameSaveResult SaveToGame(CMemOp& mem, const CGameDataMgr& mgr);

}  // namespace drennik
