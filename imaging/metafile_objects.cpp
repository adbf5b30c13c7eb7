// The object records of the metafile player: pens, brushes and fonts are kept as one line of
// text per handle; selecting one sets the drawing switches and the painter's colours and width.
// Fonts are made and selected in metafile_fonts.cpp.
#include <cmath>

#include "engine/pdf_helpers.h"
#include "engine/pdf_number_text.h"
#include "imaging/metafile_record_helpers.h"
#include "imaging/pdf_metafile.h"

namespace kestrane {

using metafile::Channel;

namespace {

// Splits a stored table entry at each '|'. The result always has at least one field: "a|b" gives
// "a" and "b", "a" gives "a", and "a|" gives "a" and an empty last field.
std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

}  // namespace

// A set top bit marks a stock object, whose index is the other 31 bits, so 0x80000004 selects
// stock index 4. Any other handle is looked up in the stored tables.
void TPDFMetafile::DoSelectObject(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  if (handle & 0x80000000u) {
    SelectStockObject(handle & 0x7FFFFFFFu);
  } else {
    SelectStoredObject(handle);
  }
}

void TPDFMetafile::DoDeleteObject(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  // The tables are tried in the order brush, pen, font. The chain stops at the first Remove that
  // returns true.
  if (!FBrushTable.Remove(handle) && !FPenTable.Remove(handle)) FFontTable.Remove(handle);
}

void TPDFMetafile::DoCreateBrushIndirect(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8), style = r.U32(12);
  COLORREF colour = PaletteIndexToColor(r.U32(16));
  if (style == 2) colour = FBackColor;  // hatched: drawn in the background colour
  // The fill colour is set on the painter so its text form can be read back, and the painter keeps
  // that fill afterwards.
  FPainter.SetFillColor(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
  // Style 1 stores "None". Other styles store the fill-colour text and the low 24 bits of the
  // colour as a decimal, which SelectStoredObject splits apart again.
  FBrushTable.Add(handle, style == 1 ? "None" : FPainter.FillColorText() + "|" + PdfIntToStr(colour & 0xFFFFFF));
}

// Pattern brushes are kept as white brushes (their bitmap is not read).
void TPDFMetafile::DoCreateDIBPatternBrushPt(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  FPainter.SetFillColor(1, 1, 1);
  FBrushTable.Add(handle, FPainter.FillColorText() + "|16777215");
}

void TPDFMetafile::DoCreateMonoBrush(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  // The current fill is saved and restored around the white fill, so creating this brush leaves
  // the painter's fill unchanged.
  const std::string saved = FPainter.FillColorText();
  FPainter.SetFillColor(1, 1, 1);
  FBrushTable.Add(handle, FPainter.FillColorText() + "|16777215");
  FPainter.SetFillColorText(saved);
}

namespace {

// The pen entry of a created pen: "None" for a null pen, else line colour, width and colour.
std::string PenEntry(const TMetafilePainter& painter, bool null_pen, COLORREF colour) {
  if (null_pen) return "None";
  return painter.LineColorText() + "|" + PdfFloatToStr(painter.GetLineWidth()) + "|" + PdfIntToStr(colour & 0xFFFFFF);
}

}  // namespace

void TPDFMetafile::DoCreatePen(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8), style = r.U32(12);
  const double width = r.I32(16);
  const COLORREF colour = PaletteIndexToColor(r.U32(24));
  FPainter.SetLineColor(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
  // The width is mapped before it is stored, so the entry holds painter units and selecting the
  // pen needs no second mapping.
  FPainter.SetLineWidth(MapWidth(width));
  FPenTable.Add(handle, PenEntry(FPainter, style == 5, colour));
}

void TPDFMetafile::DoExtCreatePen(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8), style = r.U32(28);
  const double width = r.U32(32);
  const COLORREF colour = PaletteIndexToColor(r.U32(40));
  FPainter.SetLineColor(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
  FPainter.SetLineWidth(MapWidth(width));
  // Only the low four bits of the style are tested, so any style whose low nibble is 5 stores
  // "None".
  FPenTable.Add(handle, PenEntry(FPainter, (style & 0xF) == 5, colour));
}

// The font is made now and selected later (metafile_fonts.cpp).
void TPDFMetafile::DoExtCreateFontIndirectW(const TEmfRecord& r) {
  const uint32_t handle = r.U32(8);
  FFontTable.Add(handle, FontTableEntry(r));
}

void TPDFMetafile::SelectStoredObject(uint32_t handle) {
  // Brushes are looked up first, then pens, then fonts, so a handle found in several tables
  // selects only the brush.
  if (const std::string* brush = FBrushTable.Find(handle)) {
    if (*brush == "None") {
      FBrushOn = false;
      FBrushColor = 0xFFFFFF;
    } else {
      const std::vector<std::string> fields = SplitBars(*brush);
      FBrushOn = true;
      FPainter.SetFillColorText(fields[0]);
      // A missing or unparsable colour field falls back to white, 0xFFFFFF.
      FBrushColor = fields.size() > 1 ? static_cast<COLORREF>(PdfStrToInt64Def(fields[1], 0xFFFFFF)) : 0xFFFFFF;
    }
    return;
  }
  if (const std::string* pen = FPenTable.Find(handle)) {
    if (*pen == "None") {
      FPenOn = false;
    } else {
      const std::vector<std::string> fields = SplitBars(*pen);
      FPenOn = true;
      FPainter.SetLineColorText(fields[0]);
      if (fields.size() > 1) FPainter.SetLineWidth(PdfStrToFloat(fields[1]));
      // Without a colour field, the previous pen colour is kept.
      if (fields.size() > 2) FPenColor = static_cast<COLORREF>(PdfStrToInt64Def(fields[2], 0));
    }
    return;
  }
  if (const std::string* font = FFontTable.Find(handle)) {
    SelectFontEntry(*font);
  }
}

void TPDFMetafile::SelectStockObject(uint32_t index) {
  // One grey level is used for all three fill channels, paired with the matching colour value.
  auto brush = [this](double grey, COLORREF colour) {
    FBrushOn = true;
    FPainter.SetFillColor(grey, grey, grey);
    FBrushColor = colour;
  };
  switch (index) {
    case 0: brush(1, 0xFFFFFF); break;
    case 1: brush(0.75, 0xC0C0C0); break;
    case 2: brush(0.5, 0x808080); break;
    case 3: brush(0.25, 0x404040); break;
    case 4: brush(0, 0); break;
    case 5: FBrushOn = false; FBrushColor = 0xFFFFFF; break;
    case 6:
    case 7:
      FPenOn = true;
      // Index 6 gives a white line and index 7 a black one, both of width 0.001.
      FPainter.SetLineColor(index == 6 ? 1 : 0, index == 6 ? 1 : 0, index == 6 ? 1 : 0);
      FPainter.SetLineWidth(0.001);
      break;
    case 8: FPenOn = false; break;
    // Every index above 8 is passed on as a stock font.
    default: SelectStockFont(index); break;
  }
}

}  // namespace kestrane
