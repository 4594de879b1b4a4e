// Calls per second on the virtual device: a register write through the bound
// SDK library, and one filter-driver control request (open, request, close)
// through the control route.
#include <windows.h>

#include <cstdio>
#include <functional>

#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/SdkBinding.h"

namespace {

constexpr double kSecondsPerRun = 1.0;

// Repeats the call for about kSecondsPerRun; returns calls per second, or a
// negative value when a call failed.
double Measure(const std::function<int()>& call, long long& calls) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  calls = 0;
  const LONGLONG budget = static_cast<LONGLONG>(frequency.QuadPart * kSecondsPerRun);
  do {
    for (int i = 0; i < 100; ++i) {
      if (call() != 0) return -1.0;
      ++calls;
    }
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < budget);
  const double seconds =
      static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  return static_cast<double>(calls) / seconds;
}

void Report(const char* what, double perSecond, long long calls) {
  if (perSecond < 0) {
    std::printf("%-52s FAILED after %lld calls\n", what, calls);
  } else {
    std::printf("%-52s %10.0f calls/s  (%lld calls, %.0f ns each)\n", what, perSecond, calls,
                1e9 / perSecond);
  }
}

}  // namespace

int wmain() {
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
