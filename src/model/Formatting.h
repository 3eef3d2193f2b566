// Cell text formatting. The list asks for every visible cell on every repaint,
// so nothing here touches the heap: values below 30000 come from a cache that
// fills once, larger numbers and times are carved from the data manager's
// text arena, which is emptied each time a kind is shown.
#pragma once

#include <cstdint>

namespace drennik {

class CGameDataMgrBase;

inline constexpr std::uint32_t kNumberTextCacheSize = 30000;

// Both only act when `out` is null on entry; they leave a set text alone.
// The value's unsigned decimal text.
void FormatNumber(std::uint32_t value, CGameDataMgrBase& mgr, const char16_t*& out);
// A count of 1/60 seconds as minutes'seconds"hundredths, e.g. 1'01"01.
void FormatTime(std::uint32_t value, CGameDataMgrBase& mgr, const char16_t*& out);
// What number fields show: 0xFFFF and 0xFFFFFFFF mean "none" in the game's
// data and show the empty text, whatever the field's width.
void FormatNumberField(std::uint32_t value, CGameDataMgrBase& mgr, const char16_t*& out);

}  // namespace drennik
