#pragma once
// The main window over the virtual device (built, not started up), with its
// window made and registered for device-change messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/main/USBAudioMain.h"
#include "tests/panel/device/DeviceWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDeviceControl.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"

namespace panel_device_test {

constexpr uint16_t kVid = 0x1D6F;
constexpr uint16_t kPid = 0x72A4;

class PanelDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The suite selects the virtual device and ships both libraries: a test
    // that cannot reach them fails.
    ASSERT_TRUE(device::UsingVirtualDevice()) << "CALDER_VIRTUAL_DEVICE=1 is not set";
    ASSERT_TRUE(vdev().Loaded()) << "VirtualDevice72xx.dll does not load";
    static const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME);
    ASSERT_EQ(0, bound) << "the SDK library does not bind";
    ASSERT_TRUE(vdev().PumpDeviceChanges());
    ASSERT_EQ(0, vdev().Reset());
    form_ = MakeDeviceWindow(kVid, kPid);
    ASSERT_NE(nullptr, form_->Handle());
    ASSERT_EQ(device::kRouteOk, device::Notify().Register(form_->Handle(), registration_));
  }
  void TearDown() override {
    SetRegisterRouteForTesting(nullptr);
    if (registration_) device::Notify().Unregister(registration_);
    vdev().PumpDeviceChanges();
    if (form_ && form_->m_hDevice) CloseHidDevice(form_->m_hDevice);
    form_.reset();
    AudioMainForm = nullptr;
    vdev().Reset();
  }
  static testsupport::VirtualDeviceControl& vdev() { return testsupport::VirtualDeviceControl::Get(); }

  // Pumps the window's messages for ms milliseconds.
  static void PumpFor(DWORD ms) { PumpWindowsFor(ms); }

  std::unique_ptr<TAudioMainForm> form_;
  device::NotifyHandle registration_ = nullptr;
};

}  // namespace panel_device_test
