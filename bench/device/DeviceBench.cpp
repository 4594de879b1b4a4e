// Calls per second on the virtual device: a register write through the bound
// SDK library, and one filter-driver control request (open, request, close)
// through the control route.
#include <windows.h>

#include <cstdio>

#include "bench/CallRate.h"
#include "bench/BenchWatchdog.h"

#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/SdkBinding.h"

int wmain() {
  BenchWatchdog watchdog("device_bench", "the calls per second", 120 * 1000);
  // The virtual device serves every route of this process.
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  if (!device::UsingVirtualDevice()) {
    std::printf("the virtual device is not selected\n");
    return 1;
  }

  const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME);
  if (bound != 0) {
    std::printf("Open_DLLQX_UsbAudio72xx, ret = %d\n", bound);
    return 1;
  }
  const int active = fnDLLQX_SetActive_Device(0x1D6F, 0x72A4);
  if (active != 0) std::printf("DLLQX_SetActive_Device, ret = %d\n", active);

  long long calls = 0;
  uint8_t value = 0;
  double rate = Measure(
      [&] { return fnDLLQX_Write_Register_ById(0x230, static_cast<uint8_t>(value++ & 0x20), 0); },
      calls);
  Report("register write (fnDLLQX_Write_Register_ById)", rate, calls);
  // The last write must be what the device holds now.
  uint8_t readBack = 0xFF;
  const int read = fnDLLQX_Read_Register_ById(0x230, &readBack, 0);
  if (read != 0 || readBack != static_cast<uint8_t>((value - 1) & 0x20)) {
    std::printf("register 0x230 read back: ret = %d, value 0x%02X\n", read, readBack);
    return 1;
  }

  const int named = NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x72A4);
  if (named != 0) {
    std::printf("NYX_Set_DEVICE_SYMBOLIC_NAME, ret = %d\n", named);
    return 1;
  }
  uint32_t effect = 0;
  rate = Measure([&] { return SetExtensionEffect(effect++ % 5); }, calls);
  Report("control request (SetExtensionEffect, open+send+close)", rate, calls);

  device::ControlRoute& route = device::Control();
  device::ControlHandle handle = nullptr;
  if (route.Open(KestinControlDevicePath(), handle) != device::kRouteOk) {
    std::printf("control device does not open\n");
    return 1;
  }
  rate = Measure(
      [&] {
        uint32_t v = 1, returned = 0;
        return route.IoControl(handle, IOCTL_KESTIN_APPLY, &v, sizeof v, nullptr, 0, &returned);
      },
      calls);
  route.Close(handle);
  Report("control request on an open handle (IoControl)", rate, calls);
  return 0;
}
