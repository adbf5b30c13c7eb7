/*
 * Runs AES-128 CBC encryption and decryption over whole blocks with the x86 AES instructions, when
 * the build targets x86 and the processor reports them. On other targets it provides functions
 * that report no hardware and do nothing. Callers check AesHardwareAvailable first and pass the
 * 176-byte key schedule; decryption derives its inverse-cipher keys from it. A process-wide atomic
 * flag lets tests switch the hardware path off.
 */
#include "codecs/aes_hardware.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KESTRANE_AES_X86 1
#endif

namespace kestrane {

namespace {
std::atomic<bool> g_allowed{true};
}

void SetAesHardwareAllowedForTesting(bool allowed) { g_allowed.store(allowed); }

#if KESTRANE_AES_X86

bool AesHardwareAvailable() {
  // The processor check runs once per process, while the test flag is read on every call.
  static const bool present = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
  return present && g_allowed.load();
}

__attribute__((target("aes,sse2"))) void AesHardwareEncryptCBC(const uint8_t* round_keys, uint8_t* chain,
                                                                 const uint8_t* in, uint8_t* out, size_t count) {
  __m128i k[11];
  for (int r = 0; r < 11; ++r) k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(round_keys + 16 * r));
  __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
  for (size_t b = 0; b < count; ++b) {
    const __m128i plain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * b));
    // XORs the plaintext into the chain, then applies round key 0, nine full rounds and a last
    // round that leaves out MixColumns.
    state = _mm_xor_si128(_mm_xor_si128(state, plain), k[0]);
    for (int r = 1; r < 10; ++r) state = _mm_aesenc_si128(state, k[r]);
    state = _mm_aesenclast_si128(state, k[10]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * b), state);
  }
  // Writes back the last cipher block, so a following call continues the chain.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), state);
}

__attribute__((target("aes,sse2"))) void AesHardwareDecryptCBC(const uint8_t* round_keys, uint8_t* chain,
                                                                 const uint8_t* in, uint8_t* out, size_t count) {
  // The equivalent inverse cipher: round keys in reverse, the middle ones through InvMixColumns.
  __m128i k[11];
  // The last encryption round key, at byte offset 160, starts decryption. The middle keys pass
  // through aesimc, as aesdec expects.
  k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(round_keys + 160));
  for (int r = 1; r < 10; ++r)
    k[r] = _mm_aesimc_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(round_keys + 16 * (10 - r))));
  k[10] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(round_keys));
  __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
  size_t b = 0;
  // Blocks decrypt independently: four at a time keep the instruction pipeline full.
  for (; b + 4 <= count; b += 4) {
    __m128i c[4], s[4];
    for (int i = 0; i < 4; ++i) {
      c[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * (b + i)));
      s[i] = _mm_xor_si128(c[i], k[0]);
    }
    for (int r = 1; r < 10; ++r)
      for (int i = 0; i < 4; ++i) s[i] = _mm_aesdec_si128(s[i], k[r]);
    for (int i = 0; i < 4; ++i) s[i] = _mm_aesdeclast_si128(s[i], k[10]);
    // The first block of a group chains from the previous group's last cipher block, and the
    // others from the block before them. All four inputs are loaded before any store, so out may
    // equal in.
    s[0] = _mm_xor_si128(s[0], previous);
    for (int i = 1; i < 4; ++i) s[i] = _mm_xor_si128(s[i], c[i - 1]);
    previous = c[3];
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * (b + i)), s[i]);
  }
  // Handles the remaining zero to three blocks one at a time.
  for (; b < count; ++b) {
    const __m128i cipher = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * b));
    __m128i s = _mm_xor_si128(cipher, k[0]);
    for (int r = 1; r < 10; ++r) s = _mm_aesdec_si128(s, k[r]);
    s = _mm_xor_si128(_mm_aesdeclast_si128(s, k[10]), previous);
    previous = cipher;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * b), s);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), previous);
}

#else

// Never reports hardware, so the CBC callers always use the table path.
bool AesHardwareAvailable() { return false; }
void AesHardwareEncryptCBC(const uint8_t*, uint8_t*, const uint8_t*, uint8_t*, size_t) {}
void AesHardwareDecryptCBC(const uint8_t*, uint8_t*, const uint8_t*, uint8_t*, size_t) {}

#endif

}  // namespace kestrane
