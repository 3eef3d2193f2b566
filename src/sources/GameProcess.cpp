/*
 * Gives CMemOp its process lookup, memory transfer and liveness checks, with one implementation
 * for Windows and one for Linux. On Windows the held process is a handle from OpenProcess; on
 * Linux it is an open /proc/PID/mem descriptor plus the process start time read from
 * /proc/PID/stat. AttachToGame drops anything held, finds a process id and passes it to
 * OpenProcessById, which opens the process and sets needsFirstRead_. ReadRange and WriteRange then
 * run TranslateAddress, UnprotectRange, the transfer and RestoreProtection in that order, and
 * return only the transfer's result.
 */
#include "sources/GameProcess.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "sources/GameData.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#endif

namespace drennik {

#ifndef _WIN32
namespace {

// present stays false unless a stat line with a closing ')' was read, so a missing or unreadable
// /proc entry reads as "no process".
struct ProcState {
  bool present = false;
  char state = '?';
  unsigned long long startTime = 0;
};

// /proc/PID/stat: "pid (comm) state ... starttime" (field 22). comm may hold
// spaces and parentheses, so parse from the last ')'.
ProcState ReadProcState(std::uint32_t pid) {
  ProcState s;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return s;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return s;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  rest >> s.state;
  // The state read just before this loop is field 3, so the counter starts at 4 and reaches the
  // start time at 22; a shorter line leaves startTime at 0 but still marks the process present.
  for (int i = 4; i <= 22 && rest >> field; ++i)
    if (i == 22) s.startTime = std::strtoull(field.c_str(), nullptr, 10);
  s.present = true;
  return s;
}

bool ReadAt(int fd, GameAddress address, void* buffer, std::size_t n) {
  auto* p = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  // pread may deliver fewer bytes than asked, so the loop resumes at address+done; for n=8, a read
  // of 3 then 5 succeeds, while a return of 0 or -1 fails the whole read.
  while (done < n) {
    const ssize_t got = ::pread(fd, p + done, n - done, static_cast<off_t>(address) + static_cast<off_t>(done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAt(int fd, GameAddress address, const void* buffer, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(fd, p + done, n - done, static_cast<off_t>(address) + static_cast<off_t>(done));
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The first process (other than ourselves) whose memory at the first probe
// address holds a known build's first probe value.
std::uint32_t FindGameProcess() {
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  const auto self = static_cast<std::uint32_t>(::getpid());
  std::uint32_t found = 0;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const unsigned long pid = std::strtoul(e->d_name, &end, 10);
    // Entries that are not purely digits, such as "self", end the parse early and are skipped, as
    // are id 0 and this program's own id.
    if (*end != '\0' || pid == 0 || pid == self) continue;
    // A process whose memory cannot be opened, for example for lack of permission, is skipped
    // instead of ending the search.
    const int fd = ::open(("/proc/" + std::string(e->d_name) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::uint32_t probe = 0;
    const bool read = ReadAt(fd, kFirstProbeAddress, &probe, sizeof probe);
    ::close(fd);
    // The search stops at the first match in readdir order, so only one matching process is ever
    // reported.
    if (read && IsKnownFirstProbe(probe)) {
      found = static_cast<std::uint32_t>(pid);
      break;
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace
#endif

CMemOp::CMemOp() = default;

CMemOp::~CMemOp() { CloseHandle(); }

// Addresses are used unchanged.
void CMemOp::TranslateAddress(GameAddress&) const {}

#ifdef _WIN32

bool CMemOp::IsOpen() const { return process_ != nullptr; }

// Only clears the fields; callers close the handle through CloseHandle before this.
int CMemOp::Reset() {
  process_ = nullptr;
  pid_ = 0;
  return 0;
}

bool CMemOp::CloseHandle() {
  if (!process_) return true;
  const bool ok = ::CloseHandle(static_cast<HANDLE>(process_)) != 0;
  // Reset runs even when closing fails, so the handle is forgotten either way and the result only
  // reports the close.
  Reset();
  return ok;
}

bool CMemOp::UnprotectRange(GameAddress address, std::size_t n) {
  DWORD old = 0;
  const bool ok = VirtualProtectEx(static_cast<HANDLE>(process_), reinterpret_cast<LPVOID>(std::uintptr_t{address}),
                                   n, PAGE_READWRITE, &old) != 0;
  // There is a single saved slot, so each UnprotectRange must be followed by its RestoreProtection
  // before another range is unprotected.
  savedProtection_ = old;
  return ok;
}

bool CMemOp::RestoreProtection(GameAddress address, std::size_t n) {
  DWORD old = 0;
  const bool ok = VirtualProtectEx(static_cast<HANDLE>(process_), reinterpret_cast<LPVOID>(std::uintptr_t{address}),
                                   n, savedProtection_, &old) != 0;
  savedProtection_ = old;
  return ok;
}

bool CMemOp::ReadMemory(GameAddress address, void* buffer, std::size_t n) {
  SIZE_T done = 0;
  // Success needs both a nonzero return and every requested byte copied.
  return ReadProcessMemory(static_cast<HANDLE>(process_), reinterpret_cast<LPCVOID>(std::uintptr_t{address}), buffer,
                           n, &done) != 0 &&
         done == n;
}

bool CMemOp::WriteMemory(GameAddress address, const void* buffer, std::size_t n) {
  SIZE_T done = 0;
  return WriteProcessMemory(static_cast<HANDLE>(process_), reinterpret_cast<LPVOID>(std::uintptr_t{address}), buffer,
                            n, &done) != 0 &&
         done == n;
}

int CMemOp::AttachToGame() {
  CloseHandle();
  Reset();
  // The game is found by window class alone; no window means 0 is returned with nothing held.
  HWND window = FindWindowW(L"SM4PC", nullptr);
  if (!window) return 0;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return OpenProcessById(pid);
}

int CMemOp::OpenProcessById(std::uint32_t pid) {
  CloseHandle();
  Reset();
  process_ = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_WRITE | PROCESS_VM_READ | PROCESS_VM_OPERATION,
                         FALSE, pid);
  if (!process_) return 0;
  pid_ = pid;
  // Every new attach forces the game-data layer to read once more.
  needsFirstRead_ = true;
  return 1;
}

bool CMemOp::GameHasExited() const {
  if (!process_) return true;
  DWORD code = 0;
  // A failed exit-code query reports the process as still running.
  if (!GetExitCodeProcess(static_cast<HANDLE>(process_), &code)) return false;
  return code != STILL_ACTIVE;
}

#else  // Linux

bool CMemOp::IsOpen() const { return memFd_ >= 0; }

int CMemOp::Reset() {
  memFd_ = -1;
  pid_ = 0;
  startTime_ = 0;
  return 0;
}

bool CMemOp::CloseHandle() {
  if (memFd_ < 0) return true;
  const bool ok = ::close(memFd_) == 0;
  Reset();
  return ok;
}

// /proc/PID/mem writes reach pages of any protection, so there is nothing
// to lift or restore.
bool CMemOp::UnprotectRange(GameAddress, std::size_t) { return true; }
bool CMemOp::RestoreProtection(GameAddress, std::size_t) { return true; }

bool CMemOp::ReadMemory(GameAddress address, void* buffer, std::size_t n) {
  return ReadAt(memFd_, address, buffer, n);
}

bool CMemOp::WriteMemory(GameAddress address, const void* buffer, std::size_t n) {
  return WriteAt(memFd_, address, buffer, n);
}

int CMemOp::AttachToGame() {
  CloseHandle();
  Reset();
  std::uint32_t pid = 0;
  // A set, non-empty DRENNIK_GAME_PID replaces the scan; text that does not parse gives 0, and the
  // attach fails.
  if (const char* forced = std::getenv("DRENNIK_GAME_PID"); forced && *forced)
    pid = static_cast<std::uint32_t>(std::strtoul(forced, nullptr, 10));
  else
    pid = FindGameProcess();
  if (pid == 0) return 0;
  return OpenProcessById(pid);
}

int CMemOp::OpenProcessById(std::uint32_t pid) {
  CloseHandle();
  Reset();
  const ProcState state = ReadProcState(pid);
  // Zombie and dead processes are refused before their memory is opened.
  if (!state.present || state.state == 'Z' || state.state == 'X') return 0;
  // Read-write access is needed because WriteMemory uses the same descriptor.
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  memFd_ = fd;
  pid_ = pid;
  // The start time lets GameHasExited tell this process from a later one that reuses its id.
  startTime_ = state.startTime;
  needsFirstRead_ = true;
  return 1;
}

bool CMemOp::GameHasExited() const {
  if (memFd_ < 0) return true;
  const ProcState state = ReadProcState(pid_);
  if (!state.present) return true;
  if (state.state == 'Z' || state.state == 'X') return true;
  return state.startTime != startTime_;  // the id now names another process
}

#endif

int CMemOp::Detach() {
  if (!IsOpen()) return 0;
  return CloseHandle() ? 1 : -1;
}

bool CMemOp::ReadRange(GameAddress address, void* buffer, std::size_t n) {
  if (!IsOpen() || !buffer) return false;
  TranslateAddress(address);
  // Results of lifting and restoring protection are ignored; only the transfer decides the return
  // value.
  UnprotectRange(address, n);
  const bool ok = ReadMemory(address, buffer, n);
  RestoreProtection(address, n);
  return ok;
}

bool CMemOp::WriteRange(GameAddress address, const void* buffer, std::size_t n) {
  if (!IsOpen() || !buffer) return false;
  TranslateAddress(address);
  UnprotectRange(address, n);
  const bool ok = WriteMemory(address, buffer, n);
  RestoreProtection(address, n);
  return ok;
}

}  // namespace drennik
