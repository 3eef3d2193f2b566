// Shared by the benchmark executables: a temporary folder that removes
// itself, and the synthetic demo game written into one by the project's own
// make-demo-game tool (found beside the running benchmark, else in the build's
// bin folder).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "sources/ProgramFolder.h"

namespace drennik::bench {

class TempDir {
 public:
  explicit TempDir(const std::string& stem) {
    path_ = std::filesystem::temp_directory_path() /
            ("drennik-bench-" + stem + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The folder holding make-demo-game and the code-page tables.
inline std::filesystem::path BinFolder() {
#ifdef _WIN32
  const char* tool = "make-demo-game.exe";
#else
  const char* tool = "make-demo-game";
#endif
  std::filesystem::path here = ExecutableFolder();
  std::error_code ec;
  if (!here.empty() && std::filesystem::exists(here / tool, ec)) return here;
  return std::filesystem::path(DRENNIK_BIN_DIR);
}

// Writes the demo game into `dir`; false (with a line on stderr) when the
// tool failed.
inline bool MakeDemoGame(const std::filesystem::path& dir) {
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about
  // operator+ on a literal and a temporary string.
  std::string command;
  command.append(1, '"').append((BinFolder() / "make-demo-game").string()).append("\" --force \"");
  command.append(dir.string()).append(1, '"');
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "benchmark set-up: '%s' failed\n", command.c_str());
    return false;
  }
  return true;
}

// The demo game of this process: written once, on first use, into a
// temporary folder removed at exit. Empty when writing it failed.
inline const std::filesystem::path& DemoGame() {
  static TempDir dir("game");
  static const std::filesystem::path game = MakeDemoGame(dir.path()) ? dir.path() : std::filesystem::path();
  return game;
}

}  // namespace drennik::bench
