// The main window's equalizer switch and the button pictures of the
// equalizer and 3D state: the SDK library's equalizer switch with read-back,
// the enable bit and band registers, the indicator pin and the commit report.
#include <windows.h>

#include <cstdio>

#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"

namespace {

// Tags of the buttons whose state the equalizer and 3D code shows.
constexpr int kTagEQEnable = 7;
constexpr int kTag3DEnable = 8;
constexpr int kTagFBM = 13;

int SdkSetEQ(int on) { return fnDLLQX_SetEQ_OnOff_ById ? fnDLLQX_SetEQ_OnOff_ById(on, 0) : 1; }
int SdkIsEQ(int& state) { return fnDLLQX_IsEQ_Enable_ById ? fnDLLQX_IsEQ_Enable_ById(&state, 0) : 1; }

}  // namespace

int TAudioMainForm::RefreshEQPreset(int index) {
  ShowEQPreset(index);
  if (m_bDeviceActive != 0) {
    int state = m_bEQEnable ? 0 : 1;  // the change inverts it into m_bEQEnable
    TwoStatusButtonChange(kTagEQEnable, &state);
  }
  return 0;
}

void TAudioMainForm::SetEQOnOff(int on) {
  if (m_bDeviceActive == 0) return;
  SetEQEnableBit(1);
  if (m_bEQFlat == 1) {
    const int result = SdkSetEQ(0);
    if (result != 0) {
      wchar_t line[96];
      swprintf(line, 96, L"***** DLLQX_SetEQ_OnOff_ById(0), ret = %d *****\n", result);
      OutputDebugStringW(line);
    }
    if (m_bEQEnable == 0) {
      SetEQGpioOff();
      SetEQEnableBit(0);
    } else {
      WriteEQBandRegisters(0);
      SetEQGpioOn();
    }
  } else {
    SdkSetEQ(on);
    int state = 0;
    SdkIsEQ(state);
    if (state != on) SdkSetEQ(on);
    if (m_bEQEnable == 0) {
      SetEQGpioOff();
      SetEQEnableBit(0);
    } else {
      SetEQEnableBit(1);
      WriteEQBandRegisters(0);
      SetEQGpioOn();
    }
  }
  SendHIDCommit();
}

void TAudioMainForm::EQOffAtExit(int) {
  if (m_bDeviceActive == 0) return;
  if (m_bEQEnable == 1) {
    SetEQEnableBit(0);
    SetEQGpioOff();
  }
  SendHIDCommit();
}

void TAudioMainForm::Show3DButtons(int fbm, int on3d) {
  if (m_bDeviceActive == 0) return;
  int state = fbm ? 0 : 1;  // the change inverts it into the state to show
  TwoStatusButtonChange(kTagFBM, &state);
  state = on3d ? 0 : 1;
  TwoStatusButtonChange(kTag3DEnable, &state);
  On3DSliderChanged();
}

