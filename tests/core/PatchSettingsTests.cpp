// The patch table's fixed data and the settings file, without a game.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "model/Bytes.h"
#include "patches/PatchSettings.h"
#include "patches/Patches.h"

namespace drennik::test {
namespace {

// Checks the build 0 table: six rows keyed by command ids, their site counts, and the cave that
// the life patch jumps to.
TEST(PatchTableTest, RowsSitesAndCaveOfBuild0) {
  const std::uint32_t commands[] = {32884, 32893, 32912, 33021, 33022, 32902};
  const std::size_t sites[] = {1, 1, 3, 1, 1, 4};
  for (int r = 0; r < kPatchCount; ++r) {
    EXPECT_EQ(PatchTable()[static_cast<std::size_t>(r)].command, commands[r]);
    // PatchRowOf maps a command id back to its row, and gives -1 for an id not in the table.
    EXPECT_EQ(PatchRowOf(commands[r]), r);
    const auto s = PatchSites(r, 0);
    ASSERT_EQ(s.size(), sites[r]) << r;
    // Each site is overwritten in place, so its patched and unpatched strings have the same
    // length.
    for (const PatchSite& site : s) EXPECT_EQ(site.patched.size(), site.unpatched.size());
    EXPECT_TRUE(PatchSites(r, 1).empty()) << "an unknown build has no sites";
  }
  EXPECT_EQ(PatchRowOf(12345), -1);
  // The life patch jumps from its site to the cave.
  EXPECT_EQ(PatchSites(1, 0)[0].patched, (std::vector<std::uint8_t>{0xE9, 0xBF, 0x91, 0x60, 0x00}));
  const std::vector<std::uint8_t> cave = PatchCave(0);
  ASSERT_EQ(cave.size(), 48u);
  EXPECT_EQ(ReadU32(cave.data() + 9), 0xFF9F6E34u);
  EXPECT_EQ(ReadU32(cave.data() + 24), 0xFFB00F94u);
  EXPECT_EQ(ReadU32(cave.data() + 37), 0xFF9F6E18u);
  EXPECT_EQ(ReadU32(cave.data() + 44), 0xFF9F6E11u);
  // For build 0 the cave has its own address; build 1 has no cave, just as it has no sites.
  EXPECT_EQ(PatchCaveAddress(0), 0xA2C000u);
  EXPECT_TRUE(PatchCave(1).empty());
}

class PatchSettingsTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Builds a settings file: a four-byte count from WriteU32, followed by one byte per state.
  std::vector<std::uint8_t> File(std::uint32_t count, std::vector<std::uint8_t> states) {
    std::vector<std::uint8_t> b(4);
    WriteU32(b.data(), count);
    b.insert(b.end(), states.begin(), states.end());
    return b;
  }
};

TEST_F(PatchSettingsTest, ReadsCountsAndStates) {
  // A count of 0 gives no states, and any nonzero byte reads as true. A count above six is cut to
  // six. A file shorter than its count gives only the bytes present, and a count shorter than four
  // bytes reads as 0.
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::vector<bool> states;
  } cases[] = {
      {File(0, {1, 1}), {}},
      {File(3, {1, 0, 7}), {true, false, true}},
      {File(9, {1, 0, 1, 0, 1, 0, 1, 1, 1}), {true, false, true, false, true, false}},
      {File(6, {1, 1}), {true, true}},  // the file ends early
      {{1, 0}, {}},                     // a short count reads as 0
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir / "PatchSetting.dat", c.bytes);
    const auto states = ReadPatchSettings(dir.path());
    ASSERT_TRUE(states.has_value());
    EXPECT_EQ(*states, c.states);
  }
  std::filesystem::remove(dir / "PatchSetting.dat");
  // With the file removed no value is returned at all, unlike the empty list that a count of 0
  // gives.
  EXPECT_FALSE(ReadPatchSettings(dir.path()).has_value());
}

// When a Setting folder exists, its file is the one read and written, and the program folder's
// file is left as it was.
TEST_F(PatchSettingsTest, TheSettingFolderComesFirst) {
  std::filesystem::create_directories(dir / "Setting");
  WriteFileBytes(dir / "Setting" / "PatchSetting.dat", File(1, {1}));
  WriteFileBytes(dir / "PatchSetting.dat", File(1, {0}));
  EXPECT_EQ(*ReadPatchSettings(dir.path()), std::vector<bool>{true});
  ASSERT_TRUE(WritePatchSettings(dir.path(), {false, true, false, false, false, true}));
  EXPECT_EQ(ReadFileBytes(dir / "Setting" / "PatchSetting.dat"), File(6, {0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(ReadFileBytes(dir / "PatchSetting.dat"), File(1, {0}));
}

TEST_F(PatchSettingsTest, WithoutTheSettingFolderTheProgramFolderIsUsed) {
  ASSERT_TRUE(WritePatchSettings(dir.path(), {true, true, true, true, true, true}));
  // Writing never creates the Setting folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "Setting"));
  EXPECT_EQ(ReadFileBytes(dir / "PatchSetting.dat"), File(6, {1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(*ReadPatchSettings(dir.path()), std::vector<bool>(6, true));
}

TEST_F(PatchSettingsTest, SavingOverALongerFileKeepsItsTail) {
  std::vector<std::uint8_t> longer(32, 0xAB);
  WriteFileBytes(dir / "PatchSetting.dat", longer);
  // Only the four count bytes and six states are overwritten, so bytes 10 onward of the longer
  // file remain.
  ASSERT_TRUE(WritePatchSettings(dir.path(), {true, false, true, false, true, false}));
  std::vector<std::uint8_t> expected = File(6, {1, 0, 1, 0, 1, 0});
  expected.insert(expected.end(), longer.begin() + 10, longer.end());
  EXPECT_EQ(ReadFileBytes(dir / "PatchSetting.dat"), expected);
}

TEST_F(PatchSettingsTest, NeitherPathWritable) {
  // Neither folder exists under this path, so the write fails and reports false.
  EXPECT_FALSE(WritePatchSettings(dir / "no" / "such" / "folder", {}));
}

}  // namespace
}  // namespace drennik::test
