// The two exports. Calls are serialised by one mutex, keep their state in a per-call object,
// and never let an exception out.
#include <mutex>
#include <new>

#include "kestrane.h"
#include "library/argument_checks.h"
#include "library/conversion.h"
#include "library/page_count.h"

namespace {
// A function-local static is built on first use in a thread-safe way, whatever order the
// translation units are initialised in.
std::mutex& ExportMutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

extern "C" KESTRANE_API int KESTRANE_CALL Vorlenta(
    const char* SourceFile, const char* TargetFile, int TiffPage, const char* Title, const char* Author,
    const char* Subject, const char* Keywords, int Border, const char* PaperFormat, int Width, int Height,
    const char* Red, const char* Green, const char* Blue, int Position, int Transparency, int Compress,
    int Printing, int Copying, int Changing, int Comments, int Encryption, const char* MasterPassword,
    const char* UserPassword) {
  try {
    // The lock is taken inside the try, so a failure to lock also becomes an error code; both
    // exports share this mutex, so a page count waits for a running conversion.
    std::lock_guard<std::mutex> lock(ExportMutex());
    const kestrane::VorlentaArguments arguments{
        SourceFile, TargetFile, TiffPage,     Title,    Author,  Subject,  Keywords, Border,
        PaperFormat, Width,     Height,       Red,      Green,   Blue,     Position, Transparency,
        Compress,   Printing,   Copying,      Changing, Comments, Encryption, MasterPassword, UserPassword};
    // The state lives only for this call; a nonzero answer from the argument check is the export's
    // result, and the conversion does not run.
    kestrane::ConversionState state;
    if (const int refused = kestrane::CheckConversionArguments(arguments, state)) return refused;
    return kestrane::RunConversion(state);
  } catch (...) {
    // Any exception, std::bad_alloc included, ends as this code instead of crossing the C
    // boundary.
    return KESTRANE_INTERNAL_ERROR;
  }
}

extern "C" KESTRANE_API int KESTRANE_CALL GetTIFFcount(const char* FileName) {
  try {
    std::lock_guard<std::mutex> lock(ExportMutex());
    return kestrane::CountTiffPages(FileName);
  } catch (...) {
    return 0;
  }
}
