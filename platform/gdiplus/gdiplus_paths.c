/* Paths, pens, solid brushes and clipping of the GDI+ module: a path is a list of figures of
 * lines and cubic Beziers; filling and drawing blend the brush's or pen's colour over the
 * device context through the graphics object's clip. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "gdiplus_internal.h"

/* ---- paths ---- */

KESTRANE_EXPORT GpStatus GdipCreatePath(int32_t fill_mode, GpPath** path) {
  /* The out pointer is checked first, because every later failure has to be able to leave it
     cleared. */
  if (!path) return GpInvalidParameter;
  *path = NULL;
  /* *path is cleared before the mode check, so the caller sees NULL on every failure. Only the
     alternate and winding fill modes are accepted. */
  if (fill_mode != FillModeAlternate && fill_mode != FillModeWinding) return GpInvalidParameter;
  /* calloc zeroes the count, capacity, points pointer and figure_open flag, so a new path is empty
     and has no open figure. */
  GpPath* p = (GpPath*)calloc(1, sizeof(GpPath));
  if (!p) return GpOutOfMemory;
  p->fill_mode = fill_mode;
  *path = p;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipDeletePath(GpPath* path) {
  /* The points array may still be NULL when nothing was ever added to the path. */
  if (!path) return GpInvalidParameter;
  free(path->points);
  free(path);
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipSetPathFillMode(GpPath* path, int32_t fill_mode) {
  if (!path || (fill_mode != FillModeAlternate && fill_mode != FillModeWinding)) return GpInvalidParameter;
  path->fill_mode = fill_mode;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipGetPointCount(GpPath* path, int32_t* count) {
  if (!path || !count) return GpInvalidParameter;
  *count = (int32_t)path->count;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipStartPathFigure(GpPath* path) {
  if (!path) return GpInvalidParameter;
  /* No point is written here. Clearing the flag makes the next segment begin with a Start point
     instead of continuing the current figure. */
  path->figure_open = 0;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipClosePathFigure(GpPath* path) {
  if (!path) return GpInvalidParameter;
  /* The close flag goes onto the figure's last point, where FlattenPath ends the figure as a
     closed polyline. A second call finds figure_open cleared and marks nothing. */
  if (path->figure_open && path->count) path->points[path->count - 1].type |= PathPointTypeCloseSubpath;
  path->figure_open = 0;
  return GpOk;
}

/* This rejects any NaN or infinite value among `count` values. */
static int Finite(const REAL* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!isfinite(values[i])) return 0;
  return 1;
}

/* Appends the points (x, y pairs) of one segment: the first continues the open figure (with a
 * line to it when it is not where the figure stands) or starts a new one. */
static GpStatus AddSegment(GpPath* path, const REAL* xy, int count, uint8_t type) {
  /* xy holds x, y pairs, so 2 * count values are checked. */
  if (!path || !Finite(xy, 2 * count)) return GpInvalidParameter;
  /* The limit is checked before any growth, so a path at the limit fails without reallocating. */
  if (path->count + (size_t)count + 1 > kMaxPathPoints) return GpOutOfMemory;
  if (path->count + (size_t)count + 1 > path->capacity) {
    /* The capacity doubles (from 8 when empty) and adds room for this segment. For example, an
       empty path taking a Bezier (count 4) grows to 8 * 2 + 4 + 1 = 21 points. */
    const size_t capacity = (path->capacity ? path->capacity : 8) * 2 + (size_t)count + 1;
    /* The result goes to a temporary, so the old points stay owned by the path if realloc fails. */
    PathPoint* grown = (PathPoint*)realloc(path->points, capacity * sizeof(PathPoint));
    if (!grown) return GpOutOfMemory;
    path->points = grown;
    path->capacity = capacity;
  }
  /* `last` is only read when figure_open is set, and that flag is only set after at least one
     point was written. */
  const PathPoint* last = path->count ? &path->points[path->count - 1] : NULL;
  /* For example, a line (0,0)-(10,0) followed by a line (10,0)-(10,5) gives three points, because
     the shared (10,0) is not repeated. A second line starting at (20,0) instead gets a Line point
     to (20,0) first. */
  if (!path->figure_open) {
    path->points[path->count++] = (PathPoint){xy[0], xy[1], PathPointTypeStart};
  } else if (last->x != xy[0] || last->y != xy[1]) {
    path->points[path->count++] = (PathPoint){xy[0], xy[1], PathPointTypeLine};
  }
  /* The remaining points carry the segment's type. For a Bezier this is three Bezier points, which
     FlattenPath consumes as one group. */
  for (int i = 1; i < count; ++i) path->points[path->count++] = (PathPoint){xy[2 * i], xy[2 * i + 1], type};
  path->figure_open = 1;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2) {
  const REAL xy[4] = {x1, y1, x2, y2};
  return AddSegment(path, xy, 2, PathPointTypeLine);
}

KESTRANE_EXPORT GpStatus GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3,
                                           REAL x4, REAL y4) {
  const REAL xy[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
  return AddSegment(path, xy, 4, PathPointTypeBezier);
}

/* ---- brushes and pens ---- */

KESTRANE_EXPORT GpStatus GdipCreateSolidFill(ARGB colour, GpSolidFill** brush) {
  /* Only the out pointer is checked; on allocation failure calloc's NULL is what *brush ends up
     holding. */
  if (!brush) return GpInvalidParameter;
  *brush = (GpBrush*)calloc(1, sizeof(GpBrush));
  if (!*brush) return GpOutOfMemory;
  (*brush)->colour = colour;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipDeleteBrush(GpBrush* brush) {
  if (!brush) return GpInvalidParameter;
  free(brush);
  return GpOk;
}

/* Widths are in pixels (the world and pixel units coincide at the page unit the library sets). */
KESTRANE_EXPORT GpStatus GdipCreatePen1(ARGB colour, REAL width, int32_t unit, GpPen** pen) {
  if (!pen) return GpInvalidParameter;
  *pen = NULL;
  /* The width must be finite and within 0..1e6, and the unit must be World or Pixel. The unit is
     only checked, never stored. A zero width is accepted; StrokeOutline then draws one pixel wide. */
  if (!isfinite(width) || width < 0 || width > 1e6 || (unit != UnitWorld && unit != UnitPixel))
    return GpInvalidParameter;
  /* calloc leaves dashes NULL and dash_count 0, so the pen draws solid lines until a dash array is
     set. */
  GpPen* p = (GpPen*)calloc(1, sizeof(GpPen));
  if (!p) return GpOutOfMemory;
  p->colour = colour;
  p->width = width;
  *pen = p;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipDeletePen(GpPen* pen) {
  if (!pen) return GpInvalidParameter;
  /* The pen owns the copy made by GdipSetPenDashArray. */
  free(pen->dashes);
  free(pen);
  return GpOk;
}

/* Dash and gap lengths in pen widths, each above 0; alternately dash and gap. */
KESTRANE_EXPORT GpStatus GdipSetPenDashArray(GpPen* pen, const REAL* dashes, int32_t count) {
  /* Between 1 and 1024 entries are accepted. */
  if (!pen || !dashes || count <= 0 || count > 1024) return GpInvalidParameter;
  for (int32_t i = 0; i < count; ++i)
    if (!isfinite(dashes[i]) || dashes[i] <= 0 || dashes[i] > 1e6) return GpInvalidParameter;
  /* The copy is made before the old array is freed, so a failed allocation leaves the previous
     pattern in place. */
  REAL* copy = (REAL*)malloc((size_t)count * sizeof(REAL));
  if (!copy) return GpOutOfMemory;
  memcpy(copy, dashes, (size_t)count * sizeof(REAL));
  free(pen->dashes);
  pen->dashes = copy;
  pen->dash_count = count;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipSetPenDashOffset(GpPen* pen, REAL offset) {
  /* Any finite offset is accepted, negative ones included, because Dashes wraps it into one period
     of the pattern. */
  if (!pen || !isfinite(offset)) return GpInvalidParameter;
  pen->dash_offset = offset;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipSetPenLineJoin(GpPen* pen, int32_t join) {
  /* The range check relies on the join values lying contiguously between Miter and MiterClipped. */
  if (!pen || join < LineJoinMiter || join > LineJoinMiterClipped) return GpInvalidParameter;
  pen->join = join;
  return GpOk;
}

static GpStatus SetCap(int32_t* slot, int32_t cap) {
  /* The start and end caps share this range check. */
  if (cap < LineCapFlat || cap > LineCapTriangle) return GpInvalidParameter;
  *slot = cap;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipSetPenStartCap(GpPen* pen, int32_t cap) {
  return pen ? SetCap(&pen->start_cap, cap) : GpInvalidParameter;
}

KESTRANE_EXPORT GpStatus GdipSetPenEndCap(GpPen* pen, int32_t cap) {
  return pen ? SetCap(&pen->end_cap, cap) : GpInvalidParameter;
}

/* ---- painting ---- */

typedef struct Painter {
  /* The graphics object and colour reach the row callback through its void* context. */
  GpGraphics* graphics;
  ARGB colour;
} Painter;

/* RasterizeEdges calls this once for each row that has coverage, and it blends only the columns
   first..last. */
static void PaintRow(void* context, int32_t y, const float* coverage, int32_t first, int32_t last) {
  const Painter* p = (const Painter*)context;
  const HDC dc = p->graphics->dc;
  /* For example, a top byte of 0x80 gives 128 / 255 ≈ 0.502. The blend weight for each pixel is
     this alpha times the pixel's coverage times the clip value. */
  const double alpha = (p->colour >> 24) / 255.0;
  /* The offset is computed in 64 bits, so y * Stride cannot overflow on large surfaces. Each pixel
     is 3 bytes. */
  uint8_t* line = dc->Bits + (int64_t)y * dc->Stride;
  for (int32_t x = first; x <= last; ++x)
    BlendPixel(line + (int64_t)x * 3, p->colour, alpha * coverage[x] * ClipAt(&p->graphics->clip, x, y));
}

/* In Half and HighQuality modes RasterizeEdges skips its half-pixel shift of the geometry. */
static int HalfOffset(const GpGraphics* graphics) {
  return graphics->pixel_offset == PixelOffsetModeHalf || graphics->pixel_offset == PixelOffsetModeHighQuality;
}

static GpStatus Paint(GpGraphics* graphics, const EdgeList* edges, int32_t fill_mode, ARGB colour) {
  Painter painter = {graphics, colour};
  const HDC dc = graphics->dc;
  /* Anti-aliasing applies only in SmoothingModeAntiAlias. A zero return from RasterizeEdges
     (failed edges or failed scratch allocation) becomes GpOutOfMemory. */
  return RasterizeEdges(edges, fill_mode, graphics->smoothing == SmoothingModeAntiAlias, HalfOffset(graphics),
                        dc->Width, dc->Height, PaintRow, &painter)
             ? GpOk
             : GpOutOfMemory;
}

/* The path's figures, each closed, as edges. */
static GpStatus PathEdges(const GpPath* path, EdgeList* edges) {
  Polylines lines = FlattenPath(path);
  /* Every figure is added as a polygon, open ones included, because EdgesAddPolygon joins the last
     point back to the first. With orientation off, each edge keeps the direction it was drawn in,
     so the path's fill mode decides what is inside. */
  for (size_t i = 0; i < lines.count; ++i) EdgesAddPolygon(edges, lines.lines[i].xy, lines.lines[i].count, 0);
  /* Both failure flags are read before the polylines are freed. */
  const int failed = lines.failed || edges->failed;
  PolylinesFree(&lines);
  return failed ? GpOutOfMemory : GpOk;
}

KESTRANE_EXPORT GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
  if (!graphics || !graphics->dc || !brush || !path) return GpInvalidParameter;
  /* The list starts empty, with its failed flag cleared. */
  EdgeList edges = {NULL, 0, 0, 0};
  GpStatus status = PathEdges(path, &edges);
  if (status == GpOk) status = Paint(graphics, &edges, path->fill_mode, brush->colour);
  /* The edges are freed whether or not painting ran. */
  EdgesFree(&edges);
  return status;
}

KESTRANE_EXPORT GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
  if (!graphics || !graphics->dc || !pen || !path) return GpInvalidParameter;
  Polylines lines = FlattenPath(path);
  EdgeList edges = {NULL, 0, 0, 0};
  /* A stroke is built only from a flattening that succeeded. */
  if (!lines.failed) StrokeOutline(&lines, pen, &edges);
  /* The stroke's quads, joins and caps overlap but share one orientation, so the winding rule
     paints their union once. */
  GpStatus status = lines.failed || edges.failed ? GpOutOfMemory : Paint(graphics, &edges, FillModeWinding, pen->colour);
  PolylinesFree(&lines);
  EdgesFree(&edges);
  return status;
}

/* ---- clipping ---- */

typedef struct MaskWriter {
  uint8_t* mask;
  int32_t width;
} MaskWriter;

static void WriteMaskRow(void* context, int32_t y, const float* coverage, int32_t first, int32_t last) {
  const MaskWriter* w = (const MaskWriter*)context;
  /* The mask is row-major, with `width` bytes per row. */
  uint8_t* row = w->mask + (size_t)y * (size_t)w->width;
  for (int32_t x = first; x <= last; ++x) {
    /* Coverage is rounded to a byte and clamped at 255. For example, 0.5 gives 128.0 and becomes
       128. */
    const double value = coverage[x] * 255.0 + 0.5;
    row[x] = (uint8_t)(value >= 255 ? 255 : value);
  }
}

/* Combines `mask` (a whole pixel grid, or NULL for everything) into the clip. */
static GpStatus Combine(ClipMask* clip, const uint8_t* mask, int32_t width, int32_t height, int32_t mode) {
  /* The mode is checked before anything changes, so an unknown mode leaves the clip untouched. */
  if (mode < CombineModeReplace || mode > CombineModeComplement) return GpInvalidParameter;
  const size_t size = (size_t)width * (size_t)height;
  /* A NULL clip mask stands for no clipping, so replacing with "everything" just drops the mask. */
  if (mode == CombineModeReplace && !mask) {
    free(clip->mask);
    clip->mask = NULL;
    return GpOk;
  }
  /* A missing clip is first made an all-255 grid of the given size, so every mode can combine
     against it. */
  if (!clip->mask) {
    /* At least one byte is requested, so a zero-sized surface is not mistaken for an allocation
       failure. */
    clip->mask = (uint8_t*)malloc(size ? size : 1);
    if (!clip->mask) return GpOutOfMemory;
    memset(clip->mask, 255, size);
    clip->width = width;
    clip->height = height;
  }
  for (size_t i = 0; i < size; ++i) {
    const unsigned a = clip->mask[i], b = mask ? mask[i] : 255;
    unsigned v = b;
    switch (mode) {
      /* For example, with a = 255 and b = 128, Intersect gives 128, Exclude gives 255 * 127 / 255
         = 127, and Complement gives 0. */
      case CombineModeIntersect: v = a * b / 255; break;
      case CombineModeUnion: v = a > b ? a : b; break;
      case CombineModeXor: v = a > b ? a - b : b - a; break;
      case CombineModeExclude: v = a * (255 - b) / 255; break;
      case CombineModeComplement: v = b * (255 - a) / 255; break;
      /* Replace falls through here and takes b. */
      default: break;
    }
    clip->mask[i] = (uint8_t)v;
  }
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, int32_t combine_mode) {
  if (!graphics || !graphics->dc || !path) return GpInvalidParameter;
  const HDC dc = graphics->dc;
  const size_t size = (size_t)dc->Width * (size_t)dc->Height;
  /* The mask is zeroed, so pixels the rasterizer never writes stay outside the clip. */
  uint8_t* mask = (uint8_t*)calloc(size ? size : 1, 1);
  if (!mask) return GpOutOfMemory;
  EdgeList edges = {NULL, 0, 0, 0};
  GpStatus status = PathEdges(path, &edges);
  MaskWriter writer = {mask, dc->Width};
  /* The path's fill mode, smoothing and pixel offset are the same ones used for painting, so clip
     edges line up with fills. */
  if (status == GpOk &&
      !RasterizeEdges(&edges, path->fill_mode, graphics->smoothing == SmoothingModeAntiAlias, HalfOffset(graphics),
                      dc->Width, dc->Height, WriteMaskRow, &writer))
    status = GpOutOfMemory;
  if (status == GpOk) status = Combine(&graphics->clip, mask, dc->Width, dc->Height, combine_mode);
  EdgesFree(&edges);
  free(mask);
  return status;
}

/* A region is infinite when made, and takes a copy of a graphics object's clip. */
KESTRANE_EXPORT GpStatus GdipCreateRegion(GpRegion** region) {
  if (!region) return GpInvalidParameter;
  *region = (GpRegion*)calloc(1, sizeof(GpRegion));
  return *region ? GpOk : GpOutOfMemory;
}

KESTRANE_EXPORT GpStatus GdipDeleteRegion(GpRegion* region) {
  if (!region) return GpInvalidParameter;
  free(region->area.mask);
  free(region);
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipGetClip(GpGraphics* graphics, GpRegion* region) {
  if (!graphics || !region) return GpInvalidParameter;
  uint8_t* copy = NULL;
  if (graphics->clip.mask) {
    const size_t size = (size_t)graphics->clip.width * (size_t)graphics->clip.height;
    copy = (uint8_t*)malloc(size ? size : 1);
    /* On failure the region keeps its previous area. */
    if (!copy) return GpOutOfMemory;
    memcpy(copy, graphics->clip.mask, size);
  }
  free(region->area.mask);
  /* The struct copy takes the clip's size, and the mask pointer is then replaced with the region's
     own copy, so the two never share a buffer. */
  region->area = graphics->clip;
  region->area.mask = copy;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, int32_t combine_mode) {
  if (!graphics || !graphics->dc || !region) return GpInvalidParameter;
  const HDC dc = graphics->dc;
  /* Combine indexes a whole device-sized grid, so a region mask of any other size is refused. */
  if (region->area.mask && (region->area.width != dc->Width || region->area.height != dc->Height))
    return GpInvalidParameter;
  return Combine(&graphics->clip, region->area.mask, dc->Width, dc->Height, combine_mode);
}
