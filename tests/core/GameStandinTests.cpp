// The game stand-in as the memory-mode tests will meet it: a real process,
// started with posix_spawn, looked at from outside through /proc/PID/mem the
// way the editor reads and writes the game, and driven by its command lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "GameStandin.h"
#include "TestSupport.h"

namespace drennik {
namespace {

using test::GameStandin;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// One patched place in the game image: its address and the bytes the game itself holds there
// before any patch.
struct Site {
  std::uint64_t address;
  std::vector<std::uint8_t> bytes;
};

// The game's own code at every place the patches rewrite (build 0).
const std::vector<Site> kUnpatchedSites = {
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

std::string HexOf(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char pair[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

// Little-endian 16-bit read at a byte offset; the caller keeps at + 1 inside b.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The line of /proc/PID/maps that starts at the given address; empty if none.
std::string MapsLineAt(pid_t pid, std::uint64_t address) {
  // Each maps line starts "begin-end perms ..." in hex. sscanf reads only the begin address, so
  // only a region starting exactly at address matches, not one that merely contains it.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long begin = 0;
    if (std::sscanf(line.c_str(), "%lx-", &begin) == 1 && begin == address)
      return line;
  }
  return {};
}

// A save of exactly kSaveSize bytes with a varying pattern, so a match proves the bytes came from
// the file and not from the zero-filled default. Byte 0 is 0x5A and byte 1 is 7 ^ 0x5A = 0x5D; the
// n / 251 term shifts the pattern so it does not simply repeat every 256 bytes.
std::vector<std::uint8_t> PatternSave() {
  std::vector<std::uint8_t> save(GameStandin::kSaveSize);
  for (std::size_t n = 0; n < save.size(); ++n) save[n] = static_cast<std::uint8_t>((n * 7 + n / 251) ^ 0x5A);
  return save;
}

TEST(GameStandinTest, LaysOutBuildZeroAtTheGamesAddresses) {
  GameStandin game;
  ASSERT_TRUE(game.Start()) << game.error();

  EXPECT_EQ(game.ReadU32(GameStandin::kFirstProbeAddress), GameStandin::kFirstProbeValue);
  EXPECT_EQ(game.ReadU32(GameStandin::kSecondProbeAddress), GameStandin::kSecondProbeValue);
  for (const Site& site : kUnpatchedSites) {
    EXPECT_EQ(game.Read(site.address, site.bytes.size()), site.bytes) << std::hex << site.address;
  }
  EXPECT_EQ(game.ReadU32(GameStandin::kChangeStampAddress), 1u);
  EXPECT_EQ(game.Read(GameStandin::kSaveAddress, GameStandin::kSaveSize),
            std::vector<std::uint8_t>(GameStandin::kSaveSize, 0));
  EXPECT_EQ(game.Read(GameStandin::kCaveAddress, 4096), std::vector<std::uint8_t>(4096, 0));

  // The image is a code section: mapped read-only, covering 0x400000..0x5A0000;
  // data and cave are writable. Nothing lies just past the image.
  const std::string image = MapsLineAt(game.pid(), 0x400000);
  // rfind(prefix, 0) == 0 is a starts-with test; the rest of the maps line (offset, device, inode)
  // is not compared.
  EXPECT_EQ(image.rfind("00400000-005a0000 r--p", 0), 0u) << image;
  EXPECT_EQ(MapsLineAt(game.pid(), 0x6FA000).rfind("006fa000-007b5000 rw-p", 0), 0u);
  EXPECT_EQ(MapsLineAt(game.pid(), 0xA2C000).rfind("00a2c000-00a2d000 rw-p", 0), 0u);
  // 0x5A0000 is the image's end address, so a one-byte read there fails because nothing else is
  // mapped right after.
  EXPECT_FALSE(game.Read(0x5A0000, 1).has_value());

  // The battlefield block holds generals within the game's value ranges and
  // some empty slots.
  const auto block = game.Read(GameStandin::kBattlefieldAddress, GameStandin::kBattlefieldSize);
  ASSERT_TRUE(block.has_value());
  int used = 0, empty = 0;
  // The block is 128 records of 704 bytes (128 * 704 = 90112, kBattlefieldSize). An all-zero
  // record counts as an empty slot and skips the range checks.
  for (std::size_t r = 0; r < 128; ++r) {
    const std::vector<std::uint8_t> rec(block->begin() + static_cast<long>(r * 704),
                                        block->begin() + static_cast<long>((r + 1) * 704));
    if (rec == std::vector<std::uint8_t>(704, 0)) {
      ++empty;
      continue;
    }
    ++used;
    SCOPED_TRACE("record " + std::to_string(r));
    EXPECT_LE(U32(rec, 496), 894u);
    EXPECT_GE(U16(rec, 624), 100);
    EXPECT_LE(U16(rec, 624), 800);
    // Two pairs are ordered: the word at 626 never exceeds the one at 624, and 632 never exceeds
    // 630.
    EXPECT_LE(U16(rec, 626), U16(rec, 624));
    EXPECT_LE(U16(rec, 632), U16(rec, 630));
    // Words at 630, 634, 636 and so on up to 644 must lie in 1..400. 632 is skipped because its
    // only rule is the bound by 630 above.
    for (std::size_t at = 630; at <= 644; at += 2) {
      if (at == 632) continue;
      EXPECT_GE(U16(rec, at), 1);
      EXPECT_LE(U16(rec, at), 400);
    }
    EXPECT_LE(U16(rec, 504), 227);
    EXPECT_LE(rec[506], 2);
  }
  EXPECT_GT(used, 32);
  EXPECT_GT(empty, 0);

  // The layout is deterministic: a second stand-in shows the same block.
  GameStandin second;
  ASSERT_TRUE(second.Start()) << second.error();
  // A second, separate process must show the same battlefield block and the same code page at
  // 0x401000, so the layout does not vary between runs.
  EXPECT_EQ(second.Read(GameStandin::kBattlefieldAddress, GameStandin::kBattlefieldSize), block);
  EXPECT_EQ(second.Read(0x401000, 0x1000), game.Read(0x401000, 0x1000));
}

TEST(GameStandinTest, SaveFromFileAndGameChangesMoveTheStamp) {
  TempDir dir;
  const std::vector<std::uint8_t> save = PatternSave();
  WriteFileBytes(dir / "save.dat", save);
  GameStandin game;
  ASSERT_TRUE(game.Start((dir / "save.dat").string())) << game.error();
  EXPECT_EQ(game.Read(GameStandin::kSaveAddress, GameStandin::kSaveSize), save);

  // "set OFFSET VALUE" writes one save byte, taking hex or decimal, and adds 1 to the stamp.
  // expected tracks what the whole region must hold afterwards.
  std::vector<std::uint8_t> expected = save;
  EXPECT_EQ(game.Command("set 0x10 0xAB"), "ok");
  expected[0x10] = 0xAB;
  EXPECT_EQ(game.ReadU32(GameStandin::kChangeStampAddress), 2u);
  EXPECT_EQ(game.Command("set 45999 7"), "ok");
  expected[45999] = 7;
  EXPECT_EQ(game.ReadU32(GameStandin::kChangeStampAddress), 3u);

  // Refused changes touch neither the data nor the stamp.
  EXPECT_EQ(game.Command("set 46000 1").rfind("error", 0), 0u);
  EXPECT_EQ(game.Command("set 5 256").rfind("error", 0), 0u);
  EXPECT_EQ(game.Command("set -1 3").rfind("error", 0), 0u);
  EXPECT_EQ(game.Command("set 5").rfind("error", 0), 0u);
  EXPECT_EQ(game.ReadU32(GameStandin::kChangeStampAddress), 3u);
  EXPECT_EQ(game.Read(GameStandin::kSaveAddress, GameStandin::kSaveSize), expected);

  // The stamp may be set to anything, -1 included; a change of the game's
  // data then never lands on 0 or -1.
  EXPECT_EQ(game.Command("stamp -1"), "ok");
  EXPECT_EQ(game.ReadU32(GameStandin::kChangeStampAddress), 0xFFFFFFFFu);
  EXPECT_EQ(game.Command("stamp 0"), "ok");
  EXPECT_EQ(game.ReadU32(GameStandin::kChangeStampAddress), 0u);
  // From -2 (0xFFFFFFFE) the next change would give 0xFFFFFFFF and then 0; both are skipped, so it
  // lands on 1. From 0x7FFFFFFF it goes on to 0x80000000, so the stamp counts as unsigned.
  EXPECT_EQ(game.Command("stamp -2"), "ok");
  EXPECT_EQ(game.Command("set 0 1"), "ok");
  expected[0] = 1;
  EXPECT_EQ(game.ReadU32(GameStandin::kChangeStampAddress), 1u);
  EXPECT_EQ(game.Command("stamp 0x7FFFFFFF"), "ok");
  EXPECT_EQ(game.Command("set 0 2"), "ok");
  expected[0] = 2;
  EXPECT_EQ(game.ReadU32(GameStandin::kChangeStampAddress), 0x80000000u);

  // What the editor writes into the save region is what the game dumps.
  ASSERT_TRUE(game.Write(GameStandin::kSaveAddress + 100, {1, 2, 3}));
  expected[100] = 1;
  expected[101] = 2;
  expected[102] = 3;
  const std::string dumpPath = (dir / "dump.dat").string();
  EXPECT_EQ(game.Command("dump-save " + dumpPath), "ok");
  EXPECT_EQ(ReadFileBytes(dumpPath), expected);
  // The parent directory does not exist, so the file cannot be created and dump-save answers with
  // an error.
  EXPECT_EQ(game.Command("dump-save " + (dir / "missing" / "x.dat").string()).rfind("error", 0), 0u);
}

TEST(GameStandinTest, ProbeCommandsSpoilOnlyTheNamedProbes) {
  GameStandin game;
  ASSERT_TRUE(game.Start()) << game.error();
  // "probe unknown" spoils only the second probe value, "probe none" the first, and "probe known"
  // restores both; any other keyword is an error. Reading the first probe right after "probe
  // unknown" shows it was left alone.
  EXPECT_EQ(game.Command("probe unknown"), "ok");
  EXPECT_EQ(game.ReadU32(GameStandin::kFirstProbeAddress), GameStandin::kFirstProbeValue);
  const auto second = game.ReadU32(GameStandin::kSecondProbeAddress);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, GameStandin::kSecondProbeValue);

  EXPECT_EQ(game.Command("probe none"), "ok");
  const auto first = game.ReadU32(GameStandin::kFirstProbeAddress);
  ASSERT_TRUE(first.has_value());
  EXPECT_NE(*first, GameStandin::kFirstProbeValue);

  EXPECT_EQ(game.Command("probe known"), "ok");
  EXPECT_EQ(game.ReadU32(GameStandin::kFirstProbeAddress), GameStandin::kFirstProbeValue);
  EXPECT_EQ(game.ReadU32(GameStandin::kSecondProbeAddress), GameStandin::kSecondProbeValue);
  EXPECT_EQ(game.Command("probe maybe").rfind("error", 0), 0u);

  // The header page is read-only again afterwards and the rest of the image
  // is untouched.
  EXPECT_EQ(MapsLineAt(game.pid(), 0x400000).rfind("00400000-", 0), 0u);
  // The header page keeps r--p after being spoiled and restored. The patch site at 0x47D492 keeps
  // its unpatched bytes.
  EXPECT_NE(MapsLineAt(game.pid(), 0x400000).find(" r--p"), std::string::npos) << MapsLineAt(game.pid(), 0x400000);
  EXPECT_EQ(game.Read(0x47D492, 2), (std::vector<std::uint8_t>{0x33, 0xC9}));
}

TEST(GameStandinTest, PeekSeesWhatTheEditorWritesThroughProcMem) {
  GameStandin game;
  ASSERT_TRUE(game.Start()) << game.error();

  // peek and /proc agree on code, data and cave.
  for (const std::uint64_t address : {std::uint64_t{0x400000}, std::uint64_t{0x422E30}, std::uint64_t{0x6FA890 + 480},
                                      std::uint64_t{0x75DC50}, std::uint64_t{0x7A8E00 + 45900}}) {
    // At each address the bytes read from outside must equal what the process reports for itself.
    // The addresses cover the header, a patch-site area, a battlefield record, the words around
    // the stamp and the last 100 bytes of the save (45900 + 100 = 46000).
    const auto bytes = game.Read(address, 100);
    ASSERT_TRUE(bytes.has_value());
    char command[64];
    std::snprintf(command, sizeof command, "peek 0x%lX 100", static_cast<unsigned long>(address));
    EXPECT_EQ(game.Command(command), "ok " + HexOf(*bytes)) << command;
  }

  // A patch written into the read-only code pages, as a debugger writes.
  ASSERT_TRUE(game.Write(0x47D492, {0x33, 0xC0}));
  // peek reads from inside the process, so "33C0" shows that the write from outside reached the
  // same memory.
  EXPECT_EQ(game.Command("peek 0x47D492 2"), "ok 33C0");
  EXPECT_EQ(game.Read(0x47D492, 2), (std::vector<std::uint8_t>{0x33, 0xC0}));
  const std::vector<std::uint8_t> jump = {0xE9, 0xBF, 0x91, 0x60, 0x00};
  ASSERT_TRUE(game.Write(0x422E3C, jump));
  // 4337212 is 0x422E3C in decimal, so peek takes addresses in either base.
  EXPECT_EQ(game.Command("peek 4337212 5"), "ok " + HexOf(jump));
  ASSERT_TRUE(game.Write(GameStandin::kCaveAddress, {0x0F, 0xBF, 0x4C, 0x24, 0x0C}));
  // Six bytes are asked for after writing five, so the trailing 00 is the cave's untouched zero.
  EXPECT_EQ(game.Command("peek 0xA2C000 6"), "ok 0FBF4C240C00");
  // The code pages stay read-only for the process itself.
  EXPECT_NE(MapsLineAt(game.pid(), 0x400000).find(" r--p"), std::string::npos);

  // The last byte of each region can be peeked; nothing beyond or between.
  EXPECT_EQ(game.Command("peek 0x59FFFF 1").rfind("ok ", 0), 0u);
  // 0x59FFFF is the image's last byte, so two bytes from there cross its end and the whole peek is
  // refused. 0x7B4FFF and 0x6F9FFF sit just inside and just outside the data map
  // 0x6FA000..0x7B5000, and 0xA2D000 is just past the one-page cave.
  EXPECT_EQ(game.Command("peek 0x59FFFF 2"), "error address not mapped");
  EXPECT_EQ(game.Command("peek 0x7B4FFF 1").rfind("ok ", 0), 0u);
  EXPECT_EQ(game.Command("peek 0x6F9FFF 1"), "error address not mapped");
  EXPECT_EQ(game.Command("peek 0xA2D000 1"), "error address not mapped");
  EXPECT_EQ(game.Command("peek 0 4"), "error address not mapped");
  // A single peek is limited to 4096 bytes; the full answer is "ok " plus two hex digits per byte,
  // 3 + 8192 characters.
  EXPECT_EQ(game.Command("peek 0x400000 4097").rfind("error", 0), 0u);
  const std::string full = game.Command("peek 0x400000 4096");
  EXPECT_EQ(full.size(), 3u + 2 * 4096);
}

TEST(GameStandinTest, MalformedInputIsAnsweredAndNothingBreaks) {
  GameStandin game;
  ASSERT_TRUE(game.Start()) << game.error();
  EXPECT_EQ(game.Command("frobnicate 1 2"), "error unknown command");
  // Each bad line gets one answer starting "error" and the process keeps serving. The lines cover
  // missing or extra arguments, bad hex digits, a stamp above 32 bits or beyond any integer, a
  // negative count or address, and empty or blank lines.
  for (const char* bad : {"set", "set x y", "set 0x 1", "set 1 0xZZ", "stamp", "stamp 1 2", "stamp 0x1FFFFFFFF",
                          "stamp 99999999999999999999999", "peek 0x400000 -1", "peek 0x400000", "peek -4 4",
                          "probe", "dump-save", "", "   \t", "set 1 2 3"}) {
    EXPECT_EQ(game.Command(bad).rfind("error", 0), 0u) << '"' << bad << '"';
  }
  // A 100000-character line gets a single answer, and the peek and set after it still work.
  EXPECT_TRUE(game.SendRaw(std::string(100000, 'x') + "\n"));
  EXPECT_EQ(game.ReadAnswer(), "error line too long");
  // C9 1D F5 14 is kFirstProbeValue in little-endian order, since peek lists bytes as they lie in
  // memory.
  EXPECT_EQ(game.Command("peek 0x400080 4"), "ok C91DF514");
  // A trailing carriage return is tolerated. The stamp moving from 1 to 2 shows this was the only
  // set accepted in the whole test.
  EXPECT_EQ(game.Command("set 3 4\r"), "ok");
  EXPECT_EQ(game.ReadU32(GameStandin::kChangeStampAddress), 2u);
  EXPECT_FALSE(game.exited());
}

TEST(GameStandinTest, ExitAndEndOfInputEndTheProcess) {
  GameStandin game;
  ASSERT_TRUE(game.Start()) << game.error();
  const pid_t pid = game.pid();
  // After "exit" the process ends with code 0. WaitExit reaps it, so /proc/PID is gone and reads
  // through /proc/PID/mem fail.
  EXPECT_TRUE(game.SendRaw("exit\n"));
  EXPECT_EQ(game.WaitExit(), 0);
  EXPECT_FALSE(game.Read(GameStandin::kFirstProbeAddress, 4).has_value());
  EXPECT_NE(access(("/proc/" + std::to_string(pid)).c_str(), F_OK), 0);

  GameStandin other;
  ASSERT_TRUE(other.Start()) << other.error();
  // Closing standard input without any command also ends the process with code 0.
  other.CloseInput();
  EXPECT_EQ(other.WaitExit(), 0);
}

TEST(GameStandinTest, WritesItsPidFile) {
  TempDir dir;
  GameStandin game;
  // An empty savePath means no --save, and the extra arguments follow. The pid file must hold the
  // spawned process's pid, and Stop's "exit" ends it with 0.
  ASSERT_TRUE(game.Start({}, {"--pid-file", (dir / "pid").string()})) << game.error();
  std::ifstream in(dir / "pid");
  long pid = 0;
  in >> pid;
  EXPECT_EQ(pid, game.pid());
  EXPECT_EQ(game.Stop(), 0);
}

TEST(GameStandinTest, WrongSizedSaveFileExitsWithTwo) {
  TempDir dir;
  std::vector<std::uint8_t> save = PatternSave();
  save.pop_back();
  WriteFileBytes(dir / "short.dat", save);
  GameStandin game;
  EXPECT_FALSE(game.Start((dir / "short.dat").string()));
  EXPECT_EQ(game.WaitExit(), 2);
  EXPECT_NE(game.error().find("45999"), std::string::npos) << game.error();

  // 46001 bytes is one over kSaveSize and is refused the same way.
  save.resize(46001);
  WriteFileBytes(dir / "long.dat", save);
  GameStandin longer;
  EXPECT_FALSE(longer.Start((dir / "long.dat").string()));
  EXPECT_EQ(longer.WaitExit(), 2);

  // A save path that does not exist also ends the process with code 2.
  GameStandin missing;
  EXPECT_FALSE(missing.Start((dir / "none.dat").string()));
  EXPECT_EQ(missing.WaitExit(), 2);
}

}  // namespace
}  // namespace drennik
