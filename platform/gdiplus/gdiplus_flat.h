/* The plain C interface of the GDI+ module that the library loads at run time: the device
 * context it draws into, the image-bytes source it decodes from, and the flat functions that
 * the binding looks up by name. Both the module and the library's binding include this file. */
#ifndef KESTRANE_GDIPLUS_FLAT_H
#define KESTRANE_GDIPLUS_FLAT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status values of the flat functions. */
typedef int32_t GpStatus;
enum {
  GpOk = 0,
  GpGenericError = 1,
  GpInvalidParameter = 2,
  GpOutOfMemory = 3,
  GpNotImplemented = 6,
  GpUnknownImageFormat = 13
};

typedef float REAL;
typedef uintptr_t ULONG_PTR;
typedef uint32_t ARGB; /* alpha in the top byte, then red, green, blue */

typedef struct GpPointF {
  REAL X;
  REAL Y;
} GpPointF;

/* The target of a graphics object: a 24-bit bitmap whose pixels are the bytes blue, green,
 * red, stored row after row from the top, each row `Stride` bytes long. */
typedef struct KestraneDeviceContext {
  int32_t Width;
  int32_t Height;
  int64_t Stride;
  uint8_t* Bits;
} KestraneDeviceContext;
typedef KestraneDeviceContext* HDC;

/* The source of an image: an object whose first member points at three functions that give
 * its size in bytes and lend (lock) and take back (unlock) a copy of a range of its bytes. An
 * image reads from its source while it is drawn, so the source must stay valid until the
 * image is disposed. */
typedef struct IImageBytes IImageBytes;
typedef struct IImageBytesVtbl {
  GpStatus (*CountBytes)(IImageBytes* self, uint32_t* count);
  GpStatus (*LockBytes)(IImageBytes* self, uint32_t count, uint64_t offset, const void** address);
  GpStatus (*UnlockBytes)(IImageBytes* self, const void* address, uint32_t count, uint64_t offset);
} IImageBytesVtbl;
struct IImageBytes {
  const IImageBytesVtbl* lpVtbl;
};
typedef IImageBytes IStream;

typedef struct GdiplusStartupInput {
  uint32_t GdiplusVersion;
  void* DebugEventCallback;
  int32_t SuppressBackgroundThread;
  int32_t SuppressExternalCodecs;
} GdiplusStartupInput;

typedef struct GpGraphics GpGraphics;
typedef struct GpImage GpImage;
typedef struct GpPath GpPath;
typedef struct GpPen GpPen;
typedef struct GpBrush GpBrush;
typedef GpBrush GpSolidFill;
typedef struct GpRegion GpRegion;

/* Setting values. */
enum {
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  PixelOffsetModeHighQuality = 2,
  PixelOffsetModeHalf = 4,
  UnitWorld = 0,
  UnitPixel = 2,
  FillModeAlternate = 0,
  FillModeWinding = 1,
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5,
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineJoinMiter = 0,
  LineJoinBevel = 1,
  LineJoinRound = 2,
  LineJoinMiterClipped = 3,
  PathPointTypeStart = 0,
  PathPointTypeLine = 1,
  PathPointTypeBezier = 3,
  PathPointTypeMask = 7,
  PathPointTypeCloseSubpath = 0x80
};

/* The functions the renderer calls. */
typedef GpStatus (*GdiplusStartupFn)(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
typedef void (*GdiplusShutdownFn)(ULONG_PTR token);
typedef GpStatus (*GdipCreateFromHDCFn)(HDC hdc, GpGraphics** graphics);
typedef GpStatus (*GdipDeleteGraphicsFn)(GpGraphics* graphics);
typedef GpStatus (*GdipSetModeFn)(GpGraphics* graphics, int32_t mode);
typedef GpStatus (*GdipLoadImageFromStreamFn)(IStream* stream, GpImage** image);
typedef GpStatus (*GdipDisposeImageFn)(GpImage* image);
typedef GpStatus (*GdipDrawImageRectFn)(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width,
                                        REAL height);
typedef GpStatus (*GdipDeleteRegionFn)(GpRegion* region);
typedef GpStatus (*GdipCreatePathFn)(int32_t fill_mode, GpPath** path);
typedef GpStatus (*GdipDeletePathFn)(GpPath* path);
typedef GpStatus (*GdipStartPathFigureFn)(GpPath* path);
typedef GpStatus (*GdipClosePathFigureFn)(GpPath* path);
typedef GpStatus (*GdipAddPathLineFn)(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
typedef GpStatus (*GdipAddPathBezierFn)(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4,
                                        REAL y4);
typedef GpStatus (*GdipCreatePen1Fn)(ARGB colour, REAL width, int32_t unit, GpPen** pen);
typedef GpStatus (*GdipDeletePenFn)(GpPen* pen);
typedef GpStatus (*GdipSetPenDashArrayFn)(GpPen* pen, const REAL* dashes, int32_t count);
typedef GpStatus (*GdipSetPenDashOffsetFn)(GpPen* pen, REAL offset);
typedef GpStatus (*GdipSetPenModeFn)(GpPen* pen, int32_t value); /* line join, start cap, end cap */
typedef GpStatus (*GdipCreateSolidFillFn)(ARGB colour, GpSolidFill** brush);
typedef GpStatus (*GdipDeleteBrushFn)(GpBrush* brush);
typedef GpStatus (*GdipDrawPathFn)(GpGraphics* graphics, GpPen* pen, GpPath* path);
typedef GpStatus (*GdipFillPathFn)(GpGraphics* graphics, GpBrush* brush, GpPath* path);
typedef GpStatus (*GdipSetClipPathFn)(GpGraphics* graphics, GpPath* path, int32_t combine_mode);
typedef GpStatus (*GdipCreateRegionFn)(GpRegion** region);
typedef GpStatus (*GdipGetClipFn)(GpGraphics* graphics, GpRegion* region);
typedef GpStatus (*GdipSetClipRegionFn)(GpGraphics* graphics, GpRegion* region, int32_t combine_mode);
typedef GpStatus (*GdipDrawImagePointsFn)(GpGraphics* graphics, GpImage* image, const GpPointF* points,
                                          int32_t count);

#ifdef __cplusplus
}
#endif

#endif /* KESTRANE_GDIPLUS_FLAT_H */
