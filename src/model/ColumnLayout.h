// The column layout file (HeaderOrder.dat and its defaults twin
// HeaderOrderDef.dat): the column order and shown-column count of every
// DataKind, kept between runs, and the step that turns the "shown fields"
// check list into a new column order.
//
// File layout, little-endian, 23556 bytes: a u32 marker (written as 1; a file
// whose marker is 0 is ignored), then one block of 256 signed 32-bit entries
// per kind 0..22. Entry f of a block belongs to FieldId f: with bit 31 set the
// field is shown at position (E & 0x7FFFFFFF); with bit 31 clear it is hidden,
// and the writer numbers the hidden entries ColumnCount, ColumnCount + 1, ...
// in rising FieldId order. Kind 11 has no column order: its block is written
// as hidden 0..255 and skipped when read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace drennik {

inline constexpr std::size_t kLayoutBlockEntries = 256;
inline constexpr std::size_t kLayoutBlockBytes = kLayoutBlockEntries * 4;
inline constexpr std::size_t kLayoutFileSize = 4 + 23 * kLayoutBlockBytes;  // 23556
static_assert(kLayoutFileSize == 23556);

// Reads a layout file into the ColumnOrder and ColumnCount of every kind.
// False, with nothing changed, when the file cannot be opened. A marker of 0
// gives true and changes nothing. Kinds 18/20 (and 19/21) share one order
// array, so the later kind's block decides the shared order while each kind
// takes its own count from its own block. In a short file the whole blocks
// are read; a kind whose block is missing or cut keeps its order and count.
bool ReadLayoutFile(const std::filesystem::path& path);

// The file image of the current orders and counts. For `foldedKind`, when
// `foldedOrder` is given, that order (the one on screen, with header drags)
// stands in for the kind's ColumnOrder; ColumnOrder itself is not touched.
std::array<std::uint8_t, kLayoutFileSize> LayoutFileBytes(int foldedKind = -1,
                                                          const std::int32_t* foldedOrder = nullptr);

// Writes LayoutFileBytes at the start of the file, creating it when missing
// and never truncating it (a longer file keeps its tail). False when the file
// cannot be opened or written.
bool WriteLayoutFile(const std::filesystem::path& path, int foldedKind = -1,
                     const std::int32_t* foldedOrder = nullptr);

// The new column order after the shown-fields check list: first the fields of
// the current (on-screen) order, in that order, that are still checked, then
// every other checked FieldId 0..255 in rising order. A field listed twice in
// the current order is taken once.
std::vector<std::int32_t> ChooseShownFields(const std::int32_t* currentOrder, std::uint32_t currentCount,
                                            const std::array<std::uint8_t, 256>& flags);

}  // namespace drennik
