#include "sources/LinkdataArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <stdio.h>
#else
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace drennik {

namespace {

namespace fs = std::filesystem;

// ---- plain file helpers --------------------------------------------------------
//
// Everything goes through std::FILE* so one code path serves both systems;
// only opening with a sharing mode, 64-bit seeks and the length differ.

// How a file is opened: read-only or read-write (never created), and what
// others may do meanwhile.
enum class Share { DenyNone, DenyWrite, DenyAll };

#ifdef _WIN32

std::FILE* OpenExisting(const fs::path& path, bool write, Share share) {
  const int shflag = share == Share::DenyAll ? _SH_DENYRW : share == Share::DenyWrite ? _SH_DENYWR : _SH_DENYNO;
  return _wfsopen(path.c_str(), write ? L"r+b" : L"rb", shflag);
}

std::FILE* CreateForWriting(const fs::path& path) { return _wfsopen(path.c_str(), L"wb", _SH_DENYWR); }

bool SeekTo(std::FILE* f, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<__int64>::max())) return false;
  return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool SeekHere(std::FILE* f) { return _fseeki64(f, 0, SEEK_CUR) == 0; }

// Length of a regular file; nothing for anything else or on an error.
std::optional<std::uint64_t> LengthOf(std::FILE* f) {
  const __int64 n = _filelengthi64(_fileno(f));
  if (n < 0) return std::nullopt;
  return static_cast<std::uint64_t>(n);
}

#else

// The sharing modes become advisory locks: a shared lock for readers that
// let others read, an exclusive one otherwise. Neither waits: a file somebody
// else holds is reported at once, as the sharing modes on Windows do.
bool LockFor(std::FILE* f, Share share) {
  if (share == Share::DenyNone) return true;
  const int op = (share == Share::DenyAll ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (::flock(::fileno(f), op) == 0) return true;
  // Only "somebody holds it" counts; a file system without these locks
  // still lets the file be used.
  return errno != EWOULDBLOCK && errno != EAGAIN;
}

bool IsRegular(std::FILE* f) {
  struct stat st {};
  return ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

std::FILE* OpenExisting(const fs::path& path, bool write, Share share) {
  std::FILE* f = std::fopen(path.c_str(), write ? "r+b" : "rb");
  if (!f) return nullptr;
  if (!IsRegular(f) || !LockFor(f, share)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

std::FILE* CreateForWriting(const fs::path& path) { return std::fopen(path.c_str(), "wb"); }

bool SeekTo(std::FILE* f, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool SeekHere(std::FILE* f) { return ::fseeko(f, 0, SEEK_CUR) == 0; }

std::optional<std::uint64_t> LengthOf(std::FILE* f) {
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

#endif

// Closes a helper file (index, import source) on every way out.
struct FileCloser {
  std::FILE* f = nullptr;
  explicit FileCloser(std::FILE* file) : f(file) {}
  ~FileCloser() {
    if (f) std::fclose(f);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
};

std::uint32_t LoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

template <typename Char>
Char FoldAscii(Char c) {
  return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename String>
bool EqualsNoCase(const String& a, const String& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// The index file that belongs to a data file. The derived name is tried
// first; on a case-sensitive file system a copy of the game may carry the
// index as ".IDX" or under another case of its whole name, so those are
// looked for in the same folder.
fs::path LocateIndex(const fs::path& dataPath) {
  const fs::path exact = CKOEIFile_BIN_SM::IndexPathFor(dataPath);
  std::error_code ec;
  if (exact.empty() || fs::exists(exact, ec)) return exact;

  fs::path upper = exact;
  upper.replace_extension(".IDX");
  if (fs::exists(upper, ec)) return upper;

  const fs::path folder = exact.has_parent_path() ? exact.parent_path() : fs::path(".");
  const fs::path::string_type wanted = exact.filename().native();
  std::optional<fs::path> best;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (!EqualsNoCase(name.native(), wanted)) continue;
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    // Several case variants side by side: take the same one every time.
    if (!best || name.native() < best->filename().native()) best = it->path();
  }
  return best ? *best : exact;
}

}  // namespace

// ---- CFileBase: the file ---------------------------------------------------------

struct CFileBase::Handle {
  std::FILE* f = nullptr;
  bool writable = false;
  // The C library wants a seek between reading and writing on one stream.
  enum class Last { None, Read, Write } last = Last::None;
};

CFileBase::CFileBase() = default;

CFileBase::~CFileBase() {
  if (file_) {
    std::fclose(file_->f);
    file_.reset();
  }
}

bool CFileBase::Open(const std::filesystem::path& path, ArchiveOpenMode mode) {
  Close();
  try {
    const bool write = mode == ArchiveOpenMode::ReadWriteExclusive;
    const Share share = mode == ArchiveOpenMode::ReadShared ? Share::DenyWrite : Share::DenyAll;
    auto handle = std::make_unique<Handle>();
    handle->f = OpenExisting(path, write, share);
    if (!handle->f) return false;
    handle->writable = write;
    file_ = std::move(handle);
    path_ = path;
    return true;
  } catch (...) {
    Close();
    return false;
  }
}

void CFileBase::Close() {
  if (file_) {
    std::fclose(file_->f);  // nothing useful can be done about an error here
    file_.reset();
  }
  path_.clear();
}

bool CFileBase::IsOpen() const { return file_ != nullptr; }

std::uint64_t CFileBase::Length() const {
  if (!file_) return 0;
  return LengthOf(file_->f).value_or(0);
}

bool CFileBase::Seek(std::uint64_t offset) {
  if (!file_) return false;
  std::clearerr(file_->f);
  if (!SeekTo(file_->f, offset)) return false;
  file_->last = Handle::Last::None;
  return true;
}

std::size_t CFileBase::Read(void* buffer, std::size_t n) {
  if (!file_ || n == 0 || !buffer) return 0;
  if (file_->last == Handle::Last::Write && !SeekHere(file_->f)) return 0;
  std::clearerr(file_->f);
  file_->last = Handle::Last::Read;
  return std::fread(buffer, 1, n, file_->f);
}

bool CFileBase::Write(const void* buffer, std::size_t n) {
  if (!file_ || !file_->writable) return false;
  if (n == 0) return true;
  if (!buffer) return false;
  if (file_->last == Handle::Last::Read && !SeekHere(file_->f)) return false;
  std::clearerr(file_->f);
  file_->last = Handle::Last::Write;
  // Flushed at once: an error must show here, not in Close, which cannot
  // report it.
  return std::fwrite(buffer, 1, n, file_->f) == n && std::fflush(file_->f) == 0;
}

// ---- CFileBase: the entry interface ------------------------------------------------
//
// On its own a file is an archive of one entry: the whole file.

std::uint32_t CFileBase::GetEntryCount() const { return file_ ? 1 : 0; }

std::uint64_t CFileBase::GetEntryOffset(std::uint32_t) const { return 0; }

std::uint32_t CFileBase::GetEntrySize(std::uint32_t index) const {
  if (index >= GetEntryCount()) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(Length(), std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t CFileBase::GetEntryUnpackedSize(std::uint32_t index) const { return GetEntrySize(index); }

bool CFileBase::GetEntryName(std::uint32_t, std::string&) const { return false; }
bool CFileBase::IsEntryExcluded(std::uint32_t) const { return false; }
bool CFileBase::IsEntryPacked(std::uint32_t) const { return false; }
bool CFileBase::IsDataTransformed() const { return false; }
bool CFileBase::IsEntryFolder(std::uint32_t) const { return false; }
bool CFileBase::OnEntryExported(std::uint32_t, const std::filesystem::path&) { return true; }
bool CFileBase::Unpack(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t) { return false; }
bool CFileBase::TransformChunk(std::uint8_t*, std::size_t) { return false; }

std::uint8_t* CFileBase::Scratch() {
  if (!scratch_) scratch_.reset(new (std::nothrow) std::uint8_t[kArchiveChunkSize]);
  return scratch_.get();
}

bool CFileBase::IsEntryPresent(std::uint32_t index) const {
  if (!file_ || index >= GetEntryCount()) return false;
  // The offset is at most 2^43 and the size below 2^32: the sum cannot wrap.
  return GetEntryOffset(index) + GetEntrySize(index) <= Length();
}

namespace {

// Whether [at, at + n) lies inside an entry of `size` bytes at `offset` and
// inside a data file of `length` bytes; written so that nothing can wrap.
bool RangeFits(std::uint64_t offset, std::uint32_t size, std::uint64_t length, std::uint64_t at, std::size_t n) {
  if (at > size || static_cast<std::uint64_t>(n) > size - at) return false;
  return offset <= length && at + n <= length - offset;
}

}  // namespace

bool CFileBase::ReadEntryBytes(std::uint32_t index, std::uint64_t at, void* buffer, std::size_t n) {
  if (!file_ || index >= GetEntryCount()) return false;
  const std::uint64_t offset = GetEntryOffset(index);
  if (!RangeFits(offset, GetEntrySize(index), Length(), at, n)) return false;
  if (n == 0) return true;
  if (!buffer || !Seek(offset + at)) return false;
  return Read(buffer, n) == n;
}

bool CFileBase::WriteEntryBytes(std::uint32_t index, std::uint64_t at, const void* buffer, std::size_t n) {
  if (!file_ || !file_->writable || index >= GetEntryCount()) return false;
  const std::uint64_t offset = GetEntryOffset(index);
  if (!RangeFits(offset, GetEntrySize(index), Length(), at, n)) return false;
  if (n == 0) return true;
  if (!buffer || !Seek(offset + at)) return false;
  return Write(buffer, n);
}

std::uint64_t CFileBase::CopyEntryTo(std::uint32_t index, std::FILE* target) {
  if (!file_ || !target || index >= GetEntryCount()) return 0;
  const std::uint32_t size = GetEntrySize(index);
  const std::uint32_t total = GetEntryUnpackedSize(index);
  if (size == 0 && total == 0) return 0;
  // Packed entries would need an unpacker; this archive has none.
  if (IsEntryPacked(index)) return 0;
  // Never read past the data file, not even for an entry whose index says
  // it is longer than what is there.
  const std::uint64_t offset = GetEntryOffset(index);
  const std::uint32_t span = std::max(size, total);
  if (!RangeFits(offset, span, Length(), 0, span)) return 0;
  std::uint8_t* buffer = Scratch();
  if (!buffer || !Seek(offset)) return 0;

  const bool transform = IsDataTransformed();
  std::uint64_t copied = 0;
  // All full chunks first, then the remainder.
  while (copied < total) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(kArchiveChunkSize, total - copied));
    const std::size_t got = Read(buffer, chunk);
    if (got != chunk) break;
    if (transform && !TransformChunk(buffer, chunk)) break;
    if (std::fwrite(buffer, 1, chunk, target) != chunk || std::fflush(target) != 0) break;
    copied += chunk;
  }
  return copied;
}

bool CFileBase::ExportEntry(std::uint32_t index, const std::filesystem::path& folder, const std::string* name) {
  try {
    if (!file_ || index >= GetEntryCount() || IsEntryExcluded(index)) return false;

    fs::path target;
    const bool isFolder = IsEntryFolder(index);
    std::string entryName;
    if (name && !name->empty() && !isFolder) {
      target = folder / fs::path(*name);
      // A name is a file inside the folder, never a path elsewhere.
      if (fs::path(*name).has_root_path()) return false;
    } else if (GetEntryName(index, entryName) && !entryName.empty()) {
      if (fs::path(entryName).has_root_path()) return false;
      target = folder / fs::path(entryName);
    } else if (isFolder) {
      return false;
    } else {
      target = folder / (path_.stem().string() + "-" + std::to_string(index + 1ULL) + ".out");
    }

    std::error_code ec;
    if (isFolder) {
      fs::create_directories(target, ec);
      return !ec && fs::is_directory(target, ec);
    }

    // An entry the data file does not wholly hold is not exported, and an
    // existing target is then left untouched.
    const std::uint32_t total = GetEntryUnpackedSize(index);
    if (!IsEntryPresent(index) || !RangeFits(GetEntryOffset(index), total, Length(), 0, total)) return false;

    // Never truncate the archive or its index through an unlucky name.
    if (fs::exists(target, ec) &&
        (fs::equivalent(target, path_, ec) || fs::equivalent(target, LocateIndex(path_), ec)))
      return false;

    std::FILE* out = CreateForWriting(target);
    if (!out) {
      fs::create_directories(target.parent_path(), ec);
      out = CreateForWriting(target);
      if (!out) return false;
    }
    const std::uint64_t copied = CopyEntryTo(index, out);
    const bool closed = std::fclose(out) == 0;
    if (copied != total || !closed) {
      // A half-written export is worse than none.
      fs::remove(target, ec);
      return false;
    }
    OnEntryExported(index, target);
    return copied > 0;
  } catch (...) {
    return false;
  }
}

CFileBase::ReplaceResult CFileBase::ReplaceEntry(std::uint32_t index, const std::filesystem::path& source) {
  try {
    if (!file_ || index >= GetEntryCount()) return ReplaceResult::NoSource;
    FileCloser src(OpenExisting(source, false, Share::DenyWrite));
    if (!src.f) return ReplaceResult::NoSource;
    const std::optional<std::uint64_t> length = LengthOf(src.f);
    if (!length) return ReplaceResult::NoSource;

    // The entry cannot grow: the next entry follows and the index stays as
    // it is. A longer file is refused before anything is written.
    if (*length > GetEntrySize(index)) return ReplaceResult::TooLong;
    if (!file_->writable || !IsEntryPresent(index)) return ReplaceResult::Failed;
    std::uint8_t* buffer = Scratch();
    if (!buffer) return ReplaceResult::Failed;

    const std::uint64_t offset = GetEntryOffset(index);
    for (std::uint64_t pos = 0; pos < *length;) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(kArchiveChunkSize, *length - pos));
      if (!SeekTo(src.f, pos) || std::fread(buffer, 1, chunk, src.f) != chunk) return ReplaceResult::Failed;
      if (!Seek(offset + pos) || !Write(buffer, chunk)) return ReplaceResult::Failed;
      pos += chunk;
    }
    return ReplaceResult::Replaced;
  } catch (...) {
    return ReplaceResult::Failed;
  }
}

// ---- CKOEIFile_BIN_SM: the indexed archive ---------------------------------------------

std::filesystem::path CKOEIFile_BIN_SM::IndexPathFor(const std::filesystem::path& dataPath) {
  try {
    fs::path index = dataPath;
    const fs::path::string_type ext = dataPath.extension().native();
    const fs::path::string_type bin = fs::path(".bin").native();
    if (EqualsNoCase(ext, bin)) {
      // The game's own spelling, whatever the case of the data file's name.
      index.replace_extension(".idx");
    } else {
      // Not the game's naming: add rather than replace, so that the index
      // can never be the data file itself.
      index += ".idx";
    }
    return index;
  } catch (...) {
    return {};
  }
}

bool CKOEIFile_BIN_SM::Open(const std::filesystem::path& path, ArchiveOpenMode mode) {
  Close();
  if (!CFileBase::Open(path, mode)) return false;
  try {
    // Readers of the index do not get in each other's way.
    FileCloser index(OpenExisting(LocateIndex(path), false, Share::DenyNone));
    if (!index.f) return true;  // no index: no entries

    std::uint8_t head[8] = {};
    if (std::fread(head, 1, 4, index.f) != 4 || std::memcmp(head, "SM4L", 4) != 0) {
      Close();
      return false;
    }
    const std::uint32_t count = std::fread(head + 4, 1, 4, index.f) == 4 ? LoadU32(head + 4) : 0;

    // The count comes from the file and is trusted no further than the
    // entries the file really holds.
    const std::uint64_t indexLength = LengthOf(index.f).value_or(0);
    const std::uint64_t held = indexLength > 16 ? (indexLength - 16) / 16 : 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, held));
    if (n == 0 || !SeekTo(index.f, 16)) return true;

    std::vector<std::uint8_t> raw(n * 16);
    const std::size_t got = std::fread(raw.data(), 1, raw.size(), index.f) / 16;
    entries_.resize(got);
    for (std::size_t i = 0; i < got; ++i) {
      const std::uint8_t* e = raw.data() + i * 16;
      entries_[i].offset = static_cast<std::uint64_t>(LoadU32(e)) << 11;  // units of 2048 bytes
      entries_[i].size = LoadU32(e + 8);
    }
    return true;
  } catch (...) {
    Close();
    return false;
  }
}

void CKOEIFile_BIN_SM::Close() {
  entries_.clear();
  entries_.shrink_to_fit();
  CFileBase::Close();
}

std::uint32_t CKOEIFile_BIN_SM::GetEntryCount() const {
  // The table holds at most (2^32 - 1) entries: the count field is 32-bit.
  return IsOpen() ? static_cast<std::uint32_t>(entries_.size()) : 0;
}

std::uint64_t CKOEIFile_BIN_SM::GetEntryOffset(std::uint32_t index) const {
  return index < GetEntryCount() ? entries_[index].offset : 0;
}

std::uint32_t CKOEIFile_BIN_SM::GetEntrySize(std::uint32_t index) const {
  return index < GetEntryCount() ? entries_[index].size : 0;
}

std::uint32_t CKOEIFile_BIN_SM::GetEntryUnpackedSize(std::uint32_t index) const { return GetEntrySize(index); }

}  // namespace drennik
