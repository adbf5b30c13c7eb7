// The failures of the library, in one place: this header and its base codecs/failure.h.
// The base holds the kinds of failure a caller can act on, the failure record (kind and
// message) that readers and loaders answer instead of a bare false, EPdfError (a
// std::runtime_error) from which every exception derives, the codecs' EZlibError and
// CatchInputFailure; this header adds the other exceptions raised inside the library. Every
// exception carries a message; they are caught where a piece can recover (a reader turns one
// into "no image", a document load into "not loaded") and, for anything else, at the two
// exports, which answer a result code.
#pragma once

#include <string>
#include <utility>

#include "codecs/failure.h"

namespace kestrane {

// A reader's refusal: stores the failure in `why` (when given) and answers false, for the
// readers that answer whether they built something and say why they did not.
inline bool Refuse(Failure* why, Failure failure) {
  if (why) *why = std::move(failure);
  return false;
}
inline bool Refuse(Failure* why, FailureKind kind, std::string message) {
  return Refuse(why, Failure{kind, std::move(message)});
}

// A text that should hold a number (or another value) does not.
class EConvertError : public EPdfError {
 public:
  explicit EConvertError(const std::string& what) : EPdfError(what) {}
};

// A failure reported by the operating system (a file that cannot be sized, ...).
class EOSError : public EPdfError {
 public:
  explicit EOSError(const std::string& what) : EPdfError(what, FailureKind::NoFile) {}
};

// A bitmap that could not be compressed as a JPEG file.
class EJPEGError : public EPdfError {
 public:
  explicit EJPEGError(const std::string& what) : EPdfError("JPEG: " + what, FailureKind::Internal) {}
};

// A duplicate text in a sorted string list that refuses duplicates.
class EListError : public EPdfError {
 public:
  explicit EListError(const std::string& what) : EPdfError(what, FailureKind::Internal) {}
};

// An internal consistency check that failed (a page cache that no longer matches its tree).
class EAssertionFailed : public EPdfError {
 public:
  explicit EAssertionFailed(const std::string& what) : EPdfError(what, FailureKind::Internal) {}
};

}  // namespace kestrane
