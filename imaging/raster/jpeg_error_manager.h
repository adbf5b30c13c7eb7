// The error manager handed to libjpeg: an error jumps back to the caller's setjmp point instead
// of ending the process, and warnings and messages are dropped.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kestrane {

struct TJPEGErrorManager {
  jpeg_error_mgr pub;  // first, so that the library's pointer is also ours
  std::jmp_buf jump;
};

// Fills `manager` and answers the pointer to give the library (cinfo.err). The caller then
// calls setjmp(manager.jump) in the frame that runs the library; only plain data may live in
// that frame, since an error jumps back into it.
jpeg_error_mgr* UseJPEGErrorManager(TJPEGErrorManager& manager);

}  // namespace kestrane
