/* The library's GDI+ module: draws the first page of a TIFF image (gdiplus_image.c decodes
 * it on demand from an image-bytes source), scaled or into a parallelogram, into a 24-bit
 * device context. Paths, pens, brushes and clipping are in gdiplus_paths.c. Every other flat
 * function the library binds exists and answers GpNotImplemented. */
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "gdiplus_image.h"
#include "gdiplus_internal.h"

/* ---- start-up ---- */

KESTRANE_EXPORT GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output) {
  (void)output;
  if (!token || !input || input->GdiplusVersion != 1) return GpInvalidParameter;
  *token = 1;
  return GpOk;
}

KESTRANE_EXPORT void GdiplusShutdown(ULONG_PTR token) { (void)token; }

/* ---- graphics ---- */

KESTRANE_EXPORT GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  if (!graphics) return GpInvalidParameter;
  *graphics = NULL;
  if (!hdc || hdc->Width < 0 || hdc->Height < 0 || (hdc->Width > 0 && hdc->Height > 0 && !hdc->Bits) ||
      hdc->Stride < (int64_t)hdc->Width * 3)
    return GpInvalidParameter;
  GpGraphics* g = (GpGraphics*)calloc(1, sizeof(GpGraphics));
  if (!g) return GpOutOfMemory;
  g->dc = hdc;
  g->interpolation = 0;
  *graphics = g;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return GpInvalidParameter;
  free(graphics->clip.mask);
  free(graphics);
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipSetSmoothingMode(GpGraphics* graphics, int32_t mode) {
  if (!graphics) return GpInvalidParameter;
  graphics->smoothing = mode;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipSetInterpolationMode(GpGraphics* graphics, int32_t mode) {
  if (!graphics || mode < 0 || mode > 7) return GpInvalidParameter;
  graphics->interpolation = mode;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipSetPixelOffsetMode(GpGraphics* graphics, int32_t mode) {
  if (!graphics) return GpInvalidParameter;
  graphics->pixel_offset = mode;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipSetPageUnit(GpGraphics* graphics, int32_t unit) {
  if (!graphics) return GpInvalidParameter;
  graphics->page_unit = unit;
  return GpOk;
}

/* ---- images ---- */

KESTRANE_EXPORT GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image) {
  if (!image) return GpInvalidParameter;
  *image = NULL;
  if (!stream || !stream->lpVtbl) return GpInvalidParameter;
  return ImageOpen(stream, image);
}

KESTRANE_EXPORT GpStatus GdipDisposeImage(GpImage* image) {
  if (!image) return GpInvalidParameter;
  ImageClose(image);
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height) {
  if (!image || !width || !height) return GpInvalidParameter;
  *width = (REAL)image->width;
  *height = (REAL)image->height;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution) {
  if (!image || !resolution) return GpInvalidParameter;
  *resolution = image->x_resolution;
  return GpOk;
}

KESTRANE_EXPORT GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* resolution) {
  if (!image || !resolution) return GpInvalidParameter;
  *resolution = image->y_resolution;
  return GpOk;
}

/* ---- drawing ---- */

static inline int64_t Clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

/* Where a sample at `position` (in pixels) falls along one axis of the image: between the
 * pixels `first` and `second`, `weight` being the share of the second (0 for the nearest
 * pixel). */
typedef struct Tap {
  int64_t first, second;
  double weight;
} Tap;

static Tap TapAt(double position, int64_t max, int nearest) {
  if (nearest) {
    const int64_t p = Clamp((int64_t)floor(position), 0, max);
    return (Tap){p, p, 0};
  }
  const double f = position - 0.5, f0 = floor(f);
  return (Tap){Clamp((int64_t)f0, 0, max), Clamp((int64_t)f0 + 1, 0, max), f - f0};
}

/* One premultiplied channel (shift 0 red, 8 green, 16 blue, 24 alpha) of a source pixel. */
static inline double Channel(uint32_t pixel, int shift) { return (double)((pixel >> shift) & 0xFF); }

/* The premultiplied colour (red, green, blue, alpha) of the image between two of its rows:
 * one pixel when both weights are 0, else bilinear between the four around the place. */
static void Sample(const uint32_t* upper, const uint32_t* lower, Tap x, double ty, double rgba[4]) {
  if (x.weight == 0 && ty == 0) {
    const uint32_t pixel = upper[x.first];
    for (int c = 0; c < 4; ++c) rgba[c] = Channel(pixel, 8 * c);
    return;
  }
  const double tx = x.weight;
  for (int c = 0; c < 4; ++c) {
    const double top_value = Channel(upper[x.first], 8 * c) * (1 - tx) + Channel(upper[x.second], 8 * c) * tx;
    const double bottom_value = Channel(lower[x.first], 8 * c) * (1 - tx) + Channel(lower[x.second], 8 * c) * tx;
    rgba[c] = top_value * (1 - ty) + bottom_value * ty;
  }
}

/* The two rows a sample between rows needs (the same row twice when the lower one has no
 * weight); 0 when they cannot be decoded. */
static int SourceRows(GpImage* image, Tap y, const uint32_t** upper, const uint32_t** lower) {
  *upper = ImageRow(image, (uint32_t)y.first);
  *lower = y.weight == 0 || y.second == y.first ? *upper : ImageRow(image, (uint32_t)y.second);
  return *upper && *lower;
}

static inline uint8_t Round255(double value) {
  return (uint8_t)(value >= 255 ? 255 : value <= 0 ? 0 : (int)(value + 0.5));
}

/* Source over destination through the clip; the source is premultiplied. */
static void Put(const GpGraphics* graphics, int64_t col, int64_t row, const double rgba[4]) {
  const HDC dc = graphics->dc;
  uint8_t* pixel = dc->Bits + row * dc->Stride + col * 3;
  const double clip = ClipAt(&graphics->clip, col, row);
  if (clip == 1 && rgba[3] == 255) { /* opaque: nothing of the destination stays */
    for (int c = 0; c < 3; ++c) pixel[2 - c] = Round255(rgba[c]);
    return;
  }
  const double keep = (255.0 - rgba[3] * clip) / 255.0;
  for (int c = 0; c < 3; ++c) pixel[2 - c] = Round255(rgba[c] * clip + pixel[2 - c] * keep);
}

/* One row of pixels that each take one source pixel, without a clip: opaque pixels are copied,
 * the others blended as Put blends them. */
static void PutExactRow(const GpGraphics* graphics, int64_t row, int64_t first_col, int64_t last_col,
                        const Tap* columns, const uint32_t* source) {
  uint8_t* line = graphics->dc->Bits + row * graphics->dc->Stride;
  for (int64_t col = first_col; col < last_col; ++col) {
    const Tap tx = columns[col - first_col];
    if (tx.first < 0) continue;
    const uint32_t pixel = source[tx.first];
    if (pixel >> 24 == 0xFF) {
      uint8_t* target = line + col * 3;
      target[0] = (uint8_t)(pixel >> 16), target[1] = (uint8_t)(pixel >> 8), target[2] = (uint8_t)pixel;
    } else {
      double rgba[4];
      Sample(source, source, tx, 0, rgba);
      Put(graphics, col, row, rgba);
    }
  }
}

/* The image scaled into the rectangle: every pixel whose centre lies inside takes the image at
 * its place. Rows are drawn from the top, so that the image is decoded in order. */
KESTRANE_EXPORT GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width,
                                           REAL height) {
  if (!graphics || !image || !graphics->dc) return GpInvalidParameter;
  if (!isfinite(x) || !isfinite(y) || !isfinite(width) || !isfinite(height)) return GpInvalidParameter;
  if (width <= 0 || height <= 0) return GpOk;
  const HDC dc = graphics->dc;
  const int nearest = graphics->interpolation == InterpolationModeNearestNeighbor;
  const double left = x, top = y, right = (double)x + width, bottom = (double)y + height;
  const int64_t first_row = (int64_t)fmax(0.0, floor(top)), last_row = (int64_t)fmin(dc->Height, ceil(bottom));
  const int64_t first_col = (int64_t)fmax(0.0, floor(left)), last_col = (int64_t)fmin(dc->Width, ceil(right));
  if (first_row >= last_row || first_col >= last_col) return GpOk;
  const double sx = image->width / (double)width, sy = image->height / (double)height;
  Tap* columns = (Tap*)malloc((size_t)(last_col - first_col) * sizeof(Tap));
  if (!columns) return GpOutOfMemory;
  int exact_columns = !graphics->clip.mask; /* every column takes one source pixel, no clip */
  for (int64_t col = first_col; col < last_col; ++col) {
    const double cx = col + 0.5;
    const Tap tx = cx < left || cx >= right ? (Tap){-1, -1, 0} /* outside */
                                            : TapAt((cx - left) * sx, image->width - 1, nearest);
    columns[col - first_col] = tx;
    if (tx.weight != 0) exact_columns = 0;
  }
  GpStatus status = GpOk;
  for (int64_t row = first_row; row < last_row && status == GpOk; ++row) {
    const double cy = row + 0.5;
    if (cy < top || cy >= bottom) continue;
    const Tap ty = TapAt((cy - top) * sy, image->height - 1, nearest);
    const uint32_t *upper, *lower;
    if (!SourceRows(image, ty, &upper, &lower)) {
      status = GpGenericError;
      break;
    }
    if (exact_columns && ty.weight == 0) {
      PutExactRow(graphics, row, first_col, last_col, columns, upper);
      continue;
    }
    for (int64_t col = first_col; col < last_col; ++col) {
      const Tap tx = columns[col - first_col];
      if (tx.first < 0) continue;
      double rgba[4];
      Sample(upper, lower, tx, ty.weight, rgba);
      Put(graphics, col, row, rgba);
    }
  }
  free(columns);
  return status;
}

/* The image into the parallelogram whose upper-left, upper-right and lower-left corners are
 * the three points: every pixel whose centre lies inside takes the image at its place. A
 * turned or slanted parallelogram visits the image's rows in any order, so the image is then
 * decoded whole. */
KESTRANE_EXPORT GpStatus GdipDrawImagePoints(GpGraphics* graphics, GpImage* image, const GpPointF* points,
                                             int32_t count) {
  if (!graphics || !image || !graphics->dc || !points || count != 3) return GpInvalidParameter;
  for (int i = 0; i < 3; ++i)
    if (!isfinite(points[i].X) || !isfinite(points[i].Y)) return GpInvalidParameter;
  const HDC dc = graphics->dc;
  const double ox = points[0].X, oy = points[0].Y;
  const double ax = points[1].X - ox, ay = points[1].Y - oy;  /* along the image's rows */
  const double bx = points[2].X - ox, by = points[2].Y - oy;  /* down its columns */
  const double det = ax * by - ay * bx;
  if (fabs(det) < 1e-12) return GpOk;
  const double xs[4] = {ox, ox + ax, ox + bx, ox + ax + bx}, ys[4] = {oy, oy + ay, oy + by, oy + ay + by};
  double min_x = xs[0], max_x = xs[0], min_y = ys[0], max_y = ys[0];
  for (int i = 1; i < 4; ++i) {
    min_x = fmin(min_x, xs[i]), max_x = fmax(max_x, xs[i]);
    min_y = fmin(min_y, ys[i]), max_y = fmax(max_y, ys[i]);
  }
  const int64_t first_row = (int64_t)fmax(0.0, floor(min_y)), last_row = (int64_t)fmin(dc->Height, ceil(max_y));
  const int64_t first_col = (int64_t)fmax(0.0, floor(min_x)), last_col = (int64_t)fmin(dc->Width, ceil(max_x));
  const int nearest = graphics->interpolation == InterpolationModeNearestNeighbor;
  if (ay != 0 || bx != 0) ImageDecodeWhole(image);
  for (int64_t row = first_row; row < last_row; ++row) {
    for (int64_t col = first_col; col < last_col; ++col) {
      const double px = col + 0.5 - ox, py = row + 0.5 - oy;
      const double s = (px * by - py * bx) / det, t = (ax * py - ay * px) / det;  /* 0..1 inside */
      if (s < 0 || s >= 1 || t < 0 || t >= 1) continue;
      const Tap tx = TapAt(s * image->width, image->width - 1, nearest);
      const Tap ty = TapAt(t * image->height, image->height - 1, nearest);
      const uint32_t *upper, *lower;
      if (!SourceRows(image, ty, &upper, &lower)) return GpGenericError;
      double rgba[4];
      Sample(upper, lower, tx, ty.weight, rgba);
      Put(graphics, col, row, rgba);
    }
  }
  return GpOk;
}

/* ---- functions the library binds but does not use here ---- */

#define NOT_IMPLEMENTED(name) \
  KESTRANE_EXPORT GpStatus name() { return GpNotImplemented; }

NOT_IMPLEMENTED(GdipSaveImageToStream)
NOT_IMPLEMENTED(GdipDrawImagePointsRect)
NOT_IMPLEMENTED(GdipSetImageAttributesColorKeys)
NOT_IMPLEMENTED(GdipCreateImageAttributes)
NOT_IMPLEMENTED(GdipDisposeImageAttributes)
NOT_IMPLEMENTED(GdipGetImageEncodersSize)
#ifndef KESTRANE_GDIPLUS_WITHOUT_ENCODERS
NOT_IMPLEMENTED(GdipGetImageEncoders)
#endif
