// Placeholder until document loading lands.
#include "engine/pdf_document.h"

namespace kestrane {

std::string TPDFDocument::GetObjectSource(const TPDFIndObj& object) {
  if (object.source_offset < 0 || object.source_length <= 0 ||
      object.source_offset >= static_cast<int64_t>(source_text.size()))
    return {};
  return source_text.substr(static_cast<size_t>(object.source_offset), static_cast<size_t>(object.source_length));
}

}  // namespace kestrane
