// Small builders for page-tree tests: pages, /Pages nodes and content streams made directly
// with the document's object store.
#pragma once

#include <string>

#include "engine/pdf_document.h"
#include "engine/pdf_page_tree.h"
#include "engine/pdf_structure.h"
#include "support/test_support.h"

namespace kestrane::test {

inline TPDFIndRef* RefTo(TPDFDocument& doc, TPDFObject* object) {
  return doc.Store().NewIndRef(object->ObjectNumber(), object->Generation());
}

// A page under `parent`, registered as an indirect object; not added to any /Kids.
inline TPDFDictionary* MakePage(TPDFDocument& doc, TPDFDictionary* parent) {
  TPDFStructure& s = doc.Store();
  TPDFDictionary* page = s.NewDictionary();
  page->SetValue("Type", s.NewName("Page"));
  if (parent) page->SetValue("Parent", RefTo(doc, parent));
  doc.AddObject(page);
  return page;
}

// A /Pages node under `parent` with the given count and an empty /Kids array.
inline TPDFDictionary* MakeNode(TPDFDocument& doc, TPDFDictionary* parent, int count) {
  TPDFStructure& s = doc.Store();
  TPDFDictionary* node = s.NewDictionary();
  node->SetValue("Type", s.NewName("Pages"));
  node->SetValue("Count", s.NewNumeric(count));
  node->SetValue("Kids", s.NewEmptyArray());
  if (parent) node->SetValue("Parent", RefTo(doc, parent));
  doc.AddObject(node);
  return node;
}

inline void AddKid(TPDFDocument& doc, TPDFDictionary* node, TPDFObject* kid) {
  As<TPDFArray>(node->GetValue("Kids", true))->Add(RefTo(doc, kid));
}

// A registered stream with the given stored bytes, marked /LC /vIZI when asked.
inline TPDFStream* MakeStream(TPDFDocument& doc, const std::string& data, bool marked) {
  TPDFStream* stream = doc.Store().NewStream(data);
  if (marked) stream->Dictionary()->SetValue("LC", doc.Store().SharedName("vIZI"));
  doc.AddObject(stream);
  return stream;
}

// The text without the blanks and line ends at its end (the painter pads what it loads and
// ends what it gives with a line end).
inline std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  return text;
}

// Saves the document into a temporary folder and runs qpdf --check on it.
inline bool SavesClean(TPDFDocument& doc, const TempDir& dir, std::string* report = nullptr) {
  const std::string path = dir.File("out.pdf");
  if (!doc.SaveToFile(path)) return false;
  return QpdfCheckClean(path, report);
}

}  // namespace kestrane::test
