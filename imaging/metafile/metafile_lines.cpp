// The line and curve records of the metafile player: LINETO, the polylines, polygons and Bezier
// curves (32-bit and 16-bit points), the poly-polylines and poly-polygons, and POLYDRAW.
// Point counts are checked against the record before anything is drawn: a record whose points
// reach past its end draws nothing.
#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile/metafile_record_helpers.h"

namespace kestrane {

using metafile::ReadPoints;
using metafile::TPoint;
using metafile::Uses16BitPoints;

namespace {

// The points of a POLYLINE-like record: bounds, then count at 24 and the points at 28.
std::vector<TPoint> RecordPoints(const TEmfRecord& r) { return ReadPoints(r, 28, r.U32(24), Uses16BitPoints(r)); }

}  // namespace

void TMetafilePlayer::EnsurePathStarted() {
  if (!painter.PathOpen()) painter.StartPath(current_x, current_y);
}

void TMetafilePlayer::DoLineTo(const TEmfRecord& r) {
  const int32_t x = r.I32(8), y = r.I32(12);
  if (in_path) {
    EnsurePathStarted();
    painter.LineTo(MapX(x, y), MapY(x, y));
  } else {
    if (pen_on) painter.DrawLine(current_x, current_y, MapX(x, y), MapY(x, y));
    SetCurrentPosition(x, y);
  }
}

namespace {

// Adds lines through the points to the pending path: from the path's current point
// (`from_current`; the caller has started the path) or as a new figure from the first point.
void AddLines(TMetafilePlayer& m, const std::vector<TPoint>& points, bool from_current) {
  TMetafilePainter& painter = m.Painter();
  size_t first = 0;
  if (!from_current) {
    const double x = m.MapX(points[0].x, points[0].y), y = m.MapY(points[0].x, points[0].y);
    if (m.in_path) {
      painter.MoveTo(x, y);
    } else {
      painter.StartPath(x, y);
    }
    first = 1;
  }
  for (size_t i = first; i < points.size(); ++i) {
    painter.LineTo(m.MapX(points[i].x, points[i].y), m.MapY(points[i].x, points[i].y));
  }
}

}  // namespace

// An open line: stroked with the pen, never closed and never filled; inside a path a new figure.
void TMetafilePlayer::DoPolyline(const TEmfRecord& r) {
  const std::vector<TPoint> points = RecordPoints(r);
  if (points.empty() || (!in_path && !pen_on)) return;
  AddLines(*this, points, false);
  if (!in_path) painter.PaintPath(false, true);
}

// An open line from the current point through the points; the current position moves to the
// last point.
void TMetafilePlayer::DoPolylineTo(const TEmfRecord& r) {
  const std::vector<TPoint> points = RecordPoints(r);
  if (points.empty()) return;
  if (in_path) {
    EnsurePathStarted();
    AddLines(*this, points, true);
  } else if (pen_on) {
    painter.StartPath(current_x, current_y);
    AddLines(*this, points, true);
    painter.PaintPath(false, true);
  }
  SetCurrentPosition(static_cast<int32_t>(points.back().x), static_cast<int32_t>(points.back().y));
}

// A closed figure, painted with brush and pen under the polygon fill mode.
void TMetafilePlayer::DoPolygon(const TEmfRecord& r) {
  const std::vector<TPoint> points = RecordPoints(r);
  if (points.empty()) return;
  AddLines(*this, points, false);
  painter.ClosePath();
  if (!in_path) PaintFigure();
}

// Bezier curves, open like the polylines: POLYBEZIER starts a figure at its first point,
// POLYBEZIERTO continues from the current point and moves the current position to its last
// point. Points beyond the last complete group of three are ignored.
void TMetafilePlayer::DoPolyBezier(const TEmfRecord& r) {
  const bool to = r.Kind() == EmfRecordType::PolyBezierTo || r.Kind() == EmfRecordType::PolyBezierTo16;
  const std::vector<TPoint> points = RecordPoints(r);
  if (points.empty()) return;
  if (in_path || pen_on) {
    auto map = [this](const TPoint& p) { return TPoint{MapX(p.x, p.y), MapY(p.x, p.y)}; };
    size_t start = 0;
    if (!to) {
      const TPoint first = map(points[0]);
      if (in_path) {
        painter.MoveTo(first.x, first.y);
      } else {
        painter.StartPath(first.x, first.y);
      }
      start = 1;
    } else if (in_path) {
      EnsurePathStarted();
    } else {
      painter.StartPath(current_x, current_y);
    }
    for (size_t i = start; i + 3 <= points.size(); i += 3) {
      const TPoint a = map(points[i]), b = map(points[i + 1]), c = map(points[i + 2]);
      painter.CurveTo(a.x, a.y, b.x, b.y, c.x, c.y);
    }
    if (!in_path) painter.PaintPath(false, true);
  }
  if (to) SetCurrentPosition(static_cast<int32_t>(points.back().x), static_cast<int32_t>(points.back().y));
}

namespace {

// The figures of a POLYPOLYLINE or POLYPOLYGON record: figure count at 24, point total at 28,
// the figure sizes at 32, then the points. Empty when the sizes reach past the points.
struct TFigures {
  std::vector<uint32_t> sizes;
  std::vector<TPoint> points;
};

TFigures ReadFigures(const TEmfRecord& r) {
  const uint32_t figures = r.U32(24), total = r.U32(28);
  r.RequireItems(32, figures, 4);
  TFigures out;
  out.points = ReadPoints(r, 32 + uint64_t(figures) * 4, total, Uses16BitPoints(r));
  uint64_t sum = 0;
  out.sizes.reserve(figures);
  for (uint32_t f = 0; f < figures; ++f) {
    out.sizes.push_back(r.U32(32 + uint64_t(f) * 4));
    sum += out.sizes.back();
  }
  if (sum > out.points.size()) return {};  // the counts reach past the points
  return out;
}

}  // namespace

// Open lines, stroked with the pen; inside a path each polyline is a new figure of the path.
void TMetafilePlayer::DoPolyPolyline(const TEmfRecord& r) {
  const TFigures figures = ReadFigures(r);
  if (!in_path && !pen_on) return;
  size_t at = 0;
  for (const uint32_t n : figures.sizes) {
    if (n == 0) continue;
    AddLines(*this, std::vector<TPoint>(figures.points.begin() + at, figures.points.begin() + at + n), false);
    at += n;
    if (!in_path) painter.PaintPath(false, true);
  }
}

// All figures as one path, painted with brush and pen under the polygon fill mode (so that a
// figure inside another is a hole under ALTERNATE); inside a path the figures join the path.
void TMetafilePlayer::DoPolyPolygon(const TEmfRecord& r) {
  const TFigures figures = ReadFigures(r);
  size_t at = 0;
  bool started = false;
  for (const uint32_t n : figures.sizes) {
    if (n == 0) continue;
    const TPoint& first = figures.points[at];
    if (in_path || started) {
      painter.MoveTo(MapX(first.x, first.y), MapY(first.x, first.y));
    } else {
      painter.StartPath(MapX(first.x, first.y), MapY(first.x, first.y));
    }
    started = true;
    for (uint32_t i = 1; i < n; ++i) {
      const TPoint& p = figures.points[at + i];
      painter.LineTo(MapX(p.x, p.y), MapY(p.x, p.y));
    }
    at += n;
    painter.ClosePath();
  }
  if (started && !in_path) PaintFigure();
}

// Lines and curves by point type: 6 moves, 2 draws a line, 4 adds a Bezier point (three make a
// curve); 1, 3 and 5 close the figure. Stroked with the pen like the polylines; a record that
// does not start with a move starts at the current point.
void TMetafilePlayer::DoPolyDraw(const TEmfRecord& r) {
  const bool small = Uses16BitPoints(r);
  const uint32_t count = r.U32(24);
  const std::vector<TPoint> points = ReadPoints(r, 28, count, small);
  const uint64_t types_at = 28 + uint64_t(count) * (small ? 4 : 8);
  r.RequireItems(types_at, count, 1);
  if (count == 0 || (!in_path && !pen_on)) return;
  if (!in_path) painter.StartPath(current_x, current_y);
  std::vector<TPoint> group;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t kind = r.U8(types_at + i);
    const TPoint m{MapX(points[i].x, points[i].y), MapY(points[i].x, points[i].y)};
    switch (kind) {
      case 1: painter.ClosePath(); break;
      case 2:
      case 3:
        EnsurePathStarted();
        painter.LineTo(m.x, m.y);
        if (kind == 3) painter.ClosePath();
        break;
      case 4:
      case 5:
        group.push_back(m);
        if (group.size() == 3) {
          EnsurePathStarted();
          painter.CurveTo(group[0].x, group[0].y, group[1].x, group[1].y, group[2].x, group[2].y);
          group.clear();
        }
        if (kind == 5) painter.ClosePath();
        break;
      case 6:
        if (!in_path && i == 0) {
          painter.StartPath(m.x, m.y);
        } else {
          painter.MoveTo(m.x, m.y);
        }
        break;
      default: break;
    }
  }
  if (!in_path) painter.PaintPath(false, true);
}

}  // namespace kestrane
