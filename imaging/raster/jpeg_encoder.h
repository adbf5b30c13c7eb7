// Bitmaps as baseline JPEG files in memory. TPDFJPEGImage takes a copy of a bitmap, compresses
// it once with libjpeg (quality 90 with baseline quantisation tables by default) into a memory
// stream of its own, and copies that file into a caller's stream on every SaveToStream. The
// library's errors never end the process: they come back as EJPEGError out of SaveToStream, and
// the caller's stream receives nothing from a call that failed.
#pragma once

#include <cstdint>
#include <memory>
#include "engine/errors.h"
#include <string>

#include "engine/stream.h"
#include "imaging/raster/bitmap.h"

namespace kestrane {

// The compressed form: shared between encoder objects that were assigned from each other.
struct TJPEGData {
  std::unique_ptr<TMemoryStream> jpeg_stream;  // the complete JPEG file; null until compressed
  int32_t jpeg_height = 0;
  int32_t jpeg_width = 0;
  bool jpeg_grayscale = false;  // the file holds one grey component
};

class TPDFJPEGImage {
 public:
  static constexpr uint8_t kDefaultQuality = 90;

  TPDFJPEGImage();
  ~TPDFJPEGImage();
  TPDFJPEGImage(const TPDFJPEGImage&) = delete;
  TPDFJPEGImage& operator=(const TPDFJPEGImage&) = delete;

  // Drops the compressed form and keeps a copy of the bitmap to compress.
  void Assign(const TBitmap& source);
  // Shares the other encoder's compressed form (and forgets any bitmap of its own).
  void Assign(const TPDFJPEGImage& source);

  // Compresses when there is no compressed form yet, then writes the whole JPEG file at the
  // stream's position. A bitmap of 0 width or height writes nothing. Raises EJPEGError when
  // the bitmap cannot be compressed (broken pixel data, above kMaxBitmapPixels, beyond the
  // library's size limit, out of memory); the stream is then left as it was.
  void SaveToStream(TStream& stream);
  // Builds a new compressed form from the bitmap; raises EJPEGError as SaveToStream does.
  void Compress();

  bool GrayscaleOutput() const { return grayscale_output_; }
  void SetGrayscaleOutput(bool value) { grayscale_output_ = value; }
  uint8_t CompressionQuality() const { return compression_quality_; }
  // Clamped to 1 ... 100.
  void SetCompressionQuality(int value);
  // The current compressed form (never null).
  std::shared_ptr<const TJPEGData> CompressedData() const { return compressed_data_; }

 private:
  std::shared_ptr<TJPEGData> compressed_data_;
  std::unique_ptr<TBitmap> source_bitmap_;
  bool grayscale_output_ = false;
  uint8_t compression_quality_ = kDefaultQuality;
};

// The whole JPEG file of a bitmap at the given quality with baseline tables: false (and `out`
// empty) when it cannot be compressed or the bitmap has no pixels.
bool EncodeBitmapAsJPEG(const TBitmap& bitmap, std::string& out, int quality = TPDFJPEGImage::kDefaultQuality,
                        bool grayscale = false);

// Whether the screen had 8 bits a pixel or fewer when the library was loaded: the default
// colour depth for decoding JPEG files through this class family.
bool JPEGScreenHasFewColours();

}  // namespace kestrane
