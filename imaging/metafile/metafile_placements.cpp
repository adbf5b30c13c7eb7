#include "imaging/metafile/metafile_placements.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile/polygon_outline.h"

namespace kestrane {

TImagePlacement UprightPlacement(const TMetafilePlayer& player, const TDest& d) {
  const double x = player.MapX(d.x, d.y), y = player.MapY(d.x, d.y);
  const double w = player.MapWidth(d.width), h = player.MapHeight(d.height);
  return TImagePlacement{w, 0, 0, h, x, y - h};
}

namespace {

// The number as the painter writes it, read back; NaN when the text is not a number.
double WrittenValue(const TMetafilePainter& painter, double value) {
  const std::string text = painter.FormatNumber(value);
  double written = std::numeric_limits<double>::quiet_NaN();
  std::from_chars(text.data(), text.data() + text.size(), written);
  return written;
}

TImagePlacement Written(const TMetafilePainter& painter, const TImagePlacement& at) {
  return {WrittenValue(painter, at.a), WrittenValue(painter, at.b), WrittenValue(painter, at.c),
          WrittenValue(painter, at.d), WrittenValue(painter, at.e), WrittenValue(painter, at.f)};
}

// Flat: the sine of the angle between the image's sides is below 1e-9 (0 for no area).
bool HasArea(const TImagePlacement& w) {
  const double det = w.a * w.d - w.b * w.c;
  return std::fabs(det) > 1e-9 * std::hypot(w.a, w.b) * std::hypot(w.c, w.d);
}

bool CornersWithinReach(const TMetafilePlayer& player, const TImagePlacement& w) {
  for (const auto& [u, v] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
    if (!player.WithinReach(w.e + u * w.a + v * w.c, w.f + u * w.b + v * w.d)) return false;
  }
  return true;
}

// The part of the unit square that the written placement lays over the picture, as the box
// [s0, s1] × [t0, t1] around it (s to the right, t upwards); false when none of it does.
bool PictureInUnitSquare(const TMetafilePlayer& player, const TImagePlacement& w, double& s0, double& s1, double& t0,
                         double& t1) {
  const double det = w.a * w.d - w.b * w.c;
  const auto unit = [&](double x, double y) {
    x -= w.e, y -= w.f;
    return metafile::TPoint{(w.d * x - w.c * y) / det, (w.a * y - w.b * x) / det};  // s, t
  };
  // The picture's side is 1000 form units; the content's x units are frame_squash of them.
  const double right = 1000 / player.frame_squash, top = 1000;
  const metafile::TPolygon part =
      metafile::CutToBox({unit(0, 0), unit(right, 0), unit(right, top), unit(0, top)}, 0, 0, 1, 1);
  if (part.empty()) return false;
  s0 = t0 = 1, s1 = t1 = 0;
  for (const metafile::TPoint& p : part) {
    s0 = std::min(s0, p.x), s1 = std::max(s1, p.x);
    t0 = std::min(t0, p.y), t1 = std::max(t1, p.y);
  }
  s0 = std::max(s0, 0.0), t0 = std::max(t0, 0.0), s1 = std::min(s1, 1.0), t1 = std::min(t1, 1.0);
  return s0 <= s1 && t0 <= t1;
}

// The pieces of one side of `pixels` pixels, each `pixel_length` form units long, that cover the
// fractions `low` to `high` of the side. A pixel longer than half the reach is split into equal
// pieces no longer than that (and so longer than a quarter of it).
bool CoverSide(double low, double high, int32_t pixels, double pixel_length, TPlacementCut::Side& side) {
  const double longest = TMetafilePlayer::kMaxReach / 2;
  side.pieces = double(pixels) * (pixel_length > longest ? std::ceil(pixel_length / longest) : 1);
  side.first = std::clamp(std::floor(low * side.pieces), 0.0, side.pieces);
  side.count = std::clamp(std::ceil(high * side.pieces), 0.0, side.pieces) - side.first;
  return side.count >= 1;
}

// The bits of pixel x of a row of palette indices of `bits` bits each (1 or 4), leftmost first.
unsigned IndexAt(const uint8_t* row, int64_t x, int bits) {
  const int64_t bit = x * bits;
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

void PutIndex(uint8_t* row, int64_t x, int bits, unsigned index) {
  const int64_t bit = x * bits;
  row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | index << (8 - bits - bit % 8));
}

}  // namespace

bool CanDrawPlacement(const TMetafilePlayer& player, const TImagePlacement& at) {
  const TImagePlacement w = Written(player.painter, at);
  return CornersWithinReach(player, w) && HasArea(w);
}

int32_t TPlacementCut::Side::SourcePixel(int64_t index, int32_t pixels) const {
  const double pixel = std::floor((first + double(index) + 0.5) / pieces * pixels);
  return static_cast<int32_t>(std::clamp(pixel, 0.0, double(pixels) - 1));
}

bool TPlacementCut::Apply(TBitmap& bitmap) const {
  if (!cut_) return true;
  const int bits = bitmap.BitsPerPixel();
  if (bits == 0 || bitmap.width <= 0 || bitmap.height <= 0) return false;
  TBitmap cut;
  cut.width = static_cast<int32_t>(columns_.count);
  cut.height = static_cast<int32_t>(rows_.count);
  cut.format = bitmap.format;
  cut.palette = bitmap.palette;
  cut.custom_bits = bitmap.custom_bits;
  cut.red_mask = bitmap.red_mask, cut.green_mask = bitmap.green_mask, cut.blue_mask = bitmap.blue_mask;
  if (!cut.Allocate()) return false;
  std::vector<int32_t> from(static_cast<size_t>(cut.width));
  for (int32_t x = 0; x < cut.width; ++x) from[x] = columns_.SourcePixel(x, bitmap.width);
  const int bytes = bits / 8;
  for (int32_t y = 0; y < cut.height; ++y) {
    const uint8_t* in = bitmap.ScanLine(rows_.SourcePixel(y, bitmap.height));
    uint8_t* out = cut.ScanLine(y);
    for (int32_t x = 0; x < cut.width; ++x) {
      if (bits >= 8) {
        std::memcpy(out + int64_t{x} * bytes, in + int64_t{from[x]} * bytes, static_cast<size_t>(bytes));
      } else {
        PutIndex(out, x, bits, IndexAt(in, from[x], bits));
      }
    }
  }
  bitmap = std::move(cut);
  return true;
}

bool FitPlacement(const TMetafilePlayer& player, int32_t width, int32_t height, TImagePlacement& at,
                  TPlacementCut& cut) {
  cut = TPlacementCut();
  const TImagePlacement w = Written(player.painter, at);
  if (!HasArea(w)) return false;
  if (CornersWithinReach(player, w)) return true;
  double s0 = 0, s1 = 0, t0 = 0, t1 = 0;
  if (width <= 0 || height <= 0 || !PictureInUnitSquare(player, w, s0, s1, t0, t1)) return false;
  // Rows count from the top of the image, t from its bottom.
  TPlacementCut::Side columns, rows;
  const double squash = player.frame_squash;
  if (!CoverSide(s0, s1, width, std::hypot(w.a * squash, w.b) / width, columns) ||
      !CoverSide(1 - t1, 1 - t0, height, std::hypot(w.c * squash, w.d) / height, rows)) {
    return false;
  }
  // Split pixels add few pieces: each is longer than a quarter of the reach.
  constexpr double kFewPieces = 64 * 64;
  if (columns.count * rows.count > std::max(double(width) * height, kFewPieces)) return false;
  const double s = columns.first / columns.pieces, across = columns.count / columns.pieces;
  const double down = rows.count / rows.pieces, t = 1 - rows.first / rows.pieces - down;
  const double e = w.e + w.a * s + w.c * t, f = w.f + w.b * s + w.d * t;
  const TImagePlacement part{w.a * across, w.b * across, w.c * down, w.d * down, e, f};
  if (!CanDrawPlacement(player, part)) return false;
  at = part;
  cut = TPlacementCut(columns, rows);
  return true;
}

}  // namespace kestrane
