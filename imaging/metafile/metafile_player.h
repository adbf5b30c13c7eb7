// The metafile player: replays the records of an enhanced metafile, read from its bytes, as the
// content of a form XObject whose picture fills the square 0..1000 (y upwards). The player keeps
// the metafile's mapping state (map mode, window, viewport, world transform, saved states), its
// drawing switches and colours and its created pens, brushes and fonts, and writes every operator
// through a content painter of its own.
//
// The record view, playback and mapping are in metafile_player.cpp, the dispatcher (one entry per
// record type, by name) in metafile_dispatch.cpp, and each family of records in a file of its own:
// metafile_state.cpp (mapping and saved states), metafile_lines.cpp (lines, polylines, polygons,
// curves), metafile_shapes.cpp (boxes, ellipses, arcs, pixels), metafile_paths.cpp,
// metafile_regions.cpp, metafile_gradients.cpp and metafile_triangles.cpp, metafile_bitmaps.cpp
// (bitmap records and raster operations), metafile_clipping.cpp, metafile_objects.cpp (pens,
// brushes, font tables), metafile_fonts.cpp (making and selecting fonts), metafile_text.cpp (text
// records); the form XObject is in metafile_form.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/pdf_painter.h"
#include "imaging/metafile/emf_record_types.h"
#include "imaging/metafile/metafile_object_table.h"

namespace kestrane {

class TPDFFont;
class TPDFImage;
class TPDFStream;
class TPDFStructure;
class TPDFTransparency;
class TStream;

using COLORREF = uint32_t;

// An affine transform of six 32-bit floats: (x, y) -> (x*eM11 + y*eM21 + eDx, x*eM12 + y*eM22 + eDy).
struct XFORM {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

// a then b: the transform that applies a first and b second.
XFORM CombineTransform(const XFORM& a, const XFORM& b);

// A transparency state the player makes for the form (imaging/metafile_bitmaps.h).
class TEMFGraphicState;

// The fonts of one playback (imaging/metafile_fonts.h).
class TMetafileFonts;

// A COLORREF whose palette index (high byte 1) is resolved through the 20-colour default
// system palette; any other value comes back unchanged.
COLORREF PaletteIndexToColor(COLORREF colour);

// The painter of the player: a content painter that also answers its current colour lines.
class TMetafilePainter : public TPDFPainter {
 public:
  const std::string& FillColorText() const { return fill_color_; }
  const std::string& LineColorText() const { return line_color_; }
  // The lines SetFillColor and SetLineColor would take for a colour; the painter stays as it is.
  std::string FillColorTextOf(double r, double g, double b) const { return ColorText(r, g, b, "rg"); }
  std::string LineColorTextOf(double r, double g, double b) const { return ColorText(r, g, b, "RG"); }
  // True when the pending path has a current point (a move has started it).
  bool PathOpen() const { return path_open_; }
  // Drops the pending path without writing anything.
  void DiscardPath() {
    pending_path_.clear();
    path_open_ = false;
  }
  // Runs `paint` on a pending path of its own; the path being built stays as it was.
  template <class Paint>
  void PaintAside(Paint paint) {
    std::vector<std::string> kept;
    kept.swap(pending_path_);
    const bool kept_open = path_open_;
    path_open_ = false;
    paint();
    pending_path_ = std::move(kept);
    path_open_ = kept_open;
  }
  const std::string& TextColorText() const { return text_color_; }
  double HorizontalScaling() const { return horizontal_scaling_; }
  // Line cap (0 butt, 1 round, 2 square) and join (0 mitre, 1 round, 2 bevel) of the strokes.
  void SetLineEnds(int cap, int join) {
    if (cap == line_cap_ && join == line_join_) return;
    line_cap_ = cap;
    line_join_ = join;
    SetLineWidth(line_width_);
  }
  int LineCap() const { return line_cap_; }
  int LineJoin() const { return line_join_; }
};

// A view of one record's bytes; every read is checked and throws std::out_of_range when it
// would leave the record.
class TEmfRecord {
 public:
  explicit TEmfRecord(std::string_view bytes) : bytes_(bytes) {}
  uint32_t Type() const { return U32(0); }
  EmfRecordType Kind() const { return static_cast<EmfRecordType>(Type()); }
  uint64_t Size() const { return bytes_.size(); }
  std::string_view Bytes() const { return bytes_; }
  uint32_t U32(uint64_t offset) const;
  int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
  int16_t I16(uint64_t offset) const;
  uint8_t U8(uint64_t offset) const;
  float F32(uint64_t offset) const;
  XFORM Transform(uint64_t offset) const;
  // Throws unless `count` items of `item_size` bytes fit from `offset` on.
  void RequireItems(uint64_t offset, uint64_t count, uint64_t item_size) const;

 private:
  std::string_view bytes_;
};

// A pen, brush or font as the device context holds it while it is selected: a stock object, or
// the table text of a created one, which stays in force when its handle is deleted or reused.
struct TSelectedObject {
  int32_t stock = -1;  // the stock index; -1 for a created object (or, without entry, the start state)
  std::string entry;
};

// A brush as selecting it sets the player: on (off for the null brush), hatched, the painter's
// fill colour line and the brush colour.
struct TMetafileBrush {
  bool on = false, hatched = false;
  std::string fill_color;
  COLORREF colour = 0xFFFFFF;
};

// What SAVEDC keeps and RESTOREDC brings back: the mapping (as SaveStateToString writes it), the
// clipping depth, the selected objects, the colours and modes and the current position.
struct TSavedState {
  std::string mapping;
  int32_t clip_depth = 0;
  TSelectedObject pen, brush, font;
  std::string text_color;  // the painter's text colour line
  uint32_t back_color = 0xFFFFFF, text_align = 0;
  int32_t back_mode = 1, poly_fill_mode = 1, arc_direction = 1;
  bool background_transparent = false;
  double current_x = 0, current_y = 0;
  int32_t logical_x = 0, logical_y = 0;
};

class TMetafilePlayer {
 public:
  // Saved states beyond this depth are not kept (their SAVEDC and RESTOREDC do nothing).
  static constexpr size_t kMaxSavedStates = 1024;

  TMetafilePlayer(TPDFStructure* store, std::vector<TPDFFont*>* document_fonts,
                  std::vector<TPDFImage*>* document_images, std::vector<TPDFTransparency*>* document_states);

  // Plays the records of the enhanced metafile `emf` (its whole file bytes) and stores the
  // content Flate-compressed in the stream. A record whose size is below 8, not a multiple of 4
  // or reaches past the data ends the playback; what was played so far is kept (end_reached
  // then stays false).
  void Play(const std::string& emf, TPDFStream* stream);
  // Plays the records only (the content is then in Painter()).
  void PlayRecords(std::string_view emf);
  // One record; false ends the playback (no player).
  bool PlayRecord(std::string_view record);

  double MapX(double x, double y) const { return x * transform.eM11 + y * transform.eM21 + transform.eDx; }
  double MapY(double x, double y) const { return x * transform.eM12 + y * transform.eM22 + transform.eDy; }
  double MapWidth(double w) const { return w * transform.eM11; }
  double MapHeight(double h) const { return -h * transform.eM22; }
  // How far the content may reach beyond the picture on every side, in form units (the picture's
  // side is 1000): four sides of the picture, the bound the em of metafile text keeps too.
  // Readers draw through fixed-point or single-precision coordinates and misdraw much larger
  // numbers, or fail on them.
  static constexpr double kMaxReach = 4000;
  // True when the content point lies within kMaxReach of the picture.
  bool WithinReach(double x, double y) const;
  // The content box within kMaxReach of the picture.
  struct TReachArea {
    double low_x, low_y, high_x, high_y;
  };
  TReachArea ReachArea() const;
  // Draws the box (the painter's DrawBox) cut to what lies within kMaxReach of the picture,
  // where the part beyond does not show; nothing when no part of it is left.
  void DrawBoxWithinReach(bool fill, bool stroke, double x, double y, double w, double h);
  double MapTextX(double x, double y) const {
    return x * text_transform.eM11 + y * text_transform.eM21 + text_transform.eDx;
  }
  double MapTextY(double x, double y) const {
    return x * text_transform.eM12 + y * text_transform.eM22 + text_transform.eDy;
  }
  void UpdateTransform();
  void ApplyMapMode(int32_t mode);
  std::string SaveStateToString() const;
  void RestoreStateFromString(const std::string& text);
  void LogUnsupportedRecord(const char* text);

  TMetafilePainter& Painter() { return painter; }
  const std::vector<std::string>& UnsupportedRecords() const { return unsupported_records; }

  // ---- state (public for the record handlers and tests) ----
  bool enhanced_source = true;
  TPDFStructure* object_store;
  std::vector<TPDFFont*>* font_list;
  std::vector<TPDFImage*>* image_list;
  std::vector<TPDFTransparency*>* graphic_states;
  // Created objects: one line of text per handle.
  TMetafileObjectTable font_table, brush_table, pen_table;
  // The objects selected now.
  TSelectedObject selected_pen, selected_brush, selected_font;
  // One per SAVEDC.
  std::vector<TSavedState> saved_states;
  size_t dropped_saves = 0;  // SAVEDC records beyond kMaxSavedStates not yet restored
  TMetafilePainter painter;
  int32_t poly_fill_mode = 1;
  COLORREF brush_color = 0xFFFFFF;
  int32_t text_render_mode = 0;
  bool brush_on = true;
  bool brush_hatched = false;  // the selected brush is a hatched one
  // SETBKMODE TRANSPARENT is in force: a hatched brush leaves what lies beneath visible (a
  // device starts opaque).
  bool background_transparent = false;
  bool pen_on = false;
  COLORREF pen_color = 0;
  bool in_path = false;
  double current_x = 0, current_y = 0;
  int32_t logical_x = 0, logical_y = 0;
  int32_t arc_direction = 1;
  int32_t back_mode = 1;
  COLORREF back_color = 0xFFFFFF;
  uint32_t text_align = 0;
  int32_t clip_depth = 0;
  int32_t icm_mode = 2;
  TPDFFont* current_font = nullptr;
  bool font_underline = false;
  bool font_symbol = false;
  int32_t font_escapement = 0;
  int32_t device_width = 0, device_height = 0, device_width_mm = 0, device_height_mm = 0;
  int32_t map_mode = 1;
  // The content's frame: its x units are frame_squash form units (1: the form's own square).
  double frame_squash = 1;
  // One pixel of the picture (its frame at 96 pixels per inch) in content units.
  double picture_pixel = 1;
  XFORM header_transform;
  XFORM world_transform;
  XFORM device_transform{500, 0, 0, -500, 0, 1000};
  int32_t window_org_x = 0, window_org_y = 0, window_ext_x = 1, window_ext_y = 1;
  int32_t viewport_org_x = 0, viewport_org_y = 0, viewport_ext_x = 1, viewport_ext_y = 1;
  XFORM transform;
  XFORM text_transform;
  std::vector<std::string> unsupported_records;
  int32_t record_number = 0;
  // The EOF record was played: the metafile was not cut short before its end.
  bool end_reached = false;
  // Records that broke on their input (most often a field, text or bitmap reaching past the
  // record's end): each ended where it broke, keeping what it had drawn before.
  int64_t damaged_records = 0;
  // Gradient bands the whole playback may still draw beyond one per rectangle (hostile sizes stay
  // bounded; once it is spent every further gradient rectangle is drawn as one band).
  int64_t gradient_budget = int64_t{1} << 20;
  // Images and transparency states made by the playback; the form keeps them alive.
  std::vector<std::shared_ptr<TPDFImage>> created_images;
  std::vector<std::shared_ptr<TEMFGraphicState>> created_states;

  // ---- header (metafile_player.cpp) ----
  void DoHeader(const TEmfRecord& r);
  // Sets frame_squash (height over width of the picture) and writes the scale back onto the
  // form's square; only before anything is drawn, once.
  void FixContentFrame(double squash);

  // ---- mapping and saved states (metafile_state.cpp) ----
  void DoSetWindowExtEx(const TEmfRecord& r);
  void DoSetWindowOrgEx(const TEmfRecord& r);
  void DoSetViewportExtEx(const TEmfRecord& r);
  void DoSetViewportOrgEx(const TEmfRecord& r);
  void DoSetMapMode(const TEmfRecord& r);
  void DoScaleViewportExtEx(const TEmfRecord& r);
  void DoScaleWindowExtEx(const TEmfRecord& r);
  void DoSetWorldTransform(const TEmfRecord& r);
  void DoModifyWorldTransform(const TEmfRecord& r);
  void DoMoveToEx(const TEmfRecord& r);
  void DoSetTextColor(const TEmfRecord& r);
  void DoSaveDC();
  void DoRestoreDC(const TEmfRecord& r);

  // ---- lines, polylines, polygons and curves (metafile_lines.cpp) ----
  void DoLineTo(const TEmfRecord& r);
  void DoPolyline(const TEmfRecord& r);    // POLYLINE, POLYLINE16
  void DoPolylineTo(const TEmfRecord& r);  // POLYLINETO, POLYLINETO16
  void DoPolygon(const TEmfRecord& r);     // POLYGON, POLYGON16
  void DoPolyBezier(const TEmfRecord& r);  // POLYBEZIER, POLYBEZIER16, POLYBEZIERTO, POLYBEZIERTO16
  void DoPolyPolyline(const TEmfRecord& r);  // POLYPOLYLINE, POLYPOLYLINE16
  void DoPolyPolygon(const TEmfRecord& r);   // POLYPOLYGON, POLYPOLYGON16
  void DoPolyDraw(const TEmfRecord& r);      // POLYDRAW, POLYDRAW16
  void SetCurrentPosition(int32_t x, int32_t y);
  // Starts the pending path at the current position unless it has a current point, so that a
  // line or curve always has one to start from.
  void EnsurePathStarted();

  // True when shapes are filled: a brush is selected and it is not a hatched one over a
  // transparent background (whose hatch lines are not drawn).
  bool BrushFills() const { return brush_on && !(brush_hatched && background_transparent); }

  // ---- boxes, ellipses, arcs and pixels (metafile_shapes.cpp) ----
  // A box in form space: (x, y) its top-left corner, spanning down to y - h; w and h positive.
  struct TFormBox {
    double x, y, w, h;
  };
  TFormBox MapBox(double left, double top, double right, double bottom) const;
  void DoRectangle(const TEmfRecord& r);
  void DoRoundRect(const TEmfRecord& r);
  void DoEllipse(const TEmfRecord& r);
  void DoAngleArc(const TEmfRecord& r);
  void DoArc(const TEmfRecord& r);  // ARC, ARCTO, CHORD, PIE
  void DoSetPixelV(const TEmfRecord& r);

  // ---- paths (metafile_paths.cpp) ----
  void DoBeginPath();
  void DoEndPath();
  void DoCloseFigure();
  void DoFillPath();
  void DoStrokeAndFillPath();
  void DoStrokePath();
  void DoAbortPath();
  // Fills (and strokes) the pending figure under the polygon fill mode.
  void PaintFigure();

  // ---- regions (metafile_regions.cpp) ----
  void DoFillRgn(const TEmfRecord& r);

  // ---- gradients (metafile_gradients.cpp) ----
  void DoGradientFill(const TEmfRecord& r);
  // A vertex of a gradient: logical x, y, then red, green and blue as 0..255.
  struct TGradientVertex {
    double x, y, colour[3];
  };
  // How far each band or box of a gradient reaches into the next one, in logical units along x
  // (`across`) or y: readers smooth edges, so boxes that only meet let the background show
  // through along their seams, and one that reaches a pixel into its neighbour, which paints over
  // it, lets none. A 64th of the picture's shorter side is a pixel or more wherever the picture
  // is drawn 64 pixels or more across (metafile_gradients.cpp).
  double GradientOverlap(bool across) const;
  // The same for the boxes of a triangle gradient, but at most one pixel of the picture: they
  // reach as far beyond their triangle (which covers the seam along an edge two triangles share)
  // into the record's other triangles, which may have been drawn before.
  double TriangleOverlap(bool across) const;
  // Fills a rectangle gradient in at most max_bands bands (at least one); answers the bands drawn.
  int64_t FillGradientRectangle(const TGradientVertex& upper, const TGradientVertex& lower, bool horizontal,
                                int64_t max_bands);

  // ---- clipping (metafile_clipping.cpp) ----
  // Clipping levels beyond this depth are not opened (their clip is dropped).
  static constexpr int32_t kMaxClipDepth = 1024;
  void DoIntersectClipRect(const TEmfRecord& r);
  void DoSelectClipPath(const TEmfRecord& r);
  void DoExtSelectClipRgn(const TEmfRecord& r);
  // Closes the clipping levels opened since the innermost saved state (all of them without
  // one), keeping the painter's colours, line style and font.
  void CloseClipLevels();
  // Opens one clipping level ("q"); false at the depth limit.
  bool OpenClipLevel();

  // ---- pens, brushes and fonts (metafile_objects.cpp) ----
  void DoSelectObject(const TEmfRecord& r);
  void DoDeleteObject(const TEmfRecord& r);
  void DoCreateBrushIndirect(const TEmfRecord& r);
  void DoCreateMonoBrush(const TEmfRecord& r);
  void DoCreateDIBPatternBrushPt(const TEmfRecord& r);
  void DoCreatePen(const TEmfRecord& r);
  void DoExtCreatePen(const TEmfRecord& r);
  // A pen of a style (end cap and join bits included) and a width in logical units; a cosmetic
  // pen draws the thinnest line.
  void CreatePen(uint32_t handle, uint32_t style, double width, COLORREF colour, bool cosmetic);
  void DoExtCreateFontIndirectW(const TEmfRecord& r);
  void SelectStoredObject(uint32_t handle);
  void SelectStockObject(uint32_t index);
  // The brush of a handle (a stock brush with bit 31 set, else a created one), nothing selected;
  // false when the handle names no brush.
  bool FindBrush(uint32_t handle, TMetafileBrush& brush) const;
  // The brush of a brush table text.
  TMetafileBrush BrushFromEntry(const std::string& entry) const;
  void SelectBrush(const TMetafileBrush& brush);
  // Selects a created brush or pen by its table text.
  void SelectBrushEntry(const std::string& entry);
  void SelectPenEntry(const std::string& entry);
  // Selects the objects of a saved state again.
  void Reselect(const TSelectedObject& pen, const TSelectedObject& brush, const TSelectedObject& font);

  // ---- fonts (metafile_fonts.cpp) and text (metafile_text.cpp) ----
  // Fonts made by the playback; the form keeps them alive.
  std::vector<std::shared_ptr<TPDFFont>> created_fonts;
  std::shared_ptr<TMetafileFonts> fonts;  // made on first use
  TMetafileFonts& Fonts();
  // The font table text of an EXTCREATEFONTINDIRECTW record (the font is made, not selected).
  std::string FontTableEntry(const TEmfRecord& r);
  // Selects the font of a font table text.
  void SelectFontEntry(const std::string& entry);
  // Finds or makes the font of a face and selects it; height in logical units as a log font
  // gives it (negative: the em height, positive: the cell height).
  void SelectFontByName(const std::string& face, bool bold, bool italic, int32_t height);
  // Stock fonts 10 to 17; false for any other index.
  bool SelectStockFont(uint32_t index);
  // EXTTEXTOUTA/W, POLYTEXTOUTA/W and SMALLTEXTOUT; false for any other type.
  bool DoTextRecord(const TEmfRecord& r);

  // ---- bitmap records (the dispatcher logs them as unsupported) ----

 private:
  bool frame_fixed_ = false;
  // Calls the handler of the record's type (metafile_dispatch.cpp).
  void Dispatch(const TEmfRecord& r);
  void LogUnknownRecord(uint32_t type);
};

// The enhanced-metafile bytes of an EMF file or of a placeable WMF (converted) and the picture's
// size in pixels (its frame at 96 pixels per inch); false when the data is neither or broken.
// The damaged records the conversion of a WMF left out are counted in `damaged_records` when it
// is given (0 for an EMF).
bool ReadMetafileData(const std::string& file, std::string& emf, int& width, int& height, bool& enhanced,
                      int64_t* damaged_records = nullptr);

// The form XObject of a metafile file (EMF or placeable WMF): the picture's size, the content
// played by a player of its own, stored Flate-compressed. False when the file is not a usable
// metafile.
bool LoadMetafile(TPDFImage& image, const std::string& file);

// The reader slot of the metafile formats.
bool ReadMetafile(TPDFImage& image, TStream& stream, int index);

}  // namespace kestrane
