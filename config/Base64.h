#pragma once
// Base64 decoding of the signatures in the device-ID lists.

// Value of one base64 character: "A"-"Z" 0-25, "a"-"z" 26-51, "0"-"9" 52-61,
// "+" 62, "/" 63, "=" 64. Returns 0 and writes *pValue, or 1 for any other
// character (bytes 0x80-0xFF included), leaving *pValue untouched.
int Base64CharValue(char ch, int* pValue);

// Decodes nLength characters of pText into pOut. On entry *pnSize is the
// capacity of pOut, on success the number of bytes written.
// Returns 0 ok; 1 length not a positive multiple of 4; 2 capacity not greater
// than 3 * (length / 4); 3 a character outside the alphabet (the bytes of the
// groups before it stay in pOut, *pnSize is not written).
int Base64Decode(const char* pText, int nLength, unsigned char* pOut, int* pnSize);
