#pragma once
// A main window that is built but not shown, over the virtual device, with
// the SDK library bound, the registry's feature maps under the test's
// control, a program folder of its own and every message box caught.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "config/RegistryHelpers.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "tests/panel/main/SoundDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDeviceControl.h"
#include "ui/MessageBox.h"

namespace soundtest {

constexpr wchar_t kValueName[] = L"VID_1D6F&PID_72A4";
constexpr wchar_t kSoftware[] = L"NYX 72xx Software";
constexpr wchar_t kEncMap[] = L"NYX 72xx Software\\EncValueMap";
constexpr wchar_t kEncIndepMap[] = L"NYX 72xx Software\\EncIndepValueMap";
constexpr wchar_t kVMIndepMap[] = L"NYX 72xx Software\\VMIndepValueMap";
constexpr wchar_t kRGBIndepMap[] = L"NYX 72xx Software\\RGBIndepValueMap";
constexpr wchar_t kWarning1[] = L"This device does not support it";
constexpr wchar_t kTitle[] = L"Calder test";

// Removes the whole "NYX 72xx Software" key of the test prefix.
inline void ClearFeatureRegistry() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software");
}

// A value of any type under HKLM "SOFTWARE\" + key.
inline void SetRegValue(const wchar_t* key, const wchar_t* name, DWORD type, const void* data,
                        DWORD size) {
  HKEY h = OpenSoftwareKey(key, true);
  ASSERT_NE(nullptr, h);
  RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(h);
}

inline void SetRegDword(const wchar_t* key, const wchar_t* name, DWORD value) {
  ASSERT_EQ(0, WriteRegDword(key, name, value));
}

// The REG_DWORD value, or -1 when it is missing.
inline long long RegDword(const wchar_t* key, const wchar_t* name) {
  HKEY h = OpenSoftwareKey(key, false);
  if (h == nullptr) return -1;
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG r = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(h);
  return (r == ERROR_SUCCESS && type == REG_DWORD) ? static_cast<long long>(value) : -1;
}

class SoundFeatureTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!device::UsingVirtualDevice()) GTEST_SKIP() << "needs CALDER_VIRTUAL_DEVICE=1";
    if (!vdev().Loaded()) GTEST_SKIP() << "VirtualDevice72xx.dll does not load";
    ASSERT_EQ(0, vdev().Reset());
    if (const int bound = BindSdkLibrary(); bound != 0) GTEST_SKIP() << "the SDK library does not bind";
    ClearFeatureRegistry();
    folder_ = std::make_unique<testsupport::TempFolder>(L"soundpages");
    ui::SetMessageBoxHook([this](const ui::MessageBoxCall& call) {
      boxes_.push_back(call);
      return IDOK;
    });
    form_ = MakeForm();
    vdev().ClearCallLog();
  }
  void TearDown() override {
    form_.reset();
    ui::SetMessageBoxHook(nullptr);
    ClearFeatureRegistry();
    folder_.reset();
    if (vdev().Loaded()) vdev().Reset();
  }

  // A window on the device, active, with the ENC slider at 100 over 120 pixels.
  std::unique_ptr<TAudioMainForm> MakeForm() {
    auto form = std::make_unique<TAudioMainForm>(nullptr);
    form->m_wVID = kVid;
    form->m_wPID = kPid;
    form->m_bDeviceActive = 1;
    form->m_bSync = 1;
    form->m_strProgramPath = folder_->Path();
    form->m_AppFolderPath.InstallAppTitle = kTitle;
    wcscpy(form->m_LabelRecords[58].Text, kWarning1);
    form->m_nENCSliderTop = 100;
    form->m_nENCSliderLength = 120;
    form->m_nEQSliderRange = 120;
    form->InitConfigImage();
    return form;
  }

  // The program folder's AudioConfig.cfg with these lines.
  void WriteConfig(const std::string& text) {
    ASSERT_TRUE(testsupport::WriteFile(folder_->Path() + L"AudioConfig.cfg", text));
  }

  // Audio commands the device received since the log was cleared: feature,
  // sub-command and the first four data bytes.
  struct Command {
    uint32_t feature, sub, value;
  };
  std::vector<Command> AudioCommands() {
    std::vector<Command> commands;
    for (const auto& call : vdev().CallsOf("DLLQX_AudioCommand")) {
      commands.push_back({call.args[0], call.args[1], call.args[3]});
    }
    return commands;
  }

  static testsupport::VirtualDeviceControl& vdev() { return testsupport::VirtualDeviceControl::Get(); }

  std::unique_ptr<testsupport::TempFolder> folder_;
  std::unique_ptr<TAudioMainForm> form_;
  std::vector<ui::MessageBoxCall> boxes_;
};

}  // namespace soundtest
