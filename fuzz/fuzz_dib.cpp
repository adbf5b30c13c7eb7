// The device-independent bitmap decoder on hostile bytes: the first byte picks a BMP file
// (through the BMP reader into an image object), a packed DIB, or a header and separate pixel
// data as metafile bitmap records hold them (the second byte then gives the header's length
// in 4-byte units).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "engine/stream.h"
#include "imaging/raster/bitmap.h"
#include "imaging/raster/bmp_reader.h"
#include "imaging/raster/dib_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      kestrane::TPDFStructure store;
      kestrane::TPDFImage image(&store, "Im");
      kestrane::TMemoryStream stream{std::string(rest)};
      kestrane::ReadBmp(image, stream, 0);
      break;
    }
    case 1: {
      kestrane::TBitmap bitmap;
      kestrane::DecodePackedDib(rest, bitmap);
      break;
    }
    default: {
      const size_t info_size = std::min<size_t>(size_t{data[1]} * 4, rest.size() - 1);
      kestrane::TBitmap bitmap;
      kestrane::DecodeDib(rest.substr(1, info_size), rest.substr(1 + info_size), bitmap);
    }
  }
  return 0;
}
