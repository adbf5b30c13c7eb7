// The blank one-page Letter document that every conversion starts from, and file identifiers.
// Shared by the engine's document and the first pass's.
#pragma once

#include <functional>
#include <string>

namespace kestrane {

class TPDFArray;
class TPDFDictionary;
class TPDFObject;
class TPDFStructure;

// Fills an empty document: `add_object` registers the page-tree root (1), the page (2), the
// catalog (3) and the information dictionary (4) in that order; the trailer gets /Root, /Info
// and /ID. The caller then builds its page tree, which adds page 1's content stream.
void BuildBlankDocument(TPDFStructure& store, TPDFDictionary* trailer,
                        const std::function<void(TPDFObject*)>& add_object);

// Sixteen raw bytes: the MD5 of the clock's text.
std::string NewFileIdentifier();

// The trailer's /ID array, made (one hexadecimal string twice) when it is not an array.
TPDFArray* EnsureDocumentID(TPDFStructure& store, TPDFDictionary* trailer);

}  // namespace kestrane
