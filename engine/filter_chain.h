// Undoing the filters of a stream.
#pragma once

#include <string>

namespace kestrane {

class TPDFStream;

// The stream's data with its /Filter chain undone; empty when a filter fails or is unknown.
std::string DecodeStreamData(const TPDFStream& stream);

}  // namespace kestrane
