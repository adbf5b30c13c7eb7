// MD5 message digest (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrane::platform {

class Md5 {
 public:
  Md5();
  void Update(const void* data, size_t size);
  // The digest of everything passed to Update; the object starts afresh afterwards.
  std::array<uint8_t, 16> Final();

 private:
  void Reset();
  void Block(const uint8_t* block);

  uint32_t state_[4];
  uint64_t length_ = 0;  // bytes hashed so far
  uint8_t buffer_[64];
  size_t buffered_ = 0;
};

// The 16 raw digest bytes of data.
std::string Md5Raw(std::string_view data);

}  // namespace kestrane::platform
