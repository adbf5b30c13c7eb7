// GRADIENTFILL in the metafile player: rectangle gradients (horizontal and vertical) are drawn as
// bands from the colour of the upper-left vertex to that of the lower-right one, one band per
// colour step and logical unit; a large gradient is drawn with coarser bands when the budget of
// its record or of the playback runs short, so every gradient of a record is drawn. Each band
// reaches into the next ones by the player's gradient overlap (never past the rectangle), and
// the next band paints over that part: bands that only met would let the background show
// through along their seams wherever readers smooth edges. Triangle gradients are in
// metafile_triangles.cpp.
#include <algorithm>
#include <cmath>

#include "imaging/metafile/metafile_bitmaps.h"
#include "imaging/metafile/metafile_player.h"

namespace kestrane {

namespace {

constexpr uint64_t kVerticesAt = 36;
constexpr uint64_t kVertexSize = 16;
// Bands one record may draw at most; the playback as a whole is bounded by gradient_budget_.
constexpr int64_t kMaxBandsPerRecord = 1 << 16;
// The gradient overlap is this part of the picture's shorter side.
constexpr double kOverlapPerSide = 1.0 / 64;
// Triangle boxes reach this many pixels of the picture into their neighbours at most.
constexpr double kTrianglePixels = 1;

TMetafilePlayer::TGradientVertex ReadVertex(const TEmfRecord& r, uint32_t index) {
  const uint64_t at = kVerticesAt + uint64_t(index) * kVertexSize;
  TMetafilePlayer::TGradientVertex v{double(r.I32(at)), double(r.I32(at + 4)), {}};
  for (int c = 0; c < 3; ++c) v.colour[c] = double(int(r.U32(at + 8 + 2 * c) & 0xFFFF) >> 8);
  return v;
}

// A length in content units as logical units along x (`across`) or y; 0 where the mapping
// leaves no such length.
double InLogicalUnits(const XFORM& transform, double length, bool across) {
  const double unit = across ? std::hypot(double(transform.eM11), double(transform.eM12))
                             : std::hypot(double(transform.eM21), double(transform.eM22));
  const double logical = length / unit;
  return std::isfinite(logical) ? logical : 0;
}

}  // namespace

double TMetafilePlayer::GradientOverlap(bool across) const {
  // The content's units are as long across as down: the picture is 1000 of them high and
  // 1000 / frame_squash wide.
  const double side = std::min(1000.0, 1000.0 / frame_squash);
  return InLogicalUnits(transform, side * kOverlapPerSide, across);
}

double TMetafilePlayer::TriangleOverlap(bool across) const {
  // In hundredths of a unit: a picture pixel of one unit (the frame rounded to hundredths of a
  // millimetre) is one unit.
  const double overlap = std::min(GradientOverlap(across), InLogicalUnits(transform, kTrianglePixels * picture_pixel, across));
  return std::round(overlap * 100) / 100;
}

void TMetafilePlayer::DoGradientFill(const TEmfRecord& r) {
  const uint32_t vertices = r.U32(24), objects = r.U32(28), mode = r.U32(32);
  r.RequireItems(kVerticesAt, vertices, kVertexSize);
  const uint64_t objects_at = kVerticesAt + uint64_t(vertices) * kVertexSize;
  if (mode == 2) {
    PlayTriangleGradient(*this, r);  // metafile_triangles.cpp
    return;
  }
  if (mode > 2) return;  // no such mode: nothing is drawn
  r.RequireItems(objects_at, objects, 8);
  const std::string saved_line = painter.LineColorText(), saved_fill = painter.FillColorText();
  // The bands this record may draw: its share of what the playback has left, at most
  // kMaxBandsPerRecord; each rectangle gets an even share of what is left of that, and at
  // least one band.
  int64_t record_budget = std::min(gradient_budget, kMaxBandsPerRecord);
  for (uint32_t g = 0; g < objects; ++g) {
    const uint32_t ui = r.U32(objects_at + uint64_t(g) * 8), li = r.U32(objects_at + uint64_t(g) * 8 + 4);
    if (ui >= vertices || li >= vertices) continue;
    const int64_t share = std::max<int64_t>(1, record_budget / int64_t(objects - g));
    const int64_t bands = FillGradientRectangle(ReadVertex(r, ui), ReadVertex(r, li), mode == 0, share);
    record_budget = std::max<int64_t>(0, record_budget - bands);
    gradient_budget = std::max<int64_t>(0, gradient_budget - bands);
  }
  painter.SetLineColorText(saved_line);
  painter.SetFillColorText(saved_fill);
}

namespace {

double Interpolate(double from, double to, double t) { return from + (to - from) * t; }

using TFormBox = TMetafilePlayer::TFormBox;

// The box `drawn` of a band that reaches into the next ones, with the side that reaches out
// (the one it does not share with the band's own box `band`) moved out to a whole form unit, so
// that its number is short to write, but never past the rectangle's box `whole`.
TFormBox OnWholeUnits(TFormBox drawn, const TFormBox& band, const TFormBox& whole) {
  const double right = drawn.x + drawn.w, bottom = drawn.y - drawn.h;
  if (drawn.x < band.x) {
    drawn.x = std::max(std::floor(drawn.x), whole.x);
    drawn.w = right - drawn.x;
  } else if (right > band.x + band.w) {
    drawn.w = std::min(std::ceil(drawn.w), whole.x + whole.w - drawn.x);
  }
  if (bottom < band.y - band.h) {
    drawn.h = drawn.y - std::max(std::floor(bottom), whole.y - whole.h);
  } else if (drawn.y > band.y) {
    drawn.h = std::min(std::ceil(drawn.h), whole.y - bottom);
    drawn.y = bottom + drawn.h;
  }
  return drawn;
}

}  // namespace

int64_t TMetafilePlayer::FillGradientRectangle(const TGradientVertex& upper, const TGradientVertex& lower,
                                            bool horizontal, int64_t max_bands) {
  const double from = horizontal ? upper.x : upper.y, to = horizontal ? lower.x : lower.y;
  const double length = std::fabs(to - from);
  if ((horizontal ? upper.y == lower.y : upper.x == lower.x) || (upper.x == lower.x && upper.y == lower.y)) {
    return 0;  // nothing to see across the gradient
  }
  double steps = 1;  // the colours differ: one band per colour step and unit, as far as allowed
  for (int c = 0; c < 3; ++c) steps = std::max(steps, std::fabs(lower.colour[c] - upper.colour[c]) + 1);
  const bool same_colour = steps == 1;
  if (!same_colour && length == 0) return 0;
  const int64_t bands = same_colour ? 1 : int64_t(std::min({steps, std::floor(length), double(max_bands)}));
  const int64_t n = std::max<int64_t>(1, bands);
  // Each band reaches over as many of the next ones as the overlap needs.
  const double over = length > 0 ? std::ceil(GradientOverlap(horizontal) / (length / double(n))) : 0;
  const int64_t reach = std::isfinite(over) ? int64_t(std::min(over, double(n))) : n;
  const auto across = [&](double p, double q) {
    return horizontal ? MapBox(p, upper.y, q, lower.y) : MapBox(upper.x, p, lower.x, q);
  };
  const TFormBox whole = across(from, to);
  for (int64_t i = 0; i < n; ++i) {
    const double t = n == 1 ? 0 : double(i) / double(n - 1);
    painter.SetFillColor(Interpolate(upper.colour[0], lower.colour[0], t) / 256,
                         Interpolate(upper.colour[1], lower.colour[1], t) / 256,
                         Interpolate(upper.colour[2], lower.colour[2], t) / 256);
    // The band from a to b along the gradient's axis, across the whole rectangle, drawn up to
    // `reached`.
    const double a = same_colour ? from : Interpolate(from, to, double(i) / double(n));
    const double b = same_colour ? to : Interpolate(from, to, double(i + 1) / double(n));
    const double reached = same_colour ? to : Interpolate(from, to, double(std::min(i + 1 + reach, n)) / double(n));
    const TFormBox box = OnWholeUnits(across(a, reached), across(a, b), whole);
    DrawBoxWithinReach(true, false, box.x, box.y, box.w, box.h);
  }
  return n;
}

}  // namespace kestrane
