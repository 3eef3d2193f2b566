#include "model/ArchiveTables.h"

#include <array>

#include "model/Bytes.h"
#include "model/GameDataMgr.h"

namespace drennik {
namespace {

std::array<MotionPackage, kMotionPackageCount> gPackages;
std::array<BattlefieldEntry, kBattlefieldCount> gBattlefields;
std::array<std::uint8_t, kWeaponTableBytes> gWeaponTable{};
std::array<std::uint8_t, kNpcGeneralTableBytes> gNpcGeneralTable{};
std::array<std::uint8_t, kMoveEffectTableBytes> gMoveEffectTable{};

// Offset of the sub-header word and of the four unit table offsets in it.
constexpr std::size_t kSubHeaderWord = 4;
constexpr std::size_t kUnitTableOffsets = 328;

std::uint8_t* PackageRecord(std::uint32_t n, std::uint32_t perPackage, std::uint32_t tableOffset,
                            std::uint32_t recordSize) {
  const std::uint32_t j = n / perPackage;
  if (j >= kMotionPackageCount) return nullptr;
  MotionPackage& p = gPackages[j];
  const std::size_t start = tableOffset + static_cast<std::size_t>(recordSize) * (n % perPackage);
  if (start + recordSize > p.bytes.size()) return nullptr;
  return p.bytes.data() + start;
}

}  // namespace

MotionPackage& MotionPackageSlot(int j) { return gPackages.at(static_cast<std::size_t>(j)); }
BattlefieldEntry& BattlefieldEntrySlot(int b) { return gBattlefields.at(static_cast<std::size_t>(b)); }
std::uint8_t* WeaponTable() { return gWeaponTable.data(); }
std::uint8_t* NpcGeneralTable() { return gNpcGeneralTable.data(); }
std::uint8_t* MoveEffectTable() { return gMoveEffectTable.data(); }

std::uint8_t* MotionRecord(std::uint32_t n) {
  return PackageRecord(n, kMovPerPackage, kMovTableOffset, kMovRecordSize);
}
std::uint8_t* AttackRecord(std::uint32_t n) {
  return PackageRecord(n, kAtkPerPackage, kAtkTableOffset, kAtkRecordSize);
}

UnitTableView GetUnitTable(int b, int t) {
  if (b < 0 || b >= kBattlefieldCount || t < 0 || t > 3) return {};
  std::vector<std::uint8_t>& e = gBattlefields[static_cast<std::size_t>(b)].bytes;
  const std::uint64_t size = e.size();
  if (size < kSubHeaderWord + 4) return {};
  const std::uint64_t h = ReadU32(e.data() + kSubHeaderWord);
  const std::uint64_t slot = h + kUnitTableOffsets + 4ull * static_cast<unsigned>(t);
  if (slot + 4 > size) return {};
  const std::uint64_t table = h + ReadU32(e.data() + slot);
  if (table + 4 > size) return {};
  const std::uint32_t count = ReadU32(e.data() + table);
  if (static_cast<std::uint64_t>(count) * kUnitRecordSize > size - table - 4) return {};
  return {e.data() + table + 4, count};
}

std::int32_t NpcNameNumber(std::uint32_t c) {
  if (c >= kNpcGeneralRecords) return -1;
  return ReadU16(gNpcGeneralTable.data() + static_cast<std::size_t>(c) * kNpcGeneralRecordSize);
}

void ClearLoadedArchiveEntries() {
  for (auto& p : gPackages) p = MotionPackage{};
  for (auto& b : gBattlefields) b = BattlefieldEntry{};
}

}  // namespace drennik
