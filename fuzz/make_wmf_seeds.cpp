// Writes the placeable WMF seeds of fuzz/corpus/wmf (no tool on the build machines writes
// placeable metafiles): g++ -std=c++20 -Itests fuzz/make_wmf_seeds.cpp -o /tmp/make_wmf_seeds
// && /tmp/make_wmf_seeds fuzz/corpus/wmf
#include <fstream>
#include <string>
#include <vector>

#include "support/metafile_builder.h"

using kestrane::test::BuildWmf;
using kestrane::test::WmfRec;

int main(int argc, char** argv) {
  // Exactly one argument, the folder the seeds go into, is taken; any other count returns 2 before
  // anything is written.
  if (argc != 2) return 2;
  // The folder must already exist, since nothing here creates it, and each file name is joined to
  // it with a "/".
  const std::string folder = argv[1];
  // Three seeds, each a file name paired with the bytes BuildWmf returns for its arguments, so the
  // fuzzer starts from three different headers and record lists.
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"shapes.wmf",
       BuildWmf(0, 0, 1000, 800, 1440,
                {WmfRec(0x020B, {0, 0}), WmfRec(0x020C, {800, 1000}), WmfRec(0x02FA, {0, 3, 0, 0x00FF, 0}),
                 WmfRec(0x02FC, {0, 0xCC00, 0, 0}), WmfRec(0x012D, {0}), WmfRec(0x012D, {1}),
                 WmfRec(0x041B, {700, 900, 100, 100}), WmfRec(0x0418, {600, 500, 200, 200}),
                 WmfRec(0x061C, {40, 40, 780, 980, 20, 20}), WmfRec(0x0214, {10, 10}), WmfRec(0x0213, {790, 990}),
                 WmfRec(0x0817, {100, 900, 700, 100, 700, 900, 100, 100}),
                 WmfRec(0x0830, {400, 800, 400, 200, 600, 800, 200, 200}),
                 WmfRec(0x081A, {100, 500, 100, 900, 500, 900, 100, 500}), WmfRec(0x041F, {0x0000FF, 5, 5}),
                 WmfRec(0x01F0, {0}), WmfRec(0x01F0, {1})})},
      {"polygons.wmf",
       BuildWmf(-100, -100, 500, 400, 576,
                {WmfRec(0x001E, {}), WmfRec(0x0106, {2}), WmfRec(0x0102, {1}), WmfRec(0x0201, {0x00FFFF, 0}),
                 WmfRec(0x02FC, {2, 0x123456, 0, 3}), WmfRec(0x012D, {0}), WmfRec(0x0324, {4, 0, 0, 300, 0, 300, 200, 0, 200}),
                 WmfRec(0x0325, {3, -50, -50, 450, 350, -50, 350}),
                 WmfRec(0x0538, {2, 3, 4, 0, 0, 100, 0, 50, 80, 200, 200, 300, 200, 300, 300, 200, 300}),
                 WmfRec(0x0127, {0xFFFF}), WmfRec(0x012E, {24}), WmfRec(0x0209, {0xFF, 0})})},
      {"objects.wmf",
       BuildWmf(0, 0, 300, 300, 96,
                {WmfRec(0x02FB, {-12, 0, 0, 0, 400, 0, 0, 0, 0x41, 0x72, 0x69, 0x61, 0x6C, 0}),
                 WmfRec(0x00F7, {0x300, 1, 0xFF, 0}), WmfRec(0x06FF, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                 WmfRec(0x0142, {0, 0, 40, 0, 2, 0, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0xFFFF, 0x00FF, 0, 0, 0x4000, 0, 0x8000, 0}),
                 WmfRec(0x012D, {3}), WmfRec(0x041B, {250, 250, 50, 50}), WmfRec(0x012D, {0}), WmfRec(0x01F0, {2})})},
  };
  // Each stream is a temporary opened in binary, truncating mode, so the bytes land unchanged and
  // an older seed of the same name is replaced; a file that cannot be opened is skipped without
  // notice.
  for (const auto& [name, bytes] : seeds) std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
  // Success is answered even when a write failed, so a lost seed shows only as a missing file.
  return 0;
}
