#pragma once
// The device's configuration image and the records packed into it: the
// equalizer of one preset, the 3D effect and the factory defaults. Plain
// functions over memory; nothing here talks to the device.
#include <cstddef>
#include <cstdint>

// Equalizer of one preset, unpacked. Laid out byte for byte as the profile
// and preset code expect it: 31 bytes, btExtra at 26, bPresetFlag at 27.
#pragma pack(push, 1)
struct EQSettings {
  uint16_t wGain[5];    // bands 60, 300, 1200, 3600, 12000 Hz; 12 bits used, 1024 = flat
  int32_t bEQOff;       // equalizer off
  int32_t bFlag5;       // bit 5 of the flag nibble
  int32_t bFlag6;       // bit 6 of the flag nibble
  int32_t b3DOn;        // 3D on
  uint8_t btExtra;      // byte 14 of the preset record
  int32_t bPresetFlag;  // bit 7 of byte 15 of the preset record (set for preset 4)
};
#pragma pack(pop)
static_assert(sizeof(EQSettings) == 31, "EQSettings is 31 bytes");
static_assert(offsetof(EQSettings, btExtra) == 26, "btExtra is byte 26");
static_assert(offsetof(EQSettings, bPresetFlag) == 27, "bPresetFlag is byte 27");

// The 3D effect.
struct D3Settings {
  int32_t bImageFlag;  // bit 7 of image byte 0xA1
  int32_t bFBM;        // bit 6 of image byte 0xA1, bit 0 of register 0x18A
  uint8_t btLeftAlpha;
  uint8_t btLeftBeta;
  uint8_t btRightAlpha;
  uint8_t btRightBeta;
};

// Factory values of the equalizer and the 3D effect.
struct DefaultDeviceSettings {
  EQSettings FactoryEQ;
  D3Settings Factory3D;
};

// Device-side layout of one equalizer preset: two 12-bit gains share three
// bytes, low end first.
struct EQPresetRecord {
  uint8_t btGain1Low;         // gain 1 bits 0-7
  uint8_t btGain1HighGain2Low;  // bits 0-3 gain 1 bits 8-11, bits 4-7 gain 2 bits 0-3
  uint8_t btGain2High;        // gain 2 bits 4-11
  uint8_t btGain3Low;
  uint8_t btGain3HighGain4Low;
  uint8_t btGain4High;
  uint8_t btGain5Low;         // gain 5 bits 0-7
  uint8_t btGain5HighFlags;   // bits 0-3 gain 5 bits 8-11; bit 4 3D on, 5 flag 5, 6 flag 6, 7 EQ off
  uint8_t btReserved[6];      // always 0
  uint8_t btExtra;
  uint8_t btPresetFlag;       // bit 7: preset flag
};
static_assert(sizeof(EQPresetRecord) == 16, "EQPresetRecord is 16 bytes");

constexpr size_t kConfigImageSize = 2048;
constexpr size_t kDefaultTemplateSize = 256;
constexpr int kEQPresetBase = 0x100;   // preset p (1-4) at 0x100 + 16 x (p - 1)
constexpr int kImage3DFlags = 0xA1;    // bit 7 image flag, bit 6 FBM
constexpr int kImage3DLeft = 0xE7;     // left alpha << 4 | left beta
constexpr int kImage3DRight = 0xE8;    // right alpha << 4 | right beta

// Bit masks of byte 7 of a preset record and of register 0x129.
constexpr uint8_t kEQFlag3DOn = 0x10;
constexpr uint8_t kEQFlag5 = 0x20;
constexpr uint8_t kEQFlag6 = 0x40;
constexpr uint8_t kEQFlagOff = 0x80;

struct ConfigImage {
  uint8_t btData[kConfigImageSize];
  uint8_t& operator[](size_t i) { return btData[i]; }
  const uint8_t& operator[](size_t i) const { return btData[i]; }
};

// The 256 bytes that become image bytes 0x000-0x0FF.
const uint8_t* DefaultDeviceTemplate();

// One byte of two nibbles: high << 4 | low, each cut to four bits (the 3D
// alpha and beta bytes of the image and of registers 0x18B and 0x18C).
constexpr uint8_t PackNibbles(uint8_t high, uint8_t low) {
  return static_cast<uint8_t>(((high & 0x0F) << 4) | (low & 0x0F));
}

// Offset of the preset record of preset index 0-3.
constexpr int EQPresetOffset(int index) { return kEQPresetBase + 16 * index; }

// Flag nibble (bits 4-7) of a record, as byte 7 of a preset record and
// register 0x129 carry it.
uint8_t EQFlagBits(const EQSettings& eq);

// Packs the record into the 16 bytes at the offset. 0, or 1 when the
// offset leaves no room for a record in the image (nothing is written).
int PackEQPresetRecord(int offset, const EQSettings& eq, ConfigImage& image);
// Fills every field of the record from the 16 bytes at the offset. 0, or 1
// when the offset leaves no room for a record (the record is left as it is).
int UnpackEQPresetRecord(int offset, EQSettings& eq, const ConfigImage& image);
// Bits 7 and 6 of byte 0xA1 and the bytes 0xE7 and 0xE8. 0.
int Pack3DSettings(ConfigImage& image, const D3Settings& d3);
int Unpack3DSettings(const ConfigImage& image, D3Settings& d3);
// The 3D record from the default template. 0.
int Default3DSettings(D3Settings& d3);
// Copies the template into image bytes 0x000-0x0FF and fills the factory values. 0.
int LoadDefaultDeviceSettings(DefaultDeviceSettings& defaults, ConfigImage& image);
// Copies FactoryEQ whole. 0.
int CopyDefaultEQ(const DefaultDeviceSettings& defaults, EQSettings& eq);
