#include "imaging/gdiplus/gdiplus_raster.h"

#include <algorithm>
#include <memory>
#include <string>

#include "codecs/flate.h"
#include "engine/pdf_image.h"
#include "imaging/raster/bitmap_samples.h"
#include "imaging/raster/tiff_reader.h"

namespace kestrane {

TGDIPlusSettings ConversionGDIPlusSettings() {
  TGDIPlusSettings settings;
  settings.high_quality = settings.option2 = settings.option3 = true;
  return settings;
}

namespace {

// The picture is drawn band by band into a bitmap of this many rows, each band compressed at
// once, so that the drawn picture is never held whole.
constexpr int32_t kBandRows = 64;

// The rows of a band, turned from blue, green, red into red, green, blue, into the compressor.
void CompressBandRows(const TBitmap& band, int32_t rows, TDeflater& deflater) {
  std::string row(static_cast<size_t>(band.width) * 3, '\0');
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* source = band.ScanLine(y);
    for (size_t x = 0; x < row.size(); x += 3) {
      row[x] = static_cast<char>(source[x + 2]);
      row[x + 1] = static_cast<char>(source[x + 1]);
      row[x + 2] = static_cast<char>(source[x]);
    }
    deflater.Add(row);
  }
}

// Draws the picture band by band into the compressor; false when GDI+ fails a band.
bool CompressDrawnPicture(TGdiplusRenderer& renderer, TBitmap& band, int32_t width, int32_t height,
                          TDeflater& deflater) {
  for (int32_t top = 0; top < height; top += band.height) {
    band.bits.assign(band.bits.size(), '\xFF');
    if (!renderer.DrawLoadedImage(0, -static_cast<double>(top), width, height)) return false;
    CompressBandRows(band, std::min(band.height, height - top), deflater);
  }
  return true;
}

void CompressWhitePicture(int32_t width, int32_t height, TDeflater& deflater) {
  const std::string row(static_cast<size_t>(width) * 3, '\xFF');
  for (int32_t y = 0; y < height; ++y) deflater.Add(row);
}

}  // namespace

bool LoadTIFFThroughGDIPlus(TPDFImage& image, TStream& stream, const TGDIPlusSettings& settings) {
  int32_t width = 0, height = 0;
  {
    TTiffReader tiff;
    stream.Seek(0, SeekOrigin::Begin);
    if (!tiff.LoadFromStream(stream)) return false;
    TTIFFPage first;
    if (!tiff.GetPage(1, first)) return false;
    width = first.width;
    height = first.height;
  }
  // A picture without pixels would make an image XObject without samples.
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxBitmapPixels || !image.structure) return false;
  TBitmap band;
  band.width = width;
  band.height = std::min(kBandRows, height);
  band.format = TPixelFormat::Bits24;
  if (!band.Allocate()) return false;

  TGDIPlusSettings all_on = settings;
  all_on.high_quality = all_on.option2 = all_on.option3 = true;
  std::string samples;
  bool undecodable = false;
  const Failure failure = CatchInputFailure([&] {
    TGdiplusRenderer renderer;
    renderer.BeginPaint(band, all_on);
    stream.Seek(0, SeekOrigin::Begin);
    // GDI+ decodes the picture as the bands need it. A picture that cannot be decoded, at
    // loading or in any band, stays white; without GDI+ it stays white as well, by design,
    // and is not reported as unreadable.
    const bool drawing = renderer.Mode() == TGdiplusRenderer::kGDIPlus;
    undecodable = drawing && !renderer.LoadImageStream(stream);
    auto deflater = std::make_unique<TDeflater>();
    if (undecodable || !CompressDrawnPicture(renderer, band, width, height, *deflater)) {
      undecodable = drawing;
      deflater = std::make_unique<TDeflater>();
      CompressWhitePicture(width, height, *deflater);
    }
    samples = deflater->Finish();
  });
  if (failure) return false;
  TSampleLayout layout;
  layout.width = width;
  layout.height = height;
  layout.compressed = true;
  StoreImageSamples(image, layout, std::move(samples));
  if (undecodable) image.unreadable_reason = {FailureKind::Malformed, "TIFF picture could not be drawn"};
  return true;
}

}  // namespace kestrane
