// Reading PDF object text into objects of a store, and the number conversions of PDF text.
#pragma once

#include <cstddef>
#include <string>

namespace kestrane {

class TPDFObject;
class TPDFStructure;

// Builds one object of `store` from the start of PDF text (after white space and comments);
// whatever follows it is ignored. nullptr for what cannot be read. Nesting deeper than
// TPDFObject::kMaxDepth ends the innermost container.
TPDFObject* ParsePdfObject(TPDFStructure& store, const std::string& text);
// The same; `end` receives the 0-based offset just past the object read (0 when nothing was).
TPDFObject* ParsePdfObject(TPDFStructure& store, const std::string& text, size_t& end);

// The value of a number text: digits with at most one point and a leading sign; 0 for
// anything else. At most nine fraction digits count (cut, not rounded).
double ParsePdfNumber(const std::string& text);
// The text (trimmed) holds only digits, at most one point and "-" signs, the first of
// which leads. An empty text passes.
bool IsPdfNumber(const std::string& text);

bool IsPdfWhiteSpace(unsigned char c);
bool IsPdfDelimiter(unsigned char c);
bool IsDecimalDigit(unsigned char c);
bool IsHexDigit(unsigned char c);

}  // namespace kestrane
