// Every stream decoder on hostile bytes: the first byte picks the decoder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/ascii85.h"
#include "codecs/flate.h"
#include "codecs/lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Only the bytes after the selector reach a decoder; a one-byte input gives them an empty
  // string.
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      kestrane::InflateString(input, 1 << 22);
      break;
    case 1: {
      kestrane::TPDFFlateParms parms;
      // Bits 2 and up choose the rest: data[0] = 37 lands here (37 % 4 = 1) with predictor 10 + 9
      // % 6 = 13 and colours 1 + 1 = 2.
      parms.predictor = 10 + (data[0] >> 2) % 6;
      parms.colors = 1 + (data[0] >> 5);
      parms.columns = static_cast<int>(size % 97);
      kestrane::InflateWithPredictor(input, parms, 1 << 22);
      break;
    }
    case 2: {
      kestrane::TPDFLZWDecompressor lzw;
      lzw.early_change = (data[0] & 4) != 0;
      lzw.Decompress(input, 1 << 22);
      break;
    }
    default:
      kestrane::ASCII85Decode(input);
  }
  return 0;
}
