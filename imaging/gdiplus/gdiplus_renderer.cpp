/*
 * Paints into a 24-bit bitmap through functions taken from the GDI+ module by entry index, and
 * falls back to the plain mode when the module, start-up or the graphics object fails. BeginPaint
 * must come first: it ends any earlier session, points the device context at the bitmap's rows and
 * sets smoothing, interpolation, pixel offset and pixel units. Images reach GDI+ through
 * TImageBytesStreamAdapter, which serves byte ranges of a TStream as copies. A one-shot draw keeps
 * its adapter on the stack, while LoadImageStream keeps the image and its adapter alive until the
 * next load or until EndGDIPlus. The destructor ends the session, releasing the loaded image, the
 * path, saved clip regions, the graphics object and the start-up token.
 */
#include "imaging/gdiplus/gdiplus_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imaging/gdiplus/gdiplus_binding.h"

namespace kestrane {

namespace {

// Casts the module's entry at this index to Fn; the lookup can give null, so EndGDIPlus and the
// image methods test the result before calling it.
template <typename Fn>
Fn Entry(int entry) {
  return GDIPlusEntry<Fn>(entry);
}

}  // namespace

// ---- TImageBytesStreamAdapter ----

TImageBytesStreamAdapter::TImageBytesStreamAdapter(TStream& stream) : stream_(stream) {
  // One static table serves every adapter. Each thunk casts the interface pointer back to Bytes
  // and forwards to the owner stored beside it, so GDI+ callbacks reach the adapter that was
  // handed out.
  static const IImageBytesVtbl table = {
      [](IImageBytes* self, uint32_t* count) { return static_cast<Bytes*>(self)->owner->CountBytes(count); },
      [](IImageBytes* self, uint32_t count, uint64_t offset, const void** address) {
        return static_cast<Bytes*>(self)->owner->LockBytes(count, offset, address);
      },
      [](IImageBytes* self, const void* address, uint32_t, uint64_t) {
        return static_cast<Bytes*>(self)->owner->UnlockBytes(address);
      },
  };
  interface_.lpVtbl = &table;
  // GDI+ holds &interface_ and reaches the adapter through owner, so the adapter must keep its
  // address while GDI+ uses it; copying is deleted for this reason.
  interface_.owner = this;
}

GpStatus TImageBytesStreamAdapter::CountBytes(uint32_t* count) {
  if (!count) return GpInvalidParameter;
  const int64_t size = stream_.Size();
  // GDI+ takes a 32-bit count, so a negative (failed) size or a stream of 4 GiB or more is an
  // error rather than a truncated count; 4294967296 bytes would otherwise wrap to 0.
  if (size < 0 || size > std::numeric_limits<uint32_t>::max()) return GpGenericError;
  *count = static_cast<uint32_t>(size);
  return GpOk;
}

GpStatus TImageBytesStreamAdapter::LockBytes(uint32_t count, uint64_t offset, const void** address) {
  if (!address) return GpInvalidParameter;
  *address = nullptr;
  const int64_t size = stream_.Size();
  // Offset is tested against the size first and count against what remains, so offset + count is
  // never computed and cannot overflow. With size 100, offset 90 and count 20, the call fails
  // because 20 > 10.
  if (size < 0 || offset > static_cast<uint64_t>(size) || count > static_cast<uint64_t>(size) - offset)
    return GpGenericError;
  // Each lock gets its own heap string. data() therefore stays fixed while kept_ reallocates, and
  // overlapping ranges locked at the same time do not share memory.
  auto buffer = std::make_unique<std::string>(count, '\0');
  // After a short seek or read, *address stays null and the buffer is freed on return.
  if (stream_.Seek(static_cast<int64_t>(offset), SeekOrigin::Begin) != static_cast<int64_t>(offset) ||
      stream_.Read(buffer->data(), count) != static_cast<int64_t>(count))
    return GpGenericError;
  *address = buffer->data();
  // The copy lives until UnlockBytes is called with its address or until the adapter is destroyed.
  kept_.push_back(std::move(buffer));
  return GpOk;
}

GpStatus TImageBytesStreamAdapter::UnlockBytes(const void* address) {
  auto it = std::find_if(kept_.begin(), kept_.end(),
                         [address](const auto& buffer) { return buffer->data() == address; });
  if (it != kept_.end()) kept_.erase(it);
  return GpOk;
}

// ---- TGdiplusRenderer ----

TGdiplusRenderer::~TGdiplusRenderer() { EndGDIPlus(); }

// Only the GDI+ mode owns module objects. They are released before GdiplusShutdown (image, path,
// regions, then graphics), because GDI+ objects must not outlive the shutdown.
void TGdiplusRenderer::EndGDIPlus() {
  if (mode_ != kGDIPlus) return;
  DisposeLoadedImage();
  DropPath();
  if (auto remove = Entry<GdipDeleteRegionFn>(kGdipDeleteRegion)) {
    for (GpRegion* region : saved_regions_) remove(region);
  }
  saved_regions_.clear();
  // This keeps a clip request from one session from carrying over into the next BeginPaint.
  clip_pending_ = false;
  if (graphics_) {
    if (auto remove = Entry<GdipDeleteGraphicsFn>(kGdipDeleteGraphics)) remove(graphics_);
  }
  if (token_) {
    if (auto shutdown = Entry<GdiplusShutdownFn>(kGdiplusShutdown)) shutdown(token_);
  }
  graphics_ = nullptr;
  token_ = 0;
}

void TGdiplusRenderer::BeginPaint(TBitmap& bitmap, const TGDIPlusSettings& settings) {
  // The earlier session is ended while mode_ still says kGDIPlus, so its objects are freed. The
  // mode is then set provisionally and turned to kPlain below on any failure.
  EndGDIPlus();
  gdi_ = platform::GdiPathPainter();
  settings_ = settings;
  graphics_ = nullptr;
  token_ = 0;
  mode_ = kGDIPlus;
  dc_ = KestraneDeviceContext{};
  // dc_ gets the bitmap's rows only when the bitmap is 24-bit and its buffer covers RowBytes ×
  // height. Otherwise dc_.Bits stays null, which rules out GDI+ below.
  if (bitmap.format == TPixelFormat::Bits24 &&
      static_cast<int64_t>(bitmap.bits.size()) >= bitmap.RowBytes() * bitmap.height) {
    dc_.Width = bitmap.width;
    dc_.Height = bitmap.height;
    dc_.Stride = bitmap.RowBytes();
    dc_.Bits = reinterpret_cast<uint8_t*>(bitmap.bits.data());
  }

  bool ready = false;
  if (dc_.Bits && EnsureGDIPlus(settings_.library_path) == kGDIPlusReady) {
    GdiplusStartupInput input{1, nullptr, 0, 0};
    auto startup = Entry<GdiplusStartupFn>(kGdiplusStartup);
    auto create = Entry<GdipCreateFromHDCFn>(kGdipCreateFromHDC);
    if (startup && create && startup(&token_, &input, nullptr) == GpOk) {
      if (create(&dc_, &graphics_) == GpOk && graphics_) {
        ready = true;
      } else {
        graphics_ = nullptr;
        if (auto shutdown = Entry<GdiplusShutdownFn>(kGdiplusShutdown)) shutdown(token_);
        token_ = 0;
      }
    } else {
      token_ = 0;
    }
  }
  // In plain mode the image methods return at once, so images are not drawn.
  if (!ready) {
    mode_ = kPlain;
    return;
  }
  // high_quality selects anti-aliasing and bicubic interpolation; otherwise there is no smoothing
  // and nearest-neighbour scaling. UnitPixel makes every coordinate a bitmap pixel.
  const bool high = settings_.high_quality;
  Entry<GdipSetModeFn>(kGdipSetSmoothingMode)(graphics_, high ? SmoothingModeAntiAlias : SmoothingModeNone);
  Entry<GdipSetModeFn>(kGdipSetInterpolationMode)(graphics_,
                                                  high ? InterpolationModeBicubic : InterpolationModeNearestNeighbor);
  Entry<GdipSetModeFn>(kGdipSetPixelOffsetMode)(graphics_, PixelOffsetModeHalf);
  Entry<GdipSetModeFn>(kGdipSetPageUnit)(graphics_, UnitPixel);
}

void TGdiplusRenderer::DrawImageStream(TStream& stream, double left, double top, double width, double height) {
  if (mode_ != kGDIPlus || !graphics_) return;
  auto load = Entry<GdipLoadImageFromStreamFn>(kGdipLoadImageFromStream);
  auto draw = Entry<GdipDrawImageRectFn>(kGdipDrawImageRect);
  auto dispose = Entry<GdipDisposeImageFn>(kGdipDisposeImage);
  if (!load || !draw || !dispose) return;
  TImageBytesStreamAdapter adapter(stream);
  GpImage* image = nullptr;
  // The image is disposed before the stack adapter it reads from goes out of scope. The draw's
  // status is not reported.
  if (load(adapter.Interface(), &image) != GpOk || !image) return;
  draw(graphics_, image, static_cast<REAL>(left), static_cast<REAL>(top), static_cast<REAL>(width),
       static_cast<REAL>(height));
  dispose(image);
}

// The image is disposed before its source adapter is reset, because it reads bytes through that
// adapter.
void TGdiplusRenderer::DisposeLoadedImage() {
  if (loaded_) {
    if (auto dispose = Entry<GdipDisposeImageFn>(kGdipDisposeImage)) dispose(loaded_);
  }
  loaded_ = nullptr;
  loaded_source_.reset();
}

bool TGdiplusRenderer::LoadImageStream(TStream& stream) {
  // The old image is released even if the new load fails, so after false DrawLoadedImage finds no
  // image and draws nothing.
  DisposeLoadedImage();
  if (mode_ != kGDIPlus || !graphics_) return false;
  auto load = Entry<GdipLoadImageFromStreamFn>(kGdipLoadImageFromStream);
  if (!load || !Entry<GdipDisposeImageFn>(kGdipDisposeImage)) return false;
  // The adapter is held on the heap, so its address (the interface's owner) stays fixed for as
  // long as loaded_ reads through it.
  auto source = std::make_unique<TImageBytesStreamAdapter>(stream);
  GpImage* image = nullptr;
  if (load(source->Interface(), &image) != GpOk || !image) return false;
  loaded_ = image;
  loaded_source_ = std::move(source);
  return true;
}

bool TGdiplusRenderer::DrawLoadedImage(double left, double top, double width, double height) {
  // True whenever there is nothing to draw, so false comes only from a GDI+ draw that failed.
  if (mode_ != kGDIPlus || !graphics_ || !loaded_) return true;
  auto draw = Entry<GdipDrawImageRectFn>(kGdipDrawImageRect);
  if (!draw) return true;
  return draw(graphics_, loaded_, static_cast<REAL>(left), static_cast<REAL>(top), static_cast<REAL>(width),
              static_cast<REAL>(height)) == GpOk;
}

// A non-finite alpha counts as 0. Alpha is clamped to [0, 1], scaled to 0–255 and rounded, and the
// GDI byte order BBGGRR becomes RRGGBB under the alpha byte. For example, colour 0x0000FF with
// alpha 0.5 scales to 127.5, rounds to 128, and gives 0x80FF0000.
uint32_t TGdiplusRenderer::ToARGB(uint32_t colour, double alpha) {
  const double scaled = std::clamp(std::isfinite(alpha) ? alpha : 0.0, 0.0, 1.0) * 255.0;
  const uint32_t a = static_cast<uint32_t>(std::nearbyint(scaled));
  const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  return (a << 24) | (red << 16) | (green << 8) | blue;
}

}  // namespace kestrane
