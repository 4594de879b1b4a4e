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

int DesDecrypt(const unsigned char* pData, int nLength, unsigned char* pOut, int* pnSize,
               const unsigned char* pKey, int nKeyLength) {
  if (nLength < 0 || nLength % DES_BLOCK != 0) return -1;

  HCRYPTPROV hProv = 0;
  HCRYPTKEY hKey = 0;
  const int nAcquire = AcquireDesKey(pKey, nKeyLength, &hProv, &hKey);
  if (nAcquire != 0) return nAcquire;

  BYTE* pWork = static_cast<BYTE*>(std::malloc(nLength > 0 ? nLength : 1));
  if (pWork == nullptr) {
    ReleaseDesKey(hProv, hKey);
    return 5;
  }
  if (nLength > 0) std::memcpy(pWork, pData, nLength);

  // In place, one block at a time; the chaining state runs on inside the key.
  const int nBlocks = nLength / DES_BLOCK;
  int nPlain = 0;
  for (int i = 0; i < nBlocks; ++i) {
    DWORD dwDataLen = DES_BLOCK;
    const BOOL bFinal = (i == nBlocks - 1) ? TRUE : FALSE;
    if (!CryptDecrypt(hKey, 0, bFinal, 0, pWork + DES_BLOCK * i, &dwDataLen)) {
      std::free(pWork);
      ReleaseDesKey(hProv, hKey);
      return 3;
    }
    nPlain += static_cast<int>(dwDataLen);
  }

  if (*pnSize < nLength) {
    std::free(pWork);
    ReleaseDesKey(hProv, hKey);
    return 4;
  }
  if (nPlain > 0) std::memcpy(pOut, pWork, nPlain);
  *pnSize = nPlain;
  std::free(pWork);
  ReleaseDesKey(hProv, hKey);
  return 0;
}

int DecryptConfigValue(const char* pText, int nLength, unsigned char* pOut, int* pnSize) {
  unsigned char decoded[DECODED_CAPACITY] = {};
  int nDecoded = DECODED_CAPACITY;
  if (Base64Decode(pText, nLength, decoded, &nDecoded) != 0) return 1;

  if (*pnSize > 0) std::memset(pOut, 0, *pnSize);
  if (DesDecrypt(decoded, nDecoded, pOut, pnSize, reinterpret_cast<const unsigned char*>(g_szDeviceIdKey),
                 DEVICEID_KEY_LENGTH) != 0) {
    return 2;
  }
  return 0;
}
