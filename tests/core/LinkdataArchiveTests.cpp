// The data archive container: reading the index, entry bounds, export, import
// and the sharing modes.
//
// Every test writes a small archive of its own into a temporary folder: a
// data file filled with position-dependent bytes (so a byte taken from or put
// to the wrong place shows) and an index built from a list of entries.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "sources/LinkdataArchive.h"

namespace drennik {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;
using Result = CFileBase::ReplaceResult;

// ---- fixtures ------------------------------------------------------------------------

struct Entry {
  // Counted in 2048-byte units, so the byte offset is units * 2048; e.g. 3 gives 6144.
  std::uint32_t units;  // offset in 2048-byte units
  // The entry's length in bytes, written as the third word of its 16-byte index record.
  std::uint32_t size;
};

// Bytes that depend on their position and on a seed.
Bytes Pattern(std::size_t n, std::uint32_t seed) {
  // Each byte is bits 17 to 24 of a 64-bit mix of (i + 1) and the seed. Unsigned multiplication
  // wraps, so any n and seed work. The + 1 keeps position 0 from multiplying to zero.
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t x = (i + 1) * 0x9E3779B97F4A7C15ULL + seed * 0xD1B54A32D192ED03ULL;
    x ^= x >> 29;
    out[i] = static_cast<std::uint8_t>(x >> 17);
  }
  return out;
}

// Appends little-endian, lowest byte first: 3 becomes 03 00 00 00.
void PutU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// "SM4L", the count, 8 bytes the editor ignores, then 16 bytes per entry
// whose two unused words hold junk.
Bytes IndexBytes(const std::vector<Entry>& entries, std::optional<std::uint32_t> claimedCount = std::nullopt) {
  Bytes b = {'S', 'M', '4', 'L'};
  // claimedCount lets a case write a count that disagrees with the records actually appended.
  PutU32(b, claimedCount.value_or(static_cast<std::uint32_t>(entries.size())));
  // The two header words the editor ignores are filled with non-zero junk, so a reader that took
  // them as data would give wrong results.
  PutU32(b, 0xDEADBEEF);
  PutU32(b, 0xFFFFFFFF);
  // Record i starts at byte 16 + 16 * i: offset units, junk, size, junk. The size therefore sits
  // at byte 8 of each record.
  for (const Entry& e : entries) {
    PutU32(b, e.units);
    PutU32(b, 0xA5A5A5A5);
    PutU32(b, e.size);
    PutU32(b, 0x5A5A5A5A);
  }
  return b;
}

// Keeps the exact bytes written beside each path, so later checks compare whole files against what
// was put there.
struct ArchiveFiles {
  fs::path data;
  fs::path index;
  Bytes dataBytes;
  Bytes indexBytes;
};

// LINKDATA.BIN of dataLength bytes and LINKDATA.idx beside it in `dir`.
ArchiveFiles WriteArchive(const fs::path& dir, const std::vector<Entry>& entries, std::size_t dataLength) {
  fs::create_directories(dir);
  ArchiveFiles f{dir / "LINKDATA.BIN", dir / "LINKDATA.idx", Pattern(dataLength, 1), IndexBytes(entries)};
  WriteFileBytes(f.data, f.dataBytes);
  WriteFileBytes(f.index, f.indexBytes);
  return f;
}

// Does no bounds check; from + n must not pass b.size().
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Neither file of the archive changed at all.
void ExpectUntouched(const ArchiveFiles& f) {
  EXPECT_EQ(ReadFileBytes(f.data), f.dataBytes);
  EXPECT_EQ(ReadFileBytes(f.index), f.indexBytes);
}

// ---- opening and the index -------------------------------------------------------------

TEST(LinkdataArchive, OpenTakesOnlyTheEntriesTheIndexHolds) {
  // Entry i sits at unit i with size 100 * (i + 1), so every case can check its expected entries
  // against this one list.
  const std::vector<Entry> three = {{0, 100}, {1, 200}, {2, 300}};
  const Bytes threeEntries = IndexBytes(three);
  auto cut = [](Bytes b, std::size_t n) {
    b.resize(n);
    return b;
  };
  auto withCount = [&](std::uint32_t count) { return IndexBytes(three, count); };

  struct Case {
    const char* what;
    std::optional<Bytes> index;  // none: no index file
    bool opens;
    std::uint32_t count;
  };
  // The expected count is the lesser of the claimed count and the whole 16-byte records after the
  // 16-byte header. For "claims 5, holds 2 and a half", 16 + 32 + 10 bytes hold two whole records,
  // so the count is 2. A missing index, or one cut inside its header, still opens with zero
  // entries. Fewer than four bytes, or a magic differing even only in case, refuses the archive.
  const Case cases[] = {
      {"no index file", std::nullopt, true, 0},
      {"three bytes", Bytes{'S', 'M', '4'}, false, 0},
      {"wrong magic", Bytes{'S', 'M', '4', 'X', 3, 0, 0, 0}, false, 0},
      {"magic in the wrong case", Bytes{'s', 'm', '4', 'l', 3, 0, 0, 0}, false, 0},
      {"magic only", Bytes{'S', 'M', '4', 'L'}, true, 0},
      {"count cut short", cut(threeEntries, 6), true, 0},
      {"count 0 with entries after it", withCount(0), true, 0},
      {"all three", threeEntries, true, 3},
      {"count below the entries held", withCount(2), true, 2},
      {"claims 5, holds 2 and a half", cut(withCount(5), 16 + 2 * 16 + 10), true, 2},
      {"claims 0xFFFFFFFF, holds 3", withCount(0xFFFFFFFF), true, 3},
      {"claims 3, header cut inside the unused bytes", cut(threeEntries, 12), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path data = dir / "LINKDATA.BIN";
    // Three units of data, so all three listed entries lie inside the file.
    WriteFileBytes(data, Pattern(3 * 2048, 1));
    if (c.index) WriteFileBytes(dir / "LINKDATA.idx", *c.index);

    CKOEIFile_BIN_SM arc;
    // Opened exclusively, so the check below can tell whether a failed Open left the data file
    // locked.
    EXPECT_EQ(arc.Open(data, ArchiveOpenMode::ReadWriteExclusive), c.opens);
    EXPECT_EQ(arc.IsOpen(), c.opens);
    EXPECT_EQ(arc.GetEntryCount(), c.count);
    for (std::uint32_t i = 0; i < c.count; ++i) {
      // The offset is the index unit times 2048, taken as 64-bit.
      EXPECT_EQ(arc.GetEntryOffset(i), three[i].units * 2048ULL);
      EXPECT_EQ(arc.GetEntrySize(i), three[i].size);
    }
    // The first index past the table reads as nothing.
    EXPECT_EQ(arc.GetEntryOffset(c.count), 0u);
    EXPECT_EQ(arc.GetEntrySize(c.count), 0u);
    if (!c.opens) {
      // Closed means really closed: nobody is kept out of the data file.
      CFileBase other;
      // A plain CFileBase can take the file exclusively only if the failed Open let go of its
      // handle.
      EXPECT_TRUE(other.Open(data, ArchiveOpenMode::ReadWriteExclusive));
    }
  }
}

TEST(LinkdataArchive, OffsetsAreIn2048ByteUnitsWithoutOverflow) {
  TempDir dir;
  // 0x00400000 units are 8 GiB: a 32-bit product would wrap to 0.
  const auto f = WriteArchive(dir.path(), {{1, 10}, {0, 5}, {3, 2048}, {0x00400000, 16}, {0xFFFFFFFF, 1}}, 4 * 2048);
  CKOEIFile_BIN_SM arc;
  ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadShared));
  ASSERT_EQ(arc.GetEntryCount(), 5u);
  EXPECT_EQ(arc.GetEntryOffset(0), 2048u);
  EXPECT_EQ(arc.GetEntryOffset(1), 0u);
  EXPECT_EQ(arc.GetEntryOffset(2), 6144u);
  // 0x00400000 * 2048 = 0x200000000, which needs more than 32 bits.
  EXPECT_EQ(arc.GetEntryOffset(3), 0x200000000ULL);
  // 0xFFFFFFFF * 2048 also fits only in 64 bits.
  EXPECT_EQ(arc.GetEntryOffset(4), 0xFFFFFFFFULL * 2048);
  // Both offsets lie far beyond the 8192-byte data file, so neither entry counts as present.
  EXPECT_FALSE(arc.IsEntryPresent(3));
  EXPECT_FALSE(arc.IsEntryPresent(4));

  Bytes got(10);
  // Entry 0 is at unit 1, so its ten bytes are file bytes 2048 to 2057.
  ASSERT_TRUE(arc.ReadEntryBytes(0, 0, got.data(), got.size()));
  EXPECT_EQ(got, Slice(f.dataBytes, 2048, 10));
  got.resize(2048);
  // Entry 2 at unit 3 starts at 6144 and, at 2048 bytes, ends exactly at the 8192-byte end of the
  // file.
  ASSERT_TRUE(arc.ReadEntryBytes(2, 0, got.data(), got.size()));
  EXPECT_EQ(got, Slice(f.dataBytes, 6144, 2048));
}

TEST(LinkdataArchive, IndexPathReplacesTheBinExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"LINKDATA.BIN", "LINKDATA.idx"},
      {"linkdata.bin", "linkdata.idx"},
      {"game/linkdata/LinkData.Bin", "game/linkdata/LinkData.idx"},
  };
  // Only the extension changes, matched in any case and always written as lowercase ".idx". The
  // stem and folder keep their case.
  for (const auto& [data, index] : cases)
    EXPECT_EQ(CKOEIFile_BIN_SM::IndexPathFor(data), fs::path(index)) << data;
  // Another extension never yields the data file itself.
  EXPECT_NE(CKOEIFile_BIN_SM::IndexPathFor("LINKDATA.idx"), fs::path("LINKDATA.idx"));
}

TEST(LinkdataArchive, IndexIsFoundUnderAnotherCaseOfItsName) {
  // Each name differs in case from the "LINKDATA.idx" that IndexPathFor yields, yet the table is
  // still read.
  for (const char* name : {"LINKDATA.IDX", "linkdata.idx", "LinkData.Idx"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteFileBytes(dir / "LINKDATA.BIN", Pattern(4096, 1));
    WriteFileBytes(dir / name, IndexBytes({{0, 1}, {1, 2}}));
    CKOEIFile_BIN_SM arc;
    ASSERT_TRUE(arc.Open(dir / "LINKDATA.BIN", ArchiveOpenMode::ReadShared));
    EXPECT_EQ(arc.GetEntryCount(), 2u);
  }
}

TEST(LinkdataArchive, CloseAndReopenReplaceTheTable) {
  TempDir a, b;
  const auto first = WriteArchive(a.path(), {{0, 1}, {1, 2}, {2, 3}}, 3 * 2048);
  const auto second = WriteArchive(b.path(), {{0, 7}}, 2048);
  CKOEIFile_BIN_SM arc;
  ASSERT_TRUE(arc.Open(first.data, ArchiveOpenMode::ReadWriteExclusive));
  // A second Open without Close drops the first table and handle and takes the second archive's
  // single entry.
  ASSERT_TRUE(arc.Open(second.data, ArchiveOpenMode::ReadShared));
  EXPECT_EQ(arc.GetEntryCount(), 1u);
  EXPECT_EQ(arc.GetEntrySize(0), 7u);
  EXPECT_EQ(arc.FilePath(), second.data);
  // The first archive was let go by the second Open.
  CKOEIFile_BIN_SM other;
  EXPECT_TRUE(other.Open(first.data, ArchiveOpenMode::ReadWriteExclusive));

  arc.Close();
  EXPECT_FALSE(arc.IsOpen());
  EXPECT_EQ(arc.GetEntryCount(), 0u);
  std::uint8_t byte = 0;
  // After Close, reads and exports fail instead of using the old table.
  EXPECT_FALSE(arc.ReadEntryBytes(0, 0, &byte, 1));
  EXPECT_FALSE(arc.ExportEntry(0, b.path(), nullptr));
}

// ---- sharing modes ------------------------------------------------------------------------

TEST(LinkdataArchive, SharingModesKeepOthersOut) {
  using M = ArchiveOpenMode;
  struct Case {
    M held;
    M wanted;
    bool opens;
  };
  // Only two shared readers may coexist. Any exclusive mode on either side refuses the second
  // Open.
  const Case cases[] = {
      {M::ReadShared, M::ReadShared, true},          {M::ReadShared, M::ReadExclusive, false},
      {M::ReadShared, M::ReadWriteExclusive, false}, {M::ReadExclusive, M::ReadShared, false},
      {M::ReadExclusive, M::ReadExclusive, false},   {M::ReadWriteExclusive, M::ReadShared, false},
      {M::ReadWriteExclusive, M::ReadExclusive, false}, {M::ReadWriteExclusive, M::ReadWriteExclusive, false},
  };
  TempDir dir;
  const auto f = WriteArchive(dir.path(), {{0, 16}}, 2048);
  for (const Case& c : cases) {
    // The trace shows held * 10 + wanted, so a failing pair can be told apart.
    SCOPED_TRACE(static_cast<int>(c.held) * 10 + static_cast<int>(c.wanted));
    CKOEIFile_BIN_SM holder;
    ASSERT_TRUE(holder.Open(f.data, c.held));
    CKOEIFile_BIN_SM second;
    EXPECT_EQ(second.Open(f.data, c.wanted), c.opens);
    EXPECT_EQ(second.IsOpen(), c.opens);
    // A refused Open leaves no table behind.
    EXPECT_EQ(second.GetEntryCount(), c.opens ? 1u : 0u);
    // second is closed before holder, so the reopen below checks the holder's lock alone.
    second.Close();
    holder.Close();
    // Once the holder is gone the file is free again.
    EXPECT_TRUE(second.Open(f.data, c.wanted));
  }
}

TEST(LinkdataArchive, MissingOrFolderDataFileDoesNotOpen) {
  TempDir dir;
  CKOEIFile_BIN_SM arc;
  EXPECT_FALSE(arc.Open(dir / "LINKDATA.BIN", ArchiveOpenMode::ReadShared));
  // A folder path is refused like a missing file.
  EXPECT_FALSE(arc.Open(dir.path(), ArchiveOpenMode::ReadShared));
  EXPECT_FALSE(arc.IsOpen());
  // Opening never creates the file.
  EXPECT_FALSE(arc.Open(dir / "LINKDATA.BIN", ArchiveOpenMode::ReadWriteExclusive));
  EXPECT_FALSE(fs::exists(dir / "LINKDATA.BIN"));
}

// ---- entry bounds -------------------------------------------------------------------------

TEST(LinkdataArchive, PresentMeansWhollyInsideTheDataFile) {
  TempDir dir;
  struct Case {
    Entry entry;
    bool present;
  };
  // The data file is 5000 bytes. Unit 2 starts at 4096, and 4096 + 904 = 5000 ends exactly on the
  // last byte. Unit 3 starts at 6144, past the end, so even an empty entry there is absent.
  const Case cases[] = {
      {{0, 5000}, true},         // the whole file
      {{2, 904}, true},          // ends on the last byte
      {{2, 905}, false},         // one byte past the end
      {{2, 0}, true},            // empty, inside
      {{3, 0}, false},           // empty, starting past the end
      {{0xFFFFFFFF, 0xFFFFFFFF}, false},
  };
  std::vector<Entry> entries;
  for (const Case& c : cases) entries.push_back(c.entry);
  const auto f = WriteArchive(dir.path(), entries, 5000);
  CKOEIFile_BIN_SM arc;
  ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadShared));
  for (std::uint32_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(arc.IsEntryPresent(i), cases[i].present) << i;
  // An index equal to the count is never present.
  EXPECT_FALSE(arc.IsEntryPresent(static_cast<std::uint32_t>(std::size(cases))));
}

TEST(LinkdataArchive, EntryRangesAreCheckedBeforeAnyReadOrWrite) {
  struct Case {
    std::uint32_t index;
    std::uint64_t at;
    std::size_t n;
    bool ok;
  };
  constexpr auto kMax64 = std::numeric_limits<std::uint64_t>::max();
  constexpr auto kMaxSize = std::numeric_limits<std::size_t>::max();
  // Entry 0: 100 bytes at 2048. Entry 1: 2000 bytes at 4096 in a file of
  // 5000, so only its first 904 bytes exist. Entry 2 starts past the end.
  const Case cases[] = {
      {0, 0, 100, true},      {0, 99, 1, true},          {0, 100, 0, true},   {0, 100, 1, false},
      {0, 1, 100, false},     {0, 101, 0, false},        {0, kMax64, 2, false}, {0, 2, kMaxSize, false},
      {0, kMax64 - 50, 100, false},
      {1, 0, 904, true},      {1, 900, 5, false},        {1, 0, 2000, false},
      {2, 0, 1, false},       {3, 0, 1, false},  // 3: no such entry
  };
  TempDir dir;
  const auto f = WriteArchive(dir.path(), {{1, 100}, {2, 2000}, {3, 10}}, 5000);
  const Bytes source = Pattern(2000, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.index << " at " << c.at << " n " << c.n);
    // Only the host-side comparisons use this clamped length; the archive calls get c.n as it
    // stands.
    const std::size_t n = std::min<std::size_t>(c.n, 2000);
    // Entry i is at unit i + 1, so entry 0's byte `at` is file byte 2048 + at. For failing cases
    // the value is never used.
    const std::uint64_t start = std::uint64_t{c.index + 1} * 2048 + c.at;
    {
      CKOEIFile_BIN_SM arc;
      ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadShared));
      // Pre-filled with 0xAB, so a refused read that still wrote into the buffer shows.
      Bytes got(2000, 0xAB);
      EXPECT_EQ(arc.ReadEntryBytes(c.index, c.at, got.data(), c.n), c.ok);
      if (c.ok)
        EXPECT_EQ(Slice(got, 0, n), Slice(f.dataBytes, static_cast<std::size_t>(start), n));
      else
        EXPECT_EQ(got, Bytes(2000, 0xAB));
      // A read-only archive refuses every write.
      EXPECT_FALSE(arc.WriteEntryBytes(c.index, c.at, source.data(), n));
    }
    // The read-only archive is closed here, and neither file may have changed.
    ExpectUntouched(f);
    {
      CKOEIFile_BIN_SM arc;
      ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadWriteExclusive));
      // The unclamped c.n goes in. Only the kMaxSize case exceeds the 2000-byte source, and it
      // must fail before any source byte is read.
      EXPECT_EQ(arc.WriteEntryBytes(c.index, c.at, source.data(), c.n), c.ok);
    }
    Bytes expected = f.dataBytes;
    // A successful write puts n source bytes at the entry's absolute start.
    if (c.ok) std::copy_n(source.begin(), n, expected.begin() + static_cast<std::ptrdiff_t>(start));
    EXPECT_EQ(ReadFileBytes(f.data), expected);
    EXPECT_EQ(ReadFileBytes(f.index), f.indexBytes);
    // Restores the data file, so each case starts from the original bytes.
    WriteFileBytes(f.data, f.dataBytes);
  }
}

TEST(LinkdataArchive, EntriesNotWhollyPresentAreNeitherExportedNorReplaced) {
  TempDir dir;
  // Entry 0 starts past the end of the file; entry 1 runs past it.
  const auto f = WriteArchive(dir / "linkdata", {{3, 10}, {2, 2000}}, 5000);
  const fs::path out = dir / "out";
  fs::create_directories(out);
  // An existing file of the target name must survive a refused export, byte for byte.
  WriteFileBytes(out / "kept.bak", {1, 2, 3});
  // Two bytes fit either entry's size, so the Failed result comes from the entry bounds, not from
  // the source length.
  WriteFileBytes(dir / "small.bak", {9, 9});

  CKOEIFile_BIN_SM arc;
  ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadWriteExclusive));
  for (std::uint32_t i : {0u, 1u}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(arc.IsEntryPresent(i));
    const std::string name = "LINKDATA-" + std::to_string(i) + ".bak";
    EXPECT_FALSE(arc.ExportEntry(i, out, &name));
    EXPECT_FALSE(fs::exists(out / name));
    const std::string kept = "kept.bak";
    EXPECT_FALSE(arc.ExportEntry(i, out, &kept));
    EXPECT_EQ(ReadFileBytes(out / "kept.bak"), (Bytes{1, 2, 3}));
    EXPECT_EQ(arc.ReplaceEntry(i, dir / "small.bak"), Result::Failed);
    std::FILE* target = std::tmpfile();
    ASSERT_NE(target, nullptr);
    // CopyEntryTo returns the number of bytes copied; nothing is copied for an entry not wholly
    // present.
    EXPECT_EQ(arc.CopyEntryTo(i, target), 0u);
    std::fclose(target);
  }
  arc.Close();
  ExpectUntouched(f);
}

// ---- export -----------------------------------------------------------------------------------

TEST(LinkdataArchive, ExportCopiesTheWholeEntryAcrossChunks) {
  // Sizes around the 512 KiB copy chunk; each entry is followed by another
  // so that a copy running long or starting wrong shows.
  const std::uint32_t sizes[] = {1, 524287, 524288, 524289, 1048577};
  std::vector<Entry> entries;
  std::uint32_t units = 1;
  for (std::uint32_t size : sizes) {
    entries.push_back({units, size});
    // Each entry takes its size rounded up to whole units plus one spare unit. Size 1 takes one
    // unit plus the spare, so the next entry starts at unit 3.
    units += (size + 2047) / 2048 + 1;
  }
  TempDir dir;
  // The data file ends right after the last entry's spare unit.
  const auto f = WriteArchive(dir / "linkdata", entries, std::size_t{units} * 2048);
  const fs::path out = dir / "out";
  fs::create_directories(out);

  CKOEIFile_BIN_SM arc;
  ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadExclusive));
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    const std::string name = "LINKDATA-" + std::to_string(i) + ".bak";
    // An older, longer file of the same name is replaced, not overlaid.
    WriteFileBytes(out / name, Pattern(1100000, 5));
    ASSERT_TRUE(arc.ExportEntry(i, out, &name));
    // The exported file holds exactly the entry, so a copy that started wrong or ran into the
    // spare unit fails here.
    EXPECT_EQ(ReadFileBytes(out / name), Slice(f.dataBytes, entries[i].units * std::size_t{2048}, sizes[i]));
  }
  arc.Close();
  ExpectUntouched(f);
}

TEST(LinkdataArchive, ExportOfAnEmptyEntryLeavesAnEmptyFileAndFails) {
  TempDir dir;
  const auto f = WriteArchive(dir / "linkdata", {{0, 16}, {1, 0}}, 4096);
  CKOEIFile_BIN_SM arc;
  ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadExclusive));
  const std::string name = "LINKDATA-1.bak";
  // An empty entry reports failure, yet the target file is still created, with zero length.
  EXPECT_FALSE(arc.ExportEntry(1, dir.path(), &name));
  ASSERT_TRUE(fs::exists(dir / name));
  EXPECT_EQ(fs::file_size(dir / name), 0u);
}

TEST(LinkdataArchive, ExportCreatesMissingFolders) {
  struct Case {
    const char* folder;  // below the temporary folder
    const char* name;
  };
  const Case cases[] = {
      {"out", "LINKDATA-0.bak"},          // the folder itself is missing
      {"out/a/b", "LINKDATA-0.bak"},      // several levels of it
      {"", "sub/dir/LINKDATA-0.bak"},     // folders inside the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    TempDir dir;
    const auto f = WriteArchive(dir / "linkdata", {{1, 3000}}, 6000);
    CKOEIFile_BIN_SM arc;
    ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadExclusive));
    const std::string name = c.name;
    // With an empty folder string, the folder is the temporary folder itself and the subfolders
    // come from the name.
    const fs::path folder = dir.path() / c.folder;
    ASSERT_TRUE(arc.ExportEntry(0, folder, &name));
    EXPECT_EQ(ReadFileBytes(folder / c.name), Slice(f.dataBytes, 2048, 3000));
  }
}

TEST(LinkdataArchive, ExportWithoutANameUsesTheDataFileTitleAndEntryNumber) {
  TempDir dir;
  const auto f = WriteArchive(dir / "linkdata", {{0, 4}, {1, 4}, {2, 4}}, 3 * 2048);
  CKOEIFile_BIN_SM arc;
  ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadExclusive));
  // With no name, the file is the data file's stem, a dash, the index plus one and ".out": entry 2
  // becomes LINKDATA-3.out.
  ASSERT_TRUE(arc.ExportEntry(2, dir.path(), nullptr));
  EXPECT_EQ(ReadFileBytes(dir / "LINKDATA-3.out"), Slice(f.dataBytes, 4096, 4));
  const std::string empty;
  // An empty name is treated like no name: entry 0 becomes LINKDATA-1.out.
  ASSERT_TRUE(arc.ExportEntry(0, dir.path(), &empty));
  EXPECT_EQ(ReadFileBytes(dir / "LINKDATA-1.out"), Slice(f.dataBytes, 0, 4));
}

TEST(LinkdataArchive, ExportRefusesBadRequestsAndNeverOverwritesTheArchive) {
  TempDir dir;
  const auto f = WriteArchive(dir.path(), {{0, 100}, {1, 100}}, 2 * 2048);
  CKOEIFile_BIN_SM arc;
  ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadExclusive));
  const std::string name = "x.bak";
  // Index 2 equals the count, so no file is written.
  EXPECT_FALSE(arc.ExportEntry(2, dir.path(), &name));  // index at the count
  EXPECT_FALSE(fs::exists(dir / name));
  // Both names resolve to the archive's own files in the same folder and are refused, so neither
  // is truncated.
  for (const std::string own : {"LINKDATA.BIN", "LINKDATA.idx"}) EXPECT_FALSE(arc.ExportEntry(0, dir.path(), &own));
  arc.Close();
  ExpectUntouched(f);
}

TEST(LinkdataArchive, CopyStopsAtAWriteError) {
  TempDir dir;
  const auto f = WriteArchive(dir.path(), {{0, 3000}}, 4096);
  WriteFileBytes(dir / "readonly", {});
  CKOEIFile_BIN_SM arc;
  ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadShared));
  // Opened "rb", so every write to this stream fails; the copy reports 0 bytes instead of a
  // partial count.
  std::FILE* target = std::fopen((dir / "readonly").string().c_str(), "rb");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(arc.CopyEntryTo(0, target), 0u);
  std::fclose(target);
}

TEST(LinkdataArchive, PlainFileIsAnArchiveOfOneEntry) {
  TempDir dir;
  const Bytes bytes = Pattern(600000, 3);
  WriteFileBytes(dir / "plain.dat", bytes);
  // An unopened CFileBase has no entries. Once opened, its single entry 0 covers the whole file
  // from offset 0.
  CFileBase file;
  EXPECT_EQ(file.GetEntryCount(), 0u);
  ASSERT_TRUE(file.Open(dir / "plain.dat", ArchiveOpenMode::ReadShared));
  EXPECT_EQ(file.GetEntryCount(), 1u);
  EXPECT_EQ(file.GetEntryOffset(0), 0u);
  EXPECT_EQ(file.GetEntrySize(0), bytes.size());
  EXPECT_EQ(file.Length(), bytes.size());
  const std::string name = "copy.dat";
  // The "out" folder does not exist yet; the export creates it.
  ASSERT_TRUE(file.ExportEntry(0, dir / "out", &name));
  EXPECT_EQ(ReadFileBytes(dir / "out" / name), bytes);
}

// ---- import (ReplaceEntry) --------------------------------------------------------------------

TEST(LinkdataArchive, ReplaceOverwritesTheStartOfTheEntryOnly) {
  struct Case {
    const char* what;
    std::uint32_t entrySize;
    std::optional<std::size_t> sourceSize;  // none: no source file
    Result result;
  };
  // A source no longer than the entry overwrites only the entry's first bytes and keeps the tail.
  // A longer source gives TooLong and writes nothing. The 1048577-byte cases need more than one
  // 512 KiB chunk.
  const Case cases[] = {
      {"empty source", 1000, 0, Result::Replaced},
      {"shorter source keeps the tail", 1000, 10, Result::Replaced},
      {"equal length replaces all", 1000, 1000, Result::Replaced},
      {"one byte longer", 1000, 1001, Result::TooLong},
      {"much longer", 1000, 5000, Result::TooLong},
      {"missing source", 1000, std::nullopt, Result::NoSource},
      {"shorter across chunks", 1048577, 600000, Result::Replaced},
      {"equal across chunks", 1048577, 1048577, Result::Replaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The entry sits between two others, which must come through untouched.
    const std::uint32_t units = (c.entrySize + 2047) / 2048;
    // Entry 1 starts at unit 1 (byte 2048), and the third entry follows right after its last unit.
    const auto f = WriteArchive(dir / "linkdata", {{0, 2048}, {1, c.entrySize}, {1 + units, 2048}},
                                (2 + std::size_t{units}) * 2048);
    // With no source file the pattern is empty and nothing is expected to change.
    const Bytes source = Pattern(c.sourceSize.value_or(0), 7);
    if (c.sourceSize) WriteFileBytes(dir / "import.bak", source);

    CKOEIFile_BIN_SM arc;
    ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadWriteExclusive));
    EXPECT_EQ(arc.ReplaceEntry(1, dir / "import.bak"), c.result);
    arc.Close();

    Bytes expected = f.dataBytes;
    // Only a Replaced result puts the source bytes at 2048, the start of entry 1. Every other
    // result leaves the data file as written.
    if (c.result == Result::Replaced) std::copy(source.begin(), source.end(), expected.begin() + 2048);
    EXPECT_EQ(ReadFileBytes(f.data), expected);
    EXPECT_EQ(ReadFileBytes(f.index), f.indexBytes);
  }
}

TEST(LinkdataArchive, ReplaceRefusesWhatItCannotDo) {
  TempDir dir;
  const auto f = WriteArchive(dir / "linkdata", {{0, 100}}, 2048);
  WriteFileBytes(dir / "import.bak", Pattern(50, 7));
  fs::create_directories(dir / "folder.bak");
  {
    CKOEIFile_BIN_SM arc;
    ASSERT_TRUE(arc.Open(f.data, ArchiveOpenMode::ReadWriteExclusive));
    // Index 1 equals the count; this gives NoSource rather than Failed.
    EXPECT_EQ(arc.ReplaceEntry(1, dir / "import.bak"), Result::NoSource);  // index at the count
    // A folder is treated as a missing source.
    EXPECT_EQ(arc.ReplaceEntry(0, dir / "folder.bak"), Result::NoSource);
  }
  for (auto mode : {ArchiveOpenMode::ReadShared, ArchiveOpenMode::ReadExclusive}) {
    CKOEIFile_BIN_SM arc;
    ASSERT_TRUE(arc.Open(f.data, mode));
    // Both read-only modes give Failed even though the source exists and fits.
    EXPECT_EQ(arc.ReplaceEntry(0, dir / "import.bak"), Result::Failed);
  }
  CKOEIFile_BIN_SM closed;
  // An archive that was never opened answers NoSource.
  EXPECT_EQ(closed.ReplaceEntry(0, dir / "import.bak"), Result::NoSource);
  ExpectUntouched(f);
}

}  // namespace
}  // namespace drennik
