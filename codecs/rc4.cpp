// RC4: key scheduling over the 256-byte state, then one keystream byte per data byte.
#include "codecs/rc4.h"

#include <cstddef>
#include <cstdint>

namespace kestrane {

namespace {

// The state is built afresh on the stack by each call. The key loop cycles through every key byte,
// then each data byte is XORed with the next keystream byte.
void Rc4Apply(std::string_view key, unsigned char* data, size_t size) {
  // The key loop reads k[0], so an empty key returns the data untouched, as does empty data.
  if (key.empty() || size == 0) return;

  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);

  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const size_t keyLength = key.size();
  uint8_t j = 0;
  size_t ki = 0;
  for (int i = 0; i < 256; ++i) {
    const uint8_t t = s[i];
    // uint8_t casts make every index wrap modulo 256, which the cipher's arithmetic relies on.
    j = static_cast<uint8_t>(j + t + k[ki]);
    s[i] = s[j];
    s[j] = t;
    if (++ki == keyLength) ki = 0;
  }

  uint8_t i = 0;
  j = 0;
  unsigned char* p = data;
  unsigned char* const end = data + size;
  while (p != end) {
    i = static_cast<uint8_t>(i + 1);
    const uint8_t si = s[i];
    j = static_cast<uint8_t>(j + si);
    const uint8_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    *p++ ^= s[static_cast<uint8_t>(si + sj)];
  }
}

}  // namespace

std::string RC4Crypt(std::string_view key, std::string_view data) {
  // The work is done on a copy, so the caller's data stays as it was.
  std::string out(data);
  Rc4Apply(key, reinterpret_cast<unsigned char*>(out.data()), out.size());
  return out;
}

void RC4CryptInPlace(std::string_view key, std::string& data) {
  Rc4Apply(key, reinterpret_cast<unsigned char*>(data.data()), data.size());
}

}  // namespace kestrane
