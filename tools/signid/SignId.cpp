#include "tools/signid/SignId.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <vector>

#include "config/DesCrypt.h"

std::string Base64Encode(const unsigned char* pData, size_t nLength) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((nLength + 2) / 3 * 4);
  for (size_t i = 0; i < nLength; i += 3) {
    const size_t nLeft = nLength - i;
    const unsigned v = (pData[i] << 16) | (nLeft > 1 ? pData[i + 1] << 8 : 0) | (nLeft > 2 ? pData[i + 2] : 0);
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += nLeft > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    text += nLeft > 2 ? kAlphabet[v & 63] : '=';
  }
  return text;
}

namespace {

// A verify-only context of the Enhanced provider and the device-ID key
// imported as a plain-text DES key (the provider's DES defaults: CBC, zero
// IV, PKCS #5). Returns 0 (the caller destroys *phKey and releases *phProv),
// 1 no cryptographic context, 2 the key import failed.
int AcquireDesKey(HCRYPTPROV* phProv, HCRYPTKEY* phKey) {
  // PLAINTEXTKEYBLOB: BLOBHEADER, key size, key bytes.
  BYTE blob[20] = {};
  blob[0] = PLAINTEXTKEYBLOB;
  blob[1] = CUR_BLOB_VERSION;
  const DWORD algId = CALG_DES;
  const DWORD keySize = DEVICEID_KEY_LENGTH;
  std::memcpy(blob + 4, &algId, sizeof(algId));
  std::memcpy(blob + 8, &keySize, sizeof(keySize));
  std::memcpy(blob + 12, g_szDeviceIdKey, DEVICEID_KEY_LENGTH);
  HCRYPTPROV hProv = 0;
  if (!CryptAcquireContextW(&hProv, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return 1;
  HCRYPTKEY hKey = 0;
  if (!CryptImportKey(hProv, blob, sizeof(blob), 0, 0, &hKey)) {
    CryptReleaseContext(hProv, 0);
    return 2;
  }
  *phProv = hProv;
  *phKey = hKey;
  return 0;
}

// Encrypts the bytes with an acquired key; 0 ok, 3 the encryption failed.
int EncryptWithKey(HCRYPTKEY hKey, const std::string& plain, std::string* pCipher) {
  // Room for the padding block that PKCS #5 may add.
  std::vector<BYTE> buffer(plain.begin(), plain.end());
  buffer.resize(plain.size() + 8);
  DWORD dwDataLen = static_cast<DWORD>(plain.size());
  if (!CryptEncrypt(hKey, 0, TRUE, 0, buffer.data(), &dwDataLen, static_cast<DWORD>(buffer.size()))) return 3;
  pCipher->assign(reinterpret_cast<const char*>(buffer.data()), dwDataLen);
  return 0;
}

// The pattern's bytes, or false when it cannot make an entry that reads back.
bool PatternBytes(const std::wstring& pattern, std::string* pBytes) {
  if (pattern.empty() || pattern.front() == L' ' || pattern.back() == L' ') return false;
  pBytes->clear();
  for (wchar_t ch : pattern) {
    if (ch < 0x20 || ch > 0x7E || ch == L',') return false;
    *pBytes += static_cast<char>(ch);
  }
  return true;
}

}  // namespace

int DesEncrypt(const std::string& plain, std::string* pCipher) {
  HCRYPTPROV hProv = 0;
  HCRYPTKEY hKey = 0;
  const int nAcquire = AcquireDesKey(&hProv, &hKey);
  if (nAcquire != 0) return nAcquire;
  const int nResult = EncryptWithKey(hKey, plain, pCipher);
  CryptDestroyKey(hKey);
  CryptReleaseContext(hProv, 0);
  return nResult;
}

int SignDeviceIds(const std::vector<std::wstring>& patterns, std::vector<std::wstring>* pEntries) {
  std::vector<std::string> bytes(patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (!PatternBytes(patterns[i], &bytes[i])) return 1;
  }
  HCRYPTPROV hProv = 0;
  HCRYPTKEY hKey = 0;
  const int nAcquire = AcquireDesKey(&hProv, &hKey);
  if (nAcquire != 0) return 1 + nAcquire;
  std::vector<std::wstring> entries;
  int nResult = 0;
  for (size_t i = 0; i < patterns.size() && nResult == 0; ++i) {
    std::string cipher;
    if (const int nEncrypt = EncryptWithKey(hKey, bytes[i], &cipher); nEncrypt != 0) {
      nResult = 1 + nEncrypt;
      break;
    }
    const std::string signature = Base64Encode(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size());
    std::wstring entry = patterns[i] + L"," + std::wstring(signature.begin(), signature.end());
    // A registry group holds each entry in 2048 bytes, its terminating zero included.
    if (entry.size() > MAX_DEVICE_ID_ENTRY) nResult = 1;
    entries.push_back(std::move(entry));
  }
  CryptDestroyKey(hKey);
  CryptReleaseContext(hProv, 0);
  if (nResult == 0) *pEntries = std::move(entries);
  return nResult;
}

int SignDeviceId(const std::wstring& pattern, std::wstring* pEntry) {
  std::vector<std::wstring> entries;
  const int nResult = SignDeviceIds({pattern}, &entries);
  if (nResult == 0) *pEntry = std::move(entries.front());
  return nResult;
}
