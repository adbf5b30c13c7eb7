// The content painter: writes content-stream operators as text into a buffer of its own.
#pragma once

#include <functional>
#include <string>

namespace kestrane {

class TPDFPainter {
 public:
  // Called after every drawing operation (the page tree copies the buffer into the page).
  using ChangeCallback = std::function<void(TPDFPainter&)>;

  TPDFPainter() = default;
  virtual ~TPDFPainter() = default;

  void SetChangeCallback(ChangeCallback callback) { on_change_ = std::move(callback); }
  // Back to the default state with an empty buffer; notifies the change target.
  void Reset();
  // Takes existing content text as the buffer.
  void LoadContent(const std::string& content);
  const std::string& GetContent() const { return buffer_; }
  int Precision() const { return precision_; }
  void SetPrecision(int precision) { precision_ = precision; }

 protected:
  void Changed() {
    if (on_change_) on_change_(*this);
  }

  std::string buffer_;
  ChangeCallback on_change_;
  int precision_ = 4;
};

}  // namespace kestrane
