// The settings file DrennikEditor.ini, the profile-file reader/writer under it,
// and where the game and its save are found (registry / Wine prefix, the
// documents folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "sources/EditorConfig.h"
#include "sources/GameFolder.h"
#include "sources/ProfileFile.h"

namespace drennik::test {
namespace {

namespace fs = std::filesystem;

// UTF-8 text from a u8 literal, whatever the compiler's execution charset.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

void WriteText(const fs::path& path, const std::string& text) {
  WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Bytes of a literal that may hold NULs.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Comment text that follows the DefSaveCharSet value in the editor's file, starting with a space
// and then ';'. The tests check that writes keep it unchanged and that the integer reader stops
// before it.
const std::string kCharSetComment = U8(u8" ;存档的默认语言 0表示简体中文版，1表示繁体中文版");

// ---------------------------------------------------------------------------
// Profile files

TEST(ProfileFile, IntegerIsReadFromTheStartOfTheValue) {
  // Each case pairs the raw text after "k=" with what GetProfileInt must return. The fallback 77
  // stands for a value that yields no number at all.
  struct Case {
    const char* value;
    int expected;
  };
  // The cases trace the parsing rule. Leading spaces and a sign are taken, and digits run until
  // the first non-digit, so "12abc" gives 12. With no leading digit the result is 0. A lowercase
  // 0x, 0b or 0o prefix picks base 16, 2 or 8, so "0x1F" gives 31, while "0X1F" stops at the X and
  // gives 0. Surrounding quotes are removed first, and "4294967295" wraps to -1. Only an empty or
  // all-space value returns the default.
  const Case cases[] = {
      {"1 ;comment", 1},  {"  42", 42},      {"-1", -1},     {"+7", 7},
      {"12abc", 12},      {"abc", 0},        {"- 3", 0},     {";5", 0},
      {"0x1F", 31},       {"0b101", 5},      {"0o17", 15},   {"0X1F", 0},
      {"\"5\"", 5},       {"4294967295", -1}, {"", 77},      {"   ", 77},
  };
  TempDir dir;
  const fs::path ini = dir / "a.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value: ") + c.value);
    // The same file is rewritten for every case, so each read sees only that case's line.
    WriteText(ini, std::string("[S]\r\nk=") + c.value + "\r\n");
    EXPECT_EQ(GetProfileInt(ini, "S", "k", 77), c.expected);
  }
  // One file covers two misses: k exists only in section T, and section U does not exist. Both,
  // like a file that does not exist, must give the default.
  WriteText(ini, "[S]\r\nother=5\r\n[T]\r\nk=5\r\n");
  EXPECT_EQ(GetProfileInt(ini, "S", "k", 77), 77) << "missing key";
  EXPECT_EQ(GetProfileInt(ini, "U", "k", 77), 77) << "missing section";
  EXPECT_EQ(GetProfileInt(dir / "none.ini", "S", "k", -4), -4) << "missing file";
}

TEST(ProfileFile, StringsAreTrimmedUnquotedAndFoundCaseInsensitively) {
  // FromBytes parses text in memory without touching the disk. The text mixes a key before any
  // section, a commented key, a line without '=', and two sections whose names differ only in case
  // and padding.
  const ProfileFile profile = ProfileFile::FromBytes(
      "; leading comment\r\n"
      "orphan=before any section\r\n"
      "[Paths]\r\n"
      "  Name  =  value with spaces   \r\n"
      "Quoted=\"  padded  \"\r\n"
      "Single='x'\r\n"
      "Mismatch=\"x'\r\n"
      ";Hidden=commented out\r\n"
      "Empty=\r\n"
      "NoEquals\r\n"
      "[ paths ]\r\n"
      "Name=second section of the same name\r\n"
      "Later=only in the second\r\n"
      "[Other]\r\n"
      "Name=other\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  // "<default>" means the lookup must fail and return the fallback. That happens for the orphan
  // key, the ';' line, the line without '=' and a key found only in "[ paths ]". Lookups stop at
  // the first section whose trimmed name matches case-insensitively. Quotes are removed only when
  // both ends use the same kind, and quoted text keeps its inner spaces.
  const Case cases[] = {
      {"Paths", "Name", "value with spaces"},
      {"PATHS", "nAME", "value with spaces"},
      {"Paths", "Quoted", "  padded  "},
      {"Paths", "Single", "x"},
      {"Paths", "Mismatch", "\"x'"},
      {"Paths", "Hidden", "<default>"},
      {"Paths", "Empty", ""},
      {"Paths", "NoEquals", "<default>"},
      {"Paths", "Later", "<default>"},  // the first section of a name counts
      {"Other", "Name", "other"},
      {"", "orphan", "<default>"},
      {"Missing", "Name", "<default>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    // The limit of 100 exceeds every expected value, so truncation plays no part in these checks.
    EXPECT_EQ(profile.GetString(c.section, c.key, "<default>", 100), c.expected);
  }
}

TEST(ProfileFile, StringsAreCutToWholeCharacters) {
  // maxChars counts UTF-16 units and cuts fall on whole UTF-8 sequences. "游戏文件夹" limited to 2
  // keeps two characters, which is six bytes. The emoji needs a surrogate pair, so it fits only
  // when 3 units are allowed.
  struct Case {
    std::string value;
    std::size_t maxChars;
    std::string expected;
  };
  // Bytes that do not form a valid sequence are each counted as one unit, so the broken two-byte
  // value survives a limit of 5 untouched.
  const Case cases[] = {
      {"value with spaces", 5, "value"},
      {U8(u8"游戏文件夹"), 2, U8(u8"游戏")},
      {U8(u8"a😀b"), 2, "a"},  // a character outside the BMP counts as two
      {U8(u8"a😀b"), 3, U8(u8"a😀")},
      {"abc", 0, ""},
      {"\xE6\xB8", 5, "\xE6\xB8"},  // a broken sequence is kept byte by byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Each value sits in a one-key section with LF endings, which the reader takes as readily as
    // CRLF.
    const ProfileFile profile = ProfileFile::FromBytes("[S]\nk=" + c.value + "\n");
    EXPECT_EQ(profile.GetString("S", "k", "", c.maxChars), c.expected);
  }
  // The cut also applies to the default: an empty profile returns the first 3 units of "defaults".
  EXPECT_EQ(ProfileFile().GetString("S", "k", "defaults", 3), "def");
}

TEST(ProfileFile, WritingChangesOnlyWhatItMust) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    std::string value;
    std::string after;
  };
  // The layout has a top comment, a padded key with an inline comment, a blank line and a comment
  // before [Config]. Each write must leave all of these in place.
  const std::string layout =
      "; top comment\r\n"
      "[EditorOption]\r\n"
      "istopmost = 0 ;old\r\n"
      "Other=5\r\n"
      "\r\n"
      "; about the config\r\n"
      "[Config]\r\n"
      "GamePath=x\r\n";
  // An existing key keeps its spelling and the text before '=', but its whole value, old comment
  // included, is replaced. A new key goes right after its section's last key, before blank and
  // comment lines, or straight after a header with no keys. A new section is appended using the
  // file's line ending, and a missing final break is added. An empty file gets CRLF, the byte
  // order mark stays, and only the first of two same-named sections changes.
  const Case cases[] = {
      {"existing key keeps its spelling and spacing", layout, "EDITOROPTION", "IsTopMost", "1",
       "; top comment\r\n[EditorOption]\r\nistopmost = 1\r\nOther=5\r\n\r\n; about the config\r\n"
       "[Config]\r\nGamePath=x\r\n"},
      {"new key after the last key of its section", layout, "EditorOption", "TextBoxEditMode", "2",
       "; top comment\r\n[EditorOption]\r\nistopmost = 0 ;old\r\nOther=5\r\nTextBoxEditMode=2\r\n\r\n"
       "; about the config\r\n[Config]\r\nGamePath=x\r\n"},
      {"new section at the end, LF endings and missing final break", "[A]\nk=1", "B", "x", "y",
       "[A]\nk=1\n[B]\nx=y\n"},
      {"empty file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"section without keys", "[S]\r\n; nothing yet\r\n[T]\r\nk=1\r\n", "S", "k", "v",
       "[S]\r\nk=v\r\n; nothing yet\r\n[T]\r\nk=1\r\n"},
      {"first of two sections of a name", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "3", "[S]\nk=3\n[s]\nk=2\n"},
      {"value with a comment and Chinese text", "[S]\r\nk=0\r\n", "S", "k", "1" + kCharSetComment,
       "[S]\r\nk=1" + kCharSetComment + "\r\n"},
      {"byte order mark kept", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "k", "2", "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
      {"old Mac line endings", "[S]\rk=1\r", "S", "j", "2", "[S]\rk=1\rj=2\r"},
      {"empty value", "[S]\r\nk=1\r\n", "S", "k", "", "[S]\r\nk=\r\n"},
  };
  TempDir dir;
  const fs::path ini = dir / "w.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(ini, c.before);
    // A write that succeeds must return true before the file contents are compared.
    ASSERT_TRUE(WriteProfileString(ini, c.section, c.key, c.value));
    EXPECT_EQ(ReadText(ini), c.after);
    // Reading back must give exactly the written value. GetProfileString keeps any ';' text inside
    // a value, unlike the integer reader, so the comment case round-trips in full.
    EXPECT_EQ(GetProfileString(ini, c.section, c.key, "<default>", 1000), c.value);
  }
}

TEST(ProfileFile, WriteCreatesMissingFilesAndRefusesWhatItCannotHold) {
  TempDir dir;
  const fs::path ini = dir / "new.ini";
  // A missing file in an existing folder is created, with CRLF endings.
  ASSERT_TRUE(WriteProfileString(ini, "S", "k", "v"));
  EXPECT_EQ(ReadText(ini), "[S]\r\nk=v\r\n");

  struct Bad {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each refused write would produce a line the reader could split or misread. These are a line
  // break in a value, an empty key, or a key with '=' or a leading ';' or '['. Section names with
  // ']' or a newline are refused too.
  const Bad bad[] = {
      {"S", "k", "two\nlines"}, {"S", "k", "cr\r"}, {"S", "a=b", "v"}, {"S", "", "v"},
      {"S", ";k", "v"},         {"S", "[k", "v"},   {"S]", "k", "v"},  {"S\n", "k", "v"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(std::string(b.section) + "/" + b.key + "/" + b.value);
    EXPECT_FALSE(WriteProfileString(ini, b.section, b.key, b.value));
    // A refused write must leave the existing file exactly as it was.
    EXPECT_EQ(ReadText(ini), "[S]\r\nk=v\r\n");
  }
  // A missing parent folder is not created, and a path that names a folder is refused without
  // disturbing it.
  EXPECT_FALSE(WriteProfileString(dir / "no-such-folder" / "x.ini", "S", "k", "v"));
  EXPECT_FALSE(WriteProfileString(dir.path(), "S", "k", "v")) << "a folder is not a profile";
  EXPECT_TRUE(fs::is_directory(dir.path()));
}

TEST(ProfileFile, LoadOnceSetManySaveOnce) {
  TempDir dir;
  const fs::path ini = dir / "many.ini";
  // Load reads the file once, Set edits only the in-memory copy, and Save writes everything in one
  // go.
  WriteText(ini, "[A]\r\nkeep=yes\r\n");
  ProfileFile profile;
  ASSERT_EQ(profile.Load(ini), ProfileFile::LoadResult::Loaded);
  ASSERT_TRUE(profile.Set("A", "one", "1"));
  ASSERT_TRUE(profile.Set("B", "two", "2"));
  // Names match case-insensitively, so this overwrites the value stored under "A"/"one" and keeps
  // the first spelling of the section and key.
  ASSERT_TRUE(profile.Set("a", "ONE", "11"));
  EXPECT_EQ(ReadText(ini), "[A]\r\nkeep=yes\r\n") << "nothing is written before Save";
  EXPECT_EQ(profile.GetInt("A", "one", 0), 11);
  ASSERT_TRUE(profile.Save(ini));
  // The new key follows keep=yes in A, and the new section B is appended after it.
  EXPECT_EQ(ReadText(ini), "[A]\r\nkeep=yes\r\none=11\r\n[B]\r\ntwo=2\r\n");
  // No ".tmp" sibling may remain once Save returns.
  EXPECT_FALSE(fs::exists(dir / "many.ini.tmp"));

  ProfileFile missing;
  // Load tells a file that does not exist (Missing) apart from a path that exists but cannot be
  // read as a profile, such as a folder (Failed).
  EXPECT_EQ(missing.Load(dir / "none.ini"), ProfileFile::LoadResult::Missing);
  EXPECT_EQ(missing.Load(dir.path()), ProfileFile::LoadResult::Failed);
}

TEST(ProfileFile, Utf16FilesAreReadAndWrittenBackAsUtf16) {
  // Builds a little-endian UTF-16 file: the two-byte order mark, then each code unit with its low
  // byte first.
  const auto utf16le = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
  };
  TempDir dir;
  const fs::path ini = dir / "unicode.ini";
  WriteText(ini, utf16le(u"[S]\r\nName=游戏\r\n"));
  EXPECT_EQ(GetProfileString(ini, "S", "Name", "", 100), U8(u8"游戏"));
  ASSERT_TRUE(WriteProfileString(ini, "S", "k", "1"));
  // Writing into a UTF-16 file keeps its order mark and encoding, so the whole file, the Chinese
  // value included, comes back as UTF-16 with the new key appended.
  EXPECT_EQ(ReadText(ini), utf16le(u"[S]\r\nName=游戏\r\nk=1\r\n"));
}

TEST(ProfileFile, OddFilesNeverBreakReading) {
  struct Case {
    const char* name;
    std::string bytes;
    int expected;
  };
  // Reading must never fail on damaged input. Junk before "[S]" does not stop that section from
  // being found. "[S" without ']' opens no section, so k stays unfound. Lines starting with '='
  // are skipped, and "7\0 9" reads as 7. A UTF-16 file with a trailing odd byte still parses, and
  // a 1 MiB line does not hide the keys before it.
  const Case cases[] = {
      {"binary junk around the key", Bytes("\0\xFF\xFE\x01[junk\r\n[S]\nk=5\n\0\0"), 5},
      {"unterminated section line", "[S\nk=5\n", -1},
      {"lines of only '='", "[S]\n=\n==\nk=6\n", 6},
      {"NUL inside the value", Bytes("[S]\nk=7\0 9\n"), 7},
      {"odd byte count in UTF-16", Bytes("\xFF\xFE[\0S\0]\0\n\0k\0=\0" "8\0\n"), 8},
      {"a very long line", "[S]\nk=9\nlong=" + std::string(1 << 20, 'x') + "\n", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProfileFile::FromBytes(c.bytes).GetInt("S", "k", -1), c.expected);
  }

  // A file too large to be a profile reads as empty and is never replaced.
  TempDir dir;
  const fs::path huge = dir / "huge.ini";
  WriteText(huge, "[S]\r\nk=3\r\n");
  // resize_file pads the file with zero bytes to one past kMaxFileBytes.
  fs::resize_file(huge, ProfileFile::kMaxFileBytes + 1);
  EXPECT_EQ(GetProfileInt(huge, "S", "k", -1), -1);
  EXPECT_FALSE(WriteProfileString(huge, "S", "k", "4"));
  // The unchanged size shows the refused write left the oversized file untouched.
  EXPECT_EQ(fs::file_size(huge), ProfileFile::kMaxFileBytes + 1);
}

// ---------------------------------------------------------------------------
// DrennikEditor.ini

void ExpectSettings(const EditorSettings& actual, const EditorSettings& expected) {
  // Each field is compared on its own, so a failure points at the one setting that differs.
  EXPECT_EQ(actual.DefSaveCharSet, expected.DefSaveCharSet);
  EXPECT_EQ(actual.IsCheckHeaderLen, expected.IsCheckHeaderLen);
  EXPECT_EQ(actual.IsTopMost, expected.IsTopMost);
  EXPECT_EQ(actual.TextBoxEditMode, expected.TextBoxEditMode);
  EXPECT_EQ(actual.GamePath, expected.GamePath);
}

// Builds default settings and applies one change, so each named value differs from the defaults in
// exactly the field its lambda sets. Captureless lambdas convert to the function pointer this
// takes.
EditorSettings With(void (*change)(EditorSettings&)) {
  EditorSettings s;
  change(s);
  return s;
}

// Appends kPathSeparator, matching how ReadEditorConfig completes a GamePath that lacks a trailing
// separator.
std::string Separated(std::string path) { return path + kPathSeparator; }

TEST(EditorConfig, OnlyKnownValuesAreTaken) {
  struct Case {
    const char* ini;
    EditorSettings current;
    EditorSettings expected;
  };
  // From these cases the defaults are DefSaveCharSet 1, IsCheckHeaderLen true, IsTopMost false,
  // TextBoxEditMode 0 and an empty GamePath.
  const EditorSettings defaults;
  const EditorSettings simplified = With([](EditorSettings& s) { s.DefSaveCharSet = 0; });
  const EditorSettings noHeader = With([](EditorSettings& s) { s.IsCheckHeaderLen = false; });
  const EditorSettings topMost = With([](EditorSettings& s) { s.IsTopMost = true; });
  const EditorSettings addMode = With([](EditorSettings& s) { s.TextBoxEditMode = 1; });
  const EditorSettings subtractMode = With([](EditorSettings& s) { s.TextBoxEditMode = 2; });
  const auto gamePath = [](std::string path) {
    EditorSettings s;
    s.GamePath = std::move(path);
    return s;
  };
  // Each case reads the file over `current`. An accepted value replaces the field, and anything
  // else leaves the current one. DefSaveCharSet=1 turns simplified back to the default, but 0 or 2
  // in the file keeps whatever is current. GamePath is always replaced, with an empty or missing
  // key giving "". Off Windows, kPathSeparator is '/', so a Windows path ending in a backslash
  // still gains '/'.
  const Case cases[] = {
      // DefSaveCharSet: only 1 is taken.
      {"[EditorOption]\r\nDefSaveCharSet=0 ;comment\r\n", defaults, defaults},
      {"[EditorOption]\r\nDefSaveCharSet=1 ;comment\r\n", simplified, defaults},
      {"[EditorOption]\r\nDefSaveCharSet=0\r\n", simplified, simplified},
      {"[EditorOption]\r\nDefSaveCharSet=2\r\n", simplified, simplified},
      // IsCheckHeaderLen: 0 and 1; anything else, negative too, leaves it.
      {"[EditorOption]\r\nIsCheckHeaderLen=0\r\n", defaults, noHeader},
      {"[EditorOption]\r\nIsCheckHeaderLen=1\r\n", noHeader, defaults},
      {"[EditorOption]\r\nIsCheckHeaderLen=2\r\n", defaults, defaults},
      {"[EditorOption]\r\nIsCheckHeaderLen=-1\r\n", defaults, defaults},
      {"[EditorOption]\r\nIsCheckHeaderLen=-1\r\n", noHeader, noHeader},
      // IsTopMost: 0 and 1.
      {"[EditorOption]\r\nIsTopMost=1 ;on top\r\n", defaults, topMost},
      {"[EditorOption]\r\nIsTopMost=0\r\n", topMost, defaults},
      {"[EditorOption]\r\nIsTopMost=7\r\n", topMost, topMost},
      {"[EditorOption]\r\nIsTopMost=on\r\n", topMost, defaults},  // no number reads as 0
      // TextBoxEditMode: 0, 1 and 2.
      {"[EditorOption]\r\nTextBoxEditMode=2\r\n", defaults, subtractMode},
      {"[EditorOption]\r\nTextBoxEditMode=0\r\n", addMode, defaults},
      {"[EditorOption]\r\nTextBoxEditMode=3\r\n", defaults, defaults},
      {"[EditorOption]\r\nTextBoxEditMode=3\r\n", addMode, addMode},
      {"[EditorOption]\r\nTextBoxEditMode=-1\r\n", addMode, addMode},
      // Keys are looked for in their own section only, names in any case.
      {"[Config]\r\nIsTopMost=1\r\n", defaults, defaults},
      {"[editoroption]\r\nistopmost=1\r\n", defaults, topMost},
      // GamePath ends in a separator; a missing one reads as empty.
      {"[Config]\r\nGamePath=/games/dw4\r\n", defaults, gamePath(Separated("/games/dw4"))},
      {"[Config]\r\nGamePath=/games/dw4/\r\n", defaults, gamePath("/games/dw4/")},
      {"[CONFIG]\r\ngamepath=  \"/quoted path\"  \r\n", defaults, gamePath(Separated("/quoted path"))},
      {"[Config]\r\nGamePath=\r\n", gamePath("/old/"), defaults},
      {"[Config]\r\n", gamePath("/old/"), defaults},
#ifdef _WIN32
      {"[Config]\r\nGamePath=C:\\Games\\DW4\\\r\n", defaults, gamePath("C:\\Games\\DW4\\")},
#else
      {"[Config]\r\nGamePath=C:\\Games\\DW4\\\r\n", defaults, gamePath("C:\\Games\\DW4\\/")},
#endif
  };
  TempDir dir;
  const fs::path ini = dir / kEditorConfigFileName;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteText(ini, c.ini);
    // The file is rewritten per case, so each read sees only that case's text.
    ExpectSettings(ReadEditorConfig(ini, c.current), c.expected);
  }
}

TEST(EditorConfig, GamePathIsCutTo259Characters) {
  struct Case {
    std::string unit;  // one character, repeated 300 times
  };
  const Case cases[] = {{"a"}, {U8(u8"游")}};
  TempDir dir;
  const fs::path ini = dir / kEditorConfigFileName;
  for (const Case& c : cases) {
    std::string path;
    std::string expected;
    // The path holds 300 copies of the unit, and the result must keep exactly kGamePathMaxChars of
    // them before the separator is added. The limit therefore counts characters, not bytes: for
    // the three-byte "游" it keeps three times as many bytes as for "a".
    for (int i = 0; i < 300; ++i) path += c.unit;
    for (std::size_t i = 0; i < kGamePathMaxChars; ++i) expected += c.unit;
    WriteText(ini, "[Config]\r\nGamePath=" + path + "\r\n");
    EXPECT_EQ(ReadEditorConfig(ini).GamePath, Separated(expected)) << c.unit;
  }
}

TEST(EditorConfig, MissingFileLeavesTheSettings) {
  TempDir dir;
  // Without a file, a default EditorSettings comes back unchanged.
  ExpectSettings(ReadEditorConfig(dir / "none.ini"), EditorSettings{});
  EditorSettings current;
  current.DefSaveCharSet = 0;
  current.IsCheckHeaderLen = false;
  current.IsTopMost = true;
  current.TextBoxEditMode = 2;
  EditorSettings expected = current;
  // Only GamePath is cleared when the file is missing, so `expected` is copied before GamePath is
  // set.
  current.GamePath = "/old/";  // GamePath reads as empty without the file
  ExpectSettings(ReadEditorConfig(dir / "none.ini", current), expected);
}

TEST(EditorConfig, WriteGivesTheFiveKeysInOrder) {
  TempDir dir;
  const fs::path ini = dir / kEditorConfigFileName;
  EditorSettings settings;
  settings.DefSaveCharSet = 0;
  settings.IsCheckHeaderLen = false;
  settings.IsTopMost = true;
  settings.TextBoxEditMode = 2;
  settings.GamePath = U8(u8"/games/真三国无双4/");
  ASSERT_TRUE(WriteEditorConfig(ini, settings));
  // Both sections are written in order with every key as an integer, booleans as 0 or 1.
  // DefSaveCharSet is followed by kCharSetComment, and GamePath is written as given.
  EXPECT_EQ(ReadText(ini), "[EditorOption]\r\n"
                           "DefSaveCharSet=0" + kCharSetComment + "\r\n"
                           "IsCheckHeaderLen=0\r\n"
                           "IsTopMost=1\r\n"
                           "TextBoxEditMode=2\r\n"
                           "[Config]\r\n"
                           "GamePath=" + U8(u8"/games/真三国无双4/") + "\r\n");
  EditorSettings readBack = settings;
  // The round trip is not exact for this field: reading from defaults ignores the stored 0 and
  // keeps 1.
  readBack.DefSaveCharSet = 1;  // 0 is never taken from the file
  ExpectSettings(ReadEditorConfig(ini), readBack);

  // A missing folder makes the write fail rather than being created.
  EXPECT_FALSE(WriteEditorConfig(dir / "missing-folder" / kEditorConfigFileName, settings));
}

TEST(EditorConfig, ReadAndWriteBackKeepsEverythingElse) {
  TempDir dir;
  const fs::path ini = dir / kEditorConfigFileName;
  WriteText(ini,
            "; DrennikEditor settings\r\n"
            "[EditorOption]\r\n"
            "DefSaveCharSet=0" + kCharSetComment + "\r\n"
            "IsCheckHeaderLen=-1\r\n"
            "ColumnHint=keep me\r\n"
            "\r\n"
            "[Window]\r\n"
            "Left=10\r\n"
            "[Config]\r\n"
            "GamePath=/games/dw4\r\n");
  const EditorSettings settings = ReadEditorConfig(ini);
  // Writing back the read settings must succeed before the file text is checked.
  ASSERT_TRUE(WriteEditorConfig(ini, settings));
  // Reading then writing back keeps the leading comment, unknown keys, other sections and blank
  // lines. DefSaveCharSet=0 and IsCheckHeaderLen=-1 are rejected on read, so their defaults are
  // written over them. The two absent keys are inserted after ColumnHint, the section's last key,
  // and GamePath gains its separator.
  EXPECT_EQ(ReadText(ini), "; DrennikEditor settings\r\n"
                           "[EditorOption]\r\n"
                           "DefSaveCharSet=1" + kCharSetComment + "\r\n"
                           "IsCheckHeaderLen=1\r\n"
                           "ColumnHint=keep me\r\n"
                           "IsTopMost=0\r\n"
                           "TextBoxEditMode=0\r\n"
                           "\r\n"
                           "[Window]\r\n"
                           "Left=10\r\n"
                           "[Config]\r\n"
                           "GamePath=" + Separated("/games/dw4") + "\r\n");
}

// ---------------------------------------------------------------------------
// The Wine registry

const char* const kUserReg = R"REG(WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-1-2-3-1000

#arch=win32

[Software\\KOEI\\Other Game] 1700000000
#time=1da2b3c4d5e6f70
"InstallInfo"="D:\\Wrong\\"

[Software\\KOEI\\Shin Sangokumusou 4 Special] 1700000001
#time=1da2b3c4d5e6f71
"Chinese"="C:\\\x6e38\x620f\\\x4e2d\x6587"
"Dword"=dword:00000001
"Expand"=str(2):"%ProgramFiles%\\KOEI\\"
"Hex1"=hex(1):43,00,3a,00,5c,00,\
  47,00,00,00
"HexOdd"=hex(1):43,00,00,00,3a
"HexUnterminated"=hex(2):43,00,3a,00
"InstallInfo"="C:\\Program Files\\KOEI\\Shin Sangokumusou 4 Special"
"Multi"=str(7):"a\0b\0"
"Plain"="game"
"Quoted"="say \"hi\" [ok]"
"Escapes"="\x00e9b \xe9 \101\t"
"Cut"="before\0after"
@="unnamed"

[Software\\KOEI\\Shin Sangokumusou 4 Special\\Sub] 1700000002
"Only In Sub"="sub"
)REG";

TEST(WineRegistry, StringValuesAreFoundAndDecoded) {
  const std::string key = "Software\\KOEI\\Shin Sangokumusou 4 Special";
  struct Case {
    std::string keyPath;
    const char* valueName;
    std::optional<std::string> expected;
  };
  const std::string installInfo = "C:\\Program Files\\KOEI\\Shin Sangokumusou 4 Special";
  // Key paths match case-insensitively, ignore a trailing backslash and lose the file's doubled
  // backslashes, and kGameRegistryKey names the same key. Hex escapes take up to four digits and
  // octal escapes work too. str(2) text is returned unexpanded, hex(1) data is read up to its
  // terminator, and a NUL ends a string. "" and "@" name the unnamed value. Other types, damaged
  // hex, and values that live only in a sub-key or parent key give nullopt.
  const Case cases[] = {
      {std::string(kGameRegistryKey), "InstallInfo", installInfo},
      {key, "InstallInfo", installInfo},
      {"SOFTWARE\\koei\\shin sangokumusou 4 SPECIAL\\", "installinfo", installInfo},
      {key, "Chinese", U8(u8"C:\\游戏\\中文")},
      {key, "Expand", "%ProgramFiles%\\KOEI\\"},
      {key, "Hex1", "C:\\G"},
      {key, "Plain", "game"},
      {key, "Quoted", "say \"hi\" [ok]"},
      {key, "Escapes", U8(u8"éb é A\t")},
      {key, "Cut", "before"},
      {key, "", "unnamed"},
      {key, "@", "unnamed"},
      {key, "HexOdd", std::nullopt},
      {key, "HexUnterminated", std::nullopt},
      {key, "Dword", std::nullopt},
      {key, "Multi", std::nullopt},
      {key, "Missing", std::nullopt},
      {key, "Only In Sub", std::nullopt},
      {key + "\\Sub", "Only In Sub", "sub"},
      {"Software\\KOEI\\Other Game", "InstallInfo", "D:\\Wrong\\"},
      {"Software\\KOEI", "InstallInfo", std::nullopt},
      {"Software\\KOEI\\Missing", "InstallInfo", std::nullopt},
  };
  // A CRLF copy of the registry text is built so every case runs with both line endings. This
  // includes Hex1's backslash continuation, which must still join across "\r\n".
  std::string crlf;
  for (const char* p = kUserReg; *p; ++p) {
    if (*p == '\n') crlf += '\r';
    crlf += *p;
  }
  for (const std::string& text : {std::string(kUserReg), crlf}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.keyPath + " / " + c.valueName + (text.find('\r') != std::string::npos ? " (CRLF)" : ""));
      EXPECT_EQ(ParseWineRegistryValue(text, c.keyPath, c.valueName), c.expected);
    }
  }
}

TEST(WineRegistry, MalformedTextGivesNoValue) {
  const std::string header = "[Software\\\\KOEI\\\\Shin Sangokumusou 4 Special] 1\n";
  // Each text is broken one way: empty, a header missing ']', an unterminated value or name quote,
  // a name with no '=', or hex with one digit or non-hex characters. The rest are a value ending
  // in a lone backslash and raw binary bytes. Each must give nullopt rather than a partial value.
  const std::string texts[] = {
      "",
      "[Software\\\\KOEI\\\\Shin Sangokumusou 4 Special\n\"InstallInfo\"=\"C:\\\\x\"\n",
      header + "\"InstallInfo\"=\"C:\\\\unterminated\n",
      header + "\"InstallInfo=\"C:\\\\x\"\n",
      header + "\"InstallInfo\"\n",
      header + "\"InstallInfo\"=hex(1):4\n",
      header + "\"InstallInfo\"=hex(1):zz,00\n",
      header + "\"InstallInfo\"=\"ends in a lone backslash\\",
      Bytes("\0\xFF\x80[\\"),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseWineRegistryValue(text, kGameRegistryKey, kGameRegistryValue), std::nullopt);
  }
}

// ---------------------------------------------------------------------------
// The game's folder and save

TEST(GameFolder, RegistryTextGetsATrailingBackslashOnlyWhenItHasOne) {
  // A backslash is added only when the text already holds one. So "C:\\Games\\DW4" gains one,
  // while "game", "C:" and "" come back as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Games\\DW4", "C:\\Games\\DW4\\"},
      {"C:\\Games\\DW4\\", "C:\\Games\\DW4\\"},
      {"game", "game"},
      {"C:", "C:"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(WithRegistryTrailingBackslash(text), expected) << text;
}

TEST(GameFolder, WindowsPathsMapIntoThePrefix) {
  // A drive letter maps to its lowercased dosdevices entry, and both slash kinds separate, with
  // doubled ones collapsed. UNC paths go under "unc", "\\\\?\\" forms are unwrapped, and a rooted
  // path without a drive uses c:. Results end in '/'. Relative text with a backslash is only
  // converted and gains '/', while a bare name or "" is unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Program Files\\KOEI\\DW4\\", "/pfx/dosdevices/c:/Program Files/KOEI/DW4/"},
      {"D:\\Games\\x", "/pfx/dosdevices/d:/Games/x/"},
      {"z:", "/pfx/dosdevices/z:/"},
      {"C:/mixed\\seps\\\\double", "/pfx/dosdevices/c:/mixed/seps/double/"},
      {"\\\\server\\share\\dir", "/pfx/dosdevices/unc/server/share/dir/"},
      {"\\\\?\\C:\\long", "/pfx/dosdevices/c:/long/"},
      {"\\\\?\\UNC\\server\\share", "/pfx/dosdevices/unc/server/share/"},
      {"\\Games\\dw4", "/pfx/dosdevices/c:/Games/dw4/"},
      {U8(u8"C:\\游戏"), U8(u8"/pfx/dosdevices/c:/游戏/")},
      {"relative\\dir", "relative/dir/"},
      {"game", "game"},
      {"", ""},
  };
  for (const auto& [windowsPath, expected] : cases) {
    EXPECT_EQ(WindowsPathToWine("/pfx", windowsPath), expected) << windowsPath;
    // Both prefix spellings give the same result, so the join never produces a doubled '/'.
    EXPECT_EQ(WindowsPathToWine("/pfx/", windowsPath), expected) << windowsPath << " (prefix ending in '/')";
  }
}

#ifndef _WIN32

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  ScopedEnv() {
    // The five variables these tests touch are saved and cleared, so every test starts with none
    // of them set, whatever the host environment holds.
    for (const char* name : {"HOME", "WINEPREFIX", "USER", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // Each saved value is put back, and one that was unset before is unset again.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // Copying is deleted so only one object restores the snapshot.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Set and Unset are static because they act on the process environment, not on the saved
  // snapshot.
  static void Set(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }
  static void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  static void Unset(const char* name) { unsetenv(name); }

 private:
  // Each name maps to its value at construction, or nullopt when it was unset, which tells the
  // destructor whether to call setenv or unsetenv.
  std::map<std::string, std::optional<std::string>> saved_;
};

// Creates the parent folders and a small file, so a save exists at the given path.
void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  WriteText(file, "save");
}

// A minimal user.reg with the game's key header, its backslashes doubled as in the registry text,
// and one value line chosen by the test.
std::string UserRegWith(const std::string& installInfoLine) {
  return "WINE REGISTRY Version 2\n\n[Software\\\\KOEI\\\\Shin Sangokumusou 4 Special] 1700000000\n" +
         installInfoLine + "\n";
}

TEST(GameFolder, RegistryFolderComesFromTheWinePrefix) {
  ScopedEnv env;
  TempDir dir;
  const fs::path prefix = dir / "pfx";
  fs::create_directories(prefix / "drive_c" / "Games" / "DW4" / "linkdata");
  fs::create_directories(prefix / "dosdevices");
  // dosdevices/c: links to ../drive_c, so mapped paths reach folders created under drive_c.
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  ScopedEnv::Set("WINEPREFIX", prefix);

  struct Case {
    std::string line;
    std::string expected;
  };
  // Only a string InstallInfo is used, with str(2) taken like a plain string, and a value with no
  // drive ("game") comes back unmapped. "C:\\" plus 257 x's is 260 characters and gives "", while
  // 256 x's make 259 and are mapped.
  const Case cases[] = {
      {R"("InstallInfo"="C:\\Games\\DW4")", prefix.string() + "/dosdevices/c:/Games/DW4/"},
      {R"("InstallInfo"="c:\\Games\\DW4\\")", prefix.string() + "/dosdevices/c:/Games/DW4/"},
      {R"("InstallInfo"=str(2):"C:\\Games\\DW4")", prefix.string() + "/dosdevices/c:/Games/DW4/"},
      {R"("InstallInfo"="game")", "game"},
      {R"("InstallInfo"=dword:00000001)", ""},
      {R"("Other"="C:\\Games\\DW4")", ""},
      {"\"InstallInfo\"=\"C:\\\\" + std::string(257, 'x') + "\"", ""},  // 260 characters: too long
      {"\"InstallInfo\"=\"C:\\\\" + std::string(256, 'x') + "\"",
       prefix.string() + "/dosdevices/c:/" + std::string(256, 'x') + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteText(prefix / "user.reg", UserRegWith(c.line));
    EXPECT_EQ(ReadGameFolderFromRegistry(), c.expected);
  }

  // The folder is reached through the drive link.
  WriteText(prefix / "user.reg", UserRegWith(R"("InstallInfo"="C:\\Games\\DW4")"));
  // The mapped folder resolves through the symlink and ends in '/', so "linkdata" can be appended
  // directly.
  EXPECT_TRUE(fs::is_directory(ReadGameFolderFromRegistry() + "linkdata"));

  // Without WINEPREFIX the prefix is ~/.wine.
  ScopedEnv::Unset("WINEPREFIX");
  const fs::path home = dir / "home";
  fs::create_directories(home / ".wine");
  WriteText(home / ".wine" / "user.reg", UserRegWith(R"("InstallInfo"="D:\\DW4")"));
  ScopedEnv::Set("HOME", home);
  // Without WINEPREFIX the prefix is HOME's .wine, and a D: value maps through its dosdevices.
  EXPECT_EQ(ReadGameFolderFromRegistry(), (home / ".wine").string() + "/dosdevices/d:/DW4/");

  // No user.reg, or no prefix at all: nothing.
  ScopedEnv::Set("WINEPREFIX", dir / "empty-prefix");
  EXPECT_EQ(ReadGameFolderFromRegistry(), "");
  ScopedEnv::Unset("WINEPREFIX");
  ScopedEnv::Unset("HOME");
  // A prefix without user.reg, or neither WINEPREFIX nor HOME, gives "" rather than an error.
  EXPECT_EQ(ReadGameFolderFromRegistry(), "");
}

// Members are built in order, so env clears the variables before dir and home exist, and SetUp
// then sets HOME and USER to fixed values. Destruction runs in reverse, so env restores the
// environment last.
class GameFolderSavePath : public ::testing::Test {
 protected:
  void SetUp() override {
    ScopedEnv::Set("HOME", home);
    ScopedEnv::Set("USER", std::string("player"));
  }
  // Builds expected paths through SavePathInDocuments, the same call the code under test relies
  // on.
  static fs::path Save(const fs::path& documents) { return SavePathInDocuments(documents); }

  ScopedEnv env;
  TempDir dir;
  const fs::path home = dir / "home";
};

TEST_F(GameFolderSavePath, SaveInTheWinePrefixComesFirst) {
  const fs::path users = home / ".wine" / "drive_c" / "users";
  struct Case {
    const char* name;
    std::vector<fs::path> saves;  // created under drive_c/users
    std::optional<fs::path> expected;
  };
  // The cases show the search order under ~/.wine's drive_c/users. The USER's folder comes first,
  // and within a user Documents beats My Documents. After that any other user's folder is tried
  // except Public. With no save found, the result is the save path in the desktop's documents
  // folder, even though that file does not exist.
  const Case cases[] = {
      {"no save in the prefix", {}, Save(home / "Documents")},
      {"the user's Documents", {"player/Documents"}, Save(users / "player" / "Documents")},
      {"old prefix: My Documents", {"player/My Documents"}, Save(users / "player" / "My Documents")},
      {"Documents before My Documents", {"player/My Documents", "player/Documents"},
       Save(users / "player" / "Documents")},
      {"the user before other users", {"alice/Documents", "player/Documents"},
       Save(users / "player" / "Documents")},
      {"another user's save (Proton's steamuser)", {"steamuser/Documents", "Public/Documents"},
       Save(users / "steamuser" / "Documents")},
      {"Public is never taken", {"Public/Documents"}, Save(home / "Documents")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole home is removed so saves from earlier cases cannot be found.
    fs::remove_all(home);
    for (const fs::path& documents : c.saves) Touch(Save(users / documents));
    EXPECT_EQ(DefaultSavePath(), c.expected);
  }
  // The fallback only names the documents folder and never creates it.
  EXPECT_FALSE(fs::exists(home / "Documents")) << "the documents folder is never created";

  // WINEPREFIX wins over ~/.wine.
  const fs::path prefix = dir / "other-prefix";
  Touch(Save(prefix / "drive_c" / "users" / "player" / "Documents"));
  Touch(Save(users / "player" / "Documents"));
  ScopedEnv::Set("WINEPREFIX", prefix);
  // Both prefixes hold a save, and the one under WINEPREFIX is returned.
  EXPECT_EQ(DefaultSavePath(), Save(prefix / "drive_c" / "users" / "player" / "Documents"));
}

TEST_F(GameFolderSavePath, DocumentsFolderFollowsTheDesktopSettings) {
  struct Case {
    const char* name;
    std::optional<std::string> xdgDocumentsDir;
    std::optional<std::string> userDirs;  // contents of user-dirs.dirs
    fs::path expected;
  };
  // An absolute XDG_DOCUMENTS_DIR wins, and a relative one is ignored. Otherwise user-dirs.dirs
  // under XDG_CONFIG_HOME is read, with $HOME expanded and escaped quotes undone. With neither,
  // HOME/Documents is used.
  const Case cases[] = {
      {"plain ~/Documents", std::nullopt, std::nullopt, home / "Documents"},
      {"XDG_DOCUMENTS_DIR", (dir / "docs").string(), std::nullopt, dir / "docs"},
      {"XDG_DOCUMENTS_DIR before user-dirs.dirs", (dir / "docs").string(),
       "XDG_DOCUMENTS_DIR=\"$HOME/elsewhere\"\n", dir / "docs"},
      {"user-dirs.dirs relative to HOME", std::nullopt,
       U8(u8"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\n"),
       home / U8(u8"文档")},
      {"user-dirs.dirs absolute", std::nullopt, "XDG_DOCUMENTS_DIR=\"/srv/my \\\"docs\\\"\"\n",
       "/srv/my \"docs\""},
      {"user-dirs.dirs without the entry", std::nullopt, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", home / "Documents"},
      {"relative XDG_DOCUMENTS_DIR is ignored", "docs", std::nullopt, home / "Documents"},
  };
  const fs::path config = dir / "config";
  ScopedEnv::Set("XDG_CONFIG_HOME", config);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The config folder is cleared each time so an earlier user-dirs.dirs cannot leak into the
    // next case.
    fs::remove_all(config);
    if (c.userDirs) {
      fs::create_directories(config);
      WriteText(config / "user-dirs.dirs", *c.userDirs);
    }
    if (c.xdgDocumentsDir) {
      ScopedEnv::Set("XDG_DOCUMENTS_DIR", *c.xdgDocumentsDir);
    } else {
      ScopedEnv::Unset("XDG_DOCUMENTS_DIR");
    }
    EXPECT_EQ(DocumentsFolder(), c.expected);
    // No Wine save exists under the temporary home, so DefaultSavePath falls back to the same
    // documents folder.
    EXPECT_EQ(DefaultSavePath(), Save(c.expected));
  }
}

TEST_F(GameFolderSavePath, NoHomeMeansNoDocumentsFolder) {
  ScopedEnv::Unset("HOME");
  EXPECT_EQ(DocumentsFolder(), std::nullopt);
  EXPECT_EQ(DefaultSavePath(), std::nullopt);
  // Without HOME there is no documents folder, no default save and no ~/.wine prefix.
  EXPECT_EQ(WinePrefix(), std::nullopt);

  // A Wine prefix named on its own still has its save found.
  const fs::path prefix = dir / "pfx";
  Touch(Save(prefix / "drive_c" / "users" / "player" / "Documents"));
  ScopedEnv::Set("WINEPREFIX", prefix);
  // A prefix named by WINEPREFIX is searched even with HOME unset.
  EXPECT_EQ(DefaultSavePath(), Save(prefix / "drive_c" / "users" / "player" / "Documents"));
}

#endif  // !_WIN32

}  // namespace
}  // namespace drennik::test
