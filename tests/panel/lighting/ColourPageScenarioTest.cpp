// The LED colour page as a user meets it in every LED page mode a skin may
// choose, with the LED state read from the LED controller's memory or not
// (LEDFromMCU): the page itself in mode 1, its knobs read when the worker
// starts at the first arrival, its colours picked in the real colour
// dialog; in modes 2-5 the LED button and label, a profile's LED choice and
// a profile that turns the window to the colour page. Each row is recorded
// and compared with records/colour-page-mode-M-mcu-F.txt.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "panel/device/HidRegisters.h"
#include "tests/panel/lighting/LightingFixture.h"
#include "tests/panel/lighting/LightingScenario.h"
#include "tests/panel/main/MainWindowFixture.h"
#include "tests/support/ColorDialogUser.h"

namespace lighting_test {
namespace {

using Mode = std::tuple<int, int>;  // LED page mode, LEDFromMCU

class ColourPageInEveryMode : public mainwindow_test::MainWindowTest, public ::testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    TAudioMainForm& f = *form;
    AudioMainForm = form.get();
    // The skin's mode and the configuration's LEDFromMCU, as the start-up
    // has them when it lays the window out.
    f.m_iLEDPageMode = std::get<0>(GetParam());
    f.m_bLEDFromMCU = std::get<1>(GetParam());
    f.CreateLEDShapes();
    f.ApplySkin();
    f.LayoutLEDColorShapes();
    f.ShowPage(1);
    // Colours whose channels differ, so that a swap shows.
    const ui::TColor colours[7] = {0x0A1B2C, 0x1C2D3E, 0x2E3F40, 0x405162, 0x526374, 0x647586, 0x768798};
    for (int i = 0; i < 7; ++i) f.m_clrLEDColor[i] = colours[i];
    // Memory bytes of the LED controller that differ from the built-in image.
    vdev().SetLedEeprom(0xA1, 0xA3);  // current effect: breathe
    vdev().SetLedEeprom(0xA4, 0x40);  // breathe speed
    vdev().SetLedEeprom(0x2D, 0x12);  // breathe colour
    vdev().SetLedEeprom(0x2E, 0x34);
    vdev().SetLedEeprom(0x2F, 0x56);
    // The device's HID interface open and the window hearing of plugs, as
    // the start-up leaves them.
    f.m_hDevice = FindHidDevice(f.m_wVID, f.m_wPID);
    ASSERT_NE(nullptr, f.m_hDevice);
    ASSERT_EQ(device::kRouteOk, device::Notify().Register(f.Handle(), f.m_hDevNotify));
    vdev().ClearCallLog();
  }
  void TearDown() override {
    AudioMainForm = nullptr;
    MainWindowTest::TearDown();
  }
  std::string RecordName() const {
    return "colour-page-mode-" + std::to_string(std::get<0>(GetParam())) + "-mcu-" +
           std::to_string(std::get<1>(GetParam()));
  }
  void RemoveAndBringBack() {
    ASSERT_EQ(0, vdev().Unplug());
    ASSERT_TRUE(vdev().PumpDeviceChanges());
    ASSERT_EQ(0, vdev().Plug(true));
    ASSERT_TRUE(vdev().PumpDeviceChanges(60000));
  }
  // The shape clicked and the system's colour dialog answered with OK or
  // Cancel by its user; the dialog opens with the colour last chosen in it.
  void PickInTheRealDialog(ui::TShape* shape, ui::TColor lastChosen, int button) {
    form->ColorDialog->SetColor(lastChosen);
    ui::SetDialogHook(nullptr);
    {
      // OK keeps the colour the dialog opened with.
      testsupport::ColorDialogUser user(button == IDOK ? std::optional<COLORREF>(lastChosen) : std::nullopt);
      mouse->Click(*shape);
      user.Finish();
      EXPECT_TRUE(user.Found()) << "the colour dialog showed and its button was pressed";
    }
    ui::SetDialogHook([this](ui::TCommonDialog&) {
      ++dialogs;
      return false;
    });
  }
  void LoadProfile(const std::string& ledKeys) {
    const std::wstring path = m_folder.Path() + L"profile.ini";
    testsupport::WriteFile(path, "[LED]\n" + ledKeys);
    form->LoadFromINI(path);
  }
  // Where a knob stands a part of the way along its track, as a profile keeps it.
  static int KnobPlace(const ui::TImage* track, const ui::TImage* knob, int quarters) {
    return track->Left() + (track->Width() - knob->Width()) * quarters / 4;
  }
  // Runs the row's action, which wakes the worker once (or starts it), and
  // waits for the pass it woke to end: the worker then waits for its next
  // wake and sends nothing into the next row.
  void WithOneWorkerPass(const std::function<void()>& act) {
    const int passes = form->m_nLEDWorkerPasses;
    act();
    if (HasFatalFailure() || form->m_hLEDThread == nullptr) return;
    ASSERT_TRUE(WaitUntil([&] { return form->m_nLEDWorkerPasses > passes; })) << "the worker's pass";
  }
  testsupport::TempFolder m_folder;
};

// ---------------------------------------------------------------- mode 1: the colour page

using ColourPageMode1 = ColourPageInEveryMode;

TEST_P(ColourPageMode1, KnobsAtTheStartTheRealColourDialogAndTheChoices) {
  TAudioMainForm& f = *form;
  LightingScenario scenario(RecordName(), {form.get()});
  scenario.Note([&f] {
    return "speeds: breathe " + std::to_string(f.m_iLEDBreatheSpeed) + ", rainbow " +
           std::to_string(f.m_iLEDRainbowSpeed) + ", pulsating " + std::to_string(f.m_iLEDMultiBreatheSpeed) +
           "; effect " + std::to_string(f.m_nLEDEffect);
  });
  scenario.Play({
      {"the LED tab", [this] { mouse->Click(*form->PageLEDImage); }},
      {"a profile with the knobs a quarter, half and three quarters along their tracks",
       [this] {
         TAudioMainForm& g = *form;
         LoadProfile("LEDBreatheSliderPos=" +
                     std::to_string(KnobPlace(g.ColorBreatheBarImage, g.ColorBreatheSliderImage, 1)) +
                     "\nLEDRainbowSliderPos=" +
                     std::to_string(KnobPlace(g.ColorRainbowBarImage, g.ColorRainbowSliderImage, 2)) +
                     "\nLEDMultiBreatheSliderPos=" +
                     std::to_string(KnobPlace(g.ColorPulsatingBarImage, g.ColorPulsatingSliderImage, 3)) + "\n");
       }},
      {"the device removed and back: the worker starts and reads the knobs",
       [this] {
         // The new worker's first call on the device waits there until the
         // arrival's own colour pass is over, so that the arrival sends the
         // colours on every run, however late a busy machine lets it come to
         // them after waking the worker.
         ASSERT_EQ(0, vdev().HoldNext("Hid.Open"));
         WithOneWorkerPass([this] {
           RemoveAndBringBack();
           const bool held = vdev().WaitHeld();
           vdev().ReleaseHeld();
           ASSERT_TRUE(held) << "the worker's HID open";
         });
       },
       true},
      {"pulsating at the speed its knob shows", [this] { mouse->Click(*form->ColorPulsatingCheckImage); }},
      {"breathe at the speed its knob shows", [this] { mouse->Click(*form->ColorBreatheCheckImage); }},
      {"rainbow at the speed its knob shows", [this] { mouse->Click(*form->ColorRainbowCheckImage); }},
      {"pulsating again", [this] { mouse->Click(*form->ColorPulsatingCheckImage); }},
      {"a profile with rainbow at speed 90 loaded: the page sends it and the worker wakes",
       [this] { WithOneWorkerPass([this] { LoadProfile("LEDOff=0\nLEDEffectMode=2\nLEDRainbowSpeed=90\n"); }); },
       true},
      {"pulsating once more", [this] { mouse->Click(*form->ColorPulsatingCheckImage); }},
      {"colour 3 picked in the real colour dialog (OK): sent at once",
       [this] { PickInTheRealDialog(form->Color03Shape, 0x563412, IDOK); }},
      {"colour 5: the real colour dialog cancelled, nothing changes",
       [this] { PickInTheRealDialog(form->Color05Shape, 0x563412, IDCANCEL); }},
      {"the single colour: the real colour dialog cancelled",
       [this] { PickInTheRealDialog(form->ColorSingleShape, 0x7F6E5D, IDCANCEL); }},
      {"the breathe colour picked in the real colour dialog",
       [this] { PickInTheRealDialog(form->ColorBreatheShape, 0x7F6E5D, IDOK); }},
      {"breathe with its new colour", [this] { mouse->Click(*form->ColorBreatheCheckImage); }},
      {"single colour", [this] { mouse->Click(*form->ColorSingleCheckImage); }},
      {"LED off", [this] { mouse->Click(*form->ColorLEDOffCheckImage); }},
  });
}

INSTANTIATE_TEST_SUITE_P(LEDFromMCU, ColourPageMode1, ::testing::Values(Mode{1, 0}, Mode{1, 1}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return "mcu" + std::to_string(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------- modes 2-5: no colour page of the skin's

using ColourPageOtherModes = ColourPageInEveryMode;

TEST_P(ColourPageOtherModes, LEDButtonProfilesAndTheColourPageAProfileChooses) {
  TAudioMainForm& f = *form;
  LightingScenario scenario(RecordName(), {form.get()});
  scenario.Note([&f] {
    return "page " + std::to_string(f.m_nCurrentPage) + ", LED page mode " + std::to_string(f.m_iLEDPageMode) +
           ", effect " + std::to_string(f.m_nLEDEffect) + ", worker " + (f.m_hLEDThread != nullptr ? "on" : "off");
  });
  scenario.Play({
      {"the LED button", [this] { mouse->Click(*form->PageLEDImage); }},
      {"the LED label", [this] { mouse->Click(*form->PageLEDLabel); }},
      {"a profile with pulsating at speed 60 loaded",
       [this] { LoadProfile("LEDOff=0\nLEDSingleColor=0\nLEDEffectMode=3\nLEDMultiBreatheSpeed=60\n"); }},
      {"the device removed and back", [this] { RemoveAndBringBack(); }},
      {"a profile that chooses the colour page, with breathe at speed 70, loaded",
       [this] { LoadProfile("LEDPageMode=1\nLEDEffectMode=1\nLEDBreatheSpeed=70\nLEDBreatheColorRGB=1193046\n"); }},
      {"the LED tab: the colour page", [this] { mouse->Click(*form->PageLEDImage); }},
      {"rainbow", [this] { mouse->Click(*form->ColorRainbowCheckImage); }},
      // The window's HID interface was given up at the first removal.
      {"the device removed and back a second time",
       [this] { WithOneWorkerPass([this] { RemoveAndBringBack(); }); },
       true},
  });
}

INSTANTIATE_TEST_SUITE_P(SkinModes, ColourPageOtherModes,
                         ::testing::Combine(::testing::Values(2, 3, 4, 5), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return "mode" + std::to_string(std::get<0>(info.param)) + "_mcu" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace lighting_test
