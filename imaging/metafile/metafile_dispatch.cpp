// The record dispatcher of the metafile player: one entry per record type, by the record's name.
// Each family of records has its handlers in a file of its own (see metafile_player.h).
#include "engine/pdf_helpers.h"
#include "imaging/metafile/metafile_bitmaps.h"
#include "imaging/metafile/metafile_player.h"

namespace kestrane {

// Adds one line of text to unsupported_records: the current record_number, then the record's raw
// type number.
void TMetafilePlayer::LogUnknownRecord(uint32_t type) {
  unsupported_records.push_back(PdfIntToStr(record_number) + " unknown iType " + PdfIntToStr(type));
}

// Every case returns, so control reaches the logging call at the end only for a kind that no case
// names. Kinds that are known but not drawn take one of two paths: they are logged by name, or
// they return quietly.
void TMetafilePlayer::Dispatch(const TEmfRecord& r) {
  using T = EmfRecordType;
  switch (r.Kind()) {
    case T::Header:
      // The header is counted as record 1, so the numbers in later logged lines count from it.
      record_number = 1;
      DoHeader(r);
      return;
    // The end-of-file record draws nothing and ends nothing here; playback stops wherever the
    // caller stops feeding records.
    case T::Eof: return;

    // Mapping, current position and simple state.
    case T::SetWindowExtEx: DoSetWindowExtEx(r); return;
    case T::SetWindowOrgEx: DoSetWindowOrgEx(r); return;
    case T::SetViewportExtEx: DoSetViewportExtEx(r); return;
    case T::SetViewportOrgEx: DoSetViewportOrgEx(r); return;
    case T::SetMapMode: DoSetMapMode(r); return;
    case T::ScaleViewportExtEx: DoScaleViewportExtEx(r); return;
    case T::ScaleWindowExtEx: DoScaleWindowExtEx(r); return;
    case T::SetWorldTransform: DoSetWorldTransform(r); return;
    case T::ModifyWorldTransform: DoModifyWorldTransform(r); return;
    case T::MoveToEx: DoMoveToEx(r); return;
    case T::SaveDC: DoSaveDC(); return;
    case T::RestoreDC: DoRestoreDC(r); return;
    case T::SetBkMode:
      // The raw mode is kept. Only mode 1 makes the background transparent; any other value,
      // unknown ones included, leaves it opaque.
      back_mode = r.I32(8);
      background_transparent = back_mode == 1;
      return;
    case T::SetPolyFillMode: poly_fill_mode = r.I32(8); return;
    case T::SetTextAlign: text_align = r.U32(8); return;
    case T::SetArcDirection: arc_direction = r.I32(8); return;
    case T::SetIcmMode: icm_mode = r.I32(8); return;
    // The colour passes through PaletteIndexToColor before it is stored, not as the raw value.
    case T::SetBkColor: back_color = PaletteIndexToColor(r.U32(8)); return;
    case T::SetTextColor: DoSetTextColor(r); return;

    // Lines, polylines, polygons and curves.
    case T::LineTo: DoLineTo(r); return;
    // The 16-bit variants share their handler with the 32-bit ones; the handler gets the record
    // itself and so can read its kind.
    case T::Polyline:
    case T::Polyline16: DoPolyline(r); return;
    case T::PolylineTo:
    case T::PolylineTo16: DoPolylineTo(r); return;
    case T::Polygon:
    case T::Polygon16: DoPolygon(r); return;
    case T::PolyBezier:
    case T::PolyBezier16:
    case T::PolyBezierTo:
    // Drawing from the given points and drawing on from the current position both go to one
    // handler, with the record's kind passed along.
    case T::PolyBezierTo16: DoPolyBezier(r); return;
    case T::PolyPolyline:
    case T::PolyPolyline16: DoPolyPolyline(r); return;
    case T::PolyPolygon:
    case T::PolyPolygon16: DoPolyPolygon(r); return;
    case T::PolyDraw:
    case T::PolyDraw16: DoPolyDraw(r); return;

    // Boxes, ellipses, arcs and pixels.
    case T::Rectangle: DoRectangle(r); return;
    case T::RoundRect: DoRoundRect(r); return;
    case T::Ellipse: DoEllipse(r); return;
    case T::AngleArc: DoAngleArc(r); return;
    case T::Arc:
    case T::ArcTo:
    case T::Chord:
    // All four arc shapes share DoArc, which gets the record and so its kind.
    case T::Pie: DoArc(r); return;
    case T::SetPixelV: DoSetPixelV(r); return;

    // Paths.
    case T::BeginPath: DoBeginPath(); return;
    case T::EndPath: DoEndPath(); return;
    case T::CloseFigure: DoCloseFigure(); return;
    case T::FillPath: DoFillPath(); return;
    case T::StrokeAndFillPath: DoStrokeAndFillPath(); return;
    case T::StrokePath: DoStrokePath(); return;
    case T::AbortPath: DoAbortPath(); return;

    // Regions and gradients.
    case T::FillRgn: DoFillRgn(r); return;
    // These known records are not drawn; LogUnsupportedRecord gets each one's name, written with a
    // leading space.
    case T::FrameRgn: LogUnsupportedRecord(" EMR_FRAMERGN"); return;
    case T::PaintRgn: LogUnsupportedRecord(" EMR_PAINTRGN"); return;
    case T::ExtFloodFill: LogUnsupportedRecord(" EMR_EXTFLOODFILL"); return;
    case T::GradientFill: DoGradientFill(r); return;

    // Clipping.
    case T::IntersectClipRect: DoIntersectClipRect(r); return;
    case T::SelectClipPath: DoSelectClipPath(r); return;
    case T::ExtSelectClipRgn: DoExtSelectClipRgn(r); return;
    // Neither record changes the clip. Clipping stays as the earlier clip records left it, so
    // later drawing may cover more than the metafile meant.
    case T::OffsetClipRgn: LogUnsupportedRecord(" EMR_OFFSETCLIPRGN"); return;
    case T::ExcludeClipRect: LogUnsupportedRecord(" EMR_EXCLUDECLIPRECT"); return;

    // Pens, brushes and fonts.
    case T::SelectObject: DoSelectObject(r); return;
    case T::DeleteObject: DoDeleteObject(r); return;
    case T::CreatePen: DoCreatePen(r); return;
    case T::ExtCreatePen: DoExtCreatePen(r); return;
    case T::CreateBrushIndirect: DoCreateBrushIndirect(r); return;
    case T::CreateMonoBrush: DoCreateMonoBrush(r); return;
    case T::CreateDIBPatternBrushPt: DoCreateDIBPatternBrushPt(r); return;
    case T::ExtCreateFontIndirectW: DoExtCreateFontIndirectW(r); return;

    // Text.
    case T::ExtTextOutA:
    case T::ExtTextOutW:
    case T::PolyTextOutA:
    case T::PolyTextOutW:
    case T::SmallTextOut: DoTextRecord(r); return;
    case T::SetTextJustification: LogUnsupportedRecord(" EMR_SETTEXTJUSTIFICATION"); return;

    // Bitmaps (metafile_bitmaps.cpp).
    case T::BitBlt:
    case T::StretchBlt:
    case T::MaskBlt:
    case T::PlgBlt:
    case T::SetDIBitsToDevice:
    case T::StretchDIBits:
    case T::AlphaBlend:
    case T::TransparentBlt: PlayBitmapRecord(*this, r); return;

    // Records that change nothing the player draws.
    case T::SetBrushOrgEx:
    case T::SetMapperFlags:
    case T::SetRop2:
    case T::SetStretchBltMode:
    case T::SetColorAdjustment:
    case T::SetMetaRgn:
    case T::SelectPalette:
    case T::CreatePalette:
    case T::SetPaletteEntries:
    case T::ResizePalette:
    case T::RealizePalette:
    case T::SetMiterLimit:
    case T::FlattenPath:
    case T::WidenPath:
    case T::GdiComment:
    case T::InvertRgn:
    case T::CreateColorSpace:
    case T::SetColorSpace:
    case T::DeleteColorSpace:
    case T::GlsRecord:
    case T::GlsBoundedRecord:
    case T::PixelFormat:
    case T::DrawEscape:
    case T::ExtEscape:
    case T::ForceUfiMapping:
    case T::NamedEscape:
    case T::ColorCorrectPalette:
    case T::SetIcmProfileA:
    case T::SetIcmProfileW:
    case T::SetLayout:
    case T::SetLinkedUfis:
    case T::ColorMatchToTargetW:
    case T::CreateColorSpaceW: return;
  }
  // The log gets the raw type number, r.Type(), since a kind that no case names has no name to
  // log.
  LogUnknownRecord(r.Type());  // 0, 69, 107, 117 and every type above 122
}

}  // namespace kestrane
