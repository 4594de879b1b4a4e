// The voice effect page: the on/off switch and the five effect buttons with
// their label colours, the commands they send and the two registry values
// that keep the user's choice across runs.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "config/RegistryHelpers.h"
#include "panel/device/AudioCommand.h"
#include "panel/device/DeviceLookup.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Skin records: the switch (Up off, Down on) and the effect buttons, none and
// effects 1-4, each Up record followed by its Down record.
constexpr int kVMFunctionUpImage = 224;
constexpr int kVMEffectNoneUpImage = 214;
constexpr int kENCFunctionUpImage = 209;
// Language records whose colours the labels take: none and effects 1-4, then the switch.
constexpr int kVMEffectNoneLabel = 74;
constexpr int kVMFunctionLabel = 79;
constexpr int kENCFunctionLabel = 72;

constexpr wchar_t kSoftwareKey[] = L"NYX 72xx Software";

// The level each effect sends; the registry keeps level + 12.
constexpr int16_t kVoiceMagicLevel[5] = {0, -3, 7, -10, 12};
constexpr int kVoiceMagicLevelBias = 12;

int16_t LevelOfMode(int mode) { return (mode >= 1 && mode <= 4) ? kVoiceMagicLevel[mode] : 0; }

int ModeOfStoredLevel(DWORD code) {
  for (int mode = 0; mode < 5; ++mode) {
    if (code == static_cast<DWORD>(kVoiceMagicLevel[mode] + kVoiceMagicLevelBias)) return mode;
  }
  return 0;
}

// A failed call's line: the format takes the result.
void LogFailure(const wchar_t* format, int result) {
  if (result == 0) return;
  wchar_t line[96];
  std::swprintf(line, 96, format, result);
  OutputDebugStringW(line);
}

}  // namespace

int TAudioMainForm::ShowVoiceMagic() {
  ShowVoiceMagicState(-1, m_bVoiceMagicEnable);
  return 0;
}

void TAudioMainForm::ShowVoiceMagicState(int encOn, int voiceOn) {
  // Each picture keeps the visibility of the page that shows, so that a
  // repaint from another page does not bring these pictures up there.
  ShowStateButton(kVMFunctionUpImage, voiceOn != 0, VMFunctionImage, kVMFunctionLabel,
                  VMFunctionLabel);
  ui::TImage* const images[5] = {VMEffectNoneImage, VMEffect1Image, VMEffect2Image, VMEffect3Image,
                                 VMEffect4Image};
  ui::TLabel* const labels[5] = {VMEffectNoneLabel, VMEffect1Label, VMEffect2Label, VMEffect3Label,
                                 VMEffect4Label};
  for (int mode = 0; mode < 5; ++mode) {
    ShowStateButton(kVMEffectNoneUpImage + 2 * mode, m_nVoiceMagicMode == mode, images[mode],
                    kVMEffectNoneLabel + mode, labels[mode]);
  }
  // ShowVoiceMagic alone (encOn -1) leaves the noise cancellation switch.
  if (encOn >= 0) {
    ShowStateButton(kENCFunctionUpImage, encOn == 1, ENCFunctionImage, kENCFunctionLabel,
                    ENCFunctionLabel);
  }
}

int TAudioMainForm::SetVoiceMagicOnOff(int on, uint8_t send) {
  LogFailure(L"***** WriteRegDword VoiceMagicEnable (ret = %d) *****\n",
             WriteRegDword(kSoftwareKey, L"VoiceMagicEnable", static_cast<DWORD>(on)));
  const int32_t enable = on;
  std::memcpy(m_VoiceMagicCommand, &enable, sizeof enable);
  if (send == 1) {
    if (fnDLLQX_AudioCommand != nullptr) {
      LogFailure(L"***** NYX_AudioSetOnOff, ret = %d *****",
                 NYX_AudioSetOnOff(AUDIO_FEATURE_VOICE_MAGIC, AUDIO_SUB_SET_ON_OFF, on));
    }
    SetVoiceMagicLevel(m_nVoiceMagicMode);
  }
  return 0;
}

int TAudioMainForm::SetVoiceMagicLevel(int mode) {
  const int16_t level = LevelOfMode(mode);
  VoiceMagicCommand command{};
  command.enable = m_bVoiceMagicEnable;
  command.level = level;
  static_assert(sizeof command == sizeof m_VoiceMagicCommand);
  std::memcpy(m_VoiceMagicCommand, &command, sizeof command);
  LogFailure(L"***** WriteRegDword VoiceMagicLevel (ret = %d) *****\n",
             WriteRegDword(kSoftwareKey, L"VoiceMagicLevel",
                           static_cast<DWORD>(level + kVoiceMagicLevelBias)));
  if (fnDLLQX_AudioCommand != nullptr) {
    LogFailure(L"***** NYX_AudioSetCommand, ret = %d *****",
               NYX_AudioSetCommand(AUDIO_FEATURE_VOICE_MAGIC, AUDIO_SUB_SET_COMMAND,
                                   m_VoiceMagicCommand, sizeof m_VoiceMagicCommand));
  }
  return 0;
}

int TAudioMainForm::RestoreVoiceMagicFromRegistry() {
  DWORD enable = 0, code = 0;
  if (ReadRegDword(kSoftwareKey, L"VoiceMagicEnable", &enable) != 0) enable = 0;
  if (ReadRegDword(kSoftwareKey, L"VoiceMagicLevel", &code) != 0) code = 0;
  m_nVoiceMagicMode = ModeOfStoredLevel(code);
  // A stored enable other than 0 or 1 means on: the command takes 0 or 1 only.
  m_bVoiceMagicEnable = enable != 0 ? 1 : 0;
  SetVoiceMagicOnOff(m_bVoiceMagicEnable, 1);
  SetVoiceMagicLevel(m_nVoiceMagicMode);
  return 0;
}

int TAudioMainForm::InitVoiceMagic() {
  if (m_bDeviceActive == 0 || m_bENCSupported != 1) return 0;
  return RestoreVoiceMagicFromRegistry();
}

void TAudioMainForm::VMFunctionImageClick(ui::TObject*) {
  if (FeatureActionRefused(VoiceMagicRefused())) return;
  m_bVoiceMagicEnable = m_bVoiceMagicEnable ? 0 : 1;
  // The picture keeps the current page's visibility: a hardware button may
  // click it from another page.
  ShowStateButton(kVMFunctionUpImage, m_bVoiceMagicEnable != 0, VMFunctionImage, kVMFunctionLabel,
                  VMFunctionLabel);
  SetVoiceMagicOnOff(m_bVoiceMagicEnable, 1);
}

void TAudioMainForm::VMEffectImageClick(int mode) {
  if (FeatureActionRefused(VoiceMagicRefused())) return;
  m_nVoiceMagicMode = mode;
  ui::TImage* const images[5] = {VMEffectNoneImage, VMEffect1Image, VMEffect2Image, VMEffect3Image,
                                 VMEffect4Image};
  ui::TLabel* const labels[5] = {VMEffectNoneLabel, VMEffect1Label, VMEffect2Label, VMEffect3Label,
                                 VMEffect4Label};
  for (int n = 0; n < 5; ++n) {
    ShowStateButton(kVMEffectNoneUpImage + 2 * n, n == mode, images[n], kVMEffectNoneLabel + n,
                    labels[n]);
  }
  // Sent even while the effect is off: the payload then carries enable 0.
  SetVoiceMagicLevel(mode);
}

void TAudioMainForm::VMEffectNoneImageClick(ui::TObject*) { VMEffectImageClick(0); }
void TAudioMainForm::VMEffect1ImageClick(ui::TObject*) { VMEffectImageClick(1); }
void TAudioMainForm::VMEffect2ImageClick(ui::TObject*) { VMEffectImageClick(2); }
void TAudioMainForm::VMEffect3ImageClick(ui::TObject*) { VMEffectImageClick(3); }
void TAudioMainForm::VMEffect4ImageClick(ui::TObject*) { VMEffectImageClick(4); }
