// Which device has noise cancellation, voice effects and RGB lighting: the
// per-device maps under the registry key "NYX 72xx Software", read in the
// mode [DefaultSet] IndependentEncVMRGB chooses, and the not-supported box.
#include <windows.h>

#include <cwchar>

#include "panel/device/DeviceLookup.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/LanguageIni.h"

namespace {

constexpr wchar_t kEncIndepValueMap[] = L"NYX 72xx Software\\EncIndepValueMap";
constexpr wchar_t kVMIndepValueMap[] = L"NYX 72xx Software\\VMIndepValueMap";
constexpr wchar_t kRGBIndepValueMap[] = L"NYX 72xx Software\\RGBIndepValueMap";

}  // namespace

std::wstring TAudioMainForm::DeviceMapValueName() const {
  wchar_t name[32];
  std::swprintf(name, 32, L"VID_%.4X&PID_%.4X", static_cast<unsigned>(m_wVID),
                static_cast<unsigned>(m_wPID));
  return name;
}

bool TAudioMainForm::ENCRefused() const {
  return (m_bENCSupported == 0 && m_bSupportIndepENCVMRGB == 0) ||
         (m_bSupportIndepENC == 0 && m_bSupportIndepENCVMRGB == 1);
}

bool TAudioMainForm::VoiceMagicRefused() const {
  return (m_bENCSupported == 0 && m_bSupportIndepENCVMRGB == 0) ||
         (m_bSupportIndepVM == 0 && m_bSupportIndepENCVMRGB == 1);
}

void TAudioMainForm::ShowNotSupportedWarning(bool pressOnce) {
  // Both handlers of one press run in the dispatch of the same button-down
  // message; the box's own message loop takes the release, so the message
  // time when the box closed still stands when the second handler asks.
  if (pressOnce && m_bWarnedPress != 0 && GetMessageTime() == m_nWarnedPressTime) return;
  ShowWarningBox(LANG_LABEL_WARNING1);
  m_bWarnedPress = pressOnce ? 1 : 0;
  m_nWarnedPressTime = GetMessageTime();
}

bool TAudioMainForm::FeatureActionRefused(bool refused, bool pressOnce) {
  if (m_bDeviceActive == 0) return true;
  if (refused) ShowNotSupportedWarning(pressOnce);
  return refused;
}

int TAudioMainForm::CheckIndepValueMaps() {
  if (m_bDeviceActive == 0) return 0;
  const std::wstring name = DeviceMapValueName();
  DWORD ignored = 0;
  m_bSupportIndepENC = ReadRegDword(kEncIndepValueMap, name, &ignored) == 0 ? 1 : 0;
  m_bSupportIndepVM = ReadRegDword(kVMIndepValueMap, name, &ignored) == 0 ? 1 : 0;
  m_bSupportIndepRGB = ReadRegDword(kRGBIndepValueMap, name, &ignored) == 0 ? 1 : 0;
  return 0;
}

int TAudioMainForm::LoadEncIndepValue() {
  if (m_bDeviceActive == 0) return 0;
  // A device that has left the map keeps the support it had.
  return ApplyENCFromMap(kEncIndepValueMap, 0);
}

int TAudioMainForm::LoadVoiceMagicFromRegistry() {
  if (m_bDeviceActive == 0) return 0;
  if (m_bSupportIndepVM == 0 && m_bSupportIndepENCVMRGB == 1) return 0;
  return RestoreVoiceMagicFromRegistry();
}

int TAudioMainForm::CheckIndepRGB() {
  OutputDebugStringW(L"^^^ [TAudioMainForm::CheckIndepRGB] ^^^");
  if (m_bSupportIndepENCVMRGB == 1 && m_bSupportIndepRGB == 0) {
    ShowNotSupportedWarning();
    return 1;
  }
  return 0;
}

int TAudioMainForm::LoadENCAndVoiceMagic() {
  // The flags are read afresh here, so that a device first found by the
  // poll, or present at a first start, is not refused what its maps list.
  CheckIndepValueMaps();
  if (m_bSupportIndepENCVMRGB == 1) {
    LoadEncIndepValue();
    LoadVoiceMagicFromRegistry();
  } else {
    InitENC();
    InitVoiceMagic();
  }
  return 0;
}
