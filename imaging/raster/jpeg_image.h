// JPEG files pass through unchanged: the marker segments in front of the first frame header
// give the pixel size, the colour components and the resolution, and the whole file becomes
// the data of an image XObject with /Filter /DCTDecode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/errors.h"
#include "engine/stream.h"
#include "imaging/raster/jpeg_decoder_state.h"

namespace kestrane {

class TPDFImage;

struct TJPEGHeaderInfo {
  int32_t width = 0;       // samples per line of the frame header
  int32_t height = 0;      // number of lines of the frame header
  int32_t components = 3;  // image components of the frame header
  int32_t x_density = 0;   // JFIF X density, or the Exif horizontal resolution in dots per inch
  int32_t y_density = 0;
  int32_t density_unit = -1;  // JFIF units (0 none, 1 per inch, 2 per centimetre), 1 for Exif
  int32_t frame_marker = 0;   // 0xC0 to 0xC3 of the frame header found, 0 when none
  int32_t precision = 0;      // sample precision of the frame header
  size_t scan_data = 0;       // where the first scan's compressed data begin, 0 when not found
  TJPEGDecoderState decoder;  // the frame and tables once the first scan has started
};

// Scans the file in `data`. Answers true when it is a JPEG that PDF readers can decode: a
// baseline, extended sequential or progressive frame of 8-bit samples, 1 to 65,500 samples in
// each direction and 1, 3 or 4 components, every segment up to and including the first scan
// header inside the data, tables that libjpeg's header reader accepts, and a first scan that
// decoders start (its components' quantisation tables and the Huffman tables it codes with
// defined and usable, TJPEGDecoderState). The scan's data may end early or lack the
// end-of-image marker. Otherwise answers false with width and height 0,
// and the reason in `why` when it is given ("unsupported JPEG sample precision 12", "JPEG
// truncated or broken before the first scan", ...).
bool ParseJPEGHeader(const std::string& data, TJPEGHeaderInfo& info, Failure* why = nullptr);

// ParseJPEGHeader on the whole stream.
bool ReadJPEGHeader(TStream& stream, TJPEGHeaderInfo& info);

// Whether the end-of-image marker (FF D9) follows the first scan's data where a marker can
// stand, with no segment that decoders refuse in front of it (FindJPEGDataEnd); `info` is what
// ParseJPEGHeader found. Bytes after it (camera trailers, padding) do not matter. Nothing is
// decoded.
bool JPEGHasEndOfImage(const std::string& data, const TJPEGHeaderInfo& info);

// Builds the image XObject from the whole file; false (and nothing built) when the file is not
// usable as ParseJPEGHeader says (which then gives the reason in `why` when it is given). A file
// whose data end without the end-of-image marker, or reach a segment that decoders refuse before
// it, is built all the same, as readers show the part that is there: closed with the marker
// behind its last whole segment or behind its compressed data cut short, and its
// unreadable_reason says that it is cut short or damaged.
bool LoadJPEG(TPDFImage& image, std::string data, Failure* why = nullptr);
bool LoadJPEG(TPDFImage& image, TStream& stream);

}  // namespace kestrane
