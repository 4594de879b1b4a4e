#include "tests/panel/device/HotPlugCases.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>

#include "tests/panel/device/DeviceWindow.h"
#include "ui/ExtCtrls.h"

namespace hotplugcases {
namespace {

constexpr uint16_t kGains[5] = {0x311, 0x622, 0x433, 0x544, 0x555};

// Checks a side cannot make and rows it cannot run, with their reasons. A
// check not made is told in the output; a row not run leaves the table
// partial, and the test ends skipped.
class Skips {
 public:
  explicit Skips(HotPlugModel& model) : model_(model) {}
  bool Can(Need need) { return Noted(notChecked_, model_.Cannot(need)); }
  bool Can(registercases::Need need) { return Noted(notChecked_, model_.Registers().Cannot(need)); }
  void Row(const char* row, const std::string& why) {
    std::printf("  row skipped: %s: %s\n", row, why.c_str());
    Noted(rowsNotRun_, std::string(row) + ": " + why);
  }
  // At the test's end.
  void Tell() {
    if (!notChecked_.empty()) {
      std::printf("  not checked on this side: %s\n", notChecked_.c_str());
      testing::Test::RecordProperty("not_checked", notChecked_);
    }
    if (!rowsNotRun_.empty()) GTEST_SKIP() << "rows not run on this side: " << rowsNotRun_;
  }

 private:
  static bool Noted(std::string& reasons, const std::string& why) {
    if (why.empty()) return true;
    if (reasons.find(why) == std::string::npos) reasons += (reasons.empty() ? "" : "; ") + why;
    return false;
  }
  HotPlugModel& model_;
  std::string notChecked_;
  std::string rowsNotRun_;
};

// What an activation applies again, as the device now holds it.
void ExpectApplied(HotPlugModel& model, TAudioMainForm& form, Skips& skips) {
  registercases::RegisterModel& registers = model.Registers();
  const std::vector<registercases::Report> sent = registers.SentReports();
  const size_t requests = model.ControlRequests();
  for (int b = 0; b < 5; ++b) {
    EXPECT_EQ(kGains[b] & 0xFF, registers.Register(0x120 + 2 * b)) << "band " << b + 1;
    EXPECT_EQ((kGains[b] >> 8) & 0x0F, registers.Register(0x121 + 2 * b) & 0x0F) << "band " << b + 1;
  }
  EXPECT_EQ(0x04, registers.Register(0x100) & 0x04) << "equalizer enable bit";
  EXPECT_NE(0u, requests) << "driver requests";
  if (skips.Can(Need::kPinState)) {
    uint8_t mode = 0, latch = 0;
    model.Pin(9, mode, latch);
    EXPECT_EQ(1, mode) << "EQ indicator pin";
    EXPECT_EQ(1, latch) << "EQ indicator pin";
  }
  if (skips.Can(registercases::Need::kWireLog)) {
    bool ledSwitchWritten = false;
    for (const auto& report : sent) {
      ledSwitchWritten |= report[1] == 0x60 && report[2] == 0 && report[3] == 0xFF && (report[4] & 0xFC) == 0x3C;
    }
    EXPECT_TRUE(ledSwitchWritten) << "the LED switch's pins, all low";
  }
  if (skips.Can(Need::kMicrophone)) {
    EXPECT_EQ(75, form.m_nMicVolume) << "microphone read back";
  }
  if (skips.Can(Need::kSdkFeatures)) {
    EXPECT_EQ(1, model.Feature("Virtual7ch1On"));
    EXPECT_FLOAT_EQ(1.5f, model.FeatureFloat("Virtual7ch1Scalar"));
  }
  if (skips.Can(registercases::Need::kPendingCommit)) {
    EXPECT_EQ("", registers.PendingCommit());
  }
}

// Pumps until the device's messages are in and shown() holds, delivering on
// the way what the side lost of them; false when the side's limit runs out.
bool Settle(HotPlugModel& model, const std::function<bool()>& shown) {
  auto settled = [&] {
    model.DeliverLost();
    return shown();
  };
  return model.PumpDeviceChanges() && panel_device_test::PumpUntil(settled, model.StepTimeoutMs());
}

void ExpectRemoved(const TAudioMainForm& f) {
  for (int flag : {f.m_bEQEnable, f.m_b3DEnable, f.m_b7ch1Enable, f.m_bMicMute, f.m_bMicMonitor}) EXPECT_EQ(0, flag);
}

}  // namespace

void PrepareWindow(TAudioMainForm& f) {
  f.Timer1->SetInterval(100);  // the poll, faster than its two seconds
  f.m_bDefaultEQEN = 1;
  f.m_bDefault7ch1EN = 1;
  f.m_fV7ch1Scalar = 1.5f;
  f.m_iEQGpio = 1;
  f.m_iEQGpioNumber = 9;
  f.m_bLEDOn = 0;
  for (int b = 0; b < 5; ++b) f.m_EQSettings.wGain[b] = kGains[b];
}

void ExpectPlugAndUnplugThroughTheMessageLoop(HotPlugModel& model, TAudioMainForm& form) {
  Skips skips(model);
  struct Step {
    const char* what;
    std::function<int()> act;
    int active;
    bool pollOn;
    int arrivals;
    bool replugs;   // a later row plugs the device again, or this one does
    bool hidAlone;  // the device without its HID interface
  };
  const Step steps[] = {
      {"start with no device: the poll runs",
       [&] {
         form.Timer1->SetEnabled(true);
         return model.Unplug();
       },
       0, true, 0, true, false},
      {"plug with the messages dropped: a tick finds the device",
       [&] {
         form.Timer1->SetEnabled(true);
         const int dropped = model.DropDeviceChanges(2);
         return dropped != 0 ? dropped : model.Plug(true);
       },
       1, false, 1, false, false},
      {"unplug", [&] { return model.Unplug(); }, 0, false, 1, false, false},
      {"plug again: the audio and then the HID arrival each activate", [&] { return model.Plug(true); }, 1, false, 3,
       true, false},
      {"unplug and plug without the HID interface: inactive, the poll starts",
       [&] {
         const int unplugged = model.Unplug();
         return unplugged != 0 ? unplugged : model.Plug(false);
       },
       0, true, 3, true, true},
      {"the HID interface comes: its arrival, then one more tick that stops the poll",
       [&] { return model.SetHidPresent(true); }, 1, false, 5, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::string why = step.replugs ? model.Cannot(Need::kReplug) : "";
    if (why.empty() && step.hidAlone) why = model.Cannot(Need::kHidAlone);
    if (!why.empty()) {
      skips.Row(step.what, why);
      continue;
    }
    // A window that cannot find the device leaves the rows after this one
    // where they should not start: they are skipped with it.
    if (step.active == 1) why = model.Cannot(Need::kAudioInterface);
    if (!why.empty()) {
      skips.Row(step.what, why);
      break;
    }
    ASSERT_EQ(0, model.ClearCallLog());
    form.m_nMicVolume = 0;
    ASSERT_EQ(0, step.act());
    auto shown = [&] {
      return form.m_bDeviceActive == step.active && form.Timer1->Enabled() == step.pollOn &&
             form.m_nArrivalCount == step.arrivals;
    };
    const bool reached = Settle(model, shown);
    // A removal the window was never told of fails here too: the rows after
    // it would not start where they should.
    ASSERT_TRUE(reached) << "active " << form.m_bDeviceActive << ", poll " << form.Timer1->Enabled()
                         << ", arrivals " << form.m_nArrivalCount << ", HID interface listed " << model.HidListed();
    if (skips.Can(Need::kOpenHandles)) {
      EXPECT_EQ(0, model.OpenHandleCount());
    }
    if (step.active) {
      ExpectApplied(model, form, skips);
    } else {
      ExpectRemoved(form);
    }
  }
  skips.Tell();
}

void ExpectQuickSuccessionEndsAsTheLastEvent(HotPlugModel& model, TAudioMainForm& form) {
  Skips skips(model);
  if (const std::string why = model.Cannot(Need::kReplug); !why.empty()) GTEST_SKIP() << why;
  for (bool endPlugged : {false, true}) {
    SCOPED_TRACE(endPlugged ? "ends plugged" : "ends unplugged");
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(0, model.Unplug());
      ASSERT_EQ(0, model.Plug(true));
    }
    if (!endPlugged) {
      ASSERT_EQ(0, model.Unplug());
    }
    ASSERT_TRUE(Settle(model, [] { return true; }));
    EXPECT_EQ(endPlugged ? 1 : 0, form.m_bDeviceActive);
    if (skips.Can(Need::kOpenHandles)) {
      EXPECT_EQ(0, model.OpenHandleCount());
    }
    if (skips.Can(registercases::Need::kPendingCommit)) {
      EXPECT_EQ("", model.Registers().PendingCommit());
    }
  }
  skips.Tell();
}

}  // namespace hotplugcases
