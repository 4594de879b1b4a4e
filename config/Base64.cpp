/*
 * Turns base64 text into bytes, four characters to three bytes, with Base64CharValue giving the
 * six-bit value of each character. The output size goes into *pnSize only after the last group has
 * decoded.
 */
#include "config/Base64.h"

int Base64CharValue(char ch, int* pValue) {
  // Compared as a signed 8-bit value: bytes 0x80-0xFF fall below every range.
  const signed char c = static_cast<signed char>(ch);
  int value;
  if (c >= 'A' && c <= 'Z') {
    value = c - 'A';
  } else if (c >= 'a' && c <= 'z') {
    value = c - 'a' + 26;
  } else if (c >= '0' && c <= '9') {
    value = c - '0' + 52;
  } else if (c == '+') {
    value = 62;
  } else if (c == '/') {
    value = 63;
  } else if (c == '=') {
    value = 64;
  } else {
    return 1;
  }
  *pValue = value;
  return 0;
}

int Base64Decode(const char* pText, int nLength, unsigned char* pOut, int* pnSize) {
  if (nLength <= 0 || nLength % 4 != 0) return 1;
  const int nGroups = nLength / 4;
  // The test is strict: 8 characters need room for 7 bytes, although at most 6 are written.
  if (*pnSize <= 3 * nGroups) return 2;

  int nWritten = 0;
  for (int g = 0; g < nGroups; ++g) {
    const char* group = pText + 4 * g;
    int v[4];
    for (int i = 0; i < 4; ++i) {
      if (Base64CharValue(group[i], &v[i]) != 0) return 3;
    }
    // "TWFu" gives 19, 22, 5, 46, so b0 = 76 | 1 = 77, "M"; the casts drop the bits that belong to
    // the byte before.
    const unsigned char b0 = static_cast<unsigned char>((v[0] * 4) | (v[1] / 16));
    const unsigned char b1 = static_cast<unsigned char>((v[1] * 16) | (v[2] / 4));
    const unsigned char b2 = static_cast<unsigned char>((v[2] * 64) | v[3]);
    if (g + 1 < nGroups) {
      // Padding inside a group that is not the last counts as the value 64.
      pOut[nWritten++] = b0;
      pOut[nWritten++] = b1;
      pOut[nWritten++] = b2;
      continue;
    }
    pOut[nWritten++] = b0;
    // "QQ==" ends here with one byte.
    if (group[2] == '=') break;
    pOut[nWritten++] = b1;
    if (group[3] == '=') break;
    pOut[nWritten++] = b2;
  }
  *pnSize = nWritten;
  return 0;
}
