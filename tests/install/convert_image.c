/* A program outside the project that uses the installed library: converts one image file into
 * one PDF file and prints the result code. Usage: convert_image SOURCE TARGET [TIFF-PAGE] */
#include <stdio.h>
#include <stdlib.h>

#include <kestrane.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s SOURCE TARGET [TIFF-PAGE]\n", argv[0]);
    return 2;
  }
  const int tiff_page = argc > 3 ? atoi(argv[3]) : 1;
  const int result = Vorlenta(argv[1], argv[2], tiff_page, "Title", "Author", "Subject", "Keywords", 10, "", 0, 0,
                              "1", "1", "1", 1, 0, 1, 0, 0, 0, 0, 0, "", "");
  printf("%d\n", result);
  return result == KESTRANE_OK ? 0 : 1;
}
