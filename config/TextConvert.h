#pragma once
// Conversion of raw text-file bytes to UTF-16: byte swapping for the
// big-endian encodings and a UTF-8 decoder that goes through 32-bit code
// points and narrows each to one UTF-16 unit. Results are small integers,
// never exceptions; nothing keeps state.
#include <cstddef>
#include <cstdint>

static_assert(sizeof(wchar_t) == 2, "UTF-16 units are wchar_t");

// Reverses the two bytes of each of count units in place.
void SwapUtf16Units(wchar_t* units, size_t count);

// Reverses the four bytes of each of count units in place.
void SwapUtf32Units(uint32_t* units, size_t count);

// Length (1 to 6) of the UTF-8 sequence that lead starts.
// 0 with *length set; 1 when the byte cannot start a sequence (*length untouched).
int GetUtf8SequenceLength(unsigned char lead, unsigned int* length);

// Decodes the sequence at seq, of which at most available bytes may be read.
// Without codePoint only the length is taken from the lead byte (nothing after
// it is read). 0 ok; 1 bad lead byte (or nothing available); 2 to 6 a bad
// continuation byte in a sequence of that length; with codePoint a sequence
// cut off by the end of the available bytes gives the same result.
int DecodeUtf8Sequence(const unsigned char* seq, uint32_t* codePoint, unsigned int* length,
                       size_t available);

// Decodes count bytes into code points (or only counts them when codePoints is
// null). *cpCount is the number of code points. 0 ok; 2 a sequence failed
// (*cpCount then untouched).
int DecodeUtf8Buffer(const unsigned char* bytes, unsigned int count, uint32_t* codePoints,
                     unsigned int* cpCount);

// Narrows count code points to UTF-16 units, one unit each. Without out
// nothing is checked. 0 ok; 1 a code point above 0xFFFF (units before it are
// written, *unitCount untouched).
int Utf32ToUtf16(const uint32_t* codePoints, unsigned int count, wchar_t* out,
                 unsigned int* unitCount);

// UTF-8 bytes to UTF-16 units. Without out only counts the units; with out
// writes exactly *unitCount units and no terminator.
// 0 ok; 1 counting failed; 2 no memory; 3 decoding failed; 4 a code point above 0xFFFF.
int Utf8ToUtf16(const unsigned char* bytes, unsigned int count, wchar_t* out,
                unsigned int* unitCount);
