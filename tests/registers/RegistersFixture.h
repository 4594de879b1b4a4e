#pragma once
// The virtual device as the register tests see it: reset before each test, the
// device's HID interface open, and a route wrapper that fails the n-th call
// of one kind (the device's own faults fail the next calls of a kind).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "tests/support/VirtualDeviceControl.h"

namespace registers_test {

constexpr uint16_t kVid = 0x1D6F;
constexpr uint16_t kPid = 0x72A4;

using Report = std::array<uint8_t, 5>;

// The output reports the device received since the call log was cleared,
// as their first five bytes.
inline std::vector<Report> SentReports() {
  std::vector<Report> reports;
  for (const auto& call : testsupport::VirtualDeviceControl::Get().CallsOf("Hid.SetOutputReport")) {
    const uint32_t packed = call.args[2];
    reports.push_back(Report{0, static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                             static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)});
  }
  return reports;
}

// Passes every call to the selected route, failing the n-th call (1-based)
// of the chosen kind.
class FailingHidRoute : public device::HidRoute {
 public:
  enum Kind { kNone, kCaps, kOutput, kInput };
  void FailAt(Kind kind, int n) {
    kind_ = kind;
    at_ = n;
    seen_ = 0;
  }
  int ListInterfaces(std::vector<std::wstring>& paths) override { return device::Hid().ListInterfaces(paths); }
  int Open(const std::wstring& path, device::HidHandle& handle) override { return device::Hid().Open(path, handle); }
  int GetAttributes(device::HidHandle handle, device::HidAttributes& attributes) override {
    return device::Hid().GetAttributes(handle, attributes);
  }
  int GetCaps(device::HidHandle handle, device::HidCaps& caps) override {
    if (Fails(kCaps)) return device::kRouteFailed;
    return device::Hid().GetCaps(handle, caps);
  }
  int SetOutputReport(device::HidHandle handle, const uint8_t* report, size_t length) override {
    if (Fails(kOutput)) return device::kRouteFailed;
    return device::Hid().SetOutputReport(handle, report, length);
  }
  int GetInputReport(device::HidHandle handle, uint8_t* report, size_t length) override {
    if (Fails(kInput)) return device::kRouteFailed;
    return device::Hid().GetInputReport(handle, report, length);
  }
  void Close(device::HidHandle handle) override { device::Hid().Close(handle); }

 private:
  bool Fails(Kind kind) { return kind == kind_ && ++seen_ == at_; }
  Kind kind_ = kNone;
  int at_ = 0;
  int seen_ = 0;
};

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
