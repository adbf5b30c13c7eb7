/*
 * Builds a one-page Letter document (612 by 792 points) and gives the trailer a file identifier.
 * BuildBlankDocument creates the page-tree root, page, catalog and information dictionaries and
 * links them by indirect references to numbers 1 to 4. It then calls EnsureDocumentID, which
 * hashes the clock's text through NewFileIdentifier. The references only hold if add_object
 * numbers objects from 1 in the order it is called.
 */
#include "engine/blank_document.h"

#include <charconv>

#include "engine/pdf_structure.h"
#include "platform/clock_random.h"
#include "platform/md5.h"

namespace kestrane {

void BuildBlankDocument(TPDFStructure& s, TPDFDictionary* trailer, const std::function<void(TPDFObject*)>& add_object) {
  TPDFDictionary* info = s.NewDictionary();
  TPDFDictionary* catalog = s.NewDictionary();
  TPDFDictionary* pages = s.NewDictionary();
  TPDFDictionary* page = s.NewDictionary();
  TPDFDictionary* resources = s.NewDictionary();
  add_object(pages);
  page->SetValue("Type", s.NewName("Page"));
  page->SetValue("Parent", s.NewIndRef(1, 0));
  page->SetValue("MediaBox", s.NewIntegerArray({0, 0, 612, 792}));
  page->SetValue("CropBox", s.NewIntegerArray({0, 0, 612, 792}));
  page->SetValue("Resources", resources);
  resources->SetValue("ProcSet", s.NewArray({s.NewName("PDF"), s.NewName("Text"), s.NewName("ImageB"),
                                             s.NewName("ImageC"), s.NewName("ImageI")}));
  pages->SetValue("Type", s.NewName("Pages"));
  pages->SetValue("Count", s.NewNumeric(1));
  add_object(page);
  pages->SetValue("Kids", s.NewArray({s.NewIndRef(2, 0)}));
  catalog->SetValue("Type", s.NewName("Catalog"));
  catalog->SetValue("Pages", s.NewIndRef(1, 0));
  // Dropping /ID here makes EnsureDocumentID below build a fresh identifier rather than keep an
  // array from earlier use of the trailer.
  trailer->DeleteKey("ID");
  add_object(catalog);
  trailer->SetValue("Root", s.NewIndRef(3, 0));
  add_object(info);
  trailer->SetValue("Info", s.NewIndRef(4, 0));
  EnsureDocumentID(s, trailer);
}

std::string NewFileIdentifier() {
  char buffer[64];
  // The clock value is written with at most 15 significant digits in general format, so equal
  // clock readings give equal identifiers.
  auto end = std::to_chars(buffer, buffer + sizeof buffer, platform::NowAsDays(), std::chars_format::general, 15);
  return platform::Md5Raw(std::string_view(buffer, static_cast<size_t>(end.ptr - buffer)));
}

TPDFArray* EnsureDocumentID(TPDFStructure& store, TPDFDictionary* trailer) {
  // An existing /ID array is returned whatever it holds; any other /ID value is removed and
  // replaced.
  if (auto* id = As<TPDFArray>(trailer->GetValue("ID", false))) return id;
  trailer->DeleteKey("ID");
  TPDFString* digest = store.NewString(NewFileIdentifier(), TPDFString::kHex);
  // Both entries are the same string object, so the two identifiers always match.
  TPDFArray* id = store.NewArray({digest, digest});
  trailer->SetValue("ID", id);
  return id;
}

}  // namespace kestrane
