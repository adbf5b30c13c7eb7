// metafile_objects_sample KIND OUT SCALE: writes a metafile that works the object tables hard,
// for the object-table benchmark. KIND emf: SCALE x 6,554 brush creations, then SCALE x 30,000
// selections of a handle that was never created (SCALE 10: 65,536 creations and 300,000
// selections, about 5 MB). KIND wmf: a placeable WMF of SCALE x 6,553 brush creations, then
// SCALE x 3,000 deletions each followed by a creation that takes the freed slot, then SCALE x
// 30,000 selections of created slots.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/metafile_builder.h"

using kestrane::test::BuildEmf;
using kestrane::test::BuildWmf;
using kestrane::test::EmfRec;
using kestrane::test::WmfRec;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s emf|wmf OUT SCALE\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  const long scale = std::atol(argv[3]);
  if ((kind != "emf" && kind != "wmf") || scale < 1 || scale > 10) {
    std::fprintf(stderr, "KIND is emf or wmf, SCALE 1 to 10\n");
    return 2;
  }
  std::vector<std::string> records;
  std::string data;
  if (kind == "emf") {
    for (long i = 0; i < scale * 6554 && i < 65536; ++i) records.push_back(EmfRec(39, {i + 1, 0, 0x0000FF, 0}));
    for (long i = 0; i < scale * 30000; ++i) records.push_back(EmfRec(37, {0x7FFFFF00}));
    records.push_back(EmfRec(43, {10, 10, 90, 90}));
    data = BuildEmf(100, 100, records);
  } else {
    const long creations = scale * 6553;
    for (long i = 0; i < creations; ++i) records.push_back(WmfRec(0x02FC, {0, 0x00FF, 0, 0}));
    for (long i = 0; i < scale * 3000; ++i) {
      records.push_back(WmfRec(0x01F0, {static_cast<int>((i * 7) % creations)}));
      records.push_back(WmfRec(0x02FC, {0, 0xFF00, 0, 0}));
    }
    for (long i = 0; i < scale * 30000; ++i) records.push_back(WmfRec(0x012D, {static_cast<int>(i % creations)}));
    records.push_back(WmfRec(0x041B, {90, 90, 10, 10}));
    data = BuildWmf(0, 0, 100, 100, 96, records);
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << data;
  std::printf("%zu\n", records.size());
  return out ? 0 : 1;
}
