// make-demo-game: writes a synthetic game folder for tests, benchmarks and
// demonstrations. No data of the real game is used; every byte comes from a
// fixed-seed generator, so two runs give identical files.
//
// Exit codes: 0 written, 2 usage or write error (one line on stderr).
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "DemoArchive.h"
#include "DemoSave.h"
#include "model/SaveImage.h"
#include "sources/CodePageConverter.h"
#include "sources/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: make-demo-game [--force] DIR\n"
    "  Writes a synthetic, deterministic game folder into DIR (created when\n"
    "  missing): DIR/save.dat, a plausible save of the Traditional Chinese\n"
    "  edition with a correct checksum, and the data archive\n"
    "  DIR/linkdata/LINKDATA.BIN with its index LINKDATA.idx (2171 entries:\n"
    "  motion packages, battlefields with Big5 texts, weapon, NPC general and\n"
    "  move effect tables, filler).\n"
    "  Existing files are left alone and the run fails, unless --force is\n"
    "  given, which overwrites them.\n"
    "  Exit status: 0 written, 2 usage or write error.\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "make-demo-game: %s\n", message.c_str());
  return 2;
}

// Every file the tool writes into DIR; checked up front so that a refused run
// writes nothing at all.
std::vector<fs::path> OutputFiles(const fs::path& dir) {
  std::vector<fs::path> files = {dir / drennik::demo::kDemoSaveFileName};
  for (const fs::path& file : drennik::demo::DemoArchiveFiles(dir)) files.push_back(file);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  bool force = false;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--force") {
      force = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail("unknown option " + std::string(a) + " (see --help)");
    } else {
      positional.emplace_back(a);
    }
  }
  if (positional.size() != 1) return Fail("expected exactly one DIR (see --help)");
  const fs::path dir = positional[0];

  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) return Fail(dir.string() + " is not a folder");
  const fs::path linkdata = dir / drennik::demo::kDemoLinkdataFolder;
  if (fs::exists(linkdata, ec) && !fs::is_directory(linkdata, ec)) return Fail(linkdata.string() + " is not a folder");
  for (const fs::path& file : OutputFiles(dir)) {
    if (!force && fs::exists(file, ec)) return Fail(file.string() + " exists; use --force to overwrite it");
  }

  // The archive is built in memory first: a text that cannot be encoded
  // fails the run before any folder or file is made.
  std::string error;
  drennik::demo::DemoArchive archive;
  if (!drennik::demo::BuildDemoArchive(archive, error)) return Fail(error);

  fs::create_directories(dir, ec);
  if (ec) return Fail("cannot create " + dir.string() + ": " + ec.message());

  // The code-page tables are generated beside the executables; the demo
  // writes its own files only, so no backups of replaced files.
  drennik::CodePageConverter::Instance().SetTableDirectory(drennik::ExecutableFolder());
  drennik::SetBackupDirectory({});

  if (!drennik::demo::WriteDemoSave(dir, error)) return Fail(error);
  if (!drennik::demo::WriteDemoArchive(dir, archive, error)) return Fail(error);
  return 0;
}
