// Ellipses, rounded boxes and circular and elliptic arcs as cubic Bezier curves.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/pdf_painter.h"

namespace kestrane {

namespace {

// Bezier control distance of a quarter circle per unit radius.
const double kKappa = (std::sqrt(2.0) - 1) / 3 * 4;
const double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180; }
double Degrees(double radians) { return radians * 180 / kPi; }

// The parametric angle of the ellipse point that lies in direction a (degrees, 0 up,
// clockwise) from the centre; it stays in the same quadrant as a, for any a.
double ParametricAngle(double a, double w, double h) {
  // A circle (w equal to h) needs no change, and with w zero or a non-finite angle the direction
  // is returned as it is.
  if (w == h || w == 0 || !std::isfinite(a)) return a;
  // With points at (w/2 sin t, h/2 cos t), direction a satisfies tan a = (w sin t)/(h cos t), so
  // tan t = tan a · h / w; atan gives t only within ±90 degrees.
  double t = Degrees(std::atan(std::tan(Radians(a)) * h / w));
  if (!std::isfinite(t)) return a;
  // Adding the multiple of 180 nearest to a - t restores the half-turn: a = 135, w = 2, h = 1
  // gives t = -26.57, (135 + 26.57) / 180 rounds to 1, result 153.43.
  return t + 180 * std::round((a - t) / 180);
}

}  // namespace

void TPDFPainter::WritePoint(double x, double y) {
  WriteNumber(x);
  WriteNumber(y);
}

// The callback's path lines collect in an emptied pending_path_ and are written at once, then the
// earlier unfinished path and its open flag are put back, so the figure never merges with it.
void TPDFPainter::WriteFigure(const std::function<void()>& build) {
  std::vector<std::string> kept;
  kept.swap(pending_path_);
  const bool kept_open = path_open_;
  path_open_ = false;
  build();
  for (const std::string& line : pending_path_) WriteLine(line);
  pending_path_ = std::move(kept);
  path_open_ = kept_open;
}

// Four quarter curves from the left point through cy - ry, the right point and cy + ry back to the
// start; with w = 100 each control point stands 50 × 0.5523 ≈ 27.6 from its end point.
void TPDFPainter::AddEllipseFigure(double cx, double cy, double w, double h) {
  const double rx = w / 2, ry = h / 2;
  const double k = kKappa;
  MoveTo(cx - rx, cy);
  CurveTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
  CurveTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
  CurveTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
  CurveTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
}

void TPDFPainter::DrawEllipse(bool fill, bool stroke, double cx, double cy, double w, double h) {
  WriteShapeState();
  WriteFigure([&] { AddEllipseFigure(cx, cy, w, h); });
  WritePaintOperator(fill, stroke, false);
  NotifyChanged();
}

// The box spans x to x + w and y - h to y; the path starts on the left edge ry from y - h,
// alternates corner curves and edges, and ends at its start without closing. Radii are used as
// given.
void TPDFPainter::AddRoundedFigure(double x, double y, double w, double h, double rx, double ry) {
  const double qx = rx * kKappa, qy = ry * kKappa;
  MoveTo(x, y - h + ry);
  CurveTo(x, y - h + ry - qy, x + rx - qx, y - h, x + rx, y - h);
  LineTo(x + w - rx, y - h);
  CurveTo(x + w - rx + qx, y - h, x + w, y - h + ry - qy, x + w, y - h + ry);
  LineTo(x + w, y - ry);
  CurveTo(x + w, y - ry + qy, x + w - rx + qx, y, x + w - rx, y);
  LineTo(x + rx, y);
  CurveTo(x + rx - qx, y, x, y - ry + qy, x, y - ry);
  LineTo(x, y - h + ry);
}

void TPDFPainter::DrawRoundedPath(bool fill, bool stroke, double x, double y, double w, double h,
                                  double rx, double ry) {
  WriteLine(line_color_);
  WriteLine(fill_color_);
  WriteLine(line_style_);
  // The dash line is written only when pending and then marked as written, while the colour and
  // style lines are written every time.
  WritePending(kDash, dash_);
  pending_[kDash] = false;
  WriteFigure([&] { AddRoundedFigure(x, y, w, h, rx, ry); });
  WritePaintOperator(fill, stroke, false);
  // The fill colour line replaced the text colour.
  pending_[kTextColor] = true;
  NotifyChanged();
}

void TPDFPainter::DrawRoundBox(bool fill, bool stroke, double x, double y, double w, double h,
                               double r) {
  DrawRoundedPath(fill, stroke, x, y, w, h, r, r);
}

void TPDFPainter::DrawRoundRect(bool fill, bool stroke, double x, double y, double w, double h,
                                double rx, double ry) {
  // Each radius is held to half its side, so w = 10 with rx = 8 draws with rx = 5 and the two
  // corner curves meet.
  if (rx > w / 2) rx = w / 2;
  if (ry > h / 2) ry = h / 2;
  DrawRoundedPath(fill, stroke, x, y, w, h, rx, ry);
}

void TPDFPainter::AddRoundRectFigure(double x, double y, double w, double h, double rx, double ry) {
  AddRoundedFigure(x, y, w, h, rx > w / 2 ? w / 2 : rx, ry > h / 2 ? h / 2 : ry);
  ClosePath();
}

void TPDFPainter::ArcCurve(double cx, double cy, double r, double a, double b, double x_scale,
                           double y_scale) {
  const double ax = r * std::sin(Radians(a)), ay = r * std::cos(Radians(a));
  const double bx = r * std::sin(Radians(b)), by = r * std::cos(Radians(b));
  // For a = 0, b = 90 and r = 1: q1 = 1, q2 = 1, the denominator is -3 and k2 ≈ -0.5523, which
  // puts the control points at (0.5523, 1) and (1, 0.5523) from the centre.
  const double q1 = ax * ax + ay * ay;
  const double q2 = q1 + ax * bx + ay * by;
  const double denominator = 3 * (ax * by - ay * bx);
  // A piece without extent (or a zero radius) has its control points on its end points.
  double k2 = denominator == 0 ? 0 : 4 * (std::sqrt(2 * q1 * q2) - q2) / denominator;
  if (!std::isfinite(k2)) k2 = 0;
  double x1 = cx + ax - k2 * ay, y1 = cy + ay + k2 * ax;
  double x2 = cx + bx + k2 * by, y2 = cy + by - k2 * bx;
  double x3 = cx + bx, y3 = cy + by;
  // Scaling the finished points about the centre turns the circular piece into a piece of an
  // ellipse; a scale of 0 presses it onto the line through the centre.
  if (x_scale != 1) {
    x1 = cx + (x1 - cx) * x_scale;
    x2 = cx + (x2 - cx) * x_scale;
    x3 = cx + (x3 - cx) * x_scale;
  }
  if (y_scale != 1) {
    y1 = cy + (y1 - cy) * y_scale;
    y2 = cy + (y2 - cy) * y_scale;
    y3 = cy + (y3 - cy) * y_scale;
  }
  CurveTo(x1, y1, x2, y2, x3, y3);
}

void TPDFPainter::AddArcPiecesFigure(double cx, double cy, double r, double a0, double a1,
                                     bool from_centre, bool close, double x_scale, double y_scale,
                                     bool join) {
  double sx = cx + r * std::sin(Radians(a0));
  double sy = cy + r * std::cos(Radians(a0));
  if (x_scale != 1) sx = cx + (sx - cx) * x_scale;
  if (y_scale != 1) sy = cy + (sy - cy) * y_scale;
  // from_centre starts at the centre with a line out to the arc, and the closing below makes a pie
  // slice; join continues an open path with a line instead of a new subpath.
  if (from_centre) {
    MoveTo(cx, cy);
    LineTo(sx, sy);
  } else if (join && path_open_) {
    LineTo(sx, sy);
  } else {
    MoveTo(sx, sy);
  }
  // Pieces of at most 90 degrees either way; more than a full turn is a full turn.
  double sweep = a1 - a0;
  if (std::isnan(sweep)) sweep = 0;
  if (sweep > 360) sweep = 360;
  if (sweep < -360) sweep = -360;
  double a = a0;
  // A sweep of 200 gives pieces of 90, 90 and 20, one of -100 gives -90 and -10; a full turn takes
  // four pieces, and a zero sweep draws no curve.
  for (int pieces = 0; sweep != 0 && pieces < 8; ++pieces) {
    double piece = sweep > 90 ? 90 : (sweep < -90 ? -90 : sweep);
    ArcCurve(cx, cy, r, a, a + piece, x_scale, y_scale);
    sweep -= piece;
    a += piece;
  }
  if (from_centre || close) ClosePath();
}

void TPDFPainter::ArcPath(double cx, double cy, double r, double a0, double a1, bool from_centre,
                          bool close, bool fill, bool stroke, double x_scale, double y_scale) {
  WriteShapeState();
  WriteFigure(
      [&] { AddArcPiecesFigure(cx, cy, r, a0, a1, from_centre, close, x_scale, y_scale, false); });
  WritePaintOperator(fill, stroke, false);
  NotifyChanged();
}

void TPDFPainter::DrawArc(double cx, double cy, double r, double a0, double a1, bool from_centre,
                          bool close, bool fill, bool stroke) {
  ArcPath(cx, cy, r, a0, a1, from_centre, close, fill, stroke, 1, 1);
}

void TPDFPainter::AddArcFigure(double cx, double cy, double r, double a0, double a1, bool join) {
  AddArcPiecesFigure(cx, cy, r, a0, a1, false, false, 1, 1, join);
}

void TPDFPainter::DrawEllipticArc(double cx, double cy, double w, double h, double a0, double a1,
                                  bool from_centre, bool close, bool fill, bool stroke) {
  WriteShapeState();
  WriteFigure([&] { AddEllipticArcFigure(cx, cy, w, h, a0, a1, from_centre, close, false); });
  WritePaintOperator(fill, stroke, false);
  NotifyChanged();
}

void TPDFPainter::AddEllipticArcFigure(double cx, double cy, double w, double h, double a0,
                                       double a1, bool from_centre, bool close, bool join) {
  const double t0 = ParametricAngle(a0, w, h);
  const double t1 = ParametricAngle(a1, w, h);
  // w = 200 and h = 100 give a circle of radius 100 pressed to half its height, fed parametric
  // angles so each end lies in its given direction.
  if (w == 0) {
    // A flat ellipse: the circle of its height, pressed onto the vertical through the centre.
    AddArcPiecesFigure(cx, cy, h / 2, t0, t1, from_centre, close, 0, 1, join);
  } else {
    AddArcPiecesFigure(cx, cy, w / 2, t0, t1, from_centre, close, 1, h / w, join);
  }
}

}  // namespace kestrane
