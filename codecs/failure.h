// The base of the library's failure model, low enough for the codecs to use: the kinds of
// failure a caller can act on, a failure record (kind and message) that readers and loaders
// answer instead of a bare false, EPdfError (the base of every exception the library raises,
// a std::runtime_error with a message and a kind), the codecs' own EZlibError, and
// CatchInputFailure. engine/errors.h adds the engine's exceptions on top of it; include that
// header above the codecs.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace kestrane {

// What went wrong, in kinds a caller can act on.
enum class FailureKind : uint8_t {
  None,           // no failure
  NoFile,         // no such file, or it cannot be opened or read
  UnknownFormat,  // the bytes are not of a format the library reads
  Truncated,      // the data ends before what it announces
  Malformed,      // the data contradicts its format or itself
  Unsupported,    // a valid feature the library does not read
  TooLarge,       // beyond a size limit (decoded bitmap, decoded bytes)
  OutOfMemory,    // memory for an allowed size could not be had
  WriteFailed,    // a file could not be created or written
  EncryptFailed,  // encryption could not be applied
  Internal,       // a fault of the library itself
};

// A failure with its reason, for tests and logs; `kind` None means success.
struct Failure {
  FailureKind kind = FailureKind::None;
  std::string message;

  explicit operator bool() const { return kind != FailureKind::None; }
};

// The base of every exception the library raises.
class EPdfError : public std::runtime_error {
 public:
  explicit EPdfError(const std::string& what, FailureKind kind = FailureKind::Malformed)
      : std::runtime_error(what), kind_(kind) {}
  FailureKind Kind() const { return kind_; }

 private:
  FailureKind kind_;
};

// A zlib error: corrupt, truncated or dictionary-bound data, or a failed compression.
class EZlibError : public EPdfError {
 public:
  explicit EZlibError(const std::string& what) : EPdfError("zlib: " + what) {}
};

// Runs `work` and answers no failure; when it raises what broken or hostile input can cause
// (the library's own exceptions, a checked read out of range, a text that is not a number, a
// size too large to hold or to allocate), answers that failure instead. Any other exception
// passes through.
template <typename Work>
Failure CatchInputFailure(Work&& work) {
  try {
    work();
    return {};
  } catch (const EPdfError& e) {
    return {e.Kind(), e.what()};
  } catch (const std::out_of_range& e) {
    return {FailureKind::Truncated, e.what()};
  } catch (const std::invalid_argument& e) {
    return {FailureKind::Malformed, e.what()};
  } catch (const std::length_error& e) {
    return {FailureKind::TooLarge, e.what()};
  } catch (const std::bad_alloc&) {
    return {FailureKind::OutOfMemory, "out of memory"};
  }
}

}  // namespace kestrane
