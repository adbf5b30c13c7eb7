/* The module's rasterizer: polygon edges filled scan line by scan line with the even-odd or
 * non-zero rule (four sub-scan-lines a pixel row and exact horizontal coverage when
 * anti-aliasing, one sample at the pixel's centre otherwise), and paths flattened into
 * polylines. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "gdiplus_internal.h"

struct Edge {
  /* Edges are stored top to bottom, and `winding` keeps the direction the edge was originally
     drawn in. */
  double x0, y0, x1, y1; /* y0 < y1 */
  int winding;           /* +1 or -1 */
};

void EdgesFree(EdgeList* list) {
  free(list->edges);
  list->edges = NULL;
  /* The failed flag is left as it was. */
  list->count = list->capacity = 0;
}

static void AddEdge(EdgeList* list, double x0, double y0, double x1, double y1, int winding) {
  /* A horizontal edge never crosses a sample line, so it is dropped. Once the list has failed,
     further edges are ignored. */
  if (list->failed || y0 == y1) return;
  if (list->count == list->capacity) {
    /* The capacity starts at 64 and doubles. Going past kMaxEdges marks the list failed instead of
       growing it. */
    const size_t capacity = list->capacity ? list->capacity * 2 : 64;
    struct Edge* grown = capacity > kMaxEdges ? NULL : (struct Edge*)realloc(list->edges, capacity * sizeof(struct Edge));
    if (!grown) {
      list->failed = 1;
      return;
    }
    list->edges = grown;
    list->capacity = capacity;
  }
  struct Edge* e = &list->edges[list->count++];
  /* An upward edge is flipped and its winding negated. For example, (0,10)->(0,0) with winding 1
     is stored as (0,0)->(0,10) with winding -1. */
  if (y0 < y1) {
    *e = (struct Edge){x0, y0, x1, y1, winding};
  } else {
    *e = (struct Edge){x1, y1, x0, y0, -winding};
  }
}

void EdgesAddPolygon(EdgeList* list, const double* xy, size_t count, int oriented) {
  /* Fewer than three points enclose nothing. */
  if (count < 3) return;
  int turn = 1;
  /* The shoelace sum (twice the signed area) gives every oriented polygon the same net sign. The
     square (0,0),(1,0),(1,1),(0,1) sums to 2 and gets turn 1, while the same square in reverse
     sums to -2 and gets turn -1. A zero-area polygon is skipped. */
  if (oriented) {
    double area = 0;
    for (size_t i = 0; i < count; ++i) {
      const size_t j = (i + 1) % count;
      area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    if (area == 0) return;
    turn = area > 0 ? 1 : -1;
  }
  for (size_t i = 0; i < count; ++i) {
    /* The modulo adds the closing edge from the last point to the first. */
    const size_t j = (i + 1) % count;
    AddEdge(list, xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1], turn);
  }
}

/* ---- scan conversion ---- */

typedef struct Crossing {
  double x;
  int winding;
} Crossing;

static int ByTop(const void* a, const void* b) {
  /* Sorting by top edge lets the scan activate edges in one forward pass. */
  const double ya = ((const struct Edge*)a)->y0, yb = ((const struct Edge*)b)->y0;
  return ya < yb ? -1 : ya > yb;
}

static int ByX(const void* a, const void* b) {
  const double xa = ((const Crossing*)a)->x, xb = ((const Crossing*)b)->x;
  return xa < xb ? -1 : xa > xb;
}

/* Adds `weight` times the part of [left, right) that each pixel of the row covers. */
static void CoverSpan(float* coverage, int32_t width, double left, double right, double weight, int32_t* first,
                      int32_t* last) {
  if (left < 0) left = 0;
  if (right > width) right = width;
  if (right <= left) return;
  /* For example, left 2.25 and right 4.5 give a = 2 and b = 4. Pixel 2 gets 0.75 * weight, pixel 3
     gets the full weight, and pixel 4 gets 0.5 * weight. */
  const int32_t a = (int32_t)floor(left), b = (int32_t)ceil(right) - 1;
  for (int32_t x = a; x <= b; ++x) {
    const double from = x > left ? x : left, to = x + 1 < right ? x + 1 : right;
    coverage[x] += (float)((to - from) * weight);
  }
  /* first..last tracks the dirty range for the row callback and the later clearing. */
  if (a < *first) *first = a;
  if (b > *last) *last = b;
}

/* Pixels whose centre lies in [left, right). */
static void CoverCentres(float* coverage, int32_t width, double left, double right, int32_t* first, int32_t* last) {
  /* Pixel x is covered when its centre x + 0.5 lies in [left, right). For example, left 2.3 and
     right 4.5 give pixels 2 and 3. */
  int32_t a = (int32_t)fmax(0.0, ceil(left - 0.5)), b = (int32_t)fmin((double)width, ceil(right - 0.5)) - 1;
  if (left - 0.5 > width || right - 0.5 < 0 || b < a) return;
  /* Coverage is set rather than added, so overlapping spans stay at 1. */
  for (int32_t x = a; x <= b; ++x) coverage[x] = 1;
  if (a < *first) *first = a;
  if (b > *last) *last = b;
}

int RasterizeEdges(const EdgeList* list, int32_t fill_mode, int antialias, int half_offset, int32_t width,
                   int32_t height, CoverageRow row, void* context) {
  /* A failed edge list returns 0, which callers report as out of memory. An empty list or a
     zero-sized surface succeeds with nothing painted. */
  if (list->failed) return 0;
  if (list->count == 0 || width <= 0 || height <= 0) return 1;
  /* Without a half offset, the geometry moves half a pixel, so pixel (x, y) is sampled at the
     geometry's integer point (x, y). */
  const double shift = half_offset ? 0.0 : 0.5;
  /* Each edge crosses a sample line at most once, so each scratch array is sized by the edge
     count. */
  struct Edge* edges = (struct Edge*)malloc(list->count * sizeof(struct Edge));
  size_t* active = (size_t*)malloc(list->count * sizeof(size_t));
  Crossing* crossings = (Crossing*)malloc(list->count * sizeof(Crossing));
  float* coverage = (float*)calloc((size_t)width, sizeof(float));
  /* If any allocation failed, nothing is scanned, and every buffer is freed before 0 is returned. */
  int ok = edges && active && crossings && coverage;
  if (ok) {
    double top = INFINITY, bottom = -INFINITY;
    for (size_t i = 0; i < list->count; ++i) {
      struct Edge e = list->edges[i];
      e.x0 += shift, e.x1 += shift, e.y0 += shift, e.y1 += shift;
      edges[i] = e;
      if (e.y0 < top) top = e.y0;
      if (e.y1 > bottom) bottom = e.y1;
    }
    qsort(edges, list->count, sizeof(struct Edge), ByTop);
    const int samples = antialias ? 4 : 1;
    /* Rows are clipped to the surface. For example, top 2.3 and bottom 7.6 scan rows 2 through 7. */
    const int32_t first_row = (int32_t)fmax(0.0, floor(top)), end_row = (int32_t)fmin((double)height, ceil(bottom));
    size_t next = 0, active_count = 0;
    for (int32_t y = first_row; y < end_row; ++y) {
      int32_t first = width, last = -1;
      for (int s = 0; s < samples; ++s) {
        /* With four samples the sample heights are y + 0.125, 0.375, 0.625 and 0.875; with one
           sample the height is y + 0.5. */
        const double sy = y + (s + 0.5) / samples;
        while (next < list->count && edges[next].y0 <= sy) active[active_count++] = next++;
        size_t n = 0, kept = 0;
        for (size_t k = 0; k < active_count; ++k) {
          const struct Edge* e = &edges[active[k]];
          /* Edges cover [y0, y1), so a vertex shared by two edges is crossed only once. */
          if (e->y1 <= sy) continue;  /* finished: dropped from the active list */
          active[kept++] = active[k];
          const double x = e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0);
          crossings[n++] = (Crossing){x, e->winding};
        }
        active_count = kept;
        qsort(crossings, n, sizeof(Crossing), ByX);
        int winding = 0;
        /* Between each pair of neighbouring crossings, the running winding decides whether the
           span is inside. Even-odd uses its low bit. */
        for (size_t k = 0; k + 1 < n; ++k) {
          winding += crossings[k].winding;
          const int inside = fill_mode == FillModeWinding ? winding != 0 : (winding & 1) != 0;
          if (!inside) continue;
          if (antialias)
            CoverSpan(coverage, width, crossings[k].x, crossings[k + 1].x, 1.0 / samples, &first, &last);
          else
            CoverCentres(coverage, width, crossings[k].x, crossings[k + 1].x, &first, &last);
        }
      }
      if (last >= first) {
        row(context, y, coverage, first, last);
        /* Only the dirty range is cleared, which leaves the whole buffer zero for the next row. */
        memset(coverage + first, 0, (size_t)(last - first + 1) * sizeof(float));
      }
    }
  }
  free(edges);
  free(active);
  free(crossings);
  free(coverage);
  return ok;
}

/* ---- flattening ---- */

typedef struct Points {
  double* xy;
  size_t count;
  size_t capacity;
  int failed;
} Points;

static void Push(Points* p, double x, double y) {
  if (p->failed) return;
  /* A repeated point is dropped, so no zero-length segment is produced. */
  if (p->count && p->xy[2 * p->count - 2] == x && p->xy[2 * p->count - 1] == y) return;
  if (p->count == p->capacity) {
    const size_t capacity = p->capacity ? p->capacity * 2 : 16;
    /* The point count is capped at kMaxEdges, the same limit the edge list uses. */
    double* grown = capacity > kMaxEdges ? NULL : (double*)realloc(p->xy, capacity * 2 * sizeof(double));
    if (!grown) {
      p->failed = 1;
      return;
    }
    p->xy = grown;
    p->capacity = capacity;
  }
  p->xy[2 * p->count] = x;
  p->xy[2 * p->count + 1] = y;
  ++p->count;
}

/* A cubic Bezier from the last point, in steps of about two pixels (at most 256). */
static void PushBezier(Points* p, const PathPoint* c) {
  /* The curve starts at the last pushed point; FlattenPath calls this only when the figure has
     one. */
  const double x0 = p->xy[2 * p->count - 2], y0 = p->xy[2 * p->count - 1];
  /* The control polygon is at least as long as the curve, so it bounds the number of steps. */
  const double length = hypot(c[0].x - x0, c[0].y - y0) + hypot(c[1].x - c[0].x, c[1].y - c[0].y) +
                        hypot(c[2].x - c[1].x, c[2].y - c[1].y);
  /* For example, a length of 100 gives 50 steps. Anything under 4 gives 2 steps, and anything over
     512 gives 256. */
  const int steps = length < 4 ? 2 : length > 512 ? 256 : (int)(length / 2);
  for (int i = 1; i <= steps; ++i) {
    const double t = (double)i / steps, u = 1 - t;
    /* These are the four cubic Bernstein weights; they sum to 1 for every t. */
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    Push(p, a * x0 + b * c[0].x + d * c[1].x + e * c[2].x, a * y0 + b * c[0].y + d * c[1].y + e * c[2].y);
  }
}

static void EndFigure(Polylines* out, Points* figure, int closed) {
  if (figure->failed) out->failed = 1;
  /* An empty figure, or any earlier failure, frees the points instead of keeping them. */
  if (figure->count == 0 || out->failed) {
    free(figure->xy);
  } else {
    Polyline* grown = (Polyline*)realloc(out->lines, (out->count + 1) * sizeof(Polyline));
    if (!grown) {
      out->failed = 1;
      free(figure->xy);
    } else {
      out->lines = grown;
      /* Ownership of the points passes to `out`. Resetting the figure afterwards keeps them from
         being freed twice. */
      out->lines[out->count++] = (Polyline){figure->xy, figure->count, closed};
    }
  }
  *figure = (Points){NULL, 0, 0, 0};
}

Polylines FlattenPath(const struct GpPath* path) {
  Polylines out = {NULL, 0, 0};
  Points figure = {NULL, 0, 0, 0};
  for (size_t i = 0; i < path->count && !out.failed; ++i) {
    const PathPoint* point = &path->points[i];
    /* The mask strips flag bits such as CloseSubpath, leaving only the point's kind. */
    const int kind = point->type & PathPointTypeMask;
    if (kind == PathPointTypeStart) {
      /* A new Start ends the previous figure as open. */
      EndFigure(&out, &figure, 0);
      Push(&figure, point->x, point->y);
    } else if (kind == PathPointTypeBezier && i + 2 < path->count && figure.count) {
      PushBezier(&figure, point);
      /* `point` moves to the last control point, so the close check below reads that point's flag. */
      point = &path->points[i += 2];
    } else {
      Push(&figure, point->x, point->y);
    }
    if (point->type & PathPointTypeCloseSubpath) EndFigure(&out, &figure, 1);
  }
  /* A figure still open at the end of the path is kept as an open polyline. */
  EndFigure(&out, &figure, 0);
  return out;
}

void PolylinesFree(Polylines* lines) {
  for (size_t i = 0; i < lines->count; ++i) free(lines->lines[i].xy);
  free(lines->lines);
  lines->lines = NULL;
  /* The failed flag is not reset. */
  lines->count = 0;
}
