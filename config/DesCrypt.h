#pragma once
// DES decryption of the device-ID signatures through the platform's CryptoAPI
// (the Enhanced provider, DES in CBC mode with a zero IV and PKCS #5 padding).
#include <windows.h>
#include <wincrypt.h>

// The key of every signature: its 8 character codes are the DES key bytes.
extern const char g_szDeviceIdKey[];
constexpr int DEVICEID_KEY_LENGTH = 8;

// Acquires a verify-only context of the Enhanced provider and imports the
// first min(nKeyLength, 8) key bytes as a plain-text DES key.
// Returns 0 (the caller destroys *phKey and releases *phProv), 1 no
// cryptographic context, 2 the key import failed (nothing left to release).
int AcquireDesKey(const unsigned char* pKey, int nKeyLength, HCRYPTPROV* phProv, HCRYPTKEY* phKey);

// Decrypts nLength bytes block by block. On entry *pnSize is the capacity of
// pOut, on success the plain length.
// Returns 0 ok; -1 length not a multiple of 8; 1 no cryptographic context;
// 2 key import failed; 3 a block failed to decrypt (bad padding among
// others); 4 capacity smaller than the input length; 5 the working buffer
// cannot be allocated.
int DesDecrypt(const unsigned char* pData, int nLength, unsigned char* pOut, int* pnSize,
               const unsigned char* pKey, int nKeyLength);

// A DES key held for many decryptions: the cryptographic context is acquired
// and the key imported once. Status() is AcquireDesKey's result; a session
// that is not 0 decrypts nothing.
class CDesKeySession {
 public:
  CDesKeySession(const unsigned char* pKey, int nKeyLength);
  ~CDesKeySession();
  CDesKeySession(const CDesKeySession&) = delete;
  CDesKeySession& operator=(const CDesKeySession&) = delete;
  int Status() const { return m_nStatus; }
  // As DesDecrypt with this session's key.
  int Decrypt(const unsigned char* pData, int nLength, unsigned char* pOut, int* pnSize);

 private:
  HCRYPTPROV m_hProv = 0;
  HCRYPTKEY m_hKey = 0;
  int m_nStatus = 1;
};

// Base64-decodes nLength characters of pText and decrypts them with the
// device-ID key (session: a session of that key, for many values in a row). On entry *pnSize is the capacity of pOut (zeroed first), on
// success the plain length. Returns 0 ok; 1 base64 decoding failed (pOut
// untouched); 2 decryption failed.
int DecryptConfigValue(const char* pText, int nLength, unsigned char* pOut, int* pnSize);
int DecryptConfigValue(CDesKeySession& session, const char* pText, int nLength, unsigned char* pOut, int* pnSize);
