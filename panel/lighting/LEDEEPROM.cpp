// The LED controller's memory: the built-in image, the readers, the image
// regrouped into _EEPROM_Init_Data and turned into the controller's
// parameters, the start effect and the save command.
#include <algorithm>
#include <array>
#include <cstring>

#include "panel/device/SdkBinding.h"
#include "panel/lighting/LEDProtocol.h"
#include "panel/lighting/RingLED.h"

using namespace ledproto;

namespace {

struct Triple {
  uint8_t red, green, blue;
};

constexpr Triple kSetTriples[7] = {{0xFF, 0x00, 0x00}, {0xFF, 0x32, 0x00}, {0xE4, 0x6E, 0x00}, {0x64, 0xFF, 0x00},
                                   {0x45, 0xFF, 0x78}, {0x45, 0xB4, 0xFF}, {0xFF, 0x00, 0xAA}};
constexpr Triple kSingleTriple = {0xFF, 0x14, 0x00};
constexpr Triple kRingTriples[11] = {{0xFF, 0x00, 0x00}, {0xFF, 0x32, 0x00}, {0xE4, 0x6E, 0x00}, {0xC8, 0xC8, 0x00},
                                     {0x64, 0xFF, 0x1E}, {0x45, 0xFF, 0x78}, {0x45, 0xB4, 0xFF}, {0xA0, 0x00, 0xE6},
                                     {0xFF, 0x00, 0xA0}, {0xFF, 0x00, 0x50}, {0xFF, 0x00, 0x50}};

// The built-in image: every byte holds its own address, except the colours.
const std::array<uint8_t, 256>& BuiltInEEPROM() {
  static const std::array<uint8_t, 256> image = [] {
    std::array<uint8_t, 256> bytes{};
    for (int a = 0; a < 256; ++a) bytes[a] = static_cast<uint8_t>(a);
    auto put = [&bytes](int base, const Triple& t) {
      bytes[base] = t.red;
      bytes[base + 1] = t.green;
      bytes[base + 2] = t.blue;
    };
    for (int i = 0; i < 7; ++i) {
      put(kMultiBreatheRegisters[i], kSetTriples[i]);
      put(kRainbowRegisters[i], kSetTriples[i]);
    }
    put(kRegSingleColour, kSingleTriple);
    put(kRegBlinkColour, kSingleTriple);
    put(kRegBreatheColour, kSingleTriple);
    for (int i = 0; i < 11; ++i) put(kRingRegisters[i], kRingTriples[i]);
    return bytes;
  }();
  return image;
}

// The triples of a colour set, in order, from the image.
void CopyTriples(const uint8_t* image, const uint8_t* bases, int count, uint8_t* out) {
  for (int i = 0; i < count; ++i) std::memcpy(out + 3 * i, image + bases[i], 3);
}

}  // namespace

int CRingLED::ReadEEPROMData_ByAddress(int address, uint8_t& byte) {
  resetTransport();
  SetHIDRegFunctionBIT(1);
  int result = 0;
  if (LEDWriteByte(MicroAddress, kRegEEPROMPointer, static_cast<uint8_t>(address), TimeOut, ReportId,
                   m_nDelayTime, nullptr) != 0) {
    // The pointer is still at the previous address: a read now would give
    // that address's byte.
    result = 1;
  } else {
    uint8_t value = 0;
    if (LEDCommand([&] { return CallSdk(fnDLLQX_Read_I2C_ById, MicroAddress, kRegEEPROMPointer, &value, 1,
                                        TimeOut, ReportId); },
                   m_nDelayTime, nullptr) == 0) {
      byte = value;
    } else {
      result = 2;
    }
  }
  SetHIDRegFunctionBIT(0);
  return result;
}

void CRingLED::readBytes(int first, int count) {
  for (int a = first; a < first + count; ++a) ReadEEPROMData_ByAddress(a, m_btEEPROM[a]);
}

void CRingLED::ReadMultiBreatheColorsFromEEPROM() {
  SetHIDRegFunctionBIT(1);
  for (uint8_t base : kMultiBreatheRegisters) readBytes(base, 3);
  SetHIDRegFunctionBIT(0);
}

void CRingLED::ReadRainbowColorsFromEEPROM() {
  SetHIDRegFunctionBIT(1);
  for (uint8_t base : kRainbowRegisters) readBytes(base, 3);
  SetHIDRegFunctionBIT(0);
}

void CRingLED::ReadSingleColorsFromEEPROM() {
  SetHIDRegFunctionBIT(1);
  readBytes(kRegSingleColour, 9);
  SetHIDRegFunctionBIT(0);
}

void CRingLED::ReadRingColorsFromEEPROM() {
  SetHIDRegFunctionBIT(1);
  for (uint8_t base : kRingRegisters) readBytes(base, 3);
  SetHIDRegFunctionBIT(0);
}

void CRingLED::ReadEffectSpeedsFromEEPROM() {
  SetHIDRegFunctionBIT(1);
  readBytes(kRegCurrentEffect, 7);  // 0xA1-0xA7
  readBytes(kRegRingSpeed, 1);
  SetHIDRegFunctionBIT(0);
}

void CRingLED::ReadStartEffectFromEEPROM() {
  SetHIDRegFunctionBIT(1);
  readBytes(kRegStartEffect, 1);
  SetHIDRegFunctionBIT(0);
}

void CRingLED::ReadFromEEPROM(int flag) {
  const auto& image = BuiltInEEPROM();
  std::copy(image.begin(), image.end(), m_btEEPROM);
  if (flag != 1) {
    LEDDebugLine(L"[CRingLED::ReadFromEEPROM][FALSE]");
    return;
  }
  LEDDebugLine(L"[CRingLED::ReadFromEEPROM][TRUE]");
  ReadMultiBreatheColorsFromEEPROM();
  ReadRainbowColorsFromEEPROM();
  ReadSingleColorsFromEEPROM();
  ReadRingColorsFromEEPROM();
  ReadEffectSpeedsFromEEPROM();
  ReadStartEffectFromEEPROM();
}

void CRingLED::ConvertEEPROMToStruct() {
  _EEPROM_Init_Data& d = m_struEEPROMInitData;
  const uint8_t* e = m_btEEPROM;
  CopyTriples(e, kMultiBreatheRegisters, 7, d.btMultiBreatheRGB);
  CopyTriples(e, kRainbowRegisters, 7, d.btRainbowRGB);
  std::memcpy(d.btSingleRGB, e + kRegSingleColour, 3);
  std::memcpy(d.btBlinkRGB, e + kRegBlinkColour, 3);
  std::memcpy(d.btBreatheRGB, e + kRegBreatheColour, 3);
  CopyTriples(e, kRingRegisters, 11, d.btRingRGB);
  d.btEffectRegister = e[kRegCurrentEffect];
  d.btRegisterA2 = e[kRegA2];
  d.btBlinkSpeed = e[kRegBlinkSpeed];
  d.btBreatheSpeed = e[kRegBreatheSpeed];
  d.btRainbowSpeed = e[kRegRainbowSpeed];
  d.btMultiBreatheSpeed = e[kRegMultiBreatheSpeed];
  d.btSingleRandomSpeed = e[kRegSingleRandomSpeed];
  d.btRingSpeed = e[kRegRingSpeed];
  d.btStartEffect = e[kRegStartEffect];
  d.btCurrentEffect = e[kRegCurrentEffect];
  LEDDebugLine(L"m_struEEPROMInitData.btStartEffect  = %d", d.btStartEffect);
  LEDDebugLine(L"m_struEEPROMInitData.btCurrentEffect  = %d", d.btCurrentEffect);
}

void CRingLED::ConvertByteDataToRGB(int red, int green, int blue, int& out) const {
  out = blue * 65536 + green * 256 + red;
}

void CRingLED::ConvertStructToParameter() {
  const _EEPROM_Init_Data& d = m_struEEPROMInitData;
  auto triple = [this](const uint8_t* t) {
    int colour = 0;
    ConvertByteDataToRGB(t[0], t[1], t[2], colour);
    return colour;
  };
  for (int i = 0; i < 7; ++i) {
    m_clrMultiBreathe[i] = triple(d.btMultiBreatheRGB + 3 * i);
    m_clrRainbow[i] = triple(d.btRainbowRGB + 3 * i);
  }
  m_clrSingle = triple(d.btSingleRGB);
  m_clrBlink = triple(d.btBlinkRGB);
  m_clrBreathe = triple(d.btBreatheRGB);
  for (int i = 0; i < 11; ++i) m_clrRing[i] = triple(d.btRingRGB + 3 * i);
  m_nBlinkSpeed = d.btBlinkSpeed;
  m_nBreatheSpeed = d.btBreatheSpeed;
  m_nRainbowSpeed = d.btRainbowSpeed;
  m_nMultiBreatheSpeed = d.btMultiBreatheSpeed;
  m_nSingleRandomSpeed = d.btSingleRandomSpeed;
  m_nRingSpeed = d.btRingSpeed;
  int type = m_btStartEffectType;
  if (EffectOfStartCode(d.btStartEffect, type)) m_btStartEffectType = static_cast<uint8_t>(type);
  EffectOfCurrentValue(d.btEffectRegister, m_nEEPROMCurrentEffect);
}

void CRingLED::ConvertEEPROMToParameter() {
  ConvertEEPROMToStruct();
  ConvertStructToParameter();
}

void CRingLED::LoadFromEEPROM(int flag) {
  {
    // The speeds now come from the device's memory, as the page then shows
    // them. A speed still waiting for the worker was set against what ran
    // before and is not sent; one the worker is sending lands (and is noted)
    // first: noted after this, it would stand for a register the device has
    // since loaded from its memory again. No speed command then falls among
    // the load's reads.
    std::unique_lock<std::mutex> lock(m_lockSpeed);
    m_speedEdit = SpeedEdit();
    waitSpeedSends(lock);
    std::fill(std::begin(m_nSentSpeed), std::end(m_nSentSpeed), -1);
  }
  std::fill(std::begin(m_btEEPROM), std::end(m_btEEPROM), 0);
  ReadFromEEPROM(flag);
  ConvertEEPROMToParameter();
}

void CRingLED::LoadStartEffectFromEEPROM() {
  ReadStartEffectFromEEPROM();
  ConvertEEPROMToParameter();
}

void CRingLED::WriteSTARTEffectToEEPROM(int type) {
  resetTransport();
  m_btData = static_cast<uint8_t>(StartCodeOfEffect(type));
  SetHIDRegFunctionBIT(1);
  LEDWriteByte(MicroAddress, kRegStartEffect, m_btData, TimeOut, ReportId, m_nDelayTime,
               L"[CRingLED::WriteSTARTEffectToEEPROM][DebugNewWriteI2C] ret != 0");
  SetHIDRegFunctionBIT(0);
}

void CRingLED::SaveSpeedEdit() {
  // The speed the user set is what gets stored: one the worker has already
  // taken lands first, then one still waiting for the worker's settling time
  // goes out after it, so the newest lands last; both before the store.
  sendPendingSpeed();
  std::unique_lock<std::mutex> lock(m_lockSpeed);
  waitSpeedSends(lock);
  // What the device stores is what the effects keep, the current effect or
  // one left since.
  for (int type = 0; type <= kEffectRing; ++type) {
    if (m_nSentSpeed[type] < 0) continue;
    if (int* member = speedMember(type)) *member = m_nSentSpeed[type];
    m_nSentSpeed[type] = -1;
  }
  m_speedEdit = SpeedEdit();
}

void CRingLED::SaveEEPROM() {
  resetTransport();
  SaveSpeedEdit();
  SetHIDRegFunctionBIT(1);
  m_btData = 1;
  LEDWriteByte(MicroAddress, kRegStore, m_btData, TimeOut, ReportId, m_nDelayTime, nullptr);
  ClearExectItemVector();
  SetHIDRegFunctionBIT(0);
}
