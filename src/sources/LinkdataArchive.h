// The game's data archive: linkdata/LINKDATA.BIN with its index LINKDATA.idx.
//
// The index ("SM4L", an entry count, then 16 bytes per entry) gives each
// entry's offset in 2048-byte units and its size in bytes. Entries are plain
// bytes: no packing, no transform. The editor never rewrites the index, never
// moves an entry and never changes either file's length; every write lands
// inside an existing entry.
//
// The classes keep the layering of the game's file family: CFileBase is a
// file that is also an archive of one entry (the whole file); the template
// layers CFileExtend and CFilePlainBase sit over an entry table of plain
// blocks; CKOEIFile_BIN_SM reads that table from the index. Only the plain
// path is built; the packed-entry and transform hooks keep their default
// answers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace drennik {

enum class ArchiveOpenMode {
  ReadShared,          // loading tables: others may read, not write
  ReadExclusive,       // export
  ReadWriteExclusive,  // save and import
};

inline constexpr std::uint32_t kLinkdataEntryCount = 2171;
inline constexpr std::size_t kArchiveChunkSize = 524288;  // 512 KiB copy chunks
inline constexpr std::uint32_t kArchiveUnit = 2048;        // index offsets are in these units

class CFileBase {
 public:
  CFileBase();
  virtual ~CFileBase();
  CFileBase(const CFileBase&) = delete;
  CFileBase& operator=(const CFileBase&) = delete;

  // ---- the file ------------------------------------------------------------
  virtual bool Open(const std::filesystem::path& path, ArchiveOpenMode mode);
  // Releases the entry table and closes the file; errors are swallowed.
  virtual void Close();
  bool IsOpen() const;
  const std::filesystem::path& FilePath() const { return path_; }
  std::uint64_t Length() const;  // bytes in the data file
  bool Seek(std::uint64_t offset);
  // Bytes actually read (fewer at the end of the file or on an error).
  std::size_t Read(void* buffer, std::size_t n);
  bool Write(const void* buffer, std::size_t n);

  // ---- the entry interface -------------------------------------------------
  // A plain file is an archive of one entry: the whole file.
  virtual std::uint32_t GetEntryCount() const;
  // Offset and size of an entry; 0 for an index at or above the count.
  virtual std::uint64_t GetEntryOffset(std::uint32_t index) const;
  virtual std::uint32_t GetEntrySize(std::uint32_t index) const;
  virtual std::uint32_t GetEntryUnpackedSize(std::uint32_t index) const;
  virtual bool GetEntryName(std::uint32_t index, std::string& name) const;
  virtual bool IsEntryExcluded(std::uint32_t index) const;
  virtual bool IsEntryPacked(std::uint32_t index) const;
  virtual bool IsDataTransformed() const;
  virtual bool IsEntryFolder(std::uint32_t index) const;
  virtual bool OnEntryExported(std::uint32_t index, const std::filesystem::path& target);
  virtual bool Unpack(const std::uint8_t* source, std::size_t sourceSize, std::uint8_t* out, std::size_t outSize);
  virtual bool TransformChunk(std::uint8_t* buffer, std::size_t size);

  // Whether the entry's bytes lie wholly inside the data file. An index that
  // points past the end of the data file names entries that are not there.
  bool IsEntryPresent(std::uint32_t index) const;

  // Reads n bytes at `at` inside the entry. False, and nothing read, when the
  // range does not lie inside the entry and inside the data file.
  bool ReadEntryBytes(std::uint32_t index, std::uint64_t at, void* buffer, std::size_t n);
  // Writes n bytes at `at` inside the entry. False, and nothing written, when
  // the range does not lie inside the entry and inside the data file.
  bool WriteEntryBytes(std::uint32_t index, std::uint64_t at, const void* buffer, std::size_t n);

  // Writes the entry into folder/name (created or truncated; missing folders
  // below `folder` are created). True when at least one byte was copied.
  bool ExportEntry(std::uint32_t index, const std::filesystem::path& folder, const std::string* name);
  // Copies the entry into an open target, in 512 KiB chunks. Bytes copied.
  std::uint64_t CopyEntryTo(std::uint32_t index, std::FILE* target);

  // Overwrites the start of the entry with the source file's bytes.
  enum class ReplaceResult { Replaced, NoSource, TooLong, Failed };
  // A source longer than the entry would spill into the next entry: it is
  // refused and nothing is written.
  ReplaceResult ReplaceEntry(std::uint32_t index, const std::filesystem::path& source);

 protected:
  std::uint8_t* Scratch();  // the 512 KiB buffer, allocated on first need

 private:
  struct Handle;
  std::unique_ptr<Handle> file_;
  std::filesystem::path path_;
  std::unique_ptr<std::uint8_t[]> scratch_;
};

// One index entry in memory.
struct CFileBaseBlock_Plain {
  std::uint32_t size = 0;
  std::uint64_t offset = 0;  // bytes from the start of the data file
};

// The entry table the archive layers share.
template <typename Block>
class CFileBase_Array : public CFileBase {
 protected:
  std::vector<Block> entries_;
};

template <typename Base>
class CFileExtend : public Base {};

template <typename Base>
class CFilePlainBase : public CFileExtend<Base> {};

class CKOEIFile_BIN_SM final : public CFilePlainBase<CFileBase_Array<CFileBaseBlock_Plain>> {
 public:
  // Opens the data file, then its index (the same path with ".bin" replaced
  // by ".idx"). A missing index opens with no entries; an index that does not
  // start with "SM4L" fails and leaves the data file closed. Entries whose
  // 16 bytes the index file does not hold are not part of the table.
  bool Open(const std::filesystem::path& path, ArchiveOpenMode mode) override;
  void Close() override;

  std::uint32_t GetEntryCount() const override;
  std::uint64_t GetEntryOffset(std::uint32_t index) const override;
  std::uint32_t GetEntrySize(std::uint32_t index) const override;
  std::uint32_t GetEntryUnpackedSize(std::uint32_t index) const override;

  // The index path of a data file path.
  static std::filesystem::path IndexPathFor(const std::filesystem::path& dataPath);
};

}  // namespace drennik
