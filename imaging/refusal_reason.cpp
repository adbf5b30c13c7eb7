#include "imaging/refusal_reason.h"

#include <cstdint>
#include <cstdlib>

#include "imaging/raster/bitmap.h"
#include "imaging/raster/image_type.h"
#include "imaging/raster/jpeg_image.h"

namespace kestrane {

namespace {

const char* FormatName(int format) {
  switch (format) {
    case kImageJpeg: return "JPEG";
    case kImageBmp: return "BMP";
    case kImageTiff: return "TIFF";
    case kImagePng: return "PNG";
    case kImagePlaceableWmf: return "WMF";
    case kImageEmf: return "EMF";
    case kImageGif: return "GIF";
    default: return "image";
  }
}

int64_t LittleEndian(const std::string& data, size_t at, int bytes) {
  int64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(data[at + i]);
  return value;
}

Failure JpegReason(const std::string& data) {
  TJPEGHeaderInfo info;
  if (ParseJPEGHeader(data, info)) return {FailureKind::Malformed, "JPEG data could not be read"};
  if (info.FrameMarker == 0) return {FailureKind::Truncated, "JPEG has no frame header before its data ends"};
  if (info.Precision != 8)
    return {FailureKind::Unsupported, "unsupported JPEG sample precision " + std::to_string(info.Precision)};
  return {FailureKind::Truncated, "JPEG truncated or broken before the first scan"};
}

// The bitmap size of a BMP file with a Windows (40 bytes or more) or OS/2 (12 bytes) header.
Failure BmpReason(const std::string& data) {
  if (data.size() < 14 + 12) return {FailureKind::Truncated, "BMP truncated before its header"};
  const int64_t header_size = LittleEndian(data, 14, 4);
  int64_t width = 0;
  int64_t height = 0;
  if (header_size == 12) {
    width = LittleEndian(data, 18, 2);
    height = LittleEndian(data, 20, 2);
  } else if (header_size >= 40 && data.size() >= 14 + 40) {
    width = static_cast<int32_t>(LittleEndian(data, 18, 4));
    height = std::abs(static_cast<int64_t>(static_cast<int32_t>(LittleEndian(data, 22, 4))));
  }
  if (width > 0 && height > 0 && width * height > kMaxBitmapPixels)
    return {FailureKind::TooLarge, "bitmap too large (" + std::to_string(width) + " x " + std::to_string(height) + ")"};
  return {FailureKind::Malformed, "BMP file could not be read"};
}

}  // namespace

Failure RefusalReason(int format, const std::string& data) {
  switch (format) {
    case kImageJpeg: return JpegReason(data);
    case kImageBmp: return BmpReason(data);
    default: return {FailureKind::Malformed, std::string(FormatName(format)) + " file could not be read"};
  }
}

}  // namespace kestrane
