// The noise cancellation page: the on/off switch, its label colour, the level
// text and the level slider, and what they send to the device and keep in
// the registry's per-device level map.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "config/ProfileIni.h"
#include "config/RegistryHelpers.h"
#include "panel/device/AudioCommand.h"
#include "panel/device/DeviceLookup.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"

namespace {

// Skin records of the switch (Up off, then Down on) and the language record
// whose colours its label takes.
constexpr int kENCFunctionUpImage = 209;
constexpr int kENCFunctionLabel = 72;

constexpr int kENCMaxLevel = 30;
constexpr wchar_t kEncValueMap[] = L"NYX 72xx Software\\EncValueMap";

int ClampLevel(long long level) {
  if (level < 0) return 0;
  if (level > kENCMaxLevel) return kENCMaxLevel;
  return static_cast<int>(level);
}

void PutInt32(uint8_t* bytes, int32_t value) { std::memcpy(bytes, &value, sizeof value); }

void ShowLevel(ui::TLabel* label, int level) {
  if (label == nullptr) return;
  wchar_t text[16];
  std::swprintf(text, 16, L"%d", level);
  label->SetCaption(text);
}

}  // namespace

int TAudioMainForm::ENCPositionFromLevel(int length, int level) {
  // Level 30 is the top of the slider, level 0 its bottom: the offset is
  // length - level x length / 30, truncated, worked out in whole numbers so
  // that a level that fills half the length lands on its middle.
  if (length <= 0) return 0;
  const long long lvl = ClampLevel(level);
  return static_cast<int>((static_cast<long long>(length) * (kENCMaxLevel - lvl)) / kENCMaxLevel);
}

int TAudioMainForm::ENCLevelFromPosition(int top, int bottom, int position) {
  // The inverse of ENCPositionFromLevel in whole numbers: every level's own
  // position reads back as that level, the top as 30, and a slider with no
  // length reads 0.
  const long long length = static_cast<long long>(bottom) - top;
  if (length <= 0) return 0;
  return ClampLevel(((static_cast<long long>(bottom) - position) * kENCMaxLevel) / length);
}

int TAudioMainForm::ShowENC() {
  ShowStateButton(kENCFunctionUpImage, m_bENCEnable != 0, ENCFunctionImage, kENCFunctionLabel,
                  ENCFunctionLabel);
  ShowLevel(ENCValueLabel, m_nENCValue);
  if (ENCSliderImage != nullptr)
    ENCSliderImage->SetTop(m_nENCSliderTop + ENCPositionFromLevel(m_nENCSliderLength, m_nENCValue));
  return 0;
}

void TAudioMainForm::SetENCOnOff(int on, uint8_t send) {
  if (send != 1 || fnDLLQX_AudioCommand == nullptr) return;
  if (NYX_AudioSetOnOff(AUDIO_FEATURE_ENC, AUDIO_SUB_SET_ON_OFF, on) != 0) {
    NYX_AudioSetOnOff(AUDIO_FEATURE_ENC, AUDIO_SUB_SET_ON_OFF, on);
  }
}

void TAudioMainForm::SendENCParameters() {
  if (fnDLLQX_SetEnc_Parameters == nullptr) return;
  const int result = fnDLLQX_SetEnc_Parameters(m_ENCParams);
  if (result != 0) {
    wchar_t line[96];
    std::swprintf(line, 96, L"***** DLLQX_SetEnc_Parameters (ret = %d) *****\n", result);
    OutputDebugStringW(line);
  }
}

int TAudioMainForm::ApplyENCFromMap(const wchar_t* map, int clearSupport) {
  // The switch starts from the configured default in both modes: nothing
  // else keeps it across a removal.
  wchar_t value[256] = {};
  ReadConfigOption(L"DefaultSet", L"EncEnable", value, 256);
  int enable = 0;
  ui::TryStrToInt(value, enable);
  m_bENCEnable = enable != 0 ? 1 : 0;

  DWORD stored = 0;
  if (ReadRegDword(map, DeviceMapValueName(), &stored) != 0) {
    if (clearSupport) m_bENCSupported = 0;
    m_bENCEnable = 0;
    return 0;
  }
  // A level outside 0-30 (31, -1, 0xFFFFFFFF) is brought into range before
  // it reaches the device or the slider.
  const int level = ClampLevel(static_cast<int32_t>(stored));
  m_bENCSupported = 1;
  m_nENCValue = level;
  SetENCOnOff(m_bENCEnable, 1);
  std::memset(m_ENCParams, 0, sizeof m_ENCParams);
  std::memset(m_ENCStatus, 0, sizeof m_ENCStatus);
  if (fnDLLQX_AudioCommand != nullptr) {
    const int result = NYX_AudioGetAll(AUDIO_FEATURE_ENC, AUDIO_SUB_GET_ALL, m_ENCStatus,
                                       sizeof m_ENCStatus, m_ENCParams, sizeof m_ENCParams);
    if (result != 0) {
      // A failed read leaves both blocks cleared.
      std::memset(m_ENCParams, 0, sizeof m_ENCParams);
      std::memset(m_ENCStatus, 0, sizeof m_ENCStatus);
      wchar_t line[64];
      std::swprintf(line, 64, L"***** NYX_AudioGetAll (ret = %d) *****", result);
      OutputDebugStringW(line);
    }
  }
  PutInt32(m_ENCStatus, m_bENCEnable);
  PutInt32(m_ENCParams + 8, level);
  SendENCParameters();
  ShowLevel(ENCValueLabel, m_nENCValue);
  if (ENCSliderImage != nullptr)
    ENCSliderImage->SetTop(m_nENCSliderTop + ENCPositionFromLevel(m_nENCSliderLength, m_nENCValue));
  return 0;
}

int TAudioMainForm::InitENC() {
  if (m_bDeviceActive == 0) return 0;
  return ApplyENCFromMap(kEncValueMap, 1);
}

void TAudioMainForm::ENCFunctionImageClick(ui::TObject*) {
  if (FeatureActionRefused(ENCRefused())) return;
  m_bENCEnable = m_bENCEnable ? 0 : 1;
  // The picture keeps the current page's visibility: a hardware button may
  // click it from another page.
  ShowStateButton(kENCFunctionUpImage, m_bENCEnable != 0, ENCFunctionImage, kENCFunctionLabel,
                  ENCFunctionLabel);
  SetENCOnOff(m_bENCEnable, 1);
  PutInt32(m_ENCStatus, m_bENCEnable);
  SendENCParameters();
}

void TAudioMainForm::ENCSliderImageMouseDown(ui::TObject*, ui::TMouseButton, ui::TShiftState, int X,
                                             int Y) {
  if (FeatureActionRefused(ENCRefused(), true) || ENCSliderImage == nullptr) return;
  m_ptDragStart = ENCSliderImage->ClientToScreen(POINT{X, Y});
  m_pDragControl = ControlAtPos(ScreenToClient(m_ptDragStart), true);
  if (m_pDragControl != nullptr) {
    m_bDragging = 1;
    m_nDragLeft = m_pDragControl->Left();
    m_nDragTop = m_pDragControl->Top();
  }
}

void TAudioMainForm::ENCSliderImageMouseMove(ui::TObject*, ui::TShiftState, int X, int Y) {
  if (m_bDeviceActive == 0 || m_bDragging != 1 || m_pDragControl == nullptr ||
      ENCSliderImage == nullptr) {
    return;
  }
  const POINT cursor = ENCSliderImage->ClientToScreen(POINT{X, Y});
  int top = m_nDragTop + (cursor.y - m_ptDragStart.y);
  if (top < m_nENCSliderTop) top = m_nENCSliderTop;
  if (top > m_nENCSliderTop + m_nENCSliderLength) top = m_nENCSliderTop + m_nENCSliderLength;
  m_pDragControl->SetTop(top);
  m_nENCValue = ENCLevelFromPosition(m_nENCSliderTop, m_nENCSliderTop + m_nENCSliderLength, top);
  ShowLevel(ENCValueLabel, m_nENCValue);
}

void TAudioMainForm::ENCSliderImageMouseUp(ui::TObject*, ui::TMouseButton, ui::TShiftState, int,
                                           int) {
  if (m_bDeviceActive == 0 || ENCRefused()) return;
  PutInt32(m_ENCParams + 8, m_nENCValue);
  SendENCParameters();
  const int written = WriteRegDword(kEncValueMap, DeviceMapValueName(),
                                    static_cast<DWORD>(m_nENCValue));
  if (written != REG_WRITE_OK) {
    wchar_t line[96];
    std::swprintf(line, 96, L"***** WriteRegDword EncValueMap (ret = %d) *****\n", written);
    OutputDebugStringW(line);
  }
  m_bDragging = 0;
  m_pDragControl = nullptr;
}

void TAudioMainForm::ConnectENCAndVoiceHandlers() {
  auto click = [](ui::TControl* control, ui::TNotifyEvent handler) {
    if (control != nullptr) control->OnClick = std::move(handler);
  };
  const ui::TNotifyEvent encClick = [this](ui::TObject* s) { ENCFunctionImageClick(s); };
  click(ENCFunctionImage, encClick);
  click(ENCFunctionLabel, encClick);
  if (ENCSliderImage != nullptr) {
    ENCSliderImage->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh,
                                         int x, int y) { ENCSliderImageMouseDown(s, b, sh, x, y); };
    ENCSliderImage->OnMouseMove = [this](ui::TObject* s, ui::TShiftState sh, int x, int y) {
      ENCSliderImageMouseMove(s, sh, x, y);
    };
    ENCSliderImage->OnMouseUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh,
                                       int x, int y) { ENCSliderImageMouseUp(s, b, sh, x, y); };
  }
  const ui::TNotifyEvent vmClick = [this](ui::TObject* s) { VMFunctionImageClick(s); };
  click(VMFunctionImage, vmClick);
  click(VMFunctionLabel, vmClick);
  ui::TImage* const images[5] = {VMEffectNoneImage, VMEffect1Image, VMEffect2Image, VMEffect3Image,
                                 VMEffect4Image};
  ui::TLabel* const labels[5] = {VMEffectNoneLabel, VMEffect1Label, VMEffect2Label, VMEffect3Label,
                                 VMEffect4Label};
  for (int mode = 0; mode < 5; ++mode) {
    const ui::TNotifyEvent effectClick = [this, mode](ui::TObject*) { VMEffectImageClick(mode); };
    click(images[mode], effectClick);
    click(labels[mode], effectClick);
  }
}
