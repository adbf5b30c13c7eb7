// MD5 digests of byte strings and memory streams, and their text forms.
#pragma once

#include <string>

#include "engine/stream.h"

namespace kestrane {

// The 16 raw digest bytes of text.
std::string MD5String(const std::string& text);
// 32 lower-case hexadecimal digits, two per byte, high digit first.
std::string MD5DigestToHex(const std::string& digest);
// The digest bytes unchanged.
std::string MD5DigestToString(const std::string& digest);
// The 16 raw digest bytes of the stream's whole content, read from its start in chunks of
// 8000 bytes; the stream is left at its end.
std::string MD5OfStream(TMemoryStream& stream);

}  // namespace kestrane
