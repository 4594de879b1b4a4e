/*
 * Converts the equalizer and 3D settings between their unpacked structs and the packed bytes of
 * the in-memory configuration image. Packing and unpacking an equalizer record mirror each other
 * bit for bit, and both refuse an offset that would run past the image. The 3D functions work at
 * fixed offsets and share one decoder, so the image and the built-in template are read alike.
 * Loading the defaults fills the image's first 256 bytes and the factory structs, but packs no
 * equalizer record.
 */
#include "panel/device/ConfigImage.h"

#include <array>
#include <cstring>

namespace {

// Bytes not set here stay 0.
constexpr std::array<uint8_t, kDefaultTemplateSize> MakeTemplate() {
  std::array<uint8_t, kDefaultTemplateSize> t{};
  t[kImage3DFlags] = 0x7B;  // image flag 0, FBM 1
  t[kImage3DLeft] = 0xA3;   // left alpha 10, beta 3
  t[kImage3DRight] = 0xA3;  // right alpha 10, beta 3
  return t;
}

constexpr std::array<uint8_t, kDefaultTemplateSize> kTemplate = MakeTemplate();

// The sign test must come first: -1 cast to size_t plus 16 wraps to 15 and would pass. The last
// offset accepted is 2032.
bool RecordFits(int offset) {
  return offset >= 0 && static_cast<size_t>(offset) + sizeof(EQPresetRecord) <= kConfigImageSize;
}

void Decode3D(uint8_t flags, uint8_t left, uint8_t right, D3Settings& d3) {
  d3.bImageFlag = (flags >> 7) & 1;
  d3.bFBM = (flags >> 6) & 1;
  d3.btLeftAlpha = left >> 4;
  d3.btLeftBeta = left & 0x0F;
  d3.btRightAlpha = right >> 4;
  d3.btRightBeta = right & 0x0F;
}

}  // namespace

const uint8_t* DefaultDeviceTemplate() { return kTemplate.data(); }

uint8_t EQFlagBits(const EQSettings& eq) {
  uint8_t bits = 0;
  if (eq.bEQOff) bits |= kEQFlagOff;
  if (eq.bFlag6) bits |= kEQFlag6;
  if (eq.bFlag5) bits |= kEQFlag5;
  if (eq.b3DOn) bits |= kEQFlag3DOn;
  return bits;
}

// Gains are cut to 12 bits, so 4096 is stored as 0. With every gain at 1024 (0x400), bytes 0-2
// become 00 04 40.
int PackEQPresetRecord(int offset, const EQSettings& eq, ConfigImage& image) {
  if (!RecordFits(offset)) return 1;
  uint16_t g[5];
  for (int i = 0; i < 5; ++i) g[i] = eq.wGain[i];
  // Zeroed so that the reserved bytes are written as 0 over whatever the image held there.
  EQPresetRecord rec{};
  rec.btGain1Low = g[0] & 0xFF;
  rec.btGain1HighGain2Low = static_cast<uint8_t>(((g[0] >> 8) & 0x0F) | ((g[1] & 0x0F) << 4));
  rec.btGain2High = (g[1] >> 4) & 0xFF;
  rec.btGain3Low = g[2] & 0xFF;
  rec.btGain3HighGain4Low = static_cast<uint8_t>(((g[2] >> 8) & 0x0F) | ((g[3] & 0x0F) << 4));
  rec.btGain4High = (g[3] >> 4) & 0xFF;
  rec.btGain5Low = g[4] & 0xFF;
  rec.btGain5HighFlags = static_cast<uint8_t>(((g[4] >> 8) & 0x0F) | EQFlagBits(eq));
  rec.btExtra = eq.btExtra;
  rec.btPresetFlag = eq.bPresetFlag ? 0x80 : 0x00;
  std::memcpy(&image.btData[offset], &rec, sizeof rec);
  return 0;
}

int UnpackEQPresetRecord(int offset, EQSettings& eq, const ConfigImage& image) {
  if (!RecordFits(offset)) return 1;
  EQPresetRecord rec;
  std::memcpy(&rec, &image.btData[offset], sizeof rec);
  eq.wGain[0] = static_cast<uint16_t>(rec.btGain1Low | ((rec.btGain1HighGain2Low & 0x0F) << 8));
  // The middle byte holds this gain's low nibble: 04 and 40 give 0 | 0x400 = 1024.
  eq.wGain[1] = static_cast<uint16_t>((rec.btGain1HighGain2Low >> 4) | (rec.btGain2High << 4));
  eq.wGain[2] = static_cast<uint16_t>(rec.btGain3Low | ((rec.btGain3HighGain4Low & 0x0F) << 8));
  eq.wGain[3] = static_cast<uint16_t>((rec.btGain3HighGain4Low >> 4) | (rec.btGain4High << 4));
  eq.wGain[4] = static_cast<uint16_t>(rec.btGain5Low | ((rec.btGain5HighFlags & 0x0F) << 8));
  eq.bEQOff = (rec.btGain5HighFlags & kEQFlagOff) ? 1 : 0;
  eq.bFlag6 = (rec.btGain5HighFlags & kEQFlag6) ? 1 : 0;
  eq.bFlag5 = (rec.btGain5HighFlags & kEQFlag5) ? 1 : 0;
  eq.b3DOn = (rec.btGain5HighFlags & kEQFlag3DOn) ? 1 : 0;
  eq.btExtra = rec.btExtra;
  eq.bPresetFlag = (rec.btPresetFlag & 0x80) ? 1 : 0;
  return 0;
}

int Pack3DSettings(ConfigImage& image, const D3Settings& d3) {
  // The low six bits belong to the image and are kept: 0x7B with image flag 1 and FBM 0 becomes
  // 0xBB.
  uint8_t flags = image[kImage3DFlags] & 0x3F;
  if (d3.bImageFlag) flags |= 0x80;
  if (d3.bFBM) flags |= 0x40;
  image[kImage3DFlags] = flags;
  image[kImage3DLeft] = PackNibbles(d3.btLeftAlpha, d3.btLeftBeta);
  image[kImage3DRight] = PackNibbles(d3.btRightAlpha, d3.btRightBeta);
  return 0;
}

int Unpack3DSettings(const ConfigImage& image, D3Settings& d3) {
  Decode3D(image[kImage3DFlags], image[kImage3DLeft], image[kImage3DRight], d3);
  return 0;
}

int Default3DSettings(D3Settings& d3) {
  Decode3D(kTemplate[kImage3DFlags], kTemplate[kImage3DLeft], kTemplate[kImage3DRight], d3);
  return 0;
}

int LoadDefaultDeviceSettings(DefaultDeviceSettings& defaults, ConfigImage& image) {
  // Image bytes from 0x100 on, where the preset records lie, keep their contents.
  std::memcpy(image.btData, kTemplate.data(), kTemplate.size());
  EQSettings& eq = defaults.FactoryEQ;
  for (int i = 0; i < 5; ++i) eq.wGain[i] = 1024;
  eq.bEQOff = 1;
  eq.bFlag5 = 1;
  eq.bFlag6 = 1;
  eq.b3DOn = 0;
  eq.btExtra = 0;
  eq.bPresetFlag = 1;
  Default3DSettings(defaults.Factory3D);
  return 0;
}

int CopyDefaultEQ(const DefaultDeviceSettings& defaults, EQSettings& eq) {
  eq = defaults.FactoryEQ;
  return 0;
}
