/*
 * Reads and writes the patch settings file, trying the Setting subfolder path first and the
 * program folder path second. Writing opens the file for update, so any bytes past the six states
 * survive.
 */
#include "patches/PatchSettings.h"

#include <cstdio>
#include <fstream>

#include "model/Bytes.h"

namespace drennik {
namespace {

// Opens for update without truncating; creates the file when missing.
std::fstream OpenForUpdate(const std::filesystem::path& p) {
  // in|out fails when the file is missing, so a file is created only in that case; app mode
  // creates it without truncating an existing one.
  std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
  if (!f) {
    std::ofstream create(p, std::ios::binary | std::ios::app);
    // Returning the failed stream lets the caller move on to the fallback path.
    if (!create) return f;
    create.close();
    f.open(p, std::ios::binary | std::ios::in | std::ios::out);
  }
  return f;
}

}  // namespace

std::filesystem::path PatchSettingsPath(const std::filesystem::path& programFolder) {
  return programFolder / "Setting" / "PatchSetting.dat";
}

std::filesystem::path PatchSettingsFallbackPath(const std::filesystem::path& programFolder) {
  return programFolder / "PatchSetting.dat";
}

std::optional<std::vector<bool>> ReadPatchSettings(const std::filesystem::path& programFolder) {
  std::ifstream in(PatchSettingsPath(programFolder), std::ios::binary);
  if (!in) in.open(PatchSettingsFallbackPath(programFolder), std::ios::binary);
  if (!in) return std::nullopt;
  std::uint8_t header[4] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  // A header shorter than four bytes gives a count of 0, so the result is an empty vector rather
  // than nullopt.
  const std::uint32_t count = in.gcount() == 4 ? ReadU32(header) : 0;
  std::vector<bool> states;
  // Stops at kPatchCount, so a stored count of 9 still yields at most six states.
  for (std::uint32_t i = 0; i < count && i < static_cast<std::uint32_t>(kPatchCount); ++i) {
    char b = 0;
    if (!in.get(b)) break;  // the file ends early: only the states present
    states.push_back(b != 0);
  }
  return states;
}

bool WritePatchSettings(const std::filesystem::path& programFolder, const std::array<bool, kPatchCount>& states) {
  std::fstream f = OpenForUpdate(PatchSettingsPath(programFolder));
  if (!f) f = OpenForUpdate(PatchSettingsFallbackPath(programFolder));
  if (!f) return false;
  std::uint8_t bytes[4 + kPatchCount];
  WriteU32(bytes, kPatchCount);
  for (int i = 0; i < kPatchCount; ++i) bytes[4 + i] = states[static_cast<std::size_t>(i)] ? 1 : 0;
  // Writes from offset 0, replacing the first 10 bytes and leaving any later bytes of a longer
  // file.
  f.seekp(0);
  f.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  f.close();
  // close() sets failbit when flushing fails, so checking after the close also covers the buffered
  // write.
  return !f.fail();
}

}  // namespace drennik
