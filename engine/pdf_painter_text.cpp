// Text state, text runs, highlight and decoration lines, and text measuring.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "engine/pdf_painter.h"
#include "engine/pdf_painter_font.h"

namespace kestrane {

namespace {

const double kPi = 3.14159265358979323846;

// The largest position adjustment written, in thousandths of the font size: a million ems.
constexpr double kMaxAdjustment = 1e9;

bool StrokingMode(int mode) { return mode == 1 || mode == 2 || mode == 5 || mode == 6; }

}  // namespace

void TPDFPainter::SetFont(TPDFFont* font, double size) {
  if (!(size > 0)) size = 1;  // also NaN
  font_ = font;
  font_size_ = size;
  font_line_ = font ? "/" + PainterFontName(*font) + " " + FormatNumber(size) + "Tf" : "";
  pending_[kFont] = pending_[kTextColor] = pending_[kFillColor] = true;
}

void TPDFPainter::SetTextColor(double r, double g, double b) {
  text_color_ = ColorText(r, g, b, "rg");
  text_stroke_color_ = ColorText(r, g, b, "RG");
  pending_[kTextColor] = pending_[kFillColor] = true;
}

void TPDFPainter::SetTextColorText(const std::string& line) {
  text_color_ = line;
  text_stroke_color_ = line;
  pending_[kTextColor] = pending_[kFillColor] = true;
}

void TPDFPainter::SetHighlightColor(double r, double g, double b) {
  highlight_color_ = ColorText(r, g, b, "rg");
}

void TPDFPainter::SetHorizontalScaling(double percent) {
  horizontal_scaling_ = percent;
  scaling_line_ = FormatNumber(percent) + "Tz";
  pending_[kHorizontalScaling] = true;
}

void TPDFPainter::SetTextRenderMode(int mode) {
  render_mode_ = mode >= 0 && mode <= 7 ? mode : 0;
  pending_[kRenderMode] = true;
}

namespace {

// A PDF string of the bytes: "(" + the escaped bytes + ")".
std::string StringLiteral(std::string_view text) {
  std::string line = "(";
  for (char c : text) {
    switch (c) {
      case 8: line += "\\b"; break;
      case 9: line += "\\t"; break;
      case 10: line += "\\n"; break;
      case 12: line += "\\f"; break;
      case 13: line += "\\r"; break;
      case '(': line += "\\("; break;
      case ')': line += "\\)"; break;
      case '\\': line += "\\\\"; break;
      default: line.push_back(c);
    }
  }
  line += ')';
  return line;
}

}  // namespace

void TPDFPainter::WriteTextString(std::string_view text, std::string_view op) {
  std::string line = StringLiteral(text);
  line += op;
  WriteLine(line);
}

void TPDFPainter::BeginText() {
  const size_t n = buffer_.size();
  // The previous text object is reopened only when its "ET" line closes the buffer.
  if (n >= 3 && buffer_.compare(n - 3, 3, "ET\n") == 0 && (n == 3 || buffer_[n - 4] == '\n')) {
    buffer_.resize(n - 3);
    return;
  }
  WriteLine("BT");
}

double TPDFPainter::AdvanceAt(std::string_view text, const std::vector<double>& advances,
                              size_t i) const {
  if (i < advances.size()) return advances[i];
  // A missing advance is the width the byte is drawn at.
  return DrawnTextWidth(text.substr(i, 1));
}

void TPDFPainter::WriteHighlight(double x, double y, double width) {
  const std::string saved_fill = fill_color_;
  fill_color_ = highlight_color_;
  pending_[kFillColor] = true;
  const double height = FontBBoxHeight();
  const double top = y + FontBBoxValue(2) + rise_;
  if (highlight_ == kHighlightBox)
    DrawBox(true, false, x - 0.5, top, width + 1, height);
  else
    DrawRoundBox(true, false, x - 0.5, top, width + 1, height, height / 4);
  fill_color_ = saved_fill;
  pending_[kFillColor] = pending_[kTextColor] = true;
}

void TPDFPainter::WriteDecoration(double x, double y, double width) {
  const std::string saved_line_color = line_color_;
  const std::string saved_dash = dash_;
  const double saved_width = line_width_;
  line_color_ = text_stroke_color_;
  pending_[kLineColor] = true;
  SetLineWidth(1);
  if (decoration_dash_on_ != 0 && decoration_dash_off_ != 0) {
    SetDash(decoration_dash_on_ * line_width_, decoration_dash_off_ * line_width_);
  } else {
    dash_ = "[] 0 d";
    pending_[kDash] = true;
  }
  const double size = font_size_;
  auto line_at = [&](double d) { DrawLine(x, d, x + width, d); };
  switch (decoration_) {
    case kUnderline: line_at(y - size * 12.5 / 100); break;
    case kDoubleUnderline:
      line_at(y - size * 12.5 / 100);
      line_at(y - size * 25 / 100);
      break;
    case kStrikeThrough: line_at(y + 0.3 * size); break;
    case kOverLine: line_at(y + TextAscent() + size * 12.5 / 100); break;
    default: break;
  }
  SetLineWidth(saved_width);
  dash_ = saved_dash;
  line_color_ = saved_line_color;
  pending_[kDash] = pending_[kLineColor] = true;
}

void TPDFPainter::DrawText(double x, double y, double angle, std::string_view text,
                           const std::vector<double>& advances, const std::vector<double>& offsets) {
  const size_t n = text.size();
  double width = 0;
  if (!advances.empty()) {
    for (size_t i = 0; i < n; ++i) width += AdvanceAt(text, advances, i);
  } else {
    width = DrawnTextWidth(text) - horizontal_scaling_ / 100 * char_spacing_;
  }

  // A rotated run is written in its own frame, saved and restored around it (q ... Q), so the
  // state after it is exactly the state before: the two cm lines come before the text object,
  // and alignment, highlight and decoration are measured along the rotated baseline.
  const bool rotated = std::isfinite(angle) && angle != 0;
  bool pending_before[kPendingCount];
  std::copy(std::begin(pending_), std::end(pending_), std::begin(pending_before));
  if (rotated) {
    const double t = angle / 10 * kPi / 180;
    WriteLine("q");
    WriteLine("1 0 0 1 " + FormatNumber(x) + FormatNumber(y) + "cm");
    WriteLine(FormatNumber(std::cos(t)) + FormatNumber(std::sin(t)) + FormatNumber(-std::sin(t)) +
              FormatNumber(std::cos(t)) + " 0 0 cm");
  }
  double ox = rotated ? 0 : x;
  const double oy = rotated ? 0 : y;
  if (alignment_ == kAlignCentre) ox -= width / 2;
  if (alignment_ == kAlignRight) ox -= width;

  if (highlight_ == kHighlightBox || highlight_ == kHighlightRoundBox)
    WriteHighlight(ox, oy, width);

  if (pending_[kRenderMode]) WriteLine(std::to_string(render_mode_) + " Tr");
  if (StrokingMode(render_mode_)) {
    WritePending(kLineColor, line_color_);
    WritePending(kLineStyle, line_style_);
    WritePending(kDash, dash_);
    pending_[kLineColor] = pending_[kLineStyle] = pending_[kDash] = false;
  }
  pending_[kRenderMode] = false;
  WritePending(kFont, font_line_);
  if (pending_[kTextColor]) {
    WriteLine(text_color_);
    // The text colour line replaced the fill colour.
    pending_[kFillColor] = true;
  }
  WritePending(kHorizontalScaling, scaling_line_);
  WritePending(kRise, rise_line_);
  WritePending(kSpacing, spacing_line_);

  BeginText();
  // The first glyph's offset goes into the text matrix, so that it stands exactly there.
  const double lead = offsets.empty() ? 0 : offsets.front();
  WriteLine("1 0 0 1 " + FormatNumber(ox + lead) + FormatNumber(oy) + "Tm");
  if ((advances.size() >= 2 || offsets.size() >= 2) && n > 0) {
    WriteAdjustedText(text, advances, offsets);
  } else {
    WriteTextString(text, "Tj");
  }
  WriteLine("ET");
  pending_[kFont] = pending_[kTextColor] = pending_[kHorizontalScaling] = pending_[kRise] =
      pending_[kSpacing] = false;

  if (decoration_ >= kUnderline && decoration_ <= kOverLine) WriteDecoration(ox, oy, width);

  if (rotated) {
    // Q undoes every state line written inside the run: what was pending before is again.
    WriteLine("Q");
    std::copy(std::begin(pending_before), std::end(pending_before), std::begin(pending_));
  }
  NotifyChanged();
}

void TPDFPainter::WriteAdjustedText(std::string_view text, const std::vector<double>& advances,
                                    const std::vector<double>& offsets) {
  const size_t n = text.size();
  auto offset_at = [&offsets](size_t i) { return i < offsets.size() ? offsets[i] : 0.0; };
  // From each glyph's place to the next one's.
  auto step = [&](size_t i) { return AdvanceAt(text, advances, i) + offset_at(i + 1) - offset_at(i); };
  // Text space per thousandth of an adjustment; without one the adjustments cannot move.
  const double unit = font_size_ * horizontal_scaling_ / 100 / 1000;
  if (font_ == nullptr || !(std::fabs(unit) > 0) || !std::isfinite(unit)) {
    for (size_t i = 0; i < n; ++i) {
      const double p = i == 0 ? 0 : step(i - 1);
      WriteLine(FormatNumber(p) + FormatNumber(0) + "Td");
      WriteTextString(text.substr(i, 1), "Tj");
    }
    return;
  }
  // `reached` is where a reader puts the next glyph, `wanted` where it belongs, both from the
  // first glyph (which the text matrix puts in its place). Each adjustment is a whole number,
  // chosen from the error so far, so that the error never grows past half a thousandth of the
  // font size.
  std::string line = "[";
  double reached = 0, wanted = 0;
  size_t start = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    const double drawn = DrawnAdvance(static_cast<unsigned char>(text[i]));
    wanted += step(i);
    if (std::isnan(drawn)) {
      // Where readers put the next glyph is unknown: it starts a line of its own where it belongs.
      line += StringLiteral(text.substr(start, i + 1 - start));
      WriteLine(line + "]TJ");
      WriteLine(FormatNumber(wanted) + FormatNumber(0) + "Td");
      line = "[";
      reached = wanted = 0;
      start = i + 1;
      continue;
    }
    reached += drawn;
    const double adjustment = std::round(std::clamp((reached - wanted) / unit, -kMaxAdjustment, kMaxAdjustment));
    if (!(adjustment != 0)) continue;  // also NaN
    line += StringLiteral(text.substr(start, i + 1 - start));
    line += FormatNumber(adjustment);
    reached -= adjustment * unit;
    start = i + 1;
  }
  line += StringLiteral(text.substr(start));
  line += "]TJ";
  WriteLine(line);
}

double TPDFPainter::DrawnAdvance(unsigned char code) const {
  const int width = PainterDrawnWidth(*font_, code);
  if (width < 0) return std::numeric_limits<double>::quiet_NaN();
  double advance = width * font_size_ / 1000 + char_spacing_;
  if (code == ' ') advance += word_spacing_;
  return advance * horizontal_scaling_ / 100;
}

double TPDFPainter::TextWidth(std::string_view text) const {
  if (font_ == nullptr) return 0;
  double sum = 0;
  for (char c : text) sum += PainterCharWidth(*font_, static_cast<unsigned char>(c));
  return SpacedWidth(text, sum);
}

double TPDFPainter::DrawnTextWidth(std::string_view text) const {
  if (font_ == nullptr) return 0;
  double sum = 0;
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    const int drawn = PainterDrawnWidth(*font_, code);
    sum += drawn >= 0 ? drawn : PainterCharWidth(*font_, code);
  }
  return SpacedWidth(text, sum);
}

double TPDFPainter::SpacedWidth(std::string_view text, double widths) const {
  double width = widths * font_size_ / 1000;
  if (char_spacing_ != 0) width += char_spacing_ * static_cast<double>(text.size());
  if (word_spacing_ != 0) width += word_spacing_ * (CountWords(text) - 1);
  return width * horizontal_scaling_ / 100;
}

double TPDFPainter::TextAscent() const {
  return font_ ? PainterFontMetric(*font_, kFontAscent) * font_size_ / 1000 : 0;
}

double TPDFPainter::TextDescent() const {
  return font_ ? PainterFontMetric(*font_, kFontDescent) * font_size_ / 1000 : 0;
}

double TPDFPainter::FontBBoxHeight() const {
  if (font_ == nullptr) return 0;
  return (PainterFontMetric(*font_, kFontTop) - PainterFontMetric(*font_, kFontBottom)) *
         font_size_ / 1000;
}

double TPDFPainter::FontBBoxValue(int n) const {
  if (font_ == nullptr) return 0;
  static const int kinds[] = {kFontLeft, kFontTop, kFontRight, kFontBottom};
  if (n < 1 || n > 4) return 0;
  return PainterFontMetric(*font_, kinds[n - 1]) * font_size_ / 1000;
}

}  // namespace kestrane
