#pragma once
// The main window as a user meets it: the default skin and the English texts
// from the program folder, shown on the screen over the virtual device with
// the device active, driven by mouse messages through the message loop.
// Message boxes are caught, not shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panel/device/routes/NotifyRoute.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/LanguageIni.h"
#include "tests/panel/device/RegistersFixture.h"
#include "tests/support/MainWindowSetup.h"
#include "tests/support/MouseDriver.h"
#include "tests/support/TestFiles.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Graphics.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/StdCtrls.h"

namespace mainwindow_test {

class MainWindowTest : public registers_test::VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (const int bound = registers_test::BindSdkLibrary(); bound != 0)
      GTEST_SKIP() << "the SDK library does not bind: " << bound;
    ui::SetMessageBoxHook([this](const ui::MessageBoxCall& call) {
      boxes.push_back(call);
      return IDOK;
    });
    // A press on the window's background starts the system's move loop, which
    // waits for a real button; the tests count the moves instead.
    ui::SetWindowMoveHook([this](ui::TForm&) { ++windowMoves; });
    SetCursorPos(0, 0);  // the real pointer stays off the window
    ui::SetDialogHook([this](ui::TCommonDialog&) {
      ++dialogs;
      return false;  // cancelled
    });
    form = testsupport::NewDefaultMainWindow(testsupport::ProgramFolder(), registers_test::kVid,
                                             registers_test::kPid);
    mouse = std::make_unique<testsupport::MouseDriver>(*form);
    vdev().ClearCallLog();
  }
  void TearDown() override {
    mouse.reset();
    form.reset();
    ui::SetMessageBoxHook(nullptr);
    ui::SetWindowMoveHook(nullptr);
    ui::SetDialogHook(nullptr);
    VirtualDeviceTest::TearDown();
  }

 public:
  using VirtualDeviceTest::vdev;
  // Whether the picture shows the file of a skin record.
  bool Shows(const ui::TImage* image, int record) const {
    const SkinImageRecord& r = form->m_ImageRecords[record];
    if (r.FileName[0] == L'\0') return false;
    return image->Picture().Graphic() == ui::LoadGraphic(form->SkinFolderPath(form->m_tcSkin, true) + r.FileName);
  }
  ui::TColor Up(int labelRecord) const { return form->m_LabelRecords[labelRecord].ColorUp; }
  ui::TColor Down(int labelRecord) const { return form->m_LabelRecords[labelRecord].ColorDown; }
  // The gain a band register pair holds (12 bits).
  int BandRegister(int band) {
    return vdev().Register(static_cast<uint16_t>(0x120 + 2 * band)) |
           ((vdev().Register(static_cast<uint16_t>(0x121 + 2 * band)) & 0x0F) << 8);
  }
  size_t HidReports() { return vdev().CallsOf("Hid.SetOutputReport").size(); }
  // Chooses, through the skin menu, the one skin of a program folder's Skin
  // folder (program ends with its backslash).
  void ChooseOnlySkin(const std::wstring& program) {
    form->m_strProgramPath = program;
    form->m_AppFolderPath.SkinFolderName = L"Skin";
    form->m_tcResolutionFolder[0] = L'\0';
    const int first = form->SkinMenu->Count();
    form->m_nSkinCount = form->BuildSkinMenu();
    ASSERT_EQ(1, form->m_nSkinCount);
    form->SkinMenu->Items(first)->Click();
  }

  // The window hears of the device's arrivals and removals, as its start-up
  // has it do, until this object goes.
  class DeviceNotifications {
   public:
    explicit DeviceNotifications(TAudioMainForm& window) : handle_(window.m_hDevNotify) {
      registered_ = handle_ == nullptr && device::Notify().Register(window.Handle(), handle_) == device::kRouteOk;
    }
    ~DeviceNotifications() {
      device::Notify().Unregister(handle_);
      handle_ = nullptr;
    }
    DeviceNotifications(const DeviceNotifications&) = delete;
    DeviceNotifications& operator=(const DeviceNotifications&) = delete;
    bool Registered() const { return registered_; }

   private:
    HDEVNOTIFY& handle_;
    bool registered_ = false;
  };
  // The virtual device's changes delivered, then the window's messages pumped
  // until it shows the device active (1) or not (0); a minute at most.
  void WaitDeviceActive(int active) {
    ASSERT_TRUE(vdev().PumpDeviceChanges(60000));
    const DWORD start = GetTickCount();
    while (form->m_bDeviceActive != active && GetTickCount() - start < 60000) {
      testsupport::MouseDriver::Pump();
      Sleep(5);
    }
    ASSERT_EQ(active, form->m_bDeviceActive);
  }

  std::unique_ptr<TAudioMainForm> form;
  std::unique_ptr<testsupport::MouseDriver> mouse;
  std::vector<ui::MessageBoxCall> boxes;
  int windowMoves = 0;  // presses that started the system's move loop
  int dialogs = 0;  // file dialogs shown
};

}  // namespace mainwindow_test
