// The line and curve records of the metafile player: LINETO, the polylines, polygons and Bezier
// curves (32-bit and 16-bit points), the poly-polylines and poly-polygons, and POLYDRAW.
// Point counts are checked against the record before anything is drawn: a record whose points
// reach past its end draws nothing.
#include "imaging/metafile_record_helpers.h"
#include "imaging/pdf_metafile.h"

namespace kestrane {

using metafile::ReadPoints;
using metafile::TPoint;
using metafile::Uses16BitPoints;

namespace {

// The points of a POLYLINE-like record: bounds, then count at 24 and the points at 28.
std::vector<TPoint> RecordPoints(const TEmfRecord& r) { return ReadPoints(r, 28, r.U32(24), Uses16BitPoints(r)); }

}  // namespace

void TPDFMetafile::DoLineTo(const TEmfRecord& r) {
  const int32_t x = r.I32(8), y = r.I32(12);
  if (FInPath) {
    FPainter.LineTo(MapX(x, y), MapY(x, y));
  } else {
    if (FPenOn) FPainter.DrawLine(FCurrentX, FCurrentY, MapX(x, y), MapY(x, y));
    SetCurrentPosition(x, y);
  }
}

namespace {

enum class PolyKind { kLine, kLineTo, kGon };

// POLYLINE, POLYLINETO and POLYGON share one figure: inside a path the points are added as
// lines; outside, a closed figure is drawn and painted as the record type says.
void DrawPolyFigure(TPDFMetafile& m, const std::vector<TPoint>& points, PolyKind kind) {
  TMetafilePainter& painter = m.Painter();
  if (m.FInPath) {
    for (const TPoint& p : points) painter.LineTo(m.MapX(p.x, p.y), m.MapY(p.x, p.y));
    return;
  }
  painter.StartPath(m.MapX(points[0].x, points[0].y), m.MapY(points[0].x, points[0].y));
  for (size_t i = 1; i < points.size(); ++i) painter.LineTo(m.MapX(points[i].x, points[i].y), m.MapY(points[i].x, points[i].y));
  painter.ClosePath();
  switch (kind) {
    case PolyKind::kLineTo: painter.PaintPath(false, true); break;
    case PolyKind::kLine: painter.PaintPath(m.FBrushOn, m.FPenOn); break;
    case PolyKind::kGon: m.PaintFigure(); break;
  }
}

}  // namespace

void TPDFMetafile::DoPolyline(const TEmfRecord& r) {
  const std::vector<TPoint> points = RecordPoints(r);
  if (!points.empty()) DrawPolyFigure(*this, points, PolyKind::kLine);
}

void TPDFMetafile::DoPolylineTo(const TEmfRecord& r) {
  const std::vector<TPoint> points = RecordPoints(r);
  if (points.empty()) return;
  DrawPolyFigure(*this, points, PolyKind::kLineTo);
  SetCurrentPosition(static_cast<int32_t>(points.back().x), static_cast<int32_t>(points.back().y));
}

void TPDFMetafile::DoPolygon(const TEmfRecord& r) {
  const std::vector<TPoint> points = RecordPoints(r);
  if (!points.empty()) DrawPolyFigure(*this, points, PolyKind::kGon);
}

void TPDFMetafile::DoPolyBezier(const TEmfRecord& r) {
  const bool to = r.Kind() == EmfRecordType::PolyBezierTo || r.Kind() == EmfRecordType::PolyBezierTo16;
  const std::vector<TPoint> points = RecordPoints(r);
  if (points.empty()) return;
  auto map = [this](const TPoint& p) { return TPoint{MapX(p.x, p.y), MapY(p.x, p.y)}; };
  size_t start = 0;
  if (!to) {
    const TPoint first = map(points[0]);
    if (FInPath) {
      FPainter.MoveTo(first.x, first.y);
    } else {
      FPainter.StartPath(first.x, first.y);
    }
    start = 1;
  } else if (!FInPath) {
    FPainter.StartPath(FCurrentX, FCurrentY);
  }
  for (size_t i = start; i + 3 <= points.size(); i += 3) {
    const TPoint a = map(points[i]), b = map(points[i + 1]), c = map(points[i + 2]);
    FPainter.CurveTo(a.x, a.y, b.x, b.y, c.x, c.y);
  }
  if (!FInPath) {
    FPainter.ClosePath();
    PaintFigure();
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

void TPDFMetafile::DoPolyPolyline(const TEmfRecord& r) {
  const TFigures figures = ReadFigures(r);
  size_t at = 0;
  for (const uint32_t n : figures.sizes) {
    if (n == 0) continue;
    FPainter.StartPath(MapX(figures.points[at].x, figures.points[at].y), MapY(figures.points[at].x, figures.points[at].y));
    for (uint32_t i = 1; i < n; ++i) {
      const TPoint& p = figures.points[at + i];
      FPainter.LineTo(MapX(p.x, p.y), MapY(p.x, p.y));
    }
    at += n;
    FPainter.PaintPath(false, FPenOn);
  }
}

void TPDFMetafile::DoPolyPolygon(const TEmfRecord& r) {
  // The 32-bit record paints all figures as one path; the 16-bit record paints each figure and
  // ends an open path.
  const bool one_path = r.Kind() == EmfRecordType::PolyPolygon;
  const TFigures figures = ReadFigures(r);
  size_t at = 0;
  bool started = false;
  for (const uint32_t n : figures.sizes) {
    if (n == 0) continue;
    const TPoint& first = figures.points[at];
    if (one_path && started) {
      FPainter.MoveTo(MapX(first.x, first.y), MapY(first.x, first.y));
    } else {
      FPainter.StartPath(MapX(first.x, first.y), MapY(first.x, first.y));
    }
    started = true;
    for (uint32_t i = 1; i < n; ++i) {
      const TPoint& p = figures.points[at + i];
      FPainter.LineTo(MapX(p.x, p.y), MapY(p.x, p.y));
    }
    at += n;
    FPainter.ClosePath();
    if (!one_path) PaintFigure();
  }
  if (one_path && started) PaintFigure();
  if (!one_path && !figures.sizes.empty()) FInPath = false;
}

void TPDFMetafile::DoPolyDraw(const TEmfRecord& r) {
  const bool small = Uses16BitPoints(r);
  const uint32_t count = r.U32(24);
  const std::vector<TPoint> points = ReadPoints(r, 28, count, small);
  const uint64_t types_at = 28 + uint64_t(count) * (small ? 4 : 8);
  r.RequireItems(types_at, count, 1);
  std::vector<TPoint> group;
  bool first_move = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t kind = r.U8(types_at + i);
    const TPoint m{MapX(points[i].x, points[i].y), MapY(points[i].x, points[i].y)};
    switch (kind) {
      case 1: FPainter.ClosePath(); break;
      case 2:
      case 3:
        FPainter.LineTo(m.x, m.y);
        if (kind == 3) FPainter.ClosePath();
        break;
      case 4:
      case 5:
        group.push_back(m);
        if (group.size() == 3) {
          FPainter.CurveTo(group[0].x, group[0].y, group[1].x, group[1].y, group[2].x, group[2].y);
          group.clear();
        }
        if (kind == 5) FPainter.ClosePath();
        break;
      case 6:
        if (!FInPath && first_move) {
          FPainter.StartPath(m.x, m.y);
        } else {
          FPainter.MoveTo(m.x, m.y);
        }
        first_move = false;
        break;
      default: break;
    }
  }
  if (!FInPath) PaintFigure();
}

}  // namespace kestrane
