// Scenarios of the main window's pages and shell, each a table of user
// actions whose every step is compared with its reviewed record.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panel/device/GPIOThread.h"
#include "tests/panel/main/MainTestSupport.h"
#include "tests/panel/main/MainWindowRecordFixture.h"
#include "ui/Application.h"
#include "ui/Menus.h"
#include "ui/TrayIcon.h"

namespace mainwindow_test {
namespace {

// Drives the main window through tables of user actions and hands what each action changed to a
// record file. Each test first prepares the window, files or device state it needs, often calling
// record.Take() and dropping the result so that this preparation stays out of the first row. Play
// then runs the rows in order on one window, pumping messages and taking the record after each, so
// a row starts from the state the rows before it left. The row actions are closures: building the
// table runs none of them.
TEST_F(MainWindowRecordTest, EqualizerPage) {
  testsupport::RecordFile file("panel/main/records/equalizer-page.txt");
  TAudioMainForm& f = *form;
  // DragBy counts pixels from the thumb's centre, with negative y upwards, while PressAt takes
  // fractions of the control's size, cut to whole pixels: 0.05 on a bar 150 high is 7 pixels below
  // its top. The 400 pixel drag asks for more than a short move so that the end of the thumb's
  // travel is met. Reset comes twice, with the equalizer on and again after the label has switched
  // it off.
  Play(file, {
                 {"click EQ enable", Click(f.EQEQENImage)},
                 {"click preset 2", Click(f.EQS2Image)},
                 {"click preset 3's label", Click(f.EQS3Label)},
                 {"click preset 4", Click(f.EQS4Image)},
                 {"drag the 60 Hz thumb up 20 pixels", DragBy(f.EQ60HzSliderImage, 0, -20)},
                 {"drag the 300 Hz thumb far down", DragBy(f.EQ300HzSliderImage, 0, 400)},
                 {"press near the top of the 1200 Hz bar", PressAt(f.EQ1200HzBarImage, 0.5, 0.05)},
                 {"press on the 300 Hz lower bar above its thumb", PressAt(f.EQ300HzBarDownImage, 0.5, 0.2)},
                 {"click reset", Click(f.EQResetImage)},
                 {"click preset 1", Click(f.EQS1Image)},
                 {"click 3D enable", Click(f.EQ3DENImage)},
                 {"click 3D enable again", Click(f.EQ3DENImage)},
                 {"click EQ enable's label: off", Click(f.EQEQENLabel)},
                 {"click reset with the equalizer off", Click(f.EQResetImage)},
             });
}

TEST_F(MainWindowRecordTest, EffectsPage) {
  testsupport::RecordFile file("panel/main/records/effects-page.txt");
  TAudioMainForm& f = *form;
  // The effect pictures exist on their own page, so the tab is clicked first. Two pictures carry
  // each other's names, and the step texts give both the control's name and the effect, so a
  // changed control must keep the pair matched.
  Play(file, {
                 {"click the effects tab", Click(f.PageEffectImage)},
                 {"click theater", Click(f.EffectButtonTheaterImage)},
                 {"click the picture named bathroom (stone gallery)", Click(f.EffectButtonBathroomImage)},
                 {"click living room", Click(f.EffectButtonLivingroomImage)},
                 {"click the picture named stone gallery (bathroom)", Click(f.EffectButtonStoneGalleryImage)},
                 {"click none's label", Click(f.EffectNonLabel)},
                 {"click theater's label", Click(f.EffectTheaterLabel)},
             });
}

TEST_F(MainWindowRecordTest, MicrophonePage) {
  testsupport::RecordFile file("panel/main/records/microphone-page.txt");
  TAudioMainForm& f = *form;
  // Boost and mute are each clicked once by picture and once by label, so both ways into the same
  // switch are recorded. The last row leaves the page on purpose, because the meter runs with it.
  Play(file, {
                 {"click the microphone tab", Click(f.PageMicImage)},
                 {"click boost", Click(f.MicBoostImage)},
                 {"click mute", Click(f.MicMuteImage)},
                 {"click monitor", Click(f.MicMonitorImage)},
                 {"click monitor again", Click(f.MicMonitorImage)},
                 {"click mute's label", Click(f.MicMuteLabel)},
                 {"click boost's label", Click(f.MicBoostLabel)},
                 {"press near the top of the volume bar", PressAt(f.MicBarImage, 0.5, 0.1)},
                 {"press on the lower volume bar", PressAt(f.MicBarDownImage, 0.5, 0.5)},
                 {"drag the volume thumb down 15 pixels", DragBy(f.MicSliderImage, 0, 15)},
                 {"click the equalizer tab: the meter stops", Click(f.PageEQImage)},
             });
}

TEST_F(MainWindowRecordTest, VirtualSpeakerPage) {
  testsupport::RecordFile file("panel/main/records/virtual-page.txt");
  TAudioMainForm& f = *form;
  // The speakers' motion steps when the test says, not with the clock.
  f.Timer->SetInterval(0x7FFFFFFF);
  // Calls the timer's handler directly and at once, so one row is one step of the motion. With the
  // interval at 0x7FFFFFFF milliseconds, about 24 days, no tick of the clock can add a step
  // between rows.
  auto tick = [&f] { f.Timer->Timer(); };
  // Clockwise is tried before enable to record that it does nothing while 7.1 is off. Each later
  // motion click is followed by a tick row, which keeps the click's own effect apart from the
  // movement it starts. Moving a tick row changes every speaker position recorded after it.
  Play(file, {
                 {"click the virtual 7.1 tab", Click(f.PageVirtual7p1Image)},
                 {"click clockwise with 7.1 off: nothing", Click(f.VirtualClockwiseImage)},
                 {"click enable", Click(f.VirtualEnableImage)},
                 {"click clockwise", Click(f.VirtualClockwiseImage)},
                 {"one tick of the speaker timer", tick},
                 {"click counter-clockwise", Click(f.VirtualCounterclockwiseImage)},
                 {"one tick", tick},
                 {"click narrow", Click(f.VirtualNarrowImage)},
                 {"one tick", tick},
                 {"click enlarge's label", Click(f.VirtualEnlargeLabel)},
                 {"one tick", tick},
                 {"click enlarge again: no motion", Click(f.VirtualEnlargeImage)},
                 {"drag the left speaker 12 pixels left", DragBy(f.VirtualLImage, -12, 0)},
                 {"drag the centre speaker far out", DragBy(f.VirtualCImage, 0, -300)},
                 {"click reset", Click(f.VirtualResetImage)},
                 {"click enable again: off", Click(f.VirtualEnableImage)},
             });
}

TEST_F(MainWindowRecordTest, NoiseCancellationAndVoicePages) {
  testsupport::RecordFile file("panel/main/records/noise-voice-pages.txt");
  TAudioMainForm& f = *form;
  // The two level presses fall at a tenth and nine tenths of the bar's height, so the level is
  // recorded near both ends before the thumb is dragged. Each page's switch is clicked on first
  // and off last, so the voice page begins with noise cancellation off again.
  Play(file, {
                 {"click the noise cancellation tab", Click(f.PageENCImage)},
                 {"click the noise cancellation switch", Click(f.ENCFunctionImage)},
                 {"press near the top of the level bar", PressAt(f.ENCBarImage, 0.5, 0.1)},
                 {"press near the bottom of the level bar", PressAt(f.ENCBarImage, 0.5, 0.9)},
                 {"drag the level thumb up 20 pixels", DragBy(f.ENCSliderImage, 0, -20)},
                 {"click the switch again: off", Click(f.ENCFunctionImage)},
                 {"click the voice effect tab", Click(f.PageVMEffectImage)},
                 {"click the voice effect switch", Click(f.VMFunctionImage)},
                 {"click effect 1", Click(f.VMEffect1Image)},
                 {"click effect 2", Click(f.VMEffect2Image)},
                 {"click effect 3's label", Click(f.VMEffect3Label)},
                 {"click effect 4", Click(f.VMEffect4Image)},
                 {"click none", Click(f.VMEffectNoneImage)},
                 {"click the switch again: off", Click(f.VMFunctionImage)},
             });
}

// The shell around the pages: About, the close and minimise pictures, the
// tray, the device going and coming with the warnings a click then gives,
// and the tray menu's language switch.
TEST_F(MainWindowRecordTest, ShellDeviceAndMenus) {
  testsupport::RecordFile file("panel/main/records/shell-device-menus.txt");
  TAudioMainForm& f = *form;
  // The old pointer is kept in the fixture, where TearDown puts it back once about is set. It has
  // to be read before AboutForm is overwritten below.
  previousAbout = AboutForm;
  about = std::make_unique<TAboutForm>(nullptr);
  AboutForm = about.get();
  // The hook answers for the modal window, so the click on About returns and Play can go on to the
  // next row. The window's text goes into the record from here, because by the time the row's
  // record is taken the box is no longer up.
  ui::SetShowModalHook([this](ui::TForm& window) {
    record.Note("shown modally:");
    record.Note(record.WindowText(window));
    return static_cast<int>(ui::mrOk);
  });
  ui::Application->SetMainForm(form.get());
  if (ui::Application->Minimized()) ui::Application->Restore();  // as an earlier test may leave it
  // SetUp does not register the window for device changes, so without this call the unplug and
  // plug rows would wait for a change the window never hears of.
  device::Notify().Register(f.Handle(), f.m_hDevNotify);
  f.m_nLanguageCount = f.BuildLanguageMenu();
  record.Take();  // the menu items are the start
  // The list box and the menu run in parallel: the folder name found at index i selects menu item
  // i. A name that is not in the list clicks nothing, and the step then records no change of
  // language.
  auto languageItem = [&f](const wchar_t* folder) {
    return [&f, folder] {
      for (int i = 0; i < f.ListBoxLanguageMap->Items().Count(); ++i)
        if (f.ListBoxLanguageMap->Items()[i] == folder) f.LanguageMenu->Items(i)->Click();
    };
  };
  // Pumps the window's messages until done() holds, for a minute at most.
  auto pumpUntil = [](const std::function<bool()>& done) {
    // The elapsed time is an unsigned difference, so it stays right when the tick count wraps:
    // from 0xFFFFFFF0 to 0x10 is 32 milliseconds.
    const DWORD startTick = GetTickCount();
    while (!done() && GetTickCount() - startTick < 60000) {
      testsupport::MouseDriver::Pump();
      Sleep(5);
    }
    // Asked once more after the loop, so a condition met by the last pump counts even when the
    // minute has run out.
    return done();
  };
  // Returns an action rather than waiting, which is why the rows call waitActive(0)() with two
  // pairs of brackets. The device's change is delivered first, then the window is pumped until it
  // has taken it in. The result of pumpUntil can be dropped because the comparison after it
  // reports a timeout.
  auto waitActive = [this, &f, pumpUntil](int active) {
    return [this, &f, pumpUntil, active] {
      ASSERT_TRUE(vdev().PumpDeviceChanges(60000));
      pumpUntil([&f, active] { return f.m_bDeviceActive == active; });
      ASSERT_EQ(active, f.m_bDeviceActive);
    };
  };
  // The order carries the scenario: the window goes to the tray and back twice, the clicks that
  // warn need the device gone, and the language rows need it back. English is chosen last, after
  // one click made in Russian.
  Play(file, {
                 {"click About", Click(f.Menu3Image)},
                 {"click the minimise picture", Click(f.MinimizeImage)},
                 {"restore from the tray",
                  [&f] {
                    f.CTrayIcon->Restore();
                  }},
                 {"click the close picture: to the tray", Click(f.CloseImage)},
                 {"double click the tray icon",
                  [&f] {
                    // The message is handed straight to the tray icon's handler, so the step needs
                    // no real pointer over the notification area.
                    f.CTrayIcon->HandleTrayMessage(WM_LBUTTONDBLCLK);
                  }},
                 {"unplug the device",
                  [&] {
                    ASSERT_EQ(0, vdev().Unplug());
                    waitActive(0)();
                  }},
                 {"click EQ enable with no device: the warning", Click(f.EQEQENImage)},
                 {"click About with no device: nothing", Click(f.Menu3Image)},
                 {"click the microphone tab with no device: the warning", Click(f.PageMicImage)},
                 {"plug the device",
                  [&] {
                    // Both values are read before the plug, since the arrival may start the worker
                    // and let it finish a pass before waitActive returns. Read afterwards, the
                    // pass already made would be missed and the wait below would look for another.
                    const bool workerBefore = f.m_hLEDThread != nullptr;
                    const int passes = f.m_nLEDWorkerPasses;
                    ASSERT_EQ(0, vdev().Plug());
                    waitActive(1)();
                    // The window's first arrival starts the LED worker and
                    // wakes it: the worker's pass, with its own HID searches,
                    // belongs to this step.
                    if (!workerBefore && f.m_hLEDThread != nullptr) {
                      // The counter is compared with its value before the plug, so one finished
                      // pass is enough. A worker that was already running is not waited for.
                      ASSERT_TRUE(pumpUntil([&f, passes] { return f.m_nLEDWorkerPasses > passes; }))
                          << "the LED worker's first pass";
                    }
                  }},
                 {"choose Russian in the tray's language menu", languageItem(L"Russian")},
                 {"click the microphone tab in Russian", Click(f.PageMicImage)},
                 {"choose English again", languageItem(L"English")},
             });
}

// Save and load through the two pictures and their dialogs, and the last
// profile written when the window goes.
TEST_F(MainWindowRecordTest, ProfileSaveLoadAndExit) {
  testsupport::RecordFile file("panel/main/records/profiles.txt");
  TAudioMainForm& f = *form;
  // The saved profile's path goes into the program folder's AudioConfig.cfg:
  // the test's own copy.
  const std::wstring program = UseOwnProgramFolder();
  // Pictures the window loads from the copy are named by their files there
  // (some skin files have the same pixels).
  record.NamePictures(program, L"");
  // These two files are watched besides the user folder's own, so the record shows what saving
  // writes to the copied settings and to the new profile. The Take after them keeps the move to
  // the copied folder out of the first row.
  record.WatchFile(program + L"AudioConfig.cfg", L"<program>\\AudioConfig.cfg");
  record.WatchFile(scratch.Path() + L"Calder\\Mine.ini", L"<scratch>\\Calder\\Mine.ini");
  record.Take();
  // Each dialog row calls this just before its click, replacing the hook of the row before. The
  // name is captured by value because the hook outlives the action that installs it.
  auto answer = [this](const std::wstring& name) {
    return [this, name] {
      ui::SetDialogHook([this, name](ui::TCommonDialog& dialog) {
        // The cast is to a reference, so a dialog that is not a file dialog throws here and fails
        // the test instead of being answered.
        auto& chosen = dynamic_cast<ui::TFileDialog&>(dialog);
        // Noted before the answer is chosen, so a cancelled dialog leaves its folder, name and
        // filter in the record too.
        record.Note("file dialog in " + record.Text(chosen.InitialDir()) + " named " + record.Text(chosen.FileName()) +
                    ", filter " + record.Text(chosen.Filter()));
        if (name.empty()) return false;
        chosen.SetFileName(scratch.Path() + L"Calder\\" + name);
        return true;
      });
    };
  };
  // Preset 3 and the bathroom effect are saved, then theater, preset 1 and a switched-off
  // equalizer replace them, so that loading has something to change back. Save is answered with
  // Mine while the watched file is Mine.ini, so the record also shows whether the extension is
  // added.
  Play(file, {
                 {"click EQ enable", Click(f.EQEQENImage)},
                 {"click preset 3", Click(f.EQS3Image)},
                 {"click the effects tab", Click(f.PageEffectImage)},
                 {"click the picture named stone gallery (bathroom)", Click(f.EffectButtonStoneGalleryImage)},
                 {"click Save, named Mine",
                  [&] {
                    answer(L"Mine")();
                    mouse->Click(*f.Menu1Image);
                  }},
                 {"click theater", Click(f.EffectButtonTheaterImage)},
                 {"click the equalizer tab", Click(f.PageEQImage)},
                 {"click preset 1", Click(f.EQS1Image)},
                 {"click EQ enable: off", Click(f.EQEQENImage)},
                 {"click Load, Mine.ini",
                  [&] {
                    answer(L"Mine.ini")();
                    mouse->Click(*f.Menu2Image);
                  }},
                 {"click Load's label, cancelled",
                  [&] {
                    answer(L"")();
                    mouse->Click(*f.Menu2Label);
                  }},
                 {"the window closes",
                  [&] {
                    f.m_bStartUpComplete = 1;  // as the program's start-up leaves it
                    // The mouse driver was built on the window and goes before it, as in TearDown.
                    // After the reset f refers to a destroyed window, so this row has to stay the
                    // last one; TearDown checks form for null before using it.
                    mouse.reset();
                    form->BeforeDestruction();
                    form.reset();
                  }},
             });
}

// The device's buttons and its switch, as reports from the device's own
// thread: each mapped function acts on the window as a click would.
TEST_F(MainWindowRecordTest, HardwareButtonsAndSwitch) {
  testsupport::RecordFile file("panel/main/records/hardware-buttons.txt");
  TAudioMainForm& f = *form;
  using Report = std::array<uint8_t, 5>;
  // A set bit is a released pin: byte 2 holds pins 0 to 7 and byte 3 holds pins 8 and 9, so 0xFF
  // and 0x03 are all ten pins up.
  constexpr Report kReleased = {0x00, 0x00, 0xFF, 0x03, 0x00};
  // Works on its own copy of the report, so kReleased stays as it is. Pin 6 at level 0 turns byte
  // 2 from 0xFF into 0xBF; pin 9 at level 0 becomes bit 1 of byte 3 and turns 0x03 into 0x01.
  auto withPin = [](Report r, int pin, int level) {
    uint8_t& byte = r[pin < 8 ? 2 : 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (pin < 8 ? pin : pin - 8));
    byte = static_cast<uint8_t>(level ? (byte | bit) : (byte & ~bit));
    return r;
  };
  // The event is global to the process, so a signal left by an earlier test is cleared before this
  // test's thread starts. It may not have been created yet, hence the check.
  if (g_hGPIOEvent != nullptr) ResetEvent(g_hGPIOEvent);
  f.StartGPIOThread();
  f.m_nButtonMode = 1;
  // Button mode for the first ten rows; the switch row further down sets both this and the enable
  // flag to 1.
  f.m_nGPIOMode = 0;
  f.m_bGPIOEnable = 0;
  f.ScanENCGPIO();
  // Queues the reports in order, waits until the device's thread has had them, then pumps so the
  // window acts on them. A failed assertion leaves this lambda and not the test, so the rows after
  // it still run.
  auto deliver = [this, &f](const std::vector<Report>& reports) {
    for (const Report& r : reports) ASSERT_EQ(0, vdev().QueueButtonReport(r));
    ASSERT_EQ(0, vdev().WaitButtonReports(60000));
    testsupport::MouseDriver::Pump();
    // A replayed click comes from the replay thread after its pause.
    const DWORD startTick = GetTickCount();
    while (f.m_nGPIOReplaysPending != 0 && GetTickCount() - startTick < 60000) {
      testsupport::MouseDriver::Pump();
      Sleep(5);
    }
    // Fails the step if a replay is still pending after a minute; otherwise its click would land
    // in the next row's record.
    ASSERT_EQ(0, f.m_nGPIOReplaysPending);
  };
  // The reference levels, while no pin has a function: the levels an earlier
  // scan left behind act on nothing.
  deliver({kReleased});
  // Pins 0-6, 8 and 9 carry functions 1-9 (pin 7 none), pressed at level 0.
  const int functions[10] = {1, 2, 3, 4, 5, 6, 7, -1, 8, 9};
  // The table is indexed by pin. Its -1 at pin 7 also leaves that pin disabled, so the numbers are
  // the pin plus one up to pin 6 and the pin itself from 8 on.
  for (int pin = 0; pin < 10; ++pin) {
    f.m_nGPIOEnable[pin] = functions[pin] > 0 ? 1 : 0;
    f.m_nGPIOActive[pin] = 0;
    f.m_nGPIOFunction[pin] = functions[pin];
  }
  record.Take();
  // Press and release go out as one delivery, so a row records the finished push and leaves every
  // pin up for the next one.
  auto button = [&](int pin) {
    return [&, pin] { deliver({withPin(kReleased, pin, 0), kReleased}); };
  };
  Play(file, {
                 {"press and release the EQ button (pin 0)", button(0)},
                 {"press and release the 3D button (pin 1)", button(1)},
                 {"press and release the effect page button (pin 2)", button(2)},
                 {"press and release the boost button (pin 3)", button(3)},
                 {"press and release the mute button (pin 4)", button(4)},
                 {"press and release the monitor button (pin 5)", button(5)},
                 {"press and release the virtual 7.1 button (pin 6)", button(6)},
                 {"press and release the noise cancellation button (pin 8)", button(8)},
                 {"press and release the voice effect button (pin 9)", button(9)},
                 {"press and release pin 7, which has no function", button(7)},
                 {"switch mode: the virtual 7.1 switch on",
                  [&] {
                    f.m_nGPIOMode = 1;
                    f.m_bGPIOEnable = 1;
                    // Pin 6 stays the one enabled pin and keeps function 7 from the table above,
                    // so the report that follows can act through the virtual 7.1 switch alone.
                    for (int pin = 0; pin < 10; ++pin) f.m_nGPIOEnable[pin] = pin == 6 ? 1 : 0;
                    // No release follows, unlike in the button rows: the switch has to stay on
                    // while the next row clicks the picture, and the row after that sends the
                    // released report.
                    deliver({withPin(kReleased, 6, 0)});
                  }},
                 {"click the virtual 7.1 enable picture under the switch: nothing", Click(f.VirtualEnableImage)},
                 {"the switch off", [&] { deliver({kReleased}); }},
             });
}

// The 3D page, reached by its tab's label, and the frame's other controls:
// the LED button, the LED line switch, the Sync label, a device lamp and the
// window's background.
TEST_F(MainWindowRecordTest, ThreeDPageAndFrameControls) {
  testsupport::RecordFile file("panel/main/records/threed-page-frame.txt");
  TAudioMainForm& f = *form;
  // The LED button is pressed and released in separate rows, because its look while held would be
  // gone by the time a whole click is recorded. The 200 pixel drag is long on purpose, against 30
  // on the other thumb, to record where the travel ends.
  Play(file, {
                 {"click the 3D tab's label", Click(f.Page3DLabel)},
                 {"click FBM", Click(f.D3FBMImage)},
                 {"click the alpha coupling picture", Click(f.D3AlphaImage)},
                 {"click it again", Click(f.D3AlphaImage)},
                 {"click the beta coupling picture", Click(f.D3BetaImage)},
                 {"drag the left alpha thumb down 30 pixels", DragBy(f.D3LAlphaSliderImage, 0, 30)},
                 {"drag the right beta thumb up 200 pixels", DragBy(f.D3RBetaSliderImage, 0, -200)},
                 {"click the 3D reset", Click(f.D3ResetImage)},
                 {"click the 3D page's 3D switch label", Click(f.D33DENLabel)},
                 {"press the LED button", [&] { mouse->Press(testsupport::MouseDriver::CentreOf(*f.LEDImage)); }},
                 {"release it", [&] { mouse->Release(testsupport::MouseDriver::CentreOf(*f.LEDImage)); }},
                 {"click the LED line switch", Click(f.PageLEDGPIOImage)},
                 {"click it again", Click(f.PageLEDGPIOImage)},
                 {"click the Sync label", Click(f.SyncLabel)},
                 {"click the device-in lamp", Click(f.DeviceInImage)},
                 {"press the window's background",
                  [&] {
                    // The counter runs from SetUp on, so it is cleared here and the note gives the
                    // moves started by this press alone. The point must lie on bare background in
                    // the default skin, or a control would take the press.
                    windowMoves = 0;
                    mouse->Press(POINT{400, 30});
                    mouse->Release(POINT{400, 30});
                    record.Note("window moves: " + std::to_string(windowMoves));
                  }},
                 {"click the equalizer tab", Click(f.PageEQImage)},
             });
}

using maintest::CopyTree;

// The tray menu's skin switch: a second skin with other pictures for the
// close button, another speaker circle and no reset picture on the
// equalizer page.
TEST_F(MainWindowRecordTest, SkinMenu) {
  testsupport::RecordFile file("panel/main/records/skin-menu.txt");
  TAudioMainForm& f = *form;
  const std::wstring program = UseOwnProgramFolder();
  // Copied from the build's folder and not from the test's copy: Blue lies inside the copy's Skin
  // folder, and CopyTree makes the target before it lists the source, so it would find Blue and go
  // on copying it into itself.
  CopyTree(testsupport::ProgramFolder() + L"Skin\\", program + L"Skin\\Blue\\");
  std::string ini = testsupport::ReadFileBytes(program + L"Skin\\Blue\\SkinSetting.ini");
  // Changes the first match. A text that is missing fails the assertion and leaves the lambda
  // before std::string::replace could throw on npos.
  auto replace = [&ini](const std::string& from, const std::string& to) {
    const size_t at = ini.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    ini.replace(at, from.size(), to);
  };
  // The key is part of each search text, so the two swaps do not meet: the first leaves
  // CloseImageUp=CloseDown.png, which the second does not match.
  replace("CloseImageUp=CloseUp.png", "CloseImageUp=CloseDown.png");
  replace("CloseImageDown=CloseDown.png", "CloseImageDown=CloseUp.png");
  replace("VirtualCenter=377,277,120", "VirtualCenter=377,277,60");
  replace("EQResetImageUp=ResetUp.png", "EQResetImageUp=");
  ASSERT_TRUE(testsupport::WriteFile(program + L"Skin\\Blue\\SkinSetting.ini", ini));
  // The choice is kept per user once that file exists.
  CopyFileW((program + L"AudioConfig.cfg").c_str(), (scratch.Path() + L"Calder\\AudioConfig.cfg").c_str(), FALSE);
  ui::Application->SetMainForm(form.get());
  if (ui::Application->Minimized()) ui::Application->Restore();
  // Both skins use the same file names, so Blue's pictures get a prefix that tells them apart in
  // the record.
  record.NamePictures(program + L"Skin\\Blue\\", L"Blue\\");
  // Built after Blue's files and settings are written, so that the new skin can be listed and
  // chosen.
  f.m_nSkinCount = f.BuildSkinMenu();
  record.Take();
  // Captions can carry a hotkey mark, so it is stripped before comparing with the plain folder
  // name.
  auto skinItem = [&f](const wchar_t* name) {
    return [&f, name] {
      for (int i = 0; i < f.SkinMenu->Count(); ++i)
        if (ui::StripHotkey(f.SkinMenu->Items(i)->Caption()) == name) f.SkinMenu->Items(i)->Click();
    };
  };
  // The skin is chosen with the virtual 7.1 page open, where the changed speaker circle shows; the
  // equalizer page then shows the missing reset picture. Pressing and releasing close in two rows
  // records its swapped picture while held.
  Play(file, {
                 {"click the virtual 7.1 tab", Click(f.PageVirtual7p1Image)},
                 {"choose the Blue skin", skinItem(L"Blue")},
                 {"click the equalizer tab", Click(f.PageEQImage)},
                 {"press the close picture", [&] { mouse->Press(testsupport::MouseDriver::CentreOf(*f.CloseImage)); }},
                 {"release it: to the tray", [&] { mouse->Release(testsupport::MouseDriver::CentreOf(*f.CloseImage)); }},
             });
}

}  // namespace
}  // namespace mainwindow_test
