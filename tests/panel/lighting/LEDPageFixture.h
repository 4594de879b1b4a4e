#pragma once
// The main window with the default skin showing the LED effect page (LED
// page mode 4) over the virtual device, driven by mouse messages, with the
// colour picker made as the program makes it.
#include <memory>

#include "panel/lighting/ULEDColorForm.h"
#include "tests/panel/lighting/LEDEffectPageSetup.h"
#include "tests/panel/lighting/LightingFixture.h"
#include "tests/panel/main/MainWindowFixture.h"
#include "tests/support/ModalWait.h"

namespace lighting_test {

class LEDPageTest : public mainwindow_test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    OpenLEDEffectPage(*form);
    picker = std::make_unique<TLEDColorForm>(nullptr);
    LEDColorForm = picker.get();
    mainwindow_test::MainWindowTest::vdev().ClearCallLog();
    boxes.clear();
  }
  void TearDown() override {
    ui::SetShowModalHook(nullptr);
    picker.reset();
    AudioMainForm = nullptr;
    MainWindowTest::TearDown();
  }
  int VisibleShapes() const {
    int shown = 0;
    for (int i = 0; i < 11; ++i) shown += form->m_pLEDShapes[i]->Visible() ? 1 : 0;
    return shown;
  }
  // A click posted to a picker control and handled by the message loop.
  static void PostClick(ui::TWinControl& parent, const ui::TControl& control) {
    const POINT at = {control.Left() + control.Width() / 2, control.Top() + control.Height() / 2};
    testsupport::MouseDriver::PostTo(parent.Handle(), WM_LBUTTONDOWN, at, MK_LBUTTON);
    testsupport::MouseDriver::PostTo(parent.Handle(), WM_LBUTTONUP, at, 0);
  }
  std::unique_ptr<TLEDColorForm> picker;
};

}  // namespace lighting_test
