// The PNG reader on hostile bytes: chunks, inflation, row filters, interlacing, the alpha
// split and the image object. The first byte picks the reader's mode (colour or alpha only).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  kestrane::TPNGReader reader;
  const int mode = (data[0] & 1) ? kestrane::TPNGReader::kAlphaOnly : 0;
  reader.LoadFromBytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), mode);
  kestrane::TPDFStructure store;
  kestrane::TPDFImage image(&store, "Im");
  kestrane::LoadPNG(image, reader);
  if (reader.color_type == 3) reader.GetPaletteText();
  return 0;
}
