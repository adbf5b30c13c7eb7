// Small page and document-information rules shared by the engine's document layer and the
// first pass's.
#pragma once

#include <functional>
#include <string>

namespace kestrane {

class TPDFArray;
class TPDFDictionary;
class TPDFObject;
class TPDFStructure;

// A page's /Contents as an array: absent, it becomes a new array holding the item that
// `new_marked_stream` makes; a reference to something that is not an array becomes an array
// holding that reference. nullptr when /Contents is neither an array nor a reference to one.
TPDFArray* PageContentsArray(TPDFStructure& store, TPDFDictionary* page,
                             const std::function<TPDFObject*()>& new_marked_stream);

// One information entry: empty text removes the key (nothing freed); an existing string
// takes the bytes in place; a stream value is emptied and replaced by a new literal string.
void StoreInfoEntry(TPDFStructure& store, TPDFDictionary* info, const std::string& key, const std::string& text);

}  // namespace kestrane
