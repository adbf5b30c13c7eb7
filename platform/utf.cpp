/*
 * Converts between UTF-8 and UTF-16 by hand. DecodeUtf8At is the one decoder, and both IsValidUtf8
 * and Utf8ToUtf16 step through it, so they agree on what counts as UTF-8. Each converter builds
 * its answer in a local string and moves it into out only on success, so a failure leaves out
 * empty. IsUnicodeCharacter rules out non-scalar values itself and asks ICU's u_isdefined about
 * the rest.
 */
#include "platform/utf.h"

#include <unicode/uchar.h>

#include <cstdint>

namespace kestrane::platform {

namespace {

// The code point whose UTF-8 form starts at in[i], and the length of that form; 0 when the
// bytes there are not UTF-8 (overlong, surrogate, above U+10FFFF, truncated, stray byte).
size_t DecodeUtf8At(std::string_view in, size_t i, uint32_t& cp) {
  const uint8_t b0 = static_cast<uint8_t>(in[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t extra;
  uint32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1; cp = b0 & 0x1F; min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2; cp = b0 & 0x0F; min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3; cp = b0 & 0x07; min = 0x10000;
  } else {
    return 0;  // continuation byte, C0/C1 (always overlong) or F5..FF
  }
  // Fewer than extra bytes follow the lead byte. For E2 82 at the end of the input, 2 - 0 <= 2, so
  // the truncated form fails.
  if (in.size() - i <= extra) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const uint8_t b = static_cast<uint8_t>(in[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits. E2 82 AC gives 0x2, then 0x82, then 0x20AC, which is
    // at least 0x800, so the length is 3.
    cp = (cp << 6) | (b & 0x3F);
  }
  // The min check rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. F4 90 80 80
  // decodes to 0x110000, and ED A0 80 decodes to the surrogate 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return extra + 1;
}

}  // namespace

bool IsValidUtf8(std::string_view in) {
  uint32_t cp;
  for (size_t i = 0; i < in.size();) {
    const size_t length = DecodeUtf8At(in, i, cp);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool Utf8ToUtf16(std::string_view in, std::u16string& out) {
  out.clear();
  std::u16string result;
  result.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    uint32_t cp;
    const size_t length = DecodeUtf8At(in, i, cp);
    if (length == 0) return false;
    if (cp >= 0x10000) {
      // A code point above U+FFFF becomes a surrogate pair. U+1F600 leaves 0xF600, which gives
      // 0xD83D and then 0xDE00.
      cp -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  out = std::move(result);
  return true;
}

bool Utf16ToUtf8(std::u16string_view in, std::string& out) {
  out.clear();
  std::string result;
  result.reserve(in.size());
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= n) return false;
      // A high surrogate needs a low one right after it. D83D DE00 combine to 0x10000 + 0xF400 +
      // 0x200 = U+1F600, and ++i skips the consumed low unit.
      const uint32_t low = in[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return false;
    }
    if (cp < 0x80) {
      result.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      result.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      result.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  out = std::move(result);
  return true;
}

bool IsUnicodeCharacter(char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  return u_isdefined(static_cast<UChar32>(c)) != 0;
}

}  // namespace kestrane::platform
