// The 3D page's device side: the 3D bytes of the configuration image, the
// chip's 3D registers over HID, the SDK library's 3D switch and the FBM and
// 3D-EN buttons.
#include <windows.h>

#include <cwchar>
#include <string>

#include "panel/device/ConfigImage.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/SysUtils.h"

namespace {

// Tags of the 3D-EN and FBM buttons.
constexpr int kTag3DEnable = 8;
constexpr int kTagFBM = 13;

int SdkSet3D(int on) { return fnDLLQX_Set3D_OnOff_ById ? fnDLLQX_Set3D_OnOff_ById(on, 0) : 1; }
int SdkIs3D(int& state) { return fnDLLQX_Is3D_Enable_ById ? fnDLLQX_Is3D_Enable_ById(&state, 0) : 1; }

// The sliders' travel: Top 105 is level 15, Top 225 level 0. A skin without a
// slider range gets the travel's own 120 pixels.
constexpr int kD3SliderTop = 105;
constexpr int kD3SliderTravel = 120;
constexpr int kD3MirrorSum = 330;  // 105 + 225: the inverse partner stays on the travel

int D3Range(int range) { return range > 0 ? range : kD3SliderTravel; }

// A 3D slider's level: 15 at the top of its travel, 0 at the bottom, kept
// within 0-15 whatever the skin's range.
uint8_t D3SliderLevel(const ui::TImage* slider, int range) {
  if (slider == nullptr) return 0;
  const int level = 15 - (slider->Top() - kD3SliderTop) * 15 / D3Range(range);
  return static_cast<uint8_t>(level < 0 ? 0 : level > 15 ? 15 : level);
}

// The Top that reads back as the level (rounded up, so the level survives
// the truncation of D3SliderLevel).
int D3SliderTop(int level, int range) {
  const int r = D3Range(range);
  return kD3SliderTop + ((15 - level) * r + 14) / 15;
}

// Picture records of the coupling states 0, 1, 2 (independent, dependent, inverse).
constexpr int kD3AlphaRecords[3] = {77, 76, 78};
constexpr int kD3BetaRecords[3] = {80, 79, 81};
constexpr int kTagD3Alpha = 14;
constexpr int kTagD3Beta = 15;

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
  // What the profile keeps and what the page shows follow the reset, so the
  // next slider move starts from the reset levels.
  Pack3DSettings(m_ConfigImage, m_3DSettings);
  Show3DSliders();
  int fbmShown = 0;  // the change turns it into 1: FBM shown on
  TwoStatusButtonChange(kTagFBM, &fbmShown);
  ScopedHidDevice hid(m_wVID, m_wPID);
  if (hid.get() == nullptr) return 2;
  if (m_bSync == 1 && Write3DRegisters(hid.get(), m_3DSettings) != 0) return 3;
  return SendHidZeroReport(hid.get()) == 0 ? 0 : 4;
}

void TAudioMainForm::Show3DSliders() {
  const struct {
    ui::TImage* slider;
    uint8_t level;
  } sliders[] = {
      {D3LAlphaSliderImage, m_3DSettings.btLeftAlpha},
      {D3LBetaSliderImage, m_3DSettings.btLeftBeta},
      {D3RAlphaSliderImage, m_3DSettings.btRightAlpha},
      {D3RBetaSliderImage, m_3DSettings.btRightBeta},
  };
  for (const auto& s : sliders) {
    if (s.slider != nullptr) s.slider->SetTop(D3SliderTop(s.level > 15 ? 15 : s.level, m_n3DSliderRange));
  }
}

void TAudioMainForm::Pair3DSliders(const wchar_t* name, int alphaState, int betaState, int top) {
  if (name == nullptr) return;
  const struct {
    const wchar_t* dragged;
    bool alpha;
    ui::TImage* partner;
  } pairs[] = {
      {L"D3LBetaSliderImage", false, D3RBetaSliderImage},
      {L"D3LAlphaSliderImage", true, D3RAlphaSliderImage},
      {L"D3RBetaSliderImage", false, D3LBetaSliderImage},
      {L"D3RAlphaSliderImage", true, D3LAlphaSliderImage},
  };
  for (const auto& pair : pairs) {
    if (std::wcscmp(name, pair.dragged) != 0) continue;
    const int state = pair.alpha ? alphaState : betaState;
    if (pair.partner == nullptr) return;
    if (state == 1) pair.partner->SetTop(top);
    else if (state == 2) pair.partner->SetTop(kD3MirrorSum - top);
    return;
  }
}

void TAudioMainForm::CycleD3AlphaBetaImage(int tag, int& state) {
  if (tag != kTagD3Alpha && tag != kTagD3Beta) return;
  state = state + 1 > 2 ? 0 : state + 1;
  const bool alpha = tag == kTagD3Alpha;
  const SkinImageRecord& record = m_ImageRecords[(alpha ? kD3AlphaRecords : kD3BetaRecords)[state]];
  ui::TImage* image = alpha ? D3AlphaImage : D3BetaImage;
  // A skin without this picture keeps the one shown; the state still moves on.
  if (image == nullptr || record.FileName[0] == L'\0') return;
  const std::wstring path = SkinFolderPath(m_tcSkin, false) + L"3D\\" + record.FileName;
  try {
    image->Picture().LoadFromFile(path);
  } catch (const ui::Exception& e) {
    OutputDebugStringW((L"[TAudioMainForm::CycleD3AlphaBetaImage] " + e.Message() + L"\n").c_str());
  }
}

void TAudioMainForm::D3ResetImageClick(ui::TObject*) { Reset3D(); }

void TAudioMainForm::D3ResetLabelClick(ui::TObject*) { Reset3D(); }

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
