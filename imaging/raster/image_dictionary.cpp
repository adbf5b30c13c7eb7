/*
 * Writes the entries every raster reader's image dictionary begins with, creating the names and
 * numbers through the store; each reader then adds its own filter and other entries.
 */
#include "imaging/raster/image_dictionary.h"

#include "engine/pdf_structure.h"

namespace kestrane {

void StartImageDictionary(TPDFStructure& store, TPDFDictionary* dictionary, double width, double height,
                          TPDFObject* colour_space, int bits) {
  dictionary->SetValue("Type", store.NewName("XObject"));
  dictionary->SetValue("Subtype", store.NewName("Image"));
  dictionary->SetValue("Width", store.NewNumeric(width));
  dictionary->SetValue("Height", store.NewNumeric(height));
  dictionary->SetValue("ColorSpace", colour_space);
  dictionary->SetValue("BitsPerComponent", store.NewNumeric(bits));
}

}  // namespace kestrane
