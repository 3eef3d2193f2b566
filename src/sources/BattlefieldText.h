// The messages and dialogue lines stored in a battlefield entry, made
// readable: control sequences blanked and the Big5 bytes converted to GBK.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drennik {

// Blanks the game's control sequences in a text, without changing its length:
// ESC and the byte after it (and one more, unless that byte is 'R') become
// spaces; '%' and the byte after it are kept as they are; a byte 0x40 ('@')
// ends the scan and everything after it is kept; double-byte characters
// (lead byte 0xA1..0xFA) are skipped whole. Works up to the first NUL.
std::string CleanGameText(std::string_view text);

struct BattlefieldTexts {
  std::vector<std::string> messages;   // cleaned, converted to GBK
  std::vector<std::string> dialogues;  // cleaned, converted to GBK
  std::size_t size() const { return messages.size() + dialogues.size(); }
  // Text i of the viewer's list: the messages first, then the dialogues.
  const std::string& at(std::size_t i) const {
    return i < messages.size() ? messages[i] : dialogues[i - messages.size()];
  }
};

// The two text tables of battlefield b (0..86) as loaded. Empty when the
// battlefield is not loaded. A table or string whose offsets do not fit in
// the entry is left out; a string without a terminator ends at the entry's end.
BattlefieldTexts ReadBattlefieldTexts(int b);

// The viewer's list label of text i: "战场讯息<i>" for messages, then
// "战场对话<j>" for the dialogue lines, both counted from 0.
std::u16string BattlefieldTextLabel(const BattlefieldTexts& texts, std::size_t i);

// A cleaned GBK text decoded for display.
std::u16string DecodeBattlefieldText(const std::string& gbk);

}  // namespace drennik
