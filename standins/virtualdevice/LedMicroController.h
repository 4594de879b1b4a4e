#pragma once
// The LED micro-controller behind the chip (I2C slave 0x3A): 256 one-byte
// registers and an EEPROM of the same size whose addresses are the register
// numbers. Register 0xE1 is the EEPROM pointer (a write selects, a read
// returns the byte there), writing 1 to 0xF7 stores the registers in the
// EEPROM, 0xA1 holds the current effect, 0xFB the start effect. Plain C++.
#include <cstdint>

namespace vdev {

constexpr uint8_t kLedCurrentEffect = 0xA1;
constexpr uint8_t kLedBlinkSpeed = 0xA3;
constexpr uint8_t kLedBreatheSpeed = 0xA4;
constexpr uint8_t kLedRainbowSpeed = 0xA5;
constexpr uint8_t kLedMultiBreatheSpeed = 0xA6;
constexpr uint8_t kLedSingleRandomSpeed = 0xA7;
constexpr uint8_t kLedRingSpeed = 0xAB;
constexpr uint8_t kLedEepromPointer = 0xE1;
constexpr uint8_t kLedStore = 0xF7;
constexpr uint8_t kLedStartEffect = 0xFB;
constexpr uint8_t kLedSingleColour = 0x27;
constexpr uint8_t kLedBlinkColour = 0x2A;
constexpr uint8_t kLedBreatheColour = 0x2D;

class LedMicroController {
 public:
  LedMicroController() { PowerOn(); }

  // EEPROM to factory contents, then PowerUp.
  void PowerOn();
  // Registers loaded from the EEPROM, the start effect running, pointer 0.
  void PowerUp();

  // One register over I2C. 0, or 2 for a write to the read-only 0xA1.
  int Write(uint8_t reg, uint8_t value);
  uint8_t Read(uint8_t reg) const;

  // The SDK's LED commands. 0, or 4 for an effect type, colour number or
  // brightness the controller does not have.
  int SetMode(uint8_t effect, uint8_t speed);
  int SetSingleColour(uint8_t effect, uint8_t red, uint8_t green, uint8_t blue);
  int SetPaletteColour(uint8_t number, uint8_t red, uint8_t green, uint8_t blue);
  int SetStep(uint8_t step);
  int SetBrightness(uint8_t brightness);

  // Direct access for tests.
  uint8_t PeekRegister(uint8_t reg) const { return registers_[reg]; }
  void PokeRegister(uint8_t reg, uint8_t value) { registers_[reg] = value; }
  uint8_t PeekEeprom(uint8_t address) const { return eeprom_[address]; }
  void PokeEeprom(uint8_t address, uint8_t value) { eeprom_[address] = value; }
  uint8_t Pointer() const { return pointer_; }
  uint8_t Step() const { return step_; }
  uint8_t Brightness() const { return brightness_; }

 private:
  void writeTriple(uint8_t base, uint8_t red, uint8_t green, uint8_t blue);

  uint8_t registers_[256] = {};
  uint8_t eeprom_[256] = {};
  uint8_t pointer_ = 0;
  uint8_t step_ = 0;
  uint8_t brightness_ = 6;
};

}  // namespace vdev
