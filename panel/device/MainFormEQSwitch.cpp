// The main window's equalizer switch and the button pictures of the
// equalizer and 3D state: the SDK library's equalizer switch with read-back,
// the enable bit and band registers, the indicator pin and the commit report.
#include <windows.h>

#include <cstdio>

#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Skin records of the preset buttons: EQS1ImageUp at 33, its Down record at
// 34, and so on for presets 2-4; the labels take the colours of LabelEQS1.
constexpr int kPresetImageUp = 33;
constexpr int kPresetLabelRecord = 24;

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

void TAudioMainForm::ShowEQPresetButtons(int preset) {
  ui::TImage* const images[4] = {EQS1Image, EQS2Image, EQS3Image, EQS4Image};
  ui::TLabel* const labels[4] = {EQS1Label, EQS2Label, EQS3Label, EQS4Label};
  const SkinLabelRecord& colours = m_LabelRecords[kPresetLabelRecord];
  for (int i = 0; i < 4; ++i) {
    const bool selected = i + 1 == preset;
    ApplySkinImage(m_ImageRecords[kPresetImageUp + 2 * i + (selected ? 1 : 0)], images[i]);
    if (labels[i] != nullptr) labels[i]->Font().SetColor(selected ? colours.ColorDown : colours.ColorUp);
  }
  if (preset >= 1 && preset <= 4 && SXLabel != nullptr && labels[preset - 1] != nullptr) {
    SXLabel->SetCaption(labels[preset - 1]->Caption());
  }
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

