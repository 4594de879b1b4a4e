#pragma once
// DES decryption of the device-ID signatures: DES in CBC mode with a zero IV
// and PKCS #5 padding, computed here (no cryptographic provider is loaded).
#include <cstdint>

// The key of every signature: its 8 character codes are the DES key bytes.
extern const char g_szDeviceIdKey[];
constexpr int DEVICEID_KEY_LENGTH = 8;

// One DES key's round keys. The key is the first min(nKeyLength, 8) bytes,
// zero-filled after a short key; each byte's lowest bit (parity) is unused.
class CDesKey {
 public:
  CDesKey(const unsigned char* pKey, int nKeyLength);
  // One 8-byte block (big-endian: byte 0 holds bits 1 to 8), decrypted.
  uint64_t DecryptBlock(uint64_t block) const;

 private:
  uint64_t m_roundKeys[16];  // 48 bits each, round 1 first
};

// Decrypts nLength bytes. On entry *pnSize is the capacity of pOut, on
// success the plain length; pOut is written only on success.
// Returns 0 ok (no input: an empty plain text); -1 length not a multiple of
// 8; 3 the padding of the last block is not PKCS #5; 4 capacity
// smaller than the input length; 5 the working buffer cannot be allocated.
// (1 and 2, no cryptographic context and a refused key, belonged to the
// provider this replaced and are no longer returned.)
int DesDecrypt(const unsigned char* pData, int nLength, unsigned char* pOut, int* pnSize,
               const unsigned char* pKey, int nKeyLength);

// A DES key held for many decryptions: its round keys are made once.
class CDesKeySession {
 public:
  CDesKeySession(const unsigned char* pKey, int nKeyLength) : m_key(pKey, nKeyLength) {}
  int Status() const { return 0; }
  // As DesDecrypt with this session's key.
  int Decrypt(const unsigned char* pData, int nLength, unsigned char* pOut, int* pnSize);

 private:
  CDesKey m_key;
};

// Base64-decodes nLength characters of pText and decrypts them with the
// device-ID key (session: a session of that key, for many values in a row). On entry *pnSize is the capacity of pOut (zeroed first), on
// success the plain length. Returns 0 ok; 1 base64 decoding failed (pOut
// untouched); 2 decryption failed.
int DecryptConfigValue(const char* pText, int nLength, unsigned char* pOut, int* pnSize);
int DecryptConfigValue(CDesKeySession& session, const char* pText, int nLength, unsigned char* pOut, int* pnSize);
