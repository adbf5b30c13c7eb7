#include "engine/resource_names.h"

#include "platform/md5.h"

namespace kestrane {

namespace {

// The first four bytes of the digest of the text, big-endian: its first eight hexadecimal digits.
uint32_t DigestPrefix(const std::string& text) {
  const std::string digest = platform::Md5Raw(text);
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(digest[i]);
  return value;
}

}  // namespace

std::string TResourceNames::NewName(std::string_view prefix, std::string text) {
  std::unordered_set<uint32_t>& given = given_[std::string(prefix)];
  uint32_t value = DigestPrefix(text);
  const size_t length = text.size();
  for (uint64_t attempt = 1; !given.insert(value).second; ++attempt) {
    text.resize(length);
    text += '\0';
    text += std::to_string(attempt);
    value = DigestPrefix(text);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(prefix);
  for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(value >> shift) & 15];
  return name;
}

}  // namespace kestrane
