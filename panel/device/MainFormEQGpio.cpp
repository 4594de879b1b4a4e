// The equalizer indicator pin, driven through the SDK library's GPIO entry
// points when the configuration asks for it ([DefaultSet] EQGpio 1).
#include <windows.h>

#include <cstdio>

#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"

namespace {

// One SDK call, repeated once at once when it fails; the second failure is
// only written to the debug output.
template <typename Call>
void CallTwice(Call call, const wchar_t* failureFormat) {
  if (call() == 0) return;
  const int result = call();
  if (result == 0) return;
  wchar_t line[96];
  swprintf(line, 96, failureFormat, result);
  OutputDebugStringW(line);
}

void DriveEQPin(int enabled, int pinNumber, uint8_t level) {
  if (enabled != 1) return;
  const uint8_t pin = static_cast<uint8_t>(pinNumber > 0 ? pinNumber : 9);
  const bool on = level != 0;
  CallTwice([pin] { return fnDLLQX_SetGpioModeEx_ById ? fnDLLQX_SetGpioModeEx_ById(pin, 1, 0) : 1; },
            on ? L"***** fnDLLQX_SetGpioModeEx_ById[2], ret = %d *****\n"
               : L"***** fnDLLQX_SetGpioModeEx_ById, ret = %d *****\n");
  CallTwice([pin, level] { return fnDLLQX_SetGpioEx_ById ? fnDLLQX_SetGpioEx_ById(pin, level, 0) : 1; },
            on ? L"***** fnDLLQX_SetGpioEx_ById[2], ret = %d *****\n"
               : L"***** fnDLLQX_SetGpioEx_ById, ret = %d *****\n");
}

}  // namespace

void TAudioMainForm::SetEQGpioOn() { DriveEQPin(m_iEQGpio, m_iEQGpioNumber, 1); }

void TAudioMainForm::SetEQGpioOff() { DriveEQPin(m_iEQGpio, m_iEQGpioNumber, 0); }
