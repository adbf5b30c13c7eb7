// Loading hostile bytes as a PDF file, touching every object and page, and saving it again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/pdf_document.h"
#include "engine/pdf_page_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrane::TPDFDocument document;
  if (!document.LoadFromString(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (const auto& object : document.IndirectObjects()) {
    if (auto* stream = kestrane::As<kestrane::TPDFStream>(object->Value())) stream->GetDecodedData();
  }
  const int pages = document.PageCount();
  for (int page = 1; page <= pages && page <= 50; ++page) {
    document.PageTree()->SelectPage(page);
    document.PageTree()->PageWidth();
  }
  document.SaveToString();
  return 0;
}
