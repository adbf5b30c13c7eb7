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

bool LoadTIFFThroughGDIPlus(TPDFImage& image, TStream& stream, const TGDIPlusSettings& settings, Failure* why) {
  TTIFFPage first;
  {
    TTiffReader tiff;
    stream.Seek(0, SeekOrigin::Begin);
    tiff.LoadFromStream(stream);
    if (!tiff.GetPage(1, first))
      return Refuse(why, FailureKind::Malformed, tiff.valid ? "TIFF file has no image directory" : "TIFF header broken");
  }
  // A picture without pixels would make an image XObject without samples.
  if (Failure refused = CheckTiffPageSize(first)) return Refuse(why, std::move(refused));
  if (!image.structure) return false;
  const int32_t width = first.width, height = first.height;
  TBitmap band;
  band.width = width;
  band.height = std::min(kBandRows, height);
  band.format = TPixelFormat::Bits24;
  if (!band.Allocate()) return Refuse(why, FailureKind::TooLarge, "TIFF picture too large to draw");

  TGDIPlusSettings all_on = settings;
  all_on.high_quality = all_on.option2 = all_on.option3 = true;
  std::string samples;
  bool drawn = true;
  const Failure failure = CatchInputFailure([&] {
    TGdiplusRenderer renderer;
    renderer.BeginPaint(band, all_on);
    stream.Seek(0, SeekOrigin::Begin);
    TDeflater deflater;
    // Without GDI+ the picture stays white, by design. GDI+ decodes the picture as the bands
    // need it; a picture it cannot decode, at loading or in any band, is not drawn at all.
    if (renderer.Mode() != TGdiplusRenderer::kGDIPlus)
      CompressWhitePicture(width, height, deflater);
    else
      drawn = renderer.LoadImageStream(stream) && CompressDrawnPicture(renderer, band, width, height, deflater);
    if (drawn) samples = deflater.Finish();
  });
  if (failure) return Refuse(why, failure);
  if (!drawn) return Refuse(why, FailureKind::Malformed, "TIFF picture could not be drawn");
  TSampleLayout layout;
  layout.width = width;
  layout.height = height;
  layout.compressed = true;
  StoreImageSamples(image, layout, std::move(samples));
  return true;
}

}  // namespace kestrane
