#include "sources/TextCodec.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>

#include <bit>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#endif

namespace drennik {

namespace {

constexpr char16_t kReplacementChar = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Number of UTF-16 units of the character starting at text[i]: 2 for a
// complete surrogate pair, 1 otherwise (an unpaired surrogate counts alone).
std::size_t UnitsOfCharAt(std::u16string_view text, std::size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

std::size_t BoundedLength(const char* bytes, std::size_t maxBytes) {
  if (bytes == nullptr) return 0;
  std::size_t n = 0;
  while (n < maxBytes && bytes[n] != '\0') ++n;
  return n;
}

// What stands for a character the code page cannot hold: '?' in the legacy
// code pages, U+FFFD in UTF-8 (which can hold everything but broken
// surrogates).
std::string_view DefaultCharFor(unsigned codePage) {
  return codePage == kCodePageUtf8 ? std::string_view("\xEF\xBF\xBD") : std::string_view("?");
}

#ifndef _WIN32

// ---- iconv ----------------------------------------------------------------------

// What iconv_open returns on failure. A function, not a constant, because the
// cast makes it a dynamically initialised object otherwise.
inline iconv_t NoDescriptor() { return reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); }
constexpr std::size_t kIconvError = static_cast<std::size_t>(-1);

// char16_t in this machine's byte order.
constexpr const char* kUtf16Native =
    std::endian::native == std::endian::big ? "UTF-16BE" : "UTF-16LE";

// Glibc declares iconv's input as char**, some other iconv headers as
// const char**; this converts to whichever is declared.
struct IconvInput {
  char** p;
  operator char**() const { return p; }
  operator const char**() const { return const_cast<const char**>(p); }
};

// The locale's codeset stands for Windows' "system code page". A program that
// never set its locale reports plain ASCII; UTF-8 is its superset and what
// such a system most likely uses.
std::string SystemCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "US-ASCII") == 0)
    return "UTF-8";
  return codeset;
}

std::string IconvName(unsigned codePage) {
  switch (codePage) {
    case kCodePageSystem:
      return SystemCodeset();
    case kCodePageUtf8:
      return "UTF-8";
    default:
      return "CP" + std::to_string(codePage);  // CP932, CP936, CP949, CP950, CP1252
  }
}

// One descriptor per codeset and direction, opened on first use and kept for
// the life of the process. A descriptor carries conversion state, so each use
// holds the lock and starts with a reset.
class IconvCache {
 public:
  static IconvCache& Instance() {
    static IconvCache cache;
    return cache;
  }

  IconvCache(const IconvCache&) = delete;
  IconvCache& operator=(const IconvCache&) = delete;

  // Runs f(descriptor) under the lock; the descriptor is NoDescriptor() when
  // iconv cannot convert between the two.
  template <typename F>
  auto With(unsigned codePage, bool toWide, F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string codeset = IconvName(codePage);
    auto key = std::make_pair(codeset, toWide);
    auto it = descriptors_.find(key);
    if (it == descriptors_.end()) {
      const iconv_t cd = toWide ? iconv_open(kUtf16Native, codeset.c_str())
                                : iconv_open(codeset.c_str(), kUtf16Native);
      it = descriptors_.emplace(std::move(key), cd).first;
    }
    const iconv_t cd = it->second;
    if (cd != NoDescriptor()) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return f(cd);
  }

 private:
  IconvCache() = default;
  ~IconvCache() {
    for (auto& [key, cd] : descriptors_)
      if (cd != NoDescriptor()) iconv_close(cd);
  }

  std::mutex mutex_;
  std::map<std::pair<std::string, bool>, iconv_t> descriptors_;
};

#endif

}  // namespace

// ---- code page -> UTF-16 ----------------------------------------------------------------

std::u16string DecodeCodePage(unsigned codePage, const char* bytes, std::size_t maxBytes) {
  const std::size_t length = BoundedLength(bytes, maxBytes);
  if (length == 0) return {};

#ifdef _WIN32
  if (length > static_cast<std::size_t>(INT_MAX)) return {};
  const int n = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(length), nullptr, 0);
  if (n <= 0) return {};
  std::u16string text(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(length),
                      reinterpret_cast<wchar_t*>(text.data()), n);
  return text;
#else
  return IconvCache::Instance().With(codePage, true, [&](iconv_t cd) {
    std::u16string text;
    if (cd == NoDescriptor()) return text;
    text.reserve(length);
    char* in = const_cast<char*>(bytes);  // iconv does not write its input
    std::size_t inLeft = length;
    char16_t chunk[256];
    while (true) {
      char* outPtr = reinterpret_cast<char*>(chunk);
      std::size_t outLeft = sizeof chunk;
      const std::size_t result =
          inLeft > 0 ? iconv(cd, IconvInput{&in}, &inLeft, &outPtr, &outLeft)
                     : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // flush shift state
      const int error = errno;
      text.append(chunk, static_cast<std::size_t>(reinterpret_cast<char16_t*>(outPtr) - chunk));
      if (result != kIconvError) {
        if (inLeft == 0 && outPtr == reinterpret_cast<char*>(chunk)) break;
        continue;
      }
      if (error == E2BIG) continue;
      text.push_back(kReplacementChar);
      // Not a character: skip one byte and resynchronise on the next, which
      // may itself start a character (an ASCII byte after a stray lead byte).
      if (error == EILSEQ && inLeft > 0) {
        ++in;
        --inLeft;
        continue;
      }
      break;  // EINVAL: the bytes end inside a character
    }
    return text;
  });
#endif
}

// ---- UTF-16 -> code page -------------------------------------------------------------------

std::size_t EncodeCodePage(unsigned codePage, std::u16string_view text, char* out,
                           std::size_t outCapacity) {
  if (out == nullptr || outCapacity == 0 || text.empty()) return 0;
  const std::string_view defaultChar = DefaultCharFor(codePage);

#ifdef _WIN32
  // One character at a time, so that the first one that does not fit ends the
  // output instead of failing the whole call.
  std::size_t written = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t units = UnitsOfCharAt(text, i);
    char bytes[16];
    int n = WideCharToMultiByte(codePage, 0, reinterpret_cast<const wchar_t*>(text.data() + i),
                                static_cast<int>(units), bytes, static_cast<int>(sizeof bytes),
                                nullptr, nullptr);
    if (n <= 0) {
      std::memcpy(bytes, defaultChar.data(), defaultChar.size());
      n = static_cast<int>(defaultChar.size());
    }
    if (static_cast<std::size_t>(n) > outCapacity - written) break;
    std::memcpy(out + written, bytes, static_cast<std::size_t>(n));
    written += static_cast<std::size_t>(n);
    i += units;
  }
  return written;
#else
  return IconvCache::Instance().With(codePage, false, [&](iconv_t cd) -> std::size_t {
    if (cd == NoDescriptor()) return 0;
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    std::size_t inLeft = text.size() * sizeof(char16_t);
    std::size_t written = 0;
    // iconv stops with E2BIG at the first character that does not fit and
    // does not count it, but some of glibc's modules (CP932) have already
    // stored its first byte by then. Converting through a scratch chunk keeps
    // such a stray byte out of the caller's buffer.
    char chunk[256];
    while (inLeft > 0 && written < outCapacity) {
      const std::size_t room = std::min(sizeof chunk, outCapacity - written);
      char* outPtr = chunk;
      std::size_t outLeft = room;
      const std::size_t result = iconv(cd, IconvInput{&in}, &inLeft, &outPtr, &outLeft);
      const int error = errno;
      const std::size_t produced = room - outLeft;
      std::memcpy(out + written, chunk, produced);
      written += produced;
      if (result != kIconvError) break;
      if (error == E2BIG) {
        if (produced > 0 && room == sizeof chunk && written < outCapacity)
          continue;  // only the chunk was full
        break;       // the next character does not fit in the caller's buffer
      }
      if (error != EILSEQ && error != EINVAL) break;
      // The character at `in` has no mapping (or is a broken surrogate).
      if (defaultChar.size() > outCapacity - written) break;
      std::memcpy(out + written, defaultChar.data(), defaultChar.size());
      written += defaultChar.size();
      const std::size_t consumed = text.size() - inLeft / sizeof(char16_t);
      const std::size_t units = UnitsOfCharAt(text, consumed);
      in += units * sizeof(char16_t);
      inLeft -= units * sizeof(char16_t);
    }
    return written;
  });
#endif
}

// ---- UTF-8 <-> UTF-16 ----------------------------------------------------------------------

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = text[i];
    const std::size_t units = UnitsOfCharAt(text, i);
    if (units == 2)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
    else if (IsHighSurrogate(cp) || IsLowSurrogate(cp))
      cp = kReplacementChar;
    i += units;

    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byteAt(i);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      length = 1, cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, cp = lead & 0x07, minimum = 0x10000;
    }
    // Take the continuation bytes that are there; a sequence cut short or
    // over-long, a surrogate or a value past U+10FFFF is one replacement
    // character, and decoding resumes at the first byte not consumed.
    std::size_t taken = 1;
    while (length > 1 && taken < length && i + taken < text.size() &&
           (byteAt(i + taken) & 0xC0) == 0x80) {
      cp = cp << 6 | (byteAt(i + taken) & 0x3F);
      ++taken;
    }
    i += taken;
    if (length == 0 || taken != length || cp < minimum || cp > 0x10FFFF || IsHighSurrogate(cp) ||
        IsLowSurrogate(cp)) {
      out.push_back(kReplacementChar);
    } else if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace drennik
