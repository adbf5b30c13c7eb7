// Strict, lossless conversion between UTF-8 and UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace kestrane::platform {

// Decodes UTF-8. Overlong forms, encoded surrogates, code points above U+10FFFF and truncated
// sequences fail; out is then left empty.
bool Utf8ToUtf16(std::string_view in, std::u16string& out);

// Whether the bytes are UTF-8 by the rules of Utf8ToUtf16 (checked without converting).
bool IsValidUtf8(std::string_view in);

// Encodes UTF-16 as UTF-8. A lone (unpaired) surrogate fails; out is then left empty.
bool Utf16ToUtf8(std::u16string_view in, std::string& out);

}  // namespace kestrane::platform
