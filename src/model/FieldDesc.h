// Field descriptors: every field of every record kind is one row of a
// constant table that says where the field lies, how wide it is, how the list
// shows it and whether it can be written. One generic getter, formatter and
// setter read these rows; the handful of fields whose value is computed
// (names looked up through another table, the weapon level, file offsets)
// point to a small function instead.
#pragma once

#include <cstdint>

namespace drennik {

class CGameDataMgr;

// Where a field's value comes from.
enum class Store : std::uint8_t {
  RecordNumber,  // the record number itself; nothing is read
  Zero,          // always 0, no storage
  U8,
  U16,
  U32,
  Bit,       // bit `bit` of the byte at `offset`
  Computed,  // value from `compute`
};

// How the list shows a field.
enum class Shown : std::uint8_t {
  Number,  // unsigned decimal; 0xFFFF and 0xFFFFFFFF show nothing
  Label,   // text of the value (or of `labelCode`) in label table `label`
  Time,    // 1/60 s as minutes'seconds"hundredths
};

// What writing a field does.
enum class Write : std::uint8_t {
  No,         // refused, nothing changes
  Yes,        // the value's low bits go into the field's width (a bit: bit 0)
  Accept,     // reported as done, nothing changes
  Computed,   // `store` function decides
};

// Everything a computed field may need.
struct FieldContext {
  const std::uint8_t* record;  // the located record
  std::uint32_t n;             // record number
  int kind;
  CGameDataMgr& mgr;
};

using ComputeFn = std::int32_t (*)(const FieldContext&);
using StoreFn = bool (*)(std::uint8_t* record, std::int32_t value);
// The code looked up in the label table, given the field's value.
using LabelCodeFn = std::int64_t (*)(const FieldContext&, std::int32_t value);

struct FieldDesc {
  const char16_t* header = u"";
  Store store = Store::RecordNumber;
  std::uint16_t offset = 0;
  std::uint8_t bit = 0;
  // Added to the offset per record number; used where several record numbers
  // address parts of one shared block (the challenge rankings).
  std::uint8_t strideN = 0;
  Shown shown = Shown::Number;
  std::uint8_t label = 0;
  Write write = Write::No;
  ComputeFn compute = nullptr;
  StoreFn storeFn = nullptr;
  LabelCodeFn labelCode = nullptr;
};

// Shorthands that keep the field tables one line per field.
namespace fd {

constexpr FieldDesc RecNo(const char16_t* h = u"序号") { return {h}; }
constexpr FieldDesc RecLabel(const char16_t* h, int table) {
  FieldDesc d{h};
  d.shown = Shown::Label;
  d.label = static_cast<std::uint8_t>(table);
  return d;
}
constexpr FieldDesc Num(const char16_t* h, Store s, int offset, Write w = Write::Yes) {
  FieldDesc d{h, s, static_cast<std::uint16_t>(offset)};
  d.write = w;
  return d;
}
constexpr FieldDesc Lbl(const char16_t* h, Store s, int offset, int table, Write w = Write::Yes) {
  FieldDesc d = Num(h, s, offset, w);
  d.shown = Shown::Label;
  d.label = static_cast<std::uint8_t>(table);
  return d;
}
// A whole byte used as a yes/no flag (shown "×"/"○").
constexpr FieldDesc Flag(const char16_t* h, int offset) { return Lbl(h, Store::U8, offset, 26); }
// One bit of a byte, shown as a flag.
constexpr FieldDesc Bit(const char16_t* h, int offset, int bit, Write w = Write::Yes) {
  FieldDesc d = Lbl(h, Store::Bit, offset, 26, w);
  d.bit = static_cast<std::uint8_t>(bit);
  return d;
}
constexpr FieldDesc Time(const char16_t* h, Store s, int offset) {
  FieldDesc d = Num(h, s, offset);
  d.shown = Shown::Time;
  return d;
}
constexpr FieldDesc Zero(const char16_t* h) {
  FieldDesc d{h, Store::Zero};
  return d;
}
constexpr FieldDesc Computed(const char16_t* h, ComputeFn f, Shown shown = Shown::Number, int table = 0) {
  FieldDesc d{h, Store::Computed};
  d.compute = f;
  d.shown = shown;
  d.label = static_cast<std::uint8_t>(table);
  return d;
}
constexpr FieldDesc WithStore(FieldDesc d, StoreFn f) {
  d.write = Write::Computed;
  d.storeFn = f;
  return d;
}
constexpr FieldDesc WithLabelCode(FieldDesc d, LabelCodeFn f) {
  d.labelCode = f;
  return d;
}
constexpr FieldDesc WithWrite(FieldDesc d, Write w) {
  d.write = w;
  return d;
}
constexpr FieldDesc Strided(FieldDesc d, int strideN) {
  d.strideN = static_cast<std::uint8_t>(strideN);
  return d;
}

}  // namespace fd

// The generic operations over one descriptor. `record` is the located record.
std::int32_t ReadField(const FieldDesc& d, const FieldContext& ctx);
// Produces the cell text (never null afterwards) and returns the value.
std::int32_t FormatFieldText(const FieldDesc& d, const FieldContext& ctx, const char16_t*& out);
bool WriteField(const FieldDesc& d, std::uint8_t* record, std::uint32_t n, std::int32_t value);

}  // namespace drennik
