// Undoing the filters of a stream.
#pragma once

#include <cstdint>
#include <string>

#include "codecs/decode_limits.h"

namespace kestrane {

class TPDFStream;

// The stream's data with its /Filter chain undone: FlateDecode (with predictors),
// ASCII85Decode and LZWDecode are decoded, every other filter passes its data on unchanged.
// A filter that fails gives empty data to the next one. Each step yields at most max_output
// bytes (see EffectiveDecodeCap).
std::string DecodeStreamData(const TPDFStream& stream, int64_t max_output = kMaxDecodedSize);

}  // namespace kestrane
