// The ring-LED controller: effect selection, colours, speeds, the queue of
// effect records and the conversions.
#include "panel/lighting/RingLED.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "panel/device/SdkBinding.h"
#include "panel/lighting/LEDPalette.h"
#include "panel/lighting/LEDProtocol.h"

using namespace ledproto;

namespace {

// Start-up colours for InitParameters, which copies this one table into both the rainbow and the
// multi-breathe set.
const int kRainbowColours[7] = {0x0000FF, 0x0087FF, 0x00FFDF, 0x00FF00, 0xFDFF00, 0xFF6400, 0xFF00FB};
const int kRingColours[11] = {0x0000FF, 0x0087FF, 0x00FFDF, 0x00FF50, 0x5FFF00, 0xFDFF00,
                              0xFF6400, 0xFF006A, 0xFF00FB, 0x7900FF, 0x7900FF};

// Default palette positions (1-based) restored by EffectSetting_SetDefault.
constexpr int kDefaultSinglePosition = 7;
// Shared by the rainbow and multi-breathe defaults. The positions count from 1, so the first
// entry, 6, reads g_DisplayColour[5].
constexpr int kDefaultSetPositions[7] = {6, 8, 10, 13, 16, 18, 3};
constexpr int kDefaultRingPositions[11] = {6, 8, 10, 12, 14, 16, 18, 1, 3, 5, 5};

// Position must be at least 1, since 1 is taken off to get the index.
int DefaultColour(int position) { return g_DisplayColour[position - 1].load(std::memory_order_relaxed); }

// A colour count of the main window's table, limited to the registers there are.
int LimitedCount(int count, int available) { return count < 0 ? 0 : std::min(count, available); }

// Builds, for example, "[CRingLED][EffectSetting_RingMode]fnDLLQX_Write_I2C_ById (fail.)". Callers
// keep the string in a local so that its c_str() stays valid through the retry.
std::wstring FailLine(const wchar_t* method, const wchar_t* entryPoint) {
  return std::wstring(L"[CRingLED][") + method + L"]fn" + entryPoint + L" (fail.)";
}

}  // namespace

// Copies of the handles of the controller made last. The controller keeps ownership and closes
// them, so users of these copies must not.
HANDLE g_hRingLEDEvent = nullptr;
HANDLE g_hRingLEDThread = nullptr;

CRingLED::CRingLED() {
  // Both events are made before the thread, because workerLoop copies their handles once on entry.
  // The wake event is auto-reset, so one wait consumes a wake; the stop event is manual-reset, so
  // it stays set for whichever of the worker's two waits comes next.
  m_hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_hRingLEDEvent = m_hEvent;
  m_hThread = CreateThread(nullptr, 0, &CRingLED::LEDCommandThreadRing2, this, 0, &m_dwWorkerId);
  g_hRingLEDThread = m_hThread;
  InitParameters();
}

// The order matters: the unsent speed is dropped, the worker is told to stop and waited for, and
// the events it waits on are closed after it has ended. A send already under way is allowed to
// finish.
CRingLED::~CRingLED() {
  dropSpeedEdit();  // like shut-down, an unsent speed is not sent any more
  if (m_hStop != nullptr) SetEvent(m_hStop);
  if (m_hThread != nullptr) {
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
  }
  if (m_hStop != nullptr) CloseHandle(m_hStop);
  if (m_hEvent != nullptr) CloseHandle(m_hEvent);
  // Cleared just when they still hold this controller's handles, so a controller made later keeps
  // the ones it published.
  if (g_hRingLEDThread == m_hThread) g_hRingLEDThread = nullptr;
  if (g_hRingLEDEvent == m_hEvent) g_hRingLEDEvent = nullptr;
  ClearExectItemVector();
}

// Sets the members and sends nothing to the device. The speeds are device speeds, not slider
// values; ConvertSpeedValueToSlider is needed before they are shown on a slider.
void CRingLED::InitParameters() {
  m_clrSingle = m_clrBlink = m_clrBreathe = 0x0056FF;
  std::copy(std::begin(kRainbowColours), std::end(kRainbowColours), m_clrRainbow);
  std::copy(std::begin(kRainbowColours), std::end(kRainbowColours), m_clrMultiBreathe);
  std::copy(std::begin(kRingColours), std::end(kRingColours), m_clrRing);
  m_nBlinkSpeed = 163;
  m_nBreatheSpeed = 183;
  m_nRainbowSpeed = 64;
  m_nMultiBreatheSpeed = 58;
  m_nSingleRandomSpeed = 0;
  m_nRingSpeed = 81;
  m_nEEPROMCurrentEffect = 8;
  m_btStartEffectType = 8;
}

// ---------------------------------------------------------------- helpers

int* CRingLED::speedMember(int type) {
  // Returns null for off, single colour and unknown types, which have no speed; callers use that
  // as their test for whether an effect has one.
  switch (type) {
    case kEffectBlink: return &m_nBlinkSpeed;
    case kEffectBreathe: return &m_nBreatheSpeed;
    case kEffectRainbow: return &m_nRainbowSpeed;
    case kEffectMultiBreathe: return &m_nMultiBreatheSpeed;
    case kEffectSingleRandom: return &m_nSingleRandomSpeed;
    case kEffectRing: return &m_nRingSpeed;
    default: return nullptr;
  }
}

// Needs room for 11 values. Slots that the effect does not use stay -1: a blink record has its
// colour in slot 0 and -1 in the other ten. Single random has no set of its own and uses the
// multi-breathe colours.
void CRingLED::recordColours(int type, int* colours) const {
  std::fill(colours, colours + 11, -1);
  switch (type) {
    case kEffectSingle: colours[0] = m_clrSingle; break;
    case kEffectBlink: colours[0] = m_clrBlink; break;
    case kEffectBreathe: colours[0] = m_clrBreathe; break;
    case kEffectRainbow: std::copy(m_clrRainbow, m_clrRainbow + 11, colours); break;
    case kEffectMultiBreathe:
    case kEffectSingleRandom: std::copy(m_clrMultiBreathe, m_clrMultiBreathe + 11, colours); break;
    case kEffectRing: std::copy(m_clrRing, m_clrRing + 11, colours); break;
    default: break;
  }
}

void CRingLED::resetTransport() {
  m_nDelayTime = kDelayTime;
  TimeOut = kTimeOut;
}

// Selects an effect and its speed with one SDK command. ChangeCurEffect comes first, so that a
// waiting speed of another effect is dropped and a speed send under way finishes before this
// command goes out.
void CRingLED::sendMode(int type, int speed, const wchar_t* method) {
  ChangeCurEffect(type);
  resetTransport();
  const uint8_t speedByte = static_cast<uint8_t>(speed);
  const std::wstring failLine = FailLine(method, L"DLLQX_SetRGB_Mode_ById");
  SetHIDRegFunctionBIT(1);
  // The transport flag chooses the entry point: 1 takes the by-id call with slave address and
  // report id, anything else the Ex call, which needs neither and leaves no failure line.
  if (m_bById == 1) {
    LEDCommand([&] {
      return CallSdk(fnDLLQX_SetRGB_Mode_ById, MicroAddress, static_cast<uint8_t>(m_nLEDIndex),
                     static_cast<uint8_t>(type), speedByte, TimeOut, ReportId);
    }, m_nDelayTime, failLine.c_str());
  } else {
    LEDCommand([&] {
      return CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Mode_Ex, static_cast<uint8_t>(m_nLEDIndex),
                     static_cast<uint8_t>(type), speedByte, TimeOut);
    }, m_nDelayTime, nullptr);
  }
  SetHIDRegFunctionBIT(0);
  // The command carried a speed of its own, so the speed noted as last sent for this type no
  // longer counts.
  SpeedRegisterRewritten(type);
}

// Sends one display colour through the SDK's single-colour command, after turning it into a device
// colour. The low byte is red: a device value of 0x0056FF splits into red 255, green 86 and blue
// 0.
void CRingLED::sendSingleColour(int type, int colour, const wchar_t* method) {
  resetTransport();
  const int device = LEDColorToDeviceColor(colour);
  m_btRed = static_cast<uint8_t>(device);
  m_btGreen = static_cast<uint8_t>(device >> 8);
  m_btBlue = static_cast<uint8_t>(device >> 16);
  const std::wstring failLine = FailLine(method, L"DLLQX_SetRGB_SingleColor_ById");
  SetHIDRegFunctionBIT(1);
  if (m_bById == 1) {
    LEDCommand([&] {
      return CallSdk(fnDLLQX_SetRGB_SingleColor_ById, MicroAddress, static_cast<uint8_t>(m_nLEDIndex),
                     static_cast<uint8_t>(type), m_btRed, m_btGreen, m_btBlue, TimeOut, ReportId);
    }, m_nDelayTime, failLine.c_str());
  } else {
    LEDCommand([&] {
      return CallSdk(fnDLLQX_UsbHidSlave_SetRGB_SingleColor_Ex, static_cast<uint8_t>(m_nLEDIndex),
                     static_cast<uint8_t>(type), m_btRed, m_btGreen, m_btBlue, TimeOut);
    }, m_nDelayTime, nullptr);
  }
  SetHIDRegFunctionBIT(0);
}

// Writes the speed alone, straight to the effect's register. The type must be one with a speed
// (3-8), because SpeedRegisterOfEffect gives 0 for the others. m_nCurEffect is left as it is, so a
// caller that selects rainbow or ring this way sets it itself, as EffectSetting_SetCurEffect does.
void CRingLED::writeSpeedRegister(int type, int speed, const wchar_t* method) {
  resetTransport();
  m_btData = static_cast<uint8_t>(speed);
  const std::wstring failLine = FailLine(method, L"DLLQX_Write_I2C_ById");
  SetHIDRegFunctionBIT(1);
  LEDWriteByte(MicroAddress, SpeedRegisterOfEffect(type), m_btData, TimeOut, ReportId, m_nDelayTime,
               failLine.c_str());
  SetHIDRegFunctionBIT(0);
  SpeedRegisterRewritten(type);
}

// Puts red, green and blue into three consecutive registers from base: 0x27 for the single colour
// means 0x27, 0x28 and 0x29. The caller opens and closes the register bracket and resets the
// transport values first. Each byte has its own pause and retry, so a failed byte does not hold
// back the next.
void CRingLED::writeColour(uint8_t base, int colour, const wchar_t* failLine) {
  const int device = LEDColorToDeviceColor(colour);
  m_btRed = static_cast<uint8_t>(device);
  m_btGreen = static_cast<uint8_t>(device >> 8);
  m_btBlue = static_cast<uint8_t>(device >> 16);
  const uint8_t bytes[3] = {m_btRed, m_btGreen, m_btBlue};
  for (int i = 0; i < 3; ++i) {
    m_btData = bytes[i];
    LEDWriteByte(MicroAddress, static_cast<uint8_t>(base + i), m_btData, TimeOut, ReportId, m_nDelayTime,
                 failLine);
  }
}

void CRingLED::writeColourList(const uint8_t* bases, int available, const int* colours, int count,
                               const wchar_t* failLine) {
  resetTransport();
  SetHIDRegFunctionBIT(1);
  // The count comes from a table that the main window fills, so it is clamped to the register
  // list: 9 colours for 7 registers writes 7, and a negative count writes none.
  const int n = LimitedCount(count, available);
  for (int i = 0; i < n; ++i) {
    m_nColorIndex = i + 1;
    writeColour(bases[i], colours[i], failLine);
  }
  SetHIDRegFunctionBIT(0);
}

// ---------------------------------------------------------------- effect selection

void CRingLED::SetEffectMode(int type) {
  // Rainbow and ring go through their speed registers, since writing those selects the effect; the
  // other types use the mode command. An unknown type sends nothing.
  switch (type) {
    case kEffectOff: EffectSetting_LEDOff(); break;
    case kEffectSingle: EffectSetting_SingleColorMode(); break;
    case kEffectBlink: EffectSetting_BlinkingMode(); break;
    case kEffectBreathe: EffectSetting_BreatheMode(); break;
    case kEffectRainbow: EffectSetting_RainbowModeNew(); break;
    case kEffectMultiBreathe: EffectSetting_MultiBreatheMode(); break;
    case kEffectSingleRandom: EffectSetting_SingleRandomMode(); break;
    case kEffectRing: EffectSetting_RingMode(); break;
    default: break;
  }
}

void CRingLED::EffectSetting_LEDOff() { sendMode(kEffectOff, 1, L"EffectSetting_LEDOff"); }

void CRingLED::EffectSetting_SingleColorMode() {
  m_btData = 0;
  sendMode(kEffectSingle, 0, L"EffectSetting_SingleColorMode");
}

// m_nCurSpeed follows the chosen effect, because EffectSetting_SetCurEffect derives the slider
// value of its record from it.
void CRingLED::EffectSetting_BlinkingMode() {
  m_nCurSpeed = m_nBlinkSpeed;
  sendMode(kEffectBlink, m_nBlinkSpeed, L"EffectSetting_BlinkingMode");
}

void CRingLED::EffectSetting_BreatheMode() {
  m_nCurSpeed = m_nBreatheSpeed;
  sendMode(kEffectBreathe, m_nBreatheSpeed, L"EffectSetting_BreatheMode");
}

void CRingLED::EffectSetting_MultiBreatheMode() {
  m_nCurSpeed = m_nMultiBreatheSpeed;
  sendMode(kEffectMultiBreathe, m_nMultiBreatheSpeed, L"EffectSetting_MultiBreatheMode");
}

void CRingLED::EffectSetting_SingleRandomMode() {
  m_nCurSpeed = m_nSingleRandomSpeed;
  sendMode(kEffectSingleRandom, m_nSingleRandomSpeed, L"EffectSetting_SingleRandomMode");
}

// This and the other methods that call writeSpeedRegister refresh a stored speed without the mode
// command, which lets defaults and taken-back edits be written without changing m_nCurEffect.
void CRingLED::EffectSetting_BlinkingModeNew() {
  m_nCurSpeed = m_nBlinkSpeed;
  writeSpeedRegister(kEffectBlink, m_nBlinkSpeed, L"EffectSetting_BlinkingModeNew");
}

void CRingLED::EffectSetting_BreatheModeNew() {
  m_nCurSpeed = m_nBreatheSpeed;
  writeSpeedRegister(kEffectBreathe, m_nBreatheSpeed, L"EffectSetting_BreatheModeNew");
}

void CRingLED::EffectSetting_RainbowModeNew() {
  m_nCurSpeed = m_nRainbowSpeed;
  writeSpeedRegister(kEffectRainbow, m_nRainbowSpeed, L"EffectSetting_RainbowModeNew");
}

void CRingLED::EffectSetting_MultiBreatheModeNew() {
  m_nCurSpeed = m_nMultiBreatheSpeed;
  writeSpeedRegister(kEffectMultiBreathe, m_nMultiBreatheSpeed, L"EffectSetting_MultiBreatheModeNew");
}

void CRingLED::EffectSetting_SingleRandomModeNew() {
  writeSpeedRegister(kEffectSingleRandom, m_nSingleRandomSpeed, L"EffectSetting_SingleRandomModeNew");
}

void CRingLED::EffectSetting_RingMode() {
  m_nCurSpeed = m_nRingSpeed;
  writeSpeedRegister(kEffectRing, m_nRingSpeed, L"EffectSetting_RingMode");
}

// ---------------------------------------------------------------- colours

void CRingLED::EffectSetting_SingleColorColor() {
  sendSingleColour(kEffectSingle, m_clrSingle, L"EffectSetting_SingleColorColor");
}

void CRingLED::EffectSetting_BlinkColor() {
  m_nCurSpeed = m_nBlinkSpeed;
  sendSingleColour(kEffectBlink, m_clrBlink, L"EffectSetting_BlinkColor");
}

void CRingLED::EffectSetting_BreatheColor() {
  m_nCurSpeed = m_nBreatheSpeed;
  sendSingleColour(kEffectBreathe, m_clrBreathe, L"EffectSetting_BreatheColor");
}

// Sends the seven multi-breathe colours, which single random shares, by colour number (1-7)
// instead of by register. One bracket spans all seven commands, and each has its own retry.
void CRingLED::EffectSetting_SingleRandomColor() {
  resetTransport();
  const std::wstring failLine = FailLine(L"EffectSetting_SingleRandomColor", L"DLLQX_SetRGB_Color_ById");
  SetHIDRegFunctionBIT(1);
  for (int number = 1; number <= 7; ++number) {
    m_nColorIndex = number;
    const int device = LEDColorToDeviceColor(m_clrMultiBreathe[number - 1]);
    m_btRed = static_cast<uint8_t>(device);
    m_btGreen = static_cast<uint8_t>(device >> 8);
    m_btBlue = static_cast<uint8_t>(device >> 16);
    if (m_bById == 1) {
      LEDCommand([&] {
        return CallSdk(fnDLLQX_SetRGB_Color_ById, MicroAddress, static_cast<uint8_t>(m_nLEDIndex),
                       static_cast<uint8_t>(number), m_btRed, m_btGreen, m_btBlue, TimeOut, ReportId);
      }, m_nDelayTime, failLine.c_str());
    } else {
      LEDCommand([&] {
        return CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Color_Ex, static_cast<uint8_t>(m_nLEDIndex),
                       static_cast<uint8_t>(number), m_btRed, m_btGreen, m_btBlue, TimeOut);
      }, m_nDelayTime, nullptr);
    }
  }
  SetHIDRegFunctionBIT(0);
}

// Writes the colour registers directly, whereas EffectSetting_SingleColorColor uses the SDK's
// colour command and the transport flag. The blink and breathe pairs below differ in the same way.
void CRingLED::EffectSetting_SingleColorColorNew() {
  resetTransport();
  SetHIDRegFunctionBIT(1);
  writeColour(kRegSingleColour, m_clrSingle, nullptr);
  SetHIDRegFunctionBIT(0);
}

void CRingLED::EffectSetting_BlinkColorNew() {
  resetTransport();
  SetHIDRegFunctionBIT(1);
  writeColour(kRegBlinkColour, m_clrBlink, nullptr);
  SetHIDRegFunctionBIT(0);
}

void CRingLED::EffectSetting_BreatheColorNew() {
  resetTransport();
  SetHIDRegFunctionBIT(1);
  writeColour(kRegBreatheColour, m_clrBreathe, nullptr);
  SetHIDRegFunctionBIT(0);
}

// How many colours go out depends on m_nColorCount, which RefreshLEDPreview sets to 7 for this
// effect; a count of 0 opens and closes the bracket without writing a colour.
void CRingLED::EffectSetting_RainbowColorNew() {
  writeColourList(kRainbowRegisters, 7, m_clrRainbow, m_nColorCount[kEffectRainbow], nullptr);
}

void CRingLED::EffectSetting_MultiBreatheColor() {
  writeColourList(kMultiBreatheRegisters, 7, m_clrMultiBreathe, m_nColorCount[kEffectMultiBreathe], nullptr);
}

void CRingLED::EffectSetting_RingColor() {
  writeColourList(kRingRegisters, 11, m_clrRing, m_nColorCount[kEffectRing],
                  L"[CRingLED::EffectSetting_RingColor][fnDLLQX_Write_I2C_ById] ret != 0");
}

// ---------------------------------------------------------------- edits and the queue

void CRingLED::MakeExectItem(int type, int speed, int reserved, const int* colours, _Execute_Effect_Param& record) {
  record.nEffectType = type;
  record.nSpeed = speed;
  record.nReserved = reserved;
  std::fill(std::begin(record.clrColors), std::end(record.clrColors), -1);
  // Without colours the record keeps -1 in all its slots, and so does an off record.
  if (colours == nullptr) return;
  // Types 2-4 read one colour, while types 5-8 read 11 values, so a caller passing a set must
  // supply the full 11 even where the effect shows seven.
  if (type >= kEffectSingle && type <= kEffectBreathe) {
    record.clrColors[0] = colours[0];
  } else if (type >= kEffectRainbow && type <= kEffectRing) {
    std::copy(colours, colours + 11, record.clrColors);
  }
}

// Switches to an effect. With replay 1 it first takes back the edits made to the effect being
// left, with applyMode 1 it sends the new effect to the device, and it ends by starting the queue
// afresh with one record of the state now reached.
void CRingLED::EffectSetting_SetCurEffect(int /*prevType*/, int type, int applyMode, int replay) {
  dropSpeedEdit();  // a speed set for the effect left behind is not sent to this one
  ChangeCurEffect(type);
  if (int* speed = speedMember(type)) m_nCurSpeed = *speed;
  // This method leaves one record behind as the starting point, so more than one means that edits
  // followed it.
  const bool edits = m_vecExectItem.size() > 1;
  if (replay == 1 && edits) {
    RecoverEffectData1();
    // Taking back the earlier effect's speed set the speed being shown to it.
    if (int* speed = speedMember(type)) m_nCurSpeed = *speed;
  }
  // Stands between the two recovery steps because a rainbow or ring speed write selects its effect
  // again: the old speed has to go out before the new effect is selected. The old colours follow
  // afterwards.
  if (applyMode == 1) SetEffectMode(m_nCurEffect);
  if (replay == 1 && edits) RecoverEffectData2();

  // The record holds a slider value, which RecoverEffectData1 turns back into a device speed. Off
  // and single colour have no speed and record 0.
  const int speed = type >= kEffectBlink ? ConvertSpeedValueToSlider(m_nCurSpeed) : 0;
  int colours[11];
  recordColours(type, colours);
  _Execute_Effect_Param record;
  MakeExectItem(type, speed, 0, colours, record);
  // Cleared after RecoverEffectData2, which still reads the first record of the old queue.
  ClearExectItemVector();
  AddExectItem(record);
}

// Takes the speed of the first queued record back into its member and writes it to the device. The
// speed edit is dropped first, as the worker could otherwise send it over the restored value.
// Effects without a speed write nothing, and an empty queue ends the method at once.
void CRingLED::RecoverEffectData1() {
  if (m_vecExectItem.empty()) return;
  const _Execute_Effect_Param first = m_vecExectItem.front();
  dropSpeedEdit();
  SetHIDRegFunctionBIT(1);
  if (int* speed = speedMember(first.nEffectType)) {
    *speed = ConvertLimitSpeedValue(first.nSpeed);
    switch (first.nEffectType) {
      case kEffectBlink: EffectSetting_BlinkingModeNew(); break;
      case kEffectBreathe: EffectSetting_BreatheModeNew(); break;
      case kEffectRainbow: EffectSetting_RainbowModeNew(); break;
      case kEffectMultiBreathe: EffectSetting_MultiBreatheModeNew(); break;
      case kEffectSingleRandom: EffectSetting_SingleRandomModeNew(); break;
      case kEffectRing: EffectSetting_RingMode(); break;
      default: break;
    }
  }
  SetHIDRegFunctionBIT(0);
}

// Puts the first record's colours back into the members and sends them, leaving the speed to
// RecoverEffectData1. The New variants are used for the single-colour effects, so the registers
// change without a command that names an effect type.
void CRingLED::RecoverEffectData2() {
  if (m_vecExectItem.empty()) return;
  const _Execute_Effect_Param first = m_vecExectItem.front();
  const int* colours = first.clrColors;
  switch (first.nEffectType) {
    case kEffectSingle:
      m_clrSingle = colours[0];
      EffectSetting_SingleColorColorNew();
      break;
    case kEffectBlink:
      m_clrBlink = colours[0];
      EffectSetting_BlinkColorNew();
      break;
    case kEffectBreathe:
      m_clrBreathe = colours[0];
      EffectSetting_BreatheColorNew();
      break;
    case kEffectRainbow:
      std::copy(colours, colours + 11, m_clrRainbow);
      EffectSetting_RainbowColorNew();
      break;
    case kEffectMultiBreathe:
      std::copy(colours, colours + 11, m_clrMultiBreathe);
      EffectSetting_MultiBreatheColor();
      break;
    case kEffectSingleRandom:
      // The restored colours land in the multi-breathe set, because single random has none of its
      // own, but they are sent by colour number.
      std::copy(colours, colours + 11, m_clrMultiBreathe);
      EffectSetting_SingleRandomColor();
      break;
    case kEffectRing:
      std::copy(colours, colours + 11, m_clrRing);
      EffectSetting_RingColor();
      break;
    default: break;
  }
}

// Changes one colour, sends it and queues a record of the edit. LED numbers count from 1: number 3
// of the ring is m_clrRing[2]. A number outside the effect's range matches no branch, so no stored
// colour changes and none is sent.
void CRingLED::EffectSetting_SetColor(int type, int ledNumber, int colour) {
  if (type == kEffectOff) return;
  SetHIDRegFunctionBIT(1);
  int colours[11];
  std::fill(colours, colours + 11, -1);
  int speed = 0;
  // Copies the set for the record before changing it, so the record shows the colours from before
  // this edit. The send method then writes the set again, not just the changed colour.
  auto editSet = [&](int* set, int speedValue, void (CRingLED::*send)()) {
    std::copy(set, set + 11, colours);
    set[ledNumber - 1] = colour;
    speed = speedValue;
    (this->*send)();
  };
  if (type == kEffectSingle && ledNumber == 1) {
    m_clrSingle = colour;
    colours[0] = colour;
    EffectSetting_SingleColorColor();
  } else if (type == kEffectBlink && ledNumber == 1) {
    colours[0] = m_clrBlink;
    m_clrBlink = colour;
    speed = m_nBlinkSpeed;
    EffectSetting_BlinkColor();
  } else if (type == kEffectBreathe && ledNumber == 1) {
    colours[0] = m_clrBreathe;
    m_clrBreathe = colour;
    speed = m_nBreatheSpeed;
    EffectSetting_BreatheColor();
  } else if (type == kEffectRainbow && ledNumber >= 1 && ledNumber <= 7) {
    editSet(m_clrRainbow, m_nRainbowSpeed, &CRingLED::EffectSetting_RainbowColorNew);
  } else if (type == kEffectMultiBreathe && ledNumber >= 1 && ledNumber <= 7) {
    editSet(m_clrMultiBreathe, m_nMultiBreatheSpeed, &CRingLED::EffectSetting_MultiBreatheColor);
  } else if (type == kEffectSingleRandom && ledNumber >= 1 && ledNumber <= 7) {
    editSet(m_clrMultiBreathe, m_nSingleRandomSpeed, &CRingLED::EffectSetting_SingleRandomColor);
  } else if (type == kEffectRing && ledNumber >= 1 && ledNumber <= 11) {
    editSet(m_clrRing, m_nRingSpeed, &CRingLED::EffectSetting_RingColor);
  }
  SetHIDRegFunctionBIT(0);
  // Keeps a waiting speed when the edited effect is the one it was set for, and drops it when it
  // belongs to another.
  ChangeCurEffect(type);
  _Execute_Effect_Param record;
  MakeExectItem(type, speed, 0, colours, record);
  AddExectItem(record);
}

// Stores and queues the new speed but leaves the sending to the worker, so the caller does not
// wait for the device. Slider values 1-255 become device speeds 21-255.
void CRingLED::EffectSetting_SetSpeed(int sliderValue) {
  m_nCurSpeed = ConvertLimitSpeedValue(sliderValue);
  int colours[11];
  recordColours(m_nCurEffect, colours);
  _Execute_Effect_Param record;
  MakeExectItem(m_nCurEffect, m_nCurSpeed, 0, colours, record);
  AddExectItem(record);
  {
    // Effect, speed and flag change under one lock, so the worker cannot pair a new speed with an
    // old effect. A speed not yet taken is simply replaced, which means that the newest one is
    // sent.
    std::lock_guard<std::mutex> lock(m_lockSpeed);
    m_speedEdit.effect = m_nCurEffect;
    m_speedEdit.speed = m_nCurSpeed;
    m_speedEdit.pending = true;
  }
  // Set after the edit is stored and the lock released, so the woken worker finds the edit in
  // place.
  if (m_hEvent != nullptr) SetEvent(m_hEvent);
}

// Restores an effect's palette colours and default speed and writes both to the device. Any
// waiting speed is dropped first, since the worker would otherwise send it over the default.
void CRingLED::EffectSetting_SetDefault(int type) {
  dropSpeedEdit();
  switch (type) {
    case kEffectSingle:
      m_clrSingle = DefaultColour(kDefaultSinglePosition);
      EffectSetting_SingleColorColorNew();
      break;
    case kEffectBlink:
      m_clrBlink = DefaultColour(kDefaultSinglePosition);
      m_nBlinkSpeed = m_nDefaultBlinkSpeed;
      EffectSetting_BlinkColorNew();
      EffectSetting_BlinkingModeNew();
      break;
    case kEffectBreathe:
      m_clrBreathe = DefaultColour(kDefaultSinglePosition);
      m_nBreatheSpeed = m_nDefaultBreatheSpeed;
      EffectSetting_BreatheColorNew();
      EffectSetting_BreatheModeNew();
      break;
    case kEffectMultiBreathe:
      for (int i = 0; i < 7; ++i) m_clrMultiBreathe[i] = DefaultColour(kDefaultSetPositions[i]);
      m_nMultiBreatheSpeed = m_nDefaultMultiBreatheSpeed;
      EffectSetting_MultiBreatheColor();
      EffectSetting_MultiBreatheModeNew();
      break;
    case kEffectRainbow:
      for (int i = 0; i < 7; ++i) m_clrRainbow[i] = DefaultColour(kDefaultSetPositions[i]);
      m_nRainbowSpeed = m_nDefaultRainbowSpeed;
      // Colours go before the speed, because the speed write selects the rainbow effect, which
      // then finds its colours already written. The ring case below keeps the same order.
      EffectSetting_RainbowColorNew();
      EffectSetting_RainbowModeNew();
      break;
    case kEffectRing:
      for (int i = 0; i < 11; ++i) m_clrRing[i] = DefaultColour(kDefaultRingPositions[i]);
      m_nRingSpeed = m_nDefaultRingSpeed;
      EffectSetting_RingColor();
      EffectSetting_RingMode();
      break;
    default: break;  // off and single random have no defaults
  }
  // With the queue empty, a later effect change has no earlier edit to take back over these
  // defaults.
  ClearExectItemVector();
}

// ---------------------------------------------------------------- conversions and protocol

int CRingLED::LEDColorToDeviceColor(int colour) const { return PaletteDisplayToDevice(colour); }

int CRingLED::DeviceColorToLEDColor(int colour) const { return PaletteDeviceToDisplay(colour); }

int CRingLED::ConvertLimitSpeedValue(int sliderValue) const { return LimitSpeedValue(sliderValue); }

int CRingLED::ConvertSpeedValueToSlider(int speed) const { return SpeedValueToSlider(speed); }

void CRingLED::SetHIDRegFunctionBIT(int flag) {
  LEDRegisterBracket(flag, L"[LEDCommandThread] fnDLLQX_Write_Register fail 0x100, btData");
}

void CRingLED::DelayTime(int ms) { LEDPause(ms); }

// ---------------------------------------------------------------- the worker

void CRingLED::waitSpeedSends(std::unique_lock<std::mutex>& lock) {
  // The worker counts its own send in m_nSpeedSends, so waiting here on its own thread would never
  // end.
  if (GetCurrentThreadId() == m_dwWorkerId) return;
  // The wait releases the lock, which the sending thread needs to lower the count.
  m_speedSent.wait(lock, [this] { return m_nSpeedSends == 0; });
}

void CRingLED::dropSpeedEdit() {
  std::unique_lock<std::mutex> lock(m_lockSpeed);
  // The edit is cleared before the wait, so no thread can take it while this one waits for a send
  // already under way.
  m_speedEdit = SpeedEdit();
  waitSpeedSends(lock);  // one already taken lands before what follows
}

void CRingLED::ChangeCurEffect(int type) {
  {
    std::unique_lock<std::mutex> lock(m_lockSpeed);
    if (m_speedEdit.effect != type) m_speedEdit = SpeedEdit();
    // A speed the worker is writing would otherwise land after the new
    // effect's commands, and a ring or rainbow speed select its effect again.
    waitSpeedSends(lock);
  }
  m_nCurEffect = type;
}

// The range check keeps the index inside the table of types 0-8. No device speed is negative, so
// -1 cannot be mistaken for a speed that was sent.
void CRingLED::SpeedRegisterRewritten(int type) {
  if (type < 0 || type > kEffectRing) return;
  std::lock_guard<std::mutex> lock(m_lockSpeed);
  m_nSentSpeed[type] = -1;
}

// Both parts are needed: the flag is cleared as soon as a speed is taken, and from then until the
// command has finished just the count shows that work is left.
bool CRingLED::SpeedPending() {
  std::lock_guard<std::mutex> lock(m_lockSpeed);
  return m_speedEdit.pending || m_nSpeedSends > 0;
}

// Takes the waiting speed, if there is one, and sends it on the calling thread. True means that a
// speed was taken, even when both tries at sending it failed; false means that nothing was
// waiting.
bool CRingLED::sendPendingSpeed() {
  int effect = 0, speed = 0;
  {
    std::unique_lock<std::mutex> lock(m_lockSpeed);
    // One speed send at a time, the worker's and a save's alike: a speed
    // taken earlier lands before the one taken after it, so the newest is
    // the one the device keeps and the one noted.
    m_speedSent.wait(lock, [this] { return m_nSpeedSends == 0; });
    // Tested after the wait, because the edit may have been dropped or taken by another thread
    // meanwhile.
    if (!m_speedEdit.pending) return false;
    // Cleared before the send, not after it, so a speed set while this one is on its way raises
    // the flag again and is not lost.
    m_speedEdit.pending = false;
    effect = m_speedEdit.effect;
    speed = m_speedEdit.speed;
    ++m_nSpeedSends;
  }
  // Sent without the lock, so EffectSetting_SetSpeed can store a newer value during the pauses and
  // retries. The raised count keeps other speed sends and effect changes back until this one is
  // done.
  const bool landed = sendSpeedCommand(effect, speed);
  {
    std::lock_guard<std::mutex> lock(m_lockSpeed);
    --m_nSpeedSends;
    // A command that failed twice left the register as it was.
    if (landed && SpeedRegisterOfEffect(effect) != 0) m_nSentSpeed[effect] = speed;
  }
  // Wakes all waiters, as both an effect change and another speed send may be waiting for the
  // count to reach 0.
  m_speedSent.notify_all();
  return true;
}

// True when the first or the second try succeeded. A ring speed of 81 goes as one byte to register
// 0xAB; a blink speed of 163 goes as a mode command with type 3 and speed 163.
bool CRingLED::sendSpeedCommand(int effect, int speed) {
  const uint8_t data = static_cast<uint8_t>(speed);
  SetHIDRegFunctionBIT(0);
  bool landed = true;
  if (effect == kEffectRing) {
    landed = LEDWriteByte(MicroAddress, kRegRingSpeed, data, TimeOut, ReportId, m_nDelayTime,
                          L"[CRingLED][EffectSetting_RingMode]fnDLLQX_Write_I2C_ById (fail.)") == 0;
  } else {
    // Always the by-id call, whatever the transport flag says.
    auto send = [&] {
      return CallSdk(fnDLLQX_SetRGB_Mode_ById, MicroAddress, static_cast<uint8_t>(m_nLEDIndex),
                     static_cast<uint8_t>(effect), data, TimeOut, ReportId);
    };
    // Unlike LEDCommand, this pauses just between a failed try and its repeat; a first try that
    // succeeds goes on at once.
    if (send() != 0) {
      LEDDebugLine(L"[CRingLED][LEDCommandThreadRing2]fnDLLQX_SetRGB_Mode_ById (fail.)");
      LEDPause(10);
      landed = send() == 0;
    }
  }
  SetHIDRegFunctionBIT(0);
  ringled::fnDLLQX_SetOutputReport();
  return landed;
}

void CRingLED::workerLoop() {
  LEDDebugLine(L"[LEDCommandThreadRing2][1]");
  // The stop event stands first because WaitForMultipleObjects reports the lowest signalled index,
  // so stopping wins over a wake set at the same time.
  const HANDLE wake[2] = {m_hStop, m_hEvent};
  for (;;) {
    // Index 1 is a wake; the stop event or a failed wait ends the loop. With slider moves at 0,
    // 200 and 400 ms, the speed from 400 ms is sent at about 500 ms. The later moves have set the
    // event again, so the loop runs once more and finds nothing pending.
    if (WaitForMultipleObjects(2, wake, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
    // The settling time: later changes within it are sent with this one.
    if (WaitForSingleObject(m_hStop, 500) != WAIT_TIMEOUT) return;
    LEDDebugLine(L"[LEDCommandThreadRing2][2]");
    sendPendingSpeed();  // nothing when already sent, or dropped
  }
}

// CreateThread needs a plain function, so the controller comes in as the argument. It must outlive
// the thread, which the destructor ensures by waiting for it.
DWORD WINAPI CRingLED::LEDCommandThreadRing2(LPVOID controller) {
  static_cast<CRingLED*>(controller)->workerLoop();
  return 0;
}
