// Hot-plug end to end through the window's message loop on the virtual
// device: its messages come from its own thread, the poll's ticks from the
// timer.
#include "panel/device/ExtensionControl.h"

#include "tests/panel/device/VirtualRegisterModel.h"
#include "tests/panel/device/HotPlugCases.h"
#include "tests/panel/device/PanelDeviceFixture.h"

namespace panel_device_test {
namespace {

// The hot-plug cases' handle on the virtual device: it can do everything.
class VirtualHotPlugModel final : public hotplugcases::HotPlugModel {
 public:
  std::string Cannot(hotplugcases::Need) override { return ""; }
  registercases::RegisterModel& Registers() override { return registers_; }
  int ClearCallLog() override { return vdev().ClearCallLog(); }
  int Plug(bool withHid) override { return vdev().Plug(withHid); }
  int Unplug() override { return vdev().Unplug(); }
  int DropDeviceChanges(int count) override { return vdev().DropDeviceChanges(count); }
  int SetHidPresent(bool present) override { return vdev().SetHidPresent(present); }
  bool HidListed() override { return vdev().HidPresent(); }
  bool PumpDeviceChanges() override { return vdev().PumpDeviceChanges(); }
  // The virtual device sends its messages and waits for the window, however long.
  int DeliverLost() override { return 0; }
  uint32_t StepTimeoutMs() override { return 60000; }
  void Pin(uint8_t pin, uint8_t& mode, uint8_t& latch) override {
    const testsupport::GpioPin state = vdev().Gpio(pin);
    mode = state.mode;
    latch = state.latch;
  }
  size_t ControlRequests() override { return vdev().CallsOf("Control.IoControl").size(); }
  int32_t Feature(const char* name) override { return vdev().Feature(name); }
  float FeatureFloat(const char* name) override { return vdev().FeatureFloat(name); }
  int OpenHandleCount() override { return vdev().OpenHandleCount(); }

 private:
  static testsupport::VirtualDeviceControl& vdev() { return testsupport::VirtualDeviceControl::Get(); }
  registercases::VirtualRegisterModel registers_;
};

class HotPlug : public PanelDeviceTest {
 protected:
  void SetUp() override {
    PanelDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    hotplugcases::PrepareWindow(*form_);
    // Start-up names the driver's control device, as the window's start does.
    ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(kVid, kPid));
  }
};

TEST_F(HotPlug, PlugAndUnplugThroughTheMessageLoop) {
  VirtualHotPlugModel model;
  hotplugcases::ExpectPlugAndUnplugThroughTheMessageLoop(model, *form_);
}

TEST_F(HotPlug, QuickSuccessionEndsAsTheLastEvent) {
  VirtualHotPlugModel model;
  hotplugcases::ExpectQuickSuccessionEndsAsTheLastEvent(model, *form_);
}

}  // namespace
}  // namespace panel_device_test
