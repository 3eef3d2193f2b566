/*
 * Finds the running program's folder from the module file name on Windows or the /proc/self/exe
 * link elsewhere, falling back to the current folder.
 */
#include "sources/ProgramFolder.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace drennik {

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
#ifdef _WIN32
  wchar_t buf[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
  // A count equal to the buffer size means a truncated path, so it falls back.
  if (n > 0 && n < std::size(buf)) return std::filesystem::path(buf).parent_path();
#else
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.parent_path();
#endif
  return std::filesystem::current_path(ec);
}

}  // namespace drennik
