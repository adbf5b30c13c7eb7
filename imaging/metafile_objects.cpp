// The object records of the metafile player: pens, brushes and fonts are kept as one line of
// text per handle; selecting one sets the drawing switches and the painter's colours and width.
// Font entries are kept for selection; the form gets no fonts since text is not rendered.
#include <cmath>

#include "engine/pdf_helpers.h"
#include "engine/pdf_number_text.h"
#include "imaging/pdf_metafile.h"

namespace kestrane {

namespace {

double Channel(COLORREF c, int shift) { return ((c >> shift) & 0xFF) / 255.0; }

// Handles a table may hold at most (a hostile file could create objects without end).
constexpr size_t kMaxTableEntries = 1 << 16;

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

using Table = std::vector<std::pair<uint32_t, std::string>>;

const std::string* Find(const Table& table, uint32_t handle) {
  for (const auto& [h, text] : table) {
    if (h == handle) return &text;
  }
  return nullptr;
}

bool Remove(Table& table, uint32_t handle) {
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->first == handle) {
      table.erase(it);
      return true;
    }
  }
  return false;
}

void Add(Table& table, uint32_t handle, std::string text) {
  if (table.size() < kMaxTableEntries) table.emplace_back(handle, std::move(text));
}

}  // namespace

bool TPDFMetafile::DoObjectRecord(const TEmfRecord& r) {
  switch (r.Type()) {
    case 37: {  // SELECTOBJECT
      const uint32_t handle = r.U32(8);
      if (handle & 0x80000000u) {
        SelectStockObject(handle & 0x7FFFFFFFu);
      } else {
        SelectStoredObject(handle);
      }
      return true;
    }
    case 40: {  // DELETEOBJECT
      const uint32_t handle = r.U32(8);
      if (!Remove(FBrushTable, handle) && !Remove(FPenTable, handle)) Remove(FFontTable, handle);
      return true;
    }
    case 39: {  // CREATEBRUSHINDIRECT
      const uint32_t handle = r.U32(8), style = r.U32(12);
      COLORREF colour = PaletteIndexToColor(r.U32(16));
      if (style == 2) colour = FBackColor;
      FPainter.SetFillColor(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
      Add(FBrushTable, handle, style == 1 ? "None" : FPainter.FillColorText() + "|" + PdfIntToStr(colour & 0xFFFFFF));
      return true;
    }
    case 94:  // CREATEDIBPATTERNBRUSHPT
    case 93: {  // CREATEMONOBRUSH
      const uint32_t handle = r.U32(8);
      const std::string saved = FPainter.FillColorText();
      FPainter.SetFillColor(1, 1, 1);
      Add(FBrushTable, handle, FPainter.FillColorText() + "|16777215");
      if (r.Type() == 93) FPainter.SetFillColorText(saved);
      return true;
    }
    case 38:    // CREATEPEN
    case 95: {  // EXTCREATEPEN
      const bool ext = r.Type() == 95;
      const uint32_t handle = r.U32(8);
      const uint32_t style = ext ? r.U32(28) : r.U32(12);
      const double width = ext ? double(r.U32(32)) : double(r.I32(16));
      const COLORREF colour = PaletteIndexToColor(ext ? r.U32(40) : r.U32(24));
      FPainter.SetLineColor(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
      FPainter.SetLineWidth(MapWidth(width));
      const bool null_pen = ext ? (style & 0xF) == 5 : style == 5;
      Add(FPenTable, handle,
          null_pen ? "None"
                   : FPainter.LineColorText() + "|" + PdfFloatToStr(FPainter.GetLineWidth()) + "|" +
                         PdfIntToStr(colour & 0xFFFFFF));
      return true;
    }
    case 82: {  // EXTCREATEFONTINDIRECTW
      const uint32_t handle = r.U32(8);
      const int32_t height = r.I32(12), escapement = r.I32(20), weight = r.I32(28);
      const uint8_t italic = r.U8(32), underline = r.U8(33), charset = r.U8(35);
      std::string face = "Arial";
      std::string name = face;
      if (weight >= 600) name += " [Bold]";
      if (italic != 0) name += " [Italic]";
      Add(FFontTable, handle,
          name + "|" + (underline ? "T" : "F") + "|" + PdfIntToStr(height) + "|" + (charset == 2 ? "1" : "0") + "|" +
              PdfIntToStr(escapement));
      return true;
    }
    default: return false;
  }
}

void TPDFMetafile::SelectStoredObject(uint32_t handle) {
  if (const std::string* brush = Find(FBrushTable, handle)) {
    if (*brush == "None") {
      FBrushOn = false;
      FBrushColor = 0xFFFFFF;
    } else {
      const std::vector<std::string> fields = SplitBars(*brush);
      FBrushOn = true;
      FPainter.SetFillColorText(fields[0]);
      FBrushColor = fields.size() > 1 ? static_cast<COLORREF>(PdfStrToInt64Def(fields[1], 0xFFFFFF)) : 0xFFFFFF;
    }
    return;
  }
  if (const std::string* pen = Find(FPenTable, handle)) {
    if (*pen == "None") {
      FPenOn = false;
    } else {
      const std::vector<std::string> fields = SplitBars(*pen);
      FPenOn = true;
      FPainter.SetLineColorText(fields[0]);
      if (fields.size() > 1) FPainter.SetLineWidth(PdfStrToFloat(fields[1]));
      if (fields.size() > 2) FPenColor = static_cast<COLORREF>(PdfStrToInt64Def(fields[2], 0));
    }
    return;
  }
  if (const std::string* font = Find(FFontTable, handle)) {
    const std::vector<std::string> fields = SplitBars(*font);
    if (fields.size() < 5) return;
    FFontUnderline = fields[1] == "T";
    FFontSymbol = fields[3] != "0";
    FFontEscapement = PdfStrToIntDef(fields[4], 0);
  }
}

void TPDFMetafile::SelectStockObject(uint32_t index) {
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
      FPainter.SetLineColor(index == 6 ? 1 : 0, index == 6 ? 1 : 0, index == 6 ? 1 : 0);
      FPainter.SetLineWidth(0.001);
      break;
    case 8: FPenOn = false; break;
    default: break;  // the stock fonts select nothing while text is not rendered
  }
}

}  // namespace kestrane
