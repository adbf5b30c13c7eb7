// Playing hand-built metafiles into a player and reading back its operators.
#pragma once

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf_containers.h"
#include "engine/pdf_font.h"
#include "engine/pdf_structure.h"
#include "imaging/metafile/metafile_player.h"
#include "support/metafile_builder.h"

namespace kestrane::test {

// A player on a store of its own with the three form lists.
struct PlayerFixture {
  TPDFStructure store;
  std::vector<TPDFFont*> fonts;
  std::vector<TPDFImage*> images;
  std::vector<TPDFTransparency*> states;
  TMetafilePlayer player{&store, &fonts, &images, &states};

  // Plays an EMF of 100 x 100 pixels (form units: one pixel is 10) made of the records, on a
// device whose millimetre is 4 pixels, so that the mapping is exact.
  const std::string& Play(const std::vector<std::string>& records) {
    player.PlayRecords(BuildEmf(100, 100, records, EmfDevice{400, 400, 100, 100}));
    return player.Painter().Buffer();
  }
};

// The glyph name a font's /Differences give a code of the document's own encoding.
inline std::string NameOfCode(const TPDFFont& font, int code) {
  auto* encoding = dynamic_cast<TPDFDictionary*>(font.Dictionary()->GetValue("Encoding"));
  auto* differences = encoding != nullptr ? dynamic_cast<TPDFArray*>(encoding->GetValue("Differences")) : nullptr;
  const int index = code - TPDFFont::kFirstOwnCode + 1;
  if (differences == nullptr || index >= differences->Count()) return "";
  return differences->GetItem(index)->ToText().substr(1);
}

// The operators of content text, numbers dropped: "1 0 0 rg\n0 0 m" -> "rg m".
inline std::string Ops(const std::string& content) {
  std::istringstream in(content);
  std::string token, out;
  while (in >> token) {
    const char c = token[0];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') continue;
    if (!out.empty()) out += ' ';
    out += token;
  }
  return out;
}

// The path and painting operators only: state operators (colours, width, cap, join, dash,
// q and Q) dropped as well.
inline std::string PathOps(const std::string& content) {
  std::istringstream in(Ops(content));
  std::string token, out;
  while (in >> token) {
    if (token == "RG" || token == "rg" || token == "w" || token == "J" || token == "j" || token == "[]" ||
        token == "d") {
      continue;
    }
    if (!out.empty()) out += ' ';
    out += token;
  }
  return out;
}

// The first fault of a content stream's path operators, empty when there is none: a line,
// curve or close without a current point, a painting or clipping operator without a path,
// another operator in the middle of a path, or a path left open at the end. Strings, names
// and arrays are skipped.
inline std::string ContentStreamFault(const std::string& content) {
  static const std::string kPaint[] = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
  bool in_path = false;
  std::string token, last;
  size_t at = 0;
  auto next = [&]() -> bool {
    while (at < content.size() && std::isspace(static_cast<unsigned char>(content[at]))) ++at;
    if (at >= content.size()) return false;
    const size_t start = at;
    if (content[at] == '(') {
      for (int depth = 0; at < content.size(); ++at) {
        if (content[at] == '\\') {
          ++at;
        } else if (content[at] == '(') {
          ++depth;
        } else if (content[at] == ')' && --depth == 0) {
          ++at;
          break;
        }
      }
    } else if (content[at] == '[' || content[at] == ']' || content[at] == '<' || content[at] == '>') {
      ++at;
    } else {
      if (content[at] == '/') ++at;  // a name: the slash and what follows
      while (at < content.size() && !std::isspace(static_cast<unsigned char>(content[at])) && content[at] != '(' &&
             content[at] != '[' && content[at] != ']' && content[at] != '/' && content[at] != '<') {
        ++at;
      }
    }
    token = content.substr(start, at - start);
    return true;
  };
  while (next()) {
    const char c = token[0];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == '(' || c == '[' ||
        c == ']' || c == '<' || c == '>' || c == '/') {
      continue;
    }
    if (token == "m" || token == "re") {
      in_path = true;
    } else if (token == "l" || token == "c" || token == "v" || token == "y" || token == "h") {
      if (!in_path) return token + " without a current point (after " + last + ")";
    } else if (token == "W" || token == "W*") {
      if (!in_path) return token + " without a path";
    } else if (std::find(std::begin(kPaint), std::end(kPaint), token) != std::end(kPaint)) {
      if (!in_path) return token + " without a path (after " + last + ")";
      in_path = false;
    } else if (in_path) {
      return token + " inside a path";
    }
    last = token;
  }
  if (in_path) return "a path left open";
  return "";
}

}  // namespace kestrane::test
