// The data archive of the demo game: linkdata/LINKDATA.BIN with its index
// LINKDATA.idx, 2171 entries laid out like the game's own. The entries the
// editor reads (the 85 motion packages, the 87 battlefields and the weapon,
// NPC general and move effect tables) hold plausible records; every other
// entry is filler of varied length. Always the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace drennik::demo {

inline constexpr const char* kDemoLinkdataFolder = "linkdata";
inline constexpr const char* kDemoArchiveDataName = "LINKDATA.BIN";
inline constexpr const char* kDemoArchiveIndexName = "LINKDATA.idx";

// The archive in memory: the bytes of entry i, in entry order.
struct DemoArchive {
  std::vector<std::vector<std::uint8_t>> entries;
};

// The two files the archive is written to: dir/linkdata/LINKDATA.BIN and
// dir/linkdata/LINKDATA.idx.
std::vector<std::filesystem::path> DemoArchiveFiles(const std::filesystem::path& dir);

// Builds every entry. The battlefield texts are Big5 through the system's
// code-page conversion; returns false with `error` set when a text did not
// survive it.
bool BuildDemoArchive(DemoArchive& archive, std::string& error);

// Writes the data file and its index into dir/linkdata (created when
// missing): each entry starts on a 2048-byte boundary right after the
// previous one, zero-padded. Existing files are replaced. Returns false with
// `error` set on failure; no half-written file is left behind.
bool WriteDemoArchive(const std::filesystem::path& dir, const DemoArchive& archive, std::string& error);

}  // namespace drennik::demo
