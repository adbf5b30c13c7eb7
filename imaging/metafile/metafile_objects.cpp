// The object records of the metafile player: pens, brushes and fonts are kept as one line of
// text per handle; only selecting one sets the drawing switches and the painter's colours and
// width (creating one changes nothing that is drawn). Fonts are made and selected in
// metafile_fonts.cpp.
#include <cmath>

#include "engine/pdf_helpers.h"
#include "engine/pdf_number_text.h"
#include "imaging/metafile/metafile_bitmaps.h"
#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile/metafile_record_helpers.h"

namespace kestrane {

using metafile::Channel;
using metafile::SplitBars;

void TMetafilePlayer::DoSelectObject(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  if (handle & 0x80000000u) {
    SelectStockObject(handle & 0x7FFFFFFFu);
  } else {
    SelectStoredObject(handle);
  }
}

void TMetafilePlayer::DoDeleteObject(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  if (!brush_table.Remove(handle) && !pen_table.Remove(handle)) font_table.Remove(handle);
}

void TMetafilePlayer::DoCreateBrushIndirect(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8), style = r.U32(12);
  COLORREF colour = PaletteIndexToColor(r.U32(16));
  if (style == 2) colour = back_color;  // hatched: drawn in the background colour
  const std::string fill = painter.FillColorTextOf(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
  brush_table.Add(handle,
                  style == 1 ? "None" : fill + "|" + PdfIntToStr(colour & 0xFFFFFF) + (style == 2 ? "|hatched" : ""));
}

// Pattern brushes are kept as white brushes (their bitmap is not read). A bitmap placed past the
// record's end still makes it a damaged record; the brush is kept.
void TMetafilePlayer::DoCreateDIBPatternBrushPt(const TEmfRecord& r) {
  brush_table.Add(r.U32(8), painter.FillColorTextOf(1, 1, 1) + "|16777215");
  RecordBitmapPlace(r, 16);
}

void TMetafilePlayer::DoCreateMonoBrush(const TEmfRecord& r) {
  brush_table.Add(r.U32(8), painter.FillColorTextOf(1, 1, 1) + "|16777215");
  RecordBitmapPlace(r, 16);
}

namespace {

// Pen style bits: the type (cosmetic or geometric), the end cap and the join.
constexpr uint32_t kPenTypeMask = 0x000F0000;
constexpr uint32_t kPenNull = 5;

// The PDF line cap and join of a pen style: end caps round (0x000), square (0x100) or flat
// (0x200), joins round (0x0000), bevel (0x1000) or mitre (0x2000); round without flags.
struct TLineEnds {
  int cap, join;
};
TLineEnds PenLineEnds(uint32_t style) {
  static constexpr int kCaps[] = {1, 2, 0};
  static constexpr int kJoins[] = {1, 2, 0};
  const uint32_t cap = (style >> 8) & 0xF, join = (style >> 12) & 0xF;
  return TLineEnds{cap < 3 ? kCaps[cap] : 1, join < 3 ? kJoins[join] : 1};
}

// The stock brushes 0 to 5: white, light grey, grey, dark grey, black and the null brush.
bool StockBrush(const TMetafilePainter& painter, uint32_t index, TMetafileBrush& brush) {
  static constexpr double kGreys[] = {1, 0.75, 0.5, 0.25, 0};
  static constexpr COLORREF kColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
  if (index > 5) return false;
  brush = TMetafileBrush{};
  if (index == 5) return true;
  brush.on = true;
  brush.fill_color = painter.FillColorTextOf(kGreys[index], kGreys[index], kGreys[index]);
  brush.colour = kColours[index];
  return true;
}

}  // namespace

// A created pen: its table entry is "None" for a null pen, else line colour, width, colour, cap
// and join, as selecting it sets the painter. A pen at most one reference pixel wide draws
// one-pixel lines, which have no caps or joins to speak of: butt caps and mitre joins, as a
// cosmetic pen (one pixel whatever the mapping) draws.
void TMetafilePlayer::CreatePen(uint32_t handle, uint32_t style, double width, COLORREF colour, bool cosmetic) {
  if ((style & 0xF) == kPenNull) {
    pen_table.Add(handle, "None");
    return;
  }
  const double mapped = cosmetic ? 0 : std::fabs(MapWidth(width));
  const double pixel = std::fabs(double(header_transform.eM11) * device_transform.eM11);
  const TLineEnds ends = mapped > pixel * (1 + 1e-6) ? PenLineEnds(style) : TLineEnds{0, 0};
  pen_table.Add(handle, painter.LineColorTextOf(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16)) + "|" +
                            PdfFloatToStr(mapped) + "|" + PdfIntToStr(colour & 0xFFFFFF) + "|" + PdfIntToStr(ends.cap) +
                            "|" + PdfIntToStr(ends.join));
}

void TMetafilePlayer::DoCreatePen(const TEmfRecord& r) {
  CreatePen(r.U32(8), r.U32(12), r.I32(16), PaletteIndexToColor(r.U32(24)), false);
}

// The pen's brush bitmap is not read; one placed past the record's end makes it a damaged record,
// the pen kept.
void TMetafilePlayer::DoExtCreatePen(const TEmfRecord& r) {
  const uint32_t style = r.U32(28);
  CreatePen(r.U32(8), style, r.U32(32), PaletteIndexToColor(r.U32(40)), (style & kPenTypeMask) == 0);
  RecordBitmapPlace(r, 12);
}

// The font is made now and selected later (metafile_fonts.cpp).
void TMetafilePlayer::DoExtCreateFontIndirectW(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  font_table.Add(handle, FontTableEntry(r));
}

void TMetafilePlayer::SelectStoredObject(uint32_t handle) {
  if (const std::string* brush = brush_table.Find(handle)) {
    SelectBrushEntry(*brush);
  } else if (const std::string* pen = pen_table.Find(handle)) {
    SelectPenEntry(*pen);
  } else if (const std::string* font = font_table.Find(handle)) {
    SelectFontEntry(*font);
    selected_font = TSelectedObject{-1, *font};
  }
}

TMetafileBrush TMetafilePlayer::BrushFromEntry(const std::string& entry) const {
  TMetafileBrush brush;
  if (entry == "None") return brush;
  const std::vector<std::string> fields = SplitBars(entry);
  brush.on = true;
  brush.hatched = fields.size() > 2 && fields[2] == "hatched";
  brush.fill_color = fields[0];
  brush.colour = fields.size() > 1 ? static_cast<COLORREF>(PdfStrToInt64Def(fields[1], 0xFFFFFF)) : 0xFFFFFF;
  return brush;
}

bool TMetafilePlayer::FindBrush(uint32_t handle, TMetafileBrush& brush) const {
  if (handle & 0x80000000u) return StockBrush(painter, handle & 0x7FFFFFFFu, brush);
  const std::string* entry = brush_table.Find(handle);
  if (entry == nullptr) return false;
  brush = BrushFromEntry(*entry);
  return true;
}

void TMetafilePlayer::SelectBrush(const TMetafileBrush& brush) {
  brush_on = brush.on;
  brush_hatched = brush.hatched;
  brush_color = brush.colour;
  if (brush.on) painter.SetFillColorText(brush.fill_color);
}

void TMetafilePlayer::SelectBrushEntry(const std::string& entry) {
  selected_brush = TSelectedObject{-1, entry};
  SelectBrush(BrushFromEntry(entry));
}

void TMetafilePlayer::SelectPenEntry(const std::string& entry) {
  selected_pen = TSelectedObject{-1, entry};
  if (entry == "None") {
    pen_on = false;
    return;
  }
  const std::vector<std::string> fields = SplitBars(entry);
  pen_on = true;
  painter.SetLineColorText(fields[0]);
  if (fields.size() > 4) painter.SetLineEnds(PdfStrToIntDef(fields[3], 0), PdfStrToIntDef(fields[4], 0));
  if (fields.size() > 1) painter.SetLineWidth(PdfStrToFloat(fields[1]));
  if (fields.size() > 2) pen_color = static_cast<COLORREF>(PdfStrToInt64Def(fields[2], 0));
}

void TMetafilePlayer::SelectStockObject(uint32_t index) {
  TMetafileBrush brush;
  if (StockBrush(painter, index, brush)) {
    SelectBrush(brush);
    selected_brush = TSelectedObject{static_cast<int32_t>(index), {}};
    return;
  }
  switch (index) {
    case 6:
    case 7:
      pen_on = true;
      painter.SetLineColor(index == 6 ? 1 : 0, index == 6 ? 1 : 0, index == 6 ? 1 : 0);
      painter.SetLineEnds(0, 0);
      painter.SetLineWidth(0.001);
      break;
    case 8: pen_on = false; break;
    default:
      if (SelectStockFont(index)) selected_font = TSelectedObject{static_cast<int32_t>(index), {}};
      return;
  }
  selected_pen = TSelectedObject{static_cast<int32_t>(index), {}};
}

// The start state has a white brush, no pen (black and as thin as lines go once one is on) and no
// font until text asks for one.
void TMetafilePlayer::Reselect(const TSelectedObject& pen, const TSelectedObject& brush, const TSelectedObject& font) {
  if (pen.stock >= 0) {
    SelectStockObject(static_cast<uint32_t>(pen.stock));
  } else if (!pen.entry.empty()) {
    SelectPenEntry(pen.entry);
  } else {
    pen_on = false;
    painter.SetLineColor(0, 0, 0);
    painter.SetLineEnds(0, 0);
    painter.SetLineWidth(0.001);
    selected_pen = pen;
  }
  if (brush.stock >= 0) {
    SelectStockObject(static_cast<uint32_t>(brush.stock));
  } else if (!brush.entry.empty()) {
    SelectBrushEntry(brush.entry);
  } else {
    SelectStockObject(0);
    selected_brush = brush;
  }
  if (font.stock >= 0) {
    SelectStockObject(static_cast<uint32_t>(font.stock));
  } else if (!font.entry.empty()) {
    SelectFontEntry(font.entry);
    selected_font = font;
  } else {
    current_font = nullptr;
    font_underline = font_symbol = false;
    font_escapement = 0;
    selected_font = font;
  }
}

}  // namespace kestrane
