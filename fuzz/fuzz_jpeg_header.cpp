// The JPEG header reader on hostile bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/raster/jpeg_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrane::TJPEGHeaderInfo info;
  kestrane::ParseJPEGHeader(std::string(reinterpret_cast<const char*>(data), size), info);
  return 0;
}
