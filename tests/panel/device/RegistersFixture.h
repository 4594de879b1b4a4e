#pragma once
// The virtual device as the register tests see it: reset before each test, the
// device's HID interface open, and a route wrapper that fails the n-th call
// of one kind (the device's own faults fail the next calls of a kind).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "tests/panel/device/RegisterCases.h"
#include "tests/panel/device/VirtualRegisterModel.h"
#include "tests/support/VirtualDeviceControl.h"

namespace registers_test {

constexpr uint16_t kVid = 0x1D6F;
constexpr uint16_t kPid = 0x72A4;

using registercases::Report;

// The output reports the device received since the call log was cleared,
// as their first five bytes.
inline std::vector<Report> SentReports() { return registercases::VirtualRegisterModel().SentReports(); }

// A report's five bytes as the device receives them.
inline Report Bytes(const HidCommandReport& report) {
  Report bytes;
  std::memcpy(bytes.data(), &report, bytes.size());
  return bytes;
}

// Fails the n-th call of one kind on the way to the selected route.
using registercases::FailingHidRoute;

// Binds the stand-in SDK library once for the process; its binding result.
inline int BindSdkLibrary() {
  static const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME);
  return bound;
}

class VirtualDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The suite selects the virtual device and ships it beside the tests: a
    // test that cannot reach it fails.
    ASSERT_TRUE(device::UsingVirtualDevice()) << "CALDER_VIRTUAL_DEVICE=1 is not set";
    ASSERT_TRUE(vdev().Loaded()) << "VirtualDevice72xx.dll does not load";
    ASSERT_EQ(0, vdev().Reset());
  }
  void TearDown() override {
    SetRegisterRouteForTesting(nullptr);
    if (vdev().Loaded()) vdev().Reset();
  }
  static testsupport::VirtualDeviceControl& vdev() { return testsupport::VirtualDeviceControl::Get(); }
};

// With the device's HID interface open for the test.
class OpenDeviceTest : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    handle_ = FindHidDevice(kVid, kPid);
    ASSERT_NE(nullptr, handle_);
    vdev().ClearCallLog();
  }
  void TearDown() override {
    CloseHidDevice(handle_);
    VirtualDeviceTest::TearDown();
  }
  device::HidHandle handle_ = nullptr;
};

}  // namespace registers_test
