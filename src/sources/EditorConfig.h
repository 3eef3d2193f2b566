// The editor's own settings file, DrennikEditor.ini beside the program:
//
//   [EditorOption]
//   DefSaveCharSet=1 ;存档的默认语言 0表示简体中文版，1表示繁体中文版
//   IsCheckHeaderLen=1
//   IsTopMost=0
//   TextBoxEditMode=0
//   [Config]
//   GamePath=<the game's folder, ending in a separator, or empty>
//
// Only the values the editor knows are taken from the file; anything else
// leaves the setting as it was (see ReadEditorConfig).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace drennik {

struct EditorSettings {
  int DefSaveCharSet = 1;        // TextCharset for save files: 0 simplified, 1 traditional Chinese
  bool IsCheckHeaderLen = true;  // column widths also fit the header text
  bool IsTopMost = false;        // main window stays above other windows
  int TextBoxEditMode = 0;       // edit boxes: 0 set, 1 add, 2 subtract the typed number
  std::string GamePath;          // UTF-8; empty, or ending in a path separator
};

inline constexpr const char* kEditorConfigFileName = "DrennikEditor.ini";
// GamePath is read into a 260-character buffer: at most 259 characters.
inline constexpr std::size_t kGamePathMaxChars = 259;

// The platform's folder separator, which GamePath ends with.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether `path` ends in a folder separator ('/' everywhere; '\' too on
// Windows).
bool EndsWithPathSeparator(std::string_view path);

// Reads the settings over `current`; a missing or unreadable file leaves
// `current` as it is, except GamePath, which is empty unless the file gives it.
//   DefSaveCharSet   only 1 is taken
//   IsCheckHeaderLen 0 or 1 taken; anything else (negative too) leaves it
//   IsTopMost        0 or 1 taken; anything else leaves it
//   TextBoxEditMode  0, 1 or 2 taken; anything else leaves it
//   GamePath         at most 259 characters; a separator is appended when the
//                    text is not empty and does not end in one
// Integers are read from the start of the value ("1 ;comment" is 1).
EditorSettings ReadEditorConfig(const std::filesystem::path& iniPath, EditorSettings current = {});

// Writes the five keys, in this order, into the file: DefSaveCharSet (with its
// comment), IsCheckHeaderLen, IsTopMost, TextBoxEditMode under [EditorOption],
// then GamePath under [Config]. Every other line of an existing file is kept.
// False when the file cannot be written.
bool WriteEditorConfig(const std::filesystem::path& iniPath, const EditorSettings& settings);

}  // namespace drennik
