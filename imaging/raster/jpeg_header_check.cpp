#include "imaging/raster/jpeg_header_check.h"

#include <climits>
#include <cstring>

#include "imaging/raster/jpeg_error_manager.h"

namespace kestrane {

bool JPEGHeaderReadable(const std::string& data) {
  if (data.empty() || data.size() > ULONG_MAX) return false;
  // Only plain data lives in this frame: a library error jumps back to the setjmp below.
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  TJPEGErrorManager err;
  cinfo.err = UseJPEGErrorManager(err);
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // A file that ends early is completed by the source with an end-of-image marker.
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  const int result = jpeg_read_header(&cinfo, TRUE);
  jpeg_destroy_decompress(&cinfo);
  return result == JPEG_HEADER_OK;
}

}  // namespace kestrane
