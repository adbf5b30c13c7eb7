/*
 * Records a path as GDI+ path points, then fills or strokes it into a 24-bit device context with
 * hard edges. BeginPath opens the path. While it is open, LineTo and BezierTo append points and
 * CloseFigure marks the last figure closed; MoveTo and the segment calls always update the current
 * position. Fill turns the flattened polylines into polygon edges, and Stroke outlines them with a
 * round pen. Paint rasterizes the edges, calling PaintRow for each row. Each painting call then
 * empties and closes the path, so a new BeginPath is needed before the next one.
 */
#include "platform/gdi_path_painter.h"

namespace kestrane::platform {

namespace {

constexpr size_t kMaxPoints = kMaxPathPoints;

struct Target {
  const KestraneDeviceContext* dc;
  uint32_t colour;  // 0x00BBGGRR
};

// Opaque pixels wherever the rasterizer's centre samples fall inside.
void PaintRow(void* context, int32_t y, const float* coverage, int32_t first, int32_t last) {
  // Each pixel is three bytes: blue, green, red.
  const Target* t = static_cast<const Target*>(context);
  uint8_t* line = t->dc->Bits + int64_t{y} * t->dc->Stride;
  for (int32_t x = first; x <= last; ++x) {
    // A pixel is set fully or not at all at half coverage, which is why edges are not
    // anti-aliased.
    if (coverage[x] < 0.5f) continue;
    uint8_t* pixel = line + int64_t{x} * 3;
    // For 0x00FF8000, the bytes written are 0xFF, 0x80 and 0x00: blue, green, red.
    pixel[0] = static_cast<uint8_t>(t->colour >> 16);
    pixel[1] = static_cast<uint8_t>(t->colour >> 8);
    pixel[2] = static_cast<uint8_t>(t->colour);
  }
}

}  // namespace

void GdiPathPainter::BeginPath() {
  points_.clear();
  open_ = true;
  figure_open_ = false;
}

void GdiPathPainter::Add(int32_t x, int32_t y, uint8_t type) {
  // Points past kMaxPoints are silently dropped.
  if (points_.size() < kMaxPoints) points_.push_back({static_cast<float>(x), static_cast<float>(y), type});
}

void GdiPathPainter::MoveTo(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
  figure_open_ = false;
}

void GdiPathPainter::LineTo(int32_t x, int32_t y) {
  if (open_) {
    // A figure's first segment also records its start point at the current position.
    if (!figure_open_) Add(x_, y_, PathPointTypeStart);
    Add(x, y, PathPointTypeLine);
    figure_open_ = true;
  }
  x_ = x;
  y_ = y;
}

void GdiPathPainter::BezierTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  // Needs room for the start point and three control points, so a curve is stored whole or not at
  // all.
  if (open_ && points_.size() + 4 <= kMaxPoints) {
    if (!figure_open_) Add(x_, y_, PathPointTypeStart);
    Add(x1, y1, PathPointTypeBezier);
    Add(x2, y2, PathPointTypeBezier);
    Add(x3, y3, PathPointTypeBezier);
    figure_open_ = true;
  }
  x_ = x3;
  y_ = y3;
}

void GdiPathPainter::CloseFigure() {
  // Marks the figure's last point as closing its subpath; the next segment starts a new figure.
  if (open_ && figure_open_ && !points_.empty()) points_.back().type |= PathPointTypeCloseSubpath;
  figure_open_ = false;
}

// Borrows points_ without copying, so the view is valid only until the points change.
GpPath GdiPathPainter::View() const {
  GpPath path{};
  path.points = const_cast<PathPoint*>(points_.data());
  path.count = points_.size();
  path.capacity = points_.size();
  return path;
}

void GdiPathPainter::Paint(const KestraneDeviceContext& dc, const EdgeList& edges, bool winding,
                           uint32_t colour) const {
  if (!dc.Bits) return;
  Target target{&dc, colour};
  // The rasterizer's bounds are the device context's full width and height.
  RasterizeEdges(&edges, winding ? FillModeWinding : FillModeAlternate, 0, 0, dc.Width, dc.Height, PaintRow, &target);
}

void GdiPathPainter::Fill(const KestraneDeviceContext& dc, uint32_t colour, bool winding) const {
  const GpPath path = View();
  Polylines lines = FlattenPath(&path);
  EdgeList edges{};
  for (size_t i = 0; i < lines.count; ++i) EdgesAddPolygon(&edges, lines.lines[i].xy, lines.lines[i].count, 0);
  // Skips painting when flattening failed, but the polylines and edges are still freed.
  if (!lines.failed) Paint(dc, edges, winding, colour);
  PolylinesFree(&lines);
  EdgesFree(&edges);
}

void GdiPathPainter::Stroke(const KestraneDeviceContext& dc, uint32_t colour, int32_t width) const {
  const GpPath path = View();
  Polylines lines = FlattenPath(&path);
  GpPen pen{};
  pen.width = static_cast<REAL>(width);
  pen.join = LineJoinRound;
  pen.start_cap = pen.end_cap = LineCapRound;
  EdgeList edges{};
  if (!lines.failed) StrokeOutline(&lines, &pen, &edges);
  if (!lines.failed) Paint(dc, edges, true, colour);
  PolylinesFree(&lines);
  EdgesFree(&edges);
}

void GdiPathPainter::StrokePath(const KestraneDeviceContext& dc, uint32_t colour, int32_t width) {
  if (open_) Stroke(dc, colour, width);
  BeginPath();
  // Clearing open_ after BeginPath leaves HasPath false, and segments are ignored until BeginPath
  // is called again.
  open_ = false;
}

void GdiPathPainter::FillPath(const KestraneDeviceContext& dc, uint32_t colour, bool winding) {
  if (open_) Fill(dc, colour, winding);
  BeginPath();
  open_ = false;
}

void GdiPathPainter::StrokeAndFillPath(const KestraneDeviceContext& dc, uint32_t fill, bool winding, uint32_t stroke,
                                       int32_t width) {
  if (open_) {
    // Filling first lets the stroke draw over the fill's edges.
    Fill(dc, fill, winding);
    Stroke(dc, stroke, width);
  }
  BeginPath();
  open_ = false;
}

}  // namespace kestrane::platform
