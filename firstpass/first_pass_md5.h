// MD5 digests of the first-pass writer: the file identifier, the font resource names and the
// deletion marker of indirect objects. The hashing itself is the project's shared RFC 1321
// implementation, so these digests are byte for byte those of the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/md5.h"

namespace kestrane::firstpass {

// Sixteen digest bytes: the four chaining words in little-endian byte order.
using TMD5Digest = std::array<uint8_t, 16>;

// A running digest that lives on the caller's stack.
struct TMD5Context {
  platform::Md5 md5;
};

void MD5Init(TMD5Context& context);
void MD5Update(TMD5Context& context, const void* bytes, size_t count);
// The digest of everything fed since MD5Init; the context starts afresh afterwards.
TMD5Digest MD5Final(TMD5Context& context);

TMD5Digest MD5String(std::string_view text);
bool MD5DigestsEqual(const TMD5Digest& a, const TMD5Digest& b);
// 32 lower-case hexadecimal digits, high digit of each byte first.
std::string MD5DigestToHex(const TMD5Digest& digest);
// The 16 bytes unchanged.
std::string MD5DigestToString(const TMD5Digest& digest);

}  // namespace kestrane::firstpass
