// Button reports from the device's own thread to the window's: the changed
// pin picks the GPIO function, the ENC button toggles noise cancellation, the
// virtual 7.1 switch is replayed 100 ms later; all on the window's thread. A
// clicked function brings the window back; the start-up in GPIO mode reads
// the switch.
#include <array>
#include <string>
#include <vector>

#include "panel/device/GPIOThread.h"
#include "tests/panel/device/PanelDeviceFixture.h"
#include "tests/panel/main/MainTestSupport.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/MainWindowSetup.h"
#include "tests/support/TestFiles.h"
#include "ui/TrayIcon.h"

namespace panel_device_test {
namespace {

using Report = std::array<uint8_t, 5>;

// Released buttons: every input pin reads 1.
constexpr Report kReleased = {0x00, 0x00, 0xFF, 0x03, 0x00};

Report WithPin(Report r, int pin, int level) {
  uint8_t& byte = r[pin < 8 ? 2 : 3];
  const uint8_t bit = static_cast<uint8_t>(1u << (pin < 8 ? pin : pin - 8));
  byte = level ? (byte | bit) : (byte & ~bit);
  return r;
}

class HardwareButtons : public PanelDeviceTest {
 protected:
  void SetUp() override {
    PanelDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    form_->m_bDeviceActive = form_->m_bSync = 1;
    form_->m_bENCSupported = 1;
    // No replay signal left waiting by an earlier test's thread.
    if (g_hGPIOEvent != nullptr) ResetEvent(g_hGPIOEvent);
    form_->StartGPIOThread();
    // The scan's first report is the current levels: all released. It
    // becomes the reference while no function is mapped.
    form_->m_nButtonMode = 1;
    form_->m_nGPIOMode = 2;
    form_->ScanENCGPIO();
    Deliver({});
  }
  void TearDown() override {
    ui::Application->OnMessage = nullptr;
    if (form_) form_->EndDeviceWork();
    PanelDeviceTest::TearDown();
  }
  // The replayed clicks as they reach the window's queue, from now until the
  // test ends.
  std::vector<LPARAM>& WatchReplays() {
    replays_.clear();
    ui::Application->OnMessage = [this](MSG& msg, bool&) {
      if (msg.message == TAudioMainForm::kMsgReplayClick) replays_.push_back(msg.lParam);
    };
    return replays_;
  }
  std::vector<LPARAM> replays_;
  // Queues the reports, waits until the device's thread has handed each to
  // the callback, then lets the window's thread take them.
  void Deliver(const std::vector<Report>& reports) {
    for (const Report& r : reports) ASSERT_EQ(0, vdev().QueueButtonReport(r));
    ASSERT_EQ(0, vdev().WaitButtonReports());
    PumpFor(20);
  }
  // The window as the user meets it, with the shipped skin's pictures; the
  // replay thread and the scan move over to it.
  void UseSkinnedWindow() {
    form_->EndDeviceWork();
    form_ = testsupport::NewDefaultMainWindow(testsupport::ProgramFolder(), kVid, kPid);
    AudioMainForm = form_.get();
    form_->StartGPIOThread();
    form_->ScanENCGPIO();
  }
  void Configure(int mode, int pin, int active, int function) {
    TAudioMainForm& f = *form_;
    f.m_nGPIOMode = mode;
    f.m_bGPIOEnable = mode == 1 ? 1 : 0;
    f.m_nButtonMode = 1;
    for (int& e : f.m_nGPIOEnable) e = 0;
    f.m_nGPIOEnable[pin] = 1;
    f.m_nGPIOActive[pin] = active;
    f.m_nGPIOFunction[pin] = function;
  }
};

TEST_F(HardwareButtons, GPIOFunctionsFollowTheChangedPin) {
  const struct {
    const char* what;
    int mode, pin, active, function;
    std::vector<Report> reports;
    int page;             // page shown afterwards
    int TAudioMainForm::*flag;
    int flagAfter;
    int onOffAfter;       // m_nGPIOOnOff afterwards
  } cases[] = {
      {"button mode: pin 3 pressed (level 0) clicks EQ", 0, 3, 0, 1, {WithPin(kReleased, 3, 0)}, 1,
       &TAudioMainForm::m_bEQEnable, 1, 1},
      {"button mode: a pin that does not read as pressed does nothing, not even a page", 0, 3, 1, 5,
       {WithPin(kReleased, 3, 0)}, 1, &TAudioMainForm::m_bMicMute, 0, 1},
      {"switch mode: pin 0 on clicks EQ", 1, 0, 1, 1, {WithPin(kReleased, 0, 0), kReleased}, 1,
       &TAudioMainForm::m_bEQEnable, 0, 1},
      {"switch mode: pin 0 off flips EQ without a click", 1, 0, 1, 1, {WithPin(kReleased, 0, 0)}, 1,
       &TAudioMainForm::m_bEQEnable, 1, 0},
      {"switch mode: switched off, mute flips without a click", 1, 3, 1, 5, {WithPin(kReleased, 3, 0)}, 3,
       &TAudioMainForm::m_bMicMute, 1, 0},
      {"switch mode: boost is clicked whatever the switch", 1, 4, 1, 4, {WithPin(kReleased, 4, 0)}, 3,
       &TAudioMainForm::m_bMicBoost, 1, 0},
      {"button mode: pin 3 pressed clicks mic mute", 0, 3, 0, 5, {WithPin(kReleased, 3, 0)}, 3,
       &TAudioMainForm::m_bMicMute, 1, 1},
      {"an unset function does nothing", 0, 2, 0, -1, {WithPin(kReleased, 2, 0)}, 1, &TAudioMainForm::m_bEQEnable, 0, 1},
      {"an unknown code does nothing", 0, 2, 0, 12, {WithPin(kReleased, 2, 0)}, 1, &TAudioMainForm::m_bEQEnable, 0, 1},
      {"all bits changing act as GPIO 0", 0, 0, 0, 2, {Report{0xFF, 0xFF, 0x00, 0x00, 0xFF}}, 1,
       &TAudioMainForm::m_b3DEnable, 1, 1},
      {"a change only in byte 4 acts as GPIO 9", 1, 9, 0, 6, {Report{0x00, 0x00, 0xFF, 0x03, 0x80}}, 3,
       &TAudioMainForm::m_bMicMonitor, 1, 0},
      {"a change only in byte 0 acts as GPIO 9", 1, 9, 0, 6, {Report{0xA5, 0x00, 0xFF, 0x03, 0x00}}, 3,
       &TAudioMainForm::m_bMicMonitor, 1, 0},
      {"a change only in byte 1 acts as GPIO 9", 1, 9, 0, 6, {Report{0x00, 0x5A, 0xFF, 0x03, 0x00}}, 3,
       &TAudioMainForm::m_bMicMonitor, 1, 0},
      {"switch mode: a pin that is not enabled leaves the switch state", 1, 5, 1, -1, {WithPin(kReleased, 6, 0)}, 1,
       &TAudioMainForm::m_bEQEnable, 0, 1},
      {"button mode: code 3 shows the Effect page", 0, 3, 0, 3, {WithPin(kReleased, 3, 0)}, 2,
       &TAudioMainForm::m_bEQEnable, 0, 1},
      {"button mode: code 8 switches ENC on its page", 0, 8, 0, 8, {WithPin(kReleased, 8, 0)}, 7,
       &TAudioMainForm::m_bENCEnable, 1, 1},
      {"button mode: pin 9 pressed clicks mic monitor", 0, 9, 0, 6, {WithPin(kReleased, 9, 0)}, 3,
       &TAudioMainForm::m_bMicMonitor, 1, 1},
      {"button mode: pin 9 pressed and released clicks once", 0, 9, 0, 6,
       {WithPin(kReleased, 9, 0), kReleased}, 3, &TAudioMainForm::m_bMicMonitor, 1, 1},
      {"switch mode: code 9 switches voice magic, the switch off too", 1, 9, 1, 9, {WithPin(kReleased, 9, 0)}, 8,
       &TAudioMainForm::m_bVoiceMagicEnable, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Deliver({kReleased});  // back to the reference, nothing mapped yet
    TAudioMainForm& f = *form_;
    Configure(c.mode, c.pin, c.active, c.function);
    if (c.function == -1 && c.mode == 1) f.m_nGPIOEnable[c.pin] = 0;  // no pin of the report is enabled
    f.m_nCurrentPage = 1;
    f.m_nGPIOOnOff = 1;
    f.m_bMicMute = f.m_bEQEnable = f.m_b3DEnable = f.m_bMicBoost = f.m_bMicMonitor = 0;
    f.m_bENCEnable = f.m_bVoiceMagicEnable = 0;
    for (const Report& r : c.reports) {
      const int before = f.*c.flag;
      ASSERT_EQ(0, vdev().QueueButtonReport(r));
      ASSERT_EQ(0, vdev().WaitButtonReports());
      EXPECT_EQ(before, f.*c.flag) << "the callback changed the window off its thread";
      PumpFor(20);
    }
    EXPECT_EQ(c.page, f.m_nCurrentPage);
    EXPECT_EQ(c.flagAfter, f.*c.flag);
    EXPECT_EQ(c.onOffAfter, f.m_nGPIOOnOff);
    EXPECT_EQ(0, f.m_bGPIOAction) << "the GPIO lock closes again without a replay";
    for (int& code : f.m_nGPIOFunction) code = -1;
  }
}

TEST_F(HardwareButtons, VirtualSwitchIsReplayedAfterAPauseOnTheWindowsThread) {
  std::vector<LPARAM>& replays = WatchReplays();
  Configure(1, 7, 0, 7);
  TAudioMainForm& f = *form_;
  f.m_nCurrentPage = 1;
  f.m_nGPIOOnOff = 0;
  // Three changes of the switch faster than the replay's pause: one click.
  const DWORD reported = GetTickCount();
  Deliver({WithPin(kReleased, 7, 0), kReleased, WithPin(kReleased, 7, 0)});
  EXPECT_EQ(4, f.m_nCurrentPage);
  EXPECT_EQ(1, f.m_nGPIOOnOff);
  if (GetTickCount() - reported < 100) {  // within the pause, which a busy machine may outlast
    EXPECT_EQ(1, f.m_bGPIOAction) << "open until the replayed click";
    EXPECT_TRUE(replays.empty()) << "not before the pause";
  }
  ASSERT_TRUE(PumpUntil([&] { return !replays.empty(); })) << "not replayed";
  PumpFor(200);
  ASSERT_EQ(1u, replays.size()) << "one click for the three changes";
  EXPECT_EQ(reinterpret_cast<LPARAM>(f.VirtualEnableImage), replays[0]);
  EXPECT_EQ(0, f.m_bGPIOAction);
  EXPECT_EQ(1, f.m_b7ch1Enable) << "the replayed click lets virtual 7.1 follow the switch";

  // The next change is replayed after its own pause.
  Deliver({kReleased});
  ASSERT_TRUE(PumpUntil([&] { return replays.size() == 2; })) << "not replayed";
  EXPECT_EQ(0, f.m_nGPIOOnOff);
  EXPECT_EQ(0, f.m_b7ch1Enable);
}

// Each change of the switch, one at a time, is replayed a whole pause after
// its own report, not at the end of a pause that began before it: each comes
// halfway through the pause that would follow the replay before it.
TEST_F(HardwareButtons, EveryChangeIsReplayedAWholePauseAfterItsReport) {
  std::vector<LPARAM>& replays = WatchReplays();
  Configure(1, 7, 0, 7);
  TAudioMainForm& f = *form_;
  f.m_nCurrentPage = 1;
  f.m_nGPIOOnOff = f.m_b7ch1Enable = 0;
  const Report on = WithPin(kReleased, 7, 0);  // the switch's active level is 0
  const Report changes[] = {on, kReleased, on, kReleased};
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(testing::Message() << "change " << i + 1);
    if (i > 0) {
      const DWORD lastReplay = GetTickCount();
      PumpUntil([&] { return GetTickCount() - lastReplay >= 50; });
    }
    const DWORD reported = GetTickCount();
    Deliver({changes[i]});
    ASSERT_TRUE(PumpUntil([&] { return replays.size() == i + 1; })) << "not replayed";
    EXPECT_GE(GetTickCount() - reported, 95u) << "replayed before its own pause was over";
    const int switchOn = i % 2 == 0 ? 1 : 0;
    EXPECT_EQ(switchOn, f.m_nGPIOOnOff);
    EXPECT_EQ(switchOn, f.m_b7ch1Enable);
  }
}

// A replay still waiting keeps the GPIO lock open until its click, whatever
// comes in between: a report that posts no replay of its own must not close
// it, or the replayed click is refused and virtual 7.1 no longer follows the
// switch. Each row's reports are all in the window's queue before it takes
// the first, so the later ones are handled inside the replay's pause.
TEST_F(HardwareButtons, AWaitingReplayKeepsTheLockOpenForItsClick) {
  std::vector<LPARAM>& replays = WatchReplays();
  const Report on = WithPin(kReleased, 7, 0);  // the switch's active level is 0
  const struct {
    const char* what;
    std::vector<Report> reports;
    int switchAfter;  // the switch, and so virtual 7.1, afterwards
  } cases[] = {
      {"the switch alone", {on}, 1},
      {"the switch, then a pin with no function", {on, WithPin(on, 5, 0)}, 1},
      {"the switch, then byte 0 only", {on, Report{0x01, on[1], on[2], on[3], on[4]}}, 1},
      {"two switch changes", {on, kReleased}, 0},
  };
  TAudioMainForm& f = *form_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int& code : f.m_nGPIOFunction) code = -1;
    Deliver({kReleased});  // the reference, nothing mapped
    Configure(1, 7, 0, 7);
    f.m_nCurrentPage = 1;
    f.m_nGPIOOnOff = f.m_b7ch1Enable = c.switchAfter ? 0 : 1;
    f.m_bGPIOAction = 0;
    replays.clear();
    Deliver(c.reports);
    ASSERT_TRUE(PumpUntil([&] { return !replays.empty(); })) << "no replayed click";
    EXPECT_EQ(1u, replays.size());
    EXPECT_EQ(c.switchAfter, f.m_nGPIOOnOff);
    EXPECT_EQ(c.switchAfter, f.m_b7ch1Enable) << "the replayed click was refused";
    EXPECT_EQ(c.switchAfter, vdev().Feature("Virtual7ch1On"));
    EXPECT_EQ(0, f.m_bGPIOAction) << "the lock closes again after the click";
  }
}

// A button that clicks a function brings the main window back, minimised or
// hidden in the tray, as a double click on the tray icon does; the virtual
// 7.1 switch leaves it where it is.
TEST_F(HardwareButtons, AClickedFunctionRestoresTheMainWindow) {
  TAudioMainForm& f = *form_;
  f.m_bENCSupported = 1;
  struct ShownAsTheProgram {  // main form, tray icon, shown; undone at the end
    explicit ShownAsTheProgram(TAudioMainForm& form) : f(form) {
      ui::Application->SetMainForm(&f);
      f.CTrayIcon->SetVisible(true);
      f.Show();
    }
    ~ShownAsTheProgram() {
      ui::Application->Restore();
      f.Hide();
      f.CTrayIcon->SetVisible(false);
      ui::Application->SetMainForm(nullptr);
    }
    TAudioMainForm& f;
  } shown(f);
  const struct {
    const char* what;
    void (TAudioMainForm::*hide)(ui::TObject*);
    int function;
    bool restored;
  } cases[] = {
      {"minimised, mic mute clicked", &TAudioMainForm::MinimizeImageClick, 5, true},
      {"hidden in the tray, mic mute clicked", &TAudioMainForm::CloseImageClick, 5, true},
      {"hidden in the tray, ENC clicked", &TAudioMainForm::CloseImageClick, 8, true},
      {"minimised, the virtual 7.1 switch", &TAudioMainForm::MinimizeImageClick, 7, false},
  };
  const HWND window = f.Handle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int& code : f.m_nGPIOFunction) code = -1;
    Deliver({kReleased});
    Configure(0, 3, 0, c.function);
    (f.*c.hide)(nullptr);
    PumpFor(20);
    ASSERT_TRUE(!IsWindowVisible(window) || IsIconic(window)) << "the window did not go";
    Deliver({WithPin(kReleased, 3, 0)});
    EXPECT_EQ(c.restored, IsWindowVisible(window) && !IsIconic(window));
  }
  EXPECT_TRUE(PumpUntil([&] { return f.m_nGPIOReplaysPending == 0; })) << "the replay of the last row";
}

TEST_F(HardwareButtons, EncButtonTogglesOnThePressedLevel) {
  TAudioMainForm& f = *form_;
  f.m_nButtonMode = 0;
  f.m_nDipSwMode = 0;
  f.m_iEncGpio = 2;
  f.m_nCurrentPage = 7;
  const struct {
    const char* what;
    Report report;
    int encAfter;
  } steps[] = {
      {"the first changed report of the run is swallowed", WithPin(kReleased, 2, 0), 0},
      {"released: nothing", kReleased, 0},
      {"pressed: on", WithPin(kReleased, 2, 0), 1},
      {"another pin changes while it is held: toggles again", WithPin(WithPin(kReleased, 2, 0), 5, 0), 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    Deliver({s.report});
    EXPECT_EQ(s.encAfter, f.m_bENCEnable);
  }
  for (int pin : {1, 3, 8, 9}) {
    SCOPED_TRACE(pin);
    f.m_iEncGpio = pin;
    Deliver({kReleased});
    const int before = f.m_bENCEnable;
    Deliver({WithPin(kReleased, pin, 0)});
    EXPECT_EQ(before ? 0 : 1, f.m_bENCEnable) << "the ENC button on this pin";
  }
  for (int pin : {4, 5, 6, 7, 10, 0}) {
    SCOPED_TRACE(pin);
    f.m_iEncGpio = pin;
    const int before = f.m_bENCEnable;
    Deliver({kReleased, Report{0, 0, 0x00, 0x00, 0}});
    EXPECT_EQ(before, f.m_bENCEnable) << "no ENC button on this pin";
  }
}

// Each press of the ENC button reaches the device; only on the ENC page do
// its picture and label follow, elsewhere they are left as they were.
TEST_F(HardwareButtons, EncButtonTellsTheDeviceAndItsOwnPage) {
  UseSkinnedWindow();
  TAudioMainForm& f = *form_;
  constexpr int kUpImage = 209, kDownImage = 210;  // ENCFunctionUpImage, ENCFunctionDownImage
  constexpr ui::TColor kUp = 0x102030, kDown = 0x405060;
  f.m_nButtonMode = f.m_nDipSwMode = 0;
  f.m_iEncGpio = 8;
  f.m_bSkipEncButton = 0;  // the run's first report has been swallowed
  f.m_bENCEnable = 0;
  f.m_clrFontUp = kUp;
  f.m_clrFontDown = kDown;
  ASSERT_NE(nullptr, f.ENCFunctionImage);
  ASSERT_NE(nullptr, f.ENCFunctionLabel);
  ASSERT_TRUE(testsupport::ShowsRecord(f, kUpImage, f.ENCFunctionImage));
  f.ENCFunctionLabel->Font().SetColor(kUp);
  const struct {
    const char* what;
    int page;
    int encAfter;
    int picture;     // shown afterwards
    ui::TColor colour;  // of the label afterwards
  } presses[] = {
      {"on another page: on, only the device is told", 1, 1, kUpImage, kUp},
      {"on the ENC page: off", 7, 0, kUpImage, kUp},
      {"on the ENC page: on", 7, 1, kDownImage, kDown},
      {"on another page: off, only the device is told", 3, 0, kDownImage, kDown},
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(p.what);
    f.m_nCurrentPage = p.page;
    Deliver({kReleased});
    Deliver({WithPin(kReleased, 8, 0)});
    EXPECT_EQ(p.encAfter, f.m_bENCEnable);
    EXPECT_EQ(p.encAfter, vdev().Feature("EncOn"));
    EXPECT_TRUE(testsupport::ShowsRecord(f, p.picture, f.ENCFunctionImage));
    EXPECT_EQ(p.colour, f.ENCFunctionLabel->Font().Color());
    EXPECT_EQ(p.page, f.m_nCurrentPage);
  }
}

// The ENC and voice magic buttons bring up their page as the page's own tab
// does: its level and choices as they are now, not as the page last showed
// them.
TEST_F(HardwareButtons, EncAndVoiceMagicButtonsShowTheirPageUpToDate) {
  UseSkinnedWindow();
  TAudioMainForm& f = *form_;
  constexpr int kVMEffect3UpImage = 220, kVMEffect3DownImage = 221;
  const struct {
    const char* what;
    int function;
    int page;  // shown afterwards
  } cases[] = {
      {"ENC", 8, 7},
      {"voice magic", 9, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int& code : f.m_nGPIOFunction) code = -1;
    Deliver({kReleased});
    Configure(0, 4, 0, c.function);
    f.m_nCurrentPage = 1;
    f.ShowPage(1);
    // Changed while another page shows (as a profile or the device's
    // arrival changes them).
    f.m_nENCValue = 37;
    f.m_nVoiceMagicMode = 3;
    if (c.function == 8) {
      ASSERT_NE(L"37", f.ENCValueLabel->Caption());
    } else {
      ASSERT_TRUE(testsupport::ShowsRecord(f, kVMEffect3UpImage, f.VMEffect3Image));
    }
    Deliver({WithPin(kReleased, 4, 0)});
    EXPECT_EQ(c.page, f.m_nCurrentPage);
    if (c.function == 8) {
      EXPECT_EQ(L"37", f.ENCValueLabel->Caption());
    } else {
      EXPECT_TRUE(testsupport::ShowsRecord(f, kVMEffect3DownImage, f.VMEffect3Image));
    }
  }
}

// A changed report is written out with the one before it; an unchanged one
// writes nothing.
TEST_F(HardwareButtons, AChangedReportIsWrittenOutWithThePreviousOne) {
  Deliver({Report{0x12, 0x34, 0xFF, 0x03, 0x56}});
  testsupport::DebugOutputCapture capture;
  Deliver({Report{0x12, 0x34, 0xFF, 0x03, 0x56}});
  Deliver({Report{0x12, 0x34, 0xF7, 0x02, 0xAB}});
  std::vector<std::wstring> lines;
  for (const std::wstring& line : capture.Lines()) {
    if (line.rfind(L"Previous", 0) == 0 || line.rfind(L"Current", 0) == 0 || line.rfind(L"Raw Data", 0) == 0) {
      lines.push_back(line);
    }
  }
  const std::vector<std::wstring> expected = {L"Previous = ", L"Raw Data = 12 34 FF 03 56\n\n", L"Current = ",
                                              L"Raw Data = 12 34 F7 02 AB\n\n"};
  EXPECT_EQ(expected, lines);
}

// The switch's pins are set up once per run: the scan stopped, all ten pins
// to input, each written out; every later call only reads the switch.
TEST_F(HardwareButtons, TheSwitchPinsAreSetUpOncePerRun) {
  Configure(1, 6, 1, -1);
  TAudioMainForm& f = *form_;
  f.m_bGPIOModeSet = 0;
  f.m_nGPIOOnOff = f.m_b7ch1Enable = 0;
  f.m_nCurrentPage = 1;
  ASSERT_EQ(0, vdev().SetGpioInput(6, 1));
  ASSERT_EQ(0, vdev().ClearCallLog());
  testsupport::DebugOutputCapture capture;
  ASSERT_EQ(0, f.ReadGPIOAndSetUI());
  ASSERT_EQ(0, f.ReadGPIOAndSetUI());
  std::vector<std::wstring> lines;
  for (const std::wstring& line : capture.Lines()) {
    if (line.find(L"ReadGPIOAndSetUI") != std::wstring::npos || line.find(L"ScanButton") != std::wstring::npos) {
      lines.push_back(line);
    }
  }
  const std::vector<std::wstring> expected = {
      L"[TAudioMainForm::ReadGPIOAndSetUI]",
      L" TAudioMainForm::fnDLLQX_ScanButton_ById][fnDLLQX_SetGpioMode][1]ret = 0",
      L"[TAudioMainForm::ReadGPIOAndSetUI]"};
  EXPECT_EQ(expected, lines);
  const auto scans = vdev().CallsOf("DLLQX_ScanButton_ById");
  ASSERT_EQ(1u, scans.size()) << "the scan is stopped once";
  const auto modes = vdev().CallsOf("DLLQX_SetGpioMode_ById");
  ASSERT_EQ(1u, modes.size()) << "the pins are set up once";
  EXPECT_EQ(10u, modes[0].args[0]);
  EXPECT_GE(modes[0].timeMs - scans[0].timeMs, 450u) << "the scan is given its pause to stop";
  EXPECT_EQ(20u, vdev().CallsOf("DLLQX_GetGpioEx_ById").size()) << "each call reads the ten pins";
  EXPECT_EQ(1, f.m_nGPIOOnOff);
  EXPECT_EQ(1, f.m_b7ch1Enable);
  EXPECT_EQ(4, f.m_nCurrentPage);
}

TEST_F(HardwareButtons, TheReplayThreadEndsWhenAsked) {
  ASSERT_NE(nullptr, form_->m_pGPIOThread);
  form_->EndDeviceWork();  // returns once the thread has ended
  EXPECT_EQ(nullptr, form_->m_pGPIOThread);
  // The scan has stopped: a report reaches nobody.
  EXPECT_NE(0, vdev().QueueButtonReport(kReleased));
}

// The whole start-up in GPIO mode: the virtual 7.1 button follows the switch
// on the highest enabled pin as the device's pins read, on its own page, with
// the tab strip showing that page's tab selected (the program folder carries
// the shipped skin, so the tabs have their pictures).
using StartUpInGPIOMode = maintest::MainWindowTest;

TEST_F(StartUpInGPIOMode, TheSwitchOnTheHighestEnabledPinDecidesVirtual7ch1) {
  std::string config = testsupport::ReadFileBytes(testsupport::ProgramFolder() + L"AudioConfig.cfg");
  const std::string icon = testsupport::ReadFileBytes(testsupport::ProgramFolder() + L"Calder.ico");
  ASSERT_FALSE(icon.empty()) << "the build draws Calder.ico";
  // Replaces the first text from after the section's heading.
  const auto set = [&config](const std::string& section, const std::string& from, const std::string& to) {
    const size_t at = config.find(from, config.find(section));
    ASSERT_NE(std::string::npos, at) << from;
    config.replace(at, from.size(), to);
  };
  // Switch mode; GPIO 2 and 7 take part, 7 decides and is on at level 0.
  set("[GPIO]", "MODE=0", "MODE=1");
  set("[GPIO]", "ENABLE=0,0,0,0,0,0,0,0,0,0", "ENABLE=0,0,1,0,0,0,0,1,0,0");
  set("[GPIOActive]", "2=0", "2=1");
  testsupport::TempFolder program(L"program");
  ASSERT_TRUE(testsupport::WriteFile(program / L"AudioConfig.cfg", config));
  ASSERT_TRUE(testsupport::WriteFile(program / L"Calder.ico", icon));
  maintest::CopyTree(testsupport::ProgramFolder() + L"Skin\\", program.Path() + L"Skin\\");
  maintest::CopyTree(testsupport::ProgramFolder() + L"Language\\", program.Path() + L"Language\\");
  // The GPIO settings are taken once the user's copy of the configuration
  // exists, as the installer leaves it.
  const size_t name = config.find("InstallFolderName=") + 18;
  const std::string folder = config.substr(name, config.find_first_of("\r\n", name) - name);
  ASSERT_TRUE(testsupport::WriteFile(appData_.Path() + std::wstring(folder.begin(), folder.end()) +
                                         L"\\AudioConfig.cfg",
                                     config));
  const struct {
    const char* what;
    uint8_t level;  // GPIO 7 from outside; GPIO 2 reads the other way
    int onAfter;
  } cases[] = {
      {"the switch on", 0, 1},
      {"the switch off", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, maintest::vdev().Reset());
    ASSERT_EQ(0, maintest::vdev().SetGpioInput(7, c.level));
    ASSERT_EQ(0, maintest::vdev().SetGpioInput(2, c.level));
    StartUp(program.Path());
    TAudioMainForm& f = *form_;
    ASSERT_EQ(1, f.m_bGPIOEnable);
    ASSERT_EQ(1, f.m_bDeviceActive);
    EXPECT_EQ(c.onAfter, f.m_nGPIOOnOff);
    EXPECT_EQ(c.onAfter, f.m_b7ch1Enable);
    EXPECT_EQ(4, f.m_nCurrentPage);
    // Skin records: the equalizer tab's Up picture, the virtual 7.1 tab's
    // Down picture, the virtual 7.1 page's left picture.
    EXPECT_TRUE(testsupport::ShowsRecord(f, 173, f.PageEQImage)) << "the equalizer tab shows as not chosen";
    EXPECT_TRUE(testsupport::ShowsRecord(f, 180, f.PageVirtual7p1Image)) << "the virtual 7.1 tab shows as chosen";
    EXPECT_TRUE(testsupport::ShowsRecord(f, 18, f.MainLeftImage));
    EXPECT_TRUE(f.Back_Virtual7p1Image->Visible());
    EXPECT_FALSE(f.Back_EQImage->Visible());
    EXPECT_EQ(1, f.m_bGPIOModeSet);
    // The pins' set-up, once: all ten pins to mode 0.
    const auto modes = maintest::vdev().CallsOf("DLLQX_SetGpioMode_ById");
    ASSERT_EQ(1u, modes.size());
    EXPECT_EQ(10u, modes[0].args[0]) << "pins set";
    form_.reset();
  }
}

}  // namespace
}  // namespace panel_device_test
