#pragma once
// The LED micro-controller that sits behind the chip as I2C slave 0x3A: its
// register map (a register number is also the address of that value in the
// controller's memory), the effect numbering shared by every LED component,
// the start and current-effect codes, the speed conversions, the write
// pattern with its pause and one retry, and the bracket around every burst of
// LED commands (a read-modify-write of chip register 0x100).
#include <cstdint>

namespace ledproto {

constexpr uint8_t kMicroAddress = 0x3A;
constexpr int kTimeOut = 50;       // time-out argument of the controller's SDK calls
constexpr int kDelayTime = 10;     // pause after each write, ms
constexpr int kLEDIndex = 1;

// Registers.
constexpr uint8_t kRegSingleColour = 0x27;
constexpr uint8_t kRegBlinkColour = 0x2A;
constexpr uint8_t kRegBreatheColour = 0x2D;
constexpr uint8_t kRegCurrentEffect = 0xA1;
constexpr uint8_t kRegA2 = 0xA2;
constexpr uint8_t kRegBlinkSpeed = 0xA3;
constexpr uint8_t kRegBreatheSpeed = 0xA4;
constexpr uint8_t kRegRainbowSpeed = 0xA5;       // writing it selects the rainbow effect
constexpr uint8_t kRegMultiBreatheSpeed = 0xA6;
constexpr uint8_t kRegSingleRandomSpeed = 0xA7;
constexpr uint8_t kRegRingSpeed = 0xAB;          // writing it selects the ring effect
constexpr uint8_t kRegEEPROMPointer = 0xE1;
constexpr uint8_t kRegStore = 0xF7;
constexpr uint8_t kRegStartEffect = 0xFB;
// First register (red) of each colour triple of the three colour sets.
extern const uint8_t kMultiBreatheRegisters[7];
extern const uint8_t kRainbowRegisters[7];
extern const uint8_t kRingRegisters[11];

// Effect types.
enum : int { kEffectOff = 1, kEffectSingle = 2, kEffectBlink = 3, kEffectBreathe = 4, kEffectRainbow = 5,
             kEffectMultiBreathe = 6, kEffectSingleRandom = 7, kEffectRing = 8 };

// Start code of register 0xFB for an effect type: single random and unknown
// types are stored as "off" (0).
int StartCodeOfEffect(int type);
// Effect type of a start code; false (type untouched) for codes other than 0-6.
bool EffectOfStartCode(int code, int& type);
// Effect type of a current-effect value of 0xA1; false (type untouched) for
// values other than 0xA1-0xA6 and 0xAB.
bool EffectOfCurrentValue(int value, int& type);
// Speed register of an effect type; 0 for off and single colour.
uint8_t SpeedRegisterOfEffect(int type);

// Slider value (1-255) to device speed (21-255), and back.
int LimitSpeedValue(int slider);
int SpeedValueToSlider(int speed);

// One debug line, formatted by wsprintfW's rules (%s a wide string, %d, %X).
void LEDDebugLine(const wchar_t* format, ...);

// The bracket around a burst of LED commands: reads chip register 0x100
// through the SDK ("[LEDCommandThread] UsbAudio_GetRegisetData fail (0x100)"
// and nothing more when that fails); flag 0 then clears bit 0 and writes it
// back, with writeFailLine on a failed write. The read and the write hold the
// HID register lock, so no other register change falls between them.
void LEDRegisterBracket(int flag, const wchar_t* writeFailLine);

// The write pattern: one byte to one register with DLLQX_Write_I2C_ById,
// the pause, and when that failed the failure line (when given), one more
// call and the pause again. 0 when either call succeeded, else the second
// call's result.
int LEDWriteByte(uint8_t slave, uint8_t reg, uint8_t data, int timeOut, uint8_t reportId, int pauseMs,
                 const wchar_t* failLine);

// The SDK command pattern: the call, the pause, and when it failed the
// failure line (when given), one more call and the pause again. 0 when either
// call succeeded, else the second call's result.
template <typename Send>
int LEDCommand(Send send, int pauseMs, const wchar_t* failLine);

// A plain sleep.
void LEDPause(int ms);

template <typename Send>
int LEDCommand(Send send, int pauseMs, const wchar_t* failLine) {
  const int result = send();
  LEDPause(pauseMs);
  if (result != 0) {
    if (failLine != nullptr) LEDDebugLine(L"%s", failLine);
    const int again = send();
    LEDPause(pauseMs);
    return again;
  }
  return result;
}

// Calls an SDK entry point through its pointer; -1 when the library is not bound.
template <typename Fn, typename... Args>
int CallSdk(Fn fn, Args... args) {
  return fn != nullptr ? fn(args...) : -1;
}

}  // namespace ledproto

// The zero output report that follows each command of the ring-LED worker:
// five zero bytes through DLLQX_SetOutputReport. Kept in a scope of its own
// so that it never stands for the SDK pointer of the same name.
namespace ringled {
int fnDLLQX_SetOutputReport();
}
