// Button reports from the device's own thread to the window's: the changed
// pin picks the GPIO function, the ENC button toggles noise cancellation, the
// virtual 7.1 switch is replayed 100 ms later; all on the window's thread.
#include <array>
#include <vector>

#include "panel/device/GPIOThread.h"
#include "tests/panel/device/PanelDeviceFixture.h"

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
    form_->StartGPIOThread();
    // The scan's first report is the current levels: all released. It
    // becomes the reference while no function is mapped.
    form_->m_nButtonMode = 1;
    form_->m_nGPIOMode = 2;
    form_->ScanENCGPIO();
    Deliver({});
  }
  void TearDown() override {
    if (form_) form_->EndDeviceWork();
    PanelDeviceTest::TearDown();
  }
  // Queues the reports, waits until the device's thread has handed each to
  // the callback, then lets the window's thread take them.
  void Deliver(const std::vector<Report>& reports) {
    for (const Report& r : reports) ASSERT_EQ(0, vdev().QueueButtonReport(r));
    ASSERT_EQ(0, vdev().WaitButtonReports());
    PumpFor(20);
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
      {"switch mode: a pin that is not enabled leaves the switch state", 1, 5, 1, -1, {WithPin(kReleased, 6, 0)}, 1,
       &TAudioMainForm::m_bEQEnable, 0, 1},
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
  // The replayed clicks as they reach the window's queue.
  std::vector<LPARAM> replays;
  ui::Application->OnMessage = [&replays](MSG& msg, bool&) {
    if (msg.message == TAudioMainForm::kMsgReplayClick) replays.push_back(msg.lParam);
  };
  Configure(1, 7, 0, 7);
  TAudioMainForm& f = *form_;
  f.m_nCurrentPage = 1;
  f.m_nGPIOOnOff = 0;
  // Three changes of the switch faster than the replay's pause: one click.
  Deliver({WithPin(kReleased, 7, 0), kReleased, WithPin(kReleased, 7, 0)});
  EXPECT_EQ(4, f.m_nCurrentPage);
  EXPECT_EQ(1, f.m_nGPIOOnOff);
  EXPECT_EQ(1, f.m_bGPIOAction) << "open until the replayed click";
  EXPECT_TRUE(replays.empty()) << "not before the pause";
  PumpFor(400);
  ASSERT_EQ(1u, replays.size());
  EXPECT_EQ(reinterpret_cast<LPARAM>(f.VirtualEnableImage), replays[0]);
  EXPECT_EQ(0, f.m_bGPIOAction);
  EXPECT_EQ(1, f.m_b7ch1Enable) << "the replayed click lets virtual 7.1 follow the switch";

  // The next change is replayed after its own pause.
  Deliver({kReleased});
  PumpFor(400);
  EXPECT_EQ(2u, replays.size());
  EXPECT_EQ(0, f.m_nGPIOOnOff);
  EXPECT_EQ(0, f.m_b7ch1Enable);
  ui::Application->OnMessage = nullptr;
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
  for (int pin : {4, 5, 6, 7, 10, 0}) {
    SCOPED_TRACE(pin);
    f.m_iEncGpio = pin;
    const int before = f.m_bENCEnable;
    Deliver({kReleased, Report{0, 0, 0x00, 0x00, 0}});
    EXPECT_EQ(before, f.m_bENCEnable) << "no ENC button on this pin";
  }
}

TEST_F(HardwareButtons, TheReplayThreadEndsWhenAsked) {
  ASSERT_NE(nullptr, form_->m_pGPIOThread);
  const DWORD start = GetTickCount();
  form_->EndDeviceWork();
  EXPECT_EQ(nullptr, form_->m_pGPIOThread);
  EXPECT_LT(GetTickCount() - start, 1000u);
  // The scan has stopped: a report reaches nobody.
  EXPECT_NE(0, vdev().QueueButtonReport(kReleased));
}

}  // namespace
}  // namespace panel_device_test
