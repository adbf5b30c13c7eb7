// Exceptions raised inside the engine. They signal broken input or a failed conversion and
// are caught at the document, reader, facade or export boundary; none leaves an export.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrane {

class EPdfError : public std::runtime_error {
 public:
  explicit EPdfError(const std::string& what) : std::runtime_error(what) {}
};

// A text that should hold a number (or another value) does not.
class EConvertError : public EPdfError {
 public:
  explicit EConvertError(const std::string& what) : EPdfError(what) {}
};

// A failure reported by the operating system (a file that cannot be sized, ...).
class EOSError : public EPdfError {
 public:
  explicit EOSError(const std::string& what) : EPdfError(what) {}
};

}  // namespace kestrane
