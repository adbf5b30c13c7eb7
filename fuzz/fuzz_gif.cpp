// The GIF decoder on hostile bytes: the file structure, the LZW frames drawn into one bitmap,
// and the image object.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "engine/stream.h"
#include "imaging/raster/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrane::TPDFStructure store;
  kestrane::TPDFImage image(&store, "Im");
  kestrane::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  kestrane::LoadGIF(image, stream);
  return 0;
}
