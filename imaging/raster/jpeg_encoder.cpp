#include "imaging/raster/jpeg_encoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/raster/jpeg_error_manager.h"
#include "platform/screen_depth.h"

namespace kestrane {

namespace {

// Recorded once when the library is loaded.
const bool kScreenHasFewColours = [] {
  const TScreenDepth depth = ScreenDepth();
  return depth.bits_per_pixel * depth.planes <= 8;
}();

// The destination: the library's buffer is flushed into a byte string whenever it fills.
struct TJPEGDestination {
  jpeg_destination_mgr pub;  // first, as above
  std::string* out;
  JOCTET buffer[4096];
};

bool AppendFlushed(TJPEGDestination* dest, size_t count) {
  // Called from inside libjpeg: nothing may propagate through its frames, so the two failures
  // an append can raise are caught here, without allocating, and answered as false.
  try {
    dest->out->append(reinterpret_cast<const char*>(dest->buffer), count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

void DestInit(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJPEGDestination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = sizeof dest->buffer;
}

boolean DestEmpty(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJPEGDestination*>(cinfo->dest);
  // The library hands over the whole buffer here, whatever free_in_buffer says.
  if (!AppendFlushed(dest, sizeof dest->buffer)) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = sizeof dest->buffer;
  return TRUE;
}

void DestTerm(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJPEGDestination*>(cinfo->dest);
  if (!AppendFlushed(dest, sizeof dest->buffer - dest->pub.free_in_buffer)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

struct TJPEGJob {
  const TBitmap* bitmap;  // Bits24, consistent
  uint8_t* row;           // Width * 3 bytes
  std::string* out;
  int quality;
  bool grayscale;
};

// Runs the library over the rows. Only plain data lives in this frame, so the error exit may
// jump back into it. False when the library reported an error.
bool RunLibrary(const TJPEGJob& job) {
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  TJPEGErrorManager err;
  TJPEGDestination dest;
  std::memset(&dest, 0, sizeof dest);

  cinfo.err = UseJPEGErrorManager(err);

  if (setjmp(err.jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);

  dest.out = job.out;
  dest.pub.init_destination = DestInit;
  dest.pub.empty_output_buffer = DestEmpty;
  dest.pub.term_destination = DestTerm;
  cinfo.dest = &dest.pub;

  const TBitmap& bitmap = *job.bitmap;
  cinfo.image_width = static_cast<JDIMENSION>(bitmap.width);
  cinfo.image_height = static_cast<JDIMENSION>(bitmap.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, job.quality, TRUE);
  if (job.grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);

  jpeg_start_compress(&cinfo, TRUE);
  JSAMPROW rows[1] = {job.row};
  while (cinfo.next_scanline < cinfo.image_height) {
    // The bitmap's pixels are blue, green, red; the library reads red, green, blue.
    const uint8_t* source = bitmap.ScanLine(static_cast<int32_t>(cinfo.next_scanline));
    uint8_t* target = job.row;
    for (int32_t x = 0; x < bitmap.width; ++x, source += 3, target += 3) {
      target[0] = source[2];
      target[1] = source[1];
      target[2] = source[0];
    }
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Whether the bitmap's pixel data covers its size in a readable format.
bool HasConsistentPixels(const TBitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return false;
  if (static_cast<int64_t>(bitmap.width) * bitmap.height > kMaxBitmapPixels) return false;
  if (bitmap.BitsPerPixel() == 0) return false;
  if (bitmap.format == TPixelFormat::Custom && bitmap.custom_bits != 16 && bitmap.custom_bits != 32) return false;
  return static_cast<int64_t>(bitmap.bits.size()) >= bitmap.RowBytes() * bitmap.height;
}

}  // namespace

bool JPEGScreenHasFewColours() { return kScreenHasFewColours; }

TPDFJPEGImage::TPDFJPEGImage() : compressed_data_(std::make_shared<TJPEGData>()) {}

TPDFJPEGImage::~TPDFJPEGImage() = default;

void TPDFJPEGImage::Assign(const TBitmap& source) {
  compressed_data_ = std::make_shared<TJPEGData>();
  source_bitmap_ = std::make_unique<TBitmap>(source);
}

void TPDFJPEGImage::Assign(const TPDFJPEGImage& source) {
  if (&source == this) return;
  compressed_data_ = source.compressed_data_;
  source_bitmap_.reset();
}

void TPDFJPEGImage::SetCompressionQuality(int value) {
  compression_quality_ = static_cast<uint8_t>(std::clamp(value, 1, 100));
}

void TPDFJPEGImage::Compress() {
  auto data = std::make_shared<TJPEGData>();
  data->jpeg_stream = std::make_unique<TMemoryStream>();
  const TBitmap* source = source_bitmap_.get();
  if (source == nullptr || source->width == 0 || source->height == 0) {
    compressed_data_ = std::move(data);  // nothing to compress: an empty file
    return;
  }
  if (!HasConsistentPixels(*source)) throw EJPEGError("bitmap has no usable pixels");

  std::string file;
  try {
    TBitmap pixels = *source;
    if (!pixels.ConvertTo24Bits()) throw EJPEGError("bitmap cannot be converted to 24 bits");
    std::vector<uint8_t> row(static_cast<size_t>(pixels.width) * 3);
    const TJPEGJob job{&pixels, row.data(), &file, compression_quality_, grayscale_output_};
    if (!RunLibrary(job)) throw EJPEGError("JPEG compression failed");
  } catch (const std::bad_alloc&) {
    // Kept: this class reports every compression failure as its own EJPEGError.
    throw EJPEGError("out of memory while compressing");
  }
  data->jpeg_width = source->width;
  data->jpeg_height = source->height;
  data->jpeg_grayscale = grayscale_output_;
  data->jpeg_stream = std::make_unique<TMemoryStream>(std::move(file));
  compressed_data_ = std::move(data);
}

void TPDFJPEGImage::SaveToStream(TStream& stream) {
  if (!compressed_data_->jpeg_stream) Compress();
  const std::string& file = compressed_data_->jpeg_stream->Data();
  if (file.empty()) return;
  if (stream.Write(file.data(), static_cast<int64_t>(file.size())) != static_cast<int64_t>(file.size()))
    throw EJPEGError("JPEG data could not be written");
}

bool EncodeBitmapAsJPEG(const TBitmap& bitmap, std::string& out, int quality, bool grayscale) {
  out.clear();
  const Failure failure = CatchInputFailure([&] {
    TPDFJPEGImage image;
    image.SetCompressionQuality(quality);
    image.SetGrayscaleOutput(grayscale);
    image.Assign(bitmap);
    TMemoryStream stream;
    image.SaveToStream(stream);
    out = stream.TakeData();
  });
  if (failure) out.clear();
  return !out.empty();
}

}  // namespace kestrane
