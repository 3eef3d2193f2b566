// The folder of the running executable: the code-page tables, the backup
// folder and the editor's own files live beside the program.
#pragma once

#include <filesystem>

namespace drennik {

// Absolute folder of the running executable; the current folder when the
// platform cannot tell.
std::filesystem::path ExecutableFolder();

}  // namespace drennik
