// Where the game lives: the install folder its setup recorded in the current
// user's registry, and the save file in the user's documents folder.
//
// On Windows both come from the system (HKEY_CURRENT_USER, the Documents
// known folder). Under Wine the registry is a text file in the Wine prefix
// ($WINEPREFIX, else ~/.wine): user.reg holds HKEY_CURRENT_USER, and a
// Windows path "X:\a\b" is reached on Linux through the prefix's dosdevices
// folder, where "x:" links to the drive's folder (c: to ../drive_c).
//
// All texts are UTF-8.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace drennik {

// The registry key (under HKEY_CURRENT_USER) and value the game's setup
// writes; the value is the game's folder.
inline constexpr std::string_view kGameRegistryKey = "Software\\KOEI\\Shin Sangokumusou 4 Special\\";
inline constexpr std::string_view kGameRegistryValue = "InstallInfo";
// The value is read into a 260-character buffer: a longer one is not taken.
inline constexpr std::size_t kRegistryValueMaxChars = 259;

// The game's folder from the registry, ending in a separator; empty when the
// key or value is missing, not a string, or unusable. Never writes anything.
//   Windows: the registry value, with a backslash appended when the text
//            contains one but does not end with one (a text without any
//            backslash is kept as it is).
//   Linux:   the same value from the Wine prefix's user.reg, turned into a
//            Linux path by WindowsPathToWine.
std::string ReadGameFolderFromRegistry();

// The trailing-backslash rule for the registry text: a text containing a
// backslash but not ending with one gets one appended; others stay as they are.
std::string WithRegistryTrailingBackslash(std::string text);

// The Wine prefix: $WINEPREFIX when set and not empty, else $HOME/.wine;
// nullopt when neither variable is set.
std::optional<std::filesystem::path> WinePrefix();

// Looks a string value up in the text of a Wine registry file (user.reg):
// sections "[Key\\Path] <time>" with backslashes escaped, key path compared
// case-insensitively and with or without leading/trailing backslashes; value
// lines "name"=... ("@" is the unnamed value, asked for as ""). The value
// must be a string: "..." or str(2):"..." (expandable, not expanded), or
// hex(1):/hex(2): bytes holding a terminated UTF-16 string. Escapes \\ \"
// \xHHHH (UTF-16 units, surrogate pairs joined), octal and C escapes are
// decoded; the text ends at an embedded NUL. nullopt when the key or value is
// missing, of another type (dword, binary, multi-string) or malformed.
std::optional<std::string> ParseWineRegistryValue(std::string_view userRegText, std::string_view keyPath,
                                                  std::string_view valueName);

// A Windows path as the Wine prefix's Linux path, ending in '/':
//   "X:\a\b"            -> <prefix>/dosdevices/x:/a/b/   (drive letter lower-cased)
//   "\\server\share\a"  -> <prefix>/dosdevices/unc/server/share/a/
//   "\a\b"              -> <prefix>/dosdevices/c:/a/b/   (the system drive)
// The rest of the path is kept as given, with '\' turned into '/' and runs of
// separators joined; a "\\?\" prefix is dropped. A text that names no drive
// and has no separator (a bare name) is returned unchanged, empty stays empty.
std::string WindowsPathToWine(const std::filesystem::path& prefix, std::string_view windowsPath);

// "Koei/Shin Sangokumusou 4 Special/Savedata/save.dat" under `documents`.
std::filesystem::path SavePathInDocuments(const std::filesystem::path& documents);

// The user's documents folder, never created: Windows the Documents known
// folder; elsewhere $XDG_DOCUMENTS_DIR, else XDG_DOCUMENTS_DIR of
// user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), else ~/Documents.
// nullopt when it cannot be determined (no HOME).
std::optional<std::filesystem::path> DocumentsFolder();

// Where the game keeps its save: the documents folder + SavePathInDocuments.
// On Linux the documents of the Wine prefix's users come first when a save
// exists there: drive_c/users/<user>/Documents (or "My Documents" in older
// prefixes), <user> being $USER, then any other user folder but "Public".
// nullopt when no documents folder can be determined.
std::optional<std::filesystem::path> DefaultSavePath();

}  // namespace drennik
