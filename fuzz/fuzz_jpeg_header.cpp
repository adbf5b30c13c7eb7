// The JPEG header reader and the walk to the end of the data on hostile bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imaging/raster/jpeg_data_end.h"
#include "imaging/raster/jpeg_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kestrane::TJPEGHeaderInfo info;
  if (!kestrane::ParseJPEGHeader(bytes, info)) return 0;
  const kestrane::TJPEGDataEnd end = kestrane::FindJPEGDataEnd(bytes, info.scan_data, info.decoder);
  if (end.complete_size < info.scan_data || end.complete_size > size) std::abort();
  return 0;
}
