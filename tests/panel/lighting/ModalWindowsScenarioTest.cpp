// The lighting's modal windows through their own loops, worked by a real
// user: the pointer and the keys, routed by the system. Each window is opened
// by a click on the main window and closed by the user, and while it is up a
// click on the window under it reaches nothing: the records show which
// windows take input (enabled), where the focus is and what Tab visits.
#include <windows.h>

#include <memory>
#include <string>

#include "panel/lighting/ULEDColorForm.h"
#include "panel/lighting/ULEDForm.h"
#include "panel/lighting/URingLEDForm.h"
#include "tests/panel/lighting/LEDPageFixture.h"
#include "tests/panel/lighting/LightingScenario.h"
#include "tests/support/RealUser.h"

namespace lighting_test {
namespace {

using testsupport::RealUser;

// The main window in an LED page mode, with the ring-LED window, the LED test
// window and the picker made as the program makes them, and no hook between
// a modal showing and its loop.
class RealModalScenario : public LEDPageTest {
 protected:
  void SetUp() override {
    LEDPageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ui::SetShowModalHook(nullptr);
    ring = std::make_unique<TRingLEDForm>(nullptr);
    RingLEDForm = ring.get();
    testWindow = std::make_unique<TLEDForm>(nullptr);
    LEDForm = testWindow.get();
    // The main window is the one the modal windows centre on.
    ui::Application->SetMainForm(form.get());
    form->m_nCurrentPage = 1;
    form->ShowPage(1);
    vdev().ClearCallLog();
  }
  void TearDown() override {
    if (ui::Application->MainForm() == form.get()) ui::Application->SetMainForm(nullptr);
    LEDForm = nullptr;
    testWindow.reset();
    RingLEDForm = nullptr;
    ring.reset();
    LEDPageTest::TearDown();
  }
  std::unique_ptr<TRingLEDForm> ring;
  std::unique_ptr<TLEDForm> testWindow;
};

TEST_F(RealModalScenario, TheRingLEDWindowAndThePickerOverIt) {
  form->m_iLEDPageMode = 3;
  LightingScenario scenario("real-ring-led-window", {form.get(), ring.get(), picker.get()});
  scenario.SettleWith([this] { return !form->m_RingLED.SpeedPending(); });
  RealUser::Play([&](RealUser& user) {
    auto step = [&](const char* what) { user.OnWindowThread([&] { scenario.Step(what); }); };
    user.Click(*form->PageLEDImage);
    step("the LED button: the window up, the main window takes no input");
    user.Click(*form->PageENCImage);
    step("the main window's noise cancellation tab clicked: nothing");
    user.Keys({VK_TAB});
    user.Keys({VK_TAB});
    user.Keys({VK_TAB});
    step("Tab three times: the effect list");
    user.Keys({VK_DOWN});
    step("Down: single colour");
    user.Click(*ring->SelectColorBitBtn);
    step("SelectColor: the picker up over the window, neither window under it takes input");
    user.Click(*ring->WriteToEEPROMBitBtn);
    user.Click(*form->PageENCImage);
    step("the window's Save and the main window's tab clicked: nothing");
    user.Click(*picker->LEDColorShapes[3]);
    user.Click(*picker->LEDOKImage);
    step("palette shape 4, OK: the picker gone, the window takes input again");
    user.Click(*ring->Shapes[0]);
    step("the LED shape takes the colour");
    user.Keys({VK_MENU, VK_F4});
    step("Alt+F4 closes the window: the main window takes input again");
    user.Click(*form->PageENCImage);
    step("the noise cancellation tab clicked");
  });
}

TEST_F(RealModalScenario, TheLEDTestWindow) {
  form->m_iLEDPageMode = 2;
  LightingScenario scenario("real-led-test-window", {form.get(), testWindow.get()});
  scenario.SettleWith([this] { return !testWindow->m_Worker.Busy(); });
  RealUser::Play([&](RealUser& user) {
    auto step = [&](const char* what) { user.OnWindowThread([&] { scenario.Step(what); }); };
    user.Click(*form->PageLEDImage);
    step("the LED button: the window up, the main window takes no input");
    user.Click(*form->PageENCImage);
    step("the main window's noise cancellation tab clicked: nothing");
    user.Click(*testWindow->RadioButtonBlinking);
    step("Blinking clicked");
    user.Keys({VK_TAB});
    user.Keys({VK_END});
    step("Tab to Blinking's bar, End: the fastest speed");
    user.Click(*testWindow->ButtonClose);
    step("Close: the main window takes input again");
    user.Click(*form->PageENCImage);
    step("the noise cancellation tab clicked");
  });
}

TEST_F(RealModalScenario, ThePickerOfTheEffectPage) {
  form->m_iLEDPageMode = 4;
  LightingScenario scenario("real-effect-page-picker", {form.get(), picker.get()});
  RealUser::Play([&](RealUser& user) {
    auto step = [&](const char* what) { user.OnWindowThread([&] { scenario.Step(what); }); };
    user.Click(*form->PageLEDImage);
    user.Click(*form->LEDRingCheckImage);
    step("the effect page, ring");
    user.Click(*form->LED03Shape);
    step("ring LED 3: the picker up, the main window takes no input");
    user.Click(*form->LEDBlinkCheckImage);
    step("the main window's blink clicked: nothing");
    user.Click(*picker->LEDColorShapes[1]);
    user.Click(*picker->LEDOKImage);
    step("palette shape 2, OK: ring LED 3 takes it, the main window takes input again");
    user.Click(*form->LED05Shape);
    user.Click(*picker->LEDColorCancelImage);
    step("ring LED 5, the picker cancelled");
    user.Click(*form->LEDBlinkCheckImage);
    step("blink clicked");
  });
}

}  // namespace
}  // namespace lighting_test
