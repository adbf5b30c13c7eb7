// The GDI+ renderer: paints on a 24-bit bitmap through the GDI+ module when it can be bound
// and started, and otherwise in the plain mode, where images are not drawn and paths are
// painted as plain GDI paints them (whole pixels, opaque, round pen ends, no anti-aliasing,
// dashes or clipping). Through the module it draws whole images and paths: lines and curves
// stroked with a pen (width, caps, join, dashes) and filled with the even-odd or non-zero rule,
// with alpha, optionally clipping later drawing to the painted path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/stream.h"
#include "imaging/raster/bitmap.h"
#include "platform/gdi_path_painter.h"
#include "platform/gdiplus/gdiplus_flat.h"

namespace kestrane {

// GDI+ library file name (UTF-8, empty means the default module) and three switches, the
// first selecting high-quality rendering.
struct TGDIPlusSettings {
  std::string library_path;
  bool high_quality = false;
  bool option2 = false;
  bool option3 = false;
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

class TGdiplusRenderer {
 public:
  // Painting modes.
  static constexpr uint8_t kNotPainting = 0;
  static constexpr uint8_t kPlain = 1;
  static constexpr uint8_t kGDIPlus = 2;

  TGdiplusRenderer() = default;
  TGdiplusRenderer(const TGdiplusRenderer&) = delete;
  TGdiplusRenderer& operator=(const TGdiplusRenderer&) = delete;
  // In GDI+ mode: deletes the graphics object and shuts GDI+ down.
  ~TGdiplusRenderer();

  // Attaches to a 24-bit bitmap (which must outlive the painting) and chooses GDI+ when the
  // module is bound and both start-up and the graphics object succeed, else the plain mode.
  void BeginPaint(TBitmap& bitmap, const TGDIPlusSettings& settings);
  // In GDI+ mode: decodes the image in the stream and draws it into the rectangle (pixels).
  // In any other mode, or when the image cannot be decoded, nothing is drawn.
  void DrawImageStream(TStream& stream, double left, double top, double width, double height);
  // In GDI+ mode: opens the image in the stream once, for any number of DrawLoadedImage calls
  // (a picture drawn band by band); false when it cannot be read or in another mode. GDI+
  // decodes the rows each drawing needs from the stream, which must outlive the image. The
  // image is given back by the next load and when painting ends.
  bool LoadImageStream(TStream& stream);
  // In GDI+ mode: draws the loaded image into the rectangle (pixels); nothing without one.
  // False when GDI+ failed the drawing, as for rows it could not decode (it may be partial).
  bool DrawLoadedImage(double left, double top, double width, double height);

  // The stroke or fill colour (GDI 0x00BBGGRR) as a GDI+ ARGB value with the alpha in the top byte.
  uint32_t StrokeARGB() const { return ToARGB(stroke_color, stroke_alpha); }
  uint32_t FillARGB() const { return ToARGB(fill_color, fill_alpha); }

  uint8_t Mode() const { return mode_; }

  // ---- paths (coordinates in pixels, y downwards) ----
  // Starts a new, empty path (any path still open is dropped).
  void NewPath();
  // Starts a new figure at the point.
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  // A cubic Bezier from the current point.
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // A quadratic Bezier from the current point, drawn as the equal cubic.
  void QuadCurveTo(double x1, double y1, double x2, double y2);
  // Closes the figure; the current point returns to the figure's start.
  void ClosePath();
  // Each painting operation paints the path, clips later drawing to it when ClipWithNextPath
  // asked for that, and ends the path.
  void StrokePath();
  void FillPath();
  void FillAndStrokePath();
  // Later drawing is clipped to the next painted path as well (intersected with the clip).
  void ClipWithNextPath() { clip_pending_ = true; }
  // Saves the clip; RestoreClip brings back the last saved one (nothing when none is saved).
  void SaveClip();
  void RestoreClip();
  // Decodes the image in the stream and draws it into the parallelogram whose upper-left,
  // upper-right and lower-left corners are the three points.
  void DrawGraphic(TStream& graphic, double x1, double y1, double x2, double y2, double x3, double y3);

  double CurrentX() const { return current_x_; }
  double CurrentY() const { return current_y_; }

  // Line caps: 0 butt, 1 round, 2 projecting square. Line joins: 0 miter, 1 round, 2 bevel.
  static constexpr int32_t kButtCap = 0, kRoundCap = 1, kSquareCap = 2;
  static constexpr int32_t kMiterJoin = 0, kRoundJoin = 1, kBevelJoin = 2;
  // Fill rules.
  static constexpr uint8_t kEvenOdd = 0, kNonZero = 1;

  uint32_t fill_color = 0;
  uint32_t stroke_color = 0;
  double stroke_alpha = 1.0;
  double fill_alpha = 1.0;
  double line_width = 0;  // below 1: one pixel wide
  int32_t line_cap = kButtCap;
  int32_t line_join = kMiterJoin;
  // Dash and gap lengths in pixels, alternately, from dash_phase on; empty for a solid line.
  std::vector<double> dash_array;
  double dash_phase = 0;
  uint8_t fill_rule = kEvenOdd;

 private:
  static uint32_t ToARGB(uint32_t colour, double alpha);
  void EndGDIPlus();
  void DisposeLoadedImage();
  void DropPath();
  GpPen* MakePen() const;
  void PaintStroke();
  void PaintFill();
  // After painting: clips with the path when asked, then drops it.
  void FinishPath();

  TGDIPlusSettings settings_;
  uint8_t mode_ = kNotPainting;
  KestraneDeviceContext dc_{};
  GpGraphics* graphics_ = nullptr;
  GpImage* loaded_ = nullptr;  // by LoadImageStream, reading from loaded_source_
  std::unique_ptr<TImageBytesStreamAdapter> loaded_source_;
  ULONG_PTR token_ = 0;
  GpPath* path_ = nullptr;
  double current_x_ = 0, current_y_ = 0;
  double figure_x_ = 0, figure_y_ = 0;
  bool clip_pending_ = false;
  std::vector<GpRegion*> saved_regions_;
  platform::GdiPathPainter gdi_;  // the plain mode's path
};

}  // namespace kestrane
