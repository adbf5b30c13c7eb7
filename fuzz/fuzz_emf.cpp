// The enhanced-metafile player on hostile bytes: the header, every record it plays, and the
// form object, through the metafile reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "engine/stream.h"
#include "imaging/metafile/metafile_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrane::TPDFStructure store;
  kestrane::TPDFImage image(&store, "Im");
  kestrane::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  kestrane::ReadMetafile(image, stream, 0);
  return 0;
}
