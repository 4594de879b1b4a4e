// The control panel's options read straight from AudioConfig.cfg in the
// program folder: the [DefaultSet] keys and the GPIO sections.
#include <cwchar>

#include "config/ProfileIni.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/SkinRecords.h"
#include "ui/SysUtils.h"

namespace {

// A list value: cut at its commas, each item strictly an integer; at most
// count items are taken (the array's size), the rest of the array is left.
void ReadStrictList(const wchar_t* text, int* values, int count) {
  wchar_t items[10][128];
  const int n = SplitCommaList(text, items);
  for (int i = 0; i < n && i < count; ++i) values[i] = ui::StrToInt(items[i]);
}

}  // namespace

void TAudioMainForm::ReadConfigOption(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                                      int bufferChars) {
  if (m_pStartUpConfig != nullptr) {
    m_pStartUpConfig->Read(section, key, buffer, bufferChars);
  } else {
    ReadIniString(m_strProgramPath + L"AudioConfig.cfg", section, key, buffer, bufferChars);
  }
}

void TAudioMainForm::LoadAudioConfig_DefaultSet() {
  // The file read once: the start-up's reading, or one of its own.
  IniFileReader own(m_strProgramPath + L"AudioConfig.cfg");
  IniFileReader& config = ProgramConfig(own);
  wchar_t value[32];
  auto read = [&](const wchar_t* key) {
    config.Read(L"DefaultSet", key, value, 32);
    return SkinLenientInt(value);
  };
  const int scalar = read(L"V7ch1Scalar");
  m_fV7ch1Scalar = value[0] == L'\0' ? 2.0f : static_cast<float>(scalar) * 0.1f;
  m_iEncButtonMode = read(L"EncButtonMode");
  m_iEncGpio = read(L"EncGpio");
  m_iEQGpio = read(L"EQGpio");
  m_iEQGpioNumber = read(L"EQGpioNumber");
  m_iLEDGpioNumber = read(L"LEDGpioNumber");
  m_bENCEnable = read(L"EncEnable");
  m_b3DV7ch1MutuallyExclusive = read(L"3DV7ch1MutuallyExclusive");
  // Strict, but only when given.
  config.Read(L"DefaultSet", L"LEDFromMCU", value, 32);
  m_bLEDFromMCU = value[0] == L'\0' ? 0 : ui::StrToInt(value);
  config.Read(L"DefaultSet", L"IndependentEncVMRGB", value, 32);
  m_bSupportIndepENCVMRGB = value[0] == L'\0' ? 0 : ui::StrToInt(value);
}

void TAudioMainForm::LoadAudioConfig_GPIO() {
  for (int& function : m_nGPIOFunction) function = -1;
  const std::wstring userCopy = LanguageSkinChoicePath();
  if (userCopy.empty() || !FileExists(userCopy)) {
    OutputDebugStringW(L"[LoadAudioConfig_GPIO] config file does not exit!");
    return;
  }
  IniFileReader own(m_strProgramPath + L"AudioConfig.cfg");
  IniFileReader& config = ProgramConfig(own);
  wchar_t value[64];
  config.Read(L"GPIO", L"MODE", value, 64);
  m_nGPIOMode = ui::StrToInt(value);
  if (m_nGPIOMode == 1) m_bGPIOEnable = 1;
  config.Read(L"GPIO", L"ENABLE", value, 64);
  ReadStrictList(value, m_nGPIOEnable, 10);
  config.Read(L"GPIO", L"DIRECTION", value, 64);
  ReadStrictList(value, m_nGPIODirection, 10);
  for (int k = 0; k < 10; ++k) {
    const wchar_t key[2] = {static_cast<wchar_t>(L'0' + k), L'\0'};
    config.Read(L"GPIOActive", key, value, 64);
    m_nGPIOActive[k] = ui::StrToInt(value);
  }
  for (int k = 0; k < 10; ++k) {
    const wchar_t key[2] = {static_cast<wchar_t>(L'0' + k), L'\0'};
    wchar_t function[128];
    config.Read(L"GPIOFunction", key, function, 128);
    if (function[0] == L'F') m_nGPIOFunction[k] = SkinLenientInt(function + 1);
  }
  config.Read(L"GPIO", L"BUTTONMODE", value, 64);
  m_nButtonMode = SkinLenientInt(value);
  config.Read(L"GPIO", L"DIPSWMODE", value, 64);
  m_nDipSwMode = SkinLenientInt(value);
}
