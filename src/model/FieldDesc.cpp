/*
 * Implements the generic read, format and write over one field descriptor. A field's byte is found
 * at the descriptor's offset plus strideN times the record number, and the Store kind picks how
 * the value is read there. FormatFieldText reads through ReadField and then builds the cell text
 * as the Shown kind asks. WriteField checks the Write kind first and only reaches the Store switch
 * for Write::Yes.
 */
#include "model/FieldDesc.h"

#include "model/Bytes.h"
#include "model/Formatting.h"
#include "model/GameDataMgr.h"
#include "model/LabelTables.h"

namespace drennik {
namespace {

// Example: offset 8, strideN 4 and record 3 give byte 20; strideN 0 keeps every record at the same
// offset.
std::size_t FieldOffset(const FieldDesc& d, std::uint32_t n) {
  return d.offset + static_cast<std::size_t>(d.strideN) * n;
}

}  // namespace

std::int32_t ReadField(const FieldDesc& d, const FieldContext& ctx) {
  const std::uint8_t* p = ctx.record + FieldOffset(d, ctx.n);
  switch (d.store) {
    case Store::RecordNumber:
      return static_cast<std::int32_t>(ctx.n);
    case Store::Zero:
      return 0;
    case Store::U8:
      return *p;
    case Store::U16:
      return ReadU16(p);
    case Store::U32:
      return static_cast<std::int32_t>(ReadU32(p));
    case Store::Bit:
      // Example: bit 3 of the byte 0x2A gives (0x2A >> 3) & 1 = 1.
      return (*p >> d.bit) & 1;
    case Store::Computed:
      return d.compute(ctx);
  }
  // Reached only when store holds a value outside the enumerators.
  return -1;
}

std::int32_t FormatFieldText(const FieldDesc& d, const FieldContext& ctx, const char16_t*& out) {
  const std::int32_t value = ReadField(d, ctx);
  switch (d.shown) {
    case Shown::Number:
      FormatNumberField(static_cast<std::uint32_t>(value), ctx.mgr, out);
      break;
    case Shown::Time:
      FormatTime(static_cast<std::uint32_t>(value), ctx.mgr, out);
      break;
    case Shown::Label: {
      // Without labelCode the value is taken as unsigned 32-bit and widened, so -1 looks up code
      // 4294967295.
      const std::int64_t code = d.labelCode ? d.labelCode(ctx, value) : static_cast<std::uint32_t>(value);
      out = LookupLabel(ctx.mgr, code, d.label);
      break;
    }
  }
  // Whatever a formatter or the label lookup left null becomes the empty text, so callers never
  // get null.
  if (!out) out = kEmptyText;
  return value;
}

bool WriteField(const FieldDesc& d, std::uint8_t* record, std::uint32_t n, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  switch (d.write) {
    case Write::No:
      return false;
    case Write::Accept:
      return true;
    case Write::Computed:
      return d.storeFn(record, value);
    case Write::Yes:
      break;
  }
  std::uint8_t* p = record + FieldOffset(d, n);
  switch (d.store) {
    case Store::U8:
      *p = static_cast<std::uint8_t>(v);
      return true;
    case Store::U16:
      WriteU16(p, v);
      return true;
    case Store::U32:
      WriteU32(p, v);
      return true;
    case Store::Bit:
      *p = static_cast<std::uint8_t>((*p & ~(1u << d.bit)) | ((v & 1u) << d.bit));
      return true;
    case Store::RecordNumber:
    case Store::Zero:
    case Store::Computed:
      return false;
  }
  return false;
}

}  // namespace drennik
