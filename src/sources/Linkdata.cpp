#include "sources/Linkdata.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "model/ArchiveTables.h"
#include "model/Bytes.h"
#include "model/GameDataMgr.h"
#include "sources/LinkdataArchive.h"

namespace drennik {
namespace {

struct FixedTable {
  std::uint32_t entry;
  std::uint32_t entrySize;  // the size the entry must have
  std::uint8_t* (*table)();
  std::uint32_t bytes;  // how much of the entry the table holds
};

// In the order the tables are loaded and saved.
const FixedTable kFixedTables[] = {
    {kWeaponTableEntry, kWeaponTableEntrySize, &WeaponTable, kWeaponTableBytes},
    {kNpcGeneralEntry, kNpcGeneralTableBytes, &NpcGeneralTable, kNpcGeneralTableBytes},
    {kMoveEffectEntry, kMoveEffectTableBytes, &MoveEffectTable, kMoveEffectTableBytes},
};
// Export and import visit them in entry order.
constexpr std::uint32_t kFixedEntriesInOrder[] = {kNpcGeneralEntry, kWeaponTableEntry, kMoveEffectEntry};

constexpr std::uint32_t kBattlefieldLastEntry = kBattlefieldFirstEntry + kBattlefieldCount - 1;

bool OpenArchive(CKOEIFile_BIN_SM& a, const std::filesystem::path& path, ArchiveOpenMode mode) {
  if (!a.Open(path, mode)) return false;
  if (a.GetEntryCount() != kLinkdataEntryCount) {
    a.Close();
    return false;
  }
  return true;
}

// Reads a whole entry, or nothing when the data file does not hold it whole.
bool ReadWholeEntry(CKOEIFile_BIN_SM& a, std::uint32_t e, std::vector<std::uint8_t>& out) {
  out.assign(a.GetEntrySize(e), 0);
  if (out.empty() || !a.ReadEntryBytes(e, 0, out.data(), out.size())) {
    out.clear();
    return false;
  }
  return true;
}

void LoadPackage(CKOEIFile_BIN_SM& a, int j) {
  const std::uint32_t e = MotionPackageEntry(j);
  if (e >= a.GetEntryCount()) return;
  const std::uint32_t size = a.GetEntrySize(e);
  if (size < kAtkTableOffset) return;
  std::uint8_t header[kPackageHeaderSize];
  if (!a.ReadEntryBytes(e, 0, header, sizeof header)) return;
  const std::uint32_t loaded = PackageLoadedSize(header);
  // A header that claims more bytes than its entry holds is damaged: reading
  // that much would run into the next entry.
  if (loaded == 0 || loaded > size) return;
  MotionPackage& p = MotionPackageSlot(j);
  std::vector<std::uint8_t> bytes(loaded);
  if (!a.ReadEntryBytes(e, 0, bytes.data(), bytes.size())) return;
  p.bytes = std::move(bytes);
  p.entryOffset = a.GetEntryOffset(e);
}

void LoadBattlefield(CKOEIFile_BIN_SM& a, int b) {
  const std::uint32_t e = kBattlefieldFirstEntry + static_cast<std::uint32_t>(b);
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeEntry(a, e, bytes) || bytes.size() < 4 || ReadU32(bytes.data()) != 5) return;
  BattlefieldEntrySlot(b).bytes = std::move(bytes);
}

// Writes `n` bytes at the start of entry e, unless they would not fit in it.
void WriteIntoEntry(CKOEIFile_BIN_SM& a, std::uint32_t e, const std::uint8_t* bytes, std::size_t n,
                    LinkdataReport& report) {
  if (n > a.GetEntrySize(e)) {
    report.refused.push_back(e);
  } else if (n > 0 && !a.WriteEntryBytes(e, 0, bytes, n)) {
    report.failed.push_back(e);
  }
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

void ExportEntryTo(CKOEIFile_BIN_SM& a, std::uint32_t e, const std::filesystem::path& folder,
                   LinkdataReport& report) {
  const std::string name = LinkdataFileName(e);
  // An empty entry exports as an empty file; only a missing or unwritable
  // one is a failure.
  const bool copied = a.ExportEntry(e, folder, &name);
  std::error_code ec;
  const auto size = std::filesystem::file_size(folder / name, ec);
  if (!copied && (ec || size != 0 || a.GetEntrySize(e) != 0)) report.failed.push_back(e);
}

void ImportEntryFrom(CKOEIFile_BIN_SM& a, std::uint32_t e, const std::filesystem::path& folder,
                     LinkdataReport& report) {
  switch (a.ReplaceEntry(e, folder / LinkdataFileName(e))) {
    case CFileBase::ReplaceResult::Replaced:
    case CFileBase::ReplaceResult::NoSource:  // nothing to import for this entry
      break;
    case CFileBase::ReplaceResult::TooLong:
      report.refused.push_back(e);
      break;
    case CFileBase::ReplaceResult::Failed:
      report.failed.push_back(e);
      break;
  }
}

}  // namespace

std::string LinkdataFileName(std::uint32_t entry) { return "LINKDATA-" + std::to_string(entry) + ".bak"; }

std::filesystem::path LinkdataPathIn(const std::filesystem::path& gameFolder) {
  return gameFolder / "linkdata" / "LINKDATA.BIN";
}

bool LoadLinkdataTables(const std::filesystem::path& archive) {
  ClearLoadedArchiveEntries();
  CKOEIFile_BIN_SM a;
  if (!OpenArchive(a, archive, ArchiveOpenMode::ReadShared)) return false;
  for (int j = 0; j < kMotionPackageCount; ++j) LoadPackage(a, j);
  for (int b = 0; b < kBattlefieldCount; ++b) LoadBattlefield(a, b);
  for (const FixedTable& t : kFixedTables) {
    // Read into a scratch buffer so a short or damaged entry leaves the
    // table as it was.
    std::vector<std::uint8_t> bytes(t.bytes);
    if (a.GetEntrySize(t.entry) != t.entrySize || !a.ReadEntryBytes(t.entry, 0, bytes.data(), bytes.size())) {
      a.Close();
      return false;
    }
    std::copy(bytes.begin(), bytes.end(), t.table());
  }
  a.Close();
  return true;
}

bool SaveLinkdata(const std::filesystem::path& archive, LinkdataReport* reportOut) {
  LinkdataReport local;
  LinkdataReport& report = reportOut ? *reportOut : local;
  report = {};
  CKOEIFile_BIN_SM a;
  if (!OpenArchive(a, archive, ArchiveOpenMode::ReadWriteExclusive)) return false;

  for (int j = 0; j < kMotionPackageCount; ++j) {
    const MotionPackage& p = MotionPackageSlot(j);
    const std::uint32_t e = MotionPackageEntry(j);
    if (!p.loaded() || e >= a.GetEntryCount() || a.GetEntrySize(e) < kAtkTableOffset) continue;
    // The archive's own header says how long the package is; a header that
    // no longer describes a package (another program changed the archive)
    // is skipped.
    std::uint8_t header[kPackageHeaderSize];
    if (!a.ReadEntryBytes(e, 0, header, sizeof header)) continue;
    const std::uint32_t length = PackageLoadedSize(header);
    if (length == 0) continue;
    WriteIntoEntry(a, e, p.bytes.data(), std::min<std::size_t>(length, p.bytes.size()), report);
  }
  for (int b = 0; b < kBattlefieldCount; ++b) {
    const BattlefieldEntry& entry = BattlefieldEntrySlot(b);
    const std::uint32_t e = kBattlefieldFirstEntry + static_cast<std::uint32_t>(b);
    if (!entry.loaded() || a.GetEntrySize(e) == 0) continue;
    WriteIntoEntry(a, e, entry.bytes.data(), entry.bytes.size(), report);
  }
  for (const FixedTable& t : kFixedTables) {
    if (a.GetEntrySize(t.entry) != t.entrySize) {
      a.Close();
      return false;
    }
    WriteIntoEntry(a, t.entry, t.table(), t.bytes, report);
  }
  a.Close();
  return report.clean();
}

bool ExportLinkdata(const std::filesystem::path& archive, const std::filesystem::path& folder,
                    LinkdataReport* reportOut) {
  LinkdataReport local;
  LinkdataReport& report = reportOut ? *reportOut : local;
  report = {};
  CKOEIFile_BIN_SM a;
  if (!OpenArchive(a, archive, ArchiveOpenMode::ReadExclusive)) return false;
  for (std::uint32_t e = kBattlefieldFirstEntry; e <= kBattlefieldLastEntry; ++e) ExportEntryTo(a, e, folder, report);
  // Packages are exported as loaded: their loaded bytes, which may be fewer
  // than the entry holds.
  for (int j = 0; j < kMotionPackageCount; ++j) {
    const MotionPackage& p = MotionPackageSlot(j);
    const std::uint32_t e = MotionPackageEntry(j);
    if (p.loaded() && !WriteFile(folder / LinkdataFileName(e), p.bytes)) report.failed.push_back(e);
  }
  for (std::uint32_t e : kFixedEntriesInOrder) ExportEntryTo(a, e, folder, report);
  a.Close();
  return report.failed.empty();
}

bool ImportLinkdata(const std::filesystem::path& archive, const std::filesystem::path& folder,
                    LinkdataReport* reportOut) {
  LinkdataReport local;
  LinkdataReport& report = reportOut ? *reportOut : local;
  report = {};
  CKOEIFile_BIN_SM a;
  if (!OpenArchive(a, archive, ArchiveOpenMode::ReadWriteExclusive)) return false;
  for (std::uint32_t e = kBattlefieldFirstEntry; e <= kBattlefieldLastEntry; ++e) ImportEntryFrom(a, e, folder, report);
  for (int j = 0; j < kMotionPackageCount; ++j) ImportEntryFrom(a, MotionPackageEntry(j), folder, report);
  for (std::uint32_t e : kFixedEntriesInOrder) ImportEntryFrom(a, e, folder, report);
  a.Close();
  return report.clean();
}

}  // namespace drennik
