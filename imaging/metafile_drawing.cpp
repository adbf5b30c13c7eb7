// The drawing records of the metafile player: lines, polylines, polygons, Bezier curves,
// PolyDraw, rectangles, ellipses, arcs, pixels, filled regions, gradient fills and paths.
// Point counts are checked against the record before anything is drawn: a record whose points
// reach past its end draws nothing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "imaging/pdf_metafile.h"

namespace kestrane {

namespace {

// A point held as doubles, used both for logical points read from a record and for points after
// MapX/MapY.
struct TPoint {
  double x, y;
};

// The points of a record: count items from offset on, 8 bytes (32-bit) or 4 bytes (16-bit) each.
std::vector<TPoint> ReadPoints(const TEmfRecord& r, uint64_t offset, uint64_t count, bool small) {
  // Reads pairs of signed 16-bit values for the small record variants, and pairs of signed 32-bit
  // values otherwise.
  const uint64_t item = small ? 4 : 8;
  // This check comes before reserve, so a count the record cannot hold never sizes the allocation.
  r.RequireItems(offset, count, item);
  std::vector<TPoint> points;
  points.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = offset + i * item;
    if (small) {
      points.push_back({double(r.I16(at)), double(r.I16(at + 2))});
    } else {
      points.push_back({double(r.I32(at)), double(r.I32(at + 4))});
    }
  }
  return points;
}

int32_t RoundEven(double value) {
  const double r = std::nearbyint(value);
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (r > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// Takes one 8-bit channel of a COLORREF and scales it to 0..1: red at shift 0, green at 8, blue at
// 16.
double Channel(COLORREF c, int shift) { return ((c >> shift) & 0xFF) / 255.0; }

// The angle of (x, y) seen from (cx, cy), in degrees clockwise from straight up.
double PointAngle(double cx, double cy, double x, double y) {
  double dx = x - cx;
  // A point exactly above or below the centre would divide by zero. Nudging dx to 0.01 puts it
  // just right of the centre, giving an angle near 0 or 180.
  if (dx == 0) dx = 0.01;
  // 57.29577951308232 is 180/pi. Traced: a point to the right of the centre gives atan 0 plus 90 =
  // 90, and a point to the left gives 270.
  const double a = std::atan((cy - y) / dx) * 57.29577951308232;
  // The offset follows the sign of dx as used, so a point straight below comes out at 180.
  return dx > 0 ? a + 90 : a + 270;
}

}  // namespace

// Keeps both the mapped position, which LINETO and the POLYBEZIERTO forms draw from, and the
// logical position.
void TPDFMetafile::SetCurrentPosition(int32_t x, int32_t y) {
  FCurrentX = MapX(x, y);
  FCurrentY = MapY(x, y);
  FLogicalX = x;
  FLogicalY = y;
}

void TPDFMetafile::PaintFigure() {
  // Fill mode 1 fills by the even-odd rule. Every other value, including an unset one, goes to
  // PaintPath.
  if (FPolyFillMode == 1) {
    FPainter.PaintPathEvenOdd(FBrushOn, FPenOn);
  } else {
    FPainter.PaintPath(FBrushOn, FPenOn);
  }
}

// Returns false only for record types that no case below handles. Every listed type returns true,
// even when it draws nothing.
bool TPDFMetafile::DoDrawingRecord(const TEmfRecord& r) {
  const uint32_t type = r.Type();
  auto map = [this](const TPoint& p) { return TPoint{MapX(p.x, p.y), MapY(p.x, p.y)}; };
  switch (type) {
    case 54: {  // LINETO
      const int32_t x = r.I32(8), y = r.I32(12);
      // Inside a path the line only extends the path, and the current position is left unchanged.
      if (FInPath) {
        FPainter.LineTo(MapX(x, y), MapY(x, y));
      } else {
        if (FPenOn) FPainter.DrawLine(FCurrentX, FCurrentY, MapX(x, y), MapY(x, y));
        // The position moves even when the null pen draws nothing.
        SetCurrentPosition(x, y);
      }
      return true;
    }
    case 4: case 87: case 6: case 89: case 3: case 86: {  // POLYLINE, POLYLINETO, POLYGON
      // Types above 80 are the 16-bit variants. The count is at byte 24, and the points start at
      // 28, after the bounds.
      const bool small = type > 80;
      const uint32_t count = r.U32(24);
      const std::vector<TPoint> points = ReadPoints(r, 28, count, small);
      if (points.empty()) return true;
      const bool to = type == 6 || type == 89;
      // Inside a path every point, the first one included, becomes a line from wherever the path
      // currently stands.
      if (FInPath) {
        for (const TPoint& p : points) {
          const TPoint m = map(p);
          FPainter.LineTo(m.x, m.y);
        }
      } else {
        const TPoint first = map(points[0]);
        FPainter.StartPath(first.x, first.y);
        for (size_t i = 1; i < points.size(); ++i) {
          const TPoint m = map(points[i]);
          FPainter.LineTo(m.x, m.y);
        }
        FPainter.ClosePath();
        // Types 6 and 89 are stroked only; 4 and 87 are filled and stroked by the nonzero rule; 3
        // and 86 are painted by the fill mode.
        if (to) {
          FPainter.PaintPath(false, true);
        } else if (type == 4 || type == 87) {
          FPainter.PaintPath(FBrushOn, FPenOn);
        } else {
          PaintFigure();
        }
      }
      // The last point is an integer read from the record, so the cast back is exact.
      if (to) SetCurrentPosition(static_cast<int32_t>(points.back().x), static_cast<int32_t>(points.back().y));
      return true;
    }
    case 2: case 85: case 5: case 88: {  // POLYBEZIER, POLYBEZIERTO
      const bool small = type > 80;
      const bool to = type == 5 || type == 88;
      const uint32_t count = r.U32(24);
      const std::vector<TPoint> points = ReadPoints(r, 28, count, small);
      if (points.empty()) return true;
      size_t start = 0;
      // Without the To form, the first point is the start and the curves follow in threes. The To
      // forms start from the current position instead.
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
      // Only whole triples are drawn: 7 points give a start and two curves, while 5 points give a
      // start and one curve with the fifth point unused.
      for (size_t i = start; i + 3 <= points.size(); i += 3) {
        const TPoint a = map(points[i]), b = map(points[i + 1]), c = map(points[i + 2]);
        FPainter.CurveTo(a.x, a.y, b.x, b.y, c.x, c.y);
      }
      if (!FInPath) {
        FPainter.ClosePath();
        PaintFigure();
      }
      if (to) SetCurrentPosition(static_cast<int32_t>(points.back().x), static_cast<int32_t>(points.back().y));
      return true;
    }
    case 8: case 91: case 7: case 90: {  // POLYPOLYGON, POLYPOLYLINE
      const bool small = type > 80;
      const bool polygon = type == 8 || type == 91;
      // The figure count is at byte 24 and the total point count at 28. One 32-bit count per
      // figure follows from 32, and then the points.
      const uint32_t figures = r.U32(24);
      const uint32_t total = r.U32(28);
      r.RequireItems(32, figures, 4);
      const uint64_t points_at = 32 + uint64_t(figures) * 4;
      const std::vector<TPoint> points = ReadPoints(r, points_at, total, small);
      // The counts are summed in 64 bits so they cannot wrap. Because the sum is no more than the
      // number of points read, every points[at + i] below is in range.
      uint64_t sum = 0;
      for (uint32_t f = 0; f < figures; ++f) sum += r.U32(32 + uint64_t(f) * 4);
      if (sum > points.size()) return true;  // the counts reach past the points
      size_t at = 0;
      bool started = false;
      for (uint32_t f = 0; f < figures; ++f) {
        const uint32_t n = r.U32(32 + uint64_t(f) * 4);
        // Figures with no points are skipped and do not start a path.
        if (n == 0) continue;
        const TPoint first = map(points[at]);
        // Type 8 gathers all its figures into one path and paints it once at the end by the fill
        // mode, so overlapping figures follow that rule. Type 91 paints each figure on its own,
        // and the polyline types stroke each figure one by one.
        if (type == 8 && started) {
          FPainter.MoveTo(first.x, first.y);
        } else {
          FPainter.StartPath(first.x, first.y);
        }
        started = true;
        for (uint32_t i = 1; i < n; ++i) {
          const TPoint m = map(points[at + i]);
          FPainter.LineTo(m.x, m.y);
        }
        at += n;
        if (polygon) {
          FPainter.ClosePath();
          if (type == 91) PaintFigure();
        } else {
          FPainter.PaintPath(false, FPenOn);
        }
      }
      if (type == 8 && started) PaintFigure();
      if (type == 91 && figures > 0) FInPath = false;
      return true;
    }
    case 56: case 92: {  // POLYDRAW
      const bool small = type == 92;
      const uint32_t count = r.U32(24);
      const std::vector<TPoint> points = ReadPoints(r, 28, count, small);
      // One type byte per point follows the points. Both runs are checked before the loop indexes
      // into them.
      const uint64_t types_at = 28 + uint64_t(count) * (small ? 4 : 8);
      r.RequireItems(types_at, count, 1);
      std::vector<TPoint> group;
      bool first_move = true;
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t kind = r.U8(types_at + i);
        const TPoint m = map(points[i]);
        // Kind 6 moves, 2 draws a line and 4 collects a Bezier point. Their odd partners 3 and 5
        // also close the figure, 1 only closes it, and any other value is ignored.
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
            // Every third collected Bezier point completes a curve. A partial group left over at
            // the end is dropped.
            if (group.size() == 3) {
              FPainter.CurveTo(group[0].x, group[0].y, group[1].x, group[1].y, group[2].x, group[2].y);
              group.clear();
            }
            if (kind == 5) FPainter.ClosePath();
            break;
          case 6:
            // Outside a path the first move opens the path, and later moves start new figures
            // inside it.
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
      // Outside a path the figures are painted by the fill mode. The current position is not
      // changed by this record.
      if (!FInPath) PaintFigure();
      return true;
    }
    case 43: {  // RECTANGLE
      const int32_t l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
      // Nothing is drawn when both the brush and the pen are null.
      if (!FBrushOn && !FPenOn) return true;
      // The extents are computed in double so that rt - l cannot overflow int32 (for example from
      // -2147483648 to 2147483647).
      FPainter.DrawBox(FBrushOn, FPenOn, MapX(l, t), MapY(l, t), MapWidth(double(rt) - l), MapHeight(double(b) - t));
      return true;
    }
    case 44: {  // ROUNDRECT
      const int32_t l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
      const int32_t cw = r.I32(24), ch = r.I32(28);
      if (!FBrushOn && !FPenOn) return true;
      // The corner ellipse's width and height are halved into radii, rounding halves to even: 5
      // gives 2 and 7 gives 4.
      FPainter.DrawRoundRect(FBrushOn, FPenOn, MapX(l, t), MapY(l, t), MapWidth(double(rt) - l),
                             MapHeight(double(b) - t), MapWidth(RoundEven(cw / 2.0)), MapHeight(RoundEven(ch / 2.0)));
      return true;
    }
    case 42: {  // ELLIPSE
      const int64_t l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
      // int64 keeps rt - l exact. The halving truncates toward zero, so a box from 0 to 5 is
      // centred at 2.
      const double cx = double(l + (rt - l) / 2), cy = double(t + (b - t) / 2);
      FPainter.DrawEllipse(FBrushOn, FPenOn, MapX(cx, cy), MapY(cx, cy), MapWidth(double(rt - l)),
                           MapHeight(double(b - t)));
      return true;
    }
    case 41: {  // ANGLEARC
      const int32_t x = r.I32(8), y = r.I32(12);
      const double radius = r.U32(16);
      const double start = r.F32(20), sweep = r.F32(24);
      // With arc direction 1, the start and end angles handed to DrawArc are swapped.
      const double a0 = FArcDirection == 1 ? start + sweep : start;
      const double a1 = FArcDirection == 1 ? start : start + sweep;
      // The radius is mapped horizontally only, and that single value goes to DrawArc.
      FPainter.DrawArc(MapX(x, y), MapY(x, y), MapWidth(radius), a0, a1, false, false, FBrushOn, FPenOn);
      return true;
    }
    case 45: case 46: case 47: case 55: {  // ARC, CHORD, PIE, ARCTO
      const int64_t l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
      const int32_t sx = r.I32(24), sy = r.I32(28), ex = r.I32(32), ey = r.I32(36);
      const double cx = double(l + (rt - l) / 2), cy = double(t + (b - t) / 2);
      // The angles are measured on mapped points. The start and end points only give directions
      // and need not lie on the ellipse.
      const double mcx = MapX(cx, cy), mcy = MapY(cx, cy);
      const double u = PointAngle(mcx, mcy, MapX(sx, sy), MapY(sx, sy));
      const double v = PointAngle(mcx, mcy, MapX(ex, ey), MapY(ex, ey));
      const double a0 = FArcDirection == 1 ? v : u, a1 = FArcDirection == 1 ? u : v;
      FPainter.DrawEllipticArc(mcx, mcy, MapWidth(double(rt - l)), MapHeight(double(b - t)), a0, a1, type == 47,
                               type == 46, FBrushOn, FPenOn);
      // ARCTO leaves the current position at the record's end point, not at the end of the arc on
      // the ellipse.
      if (type == 55) SetCurrentPosition(ex, ey);
      return true;
    }
    case 15: {  // SETPIXELV
      const int32_t x = r.I32(8), y = r.I32(12);
      const COLORREF c = PaletteIndexToColor(r.U32(16));
      const std::string saved = FPainter.FillColorText();
      FPainter.SetFillColor(Channel(c, 0), Channel(c, 8), Channel(c, 16));
      // A 3 x 3 box from x - 1 to x + 2 covers the pixel with a margin. The fill colour is saved
      // and restored so the brush colour stays as it was.
      FPainter.DrawBox(true, false, MapX(double(x) - 1, double(y) - 1), MapY(double(x) - 1, double(y) - 1),
                       MapWidth(3), MapHeight(3));
      FPainter.SetFillColorText(saved);
      return true;
    }
    case 71: {  // FILLRGN
      const std::string saved = FPainter.FillColorText();
      // The region data size is at byte 24 and the brush handle at 28, with the region data from
      // 32. Its rectangle count sits 8 bytes into that data, and the rectangles start 32 bytes in,
      // 16 bytes each.
      const uint32_t data_size = r.U32(24);
      if (data_size != 0) {
        const uint32_t brush = r.U32(28);
        r.RequireItems(32, data_size, 1);
        const uint32_t count = r.U32(32 + 8);
        r.RequireItems(64, count, 16);
        // The high bit marks a stock object index; otherwise the value is the handle of a stored
        // object.
        if (brush & 0x80000000u) {
          SelectStockObject(brush & 0x7FFFFFFFu);
        } else {
          SelectStoredObject(brush);
        }
        // Each rectangle becomes its own closed sub-path, and the whole region is filled only,
        // never stroked.
        FPainter.StartPath(0, 0);
        for (uint32_t i = 0; i < count; ++i) {
          const uint64_t at = 64 + uint64_t(i) * 16;
          const double l = r.I32(at), t = r.I32(at + 4), rt = r.I32(at + 8), b = r.I32(at + 12);
          FPainter.MoveTo(MapX(l, t), MapY(l, t));
          FPainter.LineTo(MapX(l, b), MapY(l, b));
          FPainter.LineTo(MapX(rt, b), MapY(rt, b));
          FPainter.LineTo(MapX(rt, t), MapY(rt, t));
          FPainter.ClosePath();
        }
        FPainter.ClosePath();
        FPainter.PaintPath(true, false);
      }
      FPainter.SetFillColorText(saved);
      return true;
    }
    case 118: {  // GRADIENTFILL
      const uint32_t vertices = r.U32(24), objects = r.U32(28), mode = r.U32(32);
      // The vertices start at byte 36, 16 bytes each: x, y, then three 16-bit colour values. The
      // rectangle index pairs follow, 8 bytes each.
      r.RequireItems(36, vertices, 16);
      const uint64_t objects_at = 36 + uint64_t(vertices) * 16;
      // Modes 0 and 1 shade along x and along y respectively. Higher modes are logged and draw
      // nothing.
      if (mode > 1) {
        // Triangle gradients are not rendered.
        LogUnsupportedRecord(" EMR_GRADIENTFILL");
        return true;
      }
      r.RequireItems(objects_at, objects, 8);
      const std::string saved_line = FPainter.LineColorText(), saved_fill = FPainter.FillColorText();
      // The budget is a member, so what this record spends carries over to later gradient records.
      // Once it runs out, the remaining rectangles are left out.
      int64_t& budget = FGradientBudget;
      for (uint32_t g = 0; g < objects; ++g) {
        const uint32_t ui = r.U32(objects_at + uint64_t(g) * 8), li = r.U32(objects_at + uint64_t(g) * 8 + 4);
        // Index pairs that point past the vertices are skipped.
        if (ui >= vertices || li >= vertices) continue;
        auto vertex = [&](uint32_t i, double* v) {
          const uint64_t at = 36 + uint64_t(i) * 16;
          v[0] = r.I32(at);
          v[1] = r.I32(at + 4);
          for (int c = 0; c < 3; ++c) v[2 + c] = r.U32(at + 8 + 2 * c) & 0xFFFF;
          // Only the high byte of each 16-bit channel is kept, so 0xFF00 gives 255.
          for (int c = 0; c < 3; ++c) v[2 + c] = double(int(v[2 + c]) >> 8);
        };
        double u[5], l[5];
        vertex(ui, u);
        vertex(li, l);
        // A single-coloured rectangle is drawn as one box and costs one unit of budget.
        if (u[2] == l[2] && u[3] == l[3] && u[4] == l[4]) {
          if (budget <= 0) break;
          --budget;
          FPainter.SetFillColor(u[2] / 256, u[3] / 256, u[4] / 256);
          FPainter.DrawBox(true, false, MapX(u[0], u[1]), MapY(u[0], u[1]), MapWidth(l[0] - u[0]),
                           MapHeight(l[1] - u[1]));
          continue;
        }
        const int axis = mode == 0 ? 0 : 1;
        // The gradient is drawn as one line per logical unit along the axis, each line costing one
        // unit. For example, x from 0 to 100 gives 100 lines, with red stepping by 2.55 per line
        // from the upper-left colour.
        const double n = std::fabs(l[axis] - u[axis]);
        if (n == 0) continue;
        // A gradient that would need more lines than the budget has left stops the record, rather
        // than drawing part of the gradient.
        if (n > double(budget)) break;
        budget -= int64_t(n);
        double step[3], colour[3];
        for (int c = 0; c < 3; ++c) {
          step[c] = (l[2 + c] - u[2 + c]) / n;
          colour[c] = u[2 + c];
        }
        // The lines are two units wide, so they overlap their neighbours and no gaps show between
        // them.
        FPainter.SetLineWidth(mode == 0 ? MapWidth(2) : MapHeight(2));
        const double dir = l[axis] > u[axis] ? 1 : -1;
        for (int64_t i = 0; i < int64_t(n); ++i) {
          const double p = u[axis] + dir * double(i);
          FPainter.SetLineColor(colour[0] / 256, colour[1] / 256, colour[2] / 256);
          if (mode == 0) {
            FPainter.DrawLine(MapX(p, u[1]), MapY(p, u[1]), MapX(p, l[1]), MapY(p, l[1]));
          } else {
            FPainter.DrawLine(MapX(u[0], p), MapY(u[0], p), MapX(l[0], p), MapY(l[0], p));
          }
          for (int c = 0; c < 3; ++c) colour[c] += step[c];
        }
      }
      // The line and fill colours are restored so later records see the pen and brush colours
      // unchanged.
      FPainter.SetLineColorText(saved_line);
      FPainter.SetFillColorText(saved_fill);
      return true;
    }
    // Records 59 to 68 drive the path: 59 sets FInPath and opens the path, 60 only clears FInPath,
    // 61 closes the figure, 62 paints by the fill mode and leaves the path, 63 fills and strokes,
    // 64 strokes, and 68 ends the path without painting.
    case 59: FInPath = true; FPainter.StartPath(0, 0); return true;
    case 60: FInPath = false; return true;
    case 61: FPainter.ClosePath(); return true;
    case 62: PaintFigure(); FInPath = false; return true;
    case 63: FPainter.PaintPath(true, true); return true;
    case 64: FPainter.PaintPath(false, true); return true;
    case 68: FPainter.EndPathNoPaint(); return true;
    default: return false;
  }
}

}  // namespace kestrane
