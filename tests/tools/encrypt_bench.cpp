// Encryption benchmark: builds a one-page document holding MEGABYTES of stream data (in
// 1 MB streams), writes it plain to PLAIN, then encrypts it in MODE (1 RC4 128-bit, 2
// AES-128) and writes ENCRYPTED. Prints the seconds spent encrypting and writing.
//   encrypt_bench PLAIN ENCRYPTED MODE [MEGABYTES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/pdf_containers.h"
#include "engine/pdf_document.h"

using namespace kestrane;

namespace {

bool Save(TPDFDocument& document, const char* path) { return document.SaveToFile(path); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: encrypt_bench PLAIN ENCRYPTED MODE [MEGABYTES]\n");
    return 2;
  }
  const int mode = std::atoi(argv[3]);
  const int megabytes = argc > 4 ? std::atoi(argv[4]) : 100;
  if (mode < 0 || mode > 2 || megabytes <= 0) return 2;

  TPDFDocument document;
  document.NewDocument();
  TPDFStructure& store = document.Store();
  TPDFArray* holder = store.NewEmptyArray();
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < megabytes; ++i) {
    std::string data(1 << 20, '\0');
    for (size_t k = 0; k < data.size(); k += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      for (int b = 0; b < 8; ++b) data[k + b] = static_cast<char>(state >> (8 * b));
    }
    holder->Add(document.AddObjectRef(store.NewStream(std::move(data))));
  }
  document.RootDictionary()->SetValue("BenchData", holder);
  if (!Save(document, argv[1])) return 1;

  const auto start = std::chrono::steady_clock::now();
  if (document.Encrypt("owner", "user", mode, 15, 15) != 1) return 1;
  if (!Save(document, argv[2])) return 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f\n", seconds);
  return 0;
}
