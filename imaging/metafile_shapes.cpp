// The shape records of the metafile player: RECTANGLE, ROUNDRECT, ELLIPSE, ANGLEARC, the arc
// family (ARC, ARCTO, CHORD, PIE) and SETPIXELV.
#include <cmath>

#include "imaging/metafile_record_helpers.h"
#include "imaging/pdf_metafile.h"

namespace kestrane {

using metafile::Channel;
using metafile::RoundEven;

namespace {

// The angle of (x, y) seen from (cx, cy), in degrees clockwise from straight up.
double PointAngle(double cx, double cy, double x, double y) {
  // A point straight above or below the centre gets dx 0.01 instead of 0, so the division stays
  // finite. For example, (0, 5) seen from (0, 0) gives atan(-500), about -89.9 degrees, plus 90,
  // about 0.1.
  double dx = x - cx;
  if (dx == 0) dx = 0.01;
  // The constant converts radians to degrees.
  const double a = std::atan((cy - y) / dx) * 57.29577951308232;
  // The offset follows the sign of dx as used, so a point straight below comes out at 180.
  return dx > 0 ? a + 90 : a + 270;
}

}  // namespace

void TPDFMetafile::DoRectangle(const TEmfRecord& r) {
  const int32_t l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
  // With neither brush nor pen on nothing would show, so the record is skipped.
  if (!FBrushOn && !FPenOn) return;
  // The sizes are computed in double so that rt - l cannot overflow 32-bit ints.
  FPainter.DrawBox(FBrushOn, FPenOn, MapX(l, t), MapY(l, t), MapWidth(double(rt) - l), MapHeight(double(b) - t));
}

void TPDFMetafile::DoRoundRect(const TEmfRecord& r) {
  const int32_t l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
  const int32_t cw = r.I32(24), ch = r.I32(28);
  if (!FBrushOn && !FPenOn) return;
  // The corner sizes are halved and passed through RoundEven before mapping; a cw of 7 enters as
  // 3.5.
  FPainter.DrawRoundRect(FBrushOn, FPenOn, MapX(l, t), MapY(l, t), MapWidth(double(rt) - l), MapHeight(double(b) - t),
                         MapWidth(RoundEven(cw / 2.0)), MapHeight(RoundEven(ch / 2.0)));
}

void TPDFMetafile::DoEllipse(const TEmfRecord& r) {
  const int64_t l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
  // Integer division truncates the centre, so l 0 and rt 5 give cx 2. The int64 reads keep rt - l
  // from overflowing.
  const double cx = double(l + (rt - l) / 2), cy = double(t + (b - t) / 2);
  FPainter.DrawEllipse(FBrushOn, FPenOn, MapX(cx, cy), MapY(cx, cy), MapWidth(double(rt - l)), MapHeight(double(b - t)));
}

void TPDFMetafile::DoAngleArc(const TEmfRecord& r) {
  const int32_t x = r.I32(8), y = r.I32(12);
  const double radius = r.U32(16);
  const double start = r.F32(20), sweep = r.F32(24);
  // Arc direction 1 swaps the ends. Start 30 and sweep 60 give a0 90 and a1 30; otherwise a0 is 30
  // and a1 is 90.
  const double a0 = FArcDirection == 1 ? start + sweep : start;
  const double a1 = FArcDirection == 1 ? start : start + sweep;
  FPainter.DrawArc(MapX(x, y), MapY(x, y), MapWidth(radius), a0, a1, false, false, FBrushOn, FPenOn);
}

void TPDFMetafile::DoArc(const TEmfRecord& r) {
  const EmfRecordType kind = r.Kind();
  const int64_t l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
  const int32_t sx = r.I32(24), sy = r.I32(28), ex = r.I32(32), ey = r.I32(36);
  const double cx = double(l + (rt - l) / 2), cy = double(t + (b - t) / 2);
  const double mcx = MapX(cx, cy), mcy = MapY(cx, cy);
  // The angles are measured between mapped points, so any flip or scale of the mapping is already
  // in them.
  const double u = PointAngle(mcx, mcy, MapX(sx, sy), MapY(sx, sy));
  const double v = PointAngle(mcx, mcy, MapX(ex, ey), MapY(ex, ey));
  const double a0 = FArcDirection == 1 ? v : u, a1 = FArcDirection == 1 ? u : v;
  FPainter.DrawEllipticArc(mcx, mcy, MapWidth(double(rt - l)), MapHeight(double(b - t)), a0, a1,
                           kind == EmfRecordType::Pie, kind == EmfRecordType::Chord, FBrushOn, FPenOn);
  // Only ARCTO moves the current position, to the end radial point in record units.
  if (kind == EmfRecordType::ArcTo) SetCurrentPosition(ex, ey);
}

void TPDFMetafile::DoSetPixelV(const TEmfRecord& r) {
  const int32_t x = r.I32(8), y = r.I32(12);
  const COLORREF c = PaletteIndexToColor(r.U32(16));
  const std::string saved = FPainter.FillColorText();
  FPainter.SetFillColor(Channel(c, 0), Channel(c, 8), Channel(c, 16));
  // A 3 by 3 box from (x - 1, y - 1) covers the pixel and one unit around it. The saved fill is
  // restored afterwards, so the selected brush colour is kept.
  FPainter.DrawBox(true, false, MapX(double(x) - 1, double(y) - 1), MapY(double(x) - 1, double(y) - 1), MapWidth(3),
                   MapHeight(3));
  FPainter.SetFillColorText(saved);
}

}  // namespace kestrane
