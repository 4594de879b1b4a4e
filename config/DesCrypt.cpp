#include "config/DesCrypt.h"

#include <cstdlib>
#include <cstring>

#include "config/Base64.h"

const char g_szDeviceIdKey[] = "Tq4wLm9z";

namespace {

constexpr int KEY_BLOB_SIZE = 20;
constexpr int DES_BLOCK = 8;
constexpr int DECODED_CAPACITY = 1024;

void ReleaseDesKey(HCRYPTPROV hProv, HCRYPTKEY hKey) {
  CryptDestroyKey(hKey);
  CryptReleaseContext(hProv, 0);
}

}  // namespace

int AcquireDesKey(const unsigned char* pKey, int nKeyLength, HCRYPTPROV* phProv, HCRYPTKEY* phKey) {
  // PLAINTEXTKEYBLOB: BLOBHEADER, key size, key bytes (zero-filled after a short key).
  BYTE blob[KEY_BLOB_SIZE] = {};
  blob[0] = PLAINTEXTKEYBLOB;
  blob[1] = CUR_BLOB_VERSION;
  const DWORD algId = CALG_DES;
  const DWORD keySize = DES_BLOCK;
  std::memcpy(blob + 4, &algId, sizeof(algId));
  std::memcpy(blob + 8, &keySize, sizeof(keySize));
  const int nCopy = nKeyLength < DES_BLOCK ? (nKeyLength > 0 ? nKeyLength : 0) : DES_BLOCK;
  if (nCopy > 0) std::memcpy(blob + 12, pKey, nCopy);

  HCRYPTPROV hProv = 0;
  if (!CryptAcquireContextW(&hProv, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    return 1;
  }
  HCRYPTKEY hKey = 0;
  if (!CryptImportKey(hProv, blob, KEY_BLOB_SIZE, 0, 0, &hKey)) {
    CryptReleaseContext(hProv, 0);
    return 2;
  }
  // No key parameter is set: the provider's DES defaults are CBC, zero IV, PKCS #5.
  *phProv = hProv;
  *phKey = hKey;
  return 0;
}

namespace {

// Decrypts with a held key, block by block in a working copy; the chaining
// state runs on inside the key and the last block (final) resets it.
int DecryptWithKey(HCRYPTKEY hKey, const unsigned char* pData, int nLength, unsigned char* pOut, int* pnSize) {
  BYTE* pWork = static_cast<BYTE*>(std::malloc(nLength > 0 ? nLength : 1));
  if (pWork == nullptr) return 5;
  if (nLength > 0) std::memcpy(pWork, pData, nLength);
  const int nBlocks = nLength / DES_BLOCK;
  int nPlain = 0;
  for (int i = 0; i < nBlocks; ++i) {
    DWORD dwDataLen = DES_BLOCK;
    const BOOL bFinal = (i == nBlocks - 1) ? TRUE : FALSE;
    if (!CryptDecrypt(hKey, 0, bFinal, 0, pWork + DES_BLOCK * i, &dwDataLen)) {
      std::free(pWork);
      return 3;
    }
    nPlain += static_cast<int>(dwDataLen);
  }
  if (*pnSize < nLength) {
    std::free(pWork);
    return 4;
  }
  if (nPlain > 0) std::memcpy(pOut, pWork, nPlain);
  *pnSize = nPlain;
  std::free(pWork);
  return 0;
}

}  // namespace

int DesDecrypt(const unsigned char* pData, int nLength, unsigned char* pOut, int* pnSize,
               const unsigned char* pKey, int nKeyLength) {
  if (nLength < 0 || nLength % DES_BLOCK != 0) return -1;
  CDesKeySession session(pKey, nKeyLength);
  return session.Decrypt(pData, nLength, pOut, pnSize);
}

CDesKeySession::CDesKeySession(const unsigned char* pKey, int nKeyLength)
    : m_nStatus(AcquireDesKey(pKey, nKeyLength, &m_hProv, &m_hKey)) {}

CDesKeySession::~CDesKeySession() {
  if (m_nStatus == 0) ReleaseDesKey(m_hProv, m_hKey);
}

int CDesKeySession::Decrypt(const unsigned char* pData, int nLength, unsigned char* pOut, int* pnSize) {
  if (nLength < 0 || nLength % DES_BLOCK != 0) return -1;
  if (m_nStatus != 0) return m_nStatus;
  const int result = DecryptWithKey(m_hKey, pData, nLength, pOut, pnSize);
  if (result == 3) {
    // A block that failed before the last one leaves the chaining state
    // mid-way: the next value starts from a fresh copy of the key.
    HCRYPTKEY fresh = 0;
    if (CryptDuplicateKey(m_hKey, nullptr, 0, &fresh)) {
      CryptDestroyKey(m_hKey);
      m_hKey = fresh;
    }
  }
  return result;
}

int DecryptConfigValue(CDesKeySession& session, const char* pText, int nLength, unsigned char* pOut,
                       int* pnSize) {
  unsigned char decoded[DECODED_CAPACITY] = {};
  int nDecoded = DECODED_CAPACITY;
  if (Base64Decode(pText, nLength, decoded, &nDecoded) != 0) return 1;

  if (*pnSize > 0) std::memset(pOut, 0, *pnSize);
  return session.Decrypt(decoded, nDecoded, pOut, pnSize) != 0 ? 2 : 0;
}

int DecryptConfigValue(const char* pText, int nLength, unsigned char* pOut, int* pnSize) {
  CDesKeySession session(reinterpret_cast<const unsigned char*>(g_szDeviceIdKey), DEVICEID_KEY_LENGTH);
  return DecryptConfigValue(session, pText, nLength, pOut, pnSize);
}
