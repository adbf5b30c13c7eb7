// One transparency state of a document: an ExtGState dictionary for one alpha value.
#pragma once

#include <cstdint>
#include <string>

namespace kestrane {

class TPDFIndRef;

class TPDFTransparency {
 public:
  int32_t alpha = 0;              // percent, 0 to 100
  std::string resource_name;      // "RiruvAZIGS" + 8 hexadecimal digits
  TPDFIndRef* reference = nullptr;  // the ExtGState dictionary (owned by the object store)
};

}  // namespace kestrane
