// The shape records of the metafile player: RECTANGLE, ROUNDRECT, ELLIPSE, ANGLEARC, the arc
// family (ARC, ARCTO, CHORD, PIE) and SETPIXELV.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile/metafile_record_helpers.h"

namespace kestrane {

using metafile::Channel;
using metafile::RoundEven;
using metafile::TPoint;

namespace {

// The painter's angle of (x, y) seen from (cx, cy), in form space: degrees clockwise from
// straight up (90 to the right of the centre, 180 below it, 270 to its left).
double PointAngle(double cx, double cy, double x, double y) {
  double dx = x - cx;
  if (dx == 0) dx = 0.01;
  const double a = std::atan((cy - y) / dx) * 57.29577951308232;
  // The offset follows the sign of dx as used, so a point straight below comes out at 180.
  return dx > 0 ? a + 90 : a + 270;
}

// A box of a record (left, top, right, bottom at offset 8) with its corners put in order, as
// the records are drawn whichever order the file gives them in.
struct TBox {
  int64_t left, top, right, bottom;
  double CentreX() const { return double(left + (right - left) / 2); }
  double CentreY() const { return double(top + (bottom - top) / 2); }
};

TBox ReadBox(const TEmfRecord& r) {
  int64_t l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
  if (rt < l) std::swap(l, rt);
  if (b < t) std::swap(t, b);
  return TBox{l, t, rt, b};
}

}  // namespace

// The form-space corner box of a logical box: left, top (the larger y), width and height, all
// positive whichever way the mapping turns the axes.
TMetafilePlayer::TFormBox TMetafilePlayer::MapBox(double l, double t, double r, double b) const {
  const double x1 = MapX(l, t), y1 = MapY(l, t), x2 = MapX(r, b), y2 = MapY(r, b);
  return TFormBox{std::min(x1, x2), std::max(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
}

// Inside a path the box is a closed figure of the path, running counter-clockwise as the
// picture shows it (clockwise after SETARCDIRECTION asks for it).
void TMetafilePlayer::DoRectangle(const TEmfRecord& r) {
  const TBox box = ReadBox(r);
  if (in_path) {
    TPoint corners[4] = {{double(box.right), double(box.top)},
                         {double(box.left), double(box.top)},
                         {double(box.left), double(box.bottom)},
                         {double(box.right), double(box.bottom)}};
    if (arc_direction == 2) std::reverse(std::begin(corners), std::end(corners));
    for (int i = 0; i < 4; ++i) {
      const double x = MapX(corners[i].x, corners[i].y), y = MapY(corners[i].x, corners[i].y);
      if (i == 0) {
        painter.MoveTo(x, y);
      } else {
        painter.LineTo(x, y);
      }
    }
    painter.ClosePath();
    return;
  }
  const bool fill = BrushFills();
  if (!fill && !pen_on) return;
  const TFormBox f = MapBox(box.left, box.top, box.right, box.bottom);
  DrawBoxWithinReach(fill, pen_on, f.x, f.y, f.w, f.h);
}

void TMetafilePlayer::DoRoundRect(const TEmfRecord& r) {
  const TBox box = ReadBox(r);
  const int32_t cw = r.I32(24), ch = r.I32(28);
  const bool fill = BrushFills();
  if (!in_path && !fill && !pen_on) return;
  const TFormBox f = MapBox(box.left, box.top, box.right, box.bottom);
  const double rx = std::fabs(MapWidth(RoundEven(cw / 2.0))), ry = std::fabs(MapHeight(RoundEven(ch / 2.0)));
  if (in_path) {
    painter.AddRoundRectFigure(f.x, f.y, f.w, f.h, rx, ry);
  } else {
    painter.DrawRoundRect(fill, pen_on, f.x, f.y, f.w, f.h, rx, ry);
  }
}

void TMetafilePlayer::DoEllipse(const TEmfRecord& r) {
  const TBox box = ReadBox(r);
  const double cx = box.CentreX(), cy = box.CentreY();
  const double w = std::fabs(MapWidth(double(box.right - box.left))),
               h = std::fabs(MapHeight(double(box.bottom - box.top)));
  if (in_path) {
    painter.AddEllipseFigure(MapX(cx, cy), MapY(cx, cy), w, h);
  } else {
    painter.DrawEllipse(BrushFills(), pen_on, MapX(cx, cy), MapY(cx, cy), w, h);
  }
}

// A circular arc around a centre from a start angle through a sweep angle (degrees, counter-
// clockwise from the x axis as the picture shows it), stroked with the pen. Inside a path it
// continues the current figure with a line to its start.
void TMetafilePlayer::DoAngleArc(const TEmfRecord& r) {
  const int32_t x = r.I32(8), y = r.I32(12);
  const double radius = r.U32(16);
  const double start = r.F32(20), sweep = r.F32(24);
  if ((!in_path && !pen_on) || !std::isfinite(start) || !std::isfinite(sweep)) return;
  // The painter counts clockwise from straight up; a mapping that keeps the logical y axis
  // pointing up on the page (rather than down) mirrors the angles.
  const bool y_down = transform.eM11 * transform.eM22 - transform.eM12 * transform.eM21 < 0;
  auto painter_angle = [y_down](double a) { return y_down ? 90 - a : 90 + a; };
  if (in_path) {
    EnsurePathStarted();
    painter.AddArcFigure(MapX(x, y), MapY(x, y), std::fabs(MapWidth(radius)), painter_angle(start),
                         painter_angle(start + sweep), true);
    return;
  }
  painter.DrawArc(MapX(x, y), MapY(x, y), std::fabs(MapWidth(radius)), painter_angle(start),
                  painter_angle(start + sweep), false, false, false, true);
}

// ARC, ARCTO, CHORD and PIE: the part of the box's ellipse from the radial through the start
// point to the radial through the end point, counter-clockwise as the picture shows it unless
// SETARCDIRECTION asks for clockwise; equal radials give the whole ellipse. ARC and ARCTO are
// open lines stroked with the pen; CHORD closes the arc with a line and PIE through the centre,
// both filled with the brush. Inside a path each adds its figure to the path: ARC an open one,
// CHORD and PIE closed ones, and ARCTO continues the current figure with a line to its start.
void TMetafilePlayer::DoArc(const TEmfRecord& r) {
  const EmfRecordType kind = r.Kind();
  const TBox box = ReadBox(r);
  const int32_t sx = r.I32(24), sy = r.I32(28), ex = r.I32(32), ey = r.I32(36);
  const bool open = kind == EmfRecordType::Arc || kind == EmfRecordType::ArcTo;
  const bool fill = !open && BrushFills();
  if (kind == EmfRecordType::ArcTo) {
    if (in_path) EnsurePathStarted();
    SetCurrentPosition(ex, ey);
  }
  if (!in_path && !pen_on && !fill) return;
  const double cx = box.CentreX(), cy = box.CentreY();
  const double mcx = MapX(cx, cy), mcy = MapY(cx, cy);
  const double u = PointAngle(mcx, mcy, MapX(sx, sy), MapY(sx, sy));
  const double v = PointAngle(mcx, mcy, MapX(ex, ey), MapY(ex, ey));
  const double w = std::fabs(MapWidth(double(box.right - box.left)));
  const double h = std::fabs(MapHeight(double(box.bottom - box.top)));
  const bool pie = kind == EmfRecordType::Pie, chord = kind == EmfRecordType::Chord;
  if (in_path) {
    // The figure runs from the start point to the end point (the painter's angles grow
    // clockwise), so that ARCTO continues from the current point to the arc's start.
    const double end = arc_direction == 2 ? (v <= u ? v + 360 : v) : (v >= u ? v - 360 : v);
    painter.AddEllipticArcFigure(mcx, mcy, w, h, u, end, pie, chord, kind == EmfRecordType::ArcTo);
  } else {
    // The painter draws clockwise from its first angle to its second: counter-clockwise from u
    // to v is clockwise from v to u.
    double a0 = arc_direction == 2 ? u : v, a1 = arc_direction == 2 ? v : u;
    if (a1 <= a0) a1 += 360;
    painter.DrawEllipticArc(mcx, mcy, w, h, a0, a1, pie, chord, fill, pen_on);
  }
}

void TMetafilePlayer::DoSetPixelV(const TEmfRecord& r) {
  const int32_t x = r.I32(8), y = r.I32(12);
  const COLORREF c = PaletteIndexToColor(r.U32(16));
  const std::string saved = painter.FillColorText();
  painter.SetFillColor(Channel(c, 0), Channel(c, 8), Channel(c, 16));
  DrawBoxWithinReach(true, false, MapX(double(x) - 1, double(y) - 1), MapY(double(x) - 1, double(y) - 1), MapWidth(3),
                     MapHeight(3));
  painter.SetFillColorText(saved);
}

}  // namespace kestrane
