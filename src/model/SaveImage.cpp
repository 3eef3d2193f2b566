#include "model/SaveImage.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <system_error>

#include "model/Bytes.h"
#include "model/GameDataMgr.h"
#include "model/GameText.h"

namespace drennik {
namespace {

std::array<std::uint8_t, kSaveImageSize> gSaveImage{};
std::array<std::uint8_t, kBattlefieldInfoSize> gBattlefieldInfo{};
char16_t gBodyguardNames[kBodyguardCount][kBodyguardNameChars] = {};

std::filesystem::path gBackupDir;
std::set<std::filesystem::path> gBackedUp;  // files already copied in this run

constexpr std::size_t kNameFieldOffset = 1;  // inside a 36-byte bodyguard record
constexpr std::size_t kNameTextBytes = 8;

std::uint8_t* NameField(unsigned k) {
  return gSaveImage.data() + save_offsets::kBodyguards + 36u * k + kNameFieldOffset;
}

void DecodeName(unsigned k, int textCharset) {
  // Only the first 8 bytes are text; the ninth is the terminator.
  const std::u16string wide =
      DecodeGameText(textCharset, reinterpret_cast<const char*>(NameField(k)), kNameTextBytes);
  char16_t* entry = gBodyguardNames[k];
  const std::size_t n = std::min<std::size_t>(wide.size(), kNameTextBytes);
  std::copy_n(wide.data(), n, entry);
  std::fill(entry + n, entry + kBodyguardNameChars, u'\0');
}

std::string TimeStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Copies `path` into the backup folder before its first overwrite in this run.
void BackUpOnce(const std::filesystem::path& path, SaveWriteReport& report) {
  std::error_code ec;
  if (gBackupDir.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  const std::filesystem::path key = std::filesystem::weakly_canonical(path, ec);
  if (gBackedUp.count(key)) return;
  std::filesystem::create_directories(gBackupDir, ec);
  const std::string base = path.stem().string() + "-" + TimeStamp();
  std::filesystem::path target;
  for (int i = 0; i < 1000; ++i) {
    target = gBackupDir / (base + (i ? "-" + std::to_string(i) : std::string()) + path.extension().string());
    if (!std::filesystem::exists(target, ec)) break;
  }
  if (!std::filesystem::copy_file(path, target, std::filesystem::copy_options::none, ec) || ec) {
    report.backupFailed = true;
    return;
  }
  report.backupPath = target;
  gBackedUp.insert(key);
}

}  // namespace

std::uint8_t* SaveImage() { return gSaveImage.data(); }
std::uint8_t* BattlefieldInfoBlock() { return gBattlefieldInfo.data(); }
char16_t (&BodyguardNameCache())[kBodyguardCount][kBodyguardNameChars] { return gBodyguardNames; }

std::uint32_t ComputeSaveChecksum(const std::uint8_t* image) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kChecksumOffset; ++i) sum += image[i];
  return sum;
}

std::uint32_t StoredSaveChecksum(const std::uint8_t* image) { return ReadU32(image + kChecksumOffset); }

int LoadSaveFile(const std::filesystem::path& path, int textCharset, CGameDataMgr& mgr) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kSaveFormatFailed;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size != kSaveImageSize) return kSaveFormatFailed;
  // Read into a scratch buffer first: a short read must not leave the image
  // half old and half new.
  std::array<std::uint8_t, kSaveImageSize> scratch;
  in.read(reinterpret_cast<char*>(scratch.data()), kSaveImageSize);
  if (in.gcount() != static_cast<std::streamsize>(kSaveImageSize)) return kSaveFormatFailed;
  // A file that grew while we read it is not the 46000-byte save we checked.
  if (in.peek() != std::char_traits<char>::eof()) return kSaveFormatFailed;
  mgr.TextCharset = textCharset;
  gSaveImage = scratch;
  DecodeBodyguardNames(textCharset);
  return kSaveFormatFile;
}

bool WriteSaveFile(const std::filesystem::path& linkOrPath, int saveFormat, SaveWriteReport* reportOut) {
  SaveWriteReport local;
  SaveWriteReport& report = reportOut ? *reportOut : local;
  report = SaveWriteReport{};
  if (saveFormat != kSaveFormatFile) {
    report.error = "not a save file source";
    return false;
  }
  WriteU32(gSaveImage.data() + kChecksumOffset, ComputeSaveChecksum(gSaveImage.data()));

  std::error_code ec;
  // A save reached through a symbolic link is written where the link points;
  // renaming over the link itself would leave the real save unchanged.
  std::filesystem::path path = linkOrPath;
  if (std::filesystem::is_symlink(linkOrPath, ec)) {
    path = std::filesystem::canonical(linkOrPath, ec);
    if (ec) {
      report.error = "cannot follow the link " + linkOrPath.string();
      return false;
    }
  }
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    report.error = "the target is not a regular file";
    return false;
  }
  BackUpOnce(path, report);

  // Write a temporary file beside the target, then rename it over the target:
  // either the old save or the complete new one is there, never half of one.
  std::filesystem::path temp;
  for (int i = 0; i < 100; ++i) {
    temp = folder / ("." + path.filename().string() + ".tmp" + std::to_string(i));
    if (!std::filesystem::exists(temp, ec)) break;
  }
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      report.error = "cannot create " + temp.string();
      return false;
    }
    out.write(reinterpret_cast<const char*>(gSaveImage.data()), kSaveImageSize);
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temp, ec);
      report.error = "cannot write " + temp.string();
      return false;
    }
  }
  // Keep the permissions of the file being replaced.
  const auto perms = std::filesystem::status(path, ec).permissions();
  if (!ec && perms != std::filesystem::perms::unknown)
    std::filesystem::permissions(temp, perms, ec);
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    report.error = "cannot replace " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

void SetBackupDirectory(const std::filesystem::path& dir) { gBackupDir = dir; }
const std::filesystem::path& BackupDirectory() { return gBackupDir; }
void ResetBackupHistory() { gBackedUp.clear(); }

void DecodeBodyguardNames(int textCharset) {
  for (unsigned k = 0; k < kBodyguardCount; ++k) DecodeName(k, textCharset);
}

void EncodeBodyguardName(std::u16string_view text, unsigned k, int textCharset) {
  if (k >= kBodyguardCount) return;
  // At most 8 bytes of whole characters and a zero ninth byte: a double-byte
  // character is never cut in half. Bytes after the terminator keep what they
  // held, as when the game itself renames a bodyguard.
  EncodeGameText(textCharset, text, reinterpret_cast<char*>(NameField(k)), kBodyguardNameBytes);
  DecodeName(k, textCharset);
}

}  // namespace drennik
