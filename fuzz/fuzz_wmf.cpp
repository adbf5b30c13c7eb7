// Placeable Windows metafiles on hostile bytes: the conversion to enhanced-metafile records,
// then the player on its result, through the metafile reader. The placeable key is put in
// front when the input lacks it, so that every input reaches the conversion.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "engine/stream.h"
#include "imaging/metafile/metafile_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char kKey[4] = {'\xD7', '\xCD', '\xC6', '\x9A'};
  std::string file(reinterpret_cast<const char*>(data), size);
  if (size < 4 || std::memcmp(data, kKey, 4) != 0) file.insert(0, kKey, 4);
  kestrane::TPDFStructure store;
  kestrane::TPDFImage image(&store, "Im");
  kestrane::TMemoryStream stream(std::move(file));
  kestrane::ReadMetafile(image, stream, 0);
  return 0;
}
