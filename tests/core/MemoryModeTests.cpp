// Memory mode against the real game stand-in: attaching, recognising the
// build, reading and writing the save data and battlefield block under the
// change-stamp guard, the memory patches, and the game ending under us.
#include <gtest/gtest.h>

#include <cstdlib>

#include "GameStandin.h"
#include "TestSupport.h"
#include "model/Bytes.h"
#include "patches/Patches.h"
#include "sources/GameData.h"
#include "sources/GameProcess.h"

namespace drennik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes PatternSave() {
  Bytes b(kSaveImageSize);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return b;
}

class MemoryModeTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    WriteFileBytes(dir / "save.dat", PatternSave());
    ASSERT_TRUE(game.Start((dir / "save.dat").string())) << game.error();
    // Other tests may run stand-ins at the same time: name ours.
    ::setenv("DRENNIK_GAME_PID", std::to_string(game.pid()).c_str(), 1);
  }
  void TearDown() override { ::unsetenv("DRENNIK_GAME_PID"); }

  // Attach as the editor does: find, open, recognise the build.
  void Attach() {
    // AttachToGame reports success as 1 and failure as 0, as NoGameToAttachTo shows.
    ASSERT_EQ(mem.AttachToGame(), 1);
    mgr.GameVersion = DetectGameVersion(mem);
    ASSERT_EQ(mgr.GameVersion, 0);
    mgr.TextCharset = 1;
    // LastChangeStamp() returns state that outlives a single test, so each attach starts it at -1.
    LastChangeStamp() = -1;
  }

  // A failed read gives an empty vector, so comparisons fail instead of dereferencing an empty
  // optional.
  Bytes GameSave() { return game.Read(GameStandin::kSaveAddress, kSaveImageSize).value_or(Bytes()); }

  TempDir dir;
  GameStandin game;
  CMemOp mem;
};

TEST_F(MemoryModeTest, AttachFindsTheGameByItsProbe) {
  ::unsetenv("DRENNIK_GAME_PID");
  // With several stand-ins running any of them is the game; ours is one.
  ASSERT_EQ(mem.AttachToGame(), 1);
  EXPECT_NE(mem.ProcessId(), 0u);
  EXPECT_EQ(DetectGameVersion(mem), 0);
  EXPECT_EQ(mem.Detach(), 1);
  EXPECT_EQ(mem.Detach(), 0) << "nothing held any more";
  EXPECT_FALSE(mem.IsOpen());
}

TEST_F(MemoryModeTest, AnUnknownBuildIsRecognised) {
  EXPECT_EQ(game.Command("probe unknown"), "ok");
  ASSERT_EQ(mem.AttachToGame(), 1);
  EXPECT_EQ(DetectGameVersion(mem), kGameVersionCount);
  mgr.GameVersion = kGameVersionCount;
  EXPECT_EQ(ReadGameData(mem, mgr), GameReadResult::NotAttached) << "no addresses for an unknown build";
  EXPECT_FALSE(ApplyPatchRow(mem, kGameVersionCount, 0, true));
}

TEST_F(MemoryModeTest, NoGameToAttachTo) {
  game.Stop();
  EXPECT_EQ(mem.AttachToGame(), 0);
  EXPECT_FALSE(mem.IsOpen());
  EXPECT_EQ(mem.OpenProcessById(0x7FFFFFF0u), 0);
}

TEST_F(MemoryModeTest, FirstReadTakesBothRegionsLaterReadsOnlyTheStamp) {
  Attach();
  ASSERT_EQ(ReadGameData(mem, mgr), GameReadResult::Read);
  const Bytes expected = PatternSave();
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), SaveImage()));
  const auto block = game.Read(GameStandin::kBattlefieldAddress, kBattlefieldInfoSize);
  ASSERT_TRUE(block.has_value());
  EXPECT_TRUE(std::equal(block->begin(), block->end(), BattlefieldInfoBlock()));
  // The remembered stamp is the game's 32-bit stamp read as signed.
  EXPECT_EQ(LastChangeStamp(), static_cast<std::int32_t>(*game.ReadU32(GameStandin::kChangeStampAddress)));
  // Battlefield records count as present once a stamp other than -1 has been read; compare the -1
  // case below.
  EXPECT_TRUE(IsRecordPresent(nullptr, 0, BattlefieldGeneralsKind, mgr));

  // A byte changed behind the stamp's back is not seen: only the stamp was read.
  ASSERT_TRUE(game.Write(GameStandin::kSaveAddress + 10, {0xEE}));
  EXPECT_EQ(ReadGameData(mem, mgr), GameReadResult::Unchanged);
  EXPECT_NE(SaveImage()[10], 0xEE);
  // Once the game moves its stamp the data is read again.
  EXPECT_EQ(game.Command("set 11 0x42"), "ok");
  EXPECT_EQ(ReadGameData(mem, mgr), GameReadResult::Read);
  // The reread covers the whole region, so byte 10, changed earlier behind the stamp, arrives
  // along with byte 11.
  EXPECT_EQ(SaveImage()[10], 0xEE);
  EXPECT_EQ(SaveImage()[11], 0x42);
}

TEST_F(MemoryModeTest, DataIsReadOnceAfterAttachWhateverTheStamp) {
  // The game's stamp already equals the -1 that Attach() stores, yet the first read still happens.
  EXPECT_EQ(game.Command("stamp -1"), "ok");
  Attach();
  EXPECT_EQ(ReadGameData(mem, mgr), GameReadResult::Read);
  EXPECT_EQ(SaveImage()[1], PatternSave()[1]);
  EXPECT_EQ(LastChangeStamp(), -1);
  EXPECT_FALSE(IsRecordPresent(nullptr, 0, BattlefieldGeneralsKind, mgr)) << "-1 means no battlefield data";
  // With the stamp unmoved, the next read is Unchanged; only the first read after attach ignores
  // the stamp.
  EXPECT_EQ(ReadGameData(mem, mgr), GameReadResult::Unchanged);
}

TEST_F(MemoryModeTest, SaveWritesBothRegionsWhenTheStampDidNotMove) {
  Attach();
  ASSERT_EQ(ReadGameData(mem, mgr), GameReadResult::Read);
  ASSERT_TRUE(SetFieldValue(4, 0, mgr, GeneralsKind, 400));
  // One byte of the battlefield block, at 704*3+624 = 2736, is changed directly to show that the
  // second region is written too.
  BattlefieldInfoBlock()[704 * 3 + 624] = 0x77;
  EXPECT_EQ(SaveToGame(mem, mgr), GameSaveResult::Written);
  const Bytes after = GameSave();
  EXPECT_TRUE(std::equal(after.begin(), after.end(), SaveImage()));
  // Field 4 of general 0 sits at 236+2 as a 16-bit value.
  EXPECT_EQ(ReadU16(after.data() + 236 + 2), 400);
  EXPECT_EQ(game.Read(GameStandin::kBattlefieldAddress + 704 * 3 + 624, 1)->at(0), 0x77);
}

TEST_F(MemoryModeTest, SaveIsRefusedAfterTheGameChangedItsData) {
  Attach();
  ASSERT_EQ(ReadGameData(mem, mgr), GameReadResult::Read);
  ASSERT_TRUE(SetFieldValue(4, 0, mgr, GeneralsKind, 400));
  // The stamp read at save time no longer matches the one remembered at read time, so neither
  // region is written.
  EXPECT_EQ(game.Command("set 20000 9"), "ok");  // the game moves its stamp
  const Bytes before = GameSave();
  EXPECT_EQ(SaveToGame(mem, mgr), GameSaveResult::ChangedOutside);
  EXPECT_EQ(GameSave(), before) << "nothing was written";
}

TEST_F(MemoryModeTest, PatchAppliedAndUndoneByteForByte) {
  Attach();
  // Each row is undone before the next one runs, so no row sees another row's bytes.
  for (int row = 0; row < kPatchCount; ++row) {
    SCOPED_TRACE(row);
    const auto sites = PatchSites(row, 0);
    ASSERT_TRUE(ApplyPatchRow(mem, 0, row, true));
    for (const PatchSite& s : sites) {
      EXPECT_EQ(game.Read(s.address, s.patched.size()), s.patched);
      EXPECT_EQ(ReadSiteState(mem, s), SiteState::Patched);
    }
    // Applying again is allowed; undoing puts the game's bytes back.
    ASSERT_TRUE(ApplyPatchRow(mem, 0, row, true));
    ASSERT_TRUE(ApplyPatchRow(mem, 0, row, false));
    for (const PatchSite& s : sites) EXPECT_EQ(game.Read(s.address, s.unpatched.size()), s.unpatched);
  }
}

TEST_F(MemoryModeTest, TheLifePatchWritesItsCaveEvenWhenUndoing) {
  Attach();
  // Undoing row 1 on a fresh game still writes its 48-byte cave at GameStandin::kCaveAddress.
  ASSERT_TRUE(ApplyPatchRow(mem, 0, 1, false));
  const auto cave = game.Read(GameStandin::kCaveAddress, 48);
  ASSERT_TRUE(cave.has_value());
  EXPECT_EQ(*cave, PatchCave(0));
  EXPECT_EQ(ReadU32(cave->data() + 9), 0xFF9F6E34u);
  EXPECT_EQ(ReadU32(cave->data() + 44), 0xFF9F6E11u);
  ASSERT_TRUE(ApplyPatchRow(mem, 0, 1, true));
  // The site gets the same five bytes that PatchTableTest expects as this row's patched bytes.
  EXPECT_EQ(game.Read(0x422E3C, 5), (Bytes{0xE9, 0xBF, 0x91, 0x60, 0x00}));
}

TEST_F(MemoryModeTest, AForeignByteStopsAPatchAtItsSite) {
  Attach();
  const auto sites = PatchSites(2, 0);  // "无双不减": three sites
  ASSERT_TRUE(game.Write(sites[1].address, {0xCC}));
  const Bytes second = *game.Read(sites[1].address, sites[1].unpatched.size());
  // Sites are written in order, and the apply stops at the first foreign one without rolling back
  // the sites already written.
  EXPECT_FALSE(ApplyPatchRow(mem, 0, 2, true));
  EXPECT_EQ(game.Read(sites[0].address, 2), sites[0].patched) << "the first site stays written";
  EXPECT_EQ(game.Read(sites[1].address, second.size()), second);
  EXPECT_EQ(game.Read(sites[2].address, sites[2].unpatched.size()), sites[2].unpatched) << "the third is untouched";
  EXPECT_EQ(ReadSiteState(mem, sites[1]), SiteState::Foreign);
}

TEST_F(MemoryModeTest, TheGameEndingUnderAnOpenHandle) {
  Attach();
  ASSERT_EQ(ReadGameData(mem, mgr), GameReadResult::Read);
  EXPECT_FALSE(mem.GameHasExited());
  // A copy taken while the game runs, to show that a failed read leaves the image alone.
  const Bytes image(SaveImage(), SaveImage() + kSaveImageSize);
  game.Stop();
  EXPECT_TRUE(mem.IsOpen()) << "the handle stays until detach";
  // GameHasExited sees the end through the still-open handle, and every call below fails because
  // of it.
  EXPECT_TRUE(mem.GameHasExited());
  EXPECT_FALSE(ApplyPatchRow(mem, 0, 0, true));
  // SaveToGame reports the exit separately from a stamp change.
  EXPECT_EQ(SaveToGame(mem, mgr), GameSaveResult::Exited);
  LastChangeStamp() = 12345;  // force a read attempt
  EXPECT_EQ(ReadGameData(mem, mgr), GameReadResult::Failed);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), SaveImage())) << "a failed read is not shown as data";
  EXPECT_FALSE(WriteGameData(mem, mgr));
  // Detach still releases the handle and reports 1.
  EXPECT_EQ(mem.Detach(), 1);
}

}  // namespace
}  // namespace drennik::test
