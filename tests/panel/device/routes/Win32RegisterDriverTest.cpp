// The register cases through Calder's Win32 HID route (SetupAPI and the HID
// class functions), answered by the stand-in HID driver that hosts the device
// model: the same cases as on the virtual device's seam.
#include <gtest/gtest.h>

#include <memory>

#include "panel/device/HidRegisters.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/SdkBinding.h"
#include "tests/panel/device/RegisterCases.h"
#include "tests/panel/device/DeviceWindow.h"
#include "tests/panel/device/routes/DriverRegisterModel.h"
#include "tests/panel/device/MainFormRegisterCases.h"

namespace {

// Runs the shared register cases of registercases against a driver model that a whole suite
// shares, while each test opens its own HID handle. SetUp clears what the previous test left in
// the model before it opens the handle; a case then gets the model, the handle or both. The second
// fixture adds a main window on top of this, so its cases drive the window's own register
// operations and get the window in place of the handle.
class Win32RegisterDriver : public testing::Test {
 protected:
  // GoogleTest calls this once per suite. The derived fixture below is a suite of its own and
  // inherits it, so the two models are built a second time for that one.
  static void SetUpTestSuite() {
    driver_ = new drivertest::DriverModel();
    model_ = new drivertest::DriverRegisterModel(*driver_);
  }
  static void TearDownTestSuite() {
    // Reverse order of SetUpTestSuite: the register model was built from the driver model, so it
    // goes first.
    delete model_;
    delete driver_;
    model_ = nullptr;
    driver_ = nullptr;
  }
  // The checks run from the general to the particular, and the first that fails ends SetUp.
  // GoogleTest then skips the test body but still calls TearDown, with handle_ at its initial
  // nullptr.
  void SetUp() override {
    ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
    ASSERT_TRUE(driver_->Loaded()) << "the device stand-in driver is not running in this prefix";
    ASSERT_TRUE(model_->Opened()) << "the HID interface of the device stand-in is not present in this prefix";
    ASSERT_EQ(0, model_->Reset());
    handle_ = FindHidDevice(registercases::kVid, registercases::kPid);
    ASSERT_NE(nullptr, handle_);
  }
  void TearDown() override { CloseHidDevice(handle_); }

  static drivertest::DriverModel* driver_;
  static drivertest::DriverRegisterModel* model_;
  // Fresh for each test, since GoogleTest builds a new fixture object every time; the static
  // models stay.
  device::HidHandle handle_ = nullptr;
};

drivertest::DriverModel* Win32RegisterDriver::driver_ = nullptr;
drivertest::DriverRegisterModel* Win32RegisterDriver::model_ = nullptr;

TEST_F(Win32RegisterDriver, RegisterWriteAndReadOnTheWire) {
  registercases::ExpectRegisterWriteAndReadOnTheWire(*model_, handle_);
}

TEST_F(Win32RegisterDriver, GpioLevelsBothWays) { registercases::ExpectGpioLevelsBothWays(*model_, handle_); }

TEST_F(Win32RegisterDriver, EqualizerRegistersCarryGainsAndFlags) {
  registercases::ExpectEqualizerRegistersCarryGainsAndFlags(*model_, handle_);
}

TEST_F(Win32RegisterDriver, ThreeDRegisters) { registercases::ExpectThreeDRegisters(*model_, handle_); }

TEST_F(Win32RegisterDriver, BandRegistersKeepTheFlagNibble) {
  registercases::ExpectBandRegistersKeepTheFlagNibble(*model_);
}

TEST_F(Win32RegisterDriver, FunctionRegisterBits) { registercases::ExpectFunctionRegisterBits(*model_); }

TEST_F(Win32RegisterDriver, CommitIsFiveZeroBytes) { registercases::ExpectCommitIsFiveZeroBytes(*model_); }

TEST_F(Win32RegisterDriver, ShortReportsAreRefusedBeforeAnythingIsSent) {
  registercases::ExpectShortReportsRefusedBeforeAnythingIsSent(*model_, handle_);
}

TEST_F(Win32RegisterDriver, FailingStepCodes) { registercases::ExpectFailingStepCodes(handle_); }

TEST_F(Win32RegisterDriver, SixthEqualizerWriteFailingLeavesTheRest) {
  registercases::ExpectSixthEqualizerWriteFailingLeavesTheRest(*model_);
}

TEST_F(Win32RegisterDriver, MainWindowOperationStepCodes) {
  registercases::ExpectMainWindowOperationStepCodes(*model_);
}

TEST_F(Win32RegisterDriver, DeviceFaultsReachTheCaller) {
  registercases::ExpectDeviceReportFaultsReachTheCaller(*model_);
}

// Fewer rounds than on the virtual device: every report is a round trip
// through the HID class driver (about a millisecond under Wine).
TEST_F(Win32RegisterDriver, ConcurrentWritersKeepTheirRegisters) {
  registercases::ExpectConcurrentWritersKeepTheirRegisters(*model_, 40);
}

TEST_F(Win32RegisterDriver, CommitWaitsForASelectedRegistersWrite) {
  registercases::ExpectCommitWaitsForASelectedRegistersWrite(*model_, 80);
}

TEST_F(Win32RegisterDriver, ReportCounts) { registercases::ExpectReportCounts(*model_); }

// The main window's register operations, on a window built but not shown.
class Win32MainFormRegisterDriver : public Win32RegisterDriver {
 protected:
  void SetUp() override {
    Win32RegisterDriver::SetUp();
    // A fatal assertion in the base SetUp returns from that function only, so without this check a
    // window would be built although the device was not ready.
    if (HasFatalFailure()) return;
    // A function-local static: the library is bound once, by the first test to get here, and later
    // tests check the stored result again.
    static const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME);
    ASSERT_EQ(0, bound) << "the SDK library does not bind";
    form_ = panel_device_test::MakeDeviceWindow(registercases::kVid, registercases::kPid);
  }
  // Undoes SetUp backwards: the window is destroyed, the global pointer is cleared so that it
  // names no destroyed window, and the base closes the handle last.
  void TearDown() override {
    form_.reset();
    AudioMainForm = nullptr;
    Win32RegisterDriver::TearDown();
  }
  std::unique_ptr<TAudioMainForm> form_;
};

TEST_F(Win32MainFormRegisterDriver, RegisterMembersUseTheWindowsDevice) {
  registercases::ExpectRegisterMembersUseTheWindowsDevice(*model_, *form_);
}

TEST_F(Win32MainFormRegisterDriver, ThreeDEnableRaisesTheNibblesOfA) {
  registercases::ExpectThreeDEnableRaisesTheNibblesOfA(*model_, *form_);
}

TEST_F(Win32MainFormRegisterDriver, StepCodes) { registercases::ExpectMainWindowStepCodes(*form_); }

TEST_F(Win32MainFormRegisterDriver, MovingTheLastBandKeepsTheFlagNibble) {
  registercases::ExpectMovingTheLastBandKeepsTheFlagNibble(*model_, *form_);
}

}  // namespace
