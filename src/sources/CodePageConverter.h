// Byte-to-byte conversion of game text between the three double-byte code
// pages the game's editions use: Big5 (Traditional Chinese), GBK (Simplified
// Chinese) and Shift-JIS (Japanese).
//
// The editor shows every text through GBK, so the texts of the other editions
// are rewritten in place, pair by pair, through flat lookup tables before they
// are decoded, and rewritten back after an edit. A conversion never changes the
// length of a string: single bytes pass through and every double-byte pair is
// replaced by another pair.
//
// The tables come from five files beside the program (see LoadTable for their
// layout) and are loaded lazily, the first time a conversion needs them. A
// direction whose own file is missing is obtained by inverting the opposite
// direction; the two Shift-JIS <-> Big5 directions are composed through GBK.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace drennik {

// Direction of one conversion table. The numbers are stored in configuration
// and passed around as plain ints; these names are for readability.
enum ConversionType : int {
  kBig5ToGbk = 0,
  kGbkToBig5 = 1,
  kGbkToShiftJis = 2,
  kShiftJisToGbk = 3,
  kShiftJisToBig5 = 4,  // composed: Shift-JIS -> GBK -> Big5
  kBig5ToShiftJis = 5,  // composed: Big5 -> GBK -> Shift-JIS
};

inline constexpr int kConversionTypeCount = 6;

// The opposite direction: 0 <-> 1, 2 <-> 3, 4 <-> 5. Anything outside 0..5
// is returned as it is, so 6, which callers use for "no conversion", stays 6.
constexpr int ReverseConversion(int type) {
  return (type >= 0 && type < kConversionTypeCount) ? (type ^ 1) : type;
}

enum class EncodingClass : int { Gbk = 1, Big5 = 2, ShiftJis = 3 };

// Two bytes in string order (first byte first).
using CodePair = std::array<unsigned char, 2>;

// The class whose pairs a conversion of `type` reads (type must be 0..5).
constexpr EncodingClass SourceClass(int type) {
  constexpr EncodingClass kSource[kConversionTypeCount] = {
      EncodingClass::Big5,     EncodingClass::Gbk,      EncodingClass::Gbk,
      EncodingClass::ShiftJis, EncodingClass::ShiftJis, EncodingClass::Big5};
  return kSource[type];
}

// The class a conversion of `type` writes: the source of the opposite one.
constexpr EncodingClass TargetClass(int type) { return SourceClass(ReverseConversion(type)); }

// What a table holds for a character the target class cannot represent: the
// full-width space of each code page.
constexpr CodePair DefaultChar(EncodingClass cls) {
  switch (cls) {
    case EncodingClass::Gbk:
      return {0xA1, 0xA1};
    case EncodingClass::Big5:
      return {0xA1, 0x40};
    case EncodingClass::ShiftJis:
      return {0x81, 0x40};
  }
  return {0, 0};
}

constexpr bool IsLeadByte(EncodingClass cls, unsigned char b) {
  switch (cls) {
    case EncodingClass::Gbk:
      return b >= 0x81 && b <= 0xFE;
    case EncodingClass::Big5:
      return b >= 0xA1 && b <= 0xFE;
    // 0xA1..0xDF are the single-byte half-width katakana, not lead bytes.
    case EncodingClass::ShiftJis:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  }
  return false;
}

constexpr bool IsTrailByte(EncodingClass cls, unsigned char b) {
  switch (cls) {
    case EncodingClass::Gbk:
      return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
    case EncodingClass::Big5:
      return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
    case EncodingClass::ShiftJis:
      return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
  }
  return false;
}

// The process-wide converter. It is used from the user-interface thread only
// and does no locking.
class CodePageConverter {
 public:
  // A table maps every 16-bit code (lead byte * 256 + trail byte) to a pair.
  static constexpr std::size_t kTableEntries = 65536;
  static constexpr std::size_t kTableBytes = kTableEntries * 2;

  // The one converter of the process, created on first use with no tables.
  static CodePageConverter& Instance();

  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;

  // Converts the NUL-terminated string `s` in place.
  //   1  done (also for a null or empty string);
  //   0  a lead byte was followed by a byte that cannot trail it (the NUL
  //      included); everything before that lead byte has been converted;
  //  -1  `type` is not 0..5 or its table cannot be obtained; `s` is unchanged.
  // Pairs whose table entry is 0 (positions a short table file did not reach)
  // become two NUL bytes, which ends the string there for every later reader.
  int ConvertInPlace(int type, char* s);

  // Obtains the table of type 0..3: from the type's own file when `fromReverse`
  // is false, by loading the opposite type's file and inverting it when true.
  // A failed file load is remembered and not retried. Returns whether the
  // table is present afterwards.
  bool LoadTable(int type, bool fromReverse);

  // Builds the table of type 4 or 5 from its two steps through GBK.
  bool BuildComposedTable(int type);

  // Where the table files are looked for. An empty path is ignored; a path
  // without a trailing separator gets one.
  void SetTableDirectory(const std::filesystem::path& dir);
  const std::filesystem::path& TableDirectory() const { return tableDir_; }

  // Whether the table of `type` has been obtained (for diagnostics and tests).
  bool HasTable(int type) const;
  // The entry of `type` for `code`, or {0, 0} when the table is absent.
  CodePair Entry(int type, std::uint16_t code) const;

  // Puts the converter back in its freshly created state: drops every table
  // and attempted flag and forgets the table directory.
  void ResetForTesting();

  // The table file of types 0..3, and the addon that supplies the Shift-JIS
  // user-defined rows 0xF0 and 0xF1.
  static const char* TableFileName(int type);
  static constexpr const char* kAddonFileName = "JIS2GBK-Addon.tbl";

 private:
  CodePageConverter() = default;
  ~CodePageConverter() = default;

  using Table = std::unique_ptr<unsigned char[]>;

  static Table AllocateTable();
  // Reads the file of `fileType` (with the addon for 2 and 3) into its table.
  bool LoadFromFile(int fileType);
  // Builds the table of `type` by inverting the opposite type's table.
  bool InvertInto(int type);

  std::array<Table, kConversionTypeCount> tables_{};
  std::array<bool, kConversionTypeCount> attempted_{};
  std::filesystem::path tableDir_;
};

// Shorthand for CodePageConverter::Instance().ConvertInPlace.
int ConvertInPlace(int type, char* s);

}  // namespace drennik
