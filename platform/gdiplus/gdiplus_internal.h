/* The objects of the GDI+ module and the rasterizer its drawing functions share. The
 * rasterizer (gdiplus_raster.c, gdiplus_stroke.c) is also built into the library, where the
 * plain-GDI stand-in paints paths with it. */
#ifndef KESTRANE_GDIPLUS_INTERNAL_H
#define KESTRANE_GDIPLUS_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "gdiplus_flat.h"

#define KESTRANE_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* A clip: one coverage byte a pixel (255 inside), or everything when `mask` is NULL. */
typedef struct ClipMask {
  uint8_t* mask;
  int32_t width;
  int32_t height;
} ClipMask;

struct GpGraphics {
  HDC dc;
  int32_t smoothing;
  int32_t interpolation;
  int32_t pixel_offset;
  int32_t page_unit;
  ClipMask clip;
};

struct GpRegion {
  ClipMask area;
};

/* One point of a path: its type (PathPointType*) and whether it closes its figure. */
typedef struct PathPoint {
  float x, y;
  uint8_t type;
} PathPoint;

struct GpPath {
  int32_t fill_mode;
  PathPoint* points;
  size_t count;
  size_t capacity;
  int figure_open; /* the last figure takes further segments */
};

struct GpPen {
  ARGB colour;
  REAL width;
  int32_t join;
  int32_t start_cap;
  int32_t end_cap;
  REAL* dashes; /* in pen widths; NULL for a solid line */
  int32_t dash_count;
  REAL dash_offset;
};

struct GpBrush {
  ARGB colour;
};

/* Limits that keep every call's cost bounded. */
enum {
  kMaxPathPoints = 1 << 20,
  kMaxEdges = 1 << 21,
};

/* Polygon edges collected for one fill. */
typedef struct EdgeList {
  struct Edge* edges;
  size_t count;
  size_t capacity;
  int failed; /* out of memory or above kMaxEdges */
} EdgeList;

void EdgesFree(EdgeList* list);
/* Adds the closed polygon; `oriented` turns it so that its inside winds +1 (for strokes, whose
 * pieces are filled together with the non-zero rule). */
void EdgesAddPolygon(EdgeList* list, const double* xy, size_t count, int oriented);

/* The polylines of a path, each Bezier flattened; NULL ends. */
typedef struct Polyline {
  double* xy;
  size_t count;
  int closed;
} Polyline;
typedef struct Polylines {
  Polyline* lines;
  size_t count;
  int failed;
} Polylines;
Polylines FlattenPath(const struct GpPath* path);
void PolylinesFree(Polylines* lines);

/* The outline of the pen's stroke along the polylines, as polygons for the non-zero rule. */
void StrokeOutline(const Polylines* lines, const struct GpPen* pen, EdgeList* out);

/* Rasterizes the edges over a width x height pixel grid with the even-odd (alternate, 0) or
 * non-zero (winding, 1) rule; for every row with coverage, `row` receives the coverage of each
 * pixel from 0 to 1 between first and last (inclusive). */
typedef void (*CoverageRow)(void* context, int32_t y, const float* coverage, int32_t first, int32_t last);
int RasterizeEdges(const EdgeList* list, int32_t fill_mode, int antialias, int half_offset, int32_t width,
                   int32_t height, CoverageRow row, void* context);

#ifdef __cplusplus
}
#endif

/* Blends a colour over one pixel of the device context with the given opacity (0 to 1). */
static inline void BlendPixel(uint8_t* pixel, ARGB colour, double opacity) {
  if (opacity <= 0) return;
  if (opacity > 1) opacity = 1;
  const double source[3] = {(double)(colour & 0xFF), (double)((colour >> 8) & 0xFF), (double)((colour >> 16) & 0xFF)};
  for (int c = 0; c < 3; ++c) {
    const double value = source[c] * opacity + pixel[c] * (1 - opacity);
    pixel[c] = (uint8_t)(value >= 255 ? 255 : value <= 0 ? 0 : value + 0.5);
  }
}

/* The clip's coverage of a pixel, from 0 to 1. */
static inline double ClipAt(const ClipMask* clip, int64_t x, int64_t y) {
  if (!clip->mask) return 1;
  return clip->mask[(size_t)y * (size_t)clip->width + (size_t)x] / 255.0;
}

#endif /* KESTRANE_GDIPLUS_INTERNAL_H */
