// MD5 digests of byte strings and their text forms, over the one MD5 in platform/md5.h.
#pragma once

#include <string>

namespace kestrane {

// The 16 raw digest bytes of text.
std::string MD5String(const std::string& text);
// 32 lower-case hexadecimal digits, two per byte, high digit first.
std::string MD5DigestToHex(const std::string& digest);
// The digest bytes unchanged.
std::string MD5DigestToString(const std::string& digest);

}  // namespace kestrane
