/*
 * Opens the shared library with dlopen and checks that the Vorlenta and GetTIFFcount symbols
 * resolve.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(Exports, LibraryLoadsAndExportsBoth) {
  void* h = dlopen(KESTRANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  EXPECT_NE(dlsym(h, "Vorlenta"), nullptr);
  EXPECT_NE(dlsym(h, "GetTIFFcount"), nullptr);
  dlclose(h);
}
