// The filter-driver control requests through Calder's Win32 control route
// (CreateFileW and DeviceIoControl), answered by the device stand-in driver
// that hosts the device model: the same cases as on the virtual device's seam.
#include <gtest/gtest.h>

#include "panel/device/ExtensionControl.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "tests/panel/device/routes/DriverModel.h"

namespace {

class Win32ControlDriver : public testing::Test {
 protected:
  static void SetUpTestSuite() { model_ = new drivertest::DriverModel(); }
  static void TearDownTestSuite() {
    delete model_;
    model_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
    ASSERT_TRUE(model_->Loaded()) << "the device stand-in driver is not running in this prefix";
    ASSERT_EQ(0, model_->Reset());
  }
  static drivertest::DriverModel* model_;
};

drivertest::DriverModel* Win32ControlDriver::model_ = nullptr;

// Runs first in this program: no name has been kept yet.
TEST_F(Win32ControlDriver, RequestsBeforeAnyNameSendNothing) {
  if (!controlcases::ExpectNothingSentBeforeAName(*model_)) GTEST_SKIP() << "a name was kept by an earlier test";
}

TEST_F(Win32ControlDriver, EachRequestSendsItsCodeAndSizesOnAHandleOfItsOwn) {
  controlcases::ExpectEachRequestSendsItsCodeAndSizes(*model_);
}

TEST_F(Win32ControlDriver, ResultsOfRefusedAndEmptyRequests) {
  controlcases::ExpectResultsOfRefusedAndEmptyRequests(*model_);
}

TEST_F(Win32ControlDriver, NameIsKeptWhetherOrNotItOpens) {
  controlcases::ExpectNameIsKeptWhetherOrNotItOpens(*model_, 0x72A4);
}

}  // namespace
