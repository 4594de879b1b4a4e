#pragma once
// What the stand-in tests share: the stand-in SDK library bound by name, and
// a fixture that puts the virtual device back to its power-on state.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/VirtualDeviceControl.h"

namespace standins_test {

// The SDK library as the control panel binds it: by bare name, then by entry point.
class Sdk {
 public:
  static Sdk& Get() {
    static Sdk sdk;
    return sdk;
  }
  HMODULE module() const { return module_; }
  template <class F>
  F Bind(const char* name) const {
    return module_ ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name))) : nullptr;
  }

 private:
  Sdk() : module_(LoadLibraryW(L"DLLQX_UsbAudio72xx_x32.dll")) {}
  HMODULE module_;
};

class VirtualDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!device.Loaded() || !Sdk::Get().module()) {
      GTEST_SKIP() << "VirtualDevice72xx.dll or the stand-in SDK library is not beside the tests";
    }
    ASSERT_EQ(0, device.Reset());
  }
  testsupport::VirtualDeviceControl& device = testsupport::VirtualDeviceControl::Get();
};

}  // namespace standins_test
