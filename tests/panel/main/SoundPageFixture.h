#pragma once
// The main window over the virtual device, as the sound page tests use it:
// device reset and active, the SDK library bound, the window's program folder
// the build's program folder (default skin and language, bee.wav).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "tests/panel/main/SoundDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDeviceControl.h"
#include "tests/support/VirtualSoundControl.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace soundtest {

// Language records of the device label: active, no device.
constexpr int kLabelActive = 11, kLabelUnactive = 13;
// The fixture's speaker circle: its centre, radius 110 (d = 88).
constexpr int kCx = 377, kCy = 277, kRadius = 110;

// Runs the window messages waiting on this thread until done() or the time is up.
template <class Done>
bool PumpUntil(Done done, DWORD timeoutMs = 60000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
  return true;
}

template <class Form = TAudioMainForm>
class SoundPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!device::UsingVirtualDevice()) GTEST_SKIP() << "needs CALDER_VIRTUAL_DEVICE=1";
    if (!vdev().Loaded() || !sound().Loaded()) GTEST_SKIP() << "VirtualDevice72xx.dll does not load";
    ASSERT_EQ(0, vdev().Reset());
    if (const int bound = BindSdkLibrary(); bound != 0) GTEST_SKIP() << "the SDK library does not bind: " << bound;
    form_ = std::make_unique<Form>(nullptr);
    form_->m_strProgramPath = testsupport::ProgramFolder();
    form_->m_AppFolderPath.SkinFolderName = L"Skin";
    form_->m_AppFolderPath.LanguageFolderName = L"Language";
    form_->m_wVID = kVid;
    form_->m_wPID = kPid;
    form_->m_n3DSliderRange = 120;
    form_->m_nVirtualCenterX = kCx;
    form_->m_nVirtualCenterY = kCy;
    form_->m_nVirtualRadius = kRadius;
    form_->m_bDeviceActive = 1;
    form_->m_bSync = 1;
    form_->InitConfigImage();
    form_->InitFBM();
    ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(kVid, kPid));  // the driver's control device
    vdev().ClearCallLog();
  }
  void TearDown() override {
    form_.reset();
    if (vdev().Loaded()) vdev().Reset();
  }
  // The default skin (and language) on the window, the page shown.
  void LoadDefaultSkin(int page) {
    form_->m_tcSkin[0] = L'\0';
    std::wcscpy(form_->m_tcLanguage, L"English");
    form_->LoadLanguageIni(form_->m_tcLanguage);
    form_->LoadSkinSetting(form_->m_tcSkin);
    form_->ApplySkin();
    form_->ApplyMainWindowTexts();
    // The device state as the program shows it: its label and lamps.
    form_->ShowDeviceState(form_->m_bDeviceActive, form_->m_bDeviceActive ? kLabelActive : kLabelUnactive);
    form_->m_nCurrentPage = page;
    form_->ShowPage(page);
    // What the page display leaves to others: the controls of the other pages hide.
    for (int i = 0; i < form_->ComponentCount(); ++i) {
      auto* control = dynamic_cast<ui::TControl*>(form_->Component(i));
      if (control == nullptr || !control->Visible()) continue;
      const int skinPage = form_->SkinPageOf(control);
      if (skinPage > 0 && skinPage != page) control->SetVisible(false);
    }
  }
  static testsupport::VirtualDeviceControl& vdev() { return testsupport::VirtualDeviceControl::Get(); }
  static testsupport::VirtualSoundControl& sound() { return testsupport::VirtualSoundControl::Get(); }
  std::unique_ptr<Form> form_;
};

}  // namespace soundtest
