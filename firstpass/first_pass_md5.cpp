/*
 * Thin wrappers over the platform MD5 that hash strings, compare digests and render them as hex or
 * raw bytes; MD5Init resets a context and MD5Final reads it out.
 */
#include "firstpass/first_pass_md5.h"

namespace kestrane::firstpass {

void MD5Init(TMD5Context& context) { context.md5 = platform::Md5(); }

void MD5Update(TMD5Context& context, const void* bytes, size_t count) {
  // A zero count never reaches the platform hasher, so empty input needs no valid pointer.
  if (count > 0) context.md5.Update(bytes, count);
}

TMD5Digest MD5Final(TMD5Context& context) { return context.md5.Final(); }

TMD5Digest MD5String(std::string_view text) {
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, text.data(), text.size());
  return MD5Final(context);
}

bool MD5DigestsEqual(const TMD5Digest& a, const TMD5Digest& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

std::string MD5DigestToHex(const TMD5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (uint8_t byte : digest) {
    // High nibble first: byte 0xA5 gives "a" then "5".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string MD5DigestToString(const TMD5Digest& digest) {
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

}  // namespace kestrane::firstpass
