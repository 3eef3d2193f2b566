/*
 * Converts fixed-size game text fields to and from UTF-16, using the code page and conversions
 * chosen by the text charset.
 */
#include "model/GameText.h"

#include <algorithm>
#include <vector>

#include "sources/TextCodec.h"

namespace drennik {

std::u16string DecodeGameText(int textCharset, const char* field, std::size_t size) {
  const CharsetMapping m = CharsetMappingFor(textCharset);
  // The copy gets a terminator, because ConvertInPlace takes no length, and the game field stays
  // untouched.
  std::vector<char> scratch(field, field + size);
  scratch.push_back('\0');
  if (m.readConversion != kNoTextConversion) ConvertInPlace(m.readConversion, scratch.data());
  return DecodeCodePage(m.codePage, scratch.data(), size);
}

std::size_t EncodeGameText(int textCharset, std::u16string_view text, char* field, std::size_t fieldSize) {
  if (fieldSize == 0) return 0;
  const CharsetMapping m = CharsetMappingFor(textCharset);
  // One byte is held back so that the field always ends in a terminator.
  const std::size_t len = EncodeCodePage(m.codePage, text, field, fieldSize - 1);
  field[len] = '\0';
  field[fieldSize - 1] = '\0';
  const int back = m.writeConversion();
  if (back != kNoTextConversion) ConvertInPlace(back, field);
  return len;
}

}  // namespace drennik
