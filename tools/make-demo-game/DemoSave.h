// The save.dat of the demo game: a plausible, always identical save of the
// Traditional Chinese edition, built in the process-wide save image.
#pragma once

#include <filesystem>
#include <string>

namespace drennik::demo {

inline constexpr const char* kDemoSaveFileName = "save.dat";

// Fills the save image with the demo save (the checksum is stored by the
// write). Bodyguard names are Big5 through the code-page converter, whose
// table folder the caller sets first. Returns false with `error` set when a
// name did not survive the conversion (for instance, tables missing).
bool BuildDemoSave(std::string& error);

// Builds the demo save and writes it to dir/save.dat (dir must exist). An
// existing file is replaced. Returns false with `error` set on failure.
bool WriteDemoSave(const std::filesystem::path& dir, std::string& error);

}  // namespace drennik::demo
