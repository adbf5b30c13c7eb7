// Playing hand-built metafiles into a player and reading back its operators.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf_structure.h"
#include "imaging/pdf_metafile.h"
#include "support/metafile_builder.h"

namespace kestrane::test {

// A player on a store of its own with the three form lists.
struct PlayerFixture {
  TPDFStructure store;
  std::vector<TPDFFont*> fonts;
  std::vector<TPDFImage*> images;
  std::vector<TPDFTransparency*> states;
  TPDFMetafile player{&store, &fonts, &images, &states};

  // Plays an EMF of 100 x 100 pixels (form units: one pixel is 10) made of the records, on a
// device whose millimetre is 4 pixels, so that the mapping is exact.
  const std::string& Play(const std::vector<std::string>& records) {
    player.PlayRecords(BuildEmf(100, 100, records, EmfDevice{400, 400, 100, 100}));
    return player.Painter().Buffer();
  }
};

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

}  // namespace kestrane::test
