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
    "  edition with a correct checksum.\n"
    "  Existing files are left alone and the run fails, unless --force is\n"
    "  given, which overwrites them.\n"
    "  Exit status: 0 written, 2 usage or write error.\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "make-demo-game: %s\n", message.c_str());
  return 2;
}

// Every file the tool writes into DIR; checked up front so that a refused run
// writes nothing at all.
std::vector<fs::path> OutputFiles(const fs::path& dir) { return {dir / drennik::demo::kDemoSaveFileName}; }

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
  for (const fs::path& file : OutputFiles(dir)) {
    if (!force && fs::exists(file, ec)) return Fail(file.string() + " exists; use --force to overwrite it");
  }
  fs::create_directories(dir, ec);
  if (ec) return Fail("cannot create " + dir.string() + ": " + ec.message());

  // The code-page tables are generated beside the executables; the demo
  // writes its own files only, so no backups of replaced files.
  drennik::CodePageConverter::Instance().SetTableDirectory(drennik::ExecutableFolder());
  drennik::SetBackupDirectory({});

  std::string error;
  if (!drennik::demo::WriteDemoSave(dir, error)) return Fail(error);
  return 0;
}
