// The save file container: size checks, the checksum, atomic writes with
// backups, and the bodyguard names stored in the game's Big5 bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"
#include "model/Bytes.h"
#include "model/GameText.h"
#include "sources/TextCodec.h"

namespace drennik::test {
namespace {

class SaveImageTest : public CoreTest {};

std::vector<std::uint8_t> PatternSave() {
  std::vector<std::uint8_t> bytes(kSaveImageSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

TEST_F(SaveImageTest, ChecksumSumsTheBytesBeforeItself) {
  EXPECT_EQ(ComputeSaveChecksum(SaveImage()), 0u);
  std::fill_n(SaveImage(), kChecksumOffset, std::uint8_t{0xFF});
  EXPECT_EQ(ComputeSaveChecksum(SaveImage()), 45968u * 255u);  // 11721840
  // The checksum's own bytes and the 28 bytes after it are not summed.
  std::fill_n(SaveImage() + kChecksumOffset, kSaveImageSize - kChecksumOffset, std::uint8_t{0x5A});
  EXPECT_EQ(ComputeSaveChecksum(SaveImage()), 11721840u);
}

TEST_F(SaveImageTest, WriteStoresTheChecksumInFileAndImage) {
  TempDir dir;
  std::fill_n(SaveImage(), kChecksumOffset, std::uint8_t{0xFF});
  Save(45990)[0] = 0x77;  // the tail is carried through unchanged
  ASSERT_TRUE(WriteSaveFile(dir / "save.dat", kSaveFormatFile));
  EXPECT_EQ(StoredSaveChecksum(SaveImage()), 11721840u);
  const auto file = ReadFileBytes(dir / "save.dat");
  ASSERT_EQ(file.size(), kSaveImageSize);
  EXPECT_EQ(ReadU32(file.data() + kChecksumOffset), 11721840u);
  EXPECT_EQ(file[45990], 0x77);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), SaveImage()));
  // Saving again after changing only the checksum bytes gives the same sum.
  WriteU32(Save(kChecksumOffset), 0xDEADBEEF);
  ASSERT_TRUE(WriteSaveFile(dir / "save.dat", kSaveFormatFile));
  EXPECT_EQ(StoredSaveChecksum(SaveImage()), 11721840u);
}

TEST_F(SaveImageTest, LoadTakesAnyChecksumAndSetsTheCharset) {
  TempDir dir;
  auto bytes = PatternSave();
  WriteU32(bytes.data() + kChecksumOffset, 0x12345678);  // wrong on purpose
  WriteFileBytes(dir / "save.dat", bytes);
  ASSERT_EQ(LoadSaveFile(dir / "save.dat", 1, mgr), kSaveFormatFile);
  EXPECT_EQ(mgr.TextCharset, 1);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), SaveImage()));
}

TEST_F(SaveImageTest, WrongSizedOrMissingFilesAreRefusedAndChangeNothing) {
  TempDir dir;
  Save(100)[0] = 0xAB;
  mgr.TextCharset = 3;
  for (std::size_t size : {std::size_t{0}, std::size_t{45999}, std::size_t{46001}, std::size_t{92000}}) {
    SCOPED_TRACE(size);
    WriteFileBytes(dir / "bad.dat", std::vector<std::uint8_t>(size, 0x11));
    EXPECT_EQ(LoadSaveFile(dir / "bad.dat", 1, mgr), kSaveFormatFailed);
    EXPECT_EQ(Save(100)[0], 0xAB);
    EXPECT_EQ(Save(101)[0], 0);
    EXPECT_EQ(mgr.TextCharset, 3);
  }
  EXPECT_EQ(LoadSaveFile(dir / "missing.dat", 1, mgr), kSaveFormatFailed);
  EXPECT_EQ(LoadSaveFile(dir.path(), 1, mgr), kSaveFormatFailed);  // a folder
  EXPECT_EQ(Save(100)[0], 0xAB);
}

TEST_F(SaveImageTest, OnlyTheFileFormatIsWritten) {
  TempDir dir;
  WriteFileBytes(dir / "save.dat", {1, 2, 3});
  for (int format : {int{kSaveFormatMemory}, int{kSaveFormatFailed}, 7}) {
    EXPECT_FALSE(WriteSaveFile(dir / "save.dat", format));
    EXPECT_EQ(ReadFileBytes(dir / "save.dat"), (std::vector<std::uint8_t>{1, 2, 3}));
  }
  // A target that cannot be created reports failure.
  EXPECT_FALSE(WriteSaveFile(dir / "no-such-folder" / "save.dat", kSaveFormatFile));
  EXPECT_FALSE(WriteSaveFile(dir.path(), kSaveFormatFile));  // a folder, not a file
}

TEST_F(SaveImageTest, OverwriteIsAtomicAndBacksUpTheOldFileOncePerRun) {
  TempDir dir;
  const auto target = dir / "save.dat";
  const auto old = PatternSave();
  WriteFileBytes(target, old);
  SetBackupDirectory(dir / "backup");

  Save(500)[0] = 1;
  SaveWriteReport report;
  ASSERT_TRUE(WriteSaveFile(target, kSaveFormatFile, &report));
  EXPECT_FALSE(report.backupFailed);
  ASSERT_FALSE(report.backupPath.empty());
  EXPECT_EQ(ReadFileBytes(report.backupPath), old);

  Save(500)[0] = 2;
  ASSERT_TRUE(WriteSaveFile(target, kSaveFormatFile, &report));
  EXPECT_TRUE(report.backupPath.empty()) << "only the first overwrite in a run is backed up";

  // Nothing is left behind but the save and the backup folder.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"backup", "save.dat"}));
  EXPECT_EQ(ReadFileBytes(target)[500], 2);
}

TEST_F(SaveImageTest, SaveReachedThroughALinkIsWrittenWhereTheLinkPoints) {
  TempDir dir;
  std::filesystem::create_directories(dir / "real");
  WriteFileBytes(dir / "real" / "save.dat", PatternSave());
  std::error_code ec;
  std::filesystem::create_symlink(dir / "real" / "save.dat", dir / "save.dat", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here";
  Save(10)[0] = 0x42;
  ASSERT_TRUE(WriteSaveFile(dir / "save.dat", kSaveFormatFile));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "save.dat"));
  EXPECT_EQ(ReadFileBytes(dir / "real" / "save.dat")[10], 0x42);
}

TEST_F(SaveImageTest, NewFileNeedsNoBackup) {
  TempDir dir;
  SetBackupDirectory(dir / "backup");
  SaveWriteReport report;
  ASSERT_TRUE(WriteSaveFile(dir / "new.dat", kSaveFormatFile, &report));
  EXPECT_TRUE(report.backupPath.empty());
  EXPECT_FALSE(report.backupFailed);
  EXPECT_FALSE(std::filesystem::exists(dir / "backup"));
}

// ---- bodyguard names ----------------------------------------------------------

std::uint8_t* NameField(unsigned k) { return SaveImage() + save_offsets::kBodyguards + 36 * k + 1; }

std::string Big5(const std::u16string& text) {
  char buf[64] = {};
  const std::size_t n = EncodeCodePage(950, text, buf, sizeof buf);
  return std::string(buf, n);
}

TEST_F(SaveImageTest, NamesRoundTripThroughBig5) {
  const std::u16string names[] = {u"趙雲", u"張遼", u"黃忠", u"諸葛亮", u"Li", u"A關羽"};
  for (unsigned k = 0; k < std::size(names); ++k) {
    SCOPED_TRACE(k);
    EncodeBodyguardName(names[k], k, 1);
    const std::string expected = Big5(names[k]);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(NameField(k))), expected);
    EXPECT_EQ(NameField(k)[8], 0);
    EXPECT_EQ(std::u16string(BodyguardNameCache()[k]), names[k]);
  }
  // Decoding the stored bytes again (as after a load) gives the same names.
  for (auto& entry : BodyguardNameCache()) std::fill(std::begin(entry), std::end(entry), u'\0');
  DecodeBodyguardNames(1);
  for (unsigned k = 0; k < std::size(names); ++k) EXPECT_EQ(std::u16string(BodyguardNameCache()[k]), names[k]);
}

TEST_F(SaveImageTest, NameCharactersOfTheBig5UserAreaRoundTrip) {
  // 璝 and 儁 are not in standard Big5; the game keeps them at FA41 and FA45.
  EncodeBodyguardName(u"劉璝朱儁", 1, 1);
  EXPECT_EQ(NameField(1)[2], 0xFA);
  EXPECT_EQ(NameField(1)[3], 0x41);
  EXPECT_EQ(NameField(1)[6], 0xFA);
  EXPECT_EQ(NameField(1)[7], 0x45);
  EXPECT_EQ(std::u16string(BodyguardNameCache()[1]), u"劉璝朱儁");
}

TEST_F(SaveImageTest, LongNamesKeepWholeCharactersAndAZeroNinthByte) {
  std::fill_n(NameField(2), 9, std::uint8_t{0x41});
  // Five Chinese characters need ten bytes: four fit.
  EncodeBodyguardName(u"趙雲張遼黃", 2, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(NameField(2))), Big5(u"趙雲張遼"));
  EXPECT_EQ(NameField(2)[8], 0);
  EXPECT_EQ(std::u16string(BodyguardNameCache()[2]), u"趙雲張遼");
  // One ASCII letter and four characters would be nine bytes: the last
  // character must not be cut in half.
  EncodeBodyguardName(u"A趙雲張遼", 2, 1);
  EXPECT_EQ(std::u16string(BodyguardNameCache()[2]), u"A趙雲張");
  EXPECT_EQ(NameField(2)[7], 0);
  EXPECT_EQ(NameField(2)[8], 0);
}

TEST_F(SaveImageTest, EmptyNameAndUnterminatedField) {
  EncodeBodyguardName(u"", 4, 1);
  EXPECT_EQ(NameField(4)[0], 0);
  EXPECT_EQ(BodyguardNameCache()[4][0], u'\0');
  // Eight bytes without a zero decode to at most eight characters.
  std::memcpy(NameField(5), "ABCDEFGHI", 9);
  DecodeBodyguardNames(1);
  EXPECT_EQ(std::u16string(BodyguardNameCache()[5]), u"ABCDEFGH");
}

TEST_F(SaveImageTest, LoadDecodesNames) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(kSaveImageSize, 0);
  const std::string name = Big5(u"關平");
  std::memcpy(bytes.data() + save_offsets::kBodyguards + 36 * 3 + 1, name.data(), name.size());
  WriteFileBytes(dir / "save.dat", bytes);
  ASSERT_EQ(LoadSaveFile(dir / "save.dat", 1, mgr), kSaveFormatFile);
  EXPECT_EQ(std::u16string(BodyguardNameCache()[3]), u"關平");
}

}  // namespace
}  // namespace drennik::test
