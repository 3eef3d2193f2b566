// Windows-style profile (INI) files, read and written the way the platform's
// GetPrivateProfileString / GetPrivateProfileInt / WritePrivateProfileString
// treat them:
//
//   [Section]          section line; the name is trimmed
//   key=value          key and value are trimmed; a value in matching single
//                      or double quotes loses the quotes when read
//   ; comment          not a key (nor is any other line without '=')
//
// Section and key names are compared case-insensitively (ASCII letters). The
// first section of a name and the first key of a name within it count; lines
// before the first section belong to no section and are never found.
//
// Writing changes only the one line of the key (or adds the key after the
// last key of its section, or adds the section at the end of the file); every
// other byte of the file stays as it was, line endings included.
//
// Encoding: files are handled as bytes and all texts here are UTF-8. The
// editor writes UTF-8 on every platform (the Windows profile API would use
// the system code page; we do not, so the file reads the same everywhere). A
// file starting with a UTF-8 byte order mark keeps it, and a file with a
// UTF-16 byte order mark (as Notepad saves "Unicode") is read and written
// back as UTF-16.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drennik {

// Reads a whole regular file, refusing anything larger than maxBytes (and
// anything that is not a regular file: a folder, a FIFO, a device). nullopt
// when the file is missing, unreadable or too large.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

class ProfileFile {
 public:
  enum class LoadResult {
    Loaded,   // the file was read
    Missing,  // no such file: the profile is empty
    Failed,   // the file exists but cannot be read (or is not a file): empty
  };

  // The largest profile file read (a safety limit, far beyond any real one).
  static constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;

  ProfileFile() = default;

  LoadResult Load(const std::filesystem::path& path);
  // Writes the profile, replacing the file through a temporary file in the
  // same folder. False when it cannot be written.
  bool Save(const std::filesystem::path& path) const;

  // The file's bytes as they would be saved, and the reverse (a byte order
  // mark is recognised as in Load).
  std::string ToBytes() const;
  static ProfileFile FromBytes(std::string_view bytes);

  // The trimmed value (quotes removed); nullopt when section or key is missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // GetPrivateProfileString: the value, or `def` when the key is missing, cut
  // to at most maxChars characters (counted as UTF-16 units, as the platform's
  // wide buffers count them; a character is never split).
  std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                        std::size_t maxChars) const;

  // GetPrivateProfileInt: `def` when the key is missing or its value empty;
  // otherwise the integer at the start of the value: leading white space
  // skipped, an optional sign, then digits ("0x", "0o" and "0b" select base
  // 16, 8 and 2, as the platform's parser does); whatever follows is ignored,
  // and a value that does not start with a number gives 0. Overflow wraps
  // around in 32 bits, as on the platform.
  int GetInt(std::string_view section, std::string_view key, int def) const;

  // Sets key=value, adding the key or the section when missing. False (and
  // nothing changed) for names or values that the file cannot hold: an empty
  // key, a key containing '=', a section containing ']', a key starting with
  // '[' or ';', or any line break.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

 private:
  enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

  struct Line {
    std::string text;    // without the line ending
    std::string ending;  // "\r\n", "\n", "\r" or "" (last line without one)
  };

  // Line index of the section header and of the key line; npos when absent.
  std::size_t FindSection(std::string_view section) const;
  std::size_t FindKey(std::size_t sectionLine, std::string_view key) const;
  const std::string& NewLineEnding() const;

  std::vector<Line> lines_;
  Encoding encoding_ = Encoding::Utf8;
};

// One-call forms, each reading the file anew (WriteProfileString also writes
// it). A missing or unreadable file reads as empty. WriteProfileString creates
// a missing file, and refuses (false) to replace a file it cannot read.
int GetProfileInt(const std::filesystem::path& path, std::string_view section, std::string_view key,
                  int def);
std::string GetProfileString(const std::filesystem::path& path, std::string_view section,
                             std::string_view key, std::string_view def, std::size_t maxChars);
bool WriteProfileString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace drennik
