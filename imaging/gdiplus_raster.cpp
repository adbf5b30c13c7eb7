/*
 * Builds a PDF image from a TIFF. The first page's header gives the size; a white 24-bit bitmap of
 * that size is allocated whole; TPDFPicasso draws the entire file into it; and LoadFromBitmap
 * stores the result with compression forced on. The stream is rewound before the header is read
 * and again before drawing. A picture that is not drawn leaves the bitmap white and is still
 * stored.
 */
#include "imaging/gdiplus_raster.h"

#include "engine/pdf_image.h"
#include "imaging/bitmap_samples.h"
#include "imaging/tiff_reader.h"

namespace kestrane {

TGDIPlusSettings ConversionGDIPlusSettings() {
  TGDIPlusSettings settings;
  settings.HighQuality = settings.Option2 = settings.Option3 = true;
  return settings;
}

bool LoadTIFFThroughGDIPlus(TPDFImage& image, TStream& stream, const TGDIPlusSettings& settings) {
  TBitmap bitmap;
  {
    TPDFTIFF tiff;
    stream.Seek(0, SeekOrigin::Begin);
    // A file that cannot be read as a TIFF, or has no first page, builds nothing.
    if (!tiff.LoadFromStream(stream)) return false;
    TTIFFPage first;
    if (!tiff.GetPage(1, first)) return false;
    bitmap.Width = first.Width;
    bitmap.Height = first.Height;
  }
  // A picture without pixels would make an image XObject without samples.
  if (bitmap.Width <= 0 || bitmap.Height <= 0) return false;
  bitmap.Format = TPixelFormat::Bits24;
  if (!bitmap.Allocate()) return false;
  // The bitmap is filled with 0xFF bytes so that anything left undrawn is white.
  bitmap.Bits.assign(bitmap.Bits.size(), '\xFF');

  TGDIPlusSettings all_on = settings;
  all_on.HighQuality = all_on.Option2 = all_on.Option3 = true;
  {
    TPDFPicasso picasso;
    picasso.BeginPaint(bitmap, all_on);
    stream.Seek(0, SeekOrigin::Begin);
    // DrawImageStream reports nothing, so a failed decode still goes on to build the white
    // picture.
    picasso.DrawImageStream(stream, 0, 0, bitmap.Width, bitmap.Height);
  }

  // Compression is forced on only for this load; the caller's setting is put back afterwards.
  const int32_t compress = image.CompressImages;
  image.CompressImages = 1;
  const bool built = LoadFromBitmap(image, bitmap, nullptr, false);
  image.CompressImages = compress;
  return built;
}

}  // namespace kestrane
