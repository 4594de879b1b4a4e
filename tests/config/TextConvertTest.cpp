// UTF-8 decoding and byte swapping.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ConfigTestFiles.h"
#include "config/TextConvert.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One row drives three calls. In the failing rows sequenceResult is 1 for a byte that cannot lead,
// otherwise the length the lead announces: E2 28 A1 gives 3 although its second byte is the wrong
// one. Utf8ToUtf16 reports those two kinds as 1 and 3, and adds 4 for a code point above U+FFFF.
struct Utf8Case {
  const char* what;
  Bytes bytes;
  int sequenceResult;        // DecodeUtf8Sequence with an output, on the first sequence
  uint32_t codePoint;        // its code point when sequenceResult is 0
  int convertResult;         // Utf8ToUtf16 with an output
  int countResult;           // Utf8ToUtf16 without an output
  std::vector<wchar_t> units;  // output when convertResult is 0
};

// Code points are built from the lead's low bits and six bits per continuation byte. E2 82 AC
// gives 2<<12 | 2<<6 | 0x2C = 0x20AC. In F8 80 80 81 80 only the 81 contributes, 1<<6 = 0x40. FD
// with five BF bytes has 1 + 5*6 = 31 bits set, 0x7FFFFFFF.
const Utf8Case kUtf8Cases[] = {
    {"ASCII", {'A', 'b'}, 0, 0x41, 0, 0, {L'A', L'b'}},
    {"e acute, every continuation byte accepted", {0xC3, 0xA9}, 0, 0xE9, 0, 0, {0xE9}},
    {"a grave", {0xC3, 0xA0}, 0, 0xE0, 0, 0, {0xE0}},
    {"highest continuation byte", {0xC3, 0xBF}, 0, 0xFF, 0, 0, {0xFF}},
    {"euro sign, three bytes", {0xE2, 0x82, 0xAC}, 0, 0x20AC, 0, 0, {0x20AC}},
    {"U+1F600 is refused by the narrowing", {0xF0, 0x9F, 0x98, 0x80}, 0, 0x1F600, 4, 0, {}},
    {"overlong C0 80 is U+0000", {0xC0, 0x80}, 0, 0, 0, 0, {0}},
    {"surrogate value passes as one unit", {0xED, 0xA0, 0x80}, 0, 0xD800, 0, 0, {0xD800}},
    {"five-byte sequence", {0xF8, 0x80, 0x80, 0x81, 0x80}, 0, 0x40, 0, 0, {0x40}},
    {"six-byte sequence above U+FFFF", {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, 0, 0x7FFFFFFF, 4, 0, {}},
    {"lone continuation byte", {0x80}, 1, 0, 1, 1, {}},
    {"FE lead byte", {0xFE}, 1, 0, 1, 1, {}},
    {"FF lead byte", {0xFF, 'A'}, 1, 0, 1, 1, {}},
    {"bad second byte of two", {0xC3, 0x28}, 2, 0, 3, 3, {}},
    {"bad third byte of three", {0xE2, 0x28, 0xA1}, 3, 0, 3, 3, {}},
    {"a lead byte where the second byte belongs", {0xC3, 0xC3}, 2, 0, 3, 3, {}},
    {"FF where the third byte belongs", {0xE2, 0x82, 0xFF}, 3, 0, 3, 3, {}},
    {"two-byte sequence cut off by the end", {0xC3}, 2, 0, 3, 3, {}},
    {"four-byte sequence cut off by the end", {0xF0, 0x9F, 0x98}, 4, 0, 3, 3, {}},
    {"six-byte sequence cut off after its lead", {'a', 0xFC}, 0, 'a', 3, 3, {}},
    {"empty input", {}, 0, 0, 0, 0, {}},
};

TEST(TextConvert, Utf8Vectors) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.what);
    // The bytes end right before a page that cannot be read.
    const cfgtest::GuardedBytes exact(c.bytes);
    const unsigned char* data = exact.data();

    // Empty input has no first sequence to decode; the two Utf8ToUtf16 calls below still run on it
    // and must report zero units.
    if (exact.size() != 0) {
      uint32_t cp = 0xDEADBEEF;
      unsigned int length = 0;
      EXPECT_EQ(c.sequenceResult, DecodeUtf8Sequence(data, &cp, &length, exact.size()));
      if (c.sequenceResult == 0) {
        EXPECT_EQ(c.codePoint, cp);
      }
    }

    unsigned int counted = 12345;
    // Unlike the decoders called with a null output, this count still reports malformed
    // continuation bytes as 3. Just the narrowing error 4 goes unnoticed, as in the U+1F600 row.
    EXPECT_EQ(c.countResult, Utf8ToUtf16(data, exact.size(), nullptr, &counted));

    // A code point takes at least one byte and yields one unit, so the output cannot need more
    // units than there are input bytes. The extra element makes out[written] a valid index even
    // for pure ASCII.
    std::vector<wchar_t> out(exact.size() + 1, L'\xAAAA');
    unsigned int written = 12345;
    EXPECT_EQ(c.convertResult, Utf8ToUtf16(data, exact.size(), out.data(), &written));
    if (c.convertResult == 0) {
      // Fatal on purpose: the loop and the filler check below index by these sizes.
      ASSERT_EQ(c.units.size(), written);
      EXPECT_EQ(c.units.size(), counted);
      for (size_t i = 0; i < c.units.size(); ++i) EXPECT_EQ(c.units[i], out[i]) << i;
      EXPECT_EQ(L'\xAAAA', out[written]) << "no terminator is written";
    }
  }
}

TEST(TextConvert, CountingLooksAtLeadBytesOnly) {
  // Without an output the continuation bytes are not examined.
  const unsigned char badSecond[] = {0xC3, 0x28};
  const unsigned char badThird[] = {0xE2, 0x28, 0xA1};
  unsigned int length = 0;
  EXPECT_EQ(0, DecodeUtf8Sequence(badSecond, nullptr, &length, 2));
  EXPECT_EQ(2u, length);
  EXPECT_EQ(0, DecodeUtf8Sequence(badThird, nullptr, &length, 3));
  EXPECT_EQ(3u, length);

  unsigned int points = 0;
  // The lead E2 announces three bytes, so one step consumes the whole buffer and the count is 1.
  EXPECT_EQ(0, DecodeUtf8Buffer(badThird, 3, nullptr, &points));
  EXPECT_EQ(1u, points);
  // A cut-off last sequence counts as one code point; decoding refuses it.
  const unsigned char cut[] = {'x', 0xE2, 0x82};
  EXPECT_EQ(0, DecodeUtf8Buffer(cut, 3, nullptr, &points));
  EXPECT_EQ(2u, points);
  uint32_t cps[4];
  points = 99;
  // A cut-off sequence is 2 here, while Utf8ToUtf16 reports the same kind of input as 3. The
  // result codes of the two functions are not interchangeable.
  EXPECT_EQ(2, DecodeUtf8Buffer(cut, 3, cps, &points));
  EXPECT_EQ(99u, points) << "the count is not written on failure";

  // Above U+FFFF is only found with an output.
  const unsigned char smiley[] = {0xF0, 0x9F, 0x98, 0x80};
  unsigned int units = 0;
  // A successful count therefore does not promise that the conversion succeeds; the same bytes
  // give 4 once an output is passed.
  EXPECT_EQ(0, Utf8ToUtf16(smiley, 4, nullptr, &units));
  EXPECT_EQ(1u, units);
}

TEST(TextConvert, SequenceLengthTable) {
  struct Row { unsigned char lead; int result; unsigned int length; };
  // The rows take both ends of the lead-byte ranges. C0, C1 and F5 to FD are accepted with their
  // nominal lengths, although standard UTF-8 excludes them.
  const Row rows[] = {{0x00, 0, 1}, {0x7F, 0, 1}, {0x80, 1, 0}, {0xBF, 1, 0}, {0xC0, 0, 2},
                      {0xC1, 0, 2}, {0xDF, 0, 2}, {0xE0, 0, 3}, {0xEF, 0, 3}, {0xF0, 0, 4},
                      {0xF5, 0, 4}, {0xF7, 0, 4}, {0xF8, 0, 5}, {0xFB, 0, 5}, {0xFC, 0, 6},
                      {0xFD, 0, 6}, {0xFE, 1, 0}, {0xFF, 1, 0}};
  for (const Row& r : rows) {
    unsigned int length = 77;
    EXPECT_EQ(r.result, GetUtf8SequenceLength(r.lead, &length)) << int(r.lead);
    // For a refused lead the length in the row is not compared; the output has to keep its 77.
    EXPECT_EQ(r.result == 0 ? r.length : 77u, length) << int(r.lead);
  }
}

TEST(TextConvert, NarrowingStopsAtFirstWideCodePoint) {
  const uint32_t cps[] = {0x41, 0xFFFF, 0x10000, 0x42};
  wchar_t out[4] = {0, 0, 0, 0};
  unsigned int units = 55;
  EXPECT_EQ(1, Utf32ToUtf16(cps, 4, out, &units));
  EXPECT_EQ(55u, units);
  // The units before the refused code point stay in the output, so after a failure the buffer is
  // partly filled and the count, still 55, does not say how far.
  EXPECT_EQ(L'A', out[0]);
  EXPECT_EQ(wchar_t(0xFFFF), out[1]);
  EXPECT_EQ(0, out[3]) << "nothing after the refused code point is written";
  // Without an output the values are not examined: one unit is counted per code point, even for
  // 0x10000.
  EXPECT_EQ(0, Utf32ToUtf16(cps, 4, nullptr, &units));
  EXPECT_EQ(4u, units);
}

TEST(TextConvert, ByteSwaps) {
  unsigned char u16[] = {0x00, 0x41, 0x12, 0x34};
  wchar_t w[2];
  std::memcpy(w, u16, 4);
  // The count is in units, not bytes: two units turn 00 41 12 34 into 41 00 34 12. Copying with
  // memcpy on both sides keeps the check on memory order.
  SwapUtf16Units(w, 2);
  std::memcpy(u16, w, 4);
  EXPECT_EQ(0x41, u16[0]);
  EXPECT_EQ(0x00, u16[1]);
  EXPECT_EQ(0x34, u16[2]);
  EXPECT_EQ(0x12, u16[3]);

  unsigned char u32[] = {0x00, 0x00, 0x00, 0x41};
  uint32_t d;
  std::memcpy(&d, u32, 4);
  SwapUtf32Units(&d, 1);
  std::memcpy(u32, &d, 4);
  EXPECT_EQ(0x41, u32[0]);
  EXPECT_EQ(0x00, u32[3]);
}

}  // namespace
