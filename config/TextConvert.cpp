// Raw text bytes to UTF-16 units: byte swapping and the UTF-8 decoder.
#include "config/TextConvert.h"

#include <cstring>
#include <new>

// Turns raw text bytes into UTF-16 units. The UTF-8 path goes over the same bytes twice: the first
// pass counts code points from the lead bytes alone, and the second decodes into an array of that
// size and checks the continuation bytes. Each code point is then narrowed to one unit. The two
// swap routines stand apart and reverse byte order in place.
void SwapUtf16Units(wchar_t* units, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint16_t u = static_cast<uint16_t>(units[i]);
    units[i] = static_cast<wchar_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
  }
}

void SwapUtf32Units(uint32_t* units, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t u = units[i];
    // For example, 0x11223344 becomes 0x44332211.
    units[i] = (u >> 24) | ((u >> 8) & 0x0000FF00u) | ((u << 8) & 0x00FF0000u) | (u << 24);
  }
}

int GetUtf8SequenceLength(unsigned char lead, unsigned int* length) {
  unsigned int n;
  if (lead <= 0x7F) {
    n = 1;
  } else if (lead < 0xC0) {
    return 1;  // a continuation byte cannot start a sequence
  } else if (lead <= 0xDF) {
    n = 2;
  } else if (lead <= 0xEF) {
    n = 3;
  } else if (lead <= 0xF7) {
    n = 4;
  } else if (lead <= 0xFB) {
    n = 5;
  } else if (lead <= 0xFD) {
    n = 6;
  } else {
    return 1;  // FE, FF
  }
  *length = n;
  return 0;
}

int DecodeUtf8Sequence(const unsigned char* seq, uint32_t* codePoint, unsigned int* length,
                       size_t available) {
  if (available == 0) return 1;
  unsigned int n = 0;
  if (GetUtf8SequenceLength(seq[0], &n) != 0) return 1;
  *length = n;
  if (codePoint == nullptr) return 0;  // counting looks at the lead byte only
  // A sequence cut off by the end of the bytes counts as one whose first
  // missing continuation byte is bad.
  if (n > available) return static_cast<int>(n);

  static const unsigned char kLeadPayload[7] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
  // E2 82 AC: the lead leaves 0x02, the next byte makes it 0x82, the last one 0x20AC.
  uint32_t cp = seq[0] & kLeadPayload[n];
  for (unsigned int i = 1; i < n; ++i) {
    if ((seq[i] & 0xC0) != 0x80) return static_cast<int>(n);
    cp = (cp << 6) | (seq[i] & 0x3Fu);
  }
  *codePoint = cp;
  return 0;
}

int DecodeUtf8Buffer(const unsigned char* bytes, unsigned int count, uint32_t* codePoints,
                     unsigned int* cpCount) {
  unsigned int points = 0;
  unsigned int consumed = 0;
  while (consumed < count) {
    unsigned int len = 0;
    if (DecodeUtf8Sequence(bytes + consumed, codePoints ? codePoints + points : nullptr, &len,
                           count - consumed) != 0) {
      return 2;
    }
    // When only counting, a cut-off last sequence still counts as one point and takes consumed
    // past count, which ends the loop; the decoding pass refuses it.
    consumed += len;
    ++points;
  }
  *cpCount = points;
  return 0;
}

int Utf32ToUtf16(const uint32_t* codePoints, unsigned int count, wchar_t* out,
                 unsigned int* unitCount) {
  if (out != nullptr) {
    for (unsigned int i = 0; i < count; ++i) {
      if (codePoints[i] > 0xFFFF) return 1;
      out[i] = static_cast<wchar_t>(codePoints[i]);
    }
  }
  *unitCount = count;
  return 0;
}

int Utf8ToUtf16(const unsigned char* bytes, unsigned int count, wchar_t* out,
                unsigned int* unitCount) {
  unsigned int points = 0;
  if (DecodeUtf8Buffer(bytes, count, nullptr, &points) != 0) return 1;

  // Large enough for the second pass, because both passes advance by the same lead-byte lengths.
  uint32_t* temp = new (std::nothrow) uint32_t[points ? points : 1];
  if (temp == nullptr) return 2;
  std::memset(temp, 0, sizeof(uint32_t) * (points ? points : 1));

  int result = 0;
  unsigned int decoded = 0;
  if (DecodeUtf8Buffer(bytes, count, temp, &decoded) != 0) {
    result = 3;
  } else if (Utf32ToUtf16(temp, decoded, out, unitCount) != 0) {
    result = 4;
  }
  delete[] temp;
  return result;
}
