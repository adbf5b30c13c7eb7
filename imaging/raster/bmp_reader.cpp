#include "imaging/raster/bmp_reader.h"

#include <algorithm>
#include <string>

#include "engine/errors.h"
#include "imaging/raster/bitmap_samples.h"
#include "imaging/raster/dib_decoder.h"
#include "imaging/raster/image_type.h"

namespace kestrane {

namespace {

// Rows are read from the file in bands of about this many bytes.
constexpr int64_t kBandBytes = int64_t{1} << 20;

// Reads `size` bytes at `offset` of the stream into `target`; raises when they are not there.
void ReadAt(TStream& stream, int64_t offset, char* target, int64_t size) {
  if (stream.Seek(offset, SeekOrigin::Begin) != offset) throw EOSError("the file cannot be read");
  for (int64_t done = 0; done < size;) {
    const int64_t got = stream.Read(target + done, size - done);
    if (got <= 0) throw EOSError("the file cannot be read");
    done += got;
  }
}

// Hands out the rows of an uncompressed BMP file from the top, reading a band of them at a time,
// so that neither the file nor the decoded picture is ever held whole.
class TBmpRowReader {
 public:
  TBmpRowReader(TStream& stream, const TBmpLayout& layout)
      : stream_(stream), layout_(layout), stride_(layout.shape.RowBytes()),
        band_rows_(static_cast<int32_t>(std::clamp<int64_t>(kBandBytes / stride_, 1, layout.shape.height))),
        band_(static_cast<size_t>(stride_ * band_rows_), '\0') {}

  const uint8_t* Row(int32_t y) {
    if (y < first_ || y >= first_ + rows_) ReadBand(y);
    // A bottom-up file holds the band's rows in reverse order.
    const int64_t index = layout_.top_down ? y - first_ : first_ + rows_ - 1 - y;
    return reinterpret_cast<const uint8_t*>(band_.data()) + index * stride_;
  }

 private:
  // Reads the rows y … y + rows_ − 1 from the top, which lie one after the other in the file.
  void ReadBand(int32_t y) {
    const int32_t height = layout_.shape.height;
    first_ = y;
    rows_ = std::min(band_rows_, height - y);
    const int64_t first_stored = layout_.top_down ? y : int64_t{height} - y - rows_;
    ReadAt(stream_, layout_.pixel_offset + first_stored * stride_, band_.data(), stride_ * rows_);
  }

  TStream& stream_;
  const TBmpLayout& layout_;
  const int64_t stride_;
  const int32_t band_rows_;
  std::string band_;
  int32_t first_ = 0;
  int32_t rows_ = 0;
};

// The whole file decoded at once: run-length bitmaps, whose rows cannot be found one by one.
bool ReadWholeBmp(TPDFImage& image, TStream& stream, Failure* why) {
  std::string data;
  if (!ReadImageBytes(stream, data, why)) return false;
  TBitmap bitmap;
  if (!DecodeBmpFile(data, bitmap, why)) return false;
  data = std::string();
  return LoadFromBitmap(image, bitmap, nullptr, false);
}

}  // namespace

bool ReadBmp(TPDFImage& image, TStream& stream, int, Failure* why) {
  bool loaded = false;
  Failure failure = CatchInputFailure([&] {
    const int64_t size = stream.Seek(0, SeekOrigin::End);
    if (size < 0 || size > kMaxImageFileBytes) {
      Refuse(why, UnreadableFile());
      return;
    }
    std::string head(static_cast<size_t>(std::min(size, kBmpHeadBytes)), '\0');
    ReadAt(stream, 0, head.data(), static_cast<int64_t>(head.size()));
    TBmpLayout layout;
    if (!ReadBmpLayout(head, size, layout, why)) return;
    if (layout.run_length) {
      loaded = ReadWholeBmp(image, stream, why);
      return;
    }
    TBmpRowReader rows(stream, layout);
    loaded = LoadFromRows(image, layout.shape, [&rows](int32_t y) { return rows.Row(y); }, nullptr, false, why);
  });
  if (failure) return Refuse(why, std::move(failure));
  return loaded;
}

}  // namespace kestrane
