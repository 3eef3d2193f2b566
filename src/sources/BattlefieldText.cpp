/*
 * Extracts the two text tables of a loaded battlefield entry. Each string is cleaned with
 * CleanGameText and converted from Big5 to GBK in place. The file also builds list labels and
 * display strings; ReadMessageTable parses a single table and serves both calls.
 */
#include "sources/BattlefieldText.h"

#include "model/ArchiveTables.h"
#include "model/Bytes.h"
#include "model/GameDataMgr.h"
#include "sources/CodePageConverter.h"
#include "sources/TextCodec.h"

namespace drennik {
namespace {

constexpr char kEsc = 0x1B;

// Offsets of the two tables in the entry's header words 3 and 4.
constexpr std::size_t kMessageTableWord = 12;
constexpr std::size_t kDialogueTableWord = 16;

std::vector<std::string> ReadMessageTable(const std::vector<std::uint8_t>& e, std::size_t headerWord) {
  std::vector<std::string> texts;
  if (e.size() < headerWord + 4) return texts;
  // Offsets are widened to 64 bits so that table + 4 cannot wrap around for a large stored offset.
  const std::uint64_t table = ReadU32(e.data() + headerWord);
  if (table + 4 > e.size()) return texts;
  const std::uint64_t count = ReadU32(e.data() + table);
  if (count > (e.size() - table - 4) / 4) return texts;  // the offsets themselves must fit
  for (std::uint64_t i = 0; i < count; ++i) {
    // String offsets are relative to the table's start, not to the entry's.
    const std::uint64_t at = table + ReadU32(e.data() + table + 4 + 4 * i);
    if (at >= e.size()) continue;
    const char* begin = reinterpret_cast<const char*>(e.data() + at);
    const std::string_view rest(begin, e.size() - at);
    // When no NUL follows, find returns npos and substr keeps the rest of the entry.
    std::string text = CleanGameText(rest.substr(0, rest.find('\0')));
    ConvertInPlace(kBig5ToGbk, text.data());
    texts.push_back(text.c_str());  // a pair the tables could not map ends the text
  }
  return texts;
}

}  // namespace

std::string CleanGameText(std::string_view text) {
  std::string s(text.substr(0, text.find('\0')));
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Skipping the lead byte together with its trail keeps a trail equal to ESC, '%' or '@' from
    // being taken as a control byte.
    if (c >= 0xA1 && c <= 0xFA) {
      i += 2;
    } else if (c == 0x40) {
      break;
    } else if (c == '%') {
      i += 2;
    } else if (c == kEsc) {
      // For ESC 'C' '1', all three bytes become spaces; for ESC 'R', only two do, and the byte
      // after R is scanned normally.
      s[i++] = ' ';
      if (i >= n) break;
      const bool reset = s[i] == 'R';
      s[i++] = ' ';
      if (!reset && i < n) s[i++] = ' ';
    } else {
      ++i;
    }
  }
  return s;
}

BattlefieldTexts ReadBattlefieldTexts(int b) {
  BattlefieldTexts texts;
  if (b < 0 || b >= kBattlefieldCount) return texts;
  const std::vector<std::uint8_t>& e = BattlefieldEntrySlot(b).bytes;
  texts.messages = ReadMessageTable(e, kMessageTableWord);
  texts.dialogues = ReadMessageTable(e, kDialogueTableWord);
  return texts;
}

std::u16string BattlefieldTextLabel(const BattlefieldTexts& texts, std::size_t i) {
  const bool message = i < texts.messages.size();
  // With 3 messages, i = 5 falls among the dialogues and is numbered 2.
  const std::size_t number = message ? i : i - texts.messages.size();
  std::u16string label = message ? u"战场讯息" : u"战场对话";
  for (char c : std::to_string(number)) label.push_back(static_cast<char16_t>(c));
  return label;
}

std::u16string DecodeBattlefieldText(const std::string& gbk) {
  // Code page 936 is the Windows GBK code page.
  return DecodeCodePage(936, gbk.data(), gbk.size());
}

}  // namespace drennik
