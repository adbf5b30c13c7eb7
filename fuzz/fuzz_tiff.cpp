// The TIFF reader on hostile bytes: the directory chain and every page's tags and strips, then
// the first pages through their decoders (uncompressed, LZW, PackBits, CCITT) into image
// objects. The first byte picks the image compression switch.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/tiff_image.h"
#include "imaging/raster/tiff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  kestrane::TTiffReader tiff;
  tiff.LoadFromString(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  size_t touched = 0;
  for (int number = 1; number <= tiff.page_count; ++number) {
    kestrane::TTIFFPage page;
    if (!tiff.GetPage(number, page)) __builtin_trap();
    for (const kestrane::TTIFFStrip& strip : page.strips) {
      const std::string_view bytes = tiff.StripBytes(strip);
      if (!bytes.empty()) touched += static_cast<unsigned char>(bytes.back());
    }
  }
  const int last = std::min<int>(tiff.page_count, 3);
  for (int number = 1; number <= last; ++number) {
    kestrane::TPDFStructure store;
    kestrane::TPDFImage image(&store, "Im");
    image.compress_images = data[0] & 1;
    kestrane::LoadTIFFPage(image, tiff, number);
  }
  return touched == 0xFFFFFFFF;
}
