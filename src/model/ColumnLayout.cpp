/*
 * Moves the layout between the file format and the per-kind ColumnOrder and ColumnCount storage
 * that DataKinds keeps. Reading goes through the 1024-byte blocks in kind order; TakeBlock
 * rebuilds each order from its shown entries and packs it. Writing builds the whole image in
 * memory with PutBlock and overwrites the start of the file. ChooseShownFields stands apart: it
 * only computes a new order from the check list and stores nothing.
 */
#include "model/ColumnLayout.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "model/DataKinds.h"

namespace drennik {
namespace {

constexpr std::uint32_t kShownBit = 0x80000000u;
constexpr std::size_t kMarkerBytes = 4;

// Kind 11 lists no columns; its block is a placeholder.
bool HasColumnOrder(int kind) { return kind != ChallengeScoresKind; }

// Assembles little-endian bytes, whatever the host byte order.
std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Rebuilds a kind's ColumnOrder and ColumnCount from its block.
void TakeBlock(int kind, const std::uint8_t* block) {
  std::int32_t* order = GetColumnOrder(kind);
  if (!order) return;
  // Only the first fieldCount entries are read, so a FieldId past the kind's header texts is
  // ignored even when marked shown. Clearing fieldCount + 1 slots also leaves the -1 terminator
  // after the last field.
  const std::uint32_t fieldCount =
      std::min(GetFieldCount(kind), static_cast<std::uint32_t>(kLayoutBlockEntries));
  std::fill_n(order, fieldCount + 1, -1);
  // Rising FieldIds, so a later (higher) FieldId wins a position two claim.
  for (std::uint32_t f = 0; f < fieldCount; ++f) {
    const std::uint32_t e = GetU32(block + 4 * f);
    if ((e & kShownBit) == 0) continue;
    const std::uint32_t position = e & ~kShownBit;
    // A position at or past fieldCount is dropped, so it cannot write outside the order.
    if (position < fieldCount) order[position] = static_cast<std::int32_t>(f);
  }
  // Positions need not be contiguous: close the gaps, keeping the order.
  std::uint32_t kept = 0;
  // For example, shown positions 0, 3 and 5 holding FieldIds 7, 2 and 9 become the order 7, 2, 9
  // with a count of 3.
  for (std::uint32_t i = 0; i < fieldCount; ++i) {
    if (order[i] != -1) order[kept++] = order[i];
  }
  std::fill(order + kept, order + fieldCount, -1);
  SetColumnCount(kind, kept);
}

void PutBlock(const std::int32_t* order, std::uint32_t count, std::uint8_t* block) {
  std::array<std::uint32_t, kLayoutBlockEntries> entries{};
  if (order) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::int32_t f = order[i];
      if (f >= 0 && static_cast<std::size_t>(f) < kLayoutBlockEntries)
        entries[static_cast<std::size_t>(f)] = i | kShownBit;
    }
  }
  std::uint32_t next = count;
  for (std::uint32_t& e : entries) {
    // A shown entry always has bit 31 set, so zero reliably marks an entry not yet numbered.
    if (e == 0) e = next++;
  }
  for (std::size_t f = 0; f < kLayoutBlockEntries; ++f) PutU32(block + 4 * f, entries[f]);
}

}  // namespace

bool ReadLayoutFile(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code form keeps is_directory from throwing; on an error the code just goes on to the
  // open.
  if (std::filesystem::is_directory(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return false;

  std::array<std::uint8_t, kLayoutBlockBytes> buffer{};
  // A file too short for the marker holds nothing to take.
  if (!in.read(reinterpret_cast<char*>(buffer.data()), kMarkerBytes)) return true;
  if (GetU32(buffer.data()) == 0) return true;

  for (int kind = 0; kind < kDataKindCount; ++kind) {
    // A cut block, and every block after it, leaves its kind as it is.
    if (!in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()))) break;
    // Kind 11's block is still read and thrown away, so the blocks after it stay aligned with
    // their kinds.
    if (HasColumnOrder(kind)) TakeBlock(kind, buffer.data());
  }
  return true;
}

// Kind k's block starts at 4 + 1024k; for example, kind 5 starts at 5124. Kinds 20 and 21 write
// the order they share with 18 and 19, each with its own count.
std::array<std::uint8_t, kLayoutFileSize> LayoutFileBytes(int foldedKind, const std::int32_t* foldedOrder) {
  std::array<std::uint8_t, kLayoutFileSize> bytes{};
  PutU32(bytes.data(), 1);
  for (int kind = 0; kind < kDataKindCount; ++kind) {
    std::uint8_t* block = bytes.data() + kMarkerBytes + kLayoutBlockBytes * static_cast<std::size_t>(kind);
    if (!HasColumnOrder(kind)) {
      PutBlock(nullptr, 0, block);
      continue;
    }
    // The folded order is written with the stored count, so it must hold at least
    // GetColumnCount(kind) entries.
    const std::int32_t* order = (kind == foldedKind && foldedOrder) ? foldedOrder : GetColumnOrder(kind);
    PutBlock(order, GetColumnCount(kind), block);
  }
  return bytes;
}

bool WriteLayoutFile(const std::filesystem::path& path, int foldedKind, const std::int32_t* foldedOrder) {
  const auto bytes = LayoutFileBytes(foldedKind, foldedOrder);
  // Read-write keeps whatever lies past the image; only a missing file is
  // created, so an existing one that cannot be opened is never truncated.
  std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!out.is_open()) {
    std::error_code ec;
    // An error while checking for the file also counts as failure, so a new file is created only
    // when the file is known to be absent.
    if (std::filesystem::exists(path, ec) || ec) return false;
    out.open(path, std::ios::out | std::ios::binary);
    if (!out.is_open()) return false;
  }
  out.seekp(0);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // close() flushes, and a failed write or flush both show in fail().
  return !out.fail();
}

std::vector<std::int32_t> ChooseShownFields(const std::int32_t* currentOrder, std::uint32_t currentCount,
                                            const std::array<std::uint8_t, 256>& flags) {
  // Works on a copy, so the caller's flags stay unchanged. Clearing a flag once its field is taken
  // drops repeats and keeps the second pass from adding it again. For example, current {4, 1, 4}
  // with flags set for 1, 4 and 7 gives {4, 1, 7}.
  std::array<std::uint8_t, 256> pending = flags;
  std::vector<std::int32_t> chosen;
  if (currentOrder) {
    for (std::uint32_t i = 0; i < currentCount; ++i) {
      const std::int32_t f = currentOrder[i];
      // Skips -1 terminators and any FieldId outside 0..255.
      if (f < 0 || f >= static_cast<std::int32_t>(pending.size())) continue;
      std::uint8_t& flag = pending[static_cast<std::size_t>(f)];
      if (flag == 0) continue;
      flag = 0;
      chosen.push_back(f);
    }
  }
  for (std::size_t f = 0; f < pending.size(); ++f) {
    if (pending[f] != 0) chosen.push_back(static_cast<std::int32_t>(f));
  }
  return chosen;
}

}  // namespace drennik
