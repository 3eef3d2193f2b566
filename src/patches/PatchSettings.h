// The patch settings file: which of the six patches should be on, kept in
// "Setting/PatchSetting.dat" beside the program, or in "PatchSetting.dat"
// beside it when that cannot be opened. Layout: a u32 count, then one byte
// per patch in table order (non-zero = on).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "patches/Patches.h"

namespace drennik {

std::filesystem::path PatchSettingsPath(const std::filesystem::path& programFolder);
std::filesystem::path PatchSettingsFallbackPath(const std::filesystem::path& programFolder);

// The stored states, at most six (a larger count reads the first six, a
// short file reads as a count of 0); nullopt when neither file opens.
std::optional<std::vector<bool>> ReadPatchSettings(const std::filesystem::path& programFolder);

// Writes the count 6 and the six states over the start of the file, creating
// it when missing and keeping whatever follows. False when neither path can
// be opened for writing.
bool WritePatchSettings(const std::filesystem::path& programFolder, const std::array<bool, kPatchCount>& states);

}  // namespace drennik
