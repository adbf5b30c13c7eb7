/* The library's GDI+ module: loads the first page of a TIFF image from an image-bytes source
 * with libtiff and draws it, scaled or into a parallelogram, into a 24-bit device context.
 * Paths, pens, brushes and clipping are in gdiplus_paths.c. Every other flat function the
 * library binds exists and answers GpNotImplemented.
 *
 * Input is hostile: the source is read through bounded procedures, libtiff's single
 * allocations are capped, and an image above 2^28 pixels is refused. */
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <tiffio.h>

#include "gdiplus_internal.h"

enum { kMaxPixels = 1 << 28 };

/* Premultiplied RGBA pixels from the top row down, as libtiff's RGBA reader gives them. */
struct GpImage {
  uint32_t width;
  uint32_t height;
  uint32_t* pixels;
  float x_resolution;
  float y_resolution;
};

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

/* ---- loading ---- */

typedef struct MemorySource {
  const uint8_t* data;
  uint64_t size;
  uint64_t position;
} MemorySource;

static tmsize_t SourceRead(thandle_t handle, void* buffer, tmsize_t count) {
  MemorySource* s = (MemorySource*)handle;
  if (count <= 0 || s->position >= s->size) return 0;
  uint64_t n = s->size - s->position;
  if ((uint64_t)count < n) n = (uint64_t)count;
  memcpy(buffer, s->data + s->position, (size_t)n);
  s->position += n;
  return (tmsize_t)n;
}

static tmsize_t SourceWrite(thandle_t handle, void* buffer, tmsize_t count) {
  (void)handle, (void)buffer, (void)count;
  return -1;
}

static toff_t SourceSeek(thandle_t handle, toff_t offset, int whence) {
  MemorySource* s = (MemorySource*)handle;
  uint64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->size : 0;
  if (offset > UINT64_MAX - base) return (toff_t)-1;
  s->position = base + offset;
  return s->position;
}

static int SourceClose(thandle_t handle) {
  (void)handle;
  return 0;
}

static toff_t SourceSize(thandle_t handle) { return ((MemorySource*)handle)->size; }

static int NoMap(thandle_t handle, void** base, toff_t* size) {
  (void)handle, (void)base, (void)size;
  return 0;
}

static void NoUnmap(thandle_t handle, void* base, toff_t size) { (void)handle, (void)base, (void)size; }

static int Silent(TIFF* tiff, void* user, const char* module, const char* format, va_list args) {
  (void)tiff, (void)user, (void)module, (void)format, (void)args;
  return 1;
}

/* Decodes the first directory of the TIFF in the bytes; NULL when it cannot. */
static GpImage* DecodeTiff(const uint8_t* data, uint64_t size) {
  MemorySource source = {data, size, 0};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return NULL;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, (tmsize_t)1 << 30);
  TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, NULL);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, NULL);
  TIFF* tiff = TIFFClientOpenExt("image", "rm", (thandle_t)&source, SourceRead, SourceWrite, SourceSeek,
                                 SourceClose, SourceSize, NoMap, NoUnmap, options);
  TIFFOpenOptionsFree(options);
  if (!tiff) return NULL;

  GpImage* image = NULL;
  uint32_t width = 0, height = 0;
  char message[1024];
  if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) &&
      width > 0 && height > 0 && (uint64_t)width * height <= kMaxPixels && TIFFRGBAImageOK(tiff, message)) {
    image = (GpImage*)calloc(1, sizeof(GpImage));
    if (image) {
      image->width = width;
      image->height = height;
      image->pixels = (uint32_t*)malloc((size_t)width * height * sizeof(uint32_t));
      float x = 0, y = 0;
      if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && isfinite(x) && x > 0) image->x_resolution = x;
      if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) && isfinite(y) && y > 0) image->y_resolution = y;
      if (!image->pixels ||
          !TIFFReadRGBAImageOriented(tiff, width, height, image->pixels, ORIENTATION_TOPLEFT, 1)) {
        free(image->pixels);
        free(image);
        image = NULL;
      }
    }
  }
  TIFFClose(tiff);
  return image;
}

KESTRANE_EXPORT GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image) {
  if (!image) return GpInvalidParameter;
  *image = NULL;
  if (!stream || !stream->lpVtbl) return GpInvalidParameter;
  uint32_t count = 0;
  if (stream->lpVtbl->CountBytes(stream, &count) != GpOk || count < 8) return GpUnknownImageFormat;
  const void* bytes = NULL;
  if (stream->lpVtbl->LockBytes(stream, count, 0, &bytes) != GpOk || !bytes) return GpGenericError;
  *image = DecodeTiff((const uint8_t*)bytes, count);
  stream->lpVtbl->UnlockBytes(stream, bytes, count, 0);
  return *image ? GpOk : GpUnknownImageFormat;
}

KESTRANE_EXPORT GpStatus GdipDisposeImage(GpImage* image) {
  if (!image) return GpInvalidParameter;
  free(image->pixels);
  free(image);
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

/* One premultiplied channel (shift 0 red, 8 green, 16 blue, 24 alpha) of a source pixel. */
static inline double Channel(const GpImage* image, int64_t x, int64_t y, int shift) {
  return (double)((image->pixels[(size_t)y * image->width + (size_t)x] >> shift) & 0xFF);
}

static inline int64_t Clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

/* The premultiplied colour (red, green, blue, alpha) of the image at (u, v) in its pixels:
 * the nearest pixel, or bilinear between the four around it. */
static void Sample(const GpImage* image, double u, double v, int nearest, double rgba[4]) {
  const int64_t max_x = image->width - 1, max_y = image->height - 1;
  if (nearest) {
    const int64_t px = Clamp((int64_t)floor(u), 0, max_x), py = Clamp((int64_t)floor(v), 0, max_y);
    for (int c = 0; c < 4; ++c) rgba[c] = Channel(image, px, py, 8 * c);
    return;
  }
  const double fx = u - 0.5, fy = v - 0.5;
  const double x0f = floor(fx), y0f = floor(fy);
  const double tx = fx - x0f, ty = fy - y0f;
  const int64_t x0 = Clamp((int64_t)x0f, 0, max_x), x1 = Clamp((int64_t)x0f + 1, 0, max_x);
  const int64_t y0 = Clamp((int64_t)y0f, 0, max_y), y1 = Clamp((int64_t)y0f + 1, 0, max_y);
  for (int c = 0; c < 4; ++c) {
    const double top_value = Channel(image, x0, y0, 8 * c) * (1 - tx) + Channel(image, x1, y0, 8 * c) * tx;
    const double bottom_value = Channel(image, x0, y1, 8 * c) * (1 - tx) + Channel(image, x1, y1, 8 * c) * tx;
    rgba[c] = top_value * (1 - ty) + bottom_value * ty;
  }
}

/* Source over destination through the clip; the source is premultiplied. */
static void Put(const GpGraphics* graphics, int64_t col, int64_t row, const double rgba[4]) {
  const HDC dc = graphics->dc;
  uint8_t* pixel = dc->Bits + row * dc->Stride + col * 3;
  const double clip = ClipAt(&graphics->clip, col, row);
  const double keep = (255.0 - rgba[3] * clip) / 255.0;
  for (int c = 0; c < 3; ++c) {
    const double value = rgba[c] * clip + pixel[2 - c] * keep;
    pixel[2 - c] = (uint8_t)(value >= 255 ? 255 : value <= 0 ? 0 : floor(value + 0.5));
  }
}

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
  const double sx = image->width / (double)width, sy = image->height / (double)height;
  for (int64_t row = first_row; row < last_row; ++row) {
    const double cy = row + 0.5;
    if (cy < top || cy >= bottom) continue;
    const double v = (cy - top) * sy;
    for (int64_t col = first_col; col < last_col; ++col) {
      const double cx = col + 0.5;
      if (cx < left || cx >= right) continue;
      double rgba[4];
      Sample(image, (cx - left) * sx, v, nearest, rgba);
      Put(graphics, col, row, rgba);
    }
  }
  return GpOk;
}

/* The image into the parallelogram whose upper-left, upper-right and lower-left corners are
 * the three points: every pixel whose centre lies inside takes the image at its place. */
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
  for (int64_t row = first_row; row < last_row; ++row) {
    for (int64_t col = first_col; col < last_col; ++col) {
      const double px = col + 0.5 - ox, py = row + 0.5 - oy;
      const double s = (px * by - py * bx) / det, t = (ax * py - ay * px) / det;  /* 0..1 inside */
      if (s < 0 || s >= 1 || t < 0 || t >= 1) continue;
      double rgba[4];
      Sample(image, s * image->width, t * image->height, nearest, rgba);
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
