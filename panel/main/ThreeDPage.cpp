// The 3D page's device side: the 3D bytes of the configuration image, the
// chip's 3D registers over HID, the SDK library's 3D switch and the FBM and
// 3D-EN buttons.
#include <windows.h>

#include "panel/device/ConfigImage.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"

namespace {

// Tags of the 3D-EN and FBM buttons.
constexpr int kTag3DEnable = 8;
constexpr int kTagFBM = 13;

int SdkSet3D(int on) { return fnDLLQX_Set3D_OnOff_ById ? fnDLLQX_Set3D_OnOff_ById(on, 0) : 1; }
int SdkIs3D(int& state) { return fnDLLQX_Is3D_Enable_ById ? fnDLLQX_Is3D_Enable_ById(&state, 0) : 1; }

// A 3D slider's level: 15 at the top of its travel (Top 105), 0 at the bottom.
uint8_t D3SliderLevel(const ui::TImage* slider, int range) {
  if (slider == nullptr || range <= 0) return 0;
  return static_cast<uint8_t>(15 - (slider->Top() - 105) * 15 / range);
}

// A nibble that reads 0xA is raised to 0xF.
uint8_t Raise3DNibbles(uint8_t value) {
  if ((value & 0x0F) == 0x0A) value = static_cast<uint8_t>(value | 0x0F);
  if ((value & 0xF0) == 0xA0) value = static_cast<uint8_t>(value | 0xF0);
  return value;
}

}  // namespace

int TAudioMainForm::InitFBM() {
  m_bFBM = 1;
  if (Default3DSettings(m_3DSettings) != 0) return 1;
  if (Unpack3DSettings(m_ConfigImage, m_3DSettings) != 0) return 2;
  return 0;
}

void TAudioMainForm::Set3DOnOff(int on) {
  SdkSet3D(on);
  int state = 0;
  SdkIs3D(state);
  if (state != on) SdkSet3D(on);
}

void TAudioMainForm::Set3DEnableBit(int on) {
  ScopedHidDevice hid(m_wVID, m_wPID);
  if (hid.get() == nullptr) return;
  if (ChangeHidRegisterBits(hid.get(), HIDREG_FUNCTION, kFunction3DEnable, on != 0) != 0) return;
  if (on != 0) {
    for (uint16_t reg : {HIDREG_3D_FIXUP1, HIDREG_3D_FIXUP2}) {
      auto lock = LockHidRegisters();
      uint8_t value = 0;
      if (HidReadRegister(hid.get(), reg, value) != 0) return;
      if (HidWriteRegister(hid.get(), reg, Raise3DNibbles(value)) != 0) return;
    }
  }
  SendHidZeroReport(hid.get());
}

int TAudioMainForm::Set3DModeBit(int on) {
  ScopedHidDevice hid(m_wVID, m_wPID);
  if (hid.get() == nullptr) return 1;
  if (on == 1) {
    const int changed = ChangeHidRegisterBits(hid.get(), HIDREG_3D_MODE, k3DModeOn, true);
    if (changed != 0) return changed + 1;  // 2 read, 3 write
    if (Write3DRegisters(hid.get(), m_3DSettings) != 0) return 4;
  } else {
    const int changed = ChangeHidRegisterBits(hid.get(), HIDREG_3D_MODE, k3DModeOn, false);
    if (changed != 0) return changed + 4;  // 5 read, 6 write
  }
  return SendHidZeroReport(hid.get()) == 0 ? 0 : 7;
}

int TAudioMainForm::SetFBM(int flag) {
  m_3DSettings.bFBM = flag;
  if (Pack3DSettings(m_ConfigImage, m_3DSettings) != 0) return 1;
  ScopedHidDevice hid(m_wVID, m_wPID);
  if (hid.get() == nullptr) return 2;
  const int changed = ChangeHidRegisterBits(hid.get(), HIDREG_3D_MODE, k3DModeFBM, flag != 0);
  if (changed != 0) return changed + 2;  // 3 read, 4 write
  return SendHidZeroReport(hid.get()) == 0 ? 0 : 5;
}

int TAudioMainForm::Reset3D() {
  if (Default3DSettings(m_3DSettings) != 0) return 1;
  m_bFBM = 1;
  On3DChanged();
  ScopedHidDevice hid(m_wVID, m_wPID);
  if (hid.get() == nullptr) return 2;
  if (m_bSync == 1 && Write3DRegisters(hid.get(), m_3DSettings) != 0) return 3;
  return 0;
}

// Both sides are written whichever side moved.
static int Write3DSides(TAudioMainForm& form, int write) {
  ScopedHidDevice hid(form.m_wVID, form.m_wPID);
  if (hid.get() == nullptr) return 1;
  const D3Settings& d3 = form.m_3DSettings;
  if (write == 1) {
    const int changed = ChangeHidRegisterBits(hid.get(), HIDREG_3D_MODE, k3DModeFBM, d3.bFBM != 0);
    if (changed != 0) return changed + 1;  // 2 read, 3 write
    if (WriteLeft3DRegister(hid.get(), d3.btLeftAlpha, d3.btLeftBeta) != 0) return 4;
    if (WriteRight3DRegister(hid.get(), d3.btRightAlpha, d3.btRightBeta) != 0) return 5;
  }
  if (Pack3DSettings(form.m_ConfigImage, form.m_3DSettings) != 0) return 6;
  if (SendHidZeroReport(hid.get()) != 0) return 7;
  form.On3DSliderChanged();
  return 0;
}

int TAudioMainForm::SetLeft3D(int write) {
  m_3DSettings.btLeftBeta = D3SliderLevel(D3LBetaSliderImage, m_n3DSliderRange);
  m_3DSettings.btLeftAlpha = D3SliderLevel(D3LAlphaSliderImage, m_n3DSliderRange);
  return Write3DSides(*this, write);
}

int TAudioMainForm::SetRight3D(int write) {
  m_3DSettings.btRightBeta = D3SliderLevel(D3RBetaSliderImage, m_n3DSliderRange);
  m_3DSettings.btRightAlpha = D3SliderLevel(D3RAlphaSliderImage, m_n3DSliderRange);
  return Write3DSides(*this, write);
}

void TAudioMainForm::Show3DButtons(int fbm, int on3d) {
  if (m_bDeviceActive == 0) return;
  int state = fbm ? 0 : 1;  // the change inverts it into the state to show
  TwoStatusButtonChange(kTagFBM, &state);
  state = on3d ? 0 : 1;
  TwoStatusButtonChange(kTag3DEnable, &state);
  On3DSliderChanged();
}

int TAudioMainForm::On3DChanged() { return 0; }

int TAudioMainForm::On3DSliderChanged() { return 0; }
