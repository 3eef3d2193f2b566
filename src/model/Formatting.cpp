/*
 * Turns values into cell text without a heap allocation per call. Numbers below
 * kNumberTextCacheSize are formatted once into a static slot and reused afterwards; larger numbers
 * and times take space from the manager's text arena, and a full arena yields the empty text. Each
 * function does nothing when out is already set, so an earlier text is kept.
 */
#include "model/Formatting.h"

#include <array>

#include "model/GameDataMgr.h"
#include "model/LabelTables.h"

namespace drennik {
namespace {

// 29999 has five digits, so six characters hold any cached number with its terminator.
constexpr int kNumberSlotChars = 6;  // five digits and a terminator
std::array<std::array<char16_t, kNumberSlotChars>, kNumberTextCacheSize> gNumberTextCache{};

int DecimalDigits(std::uint32_t v) {
  int d = 1;
  while (v >= 10) {
    v /= 10;
    ++d;
  }
  return d;
}

// Writes v's decimal digits right-aligned into [p, p + digits).
void WriteDecimal(char16_t* p, int digits, std::uint32_t v) {
  for (int i = digits - 1; i >= 0; --i) {
    p[i] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  }
}

}  // namespace

void FormatNumber(std::uint32_t value, CGameDataMgrBase& mgr, const char16_t*& out) {
  if (out) return;
  if (value < kNumberTextCacheSize) {
    auto& slot = gNumberTextCache[value];
    // A zero first character marks an unfilled slot; the value 0 stores u'0' there, so it is also
    // filled only once.
    if (slot[0] == 0) {
      const int d = DecimalDigits(value);
      WriteDecimal(slot.data(), d, value);
      slot[d] = 0;
    }
    out = slot.data();
    return;
  }
  const int d = DecimalDigits(value);
  char16_t* text = mgr.AllocateText(static_cast<std::uint32_t>(d));
  if (!text) {
    out = kEmptyText;
    return;
  }
  WriteDecimal(text, d, value);
  text[d] = 0;
  out = text;
}

void FormatTime(std::uint32_t value, CGameDataMgrBase& mgr, const char16_t*& out) {
  if (out) return;
  // Example: 3661 ticks give 1 minute, 1 second and (1 * 100) / 60 = 1 hundredth, so the text is
  // 1'01"01.
  const std::uint32_t minutes = value / 3600;
  const std::uint32_t seconds = (value / 60) % 60;
  const std::uint32_t hundredths = ((value % 60) * 100) / 60;
  const int md = DecimalDigits(minutes);
  // md digits, a quote, two seconds digits, a double quote and two hundredths digits make md + 6;
  // AllocateText adds the terminator.
  char16_t* text = mgr.AllocateText(static_cast<std::uint32_t>(md + 6));
  if (!text) {
    out = kEmptyText;
    return;
  }
  WriteDecimal(text, md, minutes);
  char16_t* p = text + md;
  *p++ = u'\'';
  WriteDecimal(p, 2, seconds);
  p += 2;
  *p++ = u'"';
  WriteDecimal(p, 2, hundredths);
  p += 2;
  *p = 0;
  out = text;
}

void FormatNumberField(std::uint32_t value, CGameDataMgrBase& mgr, const char16_t*& out) {
  if (out) return;
  // Compares the full 32-bit value, so 65535 shows empty even in a U32 field.
  if (value == 0xFFFFu || value == 0xFFFFFFFFu) {
    out = kEmptyText;
    return;
  }
  FormatNumber(value, mgr, out);
}

}  // namespace drennik
