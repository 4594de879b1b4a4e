// The stored equalizer preset, read byte by byte over I2C.
#include "panel/device/EqReadBack.h"

#include <windows.h>

#include "panel/device/ConfigImage.h"
#include "panel/device/SdkBinding.h"

namespace {

int ReadI2CByte(uint8_t slave, uint8_t reg, uint8_t& value) {
  // An unbound entry point counts as a failed read, so callers need no separate check.
  if (fnDLLQX_Read_I2C_ById == nullptr) return 1;
  return fnDLLQX_Read_I2C_ById(slave, reg, &value, 1, kI2CReadTimeout, 0);
}

// The configuration bytes are read once more after a failure.
int ReadI2CByteRetried(uint8_t slave, uint8_t reg, uint8_t& value) {
  if (ReadI2CByte(slave, reg, value) == 0) return 0;
  return ReadI2CByte(slave, reg, value);
}

}  // namespace

int StoredPresetIndex(uint8_t selected) {
  return selected >= 0x10 && selected <= 0x13 ? selected - 0x10 : 0;
}

// The sum is formed in 32 bits and halved, so it fits for every input: 0 gives 512, 1024 stays
// 1024.
uint16_t StoredGainToEQ(uint16_t stored) {
  return static_cast<uint16_t>((stored + 1024u) / 2u);
}

int ReadStoredEQ(StoredEQReadBack& result) {
  result = StoredEQReadBack{};
  uint8_t valid = 0;
  // A flag that stays unreadable counts as "not valid", which leads to the flat 1024 gains below
  // rather than to an error.
  const int gainsValid = ReadI2CByteRetried(kI2CConfigMemory, kConfigGainsValid, valid) == 0
                             ? (valid & 1)
                             : 0;
  uint8_t selected = 0;
  if (ReadI2CByteRetried(kI2CConfigMemory, kConfigSelectedPreset, selected) != 0) selected = 0;
  const int k = StoredPresetIndex(selected);
  result.nPresetIndex = k;

  // Preset index 3 starts at 48, with its flags byte at 55.
  const uint8_t base = static_cast<uint8_t>(16 * k);
  uint8_t flags = 0;
  if (ReadI2CByte(kI2CPresetMemory, static_cast<uint8_t>(base + 7), flags) != 0) return 1;
  if (flags == 0x00 || flags == 0xFF) {
    result.bNoPreset = 1;
    return 2;
  }
  // From here the two switches hold even if a later gain read returns 2; bNoPreset tells the two
  // meanings of 2 apart.
  result.bFlagsRead = 1;
  result.bEQEnable = (flags & kEQFlagOff) ? 0 : 1;
  result.b3DFlag = (flags & kEQFlag3DOn) ? 1 : 0;

  if (!gainsValid) {
    for (uint16_t& gain : result.wGain) gain = 1024;
    return 0;
  }
  ConfigImage record{};
  // The gains are unpacked only after all eight bytes have arrived, so a failure midway leaves
  // wGain at zero.
  for (int i = 0; i < 8; ++i) {
    if (ReadI2CByte(kI2CPresetMemory, static_cast<uint8_t>(base + i), record.btData[i]) != 0) {
      return 2;
    }
    Sleep(10);
  }
  EQSettings stored{};
  // Index 0 whatever k is, since the chosen preset's bytes were placed at the start of the local
  // image.
  UnpackEQPresetRecord(0, stored, record);
  for (int band = 0; band < 5; ++band) result.wGain[band] = StoredGainToEQ(stored.wGain[band]);
  return 0;
}
