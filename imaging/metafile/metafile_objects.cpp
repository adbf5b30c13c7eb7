// The object records of the metafile player: pens, brushes and fonts are kept as one line of
// text per handle; selecting one sets the drawing switches and the painter's colours and width.
// Fonts are made and selected in metafile_fonts.cpp.
#include <cmath>

#include "engine/pdf_helpers.h"
#include "engine/pdf_number_text.h"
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
  painter.SetFillColor(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
  brush_table.Add(handle, style == 1 ? "None"
                                     : painter.FillColorText() + "|" + PdfIntToStr(colour & 0xFFFFFF) +
                                           (style == 2 ? "|hatched" : ""));
}

// Pattern brushes are kept as white brushes (their bitmap is not read).
void TMetafilePlayer::DoCreateDIBPatternBrushPt(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  painter.SetFillColor(1, 1, 1);
  brush_table.Add(handle, painter.FillColorText() + "|16777215");
}

void TMetafilePlayer::DoCreateMonoBrush(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  const std::string saved = painter.FillColorText();
  painter.SetFillColor(1, 1, 1);
  brush_table.Add(handle, painter.FillColorText() + "|16777215");
  painter.SetFillColorText(saved);
}

namespace {

// The pen entry of a created pen: "None" for a null pen, else line colour, width and colour.
std::string PenEntry(const TMetafilePainter& painter, bool null_pen, COLORREF colour) {
  if (null_pen) return "None";
  return painter.LineColorText() + "|" + PdfFloatToStr(painter.GetLineWidth()) + "|" + PdfIntToStr(colour & 0xFFFFFF);
}

}  // namespace

void TMetafilePlayer::DoCreatePen(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8), style = r.U32(12);
  const double width = r.I32(16);
  const COLORREF colour = PaletteIndexToColor(r.U32(24));
  painter.SetLineColor(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
  painter.SetLineWidth(MapWidth(width));
  pen_table.Add(handle, PenEntry(painter, style == 5, colour));
}

void TMetafilePlayer::DoExtCreatePen(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8), style = r.U32(28);
  const double width = r.U32(32);
  const COLORREF colour = PaletteIndexToColor(r.U32(40));
  painter.SetLineColor(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
  painter.SetLineWidth(MapWidth(width));
  pen_table.Add(handle, PenEntry(painter, (style & 0xF) == 5, colour));
}

// The font is made now and selected later (metafile_fonts.cpp).
void TMetafilePlayer::DoExtCreateFontIndirectW(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  font_table.Add(handle, FontTableEntry(r));
}

void TMetafilePlayer::SelectStoredObject(uint32_t handle) {
  if (const std::string* brush = brush_table.Find(handle)) {
    if (*brush == "None") {
      brush_on = false;
      brush_hatched = false;
      brush_color = 0xFFFFFF;
    } else {
      const std::vector<std::string> fields = SplitBars(*brush);
      brush_on = true;
      brush_hatched = fields.size() > 2 && fields[2] == "hatched";
      painter.SetFillColorText(fields[0]);
      brush_color = fields.size() > 1 ? static_cast<COLORREF>(PdfStrToInt64Def(fields[1], 0xFFFFFF)) : 0xFFFFFF;
    }
    return;
  }
  if (const std::string* pen = pen_table.Find(handle)) {
    if (*pen == "None") {
      pen_on = false;
    } else {
      const std::vector<std::string> fields = SplitBars(*pen);
      pen_on = true;
      painter.SetLineColorText(fields[0]);
      if (fields.size() > 1) painter.SetLineWidth(PdfStrToFloat(fields[1]));
      if (fields.size() > 2) pen_color = static_cast<COLORREF>(PdfStrToInt64Def(fields[2], 0));
    }
    return;
  }
  if (const std::string* font = font_table.Find(handle)) {
    SelectFontEntry(*font);
  }
}

void TMetafilePlayer::SelectStockObject(uint32_t index) {
  auto brush = [this](double grey, COLORREF colour) {
    brush_on = true;
    brush_hatched = false;
    painter.SetFillColor(grey, grey, grey);
    brush_color = colour;
  };
  switch (index) {
    case 0: brush(1, 0xFFFFFF); break;
    case 1: brush(0.75, 0xC0C0C0); break;
    case 2: brush(0.5, 0x808080); break;
    case 3: brush(0.25, 0x404040); break;
    case 4: brush(0, 0); break;
    case 5:
      brush_on = brush_hatched = false;
      brush_color = 0xFFFFFF;
      break;
    case 6:
    case 7:
      pen_on = true;
      painter.SetLineColor(index == 6 ? 1 : 0, index == 6 ? 1 : 0, index == 6 ? 1 : 0);
      painter.SetLineWidth(0.001);
      break;
    case 8: pen_on = false; break;
    default: SelectStockFont(index); break;
  }
}

}  // namespace kestrane
