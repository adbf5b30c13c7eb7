// Undoing the filters of a stream.
#pragma once

#include <string>

namespace kestrane {

class TPDFStream;

// The stream's data with its /Filter chain undone: FlateDecode (with predictors),
// ASCII85Decode and LZWDecode are decoded, every other filter passes its data on unchanged.
// A filter that fails gives empty data to the next one.
std::string DecodeStreamData(const TPDFStream& stream);

}  // namespace kestrane
