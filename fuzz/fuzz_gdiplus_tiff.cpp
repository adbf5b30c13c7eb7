// The GDI+ module (libkestrane_gdiplus.so, loaded at run time as the library loads it) on
// hostile TIFFs: its on-demand decoding, a strip or a row of tiles at a time, and its drawing.
// The first byte chooses what is done with the rest, the file:
//   bits 0-1: 0 the whole-file picture (TiffPage -1) drawn band by band into image samples;
//             1 the picture drawn once into a rectangle; 2 loaded once and drawn in bands of a
//             chosen height, optionally shifted; 3 drawn into a parallelogram, mirrored or upside
//             down (decoded a block at a time) or turned or slanted (decoded whole);
//   bit 2: high-quality (smooth) drawing for 1-3;
//   bits 3-7: the size of the bitmap drawn into for 1-3, the band height for 2 and, for 3, the
//             parallelogram (bits 3-4); bits 6-7 also add to the bitmap's height, and bit 6
//             shifts the bands of 2.
// Pictures above kMaxSourcePixels are left alone: they cost time in proportion to their size
// and tell nothing new.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/gdiplus/gdiplus_binding.h"
#include "imaging/gdiplus/gdiplus_raster.h"
#include "imaging/gdiplus/gdiplus_renderer.h"
#include "imaging/raster/tiff_reader.h"

namespace {

using namespace kestrane;

constexpr int64_t kMaxSourcePixels = int64_t{1} << 22;

using GetDimensionFn = GpStatus (*)(GpImage* image, REAL* width, REAL* height);

// Loads the module from where the build puts it (beside libkestrane.so), once.
bool ModuleReady() {
  static const bool ready = [] {
    SetGDIPlusFolderForTesting(KESTRANE_GDIPLUS_FOLDER);
    if (LoadGDIPlus("") == kGDIPlusReady) return true;
    std::abort();  // a fuzzer that cannot reach the module fuzzes nothing
  }();
  return ready;
}

// The size the module gives the picture; false when it does not open it.
bool ModuleSize(TStream& stream, int64_t& width, int64_t& height) {
  auto load = GDIPlusEntry<GdipLoadImageFromStreamFn>(kGdipLoadImageFromStream);
  auto dimension = GDIPlusEntry<GetDimensionFn>(kGdipGetImageDimension);
  auto dispose = GDIPlusEntry<GdipDisposeImageFn>(kGdipDisposeImage);
  TImageBytesStreamAdapter adapter(stream);
  GpImage* image = nullptr;
  if (load(adapter.Interface(), &image) != GpOk || !image) return false;
  REAL w = 0, h = 0;
  dimension(image, &w, &h);
  dispose(image);
  width = static_cast<int64_t>(w);
  height = static_cast<int64_t>(h);
  return true;
}

// The first page's size by the library's own TIFF reader (the whole-file picture's size).
bool ReaderSize(const std::string& file, int64_t& width, int64_t& height) {
  TTiffReader tiff;
  TMemoryStream stream(file);
  if (!tiff.LoadFromStream(stream)) return false;
  TTIFFPage first;
  if (!tiff.GetPage(1, first)) return false;
  width = first.width;
  height = first.height;
  return true;
}

void WholeFilePicture(const std::string& file) {
  int64_t width = 0, height = 0;
  if (ReaderSize(file, width, height) && width * height > kMaxSourcePixels) return;
  TPDFStructure store;
  TPDFImage image(&store, "Im");
  TMemoryStream stream(file);
  LoadTIFFThroughGDIPlus(image, stream, ConversionGDIPlusSettings());
}

void Drawn(const std::string& file, uint8_t choice) {
  const int mode = choice & 3;
  const int size = 1 + (choice >> 3) * 3;  // 1 .. 94 pixels
  TBitmap bitmap;
  bitmap.width = size;
  bitmap.height = size + (choice >> 6);
  bitmap.format = TPixelFormat::Bits24;
  if (!bitmap.Allocate()) return;
  TGDIPlusSettings settings;
  settings.high_quality = (choice & 4) != 0;
  TGdiplusRenderer renderer;
  renderer.BeginPaint(bitmap, settings);
  TMemoryStream stream(file);
  const double w = bitmap.width, h = bitmap.height;
  if (mode == 1) {
    renderer.DrawImageStream(stream, -0.5, 0.25, w + 1, h - 0.5);
  } else if (mode == 2) {
    // Bands as the whole-file picture draws them, the picture taller than the bitmap.
    if (!renderer.LoadImageStream(stream)) return;
    const int band = 1 + (choice >> 3) % 7;
    for (int top = 0; top < 3 * bitmap.height; top += band)
      if (!renderer.DrawLoadedImage((choice & 0x40) ? 0.5 : 0, -top, w, 3 * h)) break;
  } else {
    switch ((choice >> 3) % 4) {
      case 0: renderer.DrawGraphic(stream, w, 0, 0, 0, w, h); break;          // mirrored
      case 1: renderer.DrawGraphic(stream, 0, h, 0, 0, w, h); break;          // turned a quarter
      case 2: renderer.DrawGraphic(stream, w / 4, 0, w, h / 3, 0, h); break;  // slanted
      default: renderer.DrawGraphic(stream, 0, h, w, h, 0, 0); break;         // upside down
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !ModuleReady()) return 0;
  const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    TMemoryStream probe(file);
    int64_t width = 0, height = 0;
    if (ModuleSize(probe, width, height) && width * height > kMaxSourcePixels) return 0;
  }
  if ((data[0] & 3) == 0) {
    WholeFilePicture(file);
  } else {
    Drawn(file, data[0]);
  }
  return 0;
}
