/*
 * Locates the game's install folder and its save.dat. On Windows it reads a registry value and the
 * Documents known folder. On other systems it reads the Wine prefix's user.reg as text and maps
 * the Windows path it finds onto the prefix's dosdevices links. It also searches the prefix's user
 * folders for an existing save. The parsing helpers walk whole files line by line as string_views,
 * decode Wine's escapes into UTF-16 and then return UTF-8. A failure yields an empty string or
 * nullopt, not an error.
 */
#ifdef _WIN32
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // SHGetKnownFolderPath
#endif
#endif

#include "sources/GameFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <vector>

#include "sources/ProfileFile.h"
#include "sources/TextCodec.h"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "ole32.lib")
#pragma comment(lib, "uuid.lib")
#endif
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace drennik {
namespace {

namespace fs = std::filesystem;

// user.reg of a long-used prefix runs to a few megabytes; this is far beyond.
constexpr std::size_t kMaxRegistryFileBytes = 256u * 1024u * 1024u;

// This is ASCII-only and ignores the locale; bytes of 0x80 and above are unchanged, so UTF-8 text
// compares exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// Only the right end also drops '\r', so lines of a CRLF file compare cleanly.
std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// With the backslashes stripped, "\Software\X\" and "Software\X" compare as the same key name.
std::string_view TrimBackslashes(std::string_view s) {
  while (!s.empty() && s.front() == '\\') s.remove_prefix(1);
  while (!s.empty() && s.back() == '\\') s.remove_suffix(1);
  return s;
}

// The bytes of u8string are copied as they are, so the result is UTF-8 on every platform.
std::string PathToUtf8(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

fs::path Utf8ToPath(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty value counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a Wine registry string from s[pos] up to the first unescaped
// `endChar`, leaving pos just past it. nullopt when the line ends first.
// Escapes are Wine's: C escapes, \xH..HHHH (one UTF-16 unit), \ooo octal,
// and '\' before any other character for that character. Bytes above 0x7F
// (which Wine itself never writes) are taken as UTF-8.
std::optional<std::u16string> ParseEscaped(std::string_view s, std::size_t& pos, char endChar) {
  std::u16string out;
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == endChar) {
      ++pos;
      return out;
    }
    // The whole run of high bytes is decoded together so that a multi-byte UTF-8 character is
    // never split.
    if (static_cast<unsigned char>(c) >= 0x80) {
      std::size_t end = pos;
      while (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x80) ++end;
      out += Utf8ToUtf16(s.substr(pos, end - pos));
      pos = end;
      continue;
    }
    if (c != '\\') {
      out.push_back(static_cast<char16_t>(c));
      ++pos;
      continue;
    }
    // A backslash as the last character means the closing character can no longer appear.
    if (++pos >= s.size()) return std::nullopt;
    const char e = s[pos];
    switch (e) {
      case 'a': out.push_back(u'\a'); ++pos; break;
      case 'b': out.push_back(u'\b'); ++pos; break;
      case 'e': out.push_back(char16_t{27}); ++pos; break;
      case 'f': out.push_back(u'\f'); ++pos; break;
      case 'n': out.push_back(u'\n'); ++pos; break;
      case 'r': out.push_back(u'\r'); ++pos; break;
      case 't': out.push_back(u'\t'); ++pos; break;
      case 'v': out.push_back(u'\v'); ++pos; break;
      case 'x': {
        ++pos;
        unsigned value = 0;
        int digits = 0;
        // At most four hex digits are read: "\x4e2dA" gives U+4E2D followed by 'A'.
        while (digits < 4 && pos < s.size() && HexDigit(s[pos]) >= 0) {
          value = value * 16 + static_cast<unsigned>(HexDigit(s[pos]));
          ++pos;
          ++digits;
        }
        // A "\x" with no digits after it yields a plain 'x'.
        out.push_back(digits == 0 ? u'x' : static_cast<char16_t>(value));
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned value = 0;
          // The loop starts on e itself and reads up to three octal digits: "\101" gives 'A' and
          // "\7" gives 7.
          for (int digits = 0; digits < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++digits) {
            value = value * 8 + static_cast<unsigned>(s[pos] - '0');
            ++pos;
          }
          out.push_back(static_cast<char16_t>(value));
        } else if (static_cast<unsigned char>(e) >= 0x80) {
          // An escaped UTF-8 character: decode it as above on the next round.
        } else {
          out.push_back(static_cast<char16_t>(e));
          ++pos;
        }
        break;
    }
  }
  // The line ended before endChar appeared.
  return std::nullopt;
}

// The text up to the first NUL; nullopt when there is none (unterminated).
std::optional<std::u16string> UpToTerminator(std::u16string units) {
  const std::size_t nul = units.find(u'\0');
  if (nul == std::u16string::npos) return std::nullopt;
  units.resize(nul);
  return units;
}

// "hex(N):xx,xx,..." bytes (continuation lines already joined); nullopt when
// malformed.
std::optional<std::string> ParseHexBytes(std::string_view s) {
  std::string bytes;
  std::size_t pos = 0;
  while (true) {
    while (pos < s.size() && (IsBlank(s[pos]) || s[pos] == ',')) ++pos;
    if (pos >= s.size()) return bytes;
    // Each byte needs exactly two digits, so a lone trailing digit is malformed.
    if (pos + 1 >= s.size() || HexDigit(s[pos]) < 0 || HexDigit(s[pos + 1]) < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(HexDigit(s[pos]) * 16 + HexDigit(s[pos + 1])));
    pos += 2;
    // A pair must be followed by a separator or the end: "4a5" fails.
    if (pos < s.size() && !IsBlank(s[pos]) && s[pos] != ',') return std::nullopt;
  }
}

// The value part of a value line (after '='), continuation lines joined.
std::optional<std::string> DecodeStringValue(std::string_view v) {
  std::u16string units;
  const auto quoted = [&](std::size_t start) -> bool {
    std::size_t pos = start;
    const auto text = ParseEscaped(v, pos, '"');
    if (!text) return false;
    units = *text;
    const std::size_t nul = units.find(u'\0');
    // A quoted value is cut at an embedded NUL but does not need one.
    if (nul != std::u16string::npos) units.resize(nul);
    return true;
  };
  if (!v.empty() && v.front() == '"') {
    if (!quoted(1)) return std::nullopt;
  } else if (v.starts_with("str(1):\"") || v.starts_with("str(2):\"")) {
    // The 8 skips past the prefix and its opening quote: str(N):".
    if (!quoted(8)) return std::nullopt;
  } else if (v.starts_with("hex(1):") || v.starts_with("hex(2):")) {
    const auto bytes = ParseHexBytes(v.substr(7));
    // An odd byte count cannot form UTF-16 units.
    if (!bytes || bytes->size() % 2 != 0) return std::nullopt;
    std::u16string raw;
    for (std::size_t i = 0; i < bytes->size(); i += 2) {
      // Bytes are taken in little-endian pairs: 41,00 gives 'A'.
      raw.push_back(static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                          (static_cast<unsigned char>((*bytes)[i + 1]) << 8)));
    }
    // Unlike a quoted value, a hex string must contain its terminator.
    auto text = UpToTerminator(std::move(raw));
    if (!text) return std::nullopt;
    units = std::move(*text);
  } else {
    return std::nullopt;  // dword, binary, multi-string or anything else
  }
  return Utf16ToUtf8(units);
}

std::string ToForwardSlashes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (const char c : text) {
    const char d = c == '\\' ? '/' : c;
    // Runs of separators collapse: "a\\/b" becomes "a/b".
    if (d == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(d);
  }
  return out;
}

// <prefix>/dosdevices/<device>/<rest>/ with rest's separators turned to '/'.
std::string UnderDosDevice(const fs::path& prefix, std::string_view device, std::string_view rest) {
  while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
  std::string out = PathToUtf8(prefix);
  // A prefix given without a trailing slash gets one before dosdevices is appended.
  if (out.empty() || out.back() != '/') out.push_back('/');
  out += "dosdevices/";
  out += device;
  out.push_back('/');
  out += ToForwardSlashes(rest);
  // The result always ends in '/'.
  if (out.back() != '/') out.push_back('/');
  return out;
}

fs::path SaveRelativePath() {
  return fs::path("Koei") / "Shin Sangokumusou 4 Special" / "Savedata" / "save.dat";
}

#ifndef _WIN32

std::optional<std::string> UserName() {
  // USER is tried first; the password database is consulted only when USER is unset or empty.
  if (auto user = Env("USER")) return user;
  if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr && *pw->pw_name) {
    return std::string(pw->pw_name);
  }
  return std::nullopt;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: "$HOME/..." or an absolute path.
std::optional<fs::path> DocumentsFromUserDirs(const std::string& home) {
  fs::path config;
  // A relative XDG_CONFIG_HOME is ignored, and ~/.config is used in its place.
  if (auto xdg = Env("XDG_CONFIG_HOME"); xdg && xdg->front() == '/') {
    config = *xdg;
  } else {
    config = fs::path(home) / ".config";
  }
  const auto text = ReadWholeFile(config / "user-dirs.dirs", 1024 * 1024);
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.starts_with("XDG_DOCUMENTS_DIR")) continue;
    // The 17 skips the key name itself; a longer name such as XDG_DOCUMENTS_DIRX fails the '='
    // check below.
    std::string_view v = TrimLeft(line.substr(17));
    if (v.empty() || v.front() != '=') continue;
    v = TrimLeft(v.substr(1));
    if (v.size() < 2 || v.front() != '"') continue;
    std::string value;
    std::size_t i = 1;
    for (; i < v.size() && v[i] != '"'; ++i) {
      // A backslash keeps the next character literally, including a quote.
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      value.push_back(v[i]);
    }
    if (i >= v.size()) continue;  // no closing quote
    // The 5 drops "$HOME": with home "/home/a", "$HOME/Docs" becomes "/home/a/Docs".
    if (value == "$HOME" || value.starts_with("$HOME/")) return fs::path(home + value.substr(5));
    // Any other value (relative, or using another variable) is skipped, and scanning goes on, so a
    // later line can still match.
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return std::nullopt;
}

#endif  // !_WIN32

}  // namespace

std::string WithRegistryTrailingBackslash(std::string text) {
  // A path gets a trailing backslash only if it already holds one: "C:\Games\SS4" becomes
  // "C:\Games\SS4\", while a bare name or an empty string stays as it is.
  if (text.find('\\') != std::string::npos && text.back() != '\\') text.push_back('\\');
  return text;
}

std::optional<fs::path> WinePrefix() {
  // WINEPREFIX takes precedence; otherwise $HOME/.wine is used, and no check is made that either
  // exists.
  if (auto prefix = Env("WINEPREFIX")) return Utf8ToPath(*prefix);
  if (auto home = Env("HOME")) return Utf8ToPath(*home) / ".wine";
  return std::nullopt;
}

std::optional<std::string> ParseWineRegistryValue(std::string_view userRegText, std::string_view keyPath,
                                                  std::string_view valueName) {
  const std::string_view wantedKey = TrimBackslashes(keyPath);
  // "@" asks for the key's default value, whose name is empty.
  const std::string_view wantedName = valueName == "@" ? std::string_view() : valueName;
  bool inKey = false;
  std::string_view rest = userRegText;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = Trim(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (line.empty()) continue;

    if (line.front() == '[') {
      std::size_t pos = 1;
      const auto name = ParseEscaped(line, pos, ']');
      // Each header resets inKey, so only the lines under the wanted key's own section are
      // examined, and names compare case-insensitively.
      inKey = name && EqualNoCase(TrimBackslashes(Utf16ToUtf8(*name)), wantedKey);
      continue;
    }
    if (!inKey) continue;

    std::string name;
    std::size_t pos = 0;
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() == '"') {
      pos = 1;
      const auto parsed = ParseEscaped(line, pos, '"');
      if (!parsed) continue;
      name = Utf16ToUtf8(*parsed);
    } else {
      continue;  // "#time=...", comments and the like
    }
    // When a name appears twice, the first matching line decides the result.
    if (!EqualNoCase(name, wantedName)) continue;
    std::string_view after = TrimLeft(line.substr(pos));
    if (after.empty() || after.front() != '=') continue;

    std::string value(TrimLeft(after.substr(1)));
    // Hex data goes on over lines ending in '\'.
    while (!value.empty() && value.back() == '\\' && value.starts_with("hex") && !rest.empty()) {
      value.pop_back();
      const std::size_t next = rest.find('\n');
      value += Trim(rest.substr(0, next));
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    return DecodeStringValue(value);  // the value exists: a wrong type is a failure
  }
  return std::nullopt;
}

std::string WindowsPathToWine(const fs::path& prefix, std::string_view windowsPath) {
  std::string_view p = windowsPath;
  if (p.starts_with("\\\\?\\") || p.starts_with("\\??\\")) {
    p.remove_prefix(4);
    if (p.size() >= 4 && EqualNoCase(p.substr(0, 4), "UNC\\")) return UnderDosDevice(prefix, "unc", p.substr(4));
  }
  if (p.empty()) return std::string();
  const auto isSep = [](char c) { return c == '\\' || c == '/'; };
  // The drive letter is lowercased: "D:\Games\SS4\" becomes "<prefix>/dosdevices/d:/Games/SS4/".
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'))) {
    const char drive[3] = {AsciiLower(p[0]), ':', '\0'};
    return UnderDosDevice(prefix, drive, p.substr(2));
  }
  // A path such as "\\server\share" maps under dosdevices/unc.
  if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) return UnderDosDevice(prefix, "unc", p.substr(2));
  // A rooted path with no drive is placed on c:.
  if (isSep(p[0])) return UnderDosDevice(prefix, "c:", p);
  // A bare name with no separator is returned unchanged and gets no trailing slash.
  if (std::none_of(p.begin(), p.end(), isSep)) return std::string(p);
  // A relative path with separators only has its slashes turned and is not placed under the
  // prefix.
  std::string out = ToForwardSlashes(p);
  if (out.back() != '/') out.push_back('/');
  return out;
}

fs::path SavePathInDocuments(const fs::path& documents) { return documents / SaveRelativePath(); }

#ifdef _WIN32

std::string ReadGameFolderFromRegistry() {
  HKEY key = nullptr;
  // Read access only: the editor never changes the game's registry entries.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\KOEI\\Shin Sangokumusou 4 Special\\", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  // The buffer has one unit more than the query is allowed to fill, and it starts zeroed.
  wchar_t buffer[kRegistryValueMaxChars + 1] = {};
  DWORD type = 0;
  DWORD bytes = sizeof(buffer);
  const LSTATUS status =
      RegQueryValueExW(key, L"InstallInfo", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &bytes);
  RegCloseKey(key);
  // Non-string types and odd byte counts are rejected before the data is scanned.
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || bytes % sizeof(wchar_t) != 0) {
    return std::string();
  }
  const std::size_t units = bytes / sizeof(wchar_t);
  std::size_t length = 0;
  while (length < units && buffer[length] != L'\0') ++length;
  // The terminator must lie inside the data returned, not in the spare zeroed unit.
  if (length == units) return std::string();  // not terminated
  const std::u16string text(buffer, buffer + length);
  return WithRegistryTrailingBackslash(Utf16ToUtf8(text));
}

std::optional<fs::path> DocumentsFolder() {
  PWSTR raw = nullptr;
  // Flags 0: the folder is looked up, never created.
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &raw);
  std::optional<fs::path> result;
  // An empty path is treated as no folder.
  if (SUCCEEDED(hr) && raw != nullptr && *raw != L'\0') result = fs::path(raw);
  CoTaskMemFree(raw);
  return result;
}

std::optional<fs::path> DefaultSavePath() {
  const auto documents = DocumentsFolder();
  if (!documents) return std::nullopt;
  return SavePathInDocuments(*documents);
}

#else  // Linux and other POSIX systems: the game runs under Wine

std::string ReadGameFolderFromRegistry() {
  const auto prefix = WinePrefix();
  if (!prefix) return std::string();
  // The file is read in full up to the size limit; a larger or unreadable file gives no folder.
  const auto userReg = ReadWholeFile(*prefix / "user.reg", kMaxRegistryFileBytes);
  if (!userReg) return std::string();
  const auto value = ParseWineRegistryValue(*userReg, kGameRegistryKey, kGameRegistryValue);
  // The length is checked in UTF-16 units, the same limit the Windows registry buffer applies.
  if (!value || Utf8ToUtf16(*value).size() > kRegistryValueMaxChars) return std::string();
  // The backslash is added before the mapping so that the Wine path ends in '/'.
  return WindowsPathToWine(*prefix, WithRegistryTrailingBackslash(*value));
}

std::optional<fs::path> DocumentsFolder() {
  // XDG_DOCUMENTS_DIR from the environment is used only when it is absolute.
  if (auto xdg = Env("XDG_DOCUMENTS_DIR"); xdg && xdg->front() == '/') return fs::path(*xdg);
  const auto home = Env("HOME");
  if (!home) return std::nullopt;
  if (auto fromUserDirs = DocumentsFromUserDirs(*home)) return fromUserDirs;
  // If user-dirs.dirs gives no usable entry, the folder is ~/Documents, whether or not it exists.
  return fs::path(*home) / "Documents";
}

std::optional<fs::path> DefaultSavePath() {
  try {
    if (const auto prefix = WinePrefix()) {
      // The current user's folder is searched first, then every other folder in sorted order;
      // Public is skipped.
      const fs::path users = *prefix / "drive_c" / "users";
      std::vector<std::string> names;
      const auto user = UserName();
      if (user) names.push_back(*user);
      // Other user folders, e.g. "steamuser" of a Proton prefix.
      std::vector<std::string> others;
      std::error_code ec;
      // With the error_code form, an unreadable users folder ends the listing instead of throwing.
      for (fs::directory_iterator it(users, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != "Public" && (!user || name != *user)) others.push_back(name);
      }
      std::sort(others.begin(), others.end());
      names.insert(names.end(), others.begin(), others.end());
      for (const std::string& name : names) {
        for (const char* documents : {"Documents", "My Documents"}) {
          const fs::path candidate = SavePathInDocuments(users / name / documents);
          // The first candidate that is an existing regular file wins.
          if (fs::is_regular_file(candidate, ec)) return candidate;
        }
      }
    }
  } catch (const std::exception&) {
    // An unreadable prefix just means no save there.
  }
  // This fallback path is returned even when no save.dat exists there.
  const auto documents = DocumentsFolder();
  if (!documents) return std::nullopt;
  return SavePathInDocuments(*documents);
}

#endif

}  // namespace drennik
