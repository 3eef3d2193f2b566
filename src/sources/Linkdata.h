// Loading the archive tables from LINKDATA.BIN, writing them back in place,
// and exporting / importing archive entries as LINKDATA-<entry>.bak files.
//
// Nothing here ever writes outside an existing entry: a package, table or
// import file longer than the entry it would go into is refused and named in
// the report, and the rest of the operation goes on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace drennik {

// Entries an operation could not handle, by entry number.
struct LinkdataReport {
  std::vector<std::uint32_t> refused;  // longer than their entry: nothing written for them
  std::vector<std::uint32_t> failed;   // not present in the archive, or a file error
  bool clean() const { return refused.empty() && failed.empty(); }
};

// Loads the 85 motion packages, the 87 battlefield entries and the three
// fixed tables. True when the archive opened with 2171 entries and the three
// fixed tables were read. Packages and battlefields that are damaged, or that
// the data file does not hold whole, are left not loaded.
bool LoadLinkdataTables(const std::filesystem::path& archive);

// Writes the loaded tables back into their entries. False when the archive
// cannot be opened exclusively, does not hold 2171 entries, a fixed table's
// entry has an unexpected size, or anything was refused or failed.
bool SaveLinkdata(const std::filesystem::path& archive, LinkdataReport* report = nullptr);

// The file an entry is exported to and imported from.
std::string LinkdataFileName(std::uint32_t entry);

// Writes the 87 battlefield entries, the loaded packages (their loaded bytes)
// and the three fixed-table entries into `folder`. False when the archive
// cannot be opened or a file could not be written.
bool ExportLinkdata(const std::filesystem::path& archive, const std::filesystem::path& folder,
                    LinkdataReport* report = nullptr);

// Writes every LINKDATA-<entry>.bak found in `folder` over the start of its
// entry; missing files leave their entries alone. False when the archive
// cannot be opened or any file was refused or failed. The caller reloads the
// tables afterwards.
bool ImportLinkdata(const std::filesystem::path& archive, const std::filesystem::path& folder,
                    LinkdataReport* report = nullptr);

// The archive under a game folder: <game>/linkdata/LINKDATA.BIN.
std::filesystem::path LinkdataPathIn(const std::filesystem::path& gameFolder);

}  // namespace drennik
