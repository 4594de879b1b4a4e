// The device going and coming through Calder's Win32 routes: the stand-in
// bus's children (the device's audio face and HID interface) unplugged and
// plugged with RootDevice.exe while Wine runs, in the pass of tests that
// unplug the device, which runs last (win32_routes_root_device_tests).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "panel/device/DeviceLookup.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/SdkBinding.h"
#include "tests/panel/device/RegisterCases.h"
#include "tests/panel/device/DeviceWindow.h"
#include "tests/panel/device/HotPlugCases.h"
#include "tests/panel/device/routes/DriverRegisterModel.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"

namespace {

// Runs RootDevice.exe of the drivers with the arguments, taking the window's
// messages meanwhile (the device-change messages come while the device's
// faces start and go); its exit code, or -1. The window's poll is held
// meanwhile, so that no tick finds the device half plugged or unplugged: a
// poll that was on is on again afterwards, one that was off is as the
// messages left it.
int RootDevice(const std::wstring& arguments) {
  TAudioMainForm* form = AudioMainForm;
  const bool polling = form != nullptr && form->Timer1->Enabled();
  if (polling) form->Timer1->SetEnabled(false);
  std::atomic<int> code{-1};
  std::atomic<bool> done{false};
  std::thread runner([&] {
    code = drivertest::RunRootDevice(arguments);
    done = true;
  });
  while (!done) {
    ui::Application->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  runner.join();
  if (polling) form->Timer1->SetEnabled(true);
  return code;
}

// Polls the HID interface list until the device is there and answers its
// capabilities (or is gone). The bus's plug returns once the device's faces
// have started; the HID class driver's own device, which carries the
// interface, starts a moment later.
bool WaitForDevice(bool present, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    device::HidHandle handle = FindHidDevice(registercases::kVid, registercases::kPid);
    const bool answers = handle != nullptr && GetHidOutputReportLength(handle) != 0;
    CloseHidDevice(handle);
    if (present ? answers : handle == nullptr) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
}

const std::wstring kPlug = std::wstring(L"plug \"") + CALDER_DRIVERS_DIR + L"\"";
const std::wstring kPlugHid = std::wstring(L"plug-hid \"") + CALDER_DRIVERS_DIR + L"\"";

// The hot-plug cases' handle on the stand-in drivers: the bus is the plug,
// the driver's model device and the test's own HID reports show what the
// device holds. The messages of a plug are dropped by taking the window's
// notification registration away for that plug.
class DriverHotPlugModel final : public hotplugcases::HotPlugModel {
 public:
  DriverHotPlugModel(drivertest::DriverModel& driver, TAudioMainForm& form, device::NotifyHandle& registration)
      : driver_(driver), registers_(driver), form_(form), registration_(registration) {}
  ~DriverHotPlugModel() override { Listen(); }
  std::string Cannot(hotplugcases::Need need) override {
    using hotplugcases::Need;
    switch (need) {
      case Need::kReplug:
        return "";
      case Need::kHidAlone:
        return "";
      case Need::kPinState:
        return "";
      case Need::kMicrophone:
        return "Wine lists no audio endpoint of the device";
      case Need::kSdkFeatures:
        return "";
      case Need::kOpenHandles:
        return "the HID class driver does not tell the handles open on the device";
      case Need::kAudioInterface:
        return "";  // the bus's audio face, whenever the device is plugged
    }
    return "unknown need";
  }
  registercases::RegisterModel& Registers() override { return registers_; }
  int ClearCallLog() override { return driver_.ClearCallLog(); }
  // A device still plugged is there already (and no message comes for it).
  // Without its HID interface, only the audio face is plugged; the HID face
  // comes with SetHidPresent.
  int Plug(bool withHid) override {
    if (!dropping_) Listen();
    dropping_ = false;
    if (!withHid) return RootDevice(L"plug-audio");
    if (HidListed()) return 0;
    return RootDevice(kPlug) == 0 && WaitForDevice(true, 60000) ? 0 : 1;
  }
  int Unplug() override {
    Listen();
    return RootDevice(L"unplug");
  }
  // Every message of the next plug, not only count of them: the rows drop
  // the messages of one plug (its audio and its HID arrival).
  int DropDeviceChanges(int) override {
    device::Notify().Unregister(registration_);
    registration_ = nullptr;
    dropping_ = true;
    return 0;
  }
  int SetHidPresent(bool present) override {
    Listen();
    if (!present) return RootDevice(L"unplug-hid");
    return RootDevice(kPlugHid) == 0 && WaitForDevice(true, 60000) ? 0 : 1;
  }
  bool HidListed() override { return WaitForDevice(true, 0); }
  // Wine hands the messages on from a thread of its own: pumps until the
  // window shows the device as the interface list has it.
  bool PumpDeviceChanges() override {
    const int plugged = HidListed() ? 1 : 0;
    for (const DWORD start = GetTickCount(); form_.m_bDeviceActive != plugged;) {
      if (GetTickCount() - start > StepTimeoutMs()) return false;
      panel_device_test::PumpWindowsFor(10);
    }
    return true;
  }
  uint32_t StepTimeoutMs() override { return 60000; }
  void Pin(uint8_t pin, uint8_t& mode, uint8_t& latch) override {
    if (driver_.Pin(pin, mode, latch) != 0) mode = latch = 0xFF;
  }
  size_t ControlRequests() override { return driver_.CallsOf("Control.IoControl").size(); }
  int32_t Feature(const char* name) override {
    return std::string(name) == "Virtual7ch1On" ? driver_.Virtual7ch1On() : -1;
  }
  float FeatureFloat(const char* name) override {
    return std::string(name) == "Virtual7ch1Scalar" ? driver_.Virtual7ch1Scalar() : -1;
  }
  int OpenHandleCount() override { return -1; }
  drivertest::DriverRegisterModel& DriverRegisters() { return registers_; }

 private:
  // The window's registration back where a drop took it away.
  void Listen() {
    if (registration_ == nullptr) device::Notify().Register(form_.Handle(), registration_);
  }
  drivertest::DriverModel& driver_;
  drivertest::DriverRegisterModel registers_;
  TAudioMainForm& form_;
  device::NotifyHandle& registration_;
  bool dropping_ = false;
};

class Win32HotPlug : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
    ASSERT_TRUE(driver_.Loaded()) << "the device stand-in driver is not running in this prefix";
    ASSERT_EQ(0, driver_.Reset());
    // The pass of tests that unplug the device shares one Wine session: a
    // test of it that ran before may have left the device unplugged.
    if (!WaitForDevice(true, 0)) {
      ASSERT_EQ(0, drivertest::RunRootDevice(L"unplug"));
      ASSERT_EQ(0, drivertest::RunRootDevice(kPlug));
      ASSERT_TRUE(WaitForDevice(true, 60000)) << "the device plugged again is not there";
    }
    static const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME);
    ASSERT_EQ(0, bound) << "the SDK library does not bind";
    form_ = panel_device_test::MakeDeviceWindow(registercases::kVid, registercases::kPid);
    ASSERT_NE(nullptr, form_->Handle());
    ASSERT_EQ(device::kRouteOk, device::Notify().Register(form_->Handle(), registration_));
    hotplugcases::PrepareWindow(*form_);
  }
  void TearDown() override {
    if (registration_) device::Notify().Unregister(registration_);
    if (form_ && form_->m_hDevice) CloseHidDevice(form_->m_hDevice);
    form_.reset();
    AudioMainForm = nullptr;
  }
  drivertest::DriverModel driver_;
  std::unique_ptr<TAudioMainForm> form_;
  device::NotifyHandle registration_ = nullptr;
};

TEST_F(Win32HotPlug, QuickSuccessionEndsAsTheLastEvent) {
  DriverHotPlugModel model(driver_, *form_, registration_);
  hotplugcases::ExpectQuickSuccessionEndsAsTheLastEvent(model, *form_);
}

// The device plugged when the main window starts: a tick of its poll
// finds the device and applies the settings again; unplugged, the window takes
// the removal (the hot-plug cases). Then, with the device gone: a handle
// opened before fails its reports with the functions' own results (its first
// report fails; its capabilities are gone then, so no report length), the
// interface is no longer found (also where the route kept its path), the main
// window's operations find nothing and send nothing, the control device goes
// with the device; plugged again, it is found and takes writes.
TEST_F(Win32HotPlug, UnplugAndPlugOfTheRootDevice) {
  DriverHotPlugModel model(driver_, *form_, registration_);
  drivertest::DriverRegisterModel& registers = model.DriverRegisters();
  ASSERT_TRUE(registers.Opened());
  device::HidHandle before = FindHidDevice(registercases::kVid, registercases::kPid);
  ASSERT_NE(nullptr, before);
  ASSERT_EQ(0, HidWriteRegister(before, 0x230, 0x11));
  // Start-up names the driver's control device, as the window's start does.
  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(registercases::kVid, registercases::kPid));

  hotplugcases::ExpectPlugAndUnplugThroughTheMessageLoop(model, *form_);

  {
    SCOPED_TRACE("unplugged");
    if (model.HidListed()) {
      ASSERT_EQ(0, model.Unplug()) << "the window's rows ended before their unplug";
    }
    EXPECT_TRUE(WaitForDevice(false, 60000)) << "the HID interface is still listed";
    // The search above failed to open the path where the device was: what
    // the route kept for that path went with it, so even the first report on
    // the old handle asks for the capabilities again and sends nothing (1).
    EXPECT_EQ(1, HidWriteRegister(before, 0x230, 0x11));
    EXPECT_EQ(1, SendHidZeroReport(before));
    uint8_t value = 0;
    EXPECT_EQ(1, HidReadRegister(before, 0x230, value));
    CloseHidDevice(before);

    // The main window's operations (the wire is checked where this side sees it).
    registercases::ExpectNoInterfaceSendsNothing(registers);

    uint32_t parameter = 5;
    EXPECT_EQ(1, NYX_Set_DEVICE_SYMBOLIC_NAME(registercases::kVid, registercases::kPid));
    EXPECT_EQ(1, ExchangeExtensionParameter(0, &parameter));
    EXPECT_EQ(5u, parameter);
  }

  {
    SCOPED_TRACE("plugged again");
    ASSERT_EQ(0, RootDevice(kPlug));
    ASSERT_TRUE(WaitForDevice(true, 60000)) << "the device plugged again does not answer";
    device::HidHandle again = FindHidDevice(registercases::kVid, registercases::kPid);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0, HidWriteRegister(again, 0x230, 0x22));
    uint8_t value = 0;
    EXPECT_EQ(0, HidReadRegister(again, 0x230, value));
    EXPECT_EQ(0x22, value);
    CloseHidDevice(again);
  }
}

}  // namespace
