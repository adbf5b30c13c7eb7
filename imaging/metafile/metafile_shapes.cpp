// The shape records of the metafile player: RECTANGLE, ROUNDRECT, ELLIPSE, ANGLEARC, the arc
// family (ARC, ARCTO, CHORD, PIE) and SETPIXELV.
#include <algorithm>
#include <cmath>
#include <utility>

#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile/metafile_record_helpers.h"

namespace kestrane {

using metafile::Channel;
using metafile::RoundEven;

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

void TMetafilePlayer::DoRectangle(const TEmfRecord& r) {
  const TBox box = ReadBox(r);
  if (!brush_on && !pen_on) return;
  const TFormBox f = MapBox(box.left, box.top, box.right, box.bottom);
  painter.DrawBox(brush_on, pen_on, f.x, f.y, f.w, f.h);
}

void TMetafilePlayer::DoRoundRect(const TEmfRecord& r) {
  const TBox box = ReadBox(r);
  const int32_t cw = r.I32(24), ch = r.I32(28);
  if (!brush_on && !pen_on) return;
  const TFormBox f = MapBox(box.left, box.top, box.right, box.bottom);
  painter.DrawRoundRect(brush_on, pen_on, f.x, f.y, f.w, f.h, std::fabs(MapWidth(RoundEven(cw / 2.0))),
                        std::fabs(MapHeight(RoundEven(ch / 2.0))));
}

void TMetafilePlayer::DoEllipse(const TEmfRecord& r) {
  const TBox box = ReadBox(r);
  const double cx = box.CentreX(), cy = box.CentreY();
  painter.DrawEllipse(brush_on, pen_on, MapX(cx, cy), MapY(cx, cy), std::fabs(MapWidth(double(box.right - box.left))),
                      std::fabs(MapHeight(double(box.bottom - box.top))));
}

// A circular arc around a centre from a start angle through a sweep angle (degrees, counter-
// clockwise from the x axis as the picture shows it), stroked with the pen.
void TMetafilePlayer::DoAngleArc(const TEmfRecord& r) {
  const int32_t x = r.I32(8), y = r.I32(12);
  const double radius = r.U32(16);
  const double start = r.F32(20), sweep = r.F32(24);
  if (!pen_on || !std::isfinite(start) || !std::isfinite(sweep)) return;
  // The painter counts clockwise from straight up; a mapping that keeps the logical y axis
  // pointing up on the page (rather than down) mirrors the angles.
  const bool y_down = transform.eM11 * transform.eM22 - transform.eM12 * transform.eM21 < 0;
  auto painter_angle = [y_down](double a) { return y_down ? 90 - a : 90 + a; };
  painter.DrawArc(MapX(x, y), MapY(x, y), std::fabs(MapWidth(radius)), painter_angle(start),
                  painter_angle(start + sweep), false, false, false, true);
}

// ARC, ARCTO, CHORD and PIE: the part of the box's ellipse from the radial through the start
// point to the radial through the end point, counter-clockwise as the picture shows it unless
// SETARCDIRECTION asks for clockwise; equal radials give the whole ellipse. ARC and ARCTO are
// open lines stroked with the pen; CHORD closes the arc with a line and PIE through the centre,
// both filled with the brush.
void TMetafilePlayer::DoArc(const TEmfRecord& r) {
  const EmfRecordType kind = r.Kind();
  const TBox box = ReadBox(r);
  const int32_t sx = r.I32(24), sy = r.I32(28), ex = r.I32(32), ey = r.I32(36);
  const bool open = kind == EmfRecordType::Arc || kind == EmfRecordType::ArcTo;
  if (kind == EmfRecordType::ArcTo) SetCurrentPosition(ex, ey);
  if (open ? !pen_on : !pen_on && !brush_on) return;
  const double cx = box.CentreX(), cy = box.CentreY();
  const double mcx = MapX(cx, cy), mcy = MapY(cx, cy);
  const double u = PointAngle(mcx, mcy, MapX(sx, sy), MapY(sx, sy));
  const double v = PointAngle(mcx, mcy, MapX(ex, ey), MapY(ex, ey));
  // The painter draws clockwise from its first angle to its second: counter-clockwise from u
  // to v is clockwise from v to u.
  double a0 = arc_direction == 2 ? u : v, a1 = arc_direction == 2 ? v : u;
  if (a1 <= a0) a1 += 360;
  painter.DrawEllipticArc(mcx, mcy, std::fabs(MapWidth(double(box.right - box.left))),
                          std::fabs(MapHeight(double(box.bottom - box.top))), a0, a1, kind == EmfRecordType::Pie,
                          kind == EmfRecordType::Chord, !open && brush_on, pen_on);
}

void TMetafilePlayer::DoSetPixelV(const TEmfRecord& r) {
  const int32_t x = r.I32(8), y = r.I32(12);
  const COLORREF c = PaletteIndexToColor(r.U32(16));
  const std::string saved = painter.FillColorText();
  painter.SetFillColor(Channel(c, 0), Channel(c, 8), Channel(c, 16));
  painter.DrawBox(true, false, MapX(double(x) - 1, double(y) - 1), MapY(double(x) - 1, double(y) - 1), MapWidth(3),
                  MapHeight(3));
  painter.SetFillColorText(saved);
}

}  // namespace kestrane
