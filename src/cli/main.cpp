// drennik-cli: the editor's data model from the command line, for scripting
// and for checking a save from outside. Output is UTF-8 in the same
// tab-separated layout the editor copies to the clipboard.
//
// Exit codes: 0 done, 1 the value was refused (or checksums differ),
// 2 usage or file error (one line on stderr).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "model/DataKinds.h"
#include "model/FieldTables.h"
#include "model/GameDataMgr.h"
#include "model/SaveImage.h"
#include "sources/CodePageConverter.h"
#include "sources/ProgramFolder.h"
#include "sources/TextCodec.h"

namespace fs = std::filesystem;
using namespace drennik;

namespace {

// The editor always reads saves of the Traditional Chinese edition.
constexpr int kDefaultSaveCharset = 1;

constexpr const char* kUsage =
    "usage: drennik-cli COMMAND [ARGS] [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  show KIND --save FILE [--all-fields] [--all-records]\n"
    "      print the records of a kind as tab-separated text (header line first)\n"
    "  get KIND RECORD FIELD --save FILE\n"
    "      print a field's value, a tab and its text\n"
    "  set KIND RECORD FIELD VALUE --save FILE\n"
    "      store a value (or the text of a bodyguard name, kind 3 field 1) and\n"
    "      write the save with a new checksum\n"
    "  checksum --save FILE\n"
    "      compare the stored checksum with the computed one\n"
    "\n"
    "kinds 0..12 are the save file's record lists:\n"
    "  0 items (no list: use --all-fields)    1 generals          2 general weapons\n"
    "  3 bodyguards    4 reserved (never listed)    5 Shura global   6 Shura general\n"
    "  7 Shura weapons 8 Shura bodyguards  9 free mode scores  10 musou mode scores\n"
    "  11 challenge rankings (no list: use --all-fields)  12 musou mode saves\n"
    "\n"
    "exit status: 0 done, 1 refused / checksums differ, 2 usage or file error\n";

constexpr const char* kShowHelp =
    "usage: drennik-cli show KIND --save FILE [--all-fields] [--all-records]\n"
    "  Prints a header line with the header text of every shown column, each\n"
    "  followed by a tab, then one line per record with each cell text followed\n"
    "  by a tab. Columns: the kind's default columns, or with --all-fields every\n"
    "  field in ascending order. Records: those the editor lists, or with\n"
    "  --all-records every record. Kinds 0 and 11 print with --all-fields only.\n";
constexpr const char* kGetHelp =
    "usage: drennik-cli get KIND RECORD FIELD --save FILE\n"
    "  Prints the field's signed value, a tab and its text as the list shows it.\n";
constexpr const char* kSetHelp =
    "usage: drennik-cli set KIND RECORD FIELD VALUE --save FILE\n"
    "  VALUE is a number (decimal, or hexadecimal with 0x); for the bodyguard name\n"
    "  (kind 3, field 1) it is the text. The save is written with a new checksum;\n"
    "  the first overwrite in a run copies the old file into backup/ beside the\n"
    "  program. Exit 0 when stored, 1 when the field refused the value.\n";
constexpr const char* kChecksumHelp =
    "usage: drennik-cli checksum --save FILE\n"
    "  Prints 'stored XXXXXXXX computed XXXXXXXX'; exit 0 when they agree, 1 when not.\n";

struct UsageError {
  std::string message;
};

struct Options {
  std::string command;
  std::vector<std::string> args;
  std::optional<fs::path> save;
  bool allFields = false;
  bool allRecords = false;
  bool help = false;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  bool positionalOnly = false;  // after "--" every word is an argument
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (positionalOnly) {
      (o.command.empty() ? o.command : o.args.emplace_back()) = a;
    } else if (a == "--") {
      positionalOnly = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--all-fields") {
      o.allFields = true;
    } else if (a == "--all-records") {
      o.allRecords = true;
    } else if (a == "--save") {
      if (i + 1 >= argc) throw UsageError{"--save needs a file"};
      o.save = fs::path(argv[++i]);
    } else if (a.size() > 2 && a.substr(0, 2) == "--") {
      throw UsageError{"unknown option " + std::string(a)};
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.args.emplace_back(a);
    }
  }
  return o;
}

// A whole decimal number, or hexadecimal with 0x; negative values allowed.
// Anything that fits 32 bits, signed or unsigned, is taken as its 32-bit pattern.
std::optional<std::int64_t> ParseInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (negative) {
    if (v > 0x80000000ull) return std::nullopt;
    return -static_cast<std::int64_t>(v);
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

std::uint32_t ParseUnsigned(const std::string& s, const char* what) {
  const auto v = ParseInteger(s);
  if (!v || *v < 0) throw UsageError{std::string("bad ") + what + ": " + s};
  return static_cast<std::uint32_t>(*v);
}

int ParseKind(const std::string& s) {
  const std::uint32_t k = ParseUnsigned(s, "kind");
  if (k >= kDataKindCount) throw UsageError{"kind must be 0..22: " + s};
  if (!IsSaveKind(static_cast<int>(k)))
    throw UsageError{"kind " + s + " is not a save-file kind (0..12)"};
  return static_cast<int>(k);
}

void Out(const char16_t* text) {
  const std::string utf8 = Utf16ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

// Loads the save named by --save into the save image. Failures explain why.
void LoadSave(const Options& o, CGameDataMgr& mgr) {
  if (!o.save) throw UsageError{"--save FILE is required"};
  std::error_code ec;
  const fs::path& p = *o.save;
  std::string why;
  if (!fs::exists(p, ec)) {
    why = "no such file";
  } else if (!fs::is_regular_file(p, ec)) {
    why = "not a regular file";
  } else if (const auto size = fs::file_size(p, ec); !ec && size != kSaveImageSize) {
    why = std::to_string(size) + " bytes, a save is exactly " + std::to_string(kSaveImageSize);
  }
  if (!why.empty() || LoadSaveFile(p, kDefaultSaveCharset, mgr) != kSaveFormatFile) {
    if (why.empty()) why = "cannot be read";
    throw UsageError{"无法打开存档，请确认文件是否正确或正在被其它程序使用: " + p.string() + " (" + why + ")"};
  }
  mgr.GameVersion = 0;
}

std::vector<std::uint32_t> ShownFields(int kind, bool allFields) {
  std::vector<std::uint32_t> fields;
  if (allFields) {
    if (kind == ItemsKind) {
      for (std::uint32_t f = 1000; f <= 1038; ++f) fields.push_back(f);
      for (std::uint32_t f = 1100; f <= 1105; ++f) fields.push_back(f);
    } else {
      const std::uint32_t count =
          kind == ChallengeScoresKind ? static_cast<std::uint32_t>(field_tables::ChallengeScore().size())
                                      : GetFieldCount(kind);
      for (std::uint32_t f = 0; f < count; ++f) fields.push_back(f);
    }
    return fields;
  }
  const FieldIdList order = GetDefaultColumnOrder(kind);
  for (std::uint32_t i = 0; i < order.count; ++i) fields.push_back(static_cast<std::uint32_t>(order.ids[i]));
  return fields;
}

int Show(const Options& o) {
  if (o.args.size() != 1) throw UsageError{"show takes one KIND"};
  const int kind = ParseKind(o.args[0]);
  if ((kind == ItemsKind || kind == ChallengeScoresKind) && !o.allFields)
    throw UsageError{"kind " + o.args[0] + " has no list; use --all-fields"};
  CGameDataMgr mgr;
  LoadSave(o, mgr);

  const std::vector<std::uint32_t> fields = ShownFields(kind, o.allFields);
  for (std::uint32_t f : fields) {
    Out(GetHeaderText(kind, f));
    std::fputs("\t", stdout);
  }
  std::fputs("\n", stdout);

  const std::uint32_t count = GetRecordCount(kind, mgr);
  for (std::uint32_t n = 0; n < count; ++n) {
    const std::uint8_t* record = GetRecord(kind, n, mgr.CurrentBattlefield);
    if (!o.allRecords && !IsRecordPresent(record, n, kind, mgr)) continue;
    // Texts live in the arena only until it is reset; one row at a time
    // keeps even the largest lists within it.
    mgr.ResetTextArena();
    for (std::uint32_t f : fields) {
      const char16_t* text = nullptr;
      FormatField(text, mgr, kind, n, f, record);
      Out(text);
      std::fputs("\t", stdout);
    }
    std::fputs("\n", stdout);
  }
  return 0;
}

struct FieldAddress {
  int kind;
  std::uint32_t record;
  std::uint32_t field;
};

FieldAddress ParseAddress(const Options& o) {
  return {ParseKind(o.args[0]), ParseUnsigned(o.args[1], "record"), ParseUnsigned(o.args[2], "field")};
}

void CheckRecord(const FieldAddress& a, const CGameDataMgr& mgr) {
  const std::uint32_t count = GetRecordCount(a.kind, mgr);
  if (a.record >= count)
    throw UsageError{"record " + std::to_string(a.record) + " is out of range (kind " + std::to_string(a.kind) +
                     " has " + std::to_string(count) + " records)"};
}

int Get(const Options& o) {
  if (o.args.size() != 3) throw UsageError{"get takes KIND RECORD FIELD"};
  const FieldAddress a = ParseAddress(o);
  CGameDataMgr mgr;
  LoadSave(o, mgr);
  CheckRecord(a, mgr);
  const char16_t* text = nullptr;
  const std::int32_t value = FormatField(text, mgr, a.kind, a.record, a.field);
  std::printf("%d\t", value);
  Out(text);
  std::fputs("\n", stdout);
  return 0;
}

int Set(const Options& o) {
  if (o.args.size() != 4) throw UsageError{"set takes KIND RECORD FIELD VALUE"};
  const FieldAddress a = ParseAddress(o);
  CGameDataMgr mgr;
  LoadSave(o, mgr);
  CheckRecord(a, mgr);
  bool stored;
  if (IsTextField(a.kind, a.field)) {
    const std::u16string wanted = Utf8ToUtf16(o.args[3]);
    stored = SetFieldText(a.field, a.record, mgr, a.kind, wanted);
    // The save keeps at most 8 bytes of the game's code page; characters it
    // cannot hold are replaced or dropped. Say so rather than stay silent.
    const char16_t* now = nullptr;
    FormatField(now, mgr, a.kind, a.record, a.field);
    if (stored && now && wanted != now)
      std::fprintf(stderr, "drennik-cli: warning: the name was stored as \"%s\"\n", Utf16ToUtf8(now).c_str());
  } else {
    const auto value = ParseInteger(o.args[3]);
    if (!value) throw UsageError{"bad value: " + o.args[3] + " (a number that fits 32 bits)"};
    stored = SetFieldValue(a.field, a.record, mgr, a.kind, static_cast<std::int32_t>(*value));
  }
  if (!stored) {
    std::fprintf(stderr, "drennik-cli: field %u of kind %d cannot be set\n", a.field, a.kind);
    return 1;
  }
  SaveWriteReport report;
  if (!WriteSaveFile(*o.save, kSaveFormatFile, &report))
    throw UsageError{"保存失败，请确认文件是否正被其它程序使用: " + report.error};
  if (report.backupFailed)
    std::fprintf(stderr, "drennik-cli: warning: could not copy the old save into %s\n",
                 BackupDirectory().string().c_str());
  return 0;
}

int Checksum(const Options& o) {
  if (!o.args.empty()) throw UsageError{"checksum takes no arguments"};
  CGameDataMgr mgr;
  LoadSave(o, mgr);
  const std::uint32_t stored = StoredSaveChecksum(SaveImage());
  const std::uint32_t computed = ComputeSaveChecksum(SaveImage());
  std::printf("stored %08X computed %08X\n", stored, computed);
  return stored == computed ? 0 : 1;
}

const char* HelpFor(const std::string& command) {
  if (command == "show") return kShowHelp;
  if (command == "get") return kGetHelp;
  if (command == "set") return kSetHelp;
  if (command == "checksum") return kChecksumHelp;
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = ParseOptions(argc, argv);
    if (o.help || o.command == "help") {
      std::fputs(HelpFor(o.command == "help" && !o.args.empty() ? o.args[0] : o.command), stdout);
      return 0;
    }
    if (o.command.empty()) throw UsageError{"no command given (try --help)"};
    const fs::path programFolder = ExecutableFolder();
    CodePageConverter::Instance().SetTableDirectory(programFolder);
    SetBackupDirectory(programFolder / "backup");

    if (o.command == "show") return Show(o);
    if (o.command == "get") return Get(o);
    if (o.command == "set") return Set(o);
    if (o.command == "checksum") return Checksum(o);
    throw UsageError{"unknown command " + o.command};
  } catch (const UsageError& e) {
    std::fprintf(stderr, "drennik-cli: %s\n", e.message.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "drennik-cli: %s\n", e.what());
    return 2;
  }
}
