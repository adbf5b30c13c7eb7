// The object parser on hostile text, and writing back what it built.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/pdf_parser.h"
#include "engine/pdf_structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrane::TPDFStructure store;
  if (kestrane::TPDFObject* object = kestrane::ParsePdfObject(store, std::string(reinterpret_cast<const char*>(data), size)))
    object->ToText();
  return 0;
}
