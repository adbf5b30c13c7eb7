#include "firstpass/image_page_counter.h"

#include <cstdint>

#include "firstpass/squad_file_stream.h"
#include "imaging/image_type.h"
#include "imaging/jpeg_image.h"
#include "imaging/tiff_reader.h"
#include "platform/file_system.h"

namespace kestrane {

namespace {

uint32_t LittleWord(const std::string& d, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8;
}
uint32_t LittleLong(const std::string& d, size_t at) { return LittleWord(d, at) | LittleWord(d, at + 2) << 16; }
uint32_t BigLong(const std::string& d, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(d[at + i]);
  return value;
}

// Whether a BMP file can be loaded as a bitmap: a core or info header with a positive width, a
// non-zero height, one plane, a usual bit depth and compression, at most 2^28 pixels, and the
// pixel data starting inside the file (and, uncompressed, complete).
bool BmpLoads(const std::string& d) {
  if (d.size() < 26) return false;
  const uint32_t pixels_at = LittleLong(d, 10);
  const uint32_t header = LittleLong(d, 14);
  int64_t width = 0, height = 0;
  uint32_t planes = 0, bits = 0, compression = 0;
  if (header == 12) {
    width = LittleWord(d, 18);
    height = LittleWord(d, 20);
    planes = LittleWord(d, 22);
    bits = LittleWord(d, 24);
  } else if (header >= 40 && d.size() >= 14 + 40) {
    width = static_cast<int32_t>(LittleLong(d, 18));
    height = static_cast<int32_t>(LittleLong(d, 22));
    planes = LittleWord(d, 26);
    bits = LittleWord(d, 28);
    compression = LittleLong(d, 30);
  } else {
    return false;
  }
  if (height < 0) height = -height;
  if (width <= 0 || height == 0 || planes != 1 || width * height > TPDFTIFF::kMaxPixels) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
  if (compression != 0 && compression != 3 && !rle) return false;
  if (pixels_at >= d.size()) return false;
  if (rle) return true;
  const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  return stride * uint64_t(height) <= d.size() - pixels_at;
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
