// Starts bin/game-standin as a real process standing in for the running game,
// talks to it over pipes (one command line, one answer line) and reads or
// writes its memory through /proc/PID/mem the way the editor does. The
// process is killed when the object goes away, so a failing test never leaves
// a stand-in behind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace drennik::test {

class GameStandin {
 public:
  // Game addresses of build 0 that tests look at from outside.
  static constexpr std::uint64_t kFirstProbeAddress = 0x400080;
  static constexpr std::uint64_t kSecondProbeAddress = 0x400120;
  static constexpr std::uint32_t kFirstProbeValue = 0x14F51DC9;
  static constexpr std::uint32_t kSecondProbeValue = 0x448400BA;
  static constexpr std::uint64_t kSaveAddress = 0x7A8E00;
  static constexpr std::size_t kSaveSize = 46000;
  static constexpr std::uint64_t kBattlefieldAddress = 0x6FA890;
  static constexpr std::size_t kBattlefieldSize = 90112;
  static constexpr std::uint64_t kChangeStampAddress = 0x75DC54;
  static constexpr std::uint64_t kCaveAddress = 0xA2C000;

  GameStandin() = default;
  ~GameStandin() { Kill(); }
  GameStandin(const GameStandin&) = delete;
  GameStandin& operator=(const GameStandin&) = delete;

  static std::string Program() { return std::string(DRENNIK_BIN_DIR) + "/game-standin"; }

  // Starts the stand-in (with --save when savePath is not empty, then any
  // extra arguments) and waits for its "ready <pid>" line. False when it did
  // not get ready; error() says why, and exitCode() may then tell how it
  // ended (wrong-sized save: 2).
  bool Start(const std::string& savePath = {}, const std::vector<std::string>& extraArgs = {}) {
    Kill();
    error_.clear();
    exitStatus_.reset();
    stdoutBuffer_.clear();
    std::vector<std::string> args = {Program()};
    if (!savePath.empty()) {
      args.push_back("--save");
      args.push_back(savePath);
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());

    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0) return Fail("pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
      CloseBoth(in);
      return Fail("pipe failed");
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
      CloseBoth(in);
      CloseBoth(out);
      return Fail("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
      close(in[1]);
      close(out[0]);
      close(err[0]);
      return Fail("cannot start " + args[0] + ": " + std::strerror(rc));
    }
    pid_ = pid;
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];

    const std::optional<std::string> line = ReadLine(kTimeoutMs);
    if (!line || *line != "ready " + std::to_string(pid_)) {
      if (!line) WaitExit(kTimeoutMs);
      return Fail(line ? "unexpected first line: " + *line : "no ready line; stderr: " + ReadStderr());
    }
    return true;
  }

  pid_t pid() const { return pid_; }
  const std::string& error() const { return error_; }

  // Sends one command line and returns the answer line (without the line
  // end); empty when the stand-in gave no answer within the time limit or
  // has gone.
  std::string Command(const std::string& line) {
    if (pid_ <= 0 || stdin_ < 0) return {};
    if (!WriteAll(line + "\n")) return {};
    return ReadLine(kTimeoutMs).value_or(std::string());
  }

  // Sends raw text without waiting for anything (for end-of-input and
  // malformed-input tests).
  bool SendRaw(const std::string& text) { return stdin_ >= 0 && WriteAll(text); }

  // Reads the next answer line (after SendRaw); empty as for Command.
  std::string ReadAnswer() { return ReadLine(kTimeoutMs).value_or(std::string()); }

  // Closes the stand-in's standard input (end of input).
  void CloseInput() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }

  // Waits up to timeoutMs for the process to end; its exit code, or -1 when
  // it is still running or was killed by a signal.
  int WaitExit(int timeoutMs = kTimeoutMs) {
    if (!exitStatus_ && pid_ > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
          exitStatus_ = status;
          break;
        }
        if (r < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return exitCode();
  }

  // The exit code once the process has been reaped; -1 otherwise.
  int exitCode() const {
    if (!exitStatus_ || !WIFEXITED(*exitStatus_)) return -1;
    return WEXITSTATUS(*exitStatus_);
  }
  bool exited() const { return exitStatus_.has_value(); }

  // Sends "exit" and waits; kills the process when it does not end in time.
  // Returns the exit code (-1 when it had to be killed).
  int Stop() {
    if (pid_ <= 0) return -1;
    if (!exitStatus_) {
      if (stdin_ >= 0) WriteAll("exit\n");
      CloseInput();
      WaitExit(kTimeoutMs);
    }
    const int code = exitCode();
    Kill();
    return code;
  }

  // Whatever the stand-in wrote on standard error so far (read without
  // blocking).
  std::string ReadStderr() {
    std::string text;
    if (stderr_ < 0) return text;
    for (;;) {
      pollfd p{stderr_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
      char buffer[4096];
      const ssize_t n = read(stderr_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

  // Reads count bytes at a game address through /proc/PID/mem, as the
  // editor does; nullopt when the read does not deliver every byte.
  std::optional<std::vector<std::uint8_t>> Read(std::uint64_t address, std::size_t count) const {
    const int fd = OpenMem(O_RDONLY);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(count);
    const ssize_t n = pread(fd, bytes.data(), count, static_cast<off_t>(address));
    close(fd);
    if (n != static_cast<ssize_t>(count)) return std::nullopt;
    return bytes;
  }

  std::optional<std::uint32_t> ReadU32(std::uint64_t address) const {
    const auto bytes = Read(address, 4);
    if (!bytes) return std::nullopt;
    return static_cast<std::uint32_t>((*bytes)[0]) | static_cast<std::uint32_t>((*bytes)[1]) << 8 |
           static_cast<std::uint32_t>((*bytes)[2]) << 16 | static_cast<std::uint32_t>((*bytes)[3]) << 24;
  }

  // Writes bytes at a game address through /proc/PID/mem; true when every
  // byte was written. Read-only code pages take the write too, as they do
  // for a debugger.
  bool Write(std::uint64_t address, const std::vector<std::uint8_t>& bytes) const {
    const int fd = OpenMem(O_RDWR);
    if (fd < 0) return false;
    const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(address));
    close(fd);
    return n == static_cast<ssize_t>(bytes.size());
  }

  // Kills the process at once (if it still runs) and reaps it.
  void Kill() {
    if (pid_ > 0) {
      if (!exitStatus_) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exitStatus_ = status;
      }
      pid_ = -1;
    }
    CloseInput();
    if (stdout_ >= 0) close(stdout_);
    if (stderr_ >= 0) close(stderr_);
    stdout_ = stderr_ = -1;
  }

  static constexpr int kTimeoutMs = 10000;

 private:
  bool Fail(const std::string& message) {
    error_ = message;
    return false;
  }

  static void CloseBoth(int fds[2]) {
    close(fds[0]);
    close(fds[1]);
  }

  int OpenMem(int flags) const {
    if (pid_ <= 0) return -1;
    return open(("/proc/" + std::to_string(pid_) + "/mem").c_str(), flags | O_CLOEXEC);
  }

  bool WriteAll(const std::string& text) {
    // A stand-in that has gone must not kill the test with SIGPIPE.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
      const ssize_t n = write(stdin_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    sigaction(SIGPIPE, &previous, nullptr);
    return ok;
  }

  std::optional<std::string> ReadLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const std::size_t end = stdoutBuffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = stdoutBuffer_.substr(0, end);
        stdoutBuffer_.erase(0, end + 1);
        return line;
      }
      if (stdout_ < 0) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{stdout_, POLLIN, 0};
      const int r = poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return std::nullopt;
      char buffer[8192];
      const ssize_t n = read(stdout_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;  // the stand-in closed its output
      stdoutBuffer_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  std::string stdoutBuffer_;
  std::string error_;
  std::optional<int> exitStatus_;
};

}  // namespace drennik::test
