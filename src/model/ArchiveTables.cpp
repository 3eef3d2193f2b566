/*
 * Holds the process-wide storage behind the archive tables and hands out pointers into it. Fixed
 * arrays hold the packages, the battlefields and the three static tables. Bounds-checked locators
 * turn a flat record number into a package and an offset inside that package's loaded bytes.
 * GetUnitTable walks a battlefield entry's sub-header to one of four counted tables, and returns a
 * view only when every offset and the count fit in the entry. Two one-record clipboards sit on top
 * of the locators, so copy and paste reach only records whose package is loaded.
 */
#include "model/ArchiveTables.h"

#include <algorithm>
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

// Splits the flat number n into package n / perPackage and index n % perPackage. For example, ATK
// record 300 with 106 per package is package 2, index 88, at 4128 + 32 * 88 = 6944. Null when the
// package is past the last one, or when the record's end passes the loaded bytes. An unloaded
// package has empty bytes, so it always gives null.
std::uint8_t* PackageRecord(std::uint32_t n, std::uint32_t perPackage, std::uint32_t tableOffset,
                            std::uint32_t recordSize) {
  const std::uint32_t j = n / perPackage;
  if (j >= kMotionPackageCount) return nullptr;
  MotionPackage& p = gPackages[j];
  const std::size_t start = tableOffset + static_cast<std::size_t>(recordSize) * (n % perPackage);
  if (start + recordSize > p.bytes.size()) return nullptr;
  return p.bytes.data() + start;
}

// Sized for the larger ATK record (32 bytes), so the same type also serves the 16-byte MOV
// clipboard. `filled` stays false until the first copy that locates its record.
struct RowClipboard {
  std::array<std::uint8_t, kAtkRecordSize> bytes{};
  bool filled = false;
};
RowClipboard gMovClipboard;
RowClipboard gAtkClipboard;

// The flag is set only after a record was found, so a failed copy leaves the earlier contents and
// flag as they were.
bool CopyRecord(RowClipboard& clip, const std::uint8_t* record, std::size_t size) {
  if (!record) return false;
  clip.filled = true;
  std::copy_n(record, size, clip.bytes.begin());
  return true;
}

// A paste before any copy, or onto a record that cannot be located, writes nothing.
bool PasteRecord(const RowClipboard& clip, std::uint8_t* record, std::size_t size) {
  if (!clip.filled || !record) return false;
  std::copy_n(clip.bytes.begin(), size, record);
  return true;
}

// With 85 packages this allows 85 * 256 = 21760 MOV and 85 * 106 = 9010 ATK record numbers, the
// same counts the kind table uses.
bool InRange(std::uint32_t n, std::uint32_t perPackage) { return n < kMotionPackageCount * perPackage; }

}  // namespace

// For example, slot 10 gives 347 + 20 = 367, slot 53 gives 453, slot 54 continues at 454, and slot
// 84 gives 346. A slot outside the package count gives 0xFFFFFFFF.
std::uint32_t MotionPackageEntry(int j) {
  // Slots 0..53 are every second entry from 347, 54..59 are 454..459, 60 is
  // 461, 61..83 are 463..485, and the last slot is 346.
  if (j < 0 || j >= kMotionPackageCount) return 0xFFFFFFFFu;
  const auto u = static_cast<std::uint32_t>(j);
  if (u <= 53) return 347 + 2 * u;
  if (u <= 59) return 454 + (u - 54);
  if (u == 60) return 461;
  if (u <= 83) return 463 + (u - 61);
  return 346;
}

// Reads the first 32 bytes at h, so the caller must supply at least that many. The ATK table
// offset word must match too, so a package whose ATK table sits elsewhere counts as not a motion
// package. For example, size words 0, 5000, 7000 give 5000.
std::uint32_t PackageLoadedSize(const std::uint8_t* h) {
  if (ReadU32(h) != kPackageMagic || ReadU32(h + 4) != kPackageVersion || ReadU32(h + 12) != kPackageHeaderSize ||
      ReadU32(h + 16) != kAtkTableOffset)
    return 0;
  for (std::size_t at : {20u, 24u, 28u})
    if (const std::uint32_t size = ReadU32(h + at)) return size;
  return 0;
}

// The range check runs first, and && skips the copy when it fails, so an out-of-range n never
// touches the clipboard.
bool CopyMotionRecord(std::uint32_t n) {
  return InRange(n, kMovPerPackage) && CopyRecord(gMovClipboard, MotionRecord(n), kMovRecordSize);
}
bool PasteMotionRecord(std::uint32_t n) {
  return InRange(n, kMovPerPackage) && PasteRecord(gMovClipboard, MotionRecord(n), kMovRecordSize);
}
bool CopyAttackRecord(std::uint32_t n) {
  return InRange(n, kAtkPerPackage) && CopyRecord(gAtkClipboard, AttackRecord(n), kAtkRecordSize);
}
bool PasteAttackRecord(std::uint32_t n) {
  return InRange(n, kAtkPerPackage) && PasteRecord(gAtkClipboard, AttackRecord(n), kAtkRecordSize);
}
bool MotionClipboardFilled() { return gMovClipboard.filled; }
bool AttackClipboardFilled() { return gAtkClipboard.filled; }

// at() throws std::out_of_range for a slot outside the arrays, unlike the record locators, which
// return null.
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

// The word at 4 gives the sub-header offset h. The word at h + 328 + 4t gives table t's offset,
// relative to h. The table opens with a u32 count, followed by that many 16-byte records. For
// example, with h = 100 and t = 2 the offset word sits at 436; if it holds 600, the count is at
// 700 and the records at 704. The sums are kept in 64 bits so 32-bit words cannot wrap before they
// are compared with the size.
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
  // The subtraction cannot wrap, because table + 4 <= size was checked just above.
  if (static_cast<std::uint64_t>(count) * kUnitRecordSize > size - table - 4) return {};
  return {e.data() + table + 4, count};
}

// The name number is the first u16 of the 22-byte record. The table is static, so before it is
// loaded every valid code reads 0, not -1.
std::int32_t NpcNameNumber(std::uint32_t c) {
  if (c >= kNpcGeneralRecords) return -1;
  return ReadU16(gNpcGeneralTable.data() + static_cast<std::size_t>(c) * kNpcGeneralRecordSize);
}

// Assigning default values frees each buffer and resets entryOffset to 0.
void ClearLoadedArchiveEntries() {
  for (auto& p : gPackages) p = MotionPackage{};
  for (auto& b : gBattlefields) b = BattlefieldEntry{};
}

}  // namespace drennik
