// The save image: the game's 46000-byte save.dat held in memory, plus the
// battlefield block read from the running game. Every save-file record kind
// reads and writes these bytes in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace drennik {

class CGameDataMgr;

inline constexpr std::size_t kSaveImageSize = 46000;       // 0xB3B0
inline constexpr std::size_t kChecksumOffset = 45968;      // 0xB390, u32 LE
inline constexpr std::size_t kBattlefieldInfoSize = 90112; // 128 records of 704 bytes
inline constexpr std::size_t kBodyguardCount = 8;
inline constexpr std::size_t kBodyguardNameBytes = 9;     // 8 bytes of text + zero
inline constexpr std::size_t kBodyguardNameChars = 10;    // cache entry, 8 chars + zero

// Where the save data regions start inside the image.
namespace save_offsets {
inline constexpr std::size_t kItemStats = 224;
inline constexpr std::size_t kGenerals = 236;          // 59 x 88
inline constexpr std::size_t kGeneralWeapons = 20;     // inside a general record, 4 x 16
inline constexpr std::size_t kItems = 5428;            // 39 bytes
inline constexpr std::size_t kFreeModeScores = 5468;   // 87 x 12
inline constexpr std::size_t kBodyguards = 6512;       // 8 x 36
inline constexpr std::size_t kMusouModeScores = 6800;  // 48 x 16
inline constexpr std::size_t kChallengeScores = 7568;  // 300
inline constexpr std::size_t kMusouSaves = 7868;       // 100 x 112
inline constexpr std::size_t kReserved = 19068;        // 11 x 112
inline constexpr std::size_t kShuraBlock = 20776;      // 106
inline constexpr std::size_t kShuraPresent = 20880;    // byte 104 of the Shura block
inline constexpr std::size_t kShuraGeneral = 20792;    // general layout, weapons at 20812
inline constexpr std::size_t kShuraBodyguards = 21120; // 6 x 6
}  // namespace save_offsets

// SaveFormat: what the loader returns and the writer needs.
enum SaveFormat : int {
  kSaveFormatMemory = 0,  // the data came from the game, not from a file
  kSaveFormatFile = 1,    // the 46000-byte save.dat
  kSaveFormatFailed = 2,  // loading failed
};

// The process-wide buffers. All zero at start.
std::uint8_t* SaveImage();
std::uint8_t* BattlefieldInfoBlock();
// Entry k holds bodyguard k's decoded name, at most 8 characters and a zero.
char16_t (&BodyguardNameCache())[kBodyguardCount][kBodyguardNameChars];

// Sum modulo 2^32 of bytes 0..45967, each taken unsigned.
std::uint32_t ComputeSaveChecksum(const std::uint8_t* image);
std::uint32_t StoredSaveChecksum(const std::uint8_t* image);

// Returns kSaveFormatFile on success, kSaveFormatFailed when the file cannot be
// opened, is not exactly 46000 bytes long or cannot be read whole. The image
// is replaced only after a complete read; on failure it is left as it was.
int LoadSaveFile(const std::filesystem::path& path, int textCharset, CGameDataMgr& mgr);

// What a save-file write did besides the write itself.
struct SaveWriteReport {
  std::filesystem::path backupPath;  // where the previous file was copied, if it was
  bool backupFailed = false;         // the previous file existed but could not be copied
  std::string error;                 // why the write failed, when it did
};

// Writes the image with a fresh checksum (stored into the image too). Only
// kSaveFormatFile is written. The file is replaced atomically: the bytes go to
// a temporary file in the same folder which is then renamed over the target,
// so a crash never leaves a half-written save. Before the first overwrite of a
// path in this run, the existing file is copied into the backup folder.
bool WriteSaveFile(const std::filesystem::path& path, int saveFormat,
                   SaveWriteReport* report = nullptr);

// Folder for the copies taken before a save is overwritten (normally
// "backup" beside the program). Empty disables backups.
void SetBackupDirectory(const std::filesystem::path& dir);
const std::filesystem::path& BackupDirectory();
// Forget which files were already backed up in this run.
void ResetBackupHistory();

// Decodes the eight bodyguard name fields into BodyguardNameCache.
void DecodeBodyguardNames(int textCharset);
// Stores a name into bodyguard k's field (at most 8 bytes of text, whole
// characters only, zero ninth byte) and refreshes cache entry k.
void EncodeBodyguardName(std::u16string_view text, unsigned k, int textCharset);

}  // namespace drennik
