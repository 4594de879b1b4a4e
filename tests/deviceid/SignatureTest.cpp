// Base64 decoding, DES decryption (against the standard's known answers and
// against the platform's cryptographic provider, which the signing tool
// encrypts with), and the signing tool's encoder, which must produce what
// the decoder accepts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "config/Base64.h"
#include "config/DesCrypt.h"
#include "tests/deviceid/DeviceIdTestSupport.h"
#include "tools/signid/SignId.h"

namespace {

// Checks both directions of a device-ID signature: base64 text is decoded to cipher bytes, these
// are decrypted under the device-ID key, and what the encoding side produces is fed back through
// the same decoders. Lengths travel through one in-out int, the buffer's capacity on entry and the
// bytes written after success, so a test sets it again once a call has succeeded. Failures are
// told apart by number, and the tests pin which number belongs to which cause.
struct Base64Case {
  const char* what;
  std::string text;
  int capacity;
  int result;
  std::string bytes;  // expected output when result is 0
};

TEST(Base64Decode, EdgeCases) {
  // In the early-padding case "TQ==" stands for the values 19, 16, 64, 64. The bytes become 19 * 4
  // + 1 = 0x4D ('M'), 64 / 4 = 0x10 and 0x40, so that group yields three bytes instead of one
  // before "Man" follows.
  const Base64Case cases[] = {
      {"three bytes", "TWFu", 16, 0, "Man"},
      {"one padding character", "TWE=", 16, 0, "Ma"},
      {"two padding characters", "TQ==", 16, 0, "M"},
      {"all alphabet ranges", "+/09azAZ", 16, 0, std::string("\xfb\xfd=k0\x19", 6)},
      {"padding inside an early group counts as 64", "TQ==TWFu", 16, 0, std::string("M\x10\x40Man", 6)},
      {"empty text", "", 16, 1, ""},
      {"length not a multiple of 4", "TWFuT", 16, 1, ""},
      {"capacity exactly 3 per group is too small", "TWFu", 3, 2, ""},
      {"character outside the alphabet", "TW-u", 16, 3, ""},
      {"blank inside", "TW u", 16, 3, ""},
      {"byte above 0x7F", "TW\xc1u", 16, 3, ""},
  };
  for (const Base64Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned char out[16] = {};
    int size = c.capacity;
    EXPECT_EQ(c.result, Base64Decode(c.text.data(), static_cast<int>(c.text.size()), out, &size));
    if (c.result == 0) {
      EXPECT_EQ(c.bytes, std::string(reinterpret_cast<char*>(out), size));
    } else {
      EXPECT_EQ(c.capacity, size) << "the count is written only on success";
    }
  }
}

TEST(Base64Decode, BadCharacterKeepsEarlierGroupsAndCount) {
  unsigned char out[16] = {};
  int size = 16;
  // The second group fails at '*' after the first has been stored, so a failed call can leave
  // bytes behind. The count still holds the capacity then and must not be read as a length.
  EXPECT_EQ(3, Base64Decode("TWFuTW*u", 8, out, &size));
  EXPECT_EQ(16, size);
  EXPECT_EQ(0, std::memcmp(out, "Man", 3));
}

TEST(Base64CharValue, ValuesAndRejects) {
  // No character has this value, so a reject that wrote to it would show.
  int value = -7;
  EXPECT_EQ(0, Base64CharValue('=', &value));
  EXPECT_EQ(64, value);
  EXPECT_EQ(0, Base64CharValue('/', &value));
  EXPECT_EQ(63, value);
  value = -7;
  EXPECT_EQ(1, Base64CharValue('\xff', &value));
  EXPECT_EQ(1, Base64CharValue('\0', &value));
  EXPECT_EQ(-7, value);
}

TEST(Base64Encode, RoundTripsThroughTheDecoder) {
  for (size_t length = 1; length <= 9; ++length) {
    SCOPED_TRACE(length);
    std::string bytes;
    // 0xF7 is -9 modulo 256, so the bytes run 0xF7, 0xEE, 0xE5 down to 0xAF, all negative where
    // char is signed. Lengths 1 to 9 meet two, one and no padding characters three times each.
    for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(0xF7 * (i + 1));
    const std::string text = Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), length);
    unsigned char out[16] = {};
    int size = 16;
    ASSERT_EQ(0, Base64Decode(text.data(), static_cast<int>(text.size()), out, &size));
    EXPECT_EQ(bytes, std::string(reinterpret_cast<char*>(out), size));
  }
}

const unsigned char* DeviceIdKey() { return reinterpret_cast<const unsigned char*>(g_szDeviceIdKey); }

// Cipher bytes of the signature of a pattern.
std::string CipherOf(const std::wstring& pattern) {
  const std::string text = deviceid_test::Narrow(deviceid_test::SignatureOf(pattern));
  unsigned char out[1024] = {};
  int size = 1024;
  // A decoding failure comes back as an empty string, which the caller has to catch by checking
  // the size.
  if (Base64Decode(text.data(), static_cast<int>(text.size()), out, &size) != 0) return std::string();
  return std::string(reinterpret_cast<char*>(out), size);
}

TEST(DesDecrypt, KnownSignatureOfAnotherImplementation) {
  // "abc" under the device-ID key, DES-CBC, zero IV, PKCS #5, made elsewhere.
  const char signature[] = "DHmmSzkg/H0=";
  unsigned char plain[64] = {};
  int size = 64;
  ASSERT_EQ(0, DecryptConfigValue(signature, 12, plain, &size));
  EXPECT_EQ(3, size);
  // Compared as a C string, so the byte after the three must be zero and not a left-over padding
  // byte of 5.
  EXPECT_STREQ("abc", reinterpret_cast<char*>(plain));
  EXPECT_EQ(L"abc,DHmmSzkg/H0=", deviceid_test::SignedEntry(L"abc"));
}

TEST(DesDecrypt, ResultCodes) {
  const std::string twoBlocks = CipherOf(L"abcdefgh");  // 8 plain bytes and a padding block
  ASSERT_EQ(16u, twoBlocks.size());
  const auto* data = reinterpret_cast<const unsigned char*>(twoBlocks.data());
  unsigned char out[32] = {};

  int size = 32;
  EXPECT_EQ(0, DesDecrypt(data, 16, out, &size, DeviceIdKey(), 8));
  EXPECT_EQ(8, size);
  EXPECT_EQ(0, std::memcmp(out, "abcdefgh", 8));

  size = 32;
  EXPECT_EQ(-1, DesDecrypt(data, 15, out, &size, DeviceIdKey(), 8)) << "length not a multiple of 8";
  // The first block alone ends in 'h', which is no padding.
  EXPECT_EQ(3, DesDecrypt(data, 8, out, &size, DeviceIdKey(), 8)) << "bad padding";
  // One that ends in 1 then 2 ends in a padding count but not in its padding.
  std::string halfPadded;
  // DesEncrypt adds a padding block of its own, giving 16 bytes. Only the first 8 are passed on,
  // so the decrypted text ends in the test's bytes 1 and 2: the 2 claims two bytes of 2, and the
  // one before it is 1.
  ASSERT_EQ(0, DesEncrypt(std::string("abcdef\x01\x02", 8), &halfPadded));
  EXPECT_EQ(3, DesDecrypt(reinterpret_cast<const unsigned char*>(halfPadded.data()), 8, out, &size, DeviceIdKey(), 8))
      << "padding bytes that differ from their count";
  // Sixteen bytes of 16: a padding longer than a block is none.
  std::string overPadded;
  ASSERT_EQ(0, DesEncrypt(std::string(16, '\x10'), &overPadded));
  size = 32;
  EXPECT_EQ(3, DesDecrypt(reinterpret_cast<const unsigned char*>(overPadded.data()), 16, out, &size, DeviceIdKey(), 8))
      << "a padding count above the block's length";
  // The buffer has to hold the whole cipher text, padding included: 15 is refused although the
  // plain text has only 8 bytes.
  size = 15;
  EXPECT_EQ(4, DesDecrypt(data, 16, out, &size, DeviceIdKey(), 8)) << "capacity below the input length";
  size = 32;
  // A wrong key is not recognised as such. It decrypts to noise, and the padding check turns that
  // down, hence the same code as for bad padding.
  EXPECT_EQ(3, DesDecrypt(data, 16, out, &size, reinterpret_cast<const unsigned char*>("Tq4wLm9y"), 8))
      << "another key";
}

TEST(DesKey, DecryptsTheStandardsKnownAnswers) {
  struct Case {
    const char* what;
    uint64_t key, cipher, plain;
  };
  // The last key is the one above it with the lowest bit of each byte cleared (0x23 becomes 0x22),
  // and must give the same plain text.
  const Case cases[] = {
      {"worked example", 0x133457799BBCDFF1, 0x85E813540F0AB405, 0x0123456789ABCDEF},
      {"\"Now is t\"", 0x0123456789ABCDEF, 0x3FA40E8A984D4815, 0x4E6F772069732074},
      {"\"he time \"", 0x0123456789ABCDEF, 0x6A271787AB8883F9, 0x68652074696D6520},
      {"\"for all \"", 0x0123456789ABCDEF, 0x893D51EC4B563B53, 0x666F7220616C6C20},
      {"the parity bits of the key are not used", 0x0022446688AACCEE, 0x3FA40E8A984D4815, 0x4E6F772069732074},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned char key[8];
    // The most significant byte goes first: 0x1334... gives key[0] = 0x13, key[1] = 0x34.
    for (int i = 0; i < 8; ++i) key[i] = static_cast<unsigned char>(c.key >> (56 - 8 * i));
    EXPECT_EQ(c.plain, CDesKey(key, 8).DecryptBlock(c.cipher));
  }
}

// Whatever the platform's provider encrypts under the device-ID key, of any
// length and any bytes, decrypts back to it: every block of the chain, the
// padding block a whole block of plain text adds, and a short last block.
TEST(DesDecrypt, ReadsWhatThePlatformEncrypts) {
  std::mt19937 random(7211);
  // One session serves all rounds, so each message must start its chain afresh and take nothing
  // over from the one before.
  CDesKeySession session(DeviceIdKey(), DEVICEID_KEY_LENGTH);
  for (int round = 0; round < 100; ++round) {
    // Lengths run from 0 to 40, whose cipher text of at most 48 bytes fits the 64-byte buffer
    // below.
    std::string plain(round % 41, '\0');
    for (char& ch : plain) ch = static_cast<char>(random());
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << plain.size() << " bytes");
    std::string cipher;
    ASSERT_EQ(0, DesEncrypt(plain, &cipher));
    // Padding is always added: 0 and 7 bytes give 8, while 8 bytes give 16.
    ASSERT_EQ((plain.size() / 8 + 1) * 8, cipher.size());
    unsigned char out[64];
    int size = sizeof out;
    ASSERT_EQ(0, session.Decrypt(reinterpret_cast<const unsigned char*>(cipher.data()),
                                 static_cast<int>(cipher.size()), out, &size));
    EXPECT_EQ(plain, std::string(reinterpret_cast<char*>(out), size));
  }
}

TEST(DecryptConfigValue, FailuresNameTheirStage) {
  unsigned char out[64];
  std::memset(out, 0x5A, sizeof out);
  int size = 64;
  EXPECT_EQ(1, DecryptConfigValue("DHmmSzkg/H0", 11, out, &size)) << "not base64";
  EXPECT_EQ(0x5A, out[0]) << "out untouched after a base64 failure";
  EXPECT_EQ(2, DecryptConfigValue("AAAAAAAAAAAA", 12, out, &size)) << "9 bytes: not whole DES blocks";
  // 1368 is a multiple of 4 and 'A' is a valid character, so only the decoded length, 342 * 3 =
  // 1026 bytes, can be the reason for the refusal.
  const std::string longText(1368, 'A');
  EXPECT_EQ(1, DecryptConfigValue(longText.data(), 1368, out, &size)) << "longer than the decode buffer";
}

TEST(SignDeviceId, RefusesPatternsThatCannotBeReadBack) {
  std::wstring entry = L"kept";
  // An entry is the pattern, a comma and the signature, so a comma inside the pattern would move
  // the point where the two are split.
  for (const wchar_t* pattern : {L"", L" USB\\X", L"USB\\X ", L"USB,X", L"USB\tX", L"caf\u00e9"}) {
    SCOPED_TRACE(deviceid_test::Narrow(pattern));
    EXPECT_EQ(1, SignDeviceId(pattern, &entry));
  }
  // 800 characters encrypt to 808 bytes, which take 1080 base64 characters; with the pattern and
  // the comma the entry would be 1881 long.
  EXPECT_EQ(1, SignDeviceId(std::wstring(800, L'A'), &entry)) << "entry longer than a registry value holds";
  EXPECT_EQ(L"kept", entry);
}

}  // namespace
