// AES-128 in CBC mode on the processor's AES instructions, where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrane {

// Whether the processor has the AES instructions (and tests have not switched them off).
bool AesHardwareAvailable();
// Tests compare both paths: false makes AesHardwareAvailable() answer false.
void SetAesHardwareAllowedForTesting(bool allowed);

// round_keys: the 11 round keys of the key schedule as 176 bytes, in cipher order. chain holds
// the initialisation vector on entry and the last chaining value on return; in and out may
// be the same buffer.
void AesHardwareEncryptCBC(const uint8_t* round_keys, uint8_t* chain, const uint8_t* in, uint8_t* out,
                           size_t count);
void AesHardwareDecryptCBC(const uint8_t* round_keys, uint8_t* chain, const uint8_t* in, uint8_t* out,
                           size_t count);

}  // namespace kestrane
