/*
 * Hooks for libjpeg that turn an error into a longjmp to the caller's jump buffer and silence all
 * message output.
 */
#include "imaging/raster/jpeg_error_manager.h"

#include <cstring>

namespace kestrane {

namespace {

[[noreturn]] void JPEGErrorExit(j_common_ptr cinfo) {
  // The cast holds because pub is the first member of TJPEGErrorManager.
  std::longjmp(reinterpret_cast<TJPEGErrorManager*>(cinfo->err)->jump, 1);
}
void JPEGEmitMessage(j_common_ptr, int) {}
void JPEGOutputMessage(j_common_ptr) {}
void JPEGFormatMessage(j_common_ptr, char* buffer) {
  if (buffer != nullptr) buffer[0] = '\0';
}
void JPEGResetErrorMgr(j_common_ptr cinfo) {
  cinfo->err->msg_code = 0;
  cinfo->err->num_warnings = 0;
}

}  // namespace

jpeg_error_mgr* UseJPEGErrorManager(TJPEGErrorManager& manager) {
  std::memset(&manager, 0, sizeof manager);
  // Zeroes the manager, lets jpeg_std_error fill in the defaults, then replaces five hooks.
  jpeg_error_mgr* pub = jpeg_std_error(&manager.pub);
  pub->error_exit = JPEGErrorExit;
  pub->emit_message = JPEGEmitMessage;
  pub->output_message = JPEGOutputMessage;
  pub->format_message = JPEGFormatMessage;
  pub->reset_error_mgr = JPEGResetErrorMgr;
  return pub;
}

}  // namespace kestrane
