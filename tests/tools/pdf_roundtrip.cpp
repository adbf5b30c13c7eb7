// pdf_roundtrip IN OUT [PASSWORD]: loads IN with the engine and saves the whole document to
// OUT. Exit status 0 on success, 1 when the load fails, 2 when the save fails (3: usage).
#include <cstdio>
#include <string>

#include "engine/pdf_document.h"
#include "engine/file_functions.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: pdf_roundtrip IN OUT [PASSWORD]\n");
    return 3;
  }
  const std::string in = argv[1], out = argv[2];
  if (!kestrane::IsUsableFileName(in) || !kestrane::IsUsableFileName(out)) return 3;
  try {
    kestrane::TPDFDocument document;
    if (argc == 4) document.password_to_try = argv[3];
    if (!document.LoadFromFile(in)) return 1;
    if (!document.SaveToFile(out)) return 2;
  } catch (...) {
    return 2;
  }
  return 0;
}
