/*
 * Computes raw MD5 digests through the platform routine and writes a digest as lower-case
 * hexadecimal. MD5DigestToString hands the digest bytes back unchanged.
 */
#include "codecs/md5_digest.h"

#include "platform/md5.h"

namespace kestrane {

std::string MD5String(const std::string& text) { return platform::Md5Raw(text); }

std::string MD5DigestToHex(const std::string& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (unsigned char c : digest) {
    // The high nibble comes first, so the byte 0x3A gives "3a".
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string MD5DigestToString(const std::string& digest) { return digest; }

}  // namespace kestrane
