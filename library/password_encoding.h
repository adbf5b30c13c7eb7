// The bytes a password given as UTF-8 text is hashed as.
#pragma once

#include <string>

namespace kestrane {

// PDF readers turn a typed password into PDFDocEncoding before they hash it (for the RC4 and
// AES-128 handlers), so a password whose every character has a PDFDocEncoding code becomes those
// codes ("€" is 0xA0). A password with any other character, or that is not valid UTF-8, stays
// the bytes as given: the readers that hash the typed bytes as they stand then still open it,
// and no character is lost or merged with another.
std::string PasswordBytes(const std::string& text);

}  // namespace kestrane
