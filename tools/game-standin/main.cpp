// game-standin: a process that stands in for build 0 of the running game in
// memory-mode tests and demonstrations. It maps the parts of the game's
// address space the editor touches at the game's own addresses:
//
//   0x400000..0x5A0000  the executable image, read-only like a code section:
//                       the two build probe words, every patch site holding
//                       the game's own (unpatched) code bytes, filler code
//   0x6FA000..0x7B5000  data: the battlefield block (0x6FA890), the change
//                       stamp (0x75DC54) and the save data (0x7A8E00)
//   0xA2C000..0xA2D000  the page the health patch puts its code cave into
//
// The editor finds it like the game (the first probe word), attaches through
// /proc/PID/mem and reads and writes it there. Commands on standard input let
// a test act as the game: change the save data (which moves the change
// stamp), set the stamp, spoil the probes, look at memory from inside, dump
// the save data, or exit. Every command line gets exactly one answer line.
//
// Exit codes: 0 on `exit` or end of input; 1 when the operating system
// refuses a needed call; 2 for a usage error or an unusable --save file;
// 3 when one of the game's address ranges is already taken in this process.
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif
#ifndef PR_SET_PTRACER
#define PR_SET_PTRACER 0x59616d61
#endif
#ifndef PR_SET_PTRACER_ANY
#define PR_SET_PTRACER_ANY (static_cast<unsigned long>(-1))
#endif

namespace {

// ---- the game's build-0 layout ----------------------------------------------

constexpr std::uintptr_t kImageBegin = 0x400000;
constexpr std::uintptr_t kImageEnd = 0x5A0000;
constexpr std::uintptr_t kCodeBegin = 0x401000;  // the header page comes first

constexpr std::uintptr_t kDataBegin = 0x6FA000;
constexpr std::uintptr_t kDataEnd = 0x7B5000;

constexpr std::uintptr_t kCaveBegin = 0xA2C000;
constexpr std::uintptr_t kCaveEnd = 0xA2D000;

constexpr std::uintptr_t kFirstProbeAddress = 0x400080;
constexpr std::uint32_t kFirstProbeValue = 0x14F51DC9;
constexpr std::uintptr_t kSecondProbeAddress = 0x400120;
constexpr std::uint32_t kSecondProbeValue = 0x448400BA;

constexpr std::uintptr_t kBattlefieldAddress = 0x6FA890;
constexpr std::size_t kBattlefieldRecords = 128;
constexpr std::size_t kBattlefieldRecordSize = 704;
constexpr std::size_t kBattlefieldSize = kBattlefieldRecords * kBattlefieldRecordSize;  // 90112

constexpr std::uintptr_t kChangeStampAddress = 0x75DC54;

constexpr std::uintptr_t kSaveAddress = 0x7A8E00;
constexpr std::size_t kSaveSize = 46000;

static_assert(kBattlefieldAddress + kBattlefieldSize <= kChangeStampAddress);
static_assert(kChangeStampAddress + 4 <= kSaveAddress);
static_assert(kSaveAddress + kSaveSize <= kDataEnd);

// The game's own code at each place the editor's patches rewrite, in memory
// order. The editor refuses to patch a site holding anything else.
struct PatchSite {
  std::uintptr_t address;
  std::vector<std::uint8_t> bytes;
};

const std::vector<PatchSite>& PatchSites() {
  static const std::vector<PatchSite> sites = {
      {0x47D492, {0x33, 0xC9}},
      {0x422E3C, {0x0F, 0xBF, 0x4C, 0x24, 0x0C}},
      {0x424955, {0x03, 0xD8}},
      {0x427A80, {0x66, 0x89, 0x82, 0x78, 0x02, 0x00, 0x00}},
      {0x427B2C, {0x66, 0x89, 0x88, 0x78, 0x02, 0x00, 0x00}},
      {0x4E20A7, {0x83, 0xF8, 0x30, 0x0F, 0xB6, 0x0D}},
      {0x44C44C, {0x7D, 0x7A}},
      {0x59808F, {0x74, 0x05}},
      {0x5151D8, {0x74, 0x07}},
      {0x518C7F, {0x74, 0x21}},
      {0x5958F0, {0x74, 0x05}},
  };
  return sites;
}

struct Region {
  std::uintptr_t begin;
  std::uintptr_t end;
  const char* name;
};

constexpr Region kRegions[] = {
    {kImageBegin, kImageEnd, "executable image"},
    {kDataBegin, kDataEnd, "data"},
    {kCaveBegin, kCaveEnd, "patch cave"},
};

std::uint8_t* At(std::uintptr_t address) { return reinterpret_cast<std::uint8_t*>(address); }

// The editor writes these regions behind the compiler's back (through
// /proc/PID/mem), so every access goes through volatile.
std::uint32_t LoadU32(std::uintptr_t address) {
  const volatile std::uint8_t* p = At(address);
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreU32(std::uintptr_t address, std::uint32_t value) {
  volatile std::uint8_t* p = At(address);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void StoreU16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

void StoreU32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// ---- deterministic contents ---------------------------------------------------

// xorshift64* with a fixed seed per region: every run lays out the same bytes.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  std::uint32_t Range(std::uint32_t lo, std::uint32_t hi) {
    return lo + static_cast<std::uint32_t>(Next() % (static_cast<std::uint64_t>(hi) - lo + 1));
  }

 private:
  std::uint64_t state_;
};

// The header page: an "MZ" signature and the two probe words; zero elsewhere.
// The code pages: a run of made-up 32-bit functions (frame prologue, body,
// epilogue) padded with INT3 to 16-byte boundaries, as a compiler lays them
// out. Only the probe words and the patch sites carry meaning.
void FillImage() {
  std::memset(At(kImageBegin), 0, kCodeBegin - kImageBegin);
  At(kImageBegin)[0] = 'M';
  At(kImageBegin)[1] = 'Z';
  StoreU32(kFirstProbeAddress, kFirstProbeValue);
  StoreU32(kSecondProbeAddress, kSecondProbeValue);

  Random random(0x5A4D'0400'0000'0001ull);
  std::uint8_t* p = At(kCodeBegin);
  std::uint8_t* const end = At(kImageEnd);
  static constexpr std::uint8_t kPrologue[] = {0x55, 0x8B, 0xEC};  // push ebp; mov ebp, esp
  static constexpr std::uint8_t kEpilogue[] = {0x5D, 0xC3};        // pop ebp; ret
  while (p < end) {
    const std::size_t body = random.Range(12, 240);
    const std::size_t length = sizeof kPrologue + body + sizeof kEpilogue;
    if (static_cast<std::size_t>(end - p) < length) {
      std::memset(p, 0xCC, static_cast<std::size_t>(end - p));
      break;
    }
    std::memcpy(p, kPrologue, sizeof kPrologue);
    p += sizeof kPrologue;
    for (std::size_t i = 0; i < body; ++i) *p++ = static_cast<std::uint8_t>(random.Next());
    std::memcpy(p, kEpilogue, sizeof kEpilogue);
    p += sizeof kEpilogue;
    while (p < end && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0) *p++ = 0xCC;
  }

  for (const PatchSite& site : PatchSites()) std::memcpy(At(site.address), site.bytes.data(), site.bytes.size());
}

// A battle in progress: the first 96 slots hold generals (every ninth slot
// left empty, as when a general has been routed), the rest are unused and
// zero. Values stay within the ranges the game uses for each field.
void FillBattlefield() {
  Random random(0xBA77'1EF1'E1D0'0022ull);
  std::uint8_t* block = At(kBattlefieldAddress);
  std::memset(block, 0, kBattlefieldSize);
  for (std::size_t n = 0; n < 96; ++n) {
    if (n % 9 == 8) continue;
    std::uint8_t* r = block + n * kBattlefieldRecordSize;
    // 480..495: appearance and unnamed small bytes.
    for (int i = 480; i <= 482; ++i) r[i] = static_cast<std::uint8_t>(random.Range(0, 3));
    r[483] = static_cast<std::uint8_t>(random.Range(0, 47));  // model
    r[484] = static_cast<std::uint8_t>(random.Range(0, 7));   // model number
    r[485] = static_cast<std::uint8_t>(random.Range(0, 1));
    r[486] = static_cast<std::uint8_t>(random.Range(0, 1));
    r[487] = static_cast<std::uint8_t>(random.Range(0, 3));  // costume
    for (int i = 488; i <= 495; ++i) r[i] = static_cast<std::uint8_t>(random.Range(0, 15));
    StoreU32(r + 496, static_cast<std::uint32_t>((n * 37 + random.Range(0, 36)) % 895));  // NPC general
    StoreU16(r + 502, static_cast<std::uint16_t>(random.Range(0, 3) == 0 ? random.Range(1, 12) : 0));  // horse
    StoreU16(r + 504, static_cast<std::uint16_t>(random.Range(0, 227)));  // weapon code
    r[506] = static_cast<std::uint8_t>(random.Range(0, 2));              // weight class
    const std::uint32_t life = random.Range(100, 800);
    const std::uint32_t current = random.Range(life / 4, life);
    const std::uint32_t previous = std::min(life, current + random.Range(0, 40));
    const std::uint32_t musou = random.Range(100, 400);
    StoreU16(r + 624, static_cast<std::uint16_t>(life));
    StoreU16(r + 626, static_cast<std::uint16_t>(current));
    StoreU16(r + 628, static_cast<std::uint16_t>(previous));
    StoreU16(r + 630, static_cast<std::uint16_t>(musou));
    StoreU16(r + 632, static_cast<std::uint16_t>(random.Range(0, musou)));
    for (int offset = 634; offset <= 644; offset += 2) StoreU16(r + offset, static_cast<std::uint16_t>(random.Range(1, 400)));
    StoreU32(r + 672, random.Range(0, 1000));                          // charge
    StoreU16(r + 676, static_cast<std::uint16_t>(random.Range(0, 100)));  // luck
    StoreU16(r + 678, static_cast<std::uint16_t>(random.Range(0, 100)));
    r[680] = static_cast<std::uint8_t>(random.Range(0, 10));  // orb
    r[681] = static_cast<std::uint8_t>(random.Range(0, 5));   // archery
    r[682] = static_cast<std::uint8_t>(random.Range(0, 5));   // riding
  }
}

// ---- mapping -------------------------------------------------------------------

[[noreturn]] void Die(int code, const std::string& message) {
  std::fprintf(stderr, "game-standin: %s\n", message.c_str());
  std::exit(code);
}

std::string Hex(std::uintptr_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(value));
  return text;
}

void MapRegion(const Region& region) {
  const std::size_t length = region.end - region.begin;
  void* wanted = At(region.begin);
  void* got = mmap(wanted, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  const std::string range = Hex(region.begin) + ".." + Hex(region.end) + " (" + region.name + ")";
  if (got == MAP_FAILED) {
    const int error = errno;
    if (error == EEXIST) Die(3, "address range " + range + " is already taken in this process");
    Die(1, "cannot map " + range + ": " + std::strerror(error));
  }
  if (got != wanted) {
    // A kernel without MAP_FIXED_NOREPLACE takes the address as a mere hint.
    munmap(got, length);
    Die(3, "address range " + range + " is already taken in this process");
  }
}

void SetImageProtection(int protection) {
  if (mprotect(At(kImageBegin), kImageEnd - kImageBegin, protection) != 0)
    Die(1, std::string("cannot change the protection of the executable image: ") + std::strerror(errno));
}

// Changes one probe word the way the game's image would differ: the header
// page is made writable for the moment, as the loader does.
void StoreProbe(std::uintptr_t address, std::uint32_t value) {
  std::uint8_t* page = At(address & ~static_cast<std::uintptr_t>(0xFFF));
  if (mprotect(page, 0x1000, PROT_READ | PROT_WRITE) != 0)
    Die(1, std::string("cannot unprotect the header page: ") + std::strerror(errno));
  StoreU32(address, value);
  if (mprotect(page, 0x1000, PROT_READ) != 0)
    Die(1, std::string("cannot protect the header page: ") + std::strerror(errno));
}

// ---- commands --------------------------------------------------------------------

// A number in decimal or with a 0x prefix in hexadecimal, optionally negative;
// nothing else on the token. Out-of-range values are refused.
std::optional<std::int64_t> ParseNumber(std::string_view token) {
  bool negative = false;
  if (!token.empty() && token[0] == '-') {
    negative = true;
    token.remove_prefix(1);
  }
  int base = 10;
  if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    base = 16;
    token.remove_prefix(2);
  }
  if (token.empty() || token.size() > 16) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : token) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > (1ull << 40)) return std::nullopt;  // far beyond anything a command takes
  }
  const auto signedValue = static_cast<std::int64_t>(value);
  return negative ? -signedValue : signedValue;
}

std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// The game moves its stamp whenever it changes the save data; 0 and -1 are
// never produced by a change (the editor reads them as "no battlefield").
void AdvanceChangeStamp() {
  std::uint32_t stamp = LoadU32(kChangeStampAddress);
  do {
    ++stamp;
  } while (stamp == 0 || stamp == 0xFFFFFFFFu);
  StoreU32(kChangeStampAddress, stamp);
}

bool InsideOneRegion(std::uintptr_t address, std::size_t count) {
  for (const Region& region : kRegions) {
    if (address >= region.begin && address < region.end && count <= region.end - address) return true;
  }
  return false;
}

std::string CommandSet(const std::vector<std::string_view>& args) {
  if (args.size() != 3) return "error usage: set OFFSET VALUE";
  const auto offset = ParseNumber(args[1]);
  const auto value = ParseNumber(args[2]);
  if (!offset || *offset < 0 || *offset >= static_cast<std::int64_t>(kSaveSize)) return "error bad offset";
  if (!value || *value < 0 || *value > 255) return "error bad value";
  volatile std::uint8_t* save = At(kSaveAddress);
  save[*offset] = static_cast<std::uint8_t>(*value);
  AdvanceChangeStamp();
  return "ok";
}

std::string CommandStamp(const std::vector<std::string_view>& args) {
  if (args.size() != 2) return "error usage: stamp VALUE";
  const auto value = ParseNumber(args[1]);
  if (!value || *value < -2147483648LL || *value > 0xFFFFFFFFLL) return "error bad value";
  StoreU32(kChangeStampAddress, static_cast<std::uint32_t>(*value));
  return "ok";
}

std::string CommandProbe(const std::vector<std::string_view>& args) {
  if (args.size() != 2) return "error usage: probe known|unknown|none";
  if (args[1] == "known") {
    StoreProbe(kFirstProbeAddress, kFirstProbeValue);
    StoreProbe(kSecondProbeAddress, kSecondProbeValue);
  } else if (args[1] == "unknown") {
    StoreProbe(kFirstProbeAddress, kFirstProbeValue);
    StoreProbe(kSecondProbeAddress, ~kSecondProbeValue);
  } else if (args[1] == "none") {
    StoreProbe(kFirstProbeAddress, ~kFirstProbeValue);
    StoreProbe(kSecondProbeAddress, ~kSecondProbeValue);
  } else {
    return "error usage: probe known|unknown|none";
  }
  return "ok";
}

std::string CommandPeek(const std::vector<std::string_view>& args) {
  if (args.size() != 3) return "error usage: peek ADDRESS COUNT";
  const auto address = ParseNumber(args[1]);
  const auto count = ParseNumber(args[2]);
  if (!count || *count < 1 || *count > 4096) return "error bad count";
  if (!address || *address < 0 ||
      !InsideOneRegion(static_cast<std::uintptr_t>(*address), static_cast<std::size_t>(*count)))
    return "error address not mapped";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string answer = "ok ";
  const volatile std::uint8_t* p = At(static_cast<std::uintptr_t>(*address));
  for (std::int64_t i = 0; i < *count; ++i) {
    const std::uint8_t byte = p[i];
    answer += kDigits[byte >> 4];
    answer += kDigits[byte & 15];
  }
  return answer;
}

std::string CommandDumpSave(std::string_view line) {
  // The path is the rest of the line, so it may hold spaces.
  std::size_t i = line.find("dump-save") + 9;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::string path(line.substr(i));
  while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
  if (path.empty()) return "error usage: dump-save PATH";
  std::vector<char> bytes(kSaveSize);
  const volatile std::uint8_t* save = At(kSaveAddress);
  for (std::size_t n = 0; n < kSaveSize; ++n) bytes[n] = static_cast<char>(save[n]);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "error cannot open " + path;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return "error cannot write " + path;
  return "ok";
}

void Answer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) {
    // Nobody listens any more: leave quietly, as on end of input.
    std::_Exit(0);
  }
}

constexpr const char* kUsage =
    "usage: game-standin [--save FILE] [--pid-file PATH]\n"
    "  Lays out build 0 of the game's memory at the game's addresses and\n"
    "  answers commands on standard input, one line each:\n"
    "    set OFFSET VALUE   change a save byte and move the change stamp\n"
    "    stamp VALUE        set the change stamp (signed 32-bit)\n"
    "    probe known|unknown|none\n"
    "    peek ADDRESS COUNT bytes as hex (COUNT up to 4096)\n"
    "    dump-save PATH     write the 46000 save bytes to PATH\n"
    "    exit\n"
    "  Numbers are decimal or 0x hexadecimal.\n"
    "  Exit status: 0 done, 1 system failure, 2 usage or save file error,\n"
    "  3 an address range is taken.\n";

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);

  std::string savePath;
  std::string pidPath;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((a == "--save" || a == "--pid-file") && i + 1 < argc) {
      (a == "--save" ? savePath : pidPath) = argv[++i];
    } else {
      Die(2, "unexpected argument " + std::string(a) + " (see --help)");
    }
  }

  // The save file is checked before anything is mapped.
  std::vector<std::uint8_t> save(kSaveSize, 0);
  if (!savePath.empty()) {
    std::ifstream in(savePath, std::ios::binary);
    if (!in) Die(2, "cannot open save file " + savePath);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) Die(2, "cannot read save file " + savePath);
    if (bytes.size() != kSaveSize)
      Die(2, "save file " + savePath + " holds " + std::to_string(bytes.size()) + " bytes, not " +
                 std::to_string(kSaveSize));
    save = std::move(bytes);
  }

  for (const Region& region : kRegions) MapRegion(region);

  FillImage();
  SetImageProtection(PROT_READ);

  std::memset(At(kDataBegin), 0, kDataEnd - kDataBegin);
  FillBattlefield();
  StoreU32(kChangeStampAddress, 1);
  std::memcpy(At(kSaveAddress), save.data(), kSaveSize);

  std::memset(At(kCaveBegin), 0, kCaveEnd - kCaveBegin);

  // Under Yama's restricted ptrace an editor that did not start us could not
  // open our memory otherwise; where that is not available, nothing is lost.
  (void)prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);

  const long pid = static_cast<long>(getpid());
  if (!pidPath.empty()) {
    std::FILE* f = std::fopen(pidPath.c_str(), "w");
    if (f == nullptr || std::fprintf(f, "%ld\n", pid) < 0 || std::fclose(f) != 0)
      Die(1, "cannot write the pid file " + pidPath);
  }
  Answer("ready " + std::to_string(pid));

  constexpr std::size_t kMaxLine = 65536;
  std::string line;
  for (;;) {
    line.clear();
    int c;
    bool tooLong = false;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
      if (line.size() < kMaxLine) line += static_cast<char>(c);
      else tooLong = true;
    }
    if (c == EOF && line.empty()) return 0;
    if (tooLong) {
      Answer("error line too long");
      if (c == EOF) return 0;
      continue;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();

    const std::vector<std::string_view> args = Split(line);
    if (args.empty()) {
      Answer("error empty command");
    } else if (args[0] == "exit") {
      return 0;
    } else if (args[0] == "set") {
      Answer(CommandSet(args));
    } else if (args[0] == "stamp") {
      Answer(CommandStamp(args));
    } else if (args[0] == "probe") {
      Answer(CommandProbe(args));
    } else if (args[0] == "peek") {
      Answer(CommandPeek(args));
    } else if (args[0] == "dump-save") {
      Answer(CommandDumpSave(line));
    } else {
      Answer("error unknown command");
    }
    if (c == EOF) return 0;
  }
}
