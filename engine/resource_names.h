// The names a document gives the resources it generates (images, fonts, graphics states): a prefix
// and eight lower-case hexadecimal digits of the MD5 digest of a text that differs from name to
// name (the time, a random byte, counters, an address). Eight digits are 32 bits, so two texts of
// a large document can still give one name, and a page would then draw one resource for both. The
// names given so far are kept, and a name already given is drawn again from the text and the
// number of the attempt until it is new.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kestrane {

class TResourceNames {
 public:
  // The prefix and the first eight hexadecimal digits of the digest of `text`; when the document
  // has that name already, those of the text followed by a NUL byte and the attempt's number
  // (1, 2, ...), the first that is new.
  std::string NewName(std::string_view prefix, std::string text);
  // Forgets every name given.
  void Clear() { given_.clear(); }

 private:
  // For each prefix, the eight digits given after it, as their 32-bit value.
  std::unordered_map<std::string, std::unordered_set<uint32_t>> given_;
};

}  // namespace kestrane
