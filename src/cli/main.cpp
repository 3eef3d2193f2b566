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
#include "sources/BattlefieldText.h"
#include "patches/Patches.h"
#include "sources/CodePageConverter.h"
#include "sources/GameData.h"
#include "sources/GameProcess.h"
#include "sources/Linkdata.h"
#include "sources/ProgramFolder.h"
#include "sources/TextCodec.h"

namespace fs = std::filesystem;
using namespace drennik;

namespace {

// The editor always reads saves of the Traditional Chinese edition.
constexpr int kDefaultSaveCharset = 1;

// The general help text, printed for --help with no command or with a command that HelpFor does
// not know; the kind numbers it lists match the ranges LoadSource and LoadArchive enforce.
constexpr const char* kUsage =
    "usage: drennik-cli COMMAND [ARGS] [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  show KIND SOURCE [--all-fields] [--all-records]\n"
    "      print the records of a kind as tab-separated text (header line first)\n"
    "  get KIND RECORD FIELD SOURCE\n"
    "      print a field's value, a tab and its text\n"
    "  set KIND RECORD FIELD VALUE SOURCE\n"
    "      store a value (or the text of a bodyguard name, kind 3 field 1) and\n"
    "      write it back: the save with a new checksum, or the archive in place\n"
    "  checksum --save FILE\n"
    "      compare the stored checksum with the computed one\n"
    "  linkdata export DIR --linkdata PATH\n"
    "      write the battlefield, motion package and fixed-table entries into DIR\n"
    "      as LINKDATA-<entry>.bak files\n"
    "  linkdata import DIR --linkdata PATH\n"
    "      write every LINKDATA-<entry>.bak of DIR over the start of its entry\n"
    "  linkdata messages B --linkdata PATH\n"
    "      the messages and dialogue lines of battlefield B (0..86)\n"
    "  patch ROW on|off --game\n"
    "      apply or undo memory patch ROW (0..5) in the running game\n"
    "  patch status --game\n"
    "      the bytes at every patch site: patched, unpatched or foreign\n"
    "\n"
    "SOURCE is --save FILE or --game (the running game's memory) for kinds 0..12,\n"
    "--game for kind 22, and --linkdata PATH (linkdata/LINKDATA.BIN of the game\n"
    "folder) for kinds 13..21; kinds 18..21 also need --battlefield B.\n"
    "\n"
    "kinds 0..12 are the save file's record lists:\n"
    "  0 items (no list: use --all-fields)    1 generals          2 general weapons\n"
    "  3 bodyguards    4 reserved (never listed)    5 Shura global   6 Shura general\n"
    "  7 Shura weapons 8 Shura bodyguards  9 free mode scores  10 musou mode scores\n"
    "  11 challenge rankings (no list: use --all-fields)  12 musou mode saves\n"
    "kinds 13..21 are the archive's tables:\n"
    "  13 MOV records   14 ATK records   15 weapon table   16 NPC generals\n"
    "  17 move effects  18 ally units    19 ally unit info 20 enemy units\n"
    "  21 enemy unit info\n"
    "kind 22 is the battlefield generals of the running game (--game only)\n"
    "\n"
    "exit status: 0 done, 1 refused / checksums differ, 2 usage or file error\n";

// Printed for "show --help" or "help show"; the column and record rules it states are the ones
// ShownFields and Show apply.
constexpr const char* kShowHelp =
    "usage: drennik-cli show KIND (--save FILE | --game) [--all-fields] [--all-records]\n"
    "       drennik-cli show KIND --linkdata PATH [--battlefield B] [--all-fields] [--all-records]\n"
    "  Prints a header line with the header text of every shown column, each\n"
    "  followed by a tab, then one line per record with each cell text followed\n"
    "  by a tab. Columns: the kind's default columns, or with --all-fields every\n"
    "  field in ascending order. Records: those the editor lists, or with\n"
    "  --all-records every record. Kinds 0 and 11 print with --all-fields only.\n";
constexpr const char* kGetHelp =
    "usage: drennik-cli get KIND RECORD FIELD (--save FILE | --game | --linkdata PATH [--battlefield B])\n"
    "  Prints the field's signed value, a tab and its text as the list shows it.\n";
constexpr const char* kSetHelp =
    "usage: drennik-cli set KIND RECORD FIELD VALUE (--save FILE | --game | --linkdata PATH [--battlefield B])\n"
    "  VALUE is a number (decimal, or hexadecimal with 0x); for the bodyguard name\n"
    "  (kind 3, field 1) it is the text. The save is written with a new checksum;\n"
    "  the first overwrite in a run copies the old file into backup/ beside the\n"
    "  program. Archive kinds are written back into their entries in place. With\n"
    "  --game the data is written into the running game, unless the game changed\n"
    "  its data since it was read (exit 1, nothing written).\n"
    "  Exit 0 when stored, 1 when the field refused the value.\n";
constexpr const char* kLinkdataHelp =
    "usage: drennik-cli linkdata export DIR --linkdata PATH\n"
    "       drennik-cli linkdata import DIR --linkdata PATH\n"
    "       drennik-cli linkdata messages B --linkdata PATH\n"
    "  export writes LINKDATA-<entry>.bak for the 87 battlefield entries, every\n"
    "  motion package that loads (its loaded bytes) and entries 2093, 2096, 2100.\n"
    "  import writes each such file found in DIR over the start of its entry; a\n"
    "  file longer than its entry is refused (exit 1, the entries named).\n"
    "  messages prints one line per text: its list label, a tab, the text.\n";
constexpr const char* kPatchHelp =
    "usage: drennik-cli patch ROW on|off --game\n"
    "       drennik-cli patch status --game\n"
    "  Rows: 0 无限存档, 1 体力不减, 2 无双不减, 3 全关卡五星, 4 NPC斩杀总大将,\n"
    "  5 修罗难度掉血补丁. A site holding neither the game's bytes nor the patch's\n"
    "  is left alone and the patch fails (exit 1); sites before it keep their bytes.\n"
    "  status prints one line per site: row, name, address, state.\n";
// The checksum command prints both values as eight hex digits and exits 1 on any mismatch, so
// scripts can test the exit status alone.
constexpr const char* kChecksumHelp =
    "usage: drennik-cli checksum --save FILE\n"
    "  Prints 'stored XXXXXXXX computed XXXXXXXX'; exit 0 when they agree, 1 when not.\n";

// Thrown for every usage, input or file problem, and caught only in main, which prints the message
// on one stderr line and exits 2; a refused value is not a UsageError and exits 1 instead.
struct UsageError {
  std::string message;
};

// Filled once by ParseOptions and then only read; options may appear anywhere on the line, so each
// flag here is independent of word order.
struct Options {
  // The first word that is not an option; every later such word goes into args in order.
  std::string command;
  std::vector<std::string> args;
  std::optional<fs::path> save;
  std::optional<fs::path> linkdata;
  bool game = false;
  // Kept as text and parsed only by the commands that need it, so a bad number fails only where a
  // battlefield is used.
  std::optional<std::string> battlefield;
  bool allFields = false;
  bool allRecords = false;
  bool help = false;
};

// Walks argv once: flags set fields, options that take a value consume the next word, and bare
// words fill command then args. A single dash is not an option, so "set 1 0 3 -5 --save f" passes
// -5 as VALUE.
Options ParseOptions(int argc, char** argv) {
  Options o;
  bool positionalOnly = false;  // after "--" every word is an argument
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (positionalOnly) {
      (o.command.empty() ? o.command : o.args.emplace_back()) = a;
    } else if (a == "--") {
      // After a bare "--", words that begin with dashes are taken as arguments, e.g. a text value
      // that starts with "--".
      positionalOnly = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--all-fields") {
      o.allFields = true;
    } else if (a == "--all-records") {
      o.allRecords = true;
    } else if (a == "--save") {
      // Checked before ++i so a trailing "--save" never reads past argv; a repeated option keeps
      // the last value.
      if (i + 1 >= argc) throw UsageError{"--save needs a file"};
      o.save = fs::path(argv[++i]);
    } else if (a == "--game") {
      o.game = true;
    } else if (a == "--linkdata") {
      if (i + 1 >= argc) throw UsageError{"--linkdata needs the path of LINKDATA.BIN"};
      o.linkdata = fs::path(argv[++i]);
    } else if (a == "--battlefield") {
      if (i + 1 >= argc) throw UsageError{"--battlefield needs a number 0..86"};
      o.battlefield = argv[++i];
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
  // One leading sign is taken off before the base prefix, so "-0x10" parses as -16 while "0x-10"
  // fails in from_chars.
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // Needs at least one digit after 0x: "0x" alone stays base 10, from_chars stops at the x, and
  // the end check below refuses it.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // Refuses trailing characters and values beyond 64 bits, which from_chars reports as an error
  // code.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (negative) {
    // The negative limit is 0x80000000 so that "-0x80000000" gives -2147483648, the smallest
    // 32-bit value; "-2147483649" is refused.
    if (v > 0x80000000ull) return std::nullopt;
    return -static_cast<std::int64_t>(v);
  }
  // Positive values up to 0xFFFFFFFF are kept whole, so SetFieldValue later receives 4294967295 as
  // the 32-bit pattern -1.
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

// Builds on ParseInteger but refuses negatives; "-0" still passes as 0, and the `what` text names
// the argument in the error.
std::uint32_t ParseUnsigned(const std::string& s, const char* what) {
  const auto v = ParseInteger(s);
  if (!v || *v < 0) throw UsageError{std::string("bad ") + what + ": " + s};
  return static_cast<std::uint32_t>(*v);
}

int ParseKind(const std::string& s) {
  const std::uint32_t k = ParseUnsigned(s, "kind");
  // The upper bound comes from kDataKindCount while the message names 0..22, so both must change
  // together.
  if (k >= kDataKindCount) throw UsageError{"kind must be 0..22: " + s};
  return static_cast<int>(k);
}

// A null text prints nothing; the UTF-8 bytes are written with fwrite, so no terminator or format
// processing is involved.
void Out(const char16_t* text) {
  const std::string utf8 = Utf16ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

// The running game, while a command works on it.
CMemOp gGame;

// Attaches to the game, checks its build and reads its data.
void AttachGame(CGameDataMgr& mgr) {
  if (!gGame.AttachToGame()) throw UsageError{"找不到游戏主程序，请确认它是否正在运行"};
  // The version is checked before anything is read, and only this failure detaches before
  // throwing.
  const int version = DetectGameVersion(gGame);
  if (version >= kGameVersionCount) {
    gGame.Detach();
    throw UsageError{"未知的游戏版本"};
  }
  mgr.GameVersion = version;
  mgr.TextCharset = kDefaultSaveCharset;
  // Reset before ReadGameData, so the read below starts from this value rather than one left from
  // an earlier use.
  LastChangeStamp() = -1;
  if (gGame.GameHasExited()) throw UsageError{"你已经退出游戏"};
  if (ReadGameData(gGame, mgr) != GameReadResult::Read)
    throw UsageError{"cannot read the game's memory (process " + std::to_string(gGame.ProcessId()) + ")"};
}

// Loads the save named by --save into the save image. Failures explain why.
void LoadSave(const Options& o, CGameDataMgr& mgr) {
  // --game wins when both --game and --save are given; the save path is then never looked at.
  if (o.game) {
    AttachGame(mgr);
    return;
  }
  if (!o.save) throw UsageError{"--save FILE or --game is required"};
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
  // LoadSaveFile runs only when no reason was found, because || stops at the first true operand;
  // any result other than kSaveFormatFile counts as a failure.
  if (!why.empty() || LoadSaveFile(p, kDefaultSaveCharset, mgr) != kSaveFormatFile) {
    if (why.empty()) why = "cannot be read";
    throw UsageError{"无法打开存档，请确认文件是否正确或正在被其它程序使用: " + p.string() + " (" + why + ")"};
  }
  // A save file carries no game build, so version 0 is set after the load.
  mgr.GameVersion = 0;
}

// Loads the archive tables named by --linkdata and selects --battlefield.
void LoadArchive(const Options& o, int kind, CGameDataMgr& mgr) {
  if (!o.linkdata) throw UsageError{"--linkdata PATH is required for kind " + std::to_string(kind)};
  // Unit kinds 18..21 need a battlefield; other archive kinds accept one and still store it as the
  // current battlefield.
  const bool unitKind = kind >= AllyUnitsKind && kind <= EnemyUnitInfoKind;
  if (unitKind && !o.battlefield) throw UsageError{"kind " + std::to_string(kind) + " needs --battlefield B (0..86)"};
  // The battlefield is checked before the archive is loaded, so a bad number fails without opening
  // the file.
  if (o.battlefield) {
    const std::uint32_t b = ParseUnsigned(*o.battlefield, "battlefield");
    if (b >= static_cast<std::uint32_t>(kBattlefieldCount)) throw UsageError{"battlefield must be 0..86"};
    mgr.CurrentBattlefield = static_cast<int>(b);
  }
  if (!LoadLinkdataTables(*o.linkdata))
    throw UsageError{"cannot load " + o.linkdata->string() +
                     " (missing or locked, no LINKDATA.idx beside it, not 2171 entries, or entries 2093, "
                     "2096 and 2100 not of their sizes)"};
}

// Reads what the kind shows: the save file or the archive.
void LoadSource(const Options& o, int kind, CGameDataMgr& mgr) {
  // Kind 22 is refused without --game before routing, because LoadSave would otherwise try a save
  // file for it.
  if (kind == BattlefieldGeneralsKind && !o.game) throw UsageError{"kind 22 is read from the running game: use --game"};
  if (IsSaveKind(kind) || kind == BattlefieldGeneralsKind)
    LoadSave(o, mgr);
  else
    LoadArchive(o, kind, mgr);
}

// Joins entry numbers with ", ", e.g. {2093, 2096} gives "2093, 2096"; an empty list gives an
// empty string.
std::string EntryList(const std::vector<std::uint32_t>& entries) {
  std::string list;
  for (std::uint32_t e : entries) list += (list.empty() ? "" : ", ") + std::to_string(e);
  return list;
}

// With --all-fields, items use the ids 1000..1038 and 1100..1105 (45 fields), challenge scores
// take their count from the challenge-score table, and other kinds use 0 up to GetFieldCount.
// Without it, the kind's default column order is used as stored.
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
  // Refused before loading, so a missing --all-fields fails without reading any file or memory.
  if ((kind == ItemsKind || kind == ChallengeScoresKind) && !o.allFields)
    throw UsageError{"kind " + o.args[0] + " has no list; use --all-fields"};
  CGameDataMgr mgr;
  LoadSource(o, kind, mgr);

  const std::vector<std::uint32_t> fields = ShownFields(kind, o.allFields);
  // Every header cell is followed by a tab, including the last, matching the record lines below.
  for (std::uint32_t f : fields) {
    Out(GetHeaderText(kind, f));
    std::fputs("\t", stdout);
  }
  std::fputs("\n", stdout);

  const std::uint32_t count = GetRecordCount(kind, mgr);
  for (std::uint32_t n = 0; n < count; ++n) {
    // Records are fetched with the current battlefield, which only LoadArchive sets, so unit kinds
    // show the selected battlefield's records.
    const std::uint8_t* record = GetRecord(kind, n, mgr.CurrentBattlefield);
    // Without --all-records, records the editor would not list are skipped but keep their index n.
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

// A kind, record and field taken from the command line, before any range check against the loaded
// data.
struct FieldAddress {
  int kind;
  std::uint32_t record;
  std::uint32_t field;
};

FieldAddress ParseAddress(const Options& o) {
  // Elements of a braced list are evaluated left to right, so a bad kind is reported before a bad
  // record or field.
  return {ParseKind(o.args[0]), ParseUnsigned(o.args[1], "record"), ParseUnsigned(o.args[2], "field")};
}

// Only the record index is checked against the loaded count; the field id is passed on unchecked.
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
  LoadSource(o, a.kind, mgr);
  CheckRecord(a, mgr);
  const char16_t* text = nullptr;
  const std::int32_t value = FormatField(text, mgr, a.kind, a.record, a.field);
  // The value is printed as a signed decimal, so a stored 0xFFFFFFFF shows as -1.
  std::printf("%d\t", value);
  Out(text);
  std::fputs("\n", stdout);
  return 0;
}

int Set(const Options& o) {
  if (o.args.size() != 4) throw UsageError{"set takes KIND RECORD FIELD VALUE"};
  const FieldAddress a = ParseAddress(o);
  CGameDataMgr mgr;
  LoadSource(o, a.kind, mgr);
  CheckRecord(a, mgr);
  bool stored;
  // Text fields take VALUE as UTF-8 text rather than a number, so ParseInteger is never applied to
  // them.
  if (IsTextField(a.kind, a.field)) {
    const std::u16string wanted = Utf8ToUtf16(o.args[3]);
    stored = SetFieldText(a.field, a.record, mgr, a.kind, wanted);
    // The save keeps at most 8 bytes of the game's code page; characters it
    // cannot hold are replaced or dropped. Say so rather than stay silent.
    const char16_t* now = nullptr;
    FormatField(now, mgr, a.kind, a.record, a.field);
    // Reads the stored text back and compares it with the request; e.g. a name longer than 8 bytes
    // in the code page comes back shortened and triggers the warning, while the store still counts
    // as done.
    if (stored && now && wanted != now)
      std::fprintf(stderr, "drennik-cli: warning: the name was stored as \"%s\"\n", Utf16ToUtf8(now).c_str());
  } else {
    const auto value = ParseInteger(o.args[3]);
    if (!value) throw UsageError{"bad value: " + o.args[3] + " (a number that fits 32 bits)"};
    // Narrowing keeps the low 32 bits, so 4294967295 is stored as -1, the same pattern.
    stored = SetFieldValue(a.field, a.record, mgr, a.kind, static_cast<std::int32_t>(*value));
  }
  // A refused value exits 1 and writes nothing back to the save, the archive or the game.
  if (!stored) {
    std::fprintf(stderr, "drennik-cli: field %u of kind %d cannot be set\n", a.field, a.kind);
    return 1;
  }
  // Data read with --game goes back into the game's memory; archive kinds were loaded from
  // --linkdata even with --game, so they fall through to the archive write.
  if (o.game && !IsArchiveKind(a.kind)) {
    switch (SaveToGame(gGame, mgr)) {
      case GameSaveResult::Written:
        return 0;
      case GameSaveResult::Exited:
        throw UsageError{"你已经退出游戏"};
      case GameSaveResult::ChangedOutside:
        std::fputs("drennik-cli: 数据已经在编辑器外被改动! 为防止错误，保存功能将被禁用\n", stderr);
        return 1;
      case GameSaveResult::Failed:
        // Failed leaves the switch and reaches the throw below, exiting 2.
        break;
    }
    throw UsageError{"保存失败: the game's memory could not be written"};
  }
  // Any kind that is not a save kind was loaded by LoadArchive, which required --linkdata, so
  // dereferencing it is sound here.
  if (!IsSaveKind(a.kind)) {
    LinkdataReport report;
    if (!SaveLinkdata(*o.linkdata, &report)) {
      if (!report.refused.empty())
        throw UsageError{"保存失败: entries longer than in the archive were not written: " + EntryList(report.refused)};
      throw UsageError{"保存失败，请确认文件是否正被其它程序使用: " + o.linkdata->string()};
    }
    return 0;
  }
  // Reached only for save kinds without --game, where LoadSave required --save.
  SaveWriteReport report;
  if (!WriteSaveFile(*o.save, kSaveFormatFile, &report))
    throw UsageError{"保存失败，请确认文件是否正被其它程序使用: " + report.error};
  // A failed backup only warns and still exits 0, because the save itself was written.
  if (report.backupFailed)
    std::fprintf(stderr, "drennik-cli: warning: could not copy the old save into %s\n",
                 BackupDirectory().string().c_str());
  return 0;
}

int Checksum(const Options& o) {
  if (!o.args.empty()) throw UsageError{"checksum takes no arguments"};
  CGameDataMgr mgr;
  // Goes through LoadSave, so --game is accepted here as well as --save.
  LoadSave(o, mgr);
  const std::uint32_t stored = StoredSaveChecksum(SaveImage());
  const std::uint32_t computed = ComputeSaveChecksum(SaveImage());
  std::printf("stored %08X computed %08X\n", stored, computed);
  return stored == computed ? 0 : 1;
}

// One line per text: control characters would break the line layout.
std::string OneLine(std::u16string text) {
  // Every code below 0x20, including tab and newline, becomes a space: "A\nB" prints as "A B", so
  // each text keeps to one line and the tab stays the only separator.
  for (char16_t& c : text)
    if (c < 0x20) c = u' ';
  return Utf16ToUtf8(text);
}

int Linkdata(const Options& o) {
  if (o.args.size() != 2) throw UsageError{"linkdata takes export DIR, import DIR or messages B"};
  if (!o.linkdata) throw UsageError{"--linkdata PATH is required"};
  const std::string& what = o.args[0];
  // messages takes a battlefield number where export and import take a folder, so the second
  // argument is read differently.
  if (what == "messages") {
    const std::uint32_t b = ParseUnsigned(o.args[1], "battlefield");
    if (b >= static_cast<std::uint32_t>(kBattlefieldCount)) throw UsageError{"battlefield must be 0..86"};
    CGameDataMgr mgr;
    // MotionKind is not a unit kind, so the archive loads without --battlefield.
    LoadArchive(o, MotionKind, mgr);
    const BattlefieldTexts texts = ReadBattlefieldTexts(static_cast<int>(b));
    for (std::size_t i = 0; i < texts.size(); ++i)
      std::printf("%s\t%s\n", Utf16ToUtf8(BattlefieldTextLabel(texts, i)).c_str(),
                  OneLine(DecodeBattlefieldText(texts.at(i))).c_str());
    return 0;
  }
  const fs::path folder = o.args[1];
  LinkdataReport report;
  // The folder is created and checked before the archive is loaded, so a bad destination fails
  // first.
  if (what == "export") {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) throw UsageError{"导出LINKDATA数据失败: cannot create " + folder.string()};
    CGameDataMgr mgr;
    LoadArchive(o, MotionKind, mgr);
    // An empty failed list means the archive itself could not be opened; otherwise the entries
    // that were not written are named.
    if (!ExportLinkdata(*o.linkdata, folder, &report)) {
      if (report.failed.empty()) throw UsageError{"导出LINKDATA数据失败: cannot open " + o.linkdata->string()};
      throw UsageError{"导出LINKDATA数据失败: entries not written: " + EntryList(report.failed)};
    }
    return 0;
  }
  if (what == "import") {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw UsageError{"导入LINKDATA数据失败: no folder " + folder.string()};
    // Import does not load the tables first, unlike export and messages.
    if (ImportLinkdata(*o.linkdata, folder, &report)) return 0;
    // No failed and no refused entries despite a false result means the archive could not be
    // opened.
    if (report.clean()) throw UsageError{"导入LINKDATA数据失败: cannot open " + o.linkdata->string()};
    if (!report.failed.empty())
      throw UsageError{"导入LINKDATA数据失败: entries not written: " + EntryList(report.failed)};
    // Only refused files remain at this point: they are named and the run exits 1 rather than 2.
    std::fprintf(stderr, "drennik-cli: files longer than their entries were not imported: %s\n",
                 EntryList(report.refused).c_str());
    return 1;
  }
  throw UsageError{"linkdata takes export, import or messages, not " + what};
}

const char* SiteStateText(SiteState s) {
  switch (s) {
    case SiteState::Patched: return "patched";
    case SiteState::Unpatched: return "unpatched";
    case SiteState::Foreign: return "foreign";
    case SiteState::Unreadable: return "unreadable";
  }
  // Reached only for a value outside the four enumerators; it also gives every path a return
  // value.
  return "";
}

int Patch(const Options& o) {
  if (!o.game) throw UsageError{"patch works on the running game: use --game"};
  // "status" must be the only argument; otherwise exactly ROW and on or off are required.
  const bool status = o.args.size() == 1 && o.args[0] == "status";
  if (!status && (o.args.size() != 2 || (o.args[1] != "on" && o.args[1] != "off")))
    throw UsageError{"patch takes ROW on|off or status"};
  int row = 0;
  if (!status) {
    const std::uint32_t r = ParseUnsigned(o.args[0], "patch row");
    if (r >= static_cast<std::uint32_t>(kPatchCount)) throw UsageError{"patch row must be 0..5"};
    row = static_cast<int>(r);
  }
  CGameDataMgr mgr;
  // Attaches without AttachGame because patching needs only the game build, not its data.
  if (!gGame.AttachToGame()) throw UsageError{"找不到游戏主程序，请确认它是否正在运行"};
  mgr.GameVersion = DetectGameVersion(gGame);
  if (mgr.GameVersion >= kGameVersionCount) throw UsageError{"未知的游戏版本"};
  if (gGame.GameHasExited()) throw UsageError{"你已经退出游戏"};
  if (status) {
    // Lists every site of every row for the detected build, one line each, with the address as at
    // least six hex digits.
    for (int r = 0; r < kPatchCount; ++r)
      for (const PatchSite& site : PatchSites(r, mgr.GameVersion))
        std::printf("%d\t%s\t0x%06X\t%s\n", r, Utf16ToUtf8(PatchTable()[static_cast<std::size_t>(r)].menuText).c_str(),
                    site.address, SiteStateText(ReadSiteState(gGame, site)));
    return 0;
  }
  // true applies the row's patch bytes and false restores the game's own; per the help text, a
  // foreign site stops the row and earlier sites keep their new bytes.
  if (!ApplyPatchRow(gGame, mgr.GameVersion, row, o.args[1] == "on")) {
    std::fputs("drennik-cli: 打补丁失败\n", stderr);
    return 1;
  }
  return 0;
}

// Any command it does not know, including an empty one, falls back to the general usage.
const char* HelpFor(const std::string& command) {
  if (command == "show") return kShowHelp;
  if (command == "get") return kGetHelp;
  if (command == "set") return kSetHelp;
  if (command == "checksum") return kChecksumHelp;
  if (command == "linkdata") return kLinkdataHelp;
  if (command == "patch") return kPatchHelp;
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = ParseOptions(argc, argv);
    // Help is handled before the empty-command check, so a bare --help prints the usage and exits
    // 0.
    if (o.help || o.command == "help") {
      std::fputs(HelpFor(o.command == "help" && !o.args.empty() ? o.args[0] : o.command), stdout);
      return 0;
    }
    if (o.command.empty()) throw UsageError{"no command given (try --help)"};
    const fs::path programFolder = ExecutableFolder();
    // The code-page tables and the backup folder are set up only after help, and before any
    // command reads or writes data.
    CodePageConverter::Instance().SetTableDirectory(programFolder);
    SetBackupDirectory(programFolder / "backup");

    if (o.command == "show") return Show(o);
    if (o.command == "get") return Get(o);
    if (o.command == "set") return Set(o);
    if (o.command == "checksum") return Checksum(o);
    if (o.command == "linkdata") return Linkdata(o);
    if (o.command == "patch") return Patch(o);
    throw UsageError{"unknown command " + o.command};
  } catch (const UsageError& e) {
    std::fprintf(stderr, "drennik-cli: %s\n", e.message.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "drennik-cli: %s\n", e.what());
    return 2;
  }
}
