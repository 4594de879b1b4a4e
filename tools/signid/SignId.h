#pragma once
// Signing of hardware-ID patterns: the signature is the base64 text of the
// pattern's DES encryption under the device-ID key, which the device-ID lists
// decrypt and compare with the pattern.
#include <string>
#include <vector>

// Base64 with the standard alphabet and "=" padding.
std::string Base64Encode(const unsigned char* pData, size_t nLength);

// Encrypts the bytes with the device-ID key (DES, CBC, zero IV, PKCS #5)
// through the platform's cryptographic provider, an implementation apart from
// the lists' own decryption.
// Returns 0 ok; 1 no cryptographic context; 2 key import failed; 3 the
// encryption failed.
int DesEncrypt(const std::string& plain, std::string* pCipher);

// Longest entry text that every list reader takes whole.
constexpr size_t MAX_DEVICE_ID_ENTRY = 1023;

// Makes the entry "pattern,signature" for one pattern.
// Returns 0 ok; 1 the pattern is empty, holds a comma or a character outside
// printable ASCII, begins or ends with a blank, or makes an entry longer than
// MAX_DEVICE_ID_ENTRY (it could not be read back); otherwise 1 + the
// DesEncrypt result.
int SignDeviceId(const std::wstring& pattern, std::wstring* pEntry);

// The same for many patterns with one cryptographic context and key; the
// entries in pattern order. *pEntries is left untouched on failure.
int SignDeviceIds(const std::vector<std::wstring>& patterns, std::vector<std::wstring>* pEntries);
