/* The outline of a pen's stroke: one quadrilateral a segment, a join at every corner, caps at
 * the ends of open lines and of every dash, all oriented alike so that the non-zero rule
 * paints their union once. */
#include <math.h>
#include <stdlib.h>

#include "gdiplus_internal.h"

enum { kMaxDashPieces = 1 << 14 };
static const double kMiterLimit = 10;

typedef struct Stroker {
  EdgeList* out;
  double half;  /* half the pen width */
  int32_t join;
  int pieces;   /* dash pieces made so far */
} Stroker;

static void Polygon(Stroker* s, const double* xy, size_t count) { EdgesAddPolygon(s->out, xy, count, 1); }

static void Disc(Stroker* s, double cx, double cy) {
  int n = (int)ceil(s->half * 2);
  n = n < 8 ? 8 : n > 64 ? 64 : n;
  double xy[128];
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * M_PI * i / n;
    xy[2 * i] = cx + s->half * cos(angle);
    xy[2 * i + 1] = cy + s->half * sin(angle);
  }
  Polygon(s, xy, (size_t)n);
}

/* Unit direction from a to b; false when they coincide. */
static int Direction(const double* a, const double* b, double* dx, double* dy) {
  const double length = hypot(b[0] - a[0], b[1] - a[1]);
  if (!(length > 1e-12)) return 0;
  *dx = (b[0] - a[0]) / length;
  *dy = (b[1] - a[1]) / length;
  return 1;
}

static void Segment(Stroker* s, const double* a, const double* b) {
  double dx, dy;
  if (!Direction(a, b, &dx, &dy)) return;
  const double nx = -dy * s->half, ny = dx * s->half;
  const double xy[8] = {a[0] + nx, a[1] + ny, b[0] + nx, b[1] + ny, b[0] - nx, b[1] - ny, a[0] - nx, a[1] - ny};
  Polygon(s, xy, 4);
}

/* The corner at v between the segment coming from p and the one going to q. */
static void Join(Stroker* s, const double* p, const double* v, const double* q) {
  double ax, ay, bx, by;
  if (!Direction(p, v, &ax, &ay) || !Direction(v, q, &bx, &by)) return;
  const double cross = ax * by - ay * bx, dot = ax * bx + ay * by;
  if (fabs(cross) < 1e-9 && dot > 0) return;  /* straight on */
  if (s->join == LineJoinRound) {
    Disc(s, v[0], v[1]);
    return;
  }
  const double side = cross > 0 ? -1 : 1;  /* the outer side of the turn */
  const double n0x = -ay * side, n0y = ax * side, n1x = -by * side, n1y = bx * side;
  const double e0x = v[0] + n0x * s->half, e0y = v[1] + n0y * s->half;
  const double e1x = v[0] + n1x * s->half, e1y = v[1] + n1y * s->half;
  const double mx = n0x + n1x, my = n0y + n1y, m = hypot(mx, my);
  const int miter = s->join == LineJoinMiter || s->join == LineJoinMiterClipped;
  if (miter && m > 1e-9) {
    const double ratio = 2 / m;  /* miter length over half the width */
    if (ratio <= kMiterLimit) {
      const double tip = s->half * ratio / m;
      const double xy[8] = {v[0], v[1], e0x, e0y, v[0] + mx * tip, v[1] + my * tip, e1x, e1y};
      Polygon(s, xy, 4);
      return;
    }
  }
  const double xy[6] = {v[0], v[1], e0x, e0y, e1x, e1y};
  Polygon(s, xy, 3);
}

/* A cap at end point a of a line whose direction, pointing out of the line, is (dx, dy). */
static void Cap(Stroker* s, const double* a, double dx, double dy, int32_t cap) {
  const double nx = -dy * s->half, ny = dx * s->half, ox = dx * s->half, oy = dy * s->half;
  if (cap == LineCapSquare) {
    const double xy[8] = {a[0] + nx, a[1] + ny, a[0] + nx + ox, a[1] + ny + oy,
                          a[0] - nx + ox, a[1] - ny + oy, a[0] - nx, a[1] - ny};
    Polygon(s, xy, 4);
  } else if (cap == LineCapRound) {
    Disc(s, a[0], a[1]);
  } else if (cap == LineCapTriangle) {
    const double xy[6] = {a[0] + nx, a[1] + ny, a[0] + ox, a[1] + oy, a[0] - nx, a[1] - ny};
    Polygon(s, xy, 3);
  }
}

/* An open or closed run of points with its joins, and its caps when open. */
static void Run(Stroker* s, const double* xy, size_t count, int closed, int32_t start_cap, int32_t end_cap) {
  if (count < 2) return;
  for (size_t i = 0; i + 1 < count; ++i) Segment(s, xy + 2 * i, xy + 2 * i + 2);
  for (size_t i = 1; i + 1 < count; ++i) Join(s, xy + 2 * i - 2, xy + 2 * i, xy + 2 * i + 2);
  if (closed) {
    const double* last = xy + 2 * count - 2;
    Segment(s, last, xy);
    Join(s, xy + 2 * count - 4, last, xy);
    Join(s, last, xy, xy + 2);
    return;
  }
  double dx, dy;
  if (Direction(xy + 2, xy, &dx, &dy)) Cap(s, xy, dx, dy, start_cap);
  if (Direction(xy + 2 * count - 4, xy + 2 * count - 2, &dx, &dy)) Cap(s, xy + 2 * count - 2, dx, dy, end_cap);
}

/* Cuts the polyline into dashes (the pen's pattern in pen widths from its offset); each dash
 * is an open run, capped with the line's caps at the line's own ends and flat elsewhere. */
static void Dashes(Stroker* s, const Polyline* line, const struct GpPen* pen) {
  const double width = s->half * 2;
  double period = 0;
  for (int32_t i = 0; i < pen->dash_count; ++i) period += pen->dashes[i] * width;
  if (!(period > 0) || !isfinite(period)) return;
  double phase = fmod(pen->dash_offset * width, period);
  if (phase < 0) phase += period;
  int32_t index = 0;
  double left = pen->dashes[0] * width;
  while (phase >= left) {  /* skip into the pattern */
    phase -= left;
    index = (index + 1) % pen->dash_count;
    left = pen->dashes[index] * width;
  }
  left -= phase;
  const size_t count = line->closed ? line->count + 1 : line->count;
  double* piece = (double*)malloc((count + 2) * 2 * sizeof(double));
  if (!piece) {
    s->out->failed = 1;
    return;
  }
  size_t n = 0;
  int at_start = 1;
  const double* first = line->xy;
  if (index % 2 == 0) piece[n++] = first[0], piece[n++] = first[1];
  for (size_t i = 1; i < count && s->pieces < kMaxDashPieces && !s->out->failed; ++i) {
    const double* a = line->xy + 2 * (i - 1);
    const double* b = line->xy + 2 * (i % line->count);
    double done = 0;
    const double length = hypot(b[0] - a[0], b[1] - a[1]);
    while (length - done > left && s->pieces < kMaxDashPieces) {
      done += left;
      const double x = a[0] + (b[0] - a[0]) * done / length, y = a[1] + (b[1] - a[1]) * done / length;
      if (index % 2 == 0) {  /* a dash ends here */
        piece[n++] = x, piece[n++] = y;
        Run(s, piece, n / 2, 0, at_start ? pen->start_cap : LineCapFlat, LineCapFlat);
        ++s->pieces;
        n = 0;
      } else {
        piece[n++] = x, piece[n++] = y;
      }
      at_start = 0;
      index = (index + 1) % pen->dash_count;
      left = pen->dashes[index] * width;
    }
    left -= length - done;
    if (index % 2 == 0) piece[n++] = b[0], piece[n++] = b[1];
  }
  if (n >= 4) Run(s, piece, n / 2, 0, at_start ? pen->start_cap : LineCapFlat, line->closed ? LineCapFlat : pen->end_cap);
  free(piece);
}

void StrokeOutline(const Polylines* lines, const struct GpPen* pen, EdgeList* out) {
  double width = pen->width;
  if (!(width >= 1)) width = 1;  /* thinner pens draw one pixel wide */
  Stroker s = {out, width / 2, pen->join, 0};
  for (size_t i = 0; i < lines->count && !out->failed; ++i) {
    const Polyline* line = &lines->lines[i];
    if (pen->dash_count > 0)
      Dashes(&s, line, pen);
    else
      Run(&s, line->xy, line->count, line->closed, pen->start_cap, pen->end_cap);
  }
}
