#include "engine/pdf_doc_encoding.h"
namespace kestrane {
std::string WideToPdfTextString(const std::u16string& text) {
  std::string out = "\xFE\xFF";
  for (char16_t c : text) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}
}  // namespace kestrane
