// The region records of the metafile player: FILLRGN fills the rectangles of a region with a
// brush of its own, leaving the current fill colour as it was.
#include "imaging/metafile/metafile_player.h"

namespace kestrane {

namespace {

// Fills the `count` rectangles of the region data of a FILLRGN record (from offset 64).
void PaintRegion(TMetafilePlayer& m, const TEmfRecord& r, uint32_t count) {
  TMetafilePainter& painter = m.Painter();
  painter.StartPath(0, 0);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = 64 + uint64_t(i) * 16;
    const double l = r.I32(at), t = r.I32(at + 4), rt = r.I32(at + 8), b = r.I32(at + 12);
    painter.MoveTo(m.MapX(l, t), m.MapY(l, t));
    painter.LineTo(m.MapX(l, b), m.MapY(l, b));
    painter.LineTo(m.MapX(rt, b), m.MapY(rt, b));
    painter.LineTo(m.MapX(rt, t), m.MapY(rt, t));
    painter.ClosePath();
  }
  painter.ClosePath();
  painter.PaintPath(true, false);
}

}  // namespace

void TMetafilePlayer::DoFillRgn(const TEmfRecord& r) {
  const std::string saved = painter.FillColorText();
  const uint32_t data_size = r.U32(24);
  if (data_size != 0) {
    const uint32_t brush = r.U32(28);
    r.RequireItems(32, data_size, 1);
    const uint32_t count = r.U32(32 + 8);
    r.RequireItems(64, count, 16);
    if (brush & 0x80000000u) {
      SelectStockObject(brush & 0x7FFFFFFFu);
    } else {
      SelectStoredObject(brush);
    }
    // A region is painted at once, also between BEGINPATH and ENDPATH, and the path being
    // built stays; a hatched brush over a transparent background paints nothing.
    if (BrushFills()) painter.PaintAside([&] { PaintRegion(*this, r, count); });
  }
  painter.SetFillColorText(saved);
}

}  // namespace kestrane
