// Where the image of a metafile bitmap record lands in the content, and how a placement that
// reaches further than readers draw is fitted: only the part of the bitmap over the picture is
// kept, widened to whole pixels, so that the image written ends within the player's reach.
#pragma once

#include <cstdint>

#include "imaging/raster/bitmap.h"

namespace kestrane {

class TMetafilePlayer;

// A destination rectangle in logical units (width and height may be negative: mirrored).
struct TDest {
  double x = 0, y = 0, width = 0, height = 0;
};

// Where an image lands in the content: the matrix (a b c d e f) that maps the image's unit square
// onto the content, (0, 0) its lower-left corner.
struct TImagePlacement {
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// The placement of an upright destination: its mapped top-left corner, mapped width and mapped
// height (the rotation and shear of the mapping are not followed).
TImagePlacement UprightPlacement(const TMetafilePlayer& player, const TDest& d);

// True when readers can draw the placement as the painter writes its numbers: every corner lies
// within the player's kMaxReach of the picture, and the written matrix is invertible and not flat
// (an image without area, or one that the written precision flattens, is not drawable).
bool CanDrawPlacement(const TMetafilePlayer& player, const TImagePlacement& at);

// The columns and rows of a bitmap that a fitted placement keeps. Along each side the bitmap's
// pixels are split into `pieces` equal pieces (one a pixel unless a pixel is longer than half the
// reach), and the cut keeps `count` pieces from piece `first` on. An empty cut keeps the whole
// bitmap.
class TPlacementCut {
 public:
  struct Side {
    double first = 0, count = 0, pieces = 1;
    // The pixel of a side of `pixels` pixels under the centre of piece `index` of the cut.
    int32_t SourcePixel(int64_t index, int32_t pixels) const;
  };

  TPlacementCut() = default;
  TPlacementCut(Side columns, Side rows) : cut_(true), columns_(columns), rows_(rows) {}

  bool Empty() const { return !cut_; }
  // Resamples the bitmap to the kept pieces, keeping its pixel format and palette. A bitmap of
  // another size than the one the cut was made for (a mask) is cut at the same fractions of its
  // sides. False when the result cannot be made.
  bool Apply(TBitmap& bitmap) const;

 private:
  bool cut_ = false;
  Side columns_, rows_;
};

// Fits the placement of a bitmap of width × height pixels to what readers draw. One they can draw
// stays as it is, with an empty cut. One reaching further is narrowed to the part over the
// picture and widened to whole pieces of pixels, each piece at most half the reach long, so that
// what is written ends within reach; `at` and `cut` then describe that part. False when nothing
// can be drawn: no area as written, nothing over the picture, or a part that still cannot be
// written within reach (a placement sheared nearly flat).
bool FitPlacement(const TMetafilePlayer& player, int32_t width, int32_t height, TImagePlacement& at,
                  TPlacementCut& cut);

}  // namespace kestrane
