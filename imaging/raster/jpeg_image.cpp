#include "imaging/raster/jpeg_image.h"

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/exif_resolution.h"
#include "imaging/raster/jpeg_data_end.h"
#include "imaging/raster/jpeg_header_check.h"
#include "imaging/raster/image_type.h"

namespace kestrane {

namespace {

// Reads the file's bytes front to back; every read is checked against the end.
class TJpegCursor {
 public:
  explicit TJpegCursor(const std::string& data) : data_(data) {}

  bool Byte(uint32_t& value) {
    if (position_ >= data_.size()) return false;
    value = static_cast<uint8_t>(data_[position_++]);
    return true;
  }
  bool Word(uint32_t& value) {
    uint32_t high = 0, low = 0;
    if (!Byte(high) || !Byte(low)) return false;
    value = high << 8 | low;
    return true;
  }
  // The body of a segment whose 16-bit length was just read; false when the length is below 2
  // or the body reaches past the end of the data. The cursor moves behind the segment.
  bool Segment(uint32_t length, size_t& start, size_t& size) {
    if (length < 2) return false;
    size = length - 2;
    if (size > data_.size() - position_) return false;
    start = position_;
    position_ += size;
    return true;
  }
  size_t Position() const { return position_; }

 private:
  const std::string& data_;
  size_t position_ = 0;
};

uint32_t BigWord(const std::string& data, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(data[at])) << 8 | static_cast<uint8_t>(data[at + 1]);
}

// Frames larger than this in either direction are refused by libjpeg, and so by PDF readers.
constexpr int32_t kMaxReadableSide = 65500;

bool IsStandalone(uint32_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

void ReadApplication(const std::string& data, uint32_t marker, size_t start, size_t size, TJPEGHeaderInfo& info) {
  if (size < 5) return;
  if (marker == 0xE0 && data.compare(start, 5, std::string("JFIF\0", 5)) == 0) {
    if (size < 12) return;  // version, units and both densities must lie in the segment
    info.density_unit = static_cast<uint8_t>(data[start + 7]);
    info.x_density = static_cast<int32_t>(BigWord(data, start + 8));
    info.y_density = static_cast<int32_t>(BigWord(data, start + 10));
  } else if (marker == 0xE1 && data.compare(start, 5, std::string("Exif\0", 5)) == 0) {
    const std::string tiff = size > 6 ? data.substr(start + 6, size - 6) : std::string();
    const TExifResolution resolution = ReadExifResolution(tiff);
    info.density_unit = 1;
    info.x_density = resolution.x;
    info.y_density = resolution.y;
  }
}

// Huffman and quantisation tables in front of the first scan go into `decoder`. What decoders
// refuse in them (a table slot that does not exist, tables that do not fill their segment)
// libjpeg's header reader refuses too (JPEGHeaderReadable).
void ReadTables(const std::string& data, uint32_t marker, size_t start, size_t size, TJPEGDecoderState& decoder) {
  if (marker == 0xC4 || marker == 0xDB) decoder.ReadSegment(static_cast<uint8_t>(marker), data, start, size);
}

// After the frame header: the segments up to the first scan, and the scan header itself, lie
// inside the data. What follows the scan header may end early or lack its end-of-image marker:
// readers show such a picture as far as its data goes. The tables on the way go into `decoder`;
// the scan header's body is `scan_size` bytes at `scan`.
bool HasScan(const std::string& data, TJpegCursor& cursor, TJPEGDecoderState& decoder, size_t& scan,
             size_t& scan_size) {
  uint32_t marker = 0;
  for (;;) {
    if (!cursor.Byte(marker) || marker != 0xFF) return false;
    do {
      if (!cursor.Byte(marker)) return false;
    } while (marker == 0xFF);
    if (IsStandalone(marker)) continue;
    if (marker == 0xD8 || marker == 0xD9) return false;
    uint32_t length = 0;
    if (!cursor.Word(length) || !cursor.Segment(length, scan, scan_size)) return false;
    if (marker == 0xDA) return true;
    ReadTables(data, marker, scan, scan_size, decoder);
  }
}

// Checks the frame header of `size` bytes at `start` (marker C0 to C3) and what follows it up to
// the first scan; fills info on success.
bool ReadFrame(const std::string& data, uint32_t marker, size_t start, size_t size, TJpegCursor& cursor,
               TJPEGHeaderInfo& info, Failure* why) {
  if (size < 6) return Refuse(why, FailureKind::Malformed, "JPEG frame header too short");
  info.frame_marker = static_cast<int32_t>(marker);
  info.precision = static_cast<uint8_t>(data[start]);
  const int32_t height = static_cast<int32_t>(BigWord(data, start + 1));
  const int32_t width = static_cast<int32_t>(BigWord(data, start + 3));
  info.components = static_cast<uint8_t>(data[start + 5]);
  if (size < 6 + 3 * static_cast<size_t>(info.components))
    return Refuse(why, FailureKind::Malformed, "JPEG frame header too short");
  const std::string extent = std::to_string(width) + " x " + std::to_string(height);
  // Lossless frames and samples of other than 8 bits cannot be decoded by PDF readers.
  if (marker == 0xC3) return Refuse(why, FailureKind::Unsupported, "lossless JPEG frames are not supported");
  if (info.precision != 8)
    return Refuse(why, FailureKind::Unsupported, "unsupported JPEG sample precision " + std::to_string(info.precision));
  if (width == 0 || height == 0) return Refuse(why, FailureKind::Malformed, "JPEG frame size " + extent + " has no samples");
  if (info.components != 1 && info.components != 3 && info.components != 4)
    return Refuse(why, FailureKind::Unsupported, "unsupported JPEG component count " + std::to_string(info.components));
  if (width > kMaxReadableSide || height > kMaxReadableSide)
    return Refuse(why, FailureKind::TooLarge, "JPEG frame too large (" + extent + ")");
  info.decoder.ReadFrame(data, static_cast<uint8_t>(marker), start, size);
  size_t scan = 0, scan_size = 0;
  if (!HasScan(data, cursor, info.decoder, scan, scan_size))
    return Refuse(why, FailureKind::Truncated, "JPEG truncated or broken before the first scan");
  if (!JPEGHeaderReadable(data)) return Refuse(why, FailureKind::Malformed, "JPEG tables refused by the decoder");
  // What libjpeg checks only when decoding starts: the tables the first scan needs.
  if (!info.decoder.StartScan(data, scan, scan_size))
    return Refuse(why, FailureKind::Malformed, "JPEG first scan refused by decoders when they start");
  info.width = width;
  info.height = height;
  info.scan_data = cursor.Position();
  return true;
}

bool ScanHeader(const std::string& data, TJPEGHeaderInfo& info, Failure* why) {
  TJpegCursor cursor(data);
  uint32_t marker = 0;
  if (data.size() < 2 || static_cast<uint8_t>(data[0]) != 0xFF || static_cast<uint8_t>(data[1]) != 0xD8)
    return Refuse(why, FailureKind::UnknownFormat, "no JPEG start-of-image marker");
  const Failure no_frame{FailureKind::Truncated, "JPEG has no frame header before its data ends"};
  cursor.Byte(marker);
  cursor.Byte(marker);
  if (!cursor.Byte(marker) || marker != 0xFF) return Refuse(why, no_frame);
  while (marker == 0xFF) {
    if (!cursor.Byte(marker)) return Refuse(why, no_frame);
    if (marker == 0xFF) continue;  // fill byte
    if (IsStandalone(marker)) {
      if (!cursor.Byte(marker)) return Refuse(why, no_frame);
      continue;
    }
    if (marker == 0xD8 || marker == 0xD9)  // no frame before the image ends
      return Refuse(why, FailureKind::Malformed, "JPEG image ends before a frame header");
    uint32_t length = 0;
    size_t start = 0, size = 0;
    if (!cursor.Word(length) || !cursor.Segment(length, start, size)) return Refuse(why, no_frame);
    if (marker >= 0xC0 && marker <= 0xC3) return ReadFrame(data, marker, start, size, cursor, info, why);
    if (marker == 0xE0 || marker == 0xE1) ReadApplication(data, marker, start, size, info);
    ReadTables(data, marker, start, size, info.decoder);
    if (!cursor.Byte(marker)) return Refuse(why, no_frame);
  }
  return Refuse(why, no_frame);
}

}  // namespace

bool ParseJPEGHeader(const std::string& data, TJPEGHeaderInfo& info, Failure* why) {
  info = TJPEGHeaderInfo();
  if (ScanHeader(data, info, why)) return true;
  info.width = 0;
  info.height = 0;
  return false;
}

bool ReadJPEGHeader(TStream& stream, TJPEGHeaderInfo& info) {
  info = TJPEGHeaderInfo();
  std::string data;
  if (!ReadImageStream(stream, data)) return false;
  return ParseJPEGHeader(data, info);
}

bool JPEGHasEndOfImage(const std::string& data, const TJPEGHeaderInfo& info) {
  return FindJPEGDataEnd(data, info.scan_data, info.decoder).has_end_of_image;
}

bool LoadJPEG(TPDFImage& image, std::string data, Failure* why) {
  TJPEGHeaderInfo info;
  if (!image.structure || !ParseJPEGHeader(data, info, why)) return false;
  const TJPEGDataEnd end = FindJPEGDataEnd(data, info.scan_data, info.decoder);
  if (!end.has_end_of_image) {
    image.unreadable_reason =
        end.damaged ? Failure{FailureKind::Malformed, "JPEG segment refused by decoders behind the first scan"}
                    : Failure{FailureKind::Truncated, "JPEG data end without an end-of-image marker"};
    // The part that is there goes on as a whole file: readers draw it up to the end marker
    // instead of reporting a stream that cannot be decoded. A segment cut short (a later scan's
    // header, a table between scans) is left out, as the marker cannot stand inside it, and so
    // is everything from a segment that decoders refuse on; compressed data cut short are kept.
    data.resize(end.complete_size);
    data.append("\xFF\xD9", 2);
  }
  image.image_type = TPDFImage::kJpeg;
  image.resolution_units = info.density_unit + 1;
  image.horizontal_resolution = static_cast<uint32_t>(info.x_density);
  image.vertical_resolution = static_cast<uint32_t>(info.y_density);
  image.width = info.width;
  image.height = info.height;

  TPDFStructure& store = *image.structure;
  TPDFStream* stream = store.NewStream(std::move(data));
  TPDFDictionary* dictionary = stream->Dictionary();
  dictionary->SetValue("Type", store.NewName("XObject"));
  dictionary->SetValue("Subtype", store.NewName("Image"));
  dictionary->SetValue("Width", store.NewNumeric(info.width));
  dictionary->SetValue("Height", store.NewNumeric(info.height));
  const char* colour_space = info.components == 1 ? "DeviceGray" : info.components == 4 ? "DeviceCMYK" : "DeviceRGB";
  dictionary->SetValue("ColorSpace", store.NewName(colour_space));
  // Four-component JPEG files are written with inverted (Adobe) CMYK values.
  if (info.components == 4) dictionary->SetValue("Decode", store.NewIntegerArray({1, 0, 1, 0, 1, 0, 1, 0}));
  dictionary->SetValue("BitsPerComponent", store.NewNumeric(8));
  dictionary->SetValue("Filter", store.NewName("DCTDecode"));
  image.RegisterStream(stream);
  return true;
}

bool LoadJPEG(TPDFImage& image, TStream& stream) {
  std::string data;
  if (!ReadImageStream(stream, data)) return false;
  return LoadJPEG(image, std::move(data));
}

}  // namespace kestrane
