// The ring-LED window's own LED commands: one setter per effect type, the
// colour and speed writers, the memory save and the start effect, with their
// write pause, debug line and register bracket. They act on the controller
// the window edits and send colours as they are (no palette mapping).
#include <algorithm>

#include "panel/device/SdkBinding.h"
#include "panel/lighting/LEDProtocol.h"
#include "panel/lighting/URingLEDForm.h"

using namespace ledproto;

namespace {
// Splits a packed colour with red in the lowest byte: 0x00332211 gives red 0x11, green 0x22 and
// blue 0x33. An entry of -1, which marks a missing colour in a record, would come out as 0xFF in
// all three parts, the same as white.
uint8_t Red(int c) { return static_cast<uint8_t>(c & 0xFF); }
uint8_t Green(int c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
uint8_t Blue(int c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
void Entry(const wchar_t* name) { LEDDebugLine(L"[TRingLEDForm::%s]", name); }
}  // namespace

// ---------------------------------------------------------------- plumbing

void TRingLEDForm::SetHIDRegFunctionBIT(int flag) {
  // Callers pass 1 before a group of writes and 0 after it. The pairs nest: SetEffectMode holds
  // one open while the setters it calls open and close their own.
  LEDRegisterBracket(flag, L"[LEDCommandThread] fnDLLQX_Write_Register fail (0x100, btData )");
}

// The clamp matters because Sleep takes an unsigned count: a pause of -1 would turn into
// 0xFFFFFFFF, which Sleep treats as an endless wait.
void TRingLEDForm::DelayTime(int ms) {
  OutputDebugStringW(L"[TRingLEDForm::DelayTime]");
  Sleep(static_cast<DWORD>(std::max(ms, 0)));
}

// Sends nothing; it only prints a write that was already tried. The address, time-out and report
// id are read from the controller at the moment of the call, so it has to run before a caller
// changes TimeOut again.
void TRingLEDForm::DebugNewWriteI2C(int reg, int data, int count) {
  const CRingLED* led = RingLED();
  if (led == nullptr) return;
  LEDDebugLine(L"[DebugNewWriteI2C] MicroAddress = %d, RegAdd = 0x%02X, Data = 0x%02X, Number = %d, TimeOut = %d, "
               L"ReportId = %d",
               static_cast<int>(led->MicroAddress), reg, data, count, led->TimeOut, static_cast<int>(led->ReportId));
}

// Writes one byte and tries once more when the SDK call returns non-zero. It opens no bracket, so
// the caller must already hold one. Only the first attempt is logged, and a pause follows each
// attempt. The return value is that of the first attempt, so non-zero means a retry was made, not
// that the retry failed too.
int TRingLEDForm::WriteRegister(uint8_t reg, uint8_t value, int pause, int retryPause) {
  CRingLED* led = RingLED();
  const uint8_t data[1] = {value};
  const auto write = [&] {
    return CallSdk(fnDLLQX_Write_I2C_ById, led->MicroAddress, reg, static_cast<const uint8_t*>(data), 1,
                   led->TimeOut, led->ReportId);
  };
  const int result = write();
  DebugNewWriteI2C(reg, value, 1);
  DelayTime(pause);
  if (result != 0) {
    write();
    DelayTime(retryPause);
  }
  return result;
}

// Fills three registers in a row: 0x00332211 puts 0x11 at base, 0x22 at base + 1 and 0x33 at base
// + 2. Each byte has its own retry, and a failed one does not stop those after it. The caller
// supplies the bracket and sets m_nDelayTime beforehand.
void TRingLEDForm::WriteColour(uint8_t base, int colour) {
  WriteRegister(base, Red(colour), m_nDelayTime, m_nDelayTime);
  WriteRegister(static_cast<uint8_t>(base + 1), Green(colour), m_nDelayTime, m_nDelayTime);
  WriteRegister(static_cast<uint8_t>(base + 2), Blue(colour), m_nDelayTime, m_nDelayTime);
}

// Sends one palette slot by SDK call instead of register writes. Slots count from 1, while the
// colour arrays count from 0, so callers pass i together with entry i - 1. The caller holds the
// bracket.
void TRingLEDForm::SendPaletteColour(int index, int colour) {
  CRingLED* led = RingLED();
  const auto i = static_cast<uint8_t>(index), ledIndex = static_cast<uint8_t>(led->m_nLEDIndex);
  SdkWithRetry([&] {
    // m_bById chooses between two SDK calls for the same job; the second one takes neither the
    // device address nor the report id.
    if (led->m_bById == 1)
      return CallSdk(fnDLLQX_SetRGB_Color_ById, led->MicroAddress, ledIndex, i, Red(colour), Green(colour),
                     Blue(colour), led->TimeOut, led->ReportId);
    return CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Color_Ex, ledIndex, i, Red(colour), Green(colour), Blue(colour),
                   led->TimeOut);
  });
}

// timed: pause 5 ms and time-out 20 while writing, 8 ms and 40 afterwards.
// early: the bracket closes right after the first write; the retry runs outside it.
void TRingLEDForm::WriteSpeed(uint8_t reg, int speed, bool timed, bool early) {
  // The pause belongs to this window, but the time-out belongs to the controller, so changing it
  // here is also seen by the controller's own methods. Without timed, the write runs with whatever
  // pause and time-out the previous writer left behind.
  CRingLED* led = RingLED();
  if (timed) {
    m_nDelayTime = 5;
    led->TimeOut = 20;
  }
  // The register holds one byte, so only the low eight bits go out: a speed of 300 would be
  // written as 44.
  const auto value = static_cast<uint8_t>(speed & 0xFF);
  SetHIDRegFunctionBIT(1);
  if (early) {
    const uint8_t data[1] = {value};
    const auto write = [&] {
      return CallSdk(fnDLLQX_Write_I2C_ById, led->MicroAddress, reg, static_cast<const uint8_t*>(data), 1,
                     led->TimeOut, led->ReportId);
    };
    const int result = write();
    // Closing here keeps the bracket from being held during the log line and the pause that
    // follow.
    SetHIDRegFunctionBIT(0);
    DebugNewWriteI2C(reg, value, 1);
    DelayTime(m_nDelayTime);
    if (result != 0) {
      write();
      DelayTime(m_nDelayTime);
    }
  } else {
    WriteRegister(reg, value, m_nDelayTime, m_nDelayTime);
    SetHIDRegFunctionBIT(0);
  }
  if (timed) {
    // These are fixed resting values, not the ones found on entry; a later untimed write runs with
    // them.
    m_nDelayTime = 8;
    led->TimeOut = 40;
  }
  // The register now carries the effect's own speed member, so the controller must forget a speed
  // its worker left there earlier. Otherwise the next save would take that old speed over as the
  // effect's own. Registers that belong to no effect's speed match nothing here.
  for (int type = kEffectBlink; type <= kEffectRing; ++type)
    if (SpeedRegisterOfEffect(type) == reg) led->SpeedRegisterRewritten(type);
}

// ---------------------------------------------------------------- effect setters

void TRingLEDForm::SetEffectMode(int type) {
  // Dispatches an effect type to its setter. The range check comes before the bracket opens, so an
  // unknown type or a missing controller sends nothing at all, and the setters below can use the
  // controller without testing it again.
  Entry(L"SetEffectMode");
  LEDDebugLine(L"[SetEffectMode] nMode = %d", type);
  if (RingLED() == nullptr || type < kEffectOff || type > kEffectRing) return;
  // Multi-breathe runs without this outer bracket; its colour step and its mode call each open
  // their own.
  const bool bracket = type != kEffectMultiBreathe;
  if (bracket) SetHIDRegFunctionBIT(1);
  switch (type) {
    case kEffectOff: EffectSetting_LEDOff(); break;
    case kEffectSingle: EffectSetting_SingleColor(); break;
    case kEffectBlink: EffectSetting_Blinking(); break;
    case kEffectBreathe: EffectSetting_Breathe(); break;
    case kEffectRainbow: EffectSetting_Rainbow(); break;
    case kEffectMultiBreathe: EffectSetting_MultiBreathe(); break;
    case kEffectSingleRandom: EffectSetting_SingleRandom(); break;
    // After the range check only the ring type is left for this branch. A new effect type needs
    // its own case, or it would be shown as ring.
    default: EffectSetting_Ring(); break;
  }
  if (bracket) SetHIDRegFunctionBIT(0);
}

void TRingLEDForm::EffectSetting_LEDOff() {
  Entry(L"EffectSetting_LEDOff");
  CRingLED* led = RingLED();
  // Every setter changes the current effect before it sends anything. This drops a speed still
  // waiting for the worker and lets one already being sent land, so the commands below come last
  // on the device. Sending first could let an old speed arrive after the new effect.
  led->ChangeCurEffect(kEffectOff);
  const auto index = static_cast<uint8_t>(led->m_nLEDIndex);
  SetHIDRegFunctionBIT(1);
  SdkWithRetry([&] {
    if (led->m_bById == 1)
      return CallSdk(fnDLLQX_SetRGB_Mode_ById, led->MicroAddress, index, uint8_t{1}, uint8_t{1}, led->TimeOut,
                     led->ReportId);
    // Off is mode 1. The second 1 fills the place where the breathing modes pass their speed.
    return CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Mode_Ex, index, uint8_t{1}, uint8_t{1}, led->TimeOut);
  });
  SetHIDRegFunctionBIT(0);
}

// Colour first, then mode. This setter, blinking and breathe hand both steps to the controller's
// methods; rainbow, multi-breathe, single random and ring use this window's own writers.
void TRingLEDForm::EffectSetting_SingleColor() {
  Entry(L"EffectSetting_SingleColor");
  CRingLED* led = RingLED();
  led->ChangeCurEffect(kEffectSingle);
  led->EffectSetting_SingleColorColor();
  led->EffectSetting_SingleColorMode();
}

void TRingLEDForm::EffectSetting_Blinking() {
  Entry(L"EffectSetting_Blinking");
  CRingLED* led = RingLED();
  led->ChangeCurEffect(kEffectBlink);
  led->EffectSetting_BlinkColor();
  led->EffectSetting_BlinkingMode();
}

void TRingLEDForm::EffectSetting_Breathe() {
  Entry(L"EffectSetting_Breathe");
  CRingLED* led = RingLED();
  led->ChangeCurEffect(kEffectBreathe);
  led->EffectSetting_BreatheColor();
  led->EffectSetting_BreatheMode();
}

// No mode call is made: writing the rainbow speed register also selects the effect. The speed
// write therefore has to stay last, after the colours are in place.
void TRingLEDForm::EffectSetting_Rainbow() {
  Entry(L"EffectSetting_Rainbow");
  RingLED()->ChangeCurEffect(kEffectRainbow);
  EffectSetting_RainbowColorNew();
  EffectSetting_RainbowModeNew();
}

void TRingLEDForm::EffectSetting_MultiBreathe() {
  Entry(L"EffectSetting_MultiBreathe");
  RingLED()->ChangeCurEffect(kEffectMultiBreathe);
  EffectSetting_MultiBreatheColor();
  EffectSetting_MultiBreatheMode();
}

void TRingLEDForm::EffectSetting_SingleRandom() {
  Entry(L"EffectSetting_SingleRandom");
  RingLED()->ChangeCurEffect(kEffectSingleRandom);
  // The colour and mode steps open brackets of their own inside this one, so a call through
  // SetEffectMode is three levels deep. Each opening has its matching close.
  SetHIDRegFunctionBIT(1);
  EffectSetting_SingleRandomColor();
  EffectSetting_SingleRandomMode();
  SetHIDRegFunctionBIT(0);
}

// As with rainbow, the write to the speed register in EffectSetting_RingMode is what selects the
// effect, so it follows the colours.
void TRingLEDForm::EffectSetting_Ring() {
  Entry(L"EffectSetting_Ring");
  RingLED()->ChangeCurEffect(kEffectRing);
  EffectSetting_RingColor();
  EffectSetting_RingMode();
}

// ---------------------------------------------------------------- colour writers

void TRingLEDForm::EffectSetting_SingleColorColorNew() {
  Entry(L"EffectSetting_SingleColorColorNew");
  CRingLED* led = RingLED();
  // Pause 5 ms and time-out 30 apply to the three colour bytes. On leaving, the pair becomes 8 and
  // 40, whatever it was before.
  m_nDelayTime = 5;
  led->TimeOut = 30;
  SetHIDRegFunctionBIT(1);
  WriteColour(kRegSingleColour, led->m_clrSingle);
  SetHIDRegFunctionBIT(0);
  m_nDelayTime = 8;
  led->TimeOut = 40;
}

void TRingLEDForm::EffectSetting_BlinkColorNew() {
  Entry(L"EffectSetting_BlinkColorNew");
  CRingLED* led = RingLED();
  led->m_nDelayTime = 5;
  led->TimeOut = 30;
  SetHIDRegFunctionBIT(1);
  WriteColour(kRegBlinkColour, led->m_clrBlink);
  SetHIDRegFunctionBIT(0);
  m_nDelayTime = 8;
  led->TimeOut = 40;
}

void TRingLEDForm::EffectSetting_BreatheColorNew() {
  Entry(L"EffectSetting_BreatheColorNew");
  CRingLED* led = RingLED();
  m_nDelayTime = 5;
  led->TimeOut = 30;
  const int colour = led->m_clrBreathe;
  SetHIDRegFunctionBIT(1);
  WriteRegister(kRegBreatheColour, Red(colour), m_nDelayTime, m_nDelayTime);
  WriteRegister(kRegBreatheColour + 1, Green(colour), led->m_nDelayTime, led->m_nDelayTime);
  WriteRegister(kRegBreatheColour + 2, Blue(colour), led->m_nDelayTime, m_nDelayTime);
  SetHIDRegFunctionBIT(0);
  m_nDelayTime = 8;
  led->TimeOut = 40;
}

void TRingLEDForm::EffectSetting_RainbowColorNew() {
  Entry(L"EffectSetting_RainbowColorNew");
  CRingLED* led = RingLED();
  m_nDelayTime = 5;
  led->TimeOut = 30;
  // The rainbow set has seven LEDs, whatever the count says.
  const int count = std::clamp(led->m_nColorCount[kEffectRainbow], 0, 7);
  SetHIDRegFunctionBIT(1);
  // Each LED takes its base register from a table, so the LEDs need not lie next to each other in
  // the register map. A count of 0 writes no colour, though the bracket is still opened and
  // closed.
  for (int n = 1; n <= count; ++n) WriteColour(kRainbowRegisters[n - 1], led->m_clrRainbow[n - 1]);
  SetHIDRegFunctionBIT(0);
  m_nDelayTime = 8;
  led->TimeOut = 40;
}

void TRingLEDForm::EffectSetting_MultiBreatheColor() {
  Entry(L"EffectSetting_MultiBreatheColor");
  CRingLED* led = RingLED();
  // The current speed is set already here, although this method sends only colours; the mode call
  // that follows sets it to the same member.
  led->m_nCurSpeed = led->m_nMultiBreatheSpeed;
  SetHIDRegFunctionBIT(1);
  // Seven slots are sent regardless of the effect's colour count. m_nColorIndex follows the slot
  // number and is 7 afterwards.
  for (int i = 1; i <= 7; ++i) {
    led->m_nColorIndex = i;
    SendPaletteColour(i, led->m_clrMultiBreathe[i - 1]);
  }
  SetHIDRegFunctionBIT(0);
}

// Single random has no colour set of its own: it sends the multi-breathe colours, so an edit to
// those changes both effects. Unlike the multi-breathe writer it leaves m_nCurSpeed alone, which
// the mode call sets afterwards.
void TRingLEDForm::EffectSetting_SingleRandomColor() {
  Entry(L"EffectSetting_SingleRandomColor");
  CRingLED* led = RingLED();
  SetHIDRegFunctionBIT(1);
  for (int i = 1; i <= 7; ++i) {
    led->m_nColorIndex = i;
    SendPaletteColour(i, led->m_clrMultiBreathe[i - 1]);
  }
  SetHIDRegFunctionBIT(0);
}

void TRingLEDForm::EffectSetting_RingColor() {
  Entry(L"EffectSetting_RingColor");
  CRingLED* led = RingLED();
  // Eleven ring LEDs at most, whatever a profile put in the count.
  const int count = std::clamp(led->m_nColorCount[kEffectRing], 0, 11);
  SetHIDRegFunctionBIT(1);
  for (int n = 1; n <= count; ++n) {
    // Counted from 0 here, unlike the palette writers: eleven colours leave the index at 10, and a
    // count of 0 leaves it untouched.
    led->m_nColorIndex = n - 1;
    WriteColour(kRingRegisters[n - 1], led->m_clrRing[n - 1]);
  }
  SetHIDRegFunctionBIT(0);
}

// ---------------------------------------------------------------- speed writers and mode calls

void TRingLEDForm::EffectSetting_BlinkingModeNew() {
  Entry(L"EffectSetting_BlinkingModeNew");
  CRingLED* led = RingLED();
  // m_nCurSpeed mirrors the speed of the effect being written. The method rewrites the speed
  // register only and does not make blinking the current effect in the controller.
  led->m_nCurSpeed = led->m_nBlinkSpeed;
  WriteSpeed(kRegBlinkSpeed, led->m_nBlinkSpeed, true, false);
}

void TRingLEDForm::EffectSetting_BreatheModeNew() {
  Entry(L"EffectSetting_BreatheModeNew");
  CRingLED* led = RingLED();
  led->m_nCurSpeed = led->m_nBreatheSpeed;
  WriteSpeed(kRegBreatheSpeed, led->m_nBreatheSpeed, true, false);
}

void TRingLEDForm::EffectSetting_RainbowModeNew() {
  Entry(L"EffectSetting_RainbowModeNew");
  CRingLED* led = RingLED();
  led->m_nCurSpeed = led->m_nRainbowSpeed;
  // Untimed, so the pause and time-out are inherited. Coming from EffectSetting_Rainbow, the
  // colour writer has just left 8 ms and 40, and this write uses those.
  WriteSpeed(kRegRainbowSpeed, led->m_nRainbowSpeed, false, true);
}

void TRingLEDForm::EffectSetting_MultiBreatheMode() {
  Entry(L"EffectSetting_MultiBreatheMode");
  CRingLED* led = RingLED();
  led->m_nCurSpeed = led->m_nMultiBreatheSpeed;
  // Repeated here so that a direct call, without EffectSetting_MultiBreathe before it, also
  // settles the worker's speed before the mode is sent.
  led->ChangeCurEffect(kEffectMultiBreathe);
  const auto index = static_cast<uint8_t>(led->m_nLEDIndex);
  const auto speed = static_cast<uint8_t>(led->m_nMultiBreatheSpeed);
  SetHIDRegFunctionBIT(1);
  SdkWithRetry([&] {
    if (led->m_bById == 1)
      return CallSdk(fnDLLQX_SetRGB_Mode_ById, led->MicroAddress, index, uint8_t{6}, speed, led->TimeOut,
                     led->ReportId);
    return CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Mode_Ex, index, uint8_t{6}, speed, led->TimeOut);
  });
  SetHIDRegFunctionBIT(0);
  // The mode call carried the speed member itself, which counts as a rewrite of the effect's speed
  // register just like a write through WriteSpeed.
  led->SpeedRegisterRewritten(kEffectMultiBreathe);
}

void TRingLEDForm::EffectSetting_MultiBreatheModeNew() {
  Entry(L"EffectSetting_MultiBreatheModeNew");
  CRingLED* led = RingLED();
  led->m_nCurSpeed = led->m_nMultiBreatheSpeed;
  WriteSpeed(kRegMultiBreatheSpeed, led->m_nMultiBreatheSpeed, true, false);
}

void TRingLEDForm::EffectSetting_SingleRandomMode() {
  Entry(L"EffectSetting_SingleRandomMode");
  CRingLED* led = RingLED();
  led->m_nCurSpeed = led->m_nSingleRandomSpeed;
  // As in the multi-breathe mode call, the effect changes before anything is sent and the speed
  // register is reported as rewritten afterwards; only the mode number, 7, differs.
  led->ChangeCurEffect(kEffectSingleRandom);
  const auto index = static_cast<uint8_t>(led->m_nLEDIndex);
  const auto speed = static_cast<uint8_t>(led->m_nSingleRandomSpeed);
  SetHIDRegFunctionBIT(1);
  SdkWithRetry([&] {
    if (m_bById == 1)
      return CallSdk(fnDLLQX_SetRGB_Mode_ById, led->MicroAddress, index, uint8_t{7}, speed, led->TimeOut,
                     led->ReportId);
    return CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Mode_Ex, index, uint8_t{7}, speed, led->TimeOut);
  });
  SetHIDRegFunctionBIT(0);
  led->SpeedRegisterRewritten(kEffectSingleRandom);
}

void TRingLEDForm::EffectSetting_SingleRandomModeNew() {
  Entry(L"EffectSetting_SingleRandomModeNew");
  CRingLED* led = RingLED();
  led->m_nCurSpeed = led->m_nSingleRandomSpeed;
  WriteSpeed(kRegSingleRandomSpeed, led->m_nSingleRandomSpeed, false, true);
}

void TRingLEDForm::EffectSetting_RingMode() {
  CRingLED* led = RingLED();
  led->m_nCurSpeed = led->m_nRingSpeed;
  // Sets neither pause nor time-out, and EffectSetting_RingColor does not either, so both ring
  // steps run with what the last writer left.
  WriteSpeed(kRegRingSpeed, led->m_nRingSpeed, false, true);
}

// ---------------------------------------------------------------- memory

void TRingLEDForm::SaveEEPROM() {
  Entry(L"SaveEEPROM");
  CRingLED* led = RingLED();
  if (led == nullptr) return;
  m_nDelayTime = 10;
  led->TimeOut = 50;
  // As the controller's own save: the speed just set is the one stored and kept.
  led->SaveSpeedEdit();
  // Writing 1 to the store register makes the device keep its present registers. That is why the
  // waiting speed has to be sent first: a speed not yet on the device would not be stored.
  const uint8_t data[1] = {1};
  const auto write = [&] {
    return CallSdk(fnDLLQX_Write_I2C_ById, led->MicroAddress, kRegStore, static_cast<const uint8_t*>(data), 1,
                   led->TimeOut, led->ReportId);
  };
  SetHIDRegFunctionBIT(1);
  const int result = write();
  SetHIDRegFunctionBIT(0);
  DebugNewWriteI2C(kRegStore, 1, 1);
  DelayTime(m_nDelayTime);
  if (result != 0) {
    // The first bracket is already closed, so the retry opens a new one. The pauses stay outside
    // both.
    SetHIDRegFunctionBIT(1);
    write();
    SetHIDRegFunctionBIT(0);
    DelayTime(m_nDelayTime);
  }
  // What is stored is no longer taken back: neither by this window nor by
  // the controller (the program's close replays the controller's edits).
  ClearExectItemVector();
  led->ClearExectItemVector();
  m_nDelayTime = 10;
  led->TimeOut = 50;
}

void TRingLEDForm::WriteSTARTEFFECTToEEPROM() {
  Entry(L"WriteSTARTEFFECTToEEPROM");
  CRingLED* led = RingLED();
  if (led == nullptr) return;
  m_nDelayTime = 10;
  led->TimeOut = 50;
  int code = 0;
  // The code written comes from the selected combo box entry, not from the current effect. Neither
  // the live effect nor the edit queues change here.
  ReadSAEffectModeByComboBoxIndex(SAEffectModeComboBox->ItemIndex(), code);
  const uint8_t data[1] = {static_cast<uint8_t>(code)};
  const auto write = [&] {
    return CallSdk(fnDLLQX_Write_I2C_ById, led->MicroAddress, kRegStartEffect, static_cast<const uint8_t*>(data), 1,
                   led->TimeOut, led->ReportId);
  };
  SetHIDRegFunctionBIT(1);
  const int result = write();
  SetHIDRegFunctionBIT(0);
  DebugNewWriteI2C(kRegStartEffect, code, 1);
  DelayTime(m_nDelayTime);
  if (result != 0) {
    write();
    DelayTime(m_nDelayTime);
  }
  m_nDelayTime = 10;
  led->TimeOut = 50;
}
