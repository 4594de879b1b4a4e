#pragma once
// The device tests talk to the virtual device: the routes of this process are
// chosen before any test uses one, whether or not the runner set
// CALDER_VIRTUAL_DEVICE itself. The Win32 routes are still reached directly
// through their factories.
#include <gtest/gtest.h>

#include "tests/support/VirtualDeviceControl.h"

// The virtual device at its power-on state with an empty call log; skips the
// test when the virtual device library cannot be loaded.
class VirtualDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!device().Loaded()) GTEST_SKIP() << "VirtualDevice72xx.dll does not load";
    ASSERT_EQ(0, device().Reset());
    ASSERT_EQ(0, device().ClearCallLog());
  }
  static testsupport::VirtualDeviceControl& device() {
    return testsupport::VirtualDeviceControl::Get();
  }
};
