#include "engine/pdf_parser.h"

namespace kestrane {

// Placeholder until the object parser lands.
TPDFObject* ParsePdfObject(TPDFStructure&, const std::string&) { return nullptr; }

}  // namespace kestrane
