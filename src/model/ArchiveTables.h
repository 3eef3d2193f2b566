// The tables read from the game's data archive (linkdata/LINKDATA.BIN): the
// 85 motion packages (MOV and ATK records), the 87 battlefield entries with
// their unit tables, and three fixed tables (weapons, NPC generals, move
// effects). Process-wide; the packages and battlefields are owned buffers that
// a load replaces, the fixed tables are static and zero until loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drennik {

inline constexpr std::uint32_t kMovRecordSize = 16;
inline constexpr std::uint32_t kAtkRecordSize = 32;
inline constexpr std::uint32_t kMovPerPackage = 256;
inline constexpr std::uint32_t kAtkPerPackage = 106;
inline constexpr std::uint32_t kMovTableOffset = 32;
inline constexpr std::uint32_t kAtkTableOffset = 4128;

inline constexpr std::uint32_t kWeaponTableRecords = 228;
inline constexpr std::uint32_t kWeaponTableBytes = 228 * 16;  // 3648
inline constexpr std::uint32_t kNpcGeneralRecords = 895;
inline constexpr std::uint32_t kNpcGeneralRecordSize = 22;
inline constexpr std::uint32_t kNpcGeneralTableBytes = 895 * 22;  // 19690
inline constexpr std::uint32_t kMoveEffectRecords = 256;
inline constexpr std::uint32_t kMoveEffectTableBytes = 256 * 48;  // 12288
inline constexpr std::uint32_t kUnitRecordSize = 16;

// Where the tables live in LINKDATA.BIN (entry numbers).
inline constexpr std::uint32_t kBattlefieldFirstEntry = 26;  // battlefield b is entry 26 + b
inline constexpr std::uint32_t kNpcGeneralEntry = 2093;      // 19690 bytes
inline constexpr std::uint32_t kWeaponTableEntry = 2096;     // 3712 bytes, the first 3648 used
inline constexpr std::uint32_t kMoveEffectEntry = 2100;      // 12288 bytes
inline constexpr std::uint32_t kWeaponTableEntrySize = 3712;
// Archive entry of motion package slot j (slot j is also row j of the motion
// package names).
std::uint32_t MotionPackageEntry(int j);

// A motion package entry starts with this 32-byte header.
inline constexpr std::uint32_t kPackageMagic = 0x304B5042;  // "BPK0"
inline constexpr std::uint32_t kPackageVersion = 5;
inline constexpr std::uint32_t kPackageHeaderSize = 32;
// The loaded size of a package: the first non-zero of the size words at 20,
// 24 and 28, or 0 when the header does not describe a motion package.
std::uint32_t PackageLoadedSize(const std::uint8_t* header32);

struct MotionPackage {
  std::vector<std::uint8_t> bytes;  // the loaded size of the package; empty = not loaded
  std::uint64_t entryOffset = 0;    // where the entry starts in LINKDATA.BIN
  bool loaded() const { return !bytes.empty(); }
};

struct BattlefieldEntry {
  std::vector<std::uint8_t> bytes;  // the whole entry; empty = not loaded
  bool loaded() const { return !bytes.empty(); }
};

// One unit table of a battlefield, checked against the entry's bytes: `count`
// records of 16 bytes start at `records`. A table whose offsets or count do
// not fit inside the entry is reported as absent (records null, count 0).
struct UnitTableView {
  std::uint8_t* records = nullptr;
  std::uint32_t count = 0;
  bool present() const { return records != nullptr; }
};

MotionPackage& MotionPackageSlot(int j);          // j = 0..84
BattlefieldEntry& BattlefieldEntrySlot(int b);    // b = 0..86
std::uint8_t* WeaponTable();                       // 3648 bytes
std::uint8_t* NpcGeneralTable();                   // 19690 bytes
std::uint8_t* MoveEffectTable();                   // 12288 bytes

// Record n of kind 13/14, or null when its package is not loaded or the
// loaded bytes do not reach the whole record.
std::uint8_t* MotionRecord(std::uint32_t n);
std::uint8_t* AttackRecord(std::uint32_t n);

// Unit table t (0 ally units, 1 ally unit info, 2 enemy units, 3 enemy unit
// info) of battlefield b; absent when b is not 0..86 or not loaded.
UnitTableView GetUnitTable(int b, int t);

// The name number (row of the persons label table) of NPC general code c, or
// -1 when c is not a valid code.
std::int32_t NpcNameNumber(std::uint32_t c);

// Row clipboards of the MOV and ATK lists: one whole record each, kept until
// the next copy of the same kind. Copy and paste do nothing for a record that
// cannot be located.
bool CopyMotionRecord(std::uint32_t n);
bool PasteMotionRecord(std::uint32_t n);
bool CopyAttackRecord(std::uint32_t n);
bool PasteAttackRecord(std::uint32_t n);
bool MotionClipboardFilled();
bool AttackClipboardFilled();

// Drops every package and battlefield entry (the fixed tables keep their bytes).
void ClearLoadedArchiveEntries();

}  // namespace drennik
