// The content painter: writes content-stream operators as text into a buffer of its own.
// Graphics and text state are kept as ready operator lines and written only when they changed
// and a drawing operation needs them. Paths, boxes, images and state are in pdf_painter.cpp,
// text in pdf_painter_text.cpp, ellipses, rounded boxes and arcs in pdf_painter_curves.cpp.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

class TPDFFont;
class TPDFImage;

// 1 + the number of blanks in the text.
int CountWords(std::string_view text);

class TPDFPainter {
 public:
  // Called after every drawing operation (the page tree copies the buffer into the page).
  using ChangeCallback = std::function<void(TPDFPainter&)>;
  // The font table that the saved state text refers to: font -> 1-based position (0 when the
  // font is not in the table), and position -> font (nullptr when there is none).
  using FontToIndex = std::function<int(const TPDFFont*)>;
  using IndexToFont = std::function<TPDFFont*(int)>;

  enum Alignment : int { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };
  enum Decoration : int {
    kDecorationNone = 0,
    kUnderline = 1,
    kDoubleUnderline = 2,
    kStrikeThrough = 3,
    kOverLine = 4
  };
  enum Highlight : int { kHighlightNone = 0, kHighlightBox = 1, kHighlightRoundBox = 2 };

  TPDFPainter();
  virtual ~TPDFPainter() = default;

  // ---- Lifecycle and buffer ----
  void SetChangeCallback(ChangeCallback callback) { on_change_ = std::move(callback); }
  void SetFontTable(FontToIndex to_index, IndexToFont to_font);
  // Default state, no font, empty buffer, every state line pending; notifies the change target.
  // A pending path, the line width, cap, join and the precision stay.
  void Reset();
  void ResetGraphicState();
  void MarkStateDirty();
  void NotifyChanged() {
    if (on_change_) on_change_(*this);
  }
  // Appends the text and then the terminator (when not 0); an empty text appends nothing.
  void WriteLine(std::string_view text, char terminator = '\n');
  // Number text followed by one blank ("612 ", "0.5 ").
  std::string FormatNumber(double value) const;
  void WriteNumber(double value);
  // The buffer, with a LF appended when it does not end in one.
  std::string GetContent() const;
  // The buffer as it stands.
  const std::string& Buffer() const { return buffer_; }
  // Takes existing content text as the buffer; a blank is added when it does not end in one.
  void LoadContent(const std::string& content);
  int Precision() const { return precision_; }
  void SetPrecision(int precision) { precision_ = precision < 1 ? 1 : precision; }

  // ---- Graphics state (nothing is written) ----
  void SetFillColor(double r, double g, double b);
  void SetLineColor(double r, double g, double b);
  void SetFillColorText(const std::string& line);
  void SetLineColorText(const std::string& line);
  void SetLineWidth(double width);
  double GetLineWidth() const { return line_width_; }
  void SetDash(double on, double off);

  // ---- Writing operations ----
  void SetGraphicsState(const std::string& name);
  void SaveState();
  void RestoreState();
  void StartPath(double x, double y);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void ClosePath();
  void EndPathNoPaint();
  void PaintPath(bool fill, bool stroke);
  void PaintPathEvenOdd(bool fill, bool stroke);
  void ClipPath();
  void ClipPathEvenOdd();
  // (x, y) is the top-left corner: the box spans y - h up to y.
  void DrawBox(bool fill, bool stroke, double x, double y, double w, double h);
  void DrawLine(double x1, double y1, double x2, double y2);
  void DrawImage(const TPDFImage& image, double x, double y, double w, double h);
  // Draws the image through the matrix (a b c d e f), which maps its unit square onto the page.
  void DrawImageMatrix(const TPDFImage& image, double a, double b, double c, double d, double e,
                       double f);
  void DrawSkewedImage(const TPDFImage& image, double x, double y, double w, double h, double s1,
                       double s2);
  // The state as TAB-separated fields; the font is its position in the font table.
  std::string StateToString() const;
  void StateFromString(const std::string& text);

  // ---- Text (pdf_painter_text.cpp) ----
  void SetFont(TPDFFont* font, double size);
  TPDFFont* Font() const { return font_; }
  double FontSize() const { return font_size_; }
  void SetTextColor(double r, double g, double b);
  void SetTextColorText(const std::string& line);
  void SetHighlightColor(double r, double g, double b);
  void SetHorizontalScaling(double percent);
  void SetTextRenderMode(int mode);
  void SetTextAlignment(int alignment) { alignment_ = alignment >= 0 && alignment <= 2 ? alignment : 0; }
  void SetDecoration(int kind) { decoration_ = kind >= 0 && kind <= 4 ? kind : 0; }
  void SetHighlightKind(int kind) { highlight_ = kind >= 0 && kind <= 2 ? kind : 0; }
  // One line: "(" + escaped text + ")" + op.
  void WriteTextString(std::string_view text, std::string_view op);
  // Continues a text object that the buffer just closed, or writes "BT".
  void BeginText();
  // One text run at baseline start (x, y); angle in tenths of a degree, counter-clockwise;
  // advances: empty, or the advance in points of each byte (missing ones are the widths readers
  // draw the bytes at); offsets: empty, or where each byte's glyph stands from the start of its
  // advance (missing ones are 0). The run's width, alignment and decoration go by the advances.
  void DrawText(double x, double y, double angle, std::string_view text,
                const std::vector<double>& advances = {}, const std::vector<double>& offsets = {});
  // The width of the bytes by the font's widths (0 outside FirstChar..LastChar), with the
  // spacing and scaling in force.
  double TextWidth(std::string_view text) const;
  // The width of the bytes as readers draw them: each byte at the width the font dictionary
  // gives it (a TrueType font's /MissingWidth outside FirstChar..LastChar), at the font's width
  // where readers go by metrics of their own; with the spacing and scaling in force.
  double DrawnTextWidth(std::string_view text) const;
  double TextAscent() const;
  double TextDescent() const;
  double FontBBoxHeight() const;
  // 1 left, 2 top, 3 right, 4 bottom; 0 for any other n.
  double FontBBoxValue(int n) const;

  // ---- Curved shapes (pdf_painter_curves.cpp) ----
  // Angles in degrees, 0 pointing up (+y), growing clockwise.
  void DrawEllipse(bool fill, bool stroke, double cx, double cy, double w, double h);
  void DrawRoundBox(bool fill, bool stroke, double x, double y, double w, double h, double r);
  void DrawRoundRect(bool fill, bool stroke, double x, double y, double w, double h, double rx,
                     double ry);
  void DrawArc(double cx, double cy, double r, double a0, double a1, bool from_centre, bool close,
               bool fill, bool stroke);
  void DrawEllipticArc(double cx, double cy, double w, double h, double a0, double a1,
                       bool from_centre, bool close, bool fill, bool stroke);
  // The same shapes added to the pending path as new figures, nothing written or painted. An
  // arc that joins the current figure (join, with a path open) continues it with a line to its
  // start point instead of starting a figure of its own.
  void AddEllipseFigure(double cx, double cy, double w, double h);
  void AddRoundRectFigure(double x, double y, double w, double h, double rx, double ry);
  void AddArcFigure(double cx, double cy, double r, double a0, double a1, bool join);
  void AddEllipticArcFigure(double cx, double cy, double w, double h, double a0, double a1,
                            bool from_centre, bool close, bool join);

 protected:
  // The state lines with a pending flag.
  enum Pending : int {
    kRenderMode,
    kFont,
    kTextColor,
    kFillColor,
    kLineColor,
    kLineStyle,
    kDash,
    kHorizontalScaling,
    kRise,
    kSpacing,
    kPendingCount
  };

  // Writes the line when its flag is set (the flag is not changed).
  void WritePending(Pending flag, const std::string& line);
  // Line colour, fill colour, line style and dash (each when pending), flags cleared, text
  // colour pending: the state every filled or stroked shape needs.
  void WriteShapeState();
  // The painting operator line: "f"/"f*", "S", "B"/"B*", or "n" with neither.
  void WritePaintOperator(bool fill, bool stroke, bool even_odd);
  void PaintPendingPath(bool fill, bool stroke, bool even_odd);
  void Clip(const char* op);
  std::string ColorText(double r, double g, double b, const char* op) const;
  std::string FixedNumber(double value) const;
  void WritePoint(double x, double y);
  // One arc piece of a circle of radius r around (cx, cy) from angle a to b (degrees), y
  // coordinates scaled towards cy by y_scale, x coordinates towards cx by x_scale.
  void ArcCurve(double cx, double cy, double r, double a, double b, double x_scale,
                double y_scale);
  void ArcPath(double cx, double cy, double r, double a0, double a1, bool from_centre,
               bool close, bool fill, bool stroke, double x_scale, double y_scale);
  void AddArcPiecesFigure(double cx, double cy, double r, double a0, double a1, bool from_centre,
                          bool close, double x_scale, double y_scale, bool join);
  void DrawRoundedPath(bool fill, bool stroke, double x, double y, double w, double h, double rx,
                       double ry);
  // The rounded box as an unclosed figure that ends where it starts.
  void AddRoundedFigure(double x, double y, double w, double h, double rx, double ry);
  // Writes the lines of the figure that `build` adds to an empty pending path; the pending
  // path is left as it was.
  void WriteFigure(const std::function<void()>& build);
  // The glyphs of a run placed at its advances and offsets: one string whose positions, where
  // they differ from those the widths readers give the glyphs lead to, are position adjustments
  // of a TJ array. After a byte whose width readers do not agree on, the next glyphs start a new
  // line at their place.
  void WriteAdjustedText(std::string_view text, const std::vector<double>& advances,
                         const std::vector<double>& offsets);
  double AdvanceAt(std::string_view text, const std::vector<double>& advances, size_t i) const;
  // How far a reader moves on after drawing one byte, in text space with the spacing and
  // scaling in force; NaN when readers do not agree on the byte's width.
  double DrawnAdvance(unsigned char code) const;
  // A text's width from the sum of its bytes' widths (1/1000 em): sized, spaced and scaled.
  double SpacedWidth(std::string_view text, double widths) const;
  void WriteHighlight(double x, double y, double width);
  void WriteDecoration(double x, double y, double width);

  std::string buffer_;
  ChangeCallback on_change_;
  FontToIndex font_to_index_;
  IndexToFont index_to_font_;

  TPDFFont* font_ = nullptr;  // not owned
  double font_size_ = 0;
  int alignment_ = 0;
  int decoration_ = 0;
  int highlight_ = 0;
  double word_spacing_ = 0;
  double char_spacing_ = 0;
  double horizontal_scaling_ = 100;
  double rise_ = 0;
  std::vector<std::string> pending_path_;
  bool path_open_ = false;
  int line_cap_ = 0;
  int line_join_ = 0;
  double line_width_ = 1;

  std::string font_line_;
  std::string text_color_;
  std::string fill_color_;
  std::string line_color_;
  std::string line_style_;
  std::string dash_;
  std::string scaling_line_;
  std::string rise_line_;
  std::string spacing_line_;
  std::string highlight_color_;
  std::string text_stroke_color_;

  double decoration_dash_on_ = 0;
  double decoration_dash_off_ = 0;
  int render_mode_ = 0;
  bool pending_[kPendingCount] = {};
  int precision_ = 4;
};

}  // namespace kestrane
