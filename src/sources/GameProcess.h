// Access to the running game's memory.
//
// CMemOp finds the game's process, opens it, and reads and writes ranges of
// its memory, one guarded access at a time (translate the address, lift the
// page protection, read or write, put the protection back). Unlike the
// game's own tools we check every result: a read that did not deliver every
// byte is reported, never shown as game data, and a failed write is reported.
//
// Linux: the game runs under Wine; the "handle" is an open /proc/PID/mem,
// read and written with pread/pwrite, which reach read-only code pages as a
// debugger does. The game is the process whose memory holds a known build
// probe at 0x400080 (the header of its executable image), or the process
// named by DRENNIK_GAME_PID. Windows: the Win32 process and memory calls,
// the game found by its window class "SM4PC".
#pragma once

#include <cstddef>
#include <cstdint>

namespace drennik {

using GameAddress = std::uint32_t;  // the game is a 32-bit program

class CExecutableOp {
 public:
  virtual ~CExecutableOp() = default;
  virtual bool IsOpen() const = 0;
  // Lets a derived access object relocate addresses; CMemOp does not.
  virtual void TranslateAddress(GameAddress& address) const = 0;
  // Forgets the process without closing it.
  virtual int Reset() { return 0; }
  virtual bool UnprotectRange(GameAddress address, std::size_t n) = 0;
  virtual bool RestoreProtection(GameAddress address, std::size_t n) = 0;
  // True only when all n bytes were transferred.
  virtual bool ReadMemory(GameAddress address, void* buffer, std::size_t n) = 0;
  virtual bool WriteMemory(GameAddress address, const void* buffer, std::size_t n) = 0;
};

class CMemOp final : public CExecutableOp {
 public:
  CMemOp();
  ~CMemOp() override;
  CMemOp(const CMemOp&) = delete;
  CMemOp& operator=(const CMemOp&) = delete;

  bool IsOpen() const override;
  void TranslateAddress(GameAddress& address) const override;
  int Reset() override;
  bool UnprotectRange(GameAddress address, std::size_t n) override;
  bool RestoreProtection(GameAddress address, std::size_t n) override;
  bool ReadMemory(GameAddress address, void* buffer, std::size_t n) override;
  bool WriteMemory(GameAddress address, const void* buffer, std::size_t n) override;

  // 1 when the game was found and opened, 0 when not.
  int AttachToGame();
  // 1 on success, 0 on failure. Closes a process held before.
  int OpenProcessById(std::uint32_t pid);
  // 0 when nothing was held, 1 when closed, -1 when closing failed (the
  // process is forgotten in every case).
  int Detach();

  // Guarded access. False when detached, for a null buffer, or when not
  // every byte could be transferred.
  bool ReadRange(GameAddress address, void* buffer, std::size_t n);
  bool WriteRange(GameAddress address, const void* buffer, std::size_t n);

  // True when detached or when the process has ended; a process whose state
  // cannot be read counts as running.
  bool GameHasExited() const;
  std::uint32_t ProcessId() const { return pid_; }

  // The game's data is read at least once after every attach, whatever its
  // change stamp holds; the game-data layer clears this after that read.
  bool NeedsFirstRead() const { return needsFirstRead_; }
  void MarkDataRead() { needsFirstRead_ = false; }

 private:
  bool CloseHandle();

  std::uint32_t pid_ = 0;
  bool needsFirstRead_ = true;
#ifdef _WIN32
  void* process_ = nullptr;
  unsigned long savedProtection_ = 0;
#else
  int memFd_ = -1;
  unsigned long long startTime_ = 0;  // tells a reused process id from ours
#endif
};

}  // namespace drennik
