// GRADIENTFILL in the metafile player: rectangle gradients (horizontal and vertical) are drawn as
// one line per logical unit, from the colour of the upper-left vertex to that of the
// lower-right one. Triangle gradients are logged as unsupported.
#include <cmath>

#include "imaging/pdf_metafile.h"

namespace kestrane {

namespace {

constexpr uint64_t kVerticesAt = 36;
constexpr uint64_t kVertexSize = 16;

// A vertex of the record: x, y, then red, green and blue as 0..255 (the high byte of each 16-bit
// channel).
struct TGradientVertex {
  double x, y, colour[3];
};

TGradientVertex ReadVertex(const TEmfRecord& r, uint32_t index) {
  const uint64_t at = kVerticesAt + uint64_t(index) * kVertexSize;
  TGradientVertex v{double(r.I32(at)), double(r.I32(at + 4)), {}};
  for (int c = 0; c < 3; ++c) v.colour[c] = double(int(r.U32(at + 8 + 2 * c) & 0xFFFF) >> 8);
  return v;
}

}  // namespace

void TPDFMetafile::DoGradientFill(const TEmfRecord& r) {
  const uint32_t vertices = r.U32(24), objects = r.U32(28), mode = r.U32(32);
  r.RequireItems(kVerticesAt, vertices, kVertexSize);
  const uint64_t objects_at = kVerticesAt + uint64_t(vertices) * kVertexSize;
  if (mode > 1) {
    LogUnsupportedRecord(" EMR_GRADIENTFILL");  // triangle gradients
    return;
  }
  r.RequireItems(objects_at, objects, 8);
  const std::string saved_line = FPainter.LineColorText(), saved_fill = FPainter.FillColorText();
  int64_t& budget = FGradientBudget;
  for (uint32_t g = 0; g < objects; ++g) {
    const uint32_t ui = r.U32(objects_at + uint64_t(g) * 8), li = r.U32(objects_at + uint64_t(g) * 8 + 4);
    if (ui >= vertices || li >= vertices) continue;
    const TGradientVertex upper = ReadVertex(r, ui), lower = ReadVertex(r, li);
    const double* u = upper.colour;
    const double* l = lower.colour;
    if (u[0] == l[0] && u[1] == l[1] && u[2] == l[2]) {
      if (budget <= 0) break;
      --budget;
      FPainter.SetFillColor(u[0] / 256, u[1] / 256, u[2] / 256);
      FPainter.DrawBox(true, false, MapX(upper.x, upper.y), MapY(upper.x, upper.y), MapWidth(lower.x - upper.x),
                       MapHeight(lower.y - upper.y));
      continue;
    }
    const bool horizontal = mode == 0;
    const double from = horizontal ? upper.x : upper.y, to = horizontal ? lower.x : lower.y;
    const double n = std::fabs(to - from);
    if (n == 0) continue;
    if (n > double(budget)) break;
    budget -= int64_t(n);
    double step[3], colour[3];
    for (int c = 0; c < 3; ++c) {
      step[c] = (l[c] - u[c]) / n;
      colour[c] = u[c];
    }
    FPainter.SetLineWidth(horizontal ? MapWidth(2) : MapHeight(2));
    const double dir = to > from ? 1 : -1;
    for (int64_t i = 0; i < int64_t(n); ++i) {
      const double p = from + dir * double(i);
      FPainter.SetLineColor(colour[0] / 256, colour[1] / 256, colour[2] / 256);
      if (horizontal) {
        FPainter.DrawLine(MapX(p, upper.y), MapY(p, upper.y), MapX(p, lower.y), MapY(p, lower.y));
      } else {
        FPainter.DrawLine(MapX(upper.x, p), MapY(upper.x, p), MapX(lower.x, p), MapY(lower.x, p));
      }
      for (int c = 0; c < 3; ++c) colour[c] += step[c];
    }
  }
  FPainter.SetLineColorText(saved_line);
  FPainter.SetFillColorText(saved_fill);
}

}  // namespace kestrane
