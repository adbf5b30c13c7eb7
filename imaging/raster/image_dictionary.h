// The head that every image XObject of the raster readers starts with.
#pragma once

namespace kestrane {

class TPDFDictionary;
class TPDFObject;
class TPDFStructure;

// Sets /Type /XObject, /Subtype /Image, /Width, /Height, /ColorSpace and /BitsPerComponent, in
// that order, on the dictionary of an image stream.
void StartImageDictionary(TPDFStructure& store, TPDFDictionary* dictionary, double width, double height,
                          TPDFObject* colour_space, int bits);

}  // namespace kestrane
