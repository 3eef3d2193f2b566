#include "sources/CodePageConverter.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace drennik {

namespace {

// ---- byte classes -------------------------------------------------------------

struct ByteSets {
  std::array<bool, 256> lead{};
  std::array<bool, 256> trail{};
};

constexpr ByteSets MakeByteSets(EncodingClass cls) {
  ByteSets sets;
  for (int b = 0; b < 256; ++b) {
    sets.lead[b] = IsLeadByte(cls, static_cast<unsigned char>(b));
    sets.trail[b] = IsTrailByte(cls, static_cast<unsigned char>(b));
  }
  return sets;
}

// Indexed by EncodingClass; the conversion loop tests bytes with one lookup.
constexpr std::array<ByteSets, 4> kByteSets = {ByteSets{}, MakeByteSets(EncodingClass::Gbk),
                                               MakeByteSets(EncodingClass::Big5),
                                               MakeByteSets(EncodingClass::ShiftJis)};

const ByteSets& SetsOf(EncodingClass cls) { return kByteSets[static_cast<int>(cls)]; }

// ---- table file layouts ---------------------------------------------------------
//
// A table file has no header. It holds one row per lead byte of its source
// class in ascending order; a row holds one two-byte entry per trail byte in
// ascending order, the target code's first byte first. Codes outside the
// source class have no place in the file.

struct ByteRange {
  unsigned first;
  unsigned last;
};

struct FileLayout {
  std::span<const ByteRange> leads;
  std::span<const ByteRange> trails;
};

constexpr ByteRange kBig5Leads[] = {{0xA1, 0xFE}};
constexpr ByteRange kBig5Trails[] = {{0x40, 0x7E}, {0xA1, 0xFE}};
constexpr ByteRange kGbkLeads[] = {{0x81, 0xFE}};
constexpr ByteRange kGbkTrails[] = {{0x40, 0x7E}, {0x80, 0xFE}};
constexpr ByteRange kSjisLeads[] = {{0x81, 0x9F}, {0xE0, 0xFC}};
constexpr ByteRange kSjisTrails[] = {{0x40, 0x7E}, {0x80, 0xFC}};
// The addon covers the first two rows of the Shift-JIS user-defined area.
constexpr ByteRange kAddonLeads[] = {{0xF0, 0xF1}};

// BIG2GBK.TBL 94 x 157 entries (29516 bytes), GBK2BIG.TBL and GBK2JIS.tbl
// 126 x 190 (47880 bytes), JIS2GBK.tbl 60 x 188 (22560 bytes).
constexpr FileLayout kFileLayouts[4] = {
    {kBig5Leads, kBig5Trails},
    {kGbkLeads, kGbkTrails},
    {kGbkLeads, kGbkTrails},
    {kSjisLeads, kSjisTrails},
};
// JIS2GBK-Addon.tbl: 2 x 188 entries (752 bytes).
constexpr FileLayout kAddonLayout = {kAddonLeads, kSjisTrails};

constexpr std::size_t CountOf(std::span<const ByteRange> ranges) {
  std::size_t n = 0;
  for (const ByteRange& r : ranges) n += r.last - r.first + 1;
  return n;
}

constexpr std::size_t FileBytes(const FileLayout& layout) {
  return CountOf(layout.leads) * CountOf(layout.trails) * 2;
}

static_assert(FileBytes(kFileLayouts[0]) == 29516);
static_assert(FileBytes(kFileLayouts[1]) == 47880);
static_assert(FileBytes(kFileLayouts[3]) == 22560);
static_assert(FileBytes(kAddonLayout) == 752);

// Calls f(code) for every position of the layout, in file order.
template <typename F>
void ForEachPosition(const FileLayout& layout, F&& f) {
  for (const ByteRange& leads : layout.leads)
    for (unsigned lead = leads.first; lead <= leads.last; ++lead)
      for (const ByteRange& trails : layout.trails)
        for (unsigned trail = trails.first; trail <= trails.last; ++trail)
          f(static_cast<std::uint16_t>(lead << 8 | trail));
}

// Reads at most `maxBytes` from `path`, opening and closing the file here.
// False when the file cannot be opened; a short file simply yields fewer bytes.
bool ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes,
                   std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.resize(maxBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(maxBytes));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return true;
}

// ---- table entries --------------------------------------------------------------

CodePair GetEntry(const unsigned char* table, unsigned code) {
  return {table[2 * code], table[2 * code + 1]};
}

void SetEntry(unsigned char* table, unsigned code, CodePair value) {
  table[2 * code] = value[0];
  table[2 * code + 1] = value[1];
}

// A pair read as a code: first byte as the lead.
unsigned CodeOf(CodePair pair) { return static_cast<unsigned>(pair[0]) << 8 | pair[1]; }

CodePair PairOf(unsigned code) {
  return {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)};
}

// Every code with a lead byte, i.e. every code a table can be asked about.
constexpr unsigned kFirstDoubleByteCode = 0x8000;
constexpr unsigned kLastCode = 0xFFFF;

void FillDoubleByteHalf(unsigned char* table, CodePair value) {
  for (unsigned c = kFirstDoubleByteCode; c <= kLastCode; ++c) SetEntry(table, c, value);
}

// Two characters of the Traditional Chinese edition's font that live in the
// Big5 user-defined area; GBK has them as ordinary ideographs, so text typed
// in GBK must land on the edition's private codes.
constexpr struct {
  unsigned gbk;
  unsigned big5;
} kGbkToBig5Extras[] = {{0xAD59, 0xFA41}, {0x8379, 0xFA45}};

}  // namespace

// ---- CodePageConverter ------------------------------------------------------------

CodePageConverter& CodePageConverter::Instance() {
  static CodePageConverter instance;
  return instance;
}

const char* CodePageConverter::TableFileName(int type) {
  switch (type) {
    case kBig5ToGbk:
      return "BIG2GBK.TBL";
    case kGbkToBig5:
      return "GBK2BIG.TBL";
    case kGbkToShiftJis:
      return "GBK2JIS.tbl";
    case kShiftJisToGbk:
      return "JIS2GBK.tbl";
    default:
      return nullptr;
  }
}

CodePageConverter::Table CodePageConverter::AllocateTable() {
  // Value-initialised: every entry starts as 0.
  return Table(new (std::nothrow) unsigned char[kTableBytes]());
}

void CodePageConverter::SetTableDirectory(const std::filesystem::path& dir) {
  if (dir.empty()) return;
  auto text = dir.native();
  const auto last = text.back();
  const bool endsInSeparator = last == std::filesystem::path::preferred_separator || last == '/';
  if (!endsInSeparator) text.push_back(std::filesystem::path::preferred_separator);
  tableDir_ = std::filesystem::path(std::move(text));
}

bool CodePageConverter::HasTable(int type) const {
  return type >= 0 && type < kConversionTypeCount && tables_[type] != nullptr;
}

CodePair CodePageConverter::Entry(int type, std::uint16_t code) const {
  if (!HasTable(type)) return {0, 0};
  return GetEntry(tables_[type].get(), code);
}

void CodePageConverter::ResetForTesting() {
  for (Table& t : tables_) t.reset();
  attempted_.fill(false);
  tableDir_.clear();
}

int CodePageConverter::ConvertInPlace(int type, char* s) {
  if (type < 0 || type >= kConversionTypeCount) return -1;
  if (s == nullptr || *s == '\0') return 1;

  const bool obtained = type < kShiftJisToBig5 ? (LoadTable(type, false) || LoadTable(type, true))
                                               : BuildComposedTable(type);
  if (!obtained) return -1;

  const unsigned char* table = tables_[type].get();
  const ByteSets& sets = SetsOf(SourceClass(type));
  auto* p = reinterpret_cast<unsigned char*>(s);
  while (*p != 0) {
    // Single bytes (ASCII, half-width katakana) stay as they are.
    if (!sets.lead[*p]) {
      ++p;
      continue;
    }
    // p[1] exists: at worst it is the terminating NUL, which is no trail byte.
    if (!sets.trail[p[1]]) return 0;
    const unsigned code = static_cast<unsigned>(p[0]) << 8 | p[1];
    p[0] = table[2 * code];
    p[1] = table[2 * code + 1];
    // The pair was not NUL, so p + 2 is still within the original string even
    // when the entry just written was 0.
    p += 2;
  }
  return 1;
}

bool CodePageConverter::LoadTable(int type, bool fromReverse) {
  if (type < 0 || type > kShiftJisToGbk) return false;

  // A failed file load is not retried; only a request to invert may still
  // produce the table.
  if (attempted_[type] && (!fromReverse || tables_[type])) return tables_[type] != nullptr;

  const int reverse = ReverseConversion(type);
  attempted_[type] = true;

  // When the opposite table has been tried already, its outcome is final:
  // invert whatever it gave (nothing, if its file was missing).
  if (!(fromReverse && attempted_[reverse])) {
    const int fileType = fromReverse ? reverse : type;
    if (fromReverse) attempted_[reverse] = true;
    if (!LoadFromFile(fileType)) return false;
  }

  if (fromReverse && !InvertInto(type)) return false;

  // The edition's two codes belong to GBK -> Big5 when that direction is the
  // one asked for, from its file or by inversion. A GBK2BIG.TBL read only as
  // the source for inverting into Big5 -> GBK keeps its own entries.
  if (type == kGbkToBig5) {
    unsigned char* table = tables_[type].get();
    for (const auto& extra : kGbkToBig5Extras) SetEntry(table, extra.gbk, PairOf(extra.big5));
  }
  return true;
}

bool CodePageConverter::LoadFromFile(int fileType) {
  const FileLayout& layout = kFileLayouts[fileType];
  std::vector<unsigned char> bytes;
  if (!ReadFileBytes(tableDir_ / TableFileName(fileType), FileBytes(layout), bytes)) return false;

  Table table = AllocateTable();
  if (!table) return false;

  // The Shift-JIS user-defined rows 0xF0 and 0xF1 hold characters of the
  // Japanese edition's font; the addon file maps them, and its absence is no
  // error.
  std::vector<unsigned char> addon;
  const bool haveAddon = (fileType == kGbkToShiftJis || fileType == kShiftJisToGbk) &&
                         ReadFileBytes(tableDir_ / kAddonFileName, FileBytes(kAddonLayout), addon);

  // Entries go straight to the positions of their source codes; whatever a
  // short file does not reach stays 0.
  std::size_t offset = 0;
  ForEachPosition(layout, [&](std::uint16_t code) {
    if (offset + 2 <= bytes.size()) SetEntry(table.get(), code, {bytes[offset], bytes[offset + 1]});
    offset += 2;
  });

  if (haveAddon) {
    offset = 0;
    if (fileType == kShiftJisToGbk) {
      // Its rows replace the file's rows 0xF0 and 0xF1.
      ForEachPosition(kAddonLayout, [&](std::uint16_t code) {
        if (offset + 2 <= addon.size())
          SetEntry(table.get(), code, {addon[offset], addon[offset + 1]});
        offset += 2;
      });
    } else {
      // Read backwards: a GBK code the addon maps to gets that Shift-JIS code,
      // unless GBK2JIS.tbl already maps it to something.
      const CodePair gbkDefault = DefaultChar(EncodingClass::Gbk);
      const CodePair sjisDefault = DefaultChar(EncodingClass::ShiftJis);
      ForEachPosition(kAddonLayout, [&](std::uint16_t sjisCode) {
        if (offset + 2 <= addon.size()) {
          const CodePair gbk = {addon[offset], addon[offset + 1]};
          if (gbk != gbkDefault && GetEntry(table.get(), CodeOf(gbk)) == sjisDefault)
            SetEntry(table.get(), CodeOf(gbk), PairOf(sjisCode));
        }
        offset += 2;
      });
    }
  }

  tables_[fileType] = std::move(table);
  return true;
}

bool CodePageConverter::InvertInto(int type) {
  const int reverse = ReverseConversion(type);
  const unsigned char* from = tables_[reverse].get();
  if (from == nullptr) return false;
  Table table = AllocateTable();
  if (!table) return false;

  const CodePair targetDefault = DefaultChar(TargetClass(type));
  const CodePair unmapped = DefaultChar(TargetClass(reverse));
  unsigned char* to = table.get();
  FillDoubleByteHalf(to, targetDefault);
  // Ascending source codes and "only while still unmapped": when several codes
  // convert to the same character, the lowest of them is its inverse.
  for (unsigned c = kFirstDoubleByteCode; c <= kLastCode; ++c) {
    const CodePair v = GetEntry(from, c);
    if (v == unmapped) continue;
    if (GetEntry(to, CodeOf(v)) == targetDefault) SetEntry(to, CodeOf(v), PairOf(c));
  }
  // The source default character (a full-width space) maps to the target's.
  SetEntry(to, CodeOf(DefaultChar(SourceClass(type))), targetDefault);

  tables_[type] = std::move(table);
  return true;
}

bool CodePageConverter::BuildComposedTable(int type) {
  if (type != kShiftJisToBig5 && type != kBig5ToShiftJis) return false;
  if (attempted_[type] && tables_[type]) return true;

  // Shift-JIS -> GBK -> Big5, or Big5 -> GBK -> Shift-JIS.
  const int first = type == kShiftJisToBig5 ? kShiftJisToGbk : kBig5ToGbk;
  const int second = type == kShiftJisToBig5 ? kGbkToBig5 : kGbkToShiftJis;
  const auto obtain = [this](int t) { return LoadTable(t, false) || LoadTable(t, true); };
  const bool haveFirst = obtain(first);
  const bool haveSecond = obtain(second);
  if (!haveFirst || !haveSecond) return false;

  attempted_[type] = true;
  Table table = AllocateTable();
  if (!table) return false;

  const CodePair targetDefault = DefaultChar(TargetClass(type));
  const unsigned char* step1 = tables_[first].get();
  const unsigned char* step2 = tables_[second].get();
  unsigned char* to = table.get();
  FillDoubleByteHalf(to, targetDefault);
  for (unsigned c = kFirstDoubleByteCode; c <= kLastCode; ++c) {
    const unsigned v = CodeOf(GetEntry(step1, c));
    // 0 is a position no table file reached; a code that "converts" to its
    // own number is not taken as a conversion either.
    if (v != 0 && v != c) SetEntry(to, c, GetEntry(step2, v));
  }
  SetEntry(to, CodeOf(DefaultChar(SourceClass(type))), targetDefault);

  tables_[type] = std::move(table);
  return true;
}

int ConvertInPlace(int type, char* s) {
  return CodePageConverter::Instance().ConvertInPlace(type, s);
}

}  // namespace drennik
