#include "engine/flate.h"

#include <zlib.h>

namespace kestrane {
std::string DeflateString(const std::string& data) {
  if (data.empty()) return {};
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
               static_cast<uLong>(data.size())) != Z_OK)
    return {};
  out.resize(size);
  return out;
}
std::string InflateString(const std::string&) { return {}; }
}  // namespace kestrane
