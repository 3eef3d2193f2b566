// The game's 8-bit texts as the editor reads and writes them. Which edition
// the data comes from is the TextCharset (0..4) of the data manager:
//
//   TextCharset  edition              bytes converted with       decoded as
//   0            Simplified Chinese   -                          936 (GBK)
//   1            Traditional Chinese  Big5 -> GBK (type 0)        936
//   2            Japanese             Shift-JIS -> GBK (type 3)   936
//   3            Korean               -                          949
//   4            Western              -                          1252
//   other                             -                          system
//
// Writing encodes through the same code page, then applies the opposite
// conversion (GBK -> Big5 for the Traditional Chinese edition).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sources/CodePageConverter.h"

namespace drennik {

// The conversion direction that means "the bytes need none".
inline constexpr int kNoTextConversion = 6;

struct CharsetMapping {
  int readConversion;  // ConversionType, or kNoTextConversion
  unsigned codePage;
  constexpr int writeConversion() const { return ReverseConversion(readConversion); }
};

constexpr CharsetMapping CharsetMappingFor(int textCharset) {
  switch (textCharset) {
    case 0: return {kNoTextConversion, 936};
    case 1: return {kBig5ToGbk, 936};
    case 2: return {kShiftJisToGbk, 936};
    case 3: return {kNoTextConversion, 949};
    case 4: return {kNoTextConversion, 1252};
    default: return {kNoTextConversion, 0};
  }
}

// Reads a text field of `size` bytes: a copy with a terminating NUL gets the
// read conversion in place and is decoded up to its first NUL.
std::u16string DecodeGameText(int textCharset, const char* field, std::size_t size);

// Writes `text` into field[0 .. fieldSize): whole characters into at most
// fieldSize - 1 bytes, a NUL after them, the last byte forced to NUL, then the
// write conversion in place. Bytes after the written NUL keep their values.
// Returns the number of text bytes.
std::size_t EncodeGameText(int textCharset, std::u16string_view text, char* field, std::size_t fieldSize);

}  // namespace drennik
