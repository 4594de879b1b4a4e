/*
 * Sets CALDER_VIRTUAL_DEVICE for the whole process through a googletest global environment, before
 * the first test runs.
 */
#include "tests/panel/device/VirtualDeviceEnvironment.h"

#include <windows.h>

namespace {

class SelectVirtualDevice : public testing::Environment {
 public:
  void SetUp() override { SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1"); }
};

// googletest takes ownership and deletes the object.
[[maybe_unused]] testing::Environment* const kSelect =
    testing::AddGlobalTestEnvironment(new SelectVirtualDevice);

}  // namespace
