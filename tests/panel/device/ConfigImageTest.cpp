// Preset records, 3D bytes and factory defaults of the configuration image.
#include "panel/device/ConfigImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks how equalizer presets, 3D settings and factory defaults are laid out in the bytes of a
// ConfigImage. Most tests fill an image with one known value, pack settings into it, compare
// single bytes, and unpack them into a zeroed struct. A preset is a 16-byte record at an offset
// the caller gives, while the 3D settings live at the fixed bytes 0xA1, 0xE7 and 0xE8. The
// functions under test return 0 for success.
EQSettings MakeEQ(uint16_t g1, uint16_t g2, uint16_t g3, uint16_t g4, uint16_t g5) {
  // Zeroes the flags and the extra byte too, so a test sets only the ones it is about.
  EQSettings eq{};
  eq.wGain[0] = g1;
  eq.wGain[1] = g2;
  eq.wGain[2] = g3;
  eq.wGain[3] = g4;
  eq.wGain[4] = g5;
  return eq;
}

// The fill decides what a test can see: over 0xFF a byte that should become zero shows if it was
// skipped, over 0 a stray set bit shows.
ConfigImage FilledImage(uint8_t value) {
  ConfigImage image;
  std::memset(image.btData, value, sizeof image.btData);
  return image;
}

TEST(PresetRecord, PacksGainsIntoSharedBytes) {
  ConfigImage image = FilledImage(0xFF);
  EQSettings eq = MakeEQ(0x123, 0x456, 0x789, 0xABC, 0xDEF);
  ASSERT_EQ(0, PackEQPresetRecord(0x110, eq, image));
  // Two 12-bit gains share three bytes, low byte first. 0x123 gives 0x23 and leaves its 1 in the
  // low half of the next byte; 0x456 puts its 6 in the high half, making 0x61, and then 0x45. Gain
  // 5 ends in the low half of byte 7, whose high half holds the flags. Bytes 8 to 15 are written
  // as zeros, not skipped.
  const uint8_t expected[16] = {0x23, 0x61, 0x45, 0x89, 0xC7, 0xAB, 0xEF, 0x0D,
                                0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(expected, &image[0x110], 16));
  EXPECT_EQ(0xFF, image[0x10F]) << "bytes before the record are untouched";
  EXPECT_EQ(0xFF, image[0x120]) << "bytes after the record are untouched";
}

TEST(PresetRecord, FlagsExtraAndPresetFlag) {
  struct Case {
    const char* what;
    int off, f6, f5, on3d, preset;
    uint8_t extra;
    uint8_t byte7, byte14, byte15;
  };
  const Case cases[] = {
      {"no flags", 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00},
      {"EQ off", 1, 0, 0, 0, 0, 0x00, 0x80, 0x00, 0x00},
      {"flag 6", 0, 1, 0, 0, 0, 0x00, 0x40, 0x00, 0x00},
      {"flag 5", 0, 0, 1, 0, 0, 0x00, 0x20, 0x00, 0x00},
      {"3D on", 0, 0, 0, 1, 0, 0x00, 0x10, 0x00, 0x00},
      {"flags given as 2 and -1 are set bits", 2, -1, 2, -1, 2, 0x5A, 0xF0, 0x5A, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigImage image = FilledImage(0xFF);
    // Zero gains leave the low half of byte 7 empty, so the whole byte can be compared with the
    // flags alone.
    EQSettings eq = MakeEQ(0, 0, 0, 0, 0);
    eq.bEQOff = c.off;
    eq.bFlag6 = c.f6;
    eq.bFlag5 = c.f5;
    eq.b3DOn = c.on3d;
    eq.bPresetFlag = c.preset;
    eq.btExtra = c.extra;
    ASSERT_EQ(0, PackEQPresetRecord(0x100, eq, image));
    EXPECT_EQ(c.byte7, image[0x107]);
    EXPECT_EQ(c.byte14, image[0x10E]);
    EXPECT_EQ(c.byte15, image[0x10F]);

    EQSettings back{};
    ASSERT_EQ(0, UnpackEQPresetRecord(0x100, back, image));
    // Flags are normalised on the way: 2 or -1 is packed as one set bit and comes back as exactly
    // 1.
    EXPECT_EQ(c.off != 0, back.bEQOff);
    EXPECT_EQ(c.f6 != 0, back.bFlag6);
    EXPECT_EQ(c.f5 != 0, back.bFlag5);
    EXPECT_EQ(c.on3d != 0, back.b3DOn);
    EXPECT_EQ(c.preset != 0, back.bPresetFlag);
    EXPECT_EQ(c.extra, back.btExtra);
  }
}

TEST(PresetRecord, RoundTripKeepsTwelveBitGains) {
  // 4095 is the largest 12-bit gain, and the row from 0x123 to 0xDEF has a different digit in
  // every place, so swapped halves would show.
  const uint16_t gains[][5] = {
      {0, 0, 0, 0, 0},
      {4095, 4095, 4095, 4095, 4095},
      {0x123, 0x456, 0x789, 0xABC, 0xDEF},
      {1024, 512, 2559, 1, 4094},
  };
  for (const auto& g : gains) {
    ConfigImage image = FilledImage(0);
    EQSettings eq = MakeEQ(g[0], g[1], g[2], g[3], g[4]);
    ASSERT_EQ(0, PackEQPresetRecord(0x130, eq, image));
    EQSettings back{};
    ASSERT_EQ(0, UnpackEQPresetRecord(0x130, back, image));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g[i], back.wGain[i]) << "band " << i + 1;
  }
}

// Bits 12 to 15 do not fit the record, so 0x1400 and 0xF400 both come back as 0x400.
TEST(PresetRecord, GainBitsAboveElevenAreDropped) {
  ConfigImage image = FilledImage(0);
  EQSettings eq = MakeEQ(0x1400, 0xF400, 0x1400, 0x1400, 0x1400);
  eq.bEQOff = 0;
  ASSERT_EQ(0, PackEQPresetRecord(0x100, eq, image));
  // The upper byte of 0x1400 is 0x14; stored unmasked it would set 0x10 in byte 7, which is the 3D
  // flag.
  EXPECT_EQ(0x00, image[0x107] & 0xF0) << "gain 5 bit 12 must not reach the flag nibble";
  EQSettings back{};
  ASSERT_EQ(0, UnpackEQPresetRecord(0x100, back, image));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0x400, back.wGain[i]) << "band " << i + 1;
}

// Unpacking does not recognise an erased record: it succeeds with the highest gains and every flag
// set, so telling such a record apart is left to the caller.
TEST(PresetRecord, ErasedImageUnpacksToAllOnes) {
  ConfigImage image = FilledImage(0xFF);
  EQSettings back{};
  ASSERT_EQ(0, UnpackEQPresetRecord(0x120, back, image));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(4095, back.wGain[i]);
  EXPECT_EQ(1, back.bEQOff);
  EXPECT_EQ(1, back.bFlag6);
  EXPECT_EQ(1, back.bFlag5);
  EXPECT_EQ(1, back.b3DOn);
  EXPECT_EQ(0xFF, back.btExtra);
  EXPECT_EQ(1, back.bPresetFlag);
}

TEST(PresetRecord, OffsetOutsideTheImageIsRefused) {
  ConfigImage image = FilledImage(0xEE);
  const ConfigImage before = image;
  EQSettings eq = MakeEQ(1, 2, 3, 4, 5);
  // A record needs 16 bytes, so 2048 - 15 = 2033 is the first offset too high: its last byte would
  // be 2048, one past the end.
  for (int offset : {-1, 2048 - 15, 2048, 100000}) {
    SCOPED_TRACE(offset);
    EXPECT_NE(0, PackEQPresetRecord(offset, eq, image));
    EQSettings back = eq;
    EXPECT_NE(0, UnpackEQPresetRecord(offset, back, image));
    EXPECT_EQ(0, std::memcmp(&back, &eq, sizeof eq)) << "record left as it was";
  }
  // Compared before the call below, which succeeds and does change the image.
  EXPECT_EQ(0, std::memcmp(before.btData, image.btData, sizeof image.btData));
  EXPECT_EQ(0, PackEQPresetRecord(2048 - 16, eq, image)) << "the last record that fits";
}

// In byte 0xA1 the image flag is bit 7 and FBM is bit 6; the six bits below belong to other
// settings and must survive. 0x7B with both flags cleared keeps 0x3B, and with both set becomes
// 0xFB.
TEST(ThreeDBytes, PackKeepsLowBitsOfFlagsByte) {
  struct Case {
    const char* what;
    int imageFlag, fbm;
    uint8_t before, after;
  };
  const Case cases[] = {
      {"FBM cleared", 0, 0, 0x7B, 0x3B},
      {"both set", 1, 1, 0x7B, 0xFB},
      {"image flag only", 1, 0, 0x00, 0x80},
      {"flags given as 2", 2, 2, 0x01, 0xC1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigImage image = FilledImage(0);
    image[0xA1] = c.before;
    D3Settings d3{c.imageFlag, c.fbm, 10, 3, 7, 12};
    ASSERT_EQ(0, Pack3DSettings(image, d3));
    EXPECT_EQ(c.after, image[0xA1]);
    // Each side has one byte, alpha in the high half and beta in the low: 10 and 3 give 0xA3 on
    // the left, 7 and 12 give 0x7C on the right.
    EXPECT_EQ(0xA3, image[0xE7]);
    EXPECT_EQ(0x7C, image[0xE8]);
    D3Settings back{};
    ASSERT_EQ(0, Unpack3DSettings(image, back));
    EXPECT_EQ(c.imageFlag != 0, back.bImageFlag);
    EXPECT_EQ(c.fbm != 0, back.bFBM);
    EXPECT_EQ(10, back.btLeftAlpha);
    EXPECT_EQ(3, back.btLeftBeta);
    EXPECT_EQ(7, back.btRightAlpha);
    EXPECT_EQ(12, back.btRightBeta);
  }
}

// Levels above 15 are cut, not refused or clamped: 16 becomes 0 and 0x1F becomes 15, giving 0x0F.
// Unmasked, the beta of 0x1F would spill into alpha's half.
TEST(ThreeDBytes, OnlyLowFourBitsOfEachLevelArePacked) {
  ConfigImage image = FilledImage(0);
  D3Settings d3{0, 0, 16, 0x1F, 0xF0, 0x35};
  ASSERT_EQ(0, Pack3DSettings(image, d3));
  EXPECT_EQ(0x0F, image[0xE7]);
  EXPECT_EQ(0x05, image[0xE8]);
}

TEST(FactoryDefaults, TemplateAndFactoryRecords) {
  ConfigImage image = FilledImage(0xFF);
  DefaultDeviceSettings defaults{};
  ASSERT_EQ(0, LoadDefaultDeviceSettings(defaults, image));
  // The template covers the first 256 bytes only, which end just before the presets at 0x100.
  EXPECT_EQ(0, std::memcmp(DefaultDeviceTemplate(), image.btData, 256));
  // 0x7B has bit 7 clear and bit 6 set, which is the image flag off and FBM on that the loop below
  // expects.
  EXPECT_EQ(0x7B, image[0xA1]);
  EXPECT_EQ(0xA3, image[0xE7]);
  EXPECT_EQ(0xA3, image[0xE8]);
  EXPECT_EQ(0xFF, image[0x100]) << "the presets are not part of the template";

  const EQSettings& eq = defaults.FactoryEQ;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(1024, eq.wGain[i]);
  EXPECT_EQ(1, eq.bEQOff);
  EXPECT_EQ(1, eq.bFlag5);
  EXPECT_EQ(1, eq.bFlag6);
  EXPECT_EQ(0, eq.b3DOn);
  EXPECT_EQ(0, eq.btExtra);
  EXPECT_EQ(1, eq.bPresetFlag);

  D3Settings fromTemplate{};
  ASSERT_EQ(0, Default3DSettings(fromTemplate));
  // The 3D defaults can be had in two ways, from Default3DSettings and from the loaded defaults,
  // and both must agree with the template's bytes.
  for (const D3Settings* d3 : {&fromTemplate, &defaults.Factory3D}) {
    EXPECT_EQ(0, d3->bImageFlag);
    EXPECT_EQ(1, d3->bFBM);
    EXPECT_EQ(10, d3->btLeftAlpha);
    EXPECT_EQ(3, d3->btLeftBeta);
    EXPECT_EQ(10, d3->btRightAlpha);
    EXPECT_EQ(3, d3->btRightBeta);
  }

  EQSettings copy{};
  ASSERT_EQ(0, CopyDefaultEQ(defaults, copy));
  EXPECT_EQ(0, std::memcmp(&copy, &defaults.FactoryEQ, sizeof copy));
}

}  // namespace
