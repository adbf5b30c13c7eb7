// RC4 stream cipher on byte strings, as the Standard security handler uses it for
// string and stream data and for deriving its password entries.
#pragma once

#include <string>
#include <string_view>

namespace kestrane {

// Encrypts or decrypts data under key (the same call does both); the answer has the
// length of data. Every byte of the key takes part, whatever its value (zero bytes
// included). An empty key has no key schedule: the data is answered unchanged.
std::string RC4Crypt(std::string_view key, std::string_view data);

// The same transformation applied to data in place, without a copy.
void RC4CryptInPlace(std::string_view key, std::string& data);

}  // namespace kestrane
