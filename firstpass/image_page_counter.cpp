#include "firstpass/image_page_counter.h"

#include <cstdint>

#include "firstpass/squad_file_stream.h"
#include "imaging/dib_decoder.h"
#include "imaging/image_type.h"
#include "imaging/jpeg_image.h"
#include "imaging/tiff_reader.h"
#include "platform/file_system.h"

namespace kestrane {

namespace {

uint32_t BigLong(const std::string& d, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(d[at + i]);
  return value;
}

// Whether a BMP file loads as a bitmap, through the same decoder the conversion uses.
bool BmpLoads(const std::string& d) {
  TBitmap bitmap;
  return DecodeBmpFile(d, bitmap);
}

// A PNG whose header chunk comes first and gives a positive width and height.
bool PngHasSize(const std::string& d) {
  if (d.size() < 8 + 8 + 13 || BigLong(d, 8) != 13 || d.compare(12, 4, "IHDR") != 0) return false;
  const uint32_t width = BigLong(d, 16), height = BigLong(d, 20);
  return width > 0 && height > 0 && width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu;
}

}  // namespace

int CountImagePages(const std::string& path) {
  try {
    if (!platform::IsRegularFile(path)) return 0;
    firstpass::TSquadFileStream stream(platform::OpenExistingFile(path, platform::FileAccess::Read), true);
    const int format = DetectImageFormat(stream);
    if (format == kImageGif) return 1;  // the frames of an animated GIF are not counted
    if (format != kImageJpeg && format != kImageBmp && format != kImageTiff && format != kImagePng) return 0;
    std::string data;
    if (!ReadImageStream(stream, data)) return 0;
    switch (format) {
      case kImageJpeg: {
        TJPEGHeaderInfo info;
        return ParseJPEGHeader(data, info) ? 1 : 0;
      }
      case kImageBmp:
        return BmpLoads(data) ? 1 : 0;
      case kImagePng:
        return PngHasSize(data) ? 1 : 0;
      default: {
        TPDFTIFF tiff;
        tiff.LoadFromString(std::move(data));
        return tiff.PageCount;
      }
    }
  } catch (...) {
    return 0;
  }
}

}  // namespace kestrane
