// The region records of the metafile player: FILLRGN fills the rectangles of a region with the
// brush it names; the selected brush, the drawing switches, the saved states and the current fill
// colour stay as they were.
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

// The region paints nothing when its handle names no brush (a deleted one, a pen, 0, which is the
// metafile's own index in an EMF) or names the null brush, and a hatched brush over a transparent
// background paints nothing either. Records converted from a WMF PAINTREGION carry handle 0 for
// the brush selected at that point: they are told apart by the source not being an EMF.
void TMetafilePlayer::DoFillRgn(const TEmfRecord& r) {
  const uint32_t data_size = r.U32(24);
  if (data_size == 0) return;
  const uint32_t handle = r.U32(28);
  r.RequireItems(32, data_size, 1);
  const uint32_t count = r.U32(32 + 8);
  r.RequireItems(64, count, 16);
  TMetafileBrush brush{brush_on, brush_hatched, painter.FillColorText(), brush_color};
  if (handle == kSelectedBrushHandle ? enhanced_source : !FindBrush(handle, brush)) return;
  if (!brush.on || (brush.hatched && background_transparent)) return;
  const std::string saved = painter.FillColorText();
  painter.SetFillColorText(brush.fill_color);
  // A region is painted at once, also between BEGINPATH and ENDPATH, and the path being built
  // stays.
  painter.PaintAside([&] { PaintRegion(*this, r, count); });
  painter.SetFillColorText(saved);
}

}  // namespace kestrane
