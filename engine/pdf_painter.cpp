/*
 * Implements the painter's buffer, graphics state, paths, boxes, lines, images and the state text.
 * Setters only store ready operator lines and raise pending flags. Drawing operations write the
 * pending lines they need through WritePending or WriteShapeState before their own operator, clear
 * those flags and call NotifyChanged so the change callback sees the grown buffer. Path pieces
 * collect in pending_path_ and reach the buffer only when painted or clipped. StateToString and
 * StateFromString carry the state as TAB-separated fields in one fixed order, the font as its
 * font-table position.
 */
#include "engine/pdf_painter.h"

#include <charconv>
#include <cmath>

#include "engine/pdf_image.h"
#include "engine/pdf_number.h"

namespace kestrane {

namespace {

// Negative values and NaN give 0, values above 1 give 1: 1.7 becomes 1.
double Clamp01(double v) {
  if (!(v >= 0)) return 0;  // also NaN
  return v > 1 ? 1 : v;
}

// Reads the next TAB-terminated field; a missing TAB takes the rest.
std::string_view NextField(std::string_view& text) {
  // "a\tb" returns "a" and leaves "b"; the last field returns the whole rest and leaves it empty,
  // so reading past the end keeps giving empty fields.
  size_t tab = text.find('\t');
  std::string_view field = text.substr(0, tab);
  text = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
  return field;
}

// Leading blanks and one '+' are skipped first because from_chars accepts neither; text after the
// number is ignored, and a failed parse or a non-finite result gives 0.
double ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                std::chars_format::fixed);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

// Rounds and saturates to the int range: "3.5" gives 4, "9999999999" gives 2147483647.
int ParseInteger(std::string_view text) {
  double value = std::round(ParseNumber(text));
  if (value > 2147483647.0) return 2147483647;
  if (value < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

}  // namespace

// Only blanks are counted, so an empty text gives 1 and "a  b" with two blanks gives 3.
int CountWords(std::string_view text) {
  int count = 1;
  for (char c : text)
    if (c == ' ') ++count;
  return count;
}

// Reset fills every state line and marks all of them pending; no change callback is set yet, so
// nothing is notified.
TPDFPainter::TPDFPainter() { Reset(); }

void TPDFPainter::SetFontTable(FontToIndex to_index, IndexToFont to_font) {
  font_to_index_ = std::move(to_index);
  index_to_font_ = std::move(to_font);
}

// Pending flags, the font, the line width, cap and join are left alone, so callers mark the lines
// pending themselves, as Reset does.
void TPDFPainter::ResetGraphicState() {
  text_color_ = "0 0 0 rg";
  fill_color_ = "1 1 1 rg";
  line_color_ = "0 0 0 RG";
  line_style_ = "1 w";
  dash_ = "[] 0 d";
  horizontal_scaling_ = 100;
  scaling_line_ = "100 Tz";
  rise_ = 0;
  rise_line_ = "0 Ts";
  word_spacing_ = 0;
  char_spacing_ = 0;
  spacing_line_ = "0 Tw 0 Tc";
  highlight_color_ = "0.5 0.5 0.5 rg";
  text_stroke_color_ = "0 0 0 RG";
  decoration_dash_on_ = 0;
  decoration_dash_off_ = 0;
  render_mode_ = 0;
  alignment_ = 0;
  decoration_ = 0;
  highlight_ = 0;
}

void TPDFPainter::Reset() {
  ResetGraphicState();
  font_ = nullptr;
  font_size_ = 0;
  font_line_.clear();
  buffer_.clear();
  // With the buffer emptied, every state line must be written again before the next operation that
  // uses it.
  MarkStateDirty();
  NotifyChanged();
}

void TPDFPainter::MarkStateDirty() {
  for (bool& flag : pending_) flag = true;
}

void TPDFPainter::WriteLine(std::string_view text, char terminator) {
  // Nothing is appended, not even the terminator, so an empty state line never adds a blank line.
  if (text.empty()) return;
  buffer_.append(text);
  if (terminator != 0) buffer_.push_back(terminator);
}

std::string TPDFPainter::FormatNumber(double value) const {
  // The trailing blank lets numbers be joined straight before an operator, as in FormatNumber(x) +
  // FormatNumber(y) + "m".
  return PdfNumberText(value, precision_) + ' ';
}

void TPDFPainter::WriteNumber(double value) { buffer_ += FormatNumber(value); }

std::string TPDFPainter::GetContent() const {
  std::string content = buffer_;
  // An empty buffer gives "\n".
  if (content.empty() || content.back() != '\n') content.push_back('\n');
  return content;
}

void TPDFPainter::LoadContent(const std::string& content) {
  buffer_ = content;
  // The blank keeps the loaded text's last token apart from the next appended text; pending flags
  // are not changed.
  if (!buffer_.empty() && buffer_.back() != ' ') buffer_.push_back(' ');
}

// ---- Graphics state ----

std::string TPDFPainter::ColorText(double r, double g, double b, const char* op) const {
  // Each component is clamped: (2, -1, 0.5, "rg") gives "1 0 0.5 rg".
  return FormatNumber(Clamp01(r)) + FormatNumber(Clamp01(g)) + FormatNumber(Clamp01(b)) + op;
}

void TPDFPainter::SetFillColor(double r, double g, double b) {
  SetFillColorText(ColorText(r, g, b, "rg"));
}

void TPDFPainter::SetLineColor(double r, double g, double b) {
  SetLineColorText(ColorText(r, g, b, "RG"));
}

void TPDFPainter::SetFillColorText(const std::string& line) {
  fill_color_ = line;
  pending_[kFillColor] = true;
  // Fill and text colour share the nonstroking colour, so once the fill line is written the text
  // colour has to be written again before text.
  pending_[kTextColor] = true;
}

void TPDFPainter::SetLineColorText(const std::string& line) {
  line_color_ = line;
  pending_[kLineColor] = true;
}

void TPDFPainter::SetLineWidth(double width) {
  line_width_ = width;
  // The whole style line is rebuilt, carrying the current cap and join along with the new width.
  line_style_ = FormatNumber(width) + " w " + std::to_string(line_cap_) + " J " +
                std::to_string(line_join_) + " j";
  pending_[kLineStyle] = true;
}

// Either length below 0.1 gives a solid line; (3, 2) gives "[ 3 2 ] 0 d".
void TPDFPainter::SetDash(double on, double off) {
  // Also NaN falls to the solid line.
  if (!(on >= 0.1) || !(off >= 0.1))
    dash_ = "[] 0 d";
  else
    dash_ = "[ " + FormatNumber(on) + FormatNumber(off) + "] 0 d";
  pending_[kDash] = true;
}

// ---- Writing operations ----

void TPDFPainter::WritePending(Pending flag, const std::string& line) {
  if (pending_[flag]) WriteLine(line);
}

void TPDFPainter::WriteShapeState() {
  // Order in the buffer: line colour, fill colour, line style, dash.
  WritePending(kLineColor, line_color_);
  WritePending(kFillColor, fill_color_);
  WritePending(kLineStyle, line_style_);
  WritePending(kDash, dash_);
  pending_[kFillColor] = pending_[kLineColor] = pending_[kLineStyle] = pending_[kDash] = false;
  // The fill colour line replaced the text colour.
  pending_[kTextColor] = true;
}

void TPDFPainter::WritePaintOperator(bool fill, bool stroke, bool even_odd) {
  if (fill && stroke)
    WriteLine(even_odd ? "B*" : "B");
  else if (fill)
    WriteLine(even_odd ? "f*" : "f");
  else if (stroke)
    WriteLine("S");
  else
    WriteLine("n");  // ends the path, so it does not leak into the next operator
}

// The name is written with a leading slash and no check, so it must be a name of the page's
// ExtGState resources.
void TPDFPainter::SetGraphicsState(const std::string& name) { WriteLine("/" + name + " gs"); }

void TPDFPainter::SaveState() {
  // Inside q the state lines written so far stay in force, so no flag changes.
  WriteLine("q");
  NotifyChanged();
}

void TPDFPainter::RestoreState() {
  WriteLine("Q");
  // Q brings back the state saved by the matching q, so lines written since then may no longer
  // hold and all are written again before their next use.
  MarkStateDirty();
  NotifyChanged();
}

void TPDFPainter::StartPath(double x, double y) {
  // An unpainted pending path is dropped.
  pending_path_.clear();
  path_open_ = true;
  pending_path_.push_back(FormatNumber(x) + FormatNumber(y) + "m");
}

void TPDFPainter::MoveTo(double x, double y) {
  // Starts a new figure in the same path; only StartPath and MoveTo open a path.
  pending_path_.push_back(FormatNumber(x) + FormatNumber(y) + "m");
  path_open_ = true;
}

void TPDFPainter::LineTo(double x, double y) {
  pending_path_.push_back(FormatNumber(x) + FormatNumber(y) + "l");
}

void TPDFPainter::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  pending_path_.push_back(FormatNumber(x1) + FormatNumber(y1) + FormatNumber(x2) +
                          FormatNumber(y2) + FormatNumber(x3) + FormatNumber(y3) + "c");
}

void TPDFPainter::ClosePath() {
  // Without an open path nothing is queued.
  if (path_open_) pending_path_.push_back("h");
}

void TPDFPainter::EndPathNoPaint() {
  if (path_open_) pending_path_.push_back("n");
}

// The state goes first, then the queued lines in their order, then the painting operator.
void TPDFPainter::PaintPendingPath(bool fill, bool stroke, bool even_odd) {
  if (path_open_) {
    WriteShapeState();
    for (const std::string& line : pending_path_) WriteLine(line);
    WritePaintOperator(fill, stroke, even_odd);
    pending_path_.clear();
    path_open_ = false;
    NotifyChanged();
  }
  pending_[kFillColor] = pending_[kLineColor] = pending_[kLineStyle] = pending_[kDash] = false;
  pending_[kTextColor] = true;
}

void TPDFPainter::PaintPath(bool fill, bool stroke) { PaintPendingPath(fill, stroke, false); }

void TPDFPainter::PaintPathEvenOdd(bool fill, bool stroke) {
  PaintPendingPath(fill, stroke, true);
}

void TPDFPainter::Clip(const char* op) {
  // Clipping paints nothing, so the shape state is not written and its flags stay.
  if (!path_open_) return;
  for (const std::string& line : pending_path_) WriteLine(line);
  WriteLine(op);
  pending_path_.clear();
  path_open_ = false;
  NotifyChanged();
}

void TPDFPainter::ClipPath() { Clip("W n"); }

void TPDFPainter::ClipPathEvenOdd() { Clip("W* n"); }

void TPDFPainter::DrawBox(bool fill, bool stroke, double x, double y, double w, double h) {
  WriteShapeState();
  // (x, y) is the top-left, re takes the bottom-left: x 10, y 100, h 30 gives "10 70 w 30 re".
  WriteLine(FormatNumber(x) + FormatNumber(y - h) + FormatNumber(w) + FormatNumber(h) + "re");
  WritePaintOperator(fill, stroke, false);
  NotifyChanged();
}

void TPDFPainter::DrawLine(double x1, double y1, double x2, double y2) {
  // A stroke needs no fill colour, so that flag stays pending and the text colour flag is
  // untouched.
  WritePending(kLineColor, line_color_);
  WritePending(kLineStyle, line_style_);
  WritePending(kDash, dash_);
  pending_[kLineColor] = pending_[kLineStyle] = pending_[kDash] = false;
  WriteLine(FormatNumber(x1) + FormatNumber(y1) + "m " + FormatNumber(x2) + FormatNumber(y2) +
            "l S");
  NotifyChanged();
}

void TPDFPainter::DrawImage(const TPDFImage& image, double x, double y, double w, double h) {
  // The matrix w 0 0 h x y-h scales the unit square to w by h with its bottom-left corner at (x, y
  // - h).
  DrawImageMatrix(image, w, 0, 0, h, x, y - h);
}

void TPDFPainter::DrawImageMatrix(const TPDFImage& image, double a, double b, double c, double d,
                                  double e, double f) {
  // q and Q keep the image's cm from changing the matrix of later operations.
  WriteLine("q");
  // A stencil mask paints with the fill colour; the line is inside q/Q, so it stays pending.
  if (image.mask_kind == 1) WritePending(kFillColor, fill_color_);
  WriteLine(FormatNumber(a) + FormatNumber(b) + FormatNumber(c) + FormatNumber(d) +
            FormatNumber(e) + FormatNumber(f) + "cm");
  WriteLine("/" + image.resource_name + " Do");
  WriteLine("Q");
  NotifyChanged();
}

void TPDFPainter::DrawSkewedImage(const TPDFImage& image, double x, double y, double w, double h,
                                  double s1, double s2) {
  WriteLine("q");
  // The first matrix skews about the bottom-left corner (x, y - h); the second scales the unit
  // square to w by h inside it.
  WriteLine("1 " + FormatNumber(-s1) + FormatNumber(-s2) + "1 " + FormatNumber(x) +
            FormatNumber(y - h) + "cm");
  WriteLine(FormatNumber(w) + "0 0 " + FormatNumber(h) + "0 0 cm");
  WriteLine("/" + image.resource_name + " Do");
  WriteLine("Q");
  NotifyChanged();
}

// ---- State text ----

std::string TPDFPainter::FixedNumber(double value) const {
  // No trailing blank here, so number fields hold no blank before their TAB.
  return FormatPdfNumber(0, precision_, value);
}

std::string TPDFPainter::StateToString() const {
  // 0 stands for no font, and also when there is no font table or the font is not in it.
  int font_index = 0;
  if (font_ != nullptr && font_to_index_) font_index = font_to_index_(font_);
  std::string out;
  auto field = [&out](const std::string& text) {
    out += text;
    out.push_back('\t');
  };
  // Twenty-one fields, each followed by a TAB including the last; StateFromString reads them back
  // in exactly this order.
  field(std::to_string(font_index));
  field(FixedNumber(font_size_));
  field(text_color_);
  field(fill_color_);
  field(line_color_);
  field(line_style_);
  field(dash_);
  field(FixedNumber(horizontal_scaling_));
  field(scaling_line_);
  field(FixedNumber(char_spacing_));
  field(FixedNumber(word_spacing_));
  field(spacing_line_);
  field(highlight_color_);
  field(text_stroke_color_);
  field(FixedNumber(decoration_dash_on_));
  field(FixedNumber(decoration_dash_off_));
  field(std::to_string(render_mode_));
  field(std::to_string(alignment_));
  field(std::to_string(decoration_));
  field(std::to_string(highlight_));
  field(FixedNumber(rise_));
  return out;
}

void TPDFPainter::StateFromString(const std::string& text) {
  std::string_view rest = text;
  int font_index = ParseInteger(NextField(rest));
  double size = ParseNumber(NextField(rest));
  TPDFFont* font = nullptr;
  // Index 0, a missing table or an unknown index clear the font but keep the saved size.
  if (font_index != 0 && index_to_font_) font = index_to_font_(font_index);
  if (font != nullptr) {
    SetFont(font, size);
  } else {
    font_ = nullptr;
    font_line_.clear();
    font_size_ = size;
  }
  // Missing fields arrive as empty lines or 0; an empty line is skipped by WriteLine when written.
  text_color_ = std::string(NextField(rest));
  fill_color_ = std::string(NextField(rest));
  line_color_ = std::string(NextField(rest));
  line_style_ = std::string(NextField(rest));
  dash_ = std::string(NextField(rest));
  horizontal_scaling_ = ParseNumber(NextField(rest));
  scaling_line_ = std::string(NextField(rest));
  char_spacing_ = ParseNumber(NextField(rest));
  word_spacing_ = ParseNumber(NextField(rest));
  spacing_line_ = std::string(NextField(rest));
  highlight_color_ = std::string(NextField(rest));
  text_stroke_color_ = std::string(NextField(rest));
  decoration_dash_on_ = ParseNumber(NextField(rest));
  decoration_dash_off_ = ParseNumber(NextField(rest));
  render_mode_ = ParseInteger(NextField(rest));
  // Render modes 0..7 are kept, any other becomes 0; alignment, decoration and highlight are
  // bounded by their setters.
  if (render_mode_ < 0 || render_mode_ > 7) render_mode_ = 0;
  SetTextAlignment(ParseInteger(NextField(rest)));
  SetDecoration(ParseInteger(NextField(rest)));
  SetHighlightKind(ParseInteger(NextField(rest)));
  rise_ = ParseNumber(NextField(rest));
  // The restored lines must all be written before they take effect in the buffer.
  MarkStateDirty();
}

}  // namespace kestrane
