#include "firstpass/image_page_counter.h"

#include <cstdint>

#include "engine/errors.h"
#include "engine/file_stream.h"
#include "imaging/raster/dib_decoder.h"
#include "imaging/raster/image_type.h"
#include "imaging/raster/jpeg_image.h"
#include "imaging/raster/png_reader.h"
#include "imaging/raster/tiff_reader.h"
#include "platform/file_system.h"

namespace kestrane {

namespace {

// Whether a BMP file loads as a bitmap, through the same decoder the conversion uses.
bool BmpLoads(const std::string& d) {
  TBitmap bitmap;
  return DecodeBmpFile(d, bitmap);
}

// Whether a PNG file decodes, through the same reader the conversion uses.
bool PngLoads(const std::string& d) {
  TPNGReader reader;
  reader.LoadFromBytes(d, 0);
  return reader.Usable();
}

int CountPagesOf(const std::string& path) {
  if (!platform::IsRegularFile(path)) return 0;
  TFileStream stream(platform::OpenExistingFile(path, platform::FileAccess::Read));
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
      return PngLoads(data) ? 1 : 0;
    default: {
      TTiffReader tiff;
      tiff.LoadFromString(std::move(data));
      return tiff.page_count;
    }
  }
}

}  // namespace

int CountImagePages(const std::string& path) {
  int count = 0;
  if (CatchInputFailure([&] { count = CountPagesOf(path); })) return 0;
  return count;
}

}  // namespace kestrane
