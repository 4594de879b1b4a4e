#include "tools/signid/SignId.h"

#include <windows.h>
#include <wincrypt.h>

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

int DesEncrypt(const std::string& plain, std::string* pCipher) {
  HCRYPTPROV hProv = 0;
  HCRYPTKEY hKey = 0;
  const int nAcquire = AcquireDesKey(reinterpret_cast<const unsigned char*>(g_szDeviceIdKey), DEVICEID_KEY_LENGTH,
                                     &hProv, &hKey);
  if (nAcquire != 0) return nAcquire;

  // Room for the padding block that PKCS #5 may add.
  std::vector<BYTE> buffer(plain.begin(), plain.end());
  buffer.resize(plain.size() + 8);
  DWORD dwDataLen = static_cast<DWORD>(plain.size());
  const BOOL bOk = CryptEncrypt(hKey, 0, TRUE, 0, buffer.data(), &dwDataLen, static_cast<DWORD>(buffer.size()));
  CryptDestroyKey(hKey);
  CryptReleaseContext(hProv, 0);
  if (!bOk) return 3;
  pCipher->assign(reinterpret_cast<const char*>(buffer.data()), dwDataLen);
  return 0;
}

int SignDeviceId(const std::wstring& pattern, std::wstring* pEntry) {
  if (pattern.empty() || pattern.front() == L' ' || pattern.back() == L' ') return 1;
  std::string bytes;
  for (wchar_t ch : pattern) {
    if (ch < 0x20 || ch > 0x7E || ch == L',') return 1;
    bytes += static_cast<char>(ch);
  }
  std::string cipher;
  const int nEncrypt = DesEncrypt(bytes, &cipher);
  if (nEncrypt != 0) return 1 + nEncrypt;
  const std::string signature = Base64Encode(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size());
  std::wstring entry = pattern + L"," + std::wstring(signature.begin(), signature.end());
  // A registry group holds each entry in 2048 bytes, its terminating zero included.
  if (entry.size() > MAX_DEVICE_ID_ENTRY) return 1;
  *pEntry = std::move(entry);
  return 0;
}
