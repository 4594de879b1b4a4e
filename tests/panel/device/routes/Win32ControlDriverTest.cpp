// The filter-driver control requests through Calder's Win32 control route
// (CreateFileW and DeviceIoControl), answered by the device stand-in driver
// that hosts the device model: the same cases as on the virtual device's seam.
#include <gtest/gtest.h>

#include "panel/device/ExtensionControl.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "tests/panel/device/routes/DriverModel.h"

namespace {

using Win32ControlDriver = drivertest::DriverModelTest;

// Runs in a process of its own (a test of its own in CTest): no name has been
// kept yet.
TEST_F(Win32ControlDriver, RequestsBeforeAnyNameSendNothing) {
  EXPECT_TRUE(controlcases::ExpectNothingSentBeforeAName(*model_))
      << "a name was kept by an earlier test of this process: run this test alone";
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
