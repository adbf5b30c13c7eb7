#include "engine/pdf_painter.h"

namespace kestrane {

void TPDFPainter::Reset() {
  buffer_.clear();
  Changed();
}

void TPDFPainter::LoadContent(const std::string& content) { buffer_ = content; }

}  // namespace kestrane
