// The lighting windows as a user meets them, recorded: rows of user actions,
// each driven through the window's message loop, and after each row what the
// window shows and what reached the device, compared with the reviewed record
// in records/ (CALDER_WRITE_RECORDS=1 writes the records anew).
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "panel/lighting/ULEDColorForm.h"
#include "panel/lighting/ULEDForm.h"
#include "panel/lighting/URingLEDForm.h"
#include "tests/panel/lighting/LEDPageFixture.h"
#include "tests/panel/lighting/LightingScenario.h"

namespace lighting_test {
namespace {

// A colour dialog the window opens takes the colour in pick and is closed with
// OK; while pick is negative it is left to the window layer.
void AnswerColourDialogsWith(const int& pick) {
  // The hook holds a reference, not a copy, so it reads the value pick has when the dialog opens.
  // A test sets the colour just before its click and puts -1 back after it. The referenced int has
  // to outlive every dialog the hook may answer.
  ui::SetDialogHook([&pick](ui::TCommonDialog& dialog) {
    // Any other kind of dialog gives a null cast here and is left to the window layer, as a
    // negative pick is.
    auto* colour = dynamic_cast<ui::TColorDialog*>(&dialog);
    if (colour == nullptr || pick < 0) return false;
    colour->SetColor(static_cast<ui::TColor>(pick));
    return true;
  });
}

// ---------------------------------------------------------------- the LED effect page

// The speeds a default restores are the skin's, as the program's start-up sets them.
void UseTheSkinsDefaultSpeeds(TAudioMainForm& f) {
  // The values are read from the form's own skin fields, so this can run only once the form has
  // been made. A test that presses Default afterwards gets these speeds, not whatever the ring LED
  // object began with.
  f.m_RingLED.m_nDefaultBreatheSpeed = f.m_nSkinBreatheSpeed;
  f.m_RingLED.m_nDefaultRainbowSpeed = f.m_nSkinRainbowSpeed;
  f.m_RingLED.m_nDefaultMultiBreatheSpeed = f.m_nSkinMultiBreatheSpeed;
  f.m_RingLED.m_nDefaultRingSpeed = f.m_nSkinRingSpeed;
  f.m_RingLED.m_nDefaultBlinkSpeed = f.m_nSkinBlinkSpeed;
}

// Drives the effect page of the main window with the real mouse path. The picker is the one part
// that is answered by a hook, because its modal showing would otherwise hold up the click that
// opened it.
class EffectPageScenario : public LEDPageTest {
 protected:
  void SetUp() override {
    LEDPageTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone, so it has to
    // be looked for here before the form is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The window hears of plugs, as the start-up registers it.
    ASSERT_EQ(device::kRouteOk, device::Notify().Register(form->Handle(), form->m_hDevNotify));
    UseTheSkinsDefaultSpeeds(*form);
  }
  // The picker's answer at its next showing: a palette shape clicked, then OK
  // or Cancel, through the picker's own message loop.
  void PickerAnswers(int paletteShape, bool ok) {
    // The hook replaces the modal loop: both clicks are posted first, then one pump lets the
    // picker handle them in order. It returns mrOk for Cancel too, so the two answers differ only
    // in the image clicked. Shape and answer are captured by value, and the hook stays in place
    // until another one replaces it.
    ui::SetShowModalHook([this, paletteShape, ok](ui::TForm&) {
      // Palette shapes are numbered from 1 in the tests and from 0 in the array: shape 5 is
      // LEDColorShapes[4].
      PostClick(*picker->ColorSettingGroupBox, *picker->LEDColorShapes[paletteShape - 1]);
      PostClick(*picker->ColorSettingGroupBox, ok ? static_cast<ui::TControl&>(*picker->LEDOKImage)
                                                  : static_cast<ui::TControl&>(*picker->LEDColorCancelImage));
      testsupport::MouseDriver::Pump();
      return ui::mrOk;
    });
  }
  // Drags level from the knob's centre and then waits for the speed the drag has left pending. The
  // rows use +400 for the fast end and -400 for the slow end.
  void DragKnob(int dx) {
    const POINT from = testsupport::MouseDriver::CentreOf(*form->LEDSliderDownImage);
    mouse->Drag(*form->LEDSliderDownImage, {from.x + dx, from.y}, 4);
    // A time-out here returns only from DragKnob. The scenario's Play looks for a fatal failure
    // after each row's action and stops there, so no later row runs on an unsettled page.
    ASSERT_TRUE(WaitUntil([this] { return !form->m_RingLED.SpeedPending(); }, 60000)) << "the speed went out";
  }
};

// One long session on one form: each row starts from the state the rows before it left, so moving,
// adding or removing a row changes the records of the later steps as well.
TEST_F(EffectPageScenario, EffectsColoursSpeedTargetsAndSave) {
  LightingScenario scenario("effect-page", {form.get()});
  scenario.Play({
      {"the page as it opens", [] {}},
      {"multi breathe", [this] { mouse->Click(*form->LEDMultiBreatheCheckImage); }},
      {"single colour", [this] { mouse->Click(*form->LEDSingleCheckImage); }},
      {"its LED given palette colour 5",
       [this] {
         // The answer has to be set before the click, since the click itself opens the picker and
         // runs its showing to the end.
         PickerAnswers(5, true);
         mouse->Click(*form->LED01Shape);
       }},
      {"blink: the unsaved single colour taken back", [this] { mouse->Click(*form->LEDBlinkCheckImage); }},
      {"breathe", [this] { mouse->Click(*form->LEDBreatheCheckImage); }},
      {"breathe's knob dragged to the fast end", [this] { DragKnob(+400); }, true},
      {"the knob dragged back and Default pressed at once: the default speed stays",
       [this] {
         // DragKnob is not used here because it waits for the speed to go out. The point of this
         // row is that Default is pressed while the drag's last speed may still be pending, and
         // that this late speed must not win over the default.
         const POINT from = testsupport::MouseDriver::CentreOf(*form->LEDSliderDownImage);
         mouse->Drag(*form->LEDSliderDownImage, {from.x - 100, from.y}, 1);
         mouse->Click(*form->LEDEffectSetDefaultImage);
         // The wait comes after Default, so that the record shows the speed that finally stands.
         // The row is marked worker-paced, which drops the other thread's calls from its text.
         ASSERT_TRUE(WaitUntil([this] { return !form->m_RingLED.SpeedPending(); }, 60000));
       },
       true},
      {"rainbow: the knob shows rainbow's speed", [this] { mouse->Click(*form->LEDRainbowCheckImage); }},
      {"ring", [this] { mouse->Click(*form->LEDRingCheckImage); }},
      {"ring LED 3 given palette colour 2",
       [this] {
         PickerAnswers(2, true);
         mouse->Click(*form->LED03Shape);
       }},
      {"ring LED 5: the picker cancelled",
       [this] {
         // Shape 4 is clicked before Cancel, so the picker closes with a choice made and then
         // given up; the record shows what the LED keeps.
         PickerAnswers(4, false);
         mouse->Click(*form->LED05Shape);
       }},
      {"ring's knob dragged to the slow end", [this] { DragKnob(-400); }, true},
      {"set default", [this] { mouse->Click(*form->LEDEffectSetDefaultImage); }},
      {"save", [this] { mouse->Click(*form->LEDEffectSaveImage); }},
      {"start target", [this] { mouse->Click(*form->LEDStartEffectCheckImage); }},
      {"blink as the start effect", [this] { mouse->Click(*form->LEDBlinkCheckImage); }},
      {"save the start effect", [this] { mouse->Click(*form->LEDEffectSaveImage); }},
      {"set default of the start effect", [this] { mouse->Click(*form->LEDEffectSetDefaultImage); }},
      {"current target: the page's choice runs", [this] { mouse->Click(*form->LEDCurrentEffectCheckImage); }},
      {"LED off", [this] { mouse->Click(*form->LEDOffCheckImage); }},
  });
}

// The first half works the page while its RGB entry is missing, the second half while the device
// is gone and back again. The flags set in one row hold for the rows that follow until a row
// changes them.
TEST_F(EffectPageScenario, RefusalsAndTheDeviceComingAndGoing) {
  LightingScenario scenario("effect-page-refusals", {form.get()});
  scenario.Play({
      {"breathe", [this] { mouse->Click(*form->LEDBreatheCheckImage); }},
      {"without the device's RGB entry: multi breathe refused",
       [this] {
         // Both flags are needed for the refusal: a later row sets only m_bSupportIndepENCVMRGB
         // back to 0, leaves m_bSupportIndepRGB at 0, and counts the RGB entry as back.
         form->m_bSupportIndepENCVMRGB = 1;
         form->m_bSupportIndepRGB = 0;
         mouse->Click(*form->LEDMultiBreatheCheckImage);
       }},
      {"refused: the knob dragged",
       [this] {
         // The row is not marked worker-paced and does not wait for a speed, so a call that
         // another thread sent during this drag would stand in the record.
         const POINT from = testsupport::MouseDriver::CentreOf(*form->LEDSliderDownImage);
         mouse->Drag(*form->LEDSliderDownImage, {from.x + 80, from.y}, 4);
       }},
      {"refused: save", [this] { mouse->Click(*form->LEDEffectSaveImage); }},
      {"refused: a ring shape", [this] { mouse->Click(*form->LED01Shape); }},
      {"the RGB entry back, the LED state read from the device at an arrival; the device removed",
       [this] {
         form->m_bSupportIndepENCVMRGB = 0;
         // Set while the device is still there, so that it already holds when the device arrives
         // again two rows later; the LED state is read at that arrival.
         form->m_bLEDFromMCU = 1;
         ASSERT_EQ(0, vdev().Unplug());
         // The removal reaches the window only when it is pumped, by way of the registration made
         // in SetUp. Without this the row would be recorded with the window still believing the
         // device present.
         ASSERT_TRUE(vdev().PumpDeviceChanges());
       }},
      {"blink without the device", [this] { mouse->Click(*form->LEDBlinkCheckImage); }},
      {"the device back",
       [this] {
         ASSERT_EQ(0, vdev().Plug(true));
         ASSERT_TRUE(vdev().PumpDeviceChanges(60000));
       }},
      {"rainbow with the device back", [this] { mouse->Click(*form->LEDRainbowCheckImage); }},
  });
}

// ---------------------------------------------------------------- the colour picker

class PickerScenario : public LEDPageTest {
 protected:
  // Posts the clicks, then one modal showing through the picker's own loop.
  void Show(std::initializer_list<const ui::TControl*> clicks, bool systemClose = false) {
    // The clicks wait in the queue until the picker's modal loop starts and takes them in order.
    // The last click, or the close command after it, has to be one that closes the picker, because
    // nothing else ends the showing.
    for (const ui::TControl* control : clicks) PostClick(*picker->ColorSettingGroupBox, *control);
    // This is the command a title bar's close button gives. Posted after the clicks, it is handled
    // after them, so a shape chosen before it is already taken.
    if (systemClose) PostMessageW(picker->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    testsupport::ShowModalWithin(*picker, systemClose ? "the system's close command posted before it"
                                                      : "the release of its last click, posted before it");
  }
  // Shape and Image count from 1 as the control names do: Shape(3) is LEDColorShapes[2].
  const ui::TControl* Shape(int nn) { return picker->LEDColorShapes[nn - 1]; }
  const ui::TControl* Image(int nn) { return picker->LEDColorImages[nn - 1]; }
};

// One picker is shown again and again, so a choice or result left by one showing is there when the
// next one starts, and the records depend on the order of the rows.
TEST_F(PickerScenario, ShapePaletteAndImagePalette) {
  // Laid out once, so that the clicks posted before a showing land where it puts the controls.
  picker->Handle();
  picker->FormShow(picker.get());
  LightingScenario scenario("colour-picker", {picker.get()});
  // The result and the number of window moves cannot be seen on the window itself, so they are
  // added to each step as a line of their own. The note is evaluated at the end of every step, not
  // here.
  scenario.Note([this] { return "result " + std::to_string(picker->m_clrResult) + ", moves " + std::to_string(windowMoves); });
  scenario.Play({
      {"OK at the first showing", [this] { Show({picker->LEDOKImage}); }},
      {"shape 3, OK", [this] { Show({Shape(3), picker->LEDOKImage}); }},
      {"shape 5, closed by the system", [this] { Show({Shape(5)}, true); }},
      {"shape 7, Cancel", [this] { Show({Shape(7), picker->LEDColorCancelImage}); }},
      {"the OK label", [this] { Show({picker->LEDColorOKLabel}); }},
      {"the Cancel label", [this] { Show({Shape(1), picker->LEDColorCancelLabel}); }},
      {"the background pressed: the window moves", [this] { Show({picker->LEDColorImage, picker->LEDOKImage}); }},
      {"a skin without shapes: the image palette, picture 6 then 5",
       [this] {
         // The counts have to be set before the layout call, which is made by hand because the
         // form was laid out long ago with the skin's own counts. Picture 6 is then clicked before
         // 5, and the close command ends the showing.
         form->m_nLEDShapeColorCount = 0;
         form->m_nLEDImageColorCount = 20;
         form->LayoutLEDColorShapes();
         Show({Image(6), Image(5)}, true);
       }},
  });
}

// ---------------------------------------------------------------- the LED colour page

class ColourPageScenario : public mainwindow_test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The global points at a form that the base fixture owns, so TearDown sets it back to null
    // before the base lets go of the form.
    AudioMainForm = form.get();
    // Every click of this fixture lands on controls of the colour page. A default skin with
    // another page mode would otherwise show up as a long list of record differences instead of
    // this one message.
    ASSERT_EQ(1, form->m_iLEDPageMode) << "the default skin's LED page mode";
    AnswerColourDialogsWith(pick);
  }
  void TearDown() override {
    AudioMainForm = nullptr;
    MainWindowTest::TearDown();
  }
  // The colour dialog answers with this colour (-1: cancelled) when the shape is clicked.
  void PickFor(ui::TShape* shape, int colour) {
    // The click runs the handler and its dialog before it returns, so the colour is in force for
    // this dialog alone. With -1 the hook steps aside and the dialog ends as cancelled.
    pick = colour;
    mouse->Click(*shape);
    pick = -1;
  }
  // The dialog hook refers to this member, so it has to stay a member of the fixture and cannot
  // become a local of a test.
  int pick = -1;
};

// The colours picked, black aside, have three different bytes, such as 0x2E, 0x3F and 0x40, so two
// channels exchanged on the way to the device would change the record.
TEST_F(ColourPageScenario, ChoicesKnobsAndColours) {
  LightingScenario scenario("colour-page", {form.get()});
  scenario.Play({
      {"the LED tab: the page sends the current choice", [this] { mouse->Click(*form->PageLEDImage); }},
      {"LED off", [this] { mouse->Click(*form->ColorLEDOffCheckImage); }},
      {"single colour", [this] { mouse->Click(*form->ColorSingleCheckImage); }},
      {"breathe", [this] { mouse->Click(*form->ColorBreatheCheckImage); }},
      {"rainbow", [this] { mouse->Click(*form->ColorRainbowCheckImage); }},
      {"pulsating", [this] { mouse->Click(*form->ColorPulsatingCheckImage); }},
      {"colour 3 picked while pulsating runs: sent at once", [this] { PickFor(form->Color03Shape, 0x2E3F40); }},
      {"the breathe colour picked", [this] { PickFor(form->ColorBreatheShape, 0x2B7DC4); }},
      {"the single colour picked", [this] { PickFor(form->ColorSingleShape, 0x5A3C1E); }},
      {"black for colour 1: only the highlight moves", [this] { PickFor(form->Color01Shape, 0); }},
      {"colour 2: the dialog cancelled", [this] { PickFor(form->Color02Shape, -1); }},
      {"breathe with its new colour", [this] { mouse->Click(*form->ColorBreatheCheckImage); }},
      {"rainbow", [this] { mouse->Click(*form->ColorRainbowCheckImage); }},
      {"without the device's RGB entry: single colour refused",
       [this] {
         // The flags stay as they are for the next row, which picks a colour under the same
         // refusal.
         form->m_bSupportIndepENCVMRGB = 1;
         form->m_bSupportIndepRGB = 0;
         mouse->Click(*form->ColorSingleCheckImage);
       }},
      {"refused: a colour shape", [this] { PickFor(form->Color04Shape, 0x405162); }},
  });
}

// ---------------------------------------------------------------- the ring-LED and LED test windows

// Windowed controls as a user works them: a click on a button or radio
// button, an item picked from a list, a key on a track bar; each message goes
// to the control's own window and the loop is pumped.
void ClickWindowed(ui::TWinControl& control) {
  // The middle of the control in its own client coordinates, x in the low word and y in the high
  // word, since the message goes straight to the control's window and not through the form.
  const LPARAM at = MAKELPARAM(control.Width() / 2, control.Height() / 2);
  PostMessageW(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  // No button is held any more at the release, hence the zero key state. A button reports its
  // click at the release, so the pump has to come after both messages.
  PostMessageW(control.Handle(), WM_LBUTTONUP, 0, at);
  testsupport::MouseDriver::Pump();
}

void PickInList(ui::TComboBox& list, int index) {
  // CB_SETCURSEL changes the selection without telling the parent, so the form would never hear of
  // it; the notification a user's choice gives is therefore posted by hand below.
  SendMessageW(list.Handle(), CB_SETCURSEL, index, 0);
  PostMessageW(GetParent(list.Handle()), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(list.Handle()), CBN_SELCHANGE), reinterpret_cast<LPARAM>(list.Handle()));
  testsupport::MouseDriver::Pump();
}

void KeyOnTrackBar(ui::TTrackBar& bar, WPARAM key) {
  // The track bar moves itself and notifies its parent: End goes to the maximum, Home to the
  // minimum, Page Down one page towards the maximum and Page Up one towards the minimum. The key's
  // release ends the tracking, so both messages are needed.
  PostMessageW(bar.Handle(), WM_KEYDOWN, key, 0);
  PostMessageW(bar.Handle(), WM_KEYUP, key, 0);
  testsupport::MouseDriver::Pump();
}

// The main window in the LED page mode of a window, which its LED button
// shows; the showing stays on the screen while the rows work it.
class LEDWindowScenario : public LEDPageTest {
 protected:
  // Sets the mode that decides which window or page the LED button opens, and one hook that serves
  // every modal showing of the test, the picker's and the LED windows' alike.
  void UseMode(int mode) {
    form->m_iLEDPageMode = mode;
    ui::SetShowModalHook([this](ui::TForm& shown) {
      if (&shown == picker.get()) {
        // pickerShape is read at each showing, so a row changes the picker's answer by setting the
        // member and the hook need not be set again. With 4, LEDColorShapes[3] is clicked and then
        // OK.
        if (pickerShape > 0) PostClick(*picker->ColorSettingGroupBox, *picker->LEDColorShapes[pickerShape - 1]);
        PostClick(*picker->ColorSettingGroupBox, pickerShape > 0 ? static_cast<ui::TControl&>(*picker->LEDOKImage)
                                                                 : static_cast<ui::TControl&>(*picker->LEDColorCancelImage));
        testsupport::MouseDriver::Pump();
        return ui::mrOk;
      }
      // On the screen while the rows work it; the showing's own work has run.
      const ui::TNotifyEvent onShow = shown.OnShow;
      // The handler is taken off while Show runs, as it would otherwise run a second time for the
      // same showing, and is put back for the next opening. Returning mrOk at once ends the modal
      // call while the window stays on the screen, so the rows can work it from the test's own
      // loop.
      shown.OnShow = nullptr;
      shown.Show();
      shown.OnShow = onShow;
      return ui::mrOk;
    });
  }
  int pickerShape = 0;  // the palette shape the picker's user clicks; 0: Cancel
};

// The ring-LED window works on the main form's m_RingLED, so the tests wait for the main form's
// pending speed and not for anything in the window.
class RingLEDWindowScenario : public LEDWindowScenario {
 protected:
  void SetUp() override {
    LEDWindowScenario::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseMode(3);
    UseTheSkinsDefaultSpeeds(*form);
    ring = std::make_unique<TRingLEDForm>(nullptr);
    RingLEDForm = ring.get();
    // Needed for the row that removes the device and brings it back: the main window is the one
    // told of it.
    ASSERT_EQ(device::kRouteOk, device::Notify().Register(form->Handle(), form->m_hDevNotify));
    // The log starts empty after the set-up, so calls made while the windows were built do not
    // count as a test's traffic.
    vdev().ClearCallLog();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the global first, then the window, and the main form
    // last, so that the window never outlives the form it works on.
    RingLEDForm = nullptr;
    ring.reset();
    LEDWindowScenario::TearDown();
  }
  void Settle() {
    ASSERT_TRUE(WaitUntil([this] { return !form->m_RingLED.SpeedPending(); }, 60000)) << "the speed went out";
  }
  // The shapes are clicked through the group box that holds them. Tags count from 1: ring LED 11
  // is Shapes[10].
  void ClickShape(int tag) {
    PostClick(*ring->GroupBox2, *ring->Shapes[tag - 1]);
    testsupport::MouseDriver::Pump();
  }
  std::unique_ptr<TRingLEDForm> ring;
};

// The effect list is worked by index: 0 LED off, 1 single colour, 2 blinking, 3 breathe, 4 multi
// breathe, 5 rainbow, 6 ring. An entry put in between would shift what the later rows choose.
TEST_F(RingLEDWindowScenario, EffectsSpeedColoursAndSaves) {
  LightingScenario scenario("ring-led-window", {ring.get(), picker.get()});
  // Every step waits for the speed before its record is taken, so no row here has to be marked
  // worker-paced and the speeds sent by the other thread are compared too. A key moves the bar
  // once, unlike a drag.
  scenario.SettleWith([this] { return !form->m_RingLED.SpeedPending(); });
  scenario.Play({
      {"the LED button opens the window", [this] { mouse->Click(*form->PageLEDImage); }},
      {"blinking", [this] { PickInList(*ring->EffectModeComboBox, 2); }},
      {"breathe: the blink speed and colour replayed", [this] { PickInList(*ring->EffectModeComboBox, 3); }},
      {"the speed bar to its end",
       [this] {
         KeyOnTrackBar(*ring->SpeedTrackBar, VK_END);
         Settle();
       }},
      {"multi breathe", [this] { PickInList(*ring->EffectModeComboBox, 4); }},
      {"rainbow", [this] { PickInList(*ring->EffectModeComboBox, 5); }},
      {"ring", [this] { PickInList(*ring->EffectModeComboBox, 6); }},
      {"the speed bar a page up",
       [this] {
         KeyOnTrackBar(*ring->SpeedTrackBar, VK_PRIOR);
         Settle();
       }},
      {"a colour picked: palette shape 4",
       [this] {
         // The choice stays set for later showings until a row changes it, as the row with the
         // cancelled picker does.
         pickerShape = 4;
         ClickWindowed(*ring->SelectColorBitBtn);
       }},
      {"ring LED 3 takes it", [this] { ClickShape(3); }},
      {"the picker cancelled",
       [this] {
         // Zero makes the hook press Cancel without touching a shape. The next row then gives ring
         // LED 11 a colour, to show that the one picked before is still held.
         pickerShape = 0;
         ClickWindowed(*ring->SelectColorBitBtn);
       }},
      {"ring LED 11 takes the earlier colour", [this] { ClickShape(11); }},
      {"save", [this] { ClickWindowed(*ring->WriteToEEPROMBitBtn); }},
      {"single colour", [this] { PickInList(*ring->EffectModeComboBox, 1); }},
      {"its LED takes the colour", [this] { ClickShape(1); }},
      {"start list: breathe, saved",
       [this] {
         PickInList(*ring->SAEffectModeComboBox, 3);
         ClickWindowed(*ring->SaveStartEffectBitBtn);
       }},
      {"LED off", [this] { PickInList(*ring->EffectModeComboBox, 0); }},
      {"the speed bar while LED off runs", [this] { KeyOnTrackBar(*ring->SpeedTrackBar, VK_HOME); }},
      {"the device removed and back: the lists refilled",
       [this] {
         // Removal and arrival are pumped one after the other, so that the window has dealt with
         // the loss before the device is there again.
         ASSERT_EQ(0, vdev().Unplug());
         ASSERT_TRUE(vdev().PumpDeviceChanges());
         ASSERT_EQ(0, vdev().Plug(true));
         ASSERT_TRUE(vdev().PumpDeviceChanges(60000));
       }},
  });
}

// The LED test window has a worker of its own, and its colours come from the system's colour
// dialog instead of the picker, so this fixture has its own waiting and its own pick.
class LEDTestWindowScenario : public LEDWindowScenario {
 protected:
  void SetUp() override {
    LEDWindowScenario::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseMode(2);
    window = std::make_unique<TLEDForm>(nullptr);
    LEDForm = window.get();
    AnswerColourDialogsWith(pick);
  }
  void TearDown() override {
    LEDForm = nullptr;
    window.reset();
    LEDWindowScenario::TearDown();
  }
  // Waits for the window's worker, not for m_RingLED as the ring-LED fixture does; the two send
  // independently of each other.
  void Settle() { ASSERT_TRUE(WaitUntil([this] { return !window->m_Worker.Busy(); }, 60000)) << "the worker sent"; }
  // A negative colour still selects the shape but leaves any dialog unanswered by the hook, which
  // is how the first row after the opening uses it.
  void ClickShape(ui::TShape* shape, int colour) {
    pick = colour;
    PostClick(*shape->Parent(), *shape);
    testsupport::MouseDriver::Pump();
    pick = -1;
  }
  std::unique_ptr<TLEDForm> window;
  int pick = -1;
};

TEST_F(LEDTestWindowScenario, EffectsSpeedsColoursAndTransport) {
  LightingScenario scenario("led-test-window", {window.get()});
  // No idle condition is given to the scenario, so a row whose action hands work to the worker has
  // to end with Settle(); otherwise its calls could fall into the next step's record.
  scenario.Play({
      {"the LED button opens the window", [this] { mouse->Click(*form->PageLEDImage); }},
      {"palette shape 3 selected", [this] { ClickShape(window->Shape3, -1); }},
      {"Select Color: 0x332211 to colour 3",
       [this] {
         // The button opens the dialog here, not a shape, so pick is set around the click by hand.
         // The next row presses the same button with pick at -1 and so gets the cancelled dialog.
         pick = 0x332211;
         ClickWindowed(*window->ButtonSetColor);
         pick = -1;
       }},
      {"Select Color cancelled", [this] { ClickWindowed(*window->ButtonSetColor); }},
      {"Blinking after LED Off", [this] { ClickWindowed(*window->RadioButtonBlinking); }},
      {"Blinking's bar to its end",
       [this] {
         KeyOnTrackBar(*window->TrackBarBlinking, VK_END);
         Settle();
       }},
      {"Breathe's bar moved while Blinking runs", [this] { KeyOnTrackBar(*window->TrackBarBreathe, VK_END); }},
      {"Breathe", [this] { ClickWindowed(*window->RadioButtonBreathe); }},
      {"the breathe colour: 0x00FF00",
       [this] {
         ClickShape(window->ShapeBreatheColor, 0x00FF00);
         Settle();
       }},
      {"Single color after Breathe", [this] { ClickWindowed(*window->RadioButtonOn); }},
      {"the single colour: 0x0000FF", [this] {
         ClickShape(window->ShapeSingleColor, 0x0000FF);
         Settle();
       }},
      {"brightness to its end", [this] { KeyOnTrackBar(*window->TrackBarBrightness, VK_END); }},
      {"LED2", [this] { ClickWindowed(*window->RadioButtonLED2); }},
      {"Slave", [this] { ClickWindowed(*window->RadioButtonSlave); }},
      {"LED Off, slave", [this] { ClickWindowed(*window->RadioButtonOff); }},
      {"Rainbow after LED Off, slave", [this] { ClickWindowed(*window->RadioButtonRainbow); }},
      {"Single Random's bar a page down",
       [this] {
         // The effect is chosen first, so that the bar belongs to the running effect when it
         // moves; an earlier row covers a bar moved while another effect runs.
         ClickWindowed(*window->RadioButtonSingleRandom);
         KeyOnTrackBar(*window->TrackBarSingleRandom, VK_NEXT);
         Settle();
       }},
      {"LED All, Master", [this] {
         ClickWindowed(*window->RadioButtonAllLED);
         ClickWindowed(*window->RadioButtonMaster);
       }},
      {"Close", [this] { ClickWindowed(*window->ButtonClose); }},
      {"opened again with Slave chosen: the step command by the slave call",
       [this] {
         // The window is closed at this point and cannot be clicked, so the choice is set directly
         // and is in place before the LED button opens the window again.
         window->RadioButtonSlave->SetChecked(true);
         mouse->Click(*form->PageLEDImage);
       }},
  });
}

// ---------------------------------------------------------------- every LED page mode

// The LED memory a device holds, unlike the built-in image wherever the
// scenarios can show it: the running effect rainbow with rainbow LED 2, ring
// LED 1 and the single colour of its own, the rainbow and ring speeds, and
// the start effect rainbow.
void FillTheDevicesLEDMemory() {
  // Each pair is an address and the byte to be stored there. The records of the mode tests depend
  // on these values, so changing one means writing those records anew.
  const uint8_t bytes[][2] = {
      {0xA1, 0xA5}, {0x34, 0x12}, {0x35, 0x34}, {0x36, 0x56}, {0x51, 0x21}, {0x52, 0x43}, {0x53, 0x65},
      {0x27, 0x0A}, {0x28, 0x0B}, {0x29, 0x0C}, {0xA5, 0x77}, {0xAB, 0x66}, {0xFB, 0x05},
  };
  // The first byte refused ends the loop with a fatal failure. As the call comes from SetUp, the
  // test body is then not run on half-filled memory.
  for (const auto& b : bytes) ASSERT_EQ(0, vdev().SetLedEeprom(b[0], b[1]));
}

// The main window in one LED page mode of a skin, with the LED test window,
// the ring-LED window and the picker made as the program makes them, and the
// LED state read from the device at an arrival or not (the parameter:
// LEDFromMCU of the configuration).
class LEDModeScenario : public LEDWindowScenario, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    LEDWindowScenario::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseTheSkinsDefaultSpeeds(*form);
    // The parameter is 0 or 1 and is set before any device arrival of the test, since the arrival
    // is when the LED state is read.
    form->m_bLEDFromMCU = GetParam();
    ring = std::make_unique<TRingLEDForm>(nullptr);
    RingLEDForm = ring.get();
    testWindow = std::make_unique<TLEDForm>(nullptr);
    LEDForm = testWindow.get();
    AnswerColourDialogsWith(pick);
    ASSERT_EQ(device::kRouteOk, device::Notify().Register(form->Handle(), form->m_hDevNotify));
    // Filled after the form was built, so the form does not know these values yet. That is why
    // each of the mode tests plays Replug() as its first row.
    FillTheDevicesLEDMemory();
    vdev().ClearCallLog();
  }
  // Both windows go before the main form, each after its global has been cleared.
  void TearDown() override {
    LEDForm = nullptr;
    testWindow.reset();
    RingLEDForm = nullptr;
    ring.reset();
    LEDWindowScenario::TearDown();
  }
  // The skin's mode, with the equalizer page shown as at a start.
  void Mode(int mode) {
    // The page is put back as well as the mode, because the knob test calls this several times on
    // one form and each time goes on to press the LED button from the equalizer page.
    UseMode(mode);
    form->m_nCurrentPage = 1;
    form->ShowPage(1);
  }
  // Gives each parameter value a record of its own: "mode-4-effect-page" with parameter 1 becomes
  // "mode-4-effect-page-mcu-1".
  std::string Name(const char* what) const { return std::string(what) + "-mcu-" + std::to_string(GetParam()); }
  // Builds a fresh row at each call, so a test can play it both at its start and at its end. The
  // row keeps this fixture's pointer and is good only while the test runs.
  ScenarioRow Replug() {
    return {"the device removed and back",
            [this] {
              ASSERT_EQ(0, vdev().Unplug());
              ASSERT_TRUE(vdev().PumpDeviceChanges());
              // The arrival starts the level meter and stops it again off its
              // page; held between the two, its first buffer is read.
              ASSERT_EQ(0, vdev().DelayNext("Endpoint.ActivateVolume", 200, 1));
              // The delay has to be armed before this line, since the call it holds back is made
              // in answer to the arrival.
              ASSERT_EQ(0, vdev().Plug(true));
              ASSERT_TRUE(vdev().PumpDeviceChanges(60000));
            }};
  }
  // For tests that change the speed through m_RingLED: the effect page and the ring-LED window.
  void SettleRing() {
    ASSERT_TRUE(WaitUntil([this] { return !form->m_RingLED.SpeedPending(); }, 60000)) << "the speed went out";
  }
  // For tests that work the LED test window, whose speeds and colours go out by its own worker.
  void SettleTestWindow() {
    ASSERT_TRUE(WaitUntil([this] { return !testWindow->m_Worker.Busy(); }, 60000)) << "the worker sent";
  }
  std::unique_ptr<TRingLEDForm> ring;
  std::unique_ptr<TLEDForm> testWindow;
  int pick = -1;
};

TEST_P(LEDModeScenario, Mode2TheLEDTestWindow) {
  Mode(2);
  LightingScenario scenario(Name("mode-2-led-test-window"), {testWindow.get()});
  scenario.Play({
      Replug(),
      {"the LED button opens the window", [this] { mouse->Click(*form->PageLEDImage); }},
      {"Breathe", [this] { ClickWindowed(*testWindow->RadioButtonBreathe); }},
      {"Breathe's bar a page down",
       [this] {
         KeyOnTrackBar(*testWindow->TrackBarBreathe, VK_NEXT);
         SettleTestWindow();
       }},
      {"the breathe colour: 0x405060",
       [this] {
         // The same order as in the other LED test window fixture: pick set, click posted and
         // pumped so that the dialog runs, pick taken back, and only then the wait for the worker.
         pick = 0x405060;
         PostClick(*testWindow->ShapeBreatheColor->Parent(), *testWindow->ShapeBreatheColor);
         testsupport::MouseDriver::Pump();
         pick = -1;
         SettleTestWindow();
       }},
      {"Close", [this] { ClickWindowed(*testWindow->ButtonClose); }},
  });
}

TEST_P(LEDModeScenario, Mode3TheRingLEDWindow) {
  Mode(3);
  LightingScenario scenario(Name("mode-3-ring-led-window"), {ring.get(), picker.get()});
  scenario.SettleWith([this] { return !form->m_RingLED.SpeedPending(); });
  scenario.Play({
      Replug(),
      {"the LED button opens the window", [this] { mouse->Click(*form->PageLEDImage); }},
      {"rainbow: the device's rainbow LED 2", [this] { PickInList(*ring->EffectModeComboBox, 5); }},
      {"ring: the device's ring LED 1 and speed", [this] { PickInList(*ring->EffectModeComboBox, 6); }},
      {"the speed bar a page down",
       [this] {
         KeyOnTrackBar(*ring->SpeedTrackBar, VK_NEXT);
         SettleRing();
       }},
      {"palette shape 6 picked, ring LED 2 takes it",
       [this] {
         // ClickWindowed pumps before it returns, so the picker has been answered with shape 6 by
         // the time the ring shape is clicked. Shapes[1] is ring LED 2.
         pickerShape = 6;
         ClickWindowed(*ring->SelectColorBitBtn);
         PostClick(*ring->GroupBox2, *ring->Shapes[1]);
         testsupport::MouseDriver::Pump();
       }},
      {"single colour: the ring's unsaved colour and speed taken back",
       [this] { PickInList(*ring->EffectModeComboBox, 1); }},
      {"start list: ring, saved",
       [this] {
         PickInList(*ring->SAEffectModeComboBox, 6);
         ClickWindowed(*ring->SaveStartEffectBitBtn);
       }},
      Replug(),
  });
}

TEST_P(LEDModeScenario, Mode4TheEffectPage) {
  Mode(4);
  LightingScenario scenario(Name("mode-4-effect-page"), {form.get()});
  scenario.Play({
      Replug(),
      {"the LED tab: the effect page", [this] { mouse->Click(*form->PageLEDImage); }},
      {"ring: the device's ring LED 1 and speed", [this] { mouse->Click(*form->LEDRingCheckImage); }},
      {"ring LED 3 given palette colour 2",
       [this] {
         // The hook set by Mode(4) answers the picker here, so this member has to be set before
         // the shape is clicked.
         pickerShape = 2;
         mouse->Click(*form->LED03Shape);
       }},
      {"blink: the unsaved ring colour taken back", [this] { mouse->Click(*form->LEDBlinkCheckImage); }},
      {"ring again: as it was", [this] { mouse->Click(*form->LEDRingCheckImage); }},
      {"rainbow: the device's rainbow LED 2", [this] { mouse->Click(*form->LEDRainbowCheckImage); }},
      {"start target", [this] { mouse->Click(*form->LEDStartEffectCheckImage); }},
      {"breathe as the start effect, saved",
       [this] {
         // The start target was chosen in the row before, so this choice and its saving concern
         // the start effect and not the running one.
         mouse->Click(*form->LEDBreatheCheckImage);
         mouse->Click(*form->LEDEffectSaveImage);
       }},
      {"set default of the start effect", [this] { mouse->Click(*form->LEDEffectSetDefaultImage); }},
      {"current target", [this] { mouse->Click(*form->LEDCurrentEffectCheckImage); }},
      Replug(),
  });
}

TEST_P(LEDModeScenario, Mode5TheStartEffectSaveLabel) {
  Mode(5);
  LightingScenario scenario(Name("mode-5-start-effect-save"), {form.get()});
  scenario.Play({
      Replug(),
      {"the LED tab: page 6, with only the start-effect save label", [this] { mouse->Click(*form->PageLEDImage); }},
      {"the start-effect save label: its index's effect (off) stored",
       [this] { mouse->Click(*form->LEDSAEffectSaveLabel); }},
      {"blink chosen for it, saved",
       [this] {
         // In this mode the page shows only the save label and has no blink image to click, so the
         // handler is called directly.
         form->LEDSABlinkImageClick(form->LEDSAEffectSaveLabel);
         mouse->Click(*form->LEDSAEffectSaveLabel);
       }},
  });
}

// Each test of the fixture runs twice, so its four scenarios are compared with eight records.
INSTANTIATE_TEST_SUITE_P(LEDFromMCU, LEDModeScenario, ::testing::Values(0, 1));

// ---------------------------------------------------------------- a drag that has ended

// Every LED knob and speed bar: after the release, the pointer moving over
// it with no button held moves nothing and sends nothing.
class KnobAfterRelease : public LEDModeScenario {
 protected:
  // A pointer message at a client point of a window, the screen's pointer
  // put there first (the colour page's knobs read it).
  static void Pointer(HWND window, UINT message, POINT at, WPARAM keys) {
    // The message carries client coordinates while the cursor is set in screen ones. The two have
    // to name the same point, since some knobs go by the message and others by the cursor.
    POINT screen = at;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageW(window, message, keys, MAKELPARAM(at.x, at.y));
    testsupport::MouseDriver::Pump();
  }
};

TEST_P(KnobAfterRelease, MovesNothingAndSendsNothing) {
  using Place = std::pair<HWND, POINT>;
  // A knob of the main window, and the thumb of a track bar, where the pointer takes them.
  const auto knobOf = [this](ui::TControl* knob) {
    // The place is worked out at each call and not here, because the test asks for it again after
    // the drag, when the knob is somewhere else.
    return [this, knob] { return Place{form->Handle(), testsupport::MouseDriver::CentreOf(*knob)}; };
  };
  const auto thumbOf = [](ui::TTrackBar* track) {
    return [track] {
      RECT thumb{};
      // The thumb's rectangle comes in the track bar's client coordinates, which is what Pointer
      // takes. A thumb from 10 to 20 gives x = 15.
      SendMessageW(track->Handle(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
      return Place{track->Handle(), POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2}};
    };
  };
  const auto colourPage = [this](ui::TImage* check) {
    return [this, check] {
      Mode(1);
      mouse->Click(*form->PageLEDImage);
      mouse->Click(*check);
    };
  };
  // Takes pointers so that the state is read when it is asked for. Capturing the numbers
  // themselves would make every later comparison equal.
  const auto colourKnob = [](ui::TControl* knob, const int* speed, const int* percent) {
    return [knob, speed, percent] {
      return std::to_string(knob->Left()) + " " + std::to_string(*speed) + " " + std::to_string(*percent);
    };
  };
  TAudioMainForm& f = *form;
  // A row describes one knob: how to reach it, where it is, what a move would change, how to wait
  // and how far to drag. settle is empty for the colour page's knobs; the others wait for the
  // worker that sends their speed.
  const struct Row {
    const char* what;
    std::function<void()> reach;
    std::function<Place()> knob;
    std::function<std::string()> state;  // what a move would change
    std::function<void()> settle;  // until what the release sends has gone out
    int dx;
  } rows[] = {
      {"the effect page's knob",
       [this] {
         Mode(4);
         mouse->Click(*form->PageLEDImage);
         mouse->Click(*form->LEDBreatheCheckImage);
       },
       knobOf(f.LEDSliderDownImage),
       [this] {
         return std::to_string(form->LEDSliderDownImage->Left()) + " " + std::to_string(form->m_nLEDSliderSpeed) +
                " " + std::to_string(form->m_RingLED.m_nCurSpeed);
       },
       [this] { SettleRing(); }, 60},
      {"the colour page's breathe knob", colourPage(f.ColorBreatheCheckImage), knobOf(f.ColorBreatheSliderImage),
       colourKnob(f.ColorBreatheSliderImage, &f.m_iLEDBreatheSpeed, &f.m_nLEDBreathePercent), [] {}, 50},
      {"the colour page's rainbow knob", colourPage(f.ColorRainbowCheckImage), knobOf(f.ColorRainbowSliderImage),
       colourKnob(f.ColorRainbowSliderImage, &f.m_iLEDRainbowSpeed, &f.m_nLEDRainbowPercent), [] {}, 50},
      {"the colour page's pulsating knob", colourPage(f.ColorPulsatingCheckImage),
       knobOf(f.ColorPulsatingSliderImage),
       colourKnob(f.ColorPulsatingSliderImage, &f.m_iLEDMultiBreatheSpeed, &f.m_nLEDMultiBreathePercent), [] {}, 50},
      {"the ring-LED window's speed bar",
       [this] {
         Mode(3);
         mouse->Click(*form->PageLEDImage);
         PickInList(*ring->EffectModeComboBox, 3);
       },
       thumbOf(ring->SpeedTrackBar),
       [this] {
         return std::to_string(ring->SpeedTrackBar->Position()) + " " + std::to_string(form->m_RingLED.m_nCurSpeed);
       },
       [this] { SettleRing(); }, 80},
      {"the LED test window's blinking bar",
       [this] {
         Mode(2);
         mouse->Click(*form->PageLEDImage);
         ClickWindowed(*testWindow->RadioButtonBlinking);
       },
       thumbOf(testWindow->TrackBarBlinking),
       [this] {
         // The speed is shared with the worker thread, hence the atomic load; reading it after
         // settle() gives the value that was sent.
         return std::to_string(testWindow->TrackBarBlinking->Position()) + " " +
                std::to_string(testWindow->m_btSpeed[3].load());
       },
       [this] { SettleTestWindow(); }, 80},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.reach();
    // Choosing the effect may itself leave something to send, so the worker is given time to end
    // before the starting state is taken.
    row.settle();
    const auto [window, at] = row.knob();
    const std::string atStart = row.state();
    Pointer(window, WM_LBUTTONDOWN, at, MK_LBUTTON);
    // The drag goes in thirds: with dx 60 the pointer passes 20, 40 and 60 from the start, and the
    // button counts as held at each.
    for (int i = 1; i <= 3; ++i) Pointer(window, WM_MOUSEMOVE, {at.x + row.dx * i / 3, at.y}, MK_LBUTTON);
    Pointer(window, WM_LBUTTONUP, {at.x + row.dx, at.y}, 0);
    row.settle();
    const std::string released = row.state();
    // Guards the checks below: had the drag never taken hold of the knob, nothing would move
    // afterwards either and the test would pass without proving anything.
    EXPECT_NE(atStart, released) << "the drag moved the knob";
    // Cleared only after settle(), so that a speed still on its way from the drag is not taken for
    // traffic of the moves that follow.
    vdev().ClearCallLog();
    // The knob's place is asked for again, because the moves have to pass over it where the drag
    // left it.
    const POINT now = row.knob().second;
    // The moves go to both sides of the knob and once to its centre with a key state of zero, so a
    // knob that still believed itself held would follow them.
    for (int dx : {-4, 4, -2, 0, 3}) Pointer(window, WM_MOUSEMOVE, {now.x + dx, now.y}, 0);
    EXPECT_EQ(released, row.state());
    // The brackets are asked for too, so even a register access around an LED call that was left
    // out would make the trace differ from empty.
    EXPECT_EQ("", Trace(true));
    EXPECT_FALSE(form->m_RingLED.SpeedPending());
    // Takes the pointer off the knob, so that it does not rest over the window the next row opens.
    SetCursorPos(0, 0);
  }
}

// Only this fixture's own test runs here: the scenarios belong to LEDModeScenario and are not
// repeated by deriving from it. One value is enough, as no row of this test brings the device
// back.
INSTANTIATE_TEST_SUITE_P(LEDFromMCU, KnobAfterRelease, ::testing::Values(0));

}  // namespace
}  // namespace lighting_test
