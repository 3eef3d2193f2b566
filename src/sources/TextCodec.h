// Wide text <-> code-page bytes.
//
// The game stores its texts as 8-bit double-byte strings; the editor works
// with UTF-16. These functions are the editor's MultiByteToWideChar and
// WideCharToMultiByte: on Windows they are exactly those calls, elsewhere they
// run the same code pages through iconv.
//
// Code pages by their Windows numbers: 936 (GBK), 950 (Big5), 932
// (Shift-JIS), 949 (Korean), 1252 (Western), 65001 (UTF-8), 0 (the system's
// code page; on POSIX systems the codeset of the current locale). Other
// numbers are tried as "CP<number>".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace drennik {

inline constexpr unsigned kCodePageSystem = 0;
inline constexpr unsigned kCodePageShiftJis = 932;
inline constexpr unsigned kCodePageGbk = 936;
inline constexpr unsigned kCodePageKorean = 949;
inline constexpr unsigned kCodePageBig5 = 950;
inline constexpr unsigned kCodePageWestern = 1252;
inline constexpr unsigned kCodePageUtf8 = 65001;

// Decodes `bytes` up to the first NUL or `maxBytes`, whichever comes first.
// Nothing at or beyond bytes[maxBytes] is read. A byte sequence that is not a
// character of the code page becomes U+FFFD (on Windows the code page's own
// replacement) and decoding goes on with the next byte. An unknown code page
// gives an empty string.
std::u16string DecodeCodePage(unsigned codePage, const char* bytes, std::size_t maxBytes);

// Encodes `text` into out[0 .. outCapacity), whole characters only: the first
// character that does not fit ends the output, so a double-byte character is
// never split. A character the code page cannot represent becomes its default
// character ('?'). Returns the number of bytes written; no terminator is
// written.
std::size_t EncodeCodePage(unsigned codePage, std::u16string_view text, char* out,
                           std::size_t outCapacity);

// Plain UTF-8 <-> UTF-16 (for the command line and tests). Malformed input
// (bad UTF-8, unpaired surrogates) becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace drennik
