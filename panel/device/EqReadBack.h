#pragma once
// Reading the equalizer preset that the device keeps in its configuration
// memory, over I2C through the SDK library.
#include <cstdint>

// Configuration memory: 0x50 holds the gains-valid flag and the selected
// preset, 0x51 the four stored presets (16 bytes each, preset record layout).
constexpr uint8_t kI2CConfigMemory = 0x50;
constexpr uint8_t kI2CPresetMemory = 0x51;
constexpr uint8_t kConfigGainsValid = 0x8D;     // bit 0: the stored gains are valid
constexpr uint8_t kConfigSelectedPreset = 0x8E; // 0x10-0x13 for presets 1-4
constexpr int kI2CReadTimeout = 100;

// What the read-back found.
struct StoredEQReadBack {
  int bNoPreset = 0;      // the flags byte was 0x00 or 0xFF
  int bFlagsRead = 0;     // bEQEnable and b3DFlag below hold the stored flags
  int bEQEnable = 0;      // bit 7 of the flags byte clear
  int b3DFlag = 0;        // bit 4 of the flags byte
  int nPresetIndex = 0;   // the stored preset read, 0-3
  uint16_t wGain[5] = {}; // the gains to hand over: (stored + 1024) / 2, or 1024 each
};

// Preset index 0-3 of the selected-preset byte; any other value is preset 1.
int StoredPresetIndex(uint8_t selected);
// A stored gain as the equalizer takes it.
uint16_t StoredGainToEQ(uint16_t stored);

// Reads the stored preset through the bound SDK entry point.
// 0 done; 1 the flags byte could not be read; 2 no preset is stored, or one
// of the eight preset bytes could not be read.
int ReadStoredEQ(StoredEQReadBack& result);
