// Triangle gradients (GRADIENTFILL mode 2): every triangle is filled row by row with small
// boxes whose colour is interpolated between its three vertex colours.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "imaging/metafile/metafile_bitmaps.h"

namespace kestrane {

namespace {

// A vertex or a point on an edge: logical x and y, red, green and blue from 0 to 255.
struct TGradientPoint {
  double x = 0, y = 0, c[3] = {0, 0, 0};

  TGradientPoint operator-(const TGradientPoint& o) const {
    return {x - o.x, y - o.y, {c[0] - o.c[0], c[1] - o.c[1], c[2] - o.c[2]}};
  }
  TGradientPoint Scaled(double k) const { return {x * k, y * k, {c[0] * k, c[1] * k, c[2] * k}}; }
  // Moves along an edge by `rows` rows of `step`: x and the channels by the increments, y by rows.
  void Advance(const TGradientPoint& inc, double rows) {
    x += inc.x * rows;
    y += rows;
    for (int i = 0; i < 3; ++i) c[i] += inc.c[i] * rows;
  }
};

int32_t RoundEven(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (r > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// The rounded value, compared as a double: unlike RoundEven it keeps growing past the 32-bit
// range, so that a loop stepping up to a vertex at the largest int still ends.
double Rounded(double v) { return std::nearbyint(v); }

class TTriangleFiller {
 public:
  // `boxes` bounds the boxes drawn and, separately, the rows visited (a row may draw none).
  TTriangleFiller(TMetafilePlayer& player, double step, int64_t boxes)
      : player_(player), step_(step), boxes_(boxes), rows_(boxes) {}

  void Fill(TGradientPoint a, TGradientPoint b, TGradientPoint c) {
    if (a.y > b.y) std::swap(a, b);
    if (a.y > c.y) std::swap(a, c);
    if (b.y > c.y) std::swap(b, c);
    const TGradientPoint ab = b.y - a.y > 0 ? (b - a).Scaled(1 / (b.y - a.y)) : b - a;
    const TGradientPoint ac = c.y - a.y > 0 ? (c - a).Scaled(1 / (c.y - a.y)) : TGradientPoint{};
    const TGradientPoint bc = c.y - b.y > 0 ? (c - b).Scaled(1 / (c.y - b.y)) : TGradientPoint{};
    TGradientPoint s = a, e = a;
    if (ab.x > ac.x) {
      while (s.y <= b.y && Row(s, e)) s.Advance(ac, step_), e.Advance(ab, step_);
      e = b;
      while (s.y < c.y && Row(s, e)) s.Advance(ac, step_), e.Advance(bc, step_);
    } else {
      while (s.y <= b.y && Row(s, e)) s.Advance(ab, step_), e.Advance(ac, step_);
      s = b;
      while (Rounded(s.y) <= c.y && Row(s, e)) s.Advance(bc, step_), e.Advance(ac, step_);
    }
  }

 private:
  // One row from s to e; false once the record's rows or boxes are used up.
  bool Row(const TGradientPoint& s, const TGradientPoint& e) {
    if (rows_-- <= 0) return false;
    const double d = e.x - s.x;
    double inc[3] = {0, 0, 0};
    if (d > 0)
      for (int i = 0; i < 3; ++i) inc[i] = (e.c[i] - s.c[i]) / d * step_;
    TGradientPoint p = s;
    while (Rounded(p.x) < e.x) {
      if (boxes_-- <= 0) return false;
      Box(p);
      for (int i = 0; i < 3; ++i) p.c[i] += inc[i];
      p.x += step_;
    }
    return true;
  }

  void Box(const TGradientPoint& p) {
    // Interpolation can step a little past a vertex colour: the channel stays within 0..255.
    const auto channel = [](double v) { return double(std::clamp(RoundEven(v), 0, 255)) / 255.0; };
    TMetafilePainter& painter = player_.Painter();
    painter.SetFillColor(channel(p.c[0]), channel(p.c[1]), channel(p.c[2]));
    const double x = double(RoundEven(p.x)) - 1, y = double(RoundEven(p.y)) - 1;
    player_.DrawBoxWithinReach(true, false, player_.MapX(x, y), player_.MapY(x, y), player_.MapWidth(step_ + 2),
                               player_.MapHeight(step_ + 2));
  }

  TMetafilePlayer& player_;
  double step_;
  int64_t boxes_, rows_;
};

}  // namespace

void PlayTriangleGradient(TMetafilePlayer& player, const TEmfRecord& r) {
  const uint32_t vertex_count = r.U32(24), objects = r.U32(28);
  r.RequireItems(36, vertex_count, 16);
  const uint64_t objects_at = 36 + uint64_t{vertex_count} * 16;
  r.RequireItems(objects_at, objects, 12);
  const auto vertex = [&](uint32_t i) {
    const uint64_t at = 36 + uint64_t{i} * 16;
    TGradientPoint v{double(r.I32(at)), double(r.I32(at + 4)), {}};
    for (int c = 0; c < 3; ++c) v.c[c] = double((r.U32(at + 8 + 2 * c) & 0xFFFF) >> 8);
    return v;
  };
  std::vector<std::array<TGradientPoint, 3>> triangles;
  double area = 0, extent = 0;
  for (uint32_t g = 0; g < objects; ++g) {
    const uint64_t at = objects_at + uint64_t{g} * 12;
    const uint32_t i1 = r.U32(at), i2 = r.U32(at + 4), i3 = r.U32(at + 8);
    if (i1 >= vertex_count || i2 >= vertex_count || i3 >= vertex_count) continue;
    const std::array<TGradientPoint, 3> t{vertex(i1), vertex(i2), vertex(i3)};
    const auto [x0, x1] = std::minmax({t[0].x, t[1].x, t[2].x});
    const auto [y0, y1] = std::minmax({t[0].y, t[1].y, t[2].y});
    area += (x1 - x0 + 1) * (y1 - y0 + 1);
    extent += (x1 - x0 + 1) + (y1 - y0 + 1);
    triangles.push_back(t);
  }
  if (triangles.empty()) return;
  // The record's share of the playback's boxes, never below a floor, so that every gradient is
  // drawn; a large gradient gets coarser boxes instead of losing its later triangles.
  int64_t& budget = player.gradient_budget;
  const int64_t boxes = std::clamp<int64_t>(budget, 256, kMaxTriangleBoxes);
  const double step = std::max({1.0, std::ceil(std::sqrt(area / double(boxes))), std::ceil(2 * extent / double(boxes))});
  const int64_t allowed = 4 * boxes + 4 * int64_t(triangles.size());
  TMetafilePainter& painter = player.Painter();
  const std::string saved_line = painter.LineColorText(), saved_fill = painter.FillColorText();
  TTriangleFiller filler(player, step, allowed);
  for (const auto& t : triangles) filler.Fill(t[0], t[1], t[2]);
  budget = std::max<int64_t>(0, budget - boxes);
  painter.SetLineColorText(saved_line);
  painter.SetFillColorText(saved_fill);
}

}  // namespace kestrane
