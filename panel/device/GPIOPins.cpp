// The GPIO pins the control panel drives itself: the LED switch and the LED
// button over HID reports, the equalizer indicator pin and the LED pin through
// the SDK library's GPIO entry points, and the LED GPIO page.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <mutex>

#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Skin records of the LED GPIO page's picture.
constexpr int kPageLEDGPIOUpImage = 419, kPageLEDGPIODownImage = 420;

// A pin's mode and the level written after it belong together: the LED
// worker and the window's thread both drive pins.
std::mutex g_PinLock;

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

// Output mode, then the level, on one pin (its low 8 bits).
void DrivePin(int pinNumber, uint8_t level) {
  const uint8_t pin = static_cast<uint8_t>(pinNumber);
  const bool on = level != 0;
  std::lock_guard<std::mutex> guard(g_PinLock);
  CallTwice([pin] { return fnDLLQX_SetGpioModeEx_ById ? fnDLLQX_SetGpioModeEx_ById(pin, 1, 0) : 1; },
            on ? L"***** fnDLLQX_SetGpioModeEx_ById[2], ret = %d *****"
               : L"***** fnDLLQX_SetGpioModeEx_ById, ret = %d *****");
  CallTwice([pin, level] { return fnDLLQX_SetGpioEx_ById ? fnDLLQX_SetGpioEx_ById(pin, level, 0) : 1; },
            on ? L"***** fnDLLQX_SetGpioEx_ById[2], ret = %d *****"
               : L"***** fnDLLQX_SetGpioEx_ById, ret = %d *****");
}

void DriveEQPin(int enabled, int pinNumber, uint8_t level) {
  if (enabled != 1) return;
  DrivePin(pinNumber > 0 ? pinNumber : 9, level);
}

// Opens the device's HID interface, writes the ten levels (write) or only
// reads them, then the commit report. 0 done, 1 no interface, 2 the GPIO
// report failed, 3 the commit report failed.
int GpioOverHid(uint16_t vid, uint16_t pid, bool write, const uint8_t (&levels)[kHidGpioCount]) {
  device::HidHandle handle = FindHidDevice(vid, pid);
  if (handle == nullptr) return 1;
  uint8_t read[kHidGpioCount] = {};
  int result = write ? HidSetGpio(handle, levels) : HidGetGpio(handle, read);
  if (result != 0) {
    result = 2;
  } else if (SendHidZeroReport(handle) != 0) {
    result = 3;
  }
  CloseHidDevice(handle);
  return result;
}

}  // namespace

// The LED colour worker reads the equalizer state and drives the pin under the
// same lock, so the pin ends as the window's last change left the state.
void TAudioMainForm::SetEQGpioOn() {
  std::lock_guard<std::recursive_mutex> lock(m_EQGpioLock);
  DriveEQPin(m_iEQGpio, m_iEQGpioNumber, 1);
}

void TAudioMainForm::SetEQGpioOff() {
  std::lock_guard<std::recursive_mutex> lock(m_EQGpioLock);
  DriveEQPin(m_iEQGpio, m_iEQGpioNumber, 0);
}

void TAudioMainForm::SetLEDGpioOn() {
  if (m_iLEDGpioNumber != 0) DrivePin(m_iLEDGpioNumber, 1);
}

void TAudioMainForm::SetLEDGpioOff() {
  if (m_iLEDGpioNumber != 0) DrivePin(m_iLEDGpioNumber, 0);
}

void TAudioMainForm::GetEQEnable(int* on) { *on = m_bEQEnable; }

int TAudioMainForm::ApplyLEDSwitchGpio(int on) {
  const uint8_t low[kHidGpioCount] = {};
  return GpioOverHid(m_wVID, m_wPID, on == 0, low);
}

int TAudioMainForm::SetLEDButtonGpio(int flag) {
  uint8_t levels[kHidGpioCount] = {};
  levels[0] = flag != 0 ? 1 : 0;
  return GpioOverHid(m_wVID, m_wPID, true, levels);
}

void TAudioMainForm::OnImageLEDGPIOPageMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int,
                                                 int) {
  OutputDebugStringW(L"[TAudioMainForm::OnImageLEDGPIOPageMouseDown][1]");
  auto* image = dynamic_cast<ui::TImage*>(Sender);
  int record;
  if (m_nLEDGpioState == 0) {
    OutputDebugStringW(L"[TAudioMainForm::OnImageLEDGPIOPageMouseDown][2]");
    SetLEDGpioOff();
    record = kPageLEDGPIODownImage;
    m_nLEDGpioState = 1;
  } else {
    OutputDebugStringW(L"[TAudioMainForm::OnImageLEDGPIOPageMouseDown][3]");
    SetLEDGpioOn();
    record = kPageLEDGPIOUpImage;
    m_nLEDGpioState = 0;
  }
  if (image != nullptr) {
    ApplySkinImage(m_ImageRecords[record], image);
    ShowImageOnPage(m_ImageRecords[record], image, m_nCurrentPage);
  }
}

void TAudioMainForm::OnImageLEDGPIOPageMouseUp(ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {}

void TAudioMainForm::OnLabelLEDGPIOPageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift,
                                                 int X, int Y) {
  auto* label = dynamic_cast<ui::TLabel*>(Sender);
  if (label != nullptr) OnImageLEDGPIOPageMouseDown(FindImageByTag(label->Tag()), Button, Shift, X, Y);
}

void TAudioMainForm::OnLabelLEDGPIOPageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift,
                                               int X, int Y) {
  auto* label = dynamic_cast<ui::TLabel*>(Sender);
  if (label != nullptr) OnImageLEDGPIOPageMouseUp(FindImageByTag(label->Tag()), Button, Shift, X, Y);
}
