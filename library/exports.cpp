#include "kestrane.h"

extern "C" KESTRANE_API int KESTRANE_CALL Vorlenta(const char*, const char*, int, const char*, const char*,
                                                   const char*, const char*, int, const char*, int, int,
                                                   const char*, const char*, const char*, int, int, int, int,
                                                   int, int, int, int, const char*, const char*) {
  return KESTRANE_INTERNAL_ERROR;
}

extern "C" KESTRANE_API int KESTRANE_CALL GetTIFFcount(const char*) { return 0; }
