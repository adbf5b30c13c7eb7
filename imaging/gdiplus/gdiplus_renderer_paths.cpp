// The renderer's path operations: in the GDI+ mode a path is built in the GDI+ module and
// painted there with a pen or a solid brush; in the plain mode the GDI stand-in paints it in
// whole pixels.
#include <algorithm>
#include <cmath>

#include "imaging/gdiplus/gdiplus_binding.h"
#include "imaging/gdiplus/gdiplus_renderer.h"

namespace kestrane {

namespace {

// Any cap code other than round or square, out-of-range values included, becomes a flat (butt)
// cap.
int32_t PenCap(int32_t cap) {
  switch (cap) {
    case TGdiplusRenderer::kRoundCap: return LineCapRound;
    case TGdiplusRenderer::kSquareCap: return LineCapSquare;
    default: return LineCapFlat;
  }
}

// Any join code other than round or bevel, out-of-range values included, becomes a miter join.
int32_t PenJoin(int32_t join) {
  switch (join) {
    case TGdiplusRenderer::kRoundJoin: return LineJoinRound;
    case TGdiplusRenderer::kBevelJoin: return LineJoinBevel;
    default: return LineJoinMiter;
  }
}

REAL Real(double value) { return static_cast<REAL>(value); }

// The nearest whole pixel, kept within a range the rasterizer handles.
int32_t Whole(double value) {
  // Non-finite values become 0, and the rounded value is clamped to ±1e9 before the int32 cast so
  // the cast cannot overflow. Ties round to even: 2.5 gives 2 and 3.5 gives 4.
  if (!std::isfinite(value)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(value), -1e9, 1e9));
}

// A GDI colour without its palette-index flag.
uint32_t Rgb(uint32_t colour) { return colour & 0xFFFFFF; }

// Calls a bound function; GpGenericError when the module is no longer bound.
template <typename Fn, typename... Args>
GpStatus Call(int entry, Args... args) {
  // The entry is looked up anew on every call, so a missing entry only makes that call fail.
  const Fn function = GDIPlusEntry<Fn>(entry);
  return function ? function(args...) : GpGenericError;
}

}  // namespace

void TGdiplusRenderer::DropPath() {
  if (path_) {
    Call<GdipDeletePathFn>(kGdipDeletePath, path_);
  }
  path_ = nullptr;
}

// The fill rule is fixed when the GDI+ path is created: even-odd becomes FillModeAlternate,
// anything else FillModeWinding. Changing fill_rule later affects this path only in plain mode,
// which reads the rule at fill time. If creation fails, path_ stays null and every later GDI+ path
// call and paint is skipped.
void TGdiplusRenderer::NewPath() {
  if (mode_ == kPlain) gdi_.BeginPath();
  if (mode_ != kGDIPlus || !graphics_) return;
  DropPath();
  const int32_t mode = fill_rule == kEvenOdd ? FillModeAlternate : FillModeWinding;
  if (Call<GdipCreatePathFn>(kGdipCreatePath, mode, &path_) != GpOk) path_ = nullptr;
}

void TGdiplusRenderer::MoveTo(double x, double y) {
  if (mode_ == kNotPainting) return;
  // A new figure keeps the next segment from joining the previous figure. The figure's start is
  // recorded for ClosePath.
  if (path_) Call<GdipStartPathFigureFn>(kGdipStartPathFigure, path_);
  if (mode_ == kPlain) gdi_.MoveTo(Whole(x), Whole(y));
  current_x_ = figure_x_ = x;
  current_y_ = figure_y_ = y;
}

void TGdiplusRenderer::LineTo(double x, double y) {
  if (mode_ == kNotPainting) return;
  // A GDI+ line needs both ends, so it starts from current_x_/current_y_. Before any MoveTo, that
  // is whatever point the last operation left, since NewPath does not reset it.
  if (path_) Call<GdipAddPathLineFn>(kGdipAddPathLine, path_, Real(current_x_), Real(current_y_), Real(x), Real(y));
  if (mode_ == kPlain) gdi_.LineTo(Whole(x), Whole(y));
  current_x_ = x;
  current_y_ = y;
}

void TGdiplusRenderer::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (mode_ == kNotPainting) return;
  if (path_)
    Call<GdipAddPathBezierFn>(kGdipAddPathBezier, path_, Real(current_x_), Real(current_y_), Real(x1), Real(y1),
                                                          Real(x2), Real(y2), Real(x3), Real(y3));
  // Plain mode receives rounded whole-pixel control points; GDI+ receives the exact values
  // narrowed to REAL.
  if (mode_ == kPlain) gdi_.BezierTo(Whole(x1), Whole(y1), Whole(x2), Whole(y2), Whole(x3), Whole(y3));
  current_x_ = x3;
  current_y_ = y3;
}

void TGdiplusRenderer::QuadCurveTo(double x1, double y1, double x2, double y2) {
  // Each cubic control point lies two thirds of the way from an end toward the quadratic control
  // point. From (0,0) with control (3,3) to (6,0), this gives c1 = (2,2) and c2 = (4,2).
  const double c1x = current_x_ + 2.0 / 3.0 * (x1 - current_x_), c1y = current_y_ + 2.0 / 3.0 * (y1 - current_y_);
  const double c2x = x1 + 1.0 / 3.0 * (x2 - x1), c2y = y1 + 1.0 / 3.0 * (y2 - y1);
  CurveTo(c1x, c1y, c2x, c2y, x2, y2);
}

void TGdiplusRenderer::ClosePath() {
  if (mode_ == kNotPainting) return;
  if (path_) Call<GdipClosePathFigureFn>(kGdipClosePathFigure, path_);
  if (mode_ == kPlain) gdi_.CloseFigure();
  // Closing returns the current point to the figure's start, so a following LineTo starts there.
  current_x_ = figure_x_;
  current_y_ = figure_y_;
}

GpPen* TGdiplusRenderer::MakePen() const {
  // A non-finite or non-positive width becomes 0, and large widths are capped at 1e6.
  const double width = std::isfinite(line_width) && line_width > 0 ? std::min(line_width, 1e6) : 0.0;
  GpPen* pen = nullptr;
  if (Call<GdipCreatePen1Fn>(kGdipCreatePen1, StrokeARGB(), Real(width), UnitPixel, &pen) != GpOk) return nullptr;
  Call<GdipSetPenModeFn>(kGdipSetPenLineJoin, pen, PenJoin(line_join));
  Call<GdipSetPenModeFn>(kGdipSetPenStartCap, pen, PenCap(line_cap));
  Call<GdipSetPenModeFn>(kGdipSetPenEndCap, pen, PenCap(line_cap));
  // The module counts dashes in pen widths; a pen below one pixel draws one pixel wide.
  const double unit = std::max(width, 1.0);
  std::vector<REAL> dashes;
  for (double dash : dash_array) dashes.push_back(Real(dash / unit));
  // A non-finite phase skips the dashes entirely, and the offset is set only when the dash array
  // was accepted.
  if (!dashes.empty() && std::isfinite(dash_phase) &&
      Call<GdipSetPenDashArrayFn>(kGdipSetPenDashArray, pen, dashes.data(), static_cast<int32_t>(dashes.size())) ==
          GpOk)
    Call<GdipSetPenDashOffsetFn>(kGdipSetPenDashOffset, pen, Real(dash_phase / unit));
  // The pen is returned even if setting the caps, join or dashes failed; the caller deletes it.
  return pen;
}

void TGdiplusRenderer::FinishPath() {
  // The clip is applied after painting, so the path is not clipped by itself, and it is
  // intersected with the current clip. In plain mode path_ is null, so nothing is clipped, but the
  // request is still consumed.
  if (path_ && clip_pending_) Call<GdipSetClipPathFn>(kGdipSetClipPath, graphics_, path_, CombineModeIntersect);
  clip_pending_ = false;
  DropPath();
}

void TGdiplusRenderer::PaintStroke() {
  // Without a GDI+ path (plain mode, or a failed creation) nothing is stroked here.
  if (!path_) return;
  if (GpPen* pen = MakePen()) {
    Call<GdipDrawPathFn>(kGdipDrawPath, graphics_, pen, path_);
    Call<GdipDeletePenFn>(kGdipDeletePen, pen);
  }
}

void TGdiplusRenderer::PaintFill() {
  GpSolidFill* brush = nullptr;
  if (!path_ || Call<GdipCreateSolidFillFn>(kGdipCreateSolidFill, FillARGB(), &brush) != GpOk) return;
  Call<GdipFillPathFn>(kGdipFillPath, graphics_, brush, path_);
  Call<GdipDeleteBrushFn>(kGdipDeleteBrush, brush);
}

void TGdiplusRenderer::StrokePath() {
  // Plain mode strokes through gdi_ with a whole-pixel width capped at 1e6. In that mode path_ is
  // null, so PaintStroke adds nothing.
  if (mode_ == kPlain) gdi_.StrokePath(dc_, Rgb(stroke_color), Whole(std::min(line_width, 1e6)));
  PaintStroke();
  FinishPath();
}

void TGdiplusRenderer::FillPath() {
  // A rule other than kEvenOdd is passed to the GDI painter as non-zero (winding) filling.
  if (mode_ == kPlain) gdi_.FillPath(dc_, Rgb(fill_color), fill_rule != kEvenOdd);
  PaintFill();
  FinishPath();
}

void TGdiplusRenderer::FillAndStrokePath() {
  if (mode_ == kPlain)
    gdi_.StrokeAndFillPath(dc_, Rgb(fill_color), fill_rule != kEvenOdd, Rgb(stroke_color),
                           Whole(std::min(line_width, 1e6)));
  // The fill is painted before the stroke, so the stroke lies over the fill's edge.
  PaintFill();
  PaintStroke();
  FinishPath();
}

void TGdiplusRenderer::SaveClip() {
  if (mode_ != kGDIPlus || !graphics_) return;
  GpRegion* region = nullptr;
  if (Call<GdipCreateRegionFn>(kGdipCreateRegion, &region) != GpOk) return;
  // When the clip cannot be copied, the new region is deleted and nothing is pushed.
  if (Call<GdipGetClipFn>(kGdipGetClip, graphics_, region) != GpOk) {
    Call<GdipDeleteRegionFn>(kGdipDeleteRegion, region);
    return;
  }
  saved_regions_.push_back(region);
}

void TGdiplusRenderer::RestoreClip() {
  if (mode_ != kGDIPlus || !graphics_ || saved_regions_.empty()) return;
  GpRegion* region = saved_regions_.back();
  saved_regions_.pop_back();
  // The saved region is deleted once applied; any regions still on the stack are deleted in
  // EndGDIPlus.
  Call<GdipSetClipRegionFn>(kGdipSetClipRegion, graphics_, region, CombineModeReplace);
  Call<GdipDeleteRegionFn>(kGdipDeleteRegion, region);
}

void TGdiplusRenderer::DrawGraphic(TStream& graphic, double x1, double y1, double x2, double y2, double x3, double y3) {
  if (mode_ != kGDIPlus || !graphics_) return;
  auto load = GDIPlusEntry<GdipLoadImageFromStreamFn>(kGdipLoadImageFromStream);
  auto draw = GDIPlusEntry<GdipDrawImagePointsFn>(kGdipDrawImagePoints);
  auto dispose = GDIPlusEntry<GdipDisposeImageFn>(kGdipDisposeImage);
  if (!load || !draw || !dispose) return;
  TImageBytesStreamAdapter adapter(graphic);
  GpImage* image = nullptr;
  if (load(adapter.Interface(), &image) != GpOk || !image) return;
  // GDI+ infers the fourth corner from the three points. For example, (10,10), (110,10) and
  // (10,60) fill an upright 100×50 rectangle at (10,10).
  const GpPointF corners[3] = {{Real(x1), Real(y1)}, {Real(x2), Real(y2)}, {Real(x3), Real(y3)}};
  draw(graphics_, image, corners, 3);
  dispose(image);
}

}  // namespace kestrane
