/*
 * Decrypts base64 text that holds DES-CBC data. DecryptConfigValue decodes the text into a local
 * buffer and hands the bytes to a CDesKeySession, whose CDesKey made its sixteen round keys on
 * construction. Decrypt runs the blocks through DecryptCbc into a heap buffer, and copies to the
 * caller's buffer once the padding and the capacity have been checked. DesDecrypt takes the same
 * path from raw bytes and a key of the caller's.
 */
#include "config/DesCrypt.h"

#include <cstdlib>
#include <cstring>

#include "config/Base64.h"

const char g_szDeviceIdKey[] = "Tq4wLm9z";

namespace {

constexpr int DES_BLOCK = 8;
// Base64Decode wants more room than 3 bytes per group, so 1024 admits 341 groups, a text of 1364
// characters; a longer text makes DecryptConfigValue return 1.
constexpr int DECODED_CAPACITY = 1024;

// The standard's tables. Bit n counts from 1 at the most significant bit of
// the table's input.
constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,  //
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,  //
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,  //
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of kInitialPermutation: input bit 58 goes to place 1 there, and entry 58 here is 1,
// which brings it back.
constexpr uint8_t kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,  //
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,  //
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,  //
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
constexpr uint8_t kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                      2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t kKeyChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,  //
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,  //
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,  //
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kKeyChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  //
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,  //
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kKeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3, 4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2, 12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6, 15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3, 14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8, 15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0, 11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2, 12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// The table's bits of an inBits-wide input, the first entry's bit highest.
template <size_t N>
uint64_t Permute(uint64_t in, int inBits, const uint8_t (&table)[N]) {
  uint64_t out = 0;
  // Table entries count from the top, so entry 1 of a 64-bit input is reached by a shift of 63 and
  // entry 64 by a shift of 0. inBits must be the width the table was written for, or the wrong
  // bits are picked.
  for (const uint8_t bit : table) out = (out << 1) | ((in >> (inBits - bit)) & 1);
  return out;
}

// Each S-box's outputs for its 64 inputs, already through the permutation P:
// the round function is then one lookup per box.
struct SBoxTables {
  uint32_t out[8][64];
  SBoxTables() {
    for (int box = 0; box < 8; ++box) {
      for (unsigned six = 0; six < 64; ++six) {
        // The outer two of the six bits choose the row and the middle four the column. For 27
        // (011011) the row is 1 and the column 13, so the first box yields its entry 29, which is
        // 5.
        const unsigned row = ((six >> 4) & 2) | (six & 1);
        const unsigned column = (six >> 1) & 0xF;
        // Box 0 fills the highest four bits and box 7 the lowest. As the permutation moves each
        // bit to a place of its own, the outputs of different boxes never overlap and can be
        // joined with OR.
        const uint32_t bits = static_cast<uint32_t>(kSBoxes[box][row * 16 + column]) << (28 - 4 * box);
        out[box][six] = static_cast<uint32_t>(Permute(bits, 32, kPermutation));
      }
    }
  }
};

uint32_t RoundFunction(uint32_t right, uint64_t roundKey) {
  // Built once, on the first call, and shared by all keys, since nothing in it depends on a key.
  static const SBoxTables tables;
  uint32_t out = 0;
  for (int box = 0; box < 8; ++box) {
    // The expansion gives box n the bits 4n to 4n + 5 of the half (bit 0 is
    // bit 32): rotated to the top, they are the six highest bits.
    const int turn = (4 * box + 31) % 32;
    const uint32_t rotated = turn == 0 ? right : (right << turn) | (right >> (32 - turn));
    // The 48-bit round key is used six bits per box, from the top: box 0 shifts by 42, box 7 by 0.
    // The mask removes the key bits of the boxes before. For box 0 the half was turned left by 31,
    // so its last bit comes first, followed by bits 1 to 5.
    const unsigned six = ((rotated >> 26) ^ static_cast<unsigned>(roundKey >> (42 - 6 * box))) & 0x3F;
    out |= tables.out[box][six];
  }
  return out;
}

// Byte 0 ends up in the highest eight bits, the order in which the permutation tables count;
// StoreBlock must mirror it.
uint64_t LoadBlock(const unsigned char* bytes) {
  uint64_t block = 0;
  for (int i = 0; i < DES_BLOCK; ++i) block = (block << 8) | bytes[i];
  return block;
}

void StoreBlock(uint64_t block, unsigned char* bytes) {
  for (int i = DES_BLOCK - 1; i >= 0; --i, block >>= 8) bytes[i] = static_cast<unsigned char>(block);
}

// CBC decryption with a zero IV into pWork (nLength bytes, a multiple of 8),
// then the PKCS #5 padding checked: the plain length, or -1 for a bad padding.
int DecryptCbc(const CDesKey& key, const unsigned char* pData, int nLength, unsigned char* pWork) {
  uint64_t previous = 0;
  for (int at = 0; at < nLength; at += DES_BLOCK) {
    const uint64_t cipher = LoadBlock(pData + at);
    // CBC: each decrypted block is XORed with the cipher block before it, and the first with zero.
    // previous therefore takes the cipher text, not the plain text.
    StoreBlock(key.DecryptBlock(cipher) ^ previous, pWork + at);
    previous = cipher;
  }
  // Must come before the padding check, which would otherwise read the byte in front of the
  // buffer.
  if (nLength == 0) return 0;
  const int padding = pWork[nLength - 1];
  // The last byte tells how many bytes were added, 1 to 8, and each of them must hold that same
  // number. A block that ends in five bytes of 5 leaves 3 plain bytes; a block of eight 8s leaves
  // none.
  if (padding < 1 || padding > DES_BLOCK) return -1;
  for (int i = nLength - padding; i < nLength; ++i)
    if (pWork[i] != padding) return -1;
  return nLength - padding;
}

}  // namespace

CDesKey::CDesKey(const unsigned char* pKey, int nKeyLength) {
  unsigned char bytes[DES_BLOCK] = {};
  // Clamps the length to 0 to 8, so a negative length copies nothing and the key stays all zero
  // bytes.
  const int nCopy = nKeyLength < DES_BLOCK ? (nKeyLength > 0 ? nKeyLength : 0) : DES_BLOCK;
  if (nCopy > 0) std::memcpy(bytes, pKey, nCopy);
  const uint64_t chosen = Permute(LoadBlock(bytes), 64, kKeyChoice1);
  // The 56 chosen bits split into two 28-bit halves, which are rotated separately.
  uint32_t c = static_cast<uint32_t>(chosen >> 28) & 0x0FFFFFFF, d = static_cast<uint32_t>(chosen) & 0x0FFFFFFF;
  for (int round = 0; round < 16; ++round) {
    const int shift = kKeyShifts[round];
    // A rotation within 28 bits: the bits pushed out at the top return at the bottom, and the mask
    // clears what the left shift leaves above bit 27. The shifts add up over the rounds, so each
    // round key builds on the one before.
    c = ((c << shift) | (c >> (28 - shift))) & 0x0FFFFFFF;
    d = ((d << shift) | (d >> (28 - shift))) & 0x0FFFFFFF;
    m_roundKeys[round] = Permute((static_cast<uint64_t>(c) << 28) | d, 56, kKeyChoice2);
  }
}

uint64_t CDesKey::DecryptBlock(uint64_t block) const {
  const uint64_t permuted = Permute(block, 64, kInitialPermutation);
  uint32_t left = static_cast<uint32_t>(permuted >> 32), right = static_cast<uint32_t>(permuted);
  // Decryption is the encryption network run with the round keys in reverse, last one first.
  for (int round = 15; round >= 0; --round) {
    const uint32_t next = left ^ RoundFunction(right, m_roundKeys[round]);
    left = right;
    right = next;
  }
  // The halves go in swapped, right one on top, because the last round of DES does not exchange
  // them while the loop does.
  return Permute((static_cast<uint64_t>(right) << 32) | left, 64, kFinalPermutation);
}

int CDesKeySession::Decrypt(const unsigned char* pData, int nLength, unsigned char* pOut, int* pnSize) {
  if (nLength < 0 || nLength % DES_BLOCK != 0) return -1;
  // At least one byte is requested because malloc(0) may return null, which would be taken for a
  // failed allocation.
  unsigned char* pWork = static_cast<unsigned char*>(std::malloc(nLength > 0 ? nLength : 1));
  if (pWork == nullptr) return 5;
  // Works in pWork so that pOut stays unchanged when the padding turns out bad or the capacity too
  // small.
  const int nPlain = DecryptCbc(m_key, pData, nLength, pWork);
  int result = 0;
  if (nPlain < 0) {
    result = 3;
  } else if (*pnSize < nLength) {
    // Compared with the input length, not the plain length: 8 input bytes with 3 plain bytes still
    // need a capacity of 8.
    result = 4;
  } else {
    if (nPlain > 0) std::memcpy(pOut, pWork, nPlain);
    *pnSize = nPlain;
  }
  std::free(pWork);
  return result;
}

int DesDecrypt(const unsigned char* pData, int nLength, unsigned char* pOut, int* pnSize,
               const unsigned char* pKey, int nKeyLength) {
  CDesKeySession session(pKey, nKeyLength);
  return session.Decrypt(pData, nLength, pOut, pnSize);
}

int DecryptConfigValue(CDesKeySession& session, const char* pText, int nLength, unsigned char* pOut,
                       int* pnSize) {
  unsigned char decoded[DECODED_CAPACITY] = {};
  int nDecoded = DECODED_CAPACITY;
  if (Base64Decode(pText, nLength, decoded, &nDecoded) != 0) return 1;

  // Done after the decoding, so that result 1 leaves pOut untouched; after result 2 it holds
  // zeros.
  if (*pnSize > 0) std::memset(pOut, 0, *pnSize);
  // Each non-zero code of Decrypt becomes 2, including -1 for a decoded length that is not a
  // multiple of 8.
  return session.Decrypt(decoded, nDecoded, pOut, pnSize) != 0 ? 2 : 0;
}

int DecryptConfigValue(const char* pText, int nLength, unsigned char* pOut, int* pnSize) {
  // Makes the round keys anew on each call; for a list of values, the overload that takes a
  // session avoids this.
  CDesKeySession session(reinterpret_cast<const unsigned char*>(g_szDeviceIdKey), DEVICEID_KEY_LENGTH);
  return DecryptConfigValue(session, pText, nLength, pOut, pnSize);
}
