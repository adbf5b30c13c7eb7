// Triangle gradients (GRADIENTFILL mode 2): every triangle is filled row by row with small
// boxes whose colour is interpolated between its three vertex colours; a large gradient is
// filled in bands of coarser boxes. Each box reaches right and down into its neighbours by the
// player's triangle overlap, and the neighbours, drawn after it, paint over that part: boxes
// that only met would let the background show through along their seams wherever readers smooth
// edges. The boxes are drawn inside a clip to the record's triangles together, so that what
// reaches past a triangle's outer edges is cut there while its edges shared with other
// triangles of the record show no seam.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "imaging/metafile/metafile_bitmaps.h"
#include "imaging/metafile/polygon_outline.h"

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
      : player_(player),
        step_(step),
        boxes_(boxes),
        rows_(boxes),
        overlap_x_(player.TriangleOverlap(true)),
        overlap_y_(player.TriangleOverlap(false)) {}

  void Fill(TGradientPoint a, TGradientPoint b, TGradientPoint c) {
    if (a.y > b.y) std::swap(a, b);
    if (a.y > c.y) std::swap(a, c);
    if (b.y > c.y) std::swap(b, c);
    if (step_ > 1) return FillInBands(a, b, c);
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

  // A box from one unit before the unit at p to two units after it, or as far as the overlap
  // reaches, in the colour of p.
  void Box(const TGradientPoint& p) {
    Box(p.c, double(RoundEven(p.x)) - 1, double(RoundEven(p.y)) - 1, step_ + 1 + std::max(1.0, overlap_x_),
        step_ + 1 + std::max(1.0, overlap_y_), 1);
  }

  // A box whose right and lower sides reach `margin` beyond its cell, or the overlap where that
  // is further.
  void Box(const double (&colour)[3], double x, double y, double w, double h, double margin) {
    // Interpolation can step a little past a vertex colour: the channel stays within 0..255.
    const auto channel = [](double v) { return double(std::clamp(RoundEven(v), 0, 255)) / 255.0; };
    TMetafilePainter& painter = player_.Painter();
    // Neighbouring boxes often share their colour: it is written once for them.
    const std::string fill = painter.FillColorTextOf(channel(colour[0]), channel(colour[1]), channel(colour[2]));
    if (fill != last_fill_) {
      painter.SetFillColorText(fill);
      last_fill_ = fill;
    }
    // A side that the overlap takes further goes out to a tenth of a form unit, short to write.
    const auto outward = [margin](double v, double overlap) {
      return overlap > margin ? std::copysign(std::ceil(std::fabs(v) * 10) / 10, v) : v;
    };
    player_.DrawBoxWithinReach(true, false, player_.MapX(x, y), player_.MapY(x, y),
                               outward(player_.MapWidth(w), overlap_x_), outward(player_.MapHeight(h), overlap_y_));
  }

  // Coarse boxes (a step above one unit), for a, b, c sorted by y: bands of step rows from a
  // down to c, the last one cut at c. A triangle without area (three points on a line, whose
  // products below are equal exactly and so also once rounded) draws nothing, as its rows have
  // no width in steps of one unit either.
  void FillInBands(const TGradientPoint& a, const TGradientPoint& b, const TGradientPoint& c) {
    if ((b.x - a.x) * (c.y - a.y) == (c.x - a.x) * (b.y - a.y)) return;
    for (double top = a.y; top < c.y; top += step_)
      if (rows_-- <= 0 || !Band(a, b, c, top, std::min(top + step_, c.y))) return;
  }

  // The band from row top to row bottom: boxes step units across from the leftmost to the
  // rightmost x the triangle reaches in it, each in the colour at its centre, half a unit larger
  // on the upper and left sides and reaching the overlap (at least half a unit) into the next
  // box and band. False once the record's boxes are used up.
  bool Band(const TGradientPoint& a, const TGradientPoint& b, const TGradientPoint& c, double top, double bottom) {
    double left = HUGE_VAL, right = -HUGE_VAL;
    Reach(a, b, top, bottom, left, right);
    Reach(b, c, top, bottom, left, right);
    Reach(a, c, top, bottom, left, right);
    // Colours change linearly along the row through the band's middle, from the long edge a-c to
    // the other side (a-b above b, b-c from b down); both have height there.
    const double middle = (top + bottom) / 2;
    const TGradientPoint s = PointAt(a, c, middle), e = middle < b.y ? PointAt(a, b, middle) : PointAt(b, c, middle);
    for (double x = left; x < right; x += step_) {
      if (boxes_-- <= 0) return false;
      const double end = std::min(x + step_, right), along = e.x != s.x ? ((x + end) / 2 - s.x) / (e.x - s.x) : 0;
      double colour[3];
      for (int i = 0; i < 3; ++i) colour[i] = s.c[i] + (e.c[i] - s.c[i]) * along;
      Box(colour, x - 0.5, top - 0.5, end - x + 0.5 + std::max(0.5, overlap_x_),
          bottom - top + 0.5 + std::max(0.5, overlap_y_), 0.5);
    }
    return true;
  }

  // The point of the edge p-q (p above q) at row y, for p.y <= y <= q.y and p.y < q.y.
  static TGradientPoint PointAt(const TGradientPoint& p, const TGradientPoint& q, double y) {
    TGradientPoint point = p;
    point.Advance((q - p).Scaled(1 / (q.y - p.y)), y - p.y);
    return point;
  }

  // Widens [left, right] to the x the edge p-q (p above q) reaches between rows top and bottom.
  static void Reach(const TGradientPoint& p, const TGradientPoint& q, double top, double bottom, double& left,
                    double& right) {
    if (q.y < top || p.y > bottom) return;
    const double x0 = top > p.y ? PointAt(p, q, top).x : p.x, x1 = bottom < q.y ? PointAt(p, q, bottom).x : q.x;
    left = std::min({left, x0, x1});
    right = std::max({right, x0, x1});
  }

  TMetafilePlayer& player_;
  double step_;
  int64_t boxes_, rows_;
  double overlap_x_, overlap_y_;  // in logical units
  std::string last_fill_;         // the fill colour line of the last box
};

// Saves the graphics state and clips to the triangles together: each mapped to form space, cut
// to what lies within reach of the picture and turned counter-clockwise, so that the non-zero
// rule takes their union, shared edges included; the edges neighbours share are left out of the
// path. False, with nothing written, when they cover no area there.
bool ClipToTriangles(TMetafilePlayer& player, const std::vector<std::array<TGradientPoint, 3>>& triangles) {
  const TMetafilePlayer::TReachArea reach = player.ReachArea();
  std::vector<metafile::TEdge> edges;
  for (const auto& t : triangles) {
    metafile::TPolygon polygon;
    for (const TGradientPoint& v : t) polygon.push_back({player.MapX(v.x, v.y), player.MapY(v.x, v.y)});
    polygon = metafile::CutToBox(polygon, reach.low_x, reach.low_y, reach.high_x, reach.high_y);
    const double area = metafile::SignedArea(polygon);
    if (!(std::fabs(area) > 0) || !std::isfinite(area)) continue;
    if (area < 0) std::reverse(polygon.begin(), polygon.end());
    metafile::AddEdges(polygon, edges);
  }
  const std::vector<metafile::TPolygon> figures = metafile::Outline(std::move(edges));
  if (figures.empty()) return false;
  TMetafilePainter& painter = player.Painter();
  painter.SaveState();
  for (const metafile::TPolygon& figure : figures) {
    for (size_t i = 0; i < figure.size(); ++i)
      painter.WriteLine(painter.FormatNumber(figure[i].x) + painter.FormatNumber(figure[i].y) + (i == 0 ? "m" : "l"));
    painter.WriteLine("h");
  }
  painter.WriteLine("W n");
  return true;
}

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
  if (ClipToTriangles(player, triangles)) {
    // The clip ends with the record, also when an exception ends the record early.
    try {
      TTriangleFiller filler(player, step, allowed);
      for (const auto& t : triangles) filler.Fill(t[0], t[1], t[2]);
    } catch (...) {
      painter.RestoreState();
      throw;
    }
    painter.RestoreState();
  }
  budget = std::max<int64_t>(0, budget - boxes);
  painter.SetLineColorText(saved_line);
  painter.SetFillColorText(saved_fill);
}

}  // namespace kestrane
