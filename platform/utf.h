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

// True for a value that stands for a character: a Unicode scalar value (up to U+10FFFF, not a
// surrogate) that Unicode assigns (so not one of the noncharacters, such as U+FFFE and U+FFFF,
// nor a code point left unassigned). Private-use characters count.
bool IsUnicodeCharacter(char32_t c);

}  // namespace kestrane::platform
