// Decoder of the ASCII base-85 encoding (the ASCII85Decode filter).
#pragma once

#include <string>

namespace kestrane {

// Decodes ASCII85 data that ends with "~>" (white space and other bytes outside the alphabet
// are ignored, "z" stands for four zero bytes). Data without the closing "~>" gives "". A group
// whose value does not fit in 32 bits gives four zero bytes.
std::string ASCII85Decode(const std::string& data);

}  // namespace kestrane
