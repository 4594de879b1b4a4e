// Hot-plug end to end through the window's message loop: the device's
// messages come from its own thread, the poll's ticks from the timer. The
// device powers up fresh on each plug, so every setting must come back.
#include <functional>

#include "panel/device/ExtensionControl.h"

#include "tests/panel/device/PanelDeviceFixture.h"

namespace panel_device_test {
namespace {

constexpr uint16_t kGains[5] = {0x311, 0x622, 0x433, 0x544, 0x555};

class HotPlug : public PanelDeviceTest {
 protected:
  void SetUp() override {
    PanelDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    TAudioMainForm& f = *form_;
    f.Timer1->SetInterval(100);  // the poll, faster than its two seconds
    f.m_bDefaultEQEN = 1;
    f.m_bDefault7ch1EN = 1;
    f.m_fV7ch1Scalar = 1.5f;
    f.m_iEQGpio = 1;
    f.m_iEQGpioNumber = 9;
    f.m_bLEDOn = 0;
    for (int b = 0; b < 5; ++b) f.m_EQSettings.wGain[b] = kGains[b];
    // Start-up names the driver's control device, as the window's start does.
    ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(kVid, kPid));
  }

  // Pumps until the device's messages are in and cond holds (3 s at most).
  bool PumpUntil(const std::function<bool()>& cond) {
    if (!vdev().PumpDeviceChanges()) return false;
    const DWORD start = GetTickCount();
    while (!cond()) {
      if (GetTickCount() - start > 3000) return false;
      PumpFor(10);
    }
    return true;
  }

  // What an activation applies again, as the device now holds it.
  void ExpectApplied() {
    for (int b = 0; b < 5; ++b) {
      EXPECT_EQ(kGains[b] & 0xFF, vdev().Register(0x120 + 2 * b)) << "band " << b + 1;
      EXPECT_EQ((kGains[b] >> 8) & 0x0F, vdev().Register(0x121 + 2 * b) & 0x0F) << "band " << b + 1;
    }
    EXPECT_EQ(0x04, vdev().Register(0x100) & 0x04) << "equalizer enable bit";
    const testsupport::GpioPin pin9 = vdev().Gpio(9);
    EXPECT_EQ(1, pin9.mode) << "EQ indicator pin";
    EXPECT_EQ(1, pin9.latch) << "EQ indicator pin";
    bool ledSwitchWritten = false;
    for (const auto& call : vdev().CallsOf("Hid.SetOutputReport")) {
      const uint32_t packed = call.args[2];
      ledSwitchWritten |= (packed & 0xFF) == 0x60 && ((packed >> 8) & 0xFF) == 0 && ((packed >> 16) & 0xFF) == 0xFF &&
                          ((packed >> 24) & 0xFC) == 0x3C;
    }
    EXPECT_TRUE(ledSwitchWritten) << "the LED switch's pins, all low";
    EXPECT_EQ(75, form_->m_nMicVolume) << "microphone read back";
    EXPECT_FALSE(vdev().CallsOf("Control.IoControl").empty()) << "driver requests";
    EXPECT_EQ(1, vdev().Feature("Virtual7ch1On"));
    EXPECT_FLOAT_EQ(1.5f, vdev().FeatureFloat("Virtual7ch1Scalar"));
    EXPECT_EQ("", vdev().PendingCommit());
  }

  void ExpectRemoved() {
    const TAudioMainForm& f = *form_;
    for (int flag : {f.m_bEQEnable, f.m_b3DEnable, f.m_b7ch1Enable, f.m_bMicMute, f.m_bMicMonitor}) EXPECT_EQ(0, flag);
  }
};

TEST_F(HotPlug, PlugAndUnplugThroughTheMessageLoop) {
  struct Step {
    const char* what;
    std::function<void()> act;
    int active;
    bool pollOn;
    int arrivals;
  };
  const Step steps[] = {
      {"start with no device: the poll runs",
       [&] {
         vdev().Unplug();
         form_->Timer1->SetEnabled(true);
       },
       0, true, 0},
      {"plug with the messages dropped: a tick finds the device",
       [&] {
         vdev().DropDeviceChanges(2);
         vdev().Plug(true);
       },
       1, false, 1},
      {"unplug", [&] { vdev().Unplug(); }, 0, false, 1},
      {"plug again: the audio and then the HID arrival each activate",
       [&] { vdev().Plug(true); }, 1, false, 3},
      {"unplug and plug without the HID interface: inactive, the poll starts",
       [&] {
         vdev().Unplug();
         vdev().Plug(false);
       },
       0, true, 3},
      {"the HID interface comes: its arrival, then one more tick that stops the poll",
       [&] { vdev().SetHidPresent(true); }, 1, false, 5},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    vdev().ClearCallLog();
    form_->m_nMicVolume = 0;
    step.act();
    EXPECT_TRUE(PumpUntil([&] {
      return form_->m_bDeviceActive == step.active && form_->Timer1->Enabled() == step.pollOn &&
             form_->m_nArrivalCount == step.arrivals;
    })) << "active " << form_->m_bDeviceActive << ", poll " << form_->Timer1->Enabled() << ", arrivals "
        << form_->m_nArrivalCount;
    EXPECT_EQ(0, vdev().OpenHandleCount());
    if (step.active) {
      ExpectApplied();
    } else {
      ExpectRemoved();
    }
  }
}

// Plug and unplug in quick succession: the window takes the messages one
// after the other and ends as the last one left it.
TEST_F(HotPlug, QuickSuccessionEndsAsTheLastEvent) {
  for (bool endPlugged : {false, true}) {
    SCOPED_TRACE(endPlugged ? "ends plugged" : "ends unplugged");
    for (int i = 0; i < 3; ++i) {
      vdev().Unplug();
      vdev().Plug(true);
    }
    if (!endPlugged) vdev().Unplug();
    ASSERT_TRUE(vdev().PumpDeviceChanges());
    EXPECT_EQ(endPlugged ? 1 : 0, form_->m_bDeviceActive);
    EXPECT_EQ(0, vdev().OpenHandleCount());
    EXPECT_EQ("", vdev().PendingCommit());
  }
}

}  // namespace
}  // namespace panel_device_test
