// The LED micro-controller's protocol: codes, speed conversions, the write
// pattern and the register bracket.
#include "panel/lighting/LEDProtocol.h"

#include <windows.h>

#include <cstdarg>

#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"

namespace ledproto {

const uint8_t kMultiBreatheRegisters[7] = {0x11, 0x14, 0x17, 0x1A, 0x1D, 0x21, 0x24};
const uint8_t kRainbowRegisters[7] = {0x31, 0x34, 0x37, 0x3A, 0x3D, 0x41, 0x44};
const uint8_t kRingRegisters[11] = {0x51, 0x54, 0x57, 0x5A, 0x5D, 0x61, 0x64, 0x67, 0x6A, 0x6D, 0x71};

namespace {

// Effect type and its start code, in start-code order.
constexpr int kEffectOfStartCode[7] = {kEffectOff,     kEffectSingle,       kEffectBlink, kEffectBreathe,
                                       kEffectMultiBreathe, kEffectRainbow, kEffectRing};

}  // namespace

int StartCodeOfEffect(int type) {
  if (type == kEffectSingleRandom) return 0;  // no start code of its own
  for (int code = 0; code < 7; ++code)
    if (kEffectOfStartCode[code] == type) return code;
  return 0;
}

bool EffectOfStartCode(int code, int& type) {
  if (code < 0 || code > 6) return false;
  type = kEffectOfStartCode[code];
  return true;
}

bool EffectOfCurrentValue(int value, int& type) {
  if (value >= 0xA1 && value <= 0xA6) {
    type = value - 0xA0;
    return true;
  }
  if (value == 0xAB) {
    type = kEffectRing;
    return true;
  }
  return false;
}

uint8_t SpeedRegisterOfEffect(int type) {
  switch (type) {
    case kEffectBlink: return kRegBlinkSpeed;
    case kEffectBreathe: return kRegBreatheSpeed;
    case kEffectRainbow: return kRegRainbowSpeed;
    case kEffectMultiBreathe: return kRegMultiBreatheSpeed;
    case kEffectSingleRandom: return kRegSingleRandomSpeed;
    case kEffectRing: return kRegRingSpeed;
    default: return 0;
  }
}

int LimitSpeedValue(int slider) {
  if (slider > 255) return 255;
  if (slider < 1) return 1;
  int speed = slider * 235 / 255 + 21;
  if (speed > 255) speed = 255;
  if (speed < 1) speed = 1;
  return speed;
}

int SpeedValueToSlider(int speed) {
  if (speed > 255) return 255;
  if (speed < 20) return 1;
  const int slider = (speed - 20) * 255 / 235;
  return slider > 255 ? 255 : slider;
}

void LEDDebugLine(const wchar_t* format, ...) {
  // The system's formatter, not the C runtime's: the worker writes its first
  // line while the window's thread may be using the runtime's formatting for
  // the first time, and the runtime's lazy set-up is not safe against that.
  wchar_t line[1024];
  va_list args;
  va_start(args, format);
  wvsprintfW(line, format, args);
  va_end(args);
  OutputDebugStringW(line);
}

void LEDPause(int ms) {
  if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

void LEDRegisterBracket(int flag, const wchar_t* writeFailLine) {
  // The same lock as the HID path's register changes: a worker's bracket
  // never writes back an equalizer or 3D bit that changed since its read.
  auto lock = LockHidRegisters();
  uint8_t value = 0;
  if (CallSdk(fnDLLQX_Read_Register_ById, static_cast<uint16_t>(HIDREG_FUNCTION), &value,
              static_cast<uint8_t>(0)) != 0) {
    LEDDebugLine(L"[LEDCommandThread] UsbAudio_GetRegisetData fail (0x100)");
    return;
  }
  if (flag != 0) return;  // opening: the read is all
  value = static_cast<uint8_t>(value & ~kFunctionLedBracket);
  if (CallSdk(fnDLLQX_Write_Register_ById, static_cast<uint16_t>(HIDREG_FUNCTION), value,
              static_cast<uint8_t>(0)) != 0 &&
      writeFailLine != nullptr) {
    LEDDebugLine(L"%s", writeFailLine);
  }
}

int LEDWriteByte(uint8_t slave, uint8_t reg, uint8_t data, int timeOut, uint8_t reportId, int pauseMs,
                 const wchar_t* failLine) {
  const uint8_t byte = data;
  return LEDCommand([&] { return CallSdk(fnDLLQX_Write_I2C_ById, slave, reg, &byte, 1, timeOut, reportId); },
                    pauseMs, failLine);
}

}  // namespace ledproto

namespace ringled {

int fnDLLQX_SetOutputReport() {
  const uint8_t report[5] = {0, 0, 0, 0, 0};
  const int ret = ledproto::CallSdk(::fnDLLQX_SetOutputReport, report, 5);
  if (ret != 0) {
    ledproto::LEDDebugLine(L"[fnDLLQX_SetOutputReport][1] ret = %d", ret);
  } else {
    ledproto::LEDDebugLine(L"[fnDLLQX_SetOutputReport][2] ret = %d", ret);
  }
  return ret;
}

}  // namespace ringled
