#include "library/password_encoding.h"

#include "engine/pdf_doc_encoding.h"
#include "platform/utf.h"

namespace kestrane {

namespace {

// Codes that PDFDocEncoding leaves undefined (the encoding table maps them to themselves).
bool IsUndefinedCode(int code) { return code == 0x7F || code == 0x9F || code == 0xAD; }

}  // namespace

std::string PasswordBytes(const std::string& text) {
  std::u16string wide;
  if (!platform::Utf8ToUtf16(text, wide)) return text;
  std::string bytes;
  bytes.reserve(wide.size());
  for (const char16_t unit : wide) {
    const int code = UnicodeToPdfDocEncoding(unit);
    if (code < 0 || IsUndefinedCode(code)) return text;
    bytes.push_back(static_cast<char>(code));
  }
  return bytes;
}

}  // namespace kestrane
