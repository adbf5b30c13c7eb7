// Limits shared by every decoder that expands data (Flate, LZW, image decoders).
#pragma once

#include <cstdint>

namespace kestrane {

// No decoder produces more than this many bytes from one input, whatever the input says.
inline constexpr int64_t kMaxDecodedSize = int64_t{1} << 30;

// The cap a decoder applies: the caller's expected size when it gave a positive one, never
// more than the overall cap.
inline constexpr int64_t EffectiveDecodeCap(int64_t callerCap) {
  return (callerCap <= 0 || callerCap > kMaxDecodedSize) ? kMaxDecodedSize : callerCap;
}

}  // namespace kestrane
