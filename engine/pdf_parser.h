// Reading PDF object text into objects of a store.
#pragma once

#include <string>

namespace kestrane {

class TPDFObject;
class TPDFStructure;

// Builds an object of `store` from PDF text; nullptr for what cannot be read.
TPDFObject* ParsePdfObject(TPDFStructure& store, const std::string& text);

}  // namespace kestrane
