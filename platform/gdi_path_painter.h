// The plain-GDI stand-in for paths: a path of lines and cubic Beziers in whole pixels, stroked
// with a solid pen (round ends and joins) or filled with a solid brush, without anti-aliasing,
// into a 24-bit device context. Colours are GDI values (0x00BBGGRR).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdiplus/gdiplus_internal.h"

namespace kestrane::platform {

class GdiPathPainter {
 public:
  // Begins a new, empty path.
  void BeginPath();
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  // A cubic Bezier from the current position.
  void BezierTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
  void CloseFigure();
  bool HasPath() const { return open_; }

  // Paint the path and end it. A pen below one pixel draws one pixel wide.
  void StrokePath(const KestraneDeviceContext& dc, uint32_t colour, int32_t width);
  void FillPath(const KestraneDeviceContext& dc, uint32_t colour, bool winding);
  void StrokeAndFillPath(const KestraneDeviceContext& dc, uint32_t fill, bool winding, uint32_t stroke,
                         int32_t width);

 private:
  void Add(int32_t x, int32_t y, uint8_t type);
  void Paint(const KestraneDeviceContext& dc, const EdgeList& edges, bool winding, uint32_t colour) const;
  void Stroke(const KestraneDeviceContext& dc, uint32_t colour, int32_t width) const;
  void Fill(const KestraneDeviceContext& dc, uint32_t colour, bool winding) const;
  GpPath View() const;

  std::vector<PathPoint> points_;
  bool open_ = false;         // between BeginPath and painting
  bool figure_open_ = false;  // the last figure takes further segments
  int32_t x_ = 0, y_ = 0;     // current position
};

}  // namespace kestrane::platform
