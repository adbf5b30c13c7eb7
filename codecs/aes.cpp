// AES-128: tables built at compile time from the GF(2^8) arithmetic of FIPS-197, the
// key schedule, table-driven block rounds, the step functions, CBC and the string
// routines with their padding.
#include "codecs/aes.h"

#include "codecs/aes_hardware.h"

#include <array>
#include <cstring>

#include "platform/clock_random.h"

namespace kestrane {

namespace {

// ---- GF(2^8) arithmetic with the AES polynomial x^8 + x^4 + x^3 + x + 1 ----

constexpr uint8_t XTime(uint8_t a) {
  // Multiplies by x: shifts left and, when the top bit falls out, XORs in the low byte of the
  // polynomial to reduce. For example, 0x80 shifts to 0x00 and becomes 0x1B.
  return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

// Shift-and-add multiplication: each set bit of b adds the current a, and a is doubled with XTime
// once per bit. The loop stops when b runs out of bits, at most eight passes, so Mul(a, 3) is
// XTime(a) ^ a.
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t result = 0;
  while (b != 0) {
    if (b & 1) result ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return result;
}

// Rotates a byte left; the callers here pass shifts of 1 to 4.
constexpr uint8_t Rotl8(uint8_t x, int shift) {
  return static_cast<uint8_t>((x << shift) | (x >> (8 - shift)));
}

// Built once by MakeTables into kTables; the block routines and the key schedule read them and
// never write them.
struct Tables {
  uint8_t sbox[256];
  uint8_t inv_sbox[256];
  // Encryption: SubBytes + MixColumns of one byte in each row position.
  uint32_t te[4][256];
  // Decryption: InvSubBytes + InvMixColumns of one byte in each row position.
  uint32_t td[4][256];
};

// One byte of right rotation; applying it k times turns the row-0 table word into the word for row
// k.
constexpr uint32_t Ror8(uint32_t w) { return (w >> 8) | (w << 24); }

constexpr Tables MakeTables() {
  Tables t{};
  for (int x = 0; x < 256; ++x) {
    // Multiplicative inverse as x^254 (0 maps to 0), then the affine transformation.
    uint8_t inv = 1;
    const auto b = static_cast<uint8_t>(x);
    // Square and multiply: power runs through b, b^2, b^4 and so on, and it is multiplied into inv
    // for each set bit of 254. For a nonzero b, b^255 = 1, so b^254 is its inverse.
    uint8_t power = b;  // square and multiply over the bits of 254
    for (int e = 254; e > 0; e >>= 1) {
      if (e & 1) inv = Mul(inv, power);
      power = Mul(power, power);
    }
    // Zero has no inverse; it is mapped to zero before the affine step.
    if (x == 0) inv = 0;
    // The affine step XORs the inverse with its rotations by one to four bits and the constant
    // 0x63.
    const auto s = static_cast<uint8_t>(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^
                                        Rotl8(inv, 4) ^ 0x63);
    t.sbox[x] = s;
    // Filling the inverse as s to x relies on the S-box being a permutation, so every slot is
    // written exactly once.
    t.inv_sbox[s] = b;
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = t.sbox[x];
    // The column MixColumns makes from a byte s in row 0 is 2s, s, s, 3s from top to bottom,
    // packed with the top row in the high byte. td does the same with the InvMixColumns
    // coefficients 14, 9, 13, 11 applied to the inverse S-box value.
    uint32_t e = (uint32_t{Mul(s, 2)} << 24) | (uint32_t{s} << 16) | (uint32_t{s} << 8) |
                 uint32_t{Mul(s, 3)};
    const uint8_t v = t.inv_sbox[x];
    uint32_t d = (uint32_t{Mul(v, 14)} << 24) | (uint32_t{Mul(v, 9)} << 16) |
                 (uint32_t{Mul(v, 13)} << 8) | uint32_t{Mul(v, 11)};
    // te[k] is te[0] rotated right by k bytes, because a byte in row k spreads the same
    // coefficients shifted down k rows. One lookup per byte therefore covers SubBytes and
    // MixColumns together.
    for (int k = 0; k < 4; ++k) {
      t.te[k][x] = e;
      t.td[k][x] = d;
      e = Ror8(e);
      d = Ror8(d);
    }
  }
  return t;
}

// constexpr forces the tables to be computed at compile time, so they exist before any code that
// runs during static initialisation can use the cipher.
constexpr Tables kTables = MakeTables();
// Indexed by i / 4 - 1 in ExpandKey: word 4 uses the first entry and word 40 the last.
constexpr uint8_t kRcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

// The first byte goes to the high bits, the word layout shared by the key schedule, the tables and
// StoreBE.
inline uint32_t LoadBE(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void StoreBE(uint8_t* p, uint32_t w) {
  p[0] = static_cast<uint8_t>(w >> 24);
  p[1] = static_cast<uint8_t>(w >> 16);
  p[2] = static_cast<uint8_t>(w >> 8);
  p[3] = static_cast<uint8_t>(w);
}

// Copies the first 16 bytes of text into out, zero bytes filling the rest.
void CopyPadded16(std::string_view text, uint8_t* out) {
  // Zeroing first makes a short text come out zero-filled, and an empty one gives 16 zero bytes.
  // The copy never reads more than the text holds.
  std::memset(out, 0, 16);
  std::memcpy(out, text.data(), text.size() < 16 ? text.size() : 16);
}

}  // namespace

// ---- Key ----

void TAes128Cipher::SetKey(std::string_view key) {
  uint8_t padded[kKeySize];
  CopyPadded16(key, padded);
  // Keys are compared after padding, so "ab" and "ab" followed by zero bytes count as the same
  // key, and bytes past the sixteenth are ignored. expanded_ is needed because key_ starts zeroed:
  // without it, a first key of sixteen zero bytes would match and leave the schedules unset.
  if (expanded_ && std::memcmp(padded, key_, kKeySize) == 0) return;
  std::memcpy(key_, padded, kKeySize);
  ExpandKey();
}

uint32_t TAes128Cipher::SubWord(uint32_t word) {
  return (uint32_t{kTables.sbox[word >> 24]} << 24) |
         (uint32_t{kTables.sbox[(word >> 16) & 0xFF]} << 16) |
         (uint32_t{kTables.sbox[(word >> 8) & 0xFF]} << 8) | uint32_t{kTables.sbox[word & 0xFF]};
}

// Moves the high byte to the bottom: bytes a0 a1 a2 a3 become a1 a2 a3 a0.
uint32_t TAes128Cipher::RotWord(uint32_t word) { return (word << 8) | (word >> 24); }

void TAes128Cipher::ExpandKey() {
  for (int i = 0; i < 4; ++i) round_keys_[i] = LoadBE(key_ + 4 * i);
  // Builds the 44 words of 11 round keys, each word depending on the one four places earlier.
  for (int i = 4; i < 4 * (kRounds + 1); ++i) {
    uint32_t temp = round_keys_[i - 1];
    // On every fourth word, the previous word is rotated, substituted and XORed with the round
    // constant in its high byte.
    if (i % 4 == 0) temp = SubWord(RotWord(temp)) ^ (uint32_t{kRcon[i / 4 - 1]} << 24);
    round_keys_[i] = round_keys_[i - 4] ^ temp;
  }
  // Equivalent inverse cipher: round keys in reverse order, InvMixColumns applied to
  // those of the nine middle rounds.
  for (int round = 0; round <= kRounds; ++round) {
    for (int c = 0; c < 4; ++c) {
      // Decryption round r uses the keys of encryption round 10 - r.
      const uint32_t w = round_keys_[4 * (kRounds - round) + c];
      if (round == 0 || round == kRounds) {
        decrypt_keys_[4 * round + c] = w;
      } else {
        // InvMixColumns of the key word through the td tables: td includes InvSubBytes, so passing
        // each byte through the S-box first cancels it. td[k][sbox[b]] is then the InvMixColumns
        // contribution of b alone.
        decrypt_keys_[4 * round + c] = kTables.td[0][kTables.sbox[w >> 24]] ^
                                      kTables.td[1][kTables.sbox[(w >> 16) & 0xFF]] ^
                                      kTables.td[2][kTables.sbox[(w >> 8) & 0xFF]] ^
                                      kTables.td[3][kTables.sbox[w & 0xFF]];
      }
    }
  }
  // Set only once both schedules are complete; SetKey's shortcut depends on it.
  expanded_ = true;
}

// ---- Blocks ----

void TAes128Cipher::EncryptBlock(const uint8_t* in, uint8_t* out) const {
  const uint32_t* rk = round_keys_;
  const auto& te = kTables.te;
  uint32_t s0 = LoadBE(in) ^ rk[0];
  uint32_t s1 = LoadBE(in + 4) ^ rk[1];
  uint32_t s2 = LoadBE(in + 8) ^ rk[2];
  uint32_t s3 = LoadBE(in + 12) ^ rk[3];
  // Rounds 1 to 9. ShiftRows moves row r left by r, so column c takes its row-r byte from column c
  // + r. Output column 0 thus draws row 1 from s1, row 2 from s2 and row 3 from s3.
  for (int round = 1; round < kRounds; ++round) {
    rk += 4;
    const uint32_t t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xFF] ^ te[2][(s2 >> 8) & 0xFF] ^
                        te[3][s3 & 0xFF] ^ rk[0];
    const uint32_t t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xFF] ^ te[2][(s3 >> 8) & 0xFF] ^
                        te[3][s0 & 0xFF] ^ rk[1];
    const uint32_t t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xFF] ^ te[2][(s0 >> 8) & 0xFF] ^
                        te[3][s1 & 0xFF] ^ rk[2];
    const uint32_t t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xFF] ^ te[2][(s1 >> 8) & 0xFF] ^
                        te[3][s2 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  // The final round has no MixColumns, so it uses plain S-box bytes in the same ShiftRows order.
  rk += 4;
  const uint8_t* sb = kTables.sbox;
  auto last = [sb](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (uint32_t{sb[a >> 24]} << 24) | (uint32_t{sb[(b >> 16) & 0xFF]} << 16) |
           (uint32_t{sb[(c >> 8) & 0xFF]} << 8) | uint32_t{sb[d & 0xFF]};
  };
  // in and out may be the same buffer, because every input byte has been read into s0 to s3 before
  // the first store.
  StoreBE(out, last(s0, s1, s2, s3) ^ rk[0]);
  StoreBE(out + 4, last(s1, s2, s3, s0) ^ rk[1]);
  StoreBE(out + 8, last(s2, s3, s0, s1) ^ rk[2]);
  StoreBE(out + 12, last(s3, s0, s1, s2) ^ rk[3]);
}

void TAes128Cipher::DecryptBlock(const uint8_t* in, uint8_t* out) const {
  const uint32_t* rk = decrypt_keys_;
  const auto& td = kTables.td;
  uint32_t s0 = LoadBE(in) ^ rk[0];
  uint32_t s1 = LoadBE(in + 4) ^ rk[1];
  uint32_t s2 = LoadBE(in + 8) ^ rk[2];
  uint32_t s3 = LoadBE(in + 12) ^ rk[3];
  for (int round = 1; round < kRounds; ++round) {
    rk += 4;
    // InvShiftRows moves row r right, so column c takes row r from column c - r. Column 0
    // therefore takes row 1 from s3 and row 3 from s1.
    const uint32_t t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xFF] ^ td[2][(s2 >> 8) & 0xFF] ^
                        td[3][s1 & 0xFF] ^ rk[0];
    const uint32_t t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xFF] ^ td[2][(s3 >> 8) & 0xFF] ^
                        td[3][s2 & 0xFF] ^ rk[1];
    const uint32_t t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xFF] ^ td[2][(s0 >> 8) & 0xFF] ^
                        td[3][s3 & 0xFF] ^ rk[2];
    const uint32_t t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xFF] ^ td[2][(s1 >> 8) & 0xFF] ^
                        td[3][s0 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const uint8_t* isb = kTables.inv_sbox;
  auto last = [isb](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (uint32_t{isb[a >> 24]} << 24) | (uint32_t{isb[(b >> 16) & 0xFF]} << 16) |
           (uint32_t{isb[(c >> 8) & 0xFF]} << 8) | uint32_t{isb[d & 0xFF]};
  };
  // The last round inverts the S-box without InvMixColumns. rk now points at decrypt_keys_ 40 to
  // 43, which are the original key words.
  StoreBE(out, last(s0, s3, s2, s1) ^ rk[0]);
  StoreBE(out + 4, last(s1, s0, s3, s2) ^ rk[1]);
  StoreBE(out + 8, last(s2, s1, s0, s3) ^ rk[2]);
  StoreBE(out + 12, last(s3, s2, s1, s0) ^ rk[3]);
}

std::string TAes128Cipher::EncryptBlock(std::string_view block) const {
  uint8_t buffer[kBlockSize];
  // The answer is always 16 bytes: a longer block is cut and a shorter one zero-filled.
  CopyPadded16(block, buffer);
  EncryptBlock(buffer, buffer);
  return std::string(reinterpret_cast<const char*>(buffer), kBlockSize);
}

std::string TAes128Cipher::DecryptBlock(std::string_view block) const {
  uint8_t buffer[kBlockSize];
  CopyPadded16(block, buffer);
  DecryptBlock(buffer, buffer);
  return std::string(reinterpret_cast<const char*>(buffer), kBlockSize);
}

// ---- CBC ----

void TAes128Cipher::RoundKeyBytes(uint8_t* bytes) const {
  // Writes 176 bytes, the high byte of each word first, so the buffer holds the key schedule in
  // its byte order.
  for (int i = 0; i < 4 * (kRounds + 1); ++i) {
    bytes[4 * i] = static_cast<uint8_t>(round_keys_[i] >> 24);
    bytes[4 * i + 1] = static_cast<uint8_t>(round_keys_[i] >> 16);
    bytes[4 * i + 2] = static_cast<uint8_t>(round_keys_[i] >> 8);
    bytes[4 * i + 3] = static_cast<uint8_t>(round_keys_[i]);
  }
}

void TAes128Cipher::EncryptBlocksCBC(uint8_t* chain, const uint8_t* in, uint8_t* out,
                                       size_t count) const {
  // Checked on every call. The hardware takes the schedule as bytes and derives its own decryption
  // keys.
  if (AesHardwareAvailable()) {
    uint8_t keys[16 * (kRounds + 1)];
    RoundKeyBytes(keys);
    AesHardwareEncryptCBC(keys, chain, in, out, count);
    return;
  }
  for (size_t b = 0; b < count; ++b) {
    // The plaintext is XORed into chain, which is encrypted in place and becomes the cipher text
    // the next block chains from. The input block is read before out is written, so out may equal
    // in.
    for (size_t k = 0; k < kBlockSize; ++k) chain[k] ^= in[k];
    EncryptBlock(chain, chain);
    std::memcpy(out, chain, kBlockSize);
    in += kBlockSize;
    out += kBlockSize;
  }
}

void TAes128Cipher::DecryptBlocksCBC(uint8_t* chain, const uint8_t* in, uint8_t* out,
                                       size_t count) const {
  if (AesHardwareAvailable()) {
    uint8_t keys[16 * (kRounds + 1)];
    RoundKeyBytes(keys);
    AesHardwareDecryptCBC(keys, chain, in, out, count);
    return;
  }
  // The cipher text is saved before out is written, because out may be in. The next chain value
  // comes from this copy, not from the overwritten buffer.
  uint8_t cipher[kBlockSize];
  for (size_t b = 0; b < count; ++b) {
    std::memcpy(cipher, in, kBlockSize);
    DecryptBlock(cipher, out);
    for (size_t k = 0; k < kBlockSize; ++k) out[k] ^= chain[k];
    std::memcpy(chain, cipher, kBlockSize);
    in += kBlockSize;
    out += kBlockSize;
  }
}

std::string TAes128Cipher::EncryptCBC(std::string_view key, std::string_view iv,
                                        std::string_view data) {
  SetKey(key);
  uint8_t chain[kBlockSize];
  CopyPadded16(iv, chain);
  // Rounded down: 40 bytes give 2 blocks and 32 bytes out, with the 8-byte tail dropped. The chain
  // is local, so each call starts again from iv.
  const size_t blocks = data.size() / kBlockSize;
  std::string out(blocks * kBlockSize, '\0');
  EncryptBlocksCBC(chain, reinterpret_cast<const uint8_t*>(data.data()),
                   reinterpret_cast<uint8_t*>(out.data()), blocks);
  return out;
}

std::string TAes128Cipher::DecryptCBC(std::string_view key, std::string_view iv,
                                        std::string_view data) {
  SetKey(key);
  uint8_t chain[kBlockSize];
  CopyPadded16(iv, chain);
  const size_t blocks = data.size() / kBlockSize;
  std::string out(blocks * kBlockSize, '\0');
  DecryptBlocksCBC(chain, reinterpret_cast<const uint8_t*>(data.data()),
                   reinterpret_cast<uint8_t*>(out.data()), blocks);
  return out;
}

// ---- FIPS-197 steps on the state ----

void TAes128Cipher::LoadState(const uint8_t* in) {
  // Byte 4c + r goes to row r, column c: in[1] lands in state_[4] and in[4] in state_[1].
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) state_[4 * r + c] = in[4 * c + r];
}

void TAes128Cipher::StoreState(uint8_t* out) const {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out[4 * c + r] = state_[4 * r + c];
}

void TAes128Cipher::AddRoundKey(int round) {
  // A round outside 0 to 10 leaves the state unchanged.
  if (round < 0 || round > kRounds) return;
  for (int c = 0; c < 4; ++c) {
    const uint32_t w = round_keys_[4 * round + c];
    // Row r takes byte r of the word, counted from the high end.
    for (int r = 0; r < 4; ++r) state_[4 * r + c] ^= static_cast<uint8_t>(w >> (24 - 8 * r));
  }
}

void TAes128Cipher::SubBytes() {
  for (auto& b : state_) b = kTables.sbox[b];
}

void TAes128Cipher::InvSubBytes() {
  for (auto& b : state_) b = kTables.inv_sbox[b];
}

void TAes128Cipher::ShiftRows() {
  uint8_t row[4];
  for (int r = 1; r < 4; ++r) {
    // Row r turns left by r places: row 1 of a b c d becomes b c d a.
    for (int c = 0; c < 4; ++c) row[c] = state_[4 * r + (c + r) % 4];
    std::memcpy(state_ + 4 * r, row, 4);
  }
}

void TAes128Cipher::InvShiftRows() {
  uint8_t row[4];
  for (int r = 1; r < 4; ++r) {
    // Writes each byte r places to the right, undoing ShiftRows.
    for (int c = 0; c < 4; ++c) row[(c + r) % 4] = state_[4 * r + c];
    std::memcpy(state_ + 4 * r, row, 4);
  }
}

void TAes128Cipher::MixColumns() {
  for (int c = 0; c < 4; ++c) {
    const uint8_t a0 = state_[c], a1 = state_[4 + c], a2 = state_[8 + c], a3 = state_[12 + c];
    // Each output row uses the coefficients 2, 3, 1, 1 rotated one place further; the inverse
    // below uses 14, 11, 13, 9 the same way.
    state_[c] = Mul(a0, 2) ^ Mul(a1, 3) ^ a2 ^ a3;
    state_[4 + c] = a0 ^ Mul(a1, 2) ^ Mul(a2, 3) ^ a3;
    state_[8 + c] = a0 ^ a1 ^ Mul(a2, 2) ^ Mul(a3, 3);
    state_[12 + c] = Mul(a0, 3) ^ a1 ^ a2 ^ Mul(a3, 2);
  }
}

void TAes128Cipher::InvMixColumns() {
  for (int c = 0; c < 4; ++c) {
    const uint8_t a0 = state_[c], a1 = state_[4 + c], a2 = state_[8 + c], a3 = state_[12 + c];
    state_[c] = Mul(a0, 14) ^ Mul(a1, 11) ^ Mul(a2, 13) ^ Mul(a3, 9);
    state_[4 + c] = Mul(a0, 9) ^ Mul(a1, 14) ^ Mul(a2, 11) ^ Mul(a3, 13);
    state_[8 + c] = Mul(a0, 13) ^ Mul(a1, 9) ^ Mul(a2, 14) ^ Mul(a3, 11);
    state_[12 + c] = Mul(a0, 11) ^ Mul(a1, 13) ^ Mul(a2, 9) ^ Mul(a3, 14);
  }
}

// ---- String routines ----

std::string MakeAesIv(const AesIvSource& source) {
  std::string iv(TAes128Cipher::kBlockSize, '\0');
  for (int w = 0; w < 4; ++w) {
    // A given source is used, otherwise the platform generator.
    const uint32_t number = (source ? source() : platform::RandomNext()) % 16777215u;
    // Stores each number with its low byte first.
    for (int k = 0; k < 4; ++k) iv[4 * w + k] = static_cast<char>((number >> (8 * k)) & 0xFF);
  }
  return iv;
}

std::string AESEncryptString(std::string_view key, std::string_view data,
                             const AesIvSource& source) {
  constexpr size_t kBlock = TAes128Cipher::kBlockSize;
  const std::string iv = MakeAesIv(source);
  const size_t whole = data.size() / kBlock;
  const size_t tail = data.size() % kBlock;
  // pad is 1 to 16. An input that fills its blocks exactly gets a whole extra block of sixteens,
  // so 20 bytes give tail 4, pad 12 and 16 + 32 = 48 bytes out.
  const size_t pad = kBlock - tail;

  // Initialisation vector, then the cipher text written straight into the answer: the
  // whole blocks of data, then the last block made of the tail and the padding.
  std::string out(kBlock + (whole + 1) * kBlock, '\0');
  auto* dst = reinterpret_cast<uint8_t*>(out.data());
  std::memcpy(dst, iv.data(), kBlock);
  uint8_t chain[kBlock];
  std::memcpy(chain, iv.data(), kBlock);

  TAes128Cipher cipher;
  cipher.SetKey(key);
  // chain starts as the vector and carries over from the whole blocks into the padded last block.
  cipher.EncryptBlocksCBC(chain, reinterpret_cast<const uint8_t*>(data.data()), dst + kBlock,
                          whole);
  uint8_t last[kBlock];
  std::memcpy(last, data.data() + whole * kBlock, tail);
  std::memset(last + tail, static_cast<int>(pad), pad);
  cipher.EncryptBlocksCBC(chain, last, dst + kBlock + whole * kBlock, 1);
  return out;
}

std::string AESDecryptString(std::string_view key, std::string_view data) {
  constexpr size_t kBlock = TAes128Cipher::kBlockSize;
  // Needs the vector and at least one cipher block.
  if (data.size() < 2 * kBlock) return std::string();
  // 50 bytes give (50 - 16) / 16 = 2 blocks; the 2 trailing bytes are ignored.
  const size_t blocks = (data.size() - kBlock) / kBlock;
  std::string plain(blocks * kBlock, '\0');
  uint8_t chain[kBlock];
  std::memcpy(chain, data.data(), kBlock);

  TAes128Cipher cipher;
  cipher.SetKey(key);
  cipher.DecryptBlocksCBC(chain, reinterpret_cast<const uint8_t*>(data.data()) + kBlock,
                          reinterpret_cast<uint8_t*>(plain.data()), blocks);

  // Strip the padding only when it is well formed; a reader keeps the text otherwise.
  const auto pad = static_cast<uint8_t>(plain.back());
  if (pad == 0 || pad > kBlock || pad > plain.size()) return plain;
  // Every one of the last pad bytes must equal pad.
  for (size_t k = plain.size() - pad; k < plain.size(); ++k)
    if (static_cast<uint8_t>(plain[k]) != pad) return plain;
  plain.resize(plain.size() - pad);
  return plain;
}

}  // namespace kestrane
