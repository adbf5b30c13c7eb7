// The GDI+ renderer: paints on a 24-bit bitmap through the GDI+ module when it can be bound
// and started, and otherwise leaves the bitmap as it is (the plain mode, in which drawing an
// image stream does nothing).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/stream.h"
#include "imaging/bitmap.h"
#include "platform/gdiplus/gdiplus_flat.h"

namespace kestrane {

// GDI+ library file name (UTF-16, empty means the default module) and three switches, the
// first selecting high-quality rendering.
struct TGDIPlusSettings {
  std::u16string LibraryPath;
  bool HighQuality = false;
  bool Option2 = false;
  bool Option3 = false;
};

// Lends the bytes of a stream (not owned) to GDI+ as an image-bytes source; every locked
// range is a copy kept until it is unlocked or the adapter is freed.
class TImageBytesStreamAdapter {
 public:
  explicit TImageBytesStreamAdapter(TStream& stream);
  TImageBytesStreamAdapter(const TImageBytesStreamAdapter&) = delete;
  TImageBytesStreamAdapter& operator=(const TImageBytesStreamAdapter&) = delete;

  IImageBytes* Interface() { return &interface_; }

  // The stream's size; fails for a stream of 4 GiB or more.
  GpStatus CountBytes(uint32_t* count);
  // A copy of count bytes from offset; fails when the stream holds fewer.
  GpStatus LockBytes(uint32_t count, uint64_t offset, const void** address);
  // Releases the first kept copy at that address; success also when none matches.
  GpStatus UnlockBytes(const void* address);

  size_t KeptBuffers() const { return kept_.size(); }

 private:
  struct Bytes : IImageBytes {
    TImageBytesStreamAdapter* owner;
  };
  TStream& stream_;
  Bytes interface_;
  std::vector<std::unique_ptr<std::string>> kept_;
};

class TPDFPicasso {
 public:
  // Painting modes.
  static constexpr uint8_t kNotPainting = 0;
  static constexpr uint8_t kPlain = 1;
  static constexpr uint8_t kGDIPlus = 2;

  TPDFPicasso() = default;
  TPDFPicasso(const TPDFPicasso&) = delete;
  TPDFPicasso& operator=(const TPDFPicasso&) = delete;
  // In GDI+ mode: deletes the graphics object and shuts GDI+ down.
  ~TPDFPicasso();

  // Attaches to a 24-bit bitmap (which must outlive the painting) and chooses GDI+ when the
  // module is bound and both start-up and the graphics object succeed, else the plain mode.
  void BeginPaint(TBitmap& bitmap, const TGDIPlusSettings& settings);
  // In GDI+ mode: decodes the image in the stream and draws it into the rectangle (pixels).
  // In any other mode, or when the image cannot be decoded, nothing is drawn.
  void DrawImageStream(TStream& stream, double left, double top, double width, double height);

  // The stroke or fill colour (GDI 0x00BBGGRR) as a GDI+ ARGB value with the alpha in the top byte.
  uint32_t StrokeARGB() const { return ToARGB(StrokeColor, StrokeAlpha); }
  uint32_t FillARGB() const { return ToARGB(FillColor, FillAlpha); }

  uint8_t Mode() const { return mode_; }

  uint32_t FillColor = 0;
  uint32_t StrokeColor = 0;
  double StrokeAlpha = 1.0;
  double FillAlpha = 1.0;

 private:
  static uint32_t ToARGB(uint32_t colour, double alpha);
  void EndGDIPlus();

  TGDIPlusSettings settings_;
  uint8_t mode_ = kNotPainting;
  KestraneDeviceContext dc_{};
  GpGraphics* graphics_ = nullptr;
  ULONG_PTR token_ = 0;
};

}  // namespace kestrane
