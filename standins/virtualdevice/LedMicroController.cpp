// The LED micro-controller: registers, EEPROM and the SDK's LED commands.
#include "standins/virtualdevice/LedMicroController.h"

#include <cstring>

namespace vdev {
namespace {

// First register of the colour triples of the multi-breathe palette (colours 1-7).
constexpr uint8_t kPaletteBase[7] = {0x11, 0x14, 0x17, 0x1A, 0x1D, 0x21, 0x24};
// The bases don't step evenly: 0x3D covers 0x3D-0x3F and the next triple starts at 0x41, leaving
// 0x40 unused. A base therefore has to come from the table, not from adding 3 each time.
constexpr uint8_t kRainbowBase[7] = {0x31, 0x34, 0x37, 0x3A, 0x3D, 0x41, 0x44};
constexpr uint8_t kRingBase[11] = {0x51, 0x54, 0x57, 0x5A, 0x5D, 0x61, 0x64, 0x67, 0x6A, 0x6D, 0x71};

// Start code (0xFB) to the current-effect code (0xA1).
uint8_t EffectCodeOfStart(uint8_t start) {
  // The mapping is not a plain offset: start code 4 gives 0xA6 while 5 gives 0xA5, and 6 jumps to
  // 0xAB. Any other byte falls back to 0xA1.
  switch (start) {
    case 0: return 0xA1;
    case 1: return 0xA2;
    case 2: return 0xA3;
    case 3: return 0xA4;
    case 4: return 0xA6;
    case 5: return 0xA5;
    case 6: return 0xAB;
    default: return 0xA1;
  }
}

// Speed register of an effect type; 0 when the effect has none.
uint8_t SpeedRegister(uint8_t effect) {
  // Effects 1 and 2 land in the default. 0 can mean "none" because no speed register has that
  // number.
  switch (effect) {
    case 3: return kLedBlinkSpeed;
    case 4: return kLedBreatheSpeed;
    case 5: return kLedRainbowSpeed;
    case 6: return kLedMultiBreatheSpeed;
    case 7: return kLedSingleRandomSpeed;
    case 8: return kLedRingSpeed;
    default: return 0;
  }
}

}  // namespace

void LedMicroController::PowerOn() {
  std::memset(eeprom_, 0, sizeof eeprom_);
  static const uint8_t kColours[7][3] = {{0xFF, 0x00, 0x00}, {0xFF, 0x80, 0x00}, {0xFF, 0xFF, 0x00},
                                         {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF}, {0x00, 0x00, 0xFF},
                                         {0x80, 0x00, 0xFF}};
  for (int i = 0; i < 7; ++i) {
    for (int c = 0; c < 3; ++c) {
      eeprom_[kPaletteBase[i] + c] = kColours[i][c];
      eeprom_[kRainbowBase[i] + c] = kColours[i][c];
    }
  }
  // Eleven ring triples share seven colours, so i % 7 starts over: triples 7 to 10 repeat colours
  // 0 to 3.
  for (int i = 0; i < 11; ++i) {
    for (int c = 0; c < 3; ++c) eeprom_[kRingBase[i] + c] = kColours[i % 7][c];
  }
  const uint8_t kWhite[3] = {0xFF, 0xFF, 0xFF};
  for (int c = 0; c < 3; ++c) {
    eeprom_[kLedSingleColour + c] = kWhite[c];
    eeprom_[kLedBlinkColour + c] = kColours[0][c];
    eeprom_[kLedBreatheColour + c] = kColours[5][c];
  }
  eeprom_[kLedBlinkSpeed] = 58;
  eeprom_[kLedBreatheSpeed] = 64;
  eeprom_[kLedRainbowSpeed] = 81;
  eeprom_[kLedMultiBreatheSpeed] = 163;
  eeprom_[kLedSingleRandomSpeed] = 183;
  eeprom_[kLedRingSpeed] = 81;
  eeprom_[kLedStartEffect] = 5;  // rainbow
  eeprom_[kLedCurrentEffect] = EffectCodeOfStart(eeprom_[kLedStartEffect]);
  // Must come last, because it copies the finished EEPROM into the registers.
  PowerUp();
}

void LedMicroController::PowerUp() {
  std::memcpy(registers_, eeprom_, sizeof registers_);
  // Replaces the effect code just copied from the EEPROM, so the start effect decides what runs,
  // whatever effect was current when the registers were stored.
  registers_[kLedCurrentEffect] = EffectCodeOfStart(eeprom_[kLedStartEffect]);
  pointer_ = 0;
  // Step and brightness have no EEPROM byte here, so every power-up returns them to 0 and 6.
  step_ = 0;
  brightness_ = 6;
}

int LedMicroController::Write(uint8_t reg, uint8_t value) {
  switch (reg) {
    case kLedCurrentEffect:
      return 2;
    case kLedEepromPointer:
      // Only the pointer moves; the register array's own byte at 0xE1 stays as it was.
      pointer_ = value;
      return 0;
    case kLedStore:
      // Values other than 1 are accepted but store nothing.
      if (value == 1) std::memcpy(eeprom_, registers_, sizeof eeprom_);  // the current effect too
      return 0;
    case kLedRainbowSpeed:
    case kLedRingSpeed:
      registers_[reg] = value;
      // These two register numbers double as effect codes: writing 81 to 0xA5 leaves 81 there and
      // puts 0xA5 in 0xA1. The other speed registers take the default path and leave the effect
      // alone.
      registers_[kLedCurrentEffect] = reg;  // writing these speeds selects their effect
      return 0;
    default:
      registers_[reg] = value;
      return 0;
  }
}

uint8_t LedMicroController::Read(uint8_t reg) const {
  // Reading does not advance the pointer, so each EEPROM address has to be selected first.
  return reg == kLedEepromPointer ? eeprom_[pointer_] : registers_[reg];
}

int LedMicroController::SetMode(uint8_t effect, uint8_t speed) {
  if (effect < 1 || effect > 8) return 4;
  const uint8_t speedRegister = SpeedRegister(effect);
  if (speedRegister != 0) registers_[speedRegister] = speed;
  // Set directly, since Write refuses this register. Effect 3 gives 0xA3, but 8 needs its own case
  // because its code is 0xAB, not 0xA8.
  registers_[kLedCurrentEffect] = effect == 8 ? 0xAB : static_cast<uint8_t>(0xA0 + effect);
  return 0;
}

int LedMicroController::SetSingleColour(uint8_t effect, uint8_t red, uint8_t green, uint8_t blue) {
  switch (effect) {
    case 2: writeTriple(kLedSingleColour, red, green, blue); return 0;
    case 3: writeTriple(kLedBlinkColour, red, green, blue); return 0;
    case 4: writeTriple(kLedBreatheColour, red, green, blue); return 0;
    default: return 4;
  }
}

int LedMicroController::SetPaletteColour(uint8_t number, uint8_t red, uint8_t green, uint8_t blue) {
  if (number < 1 || number > 7) return 4;
  // Colour numbers start at 1, so 7 uses the last base and fills 0x24-0x26.
  writeTriple(kPaletteBase[number - 1], red, green, blue);
  return 0;
}

int LedMicroController::SetStep(uint8_t step) {
  step_ = step;
  return 0;
}

int LedMicroController::SetBrightness(uint8_t brightness) {
  if (brightness > 6) return 4;
  brightness_ = brightness;
  return 0;
}

void LedMicroController::writeTriple(uint8_t base, uint8_t red, uint8_t green, uint8_t blue) {
  registers_[base] = red;
  // The sum is an int; the cast wraps it to 8 bits, keeping the index inside the 256 registers.
  // The EEPROM is untouched until a store.
  registers_[static_cast<uint8_t>(base + 1)] = green;
  registers_[static_cast<uint8_t>(base + 2)] = blue;
}

}  // namespace vdev
