// A register write (select and value reports, with its parts: the
// capabilities query and one output report) and one filter-driver control
// request as the requests make it (open, send, close), and one on a handle kept
// open, through two sides in one run: Calder's Win32 routes against the device
// stand-in drivers, and the virtual device's routes. Prints calls per second of
// each (the median of three runs) and the ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/CallRate.h"
#include "bench/BenchWatchdog.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/routes/VirtualRoutes.h"
#include "panel/device/routes/Win32Routes.h"

namespace {

// The median rate of three runs of Measure (the machine's other work shows in
// single runs); calls is their total.
double MedianRate(const std::function<int()>& call, long long& calls) {
  double rates[3];
  calls = 0;
  for (double& rate : rates) {
    long long made = 0;
    rate = Measure(call, made);
    calls += made;
    if (rate < 0) return rate;
  }
  std::sort(rates, rates + 3);
  return rates[1];
}

struct Rates {
  double registerWrite = -1;
  double outputReport = -1;  // one output report through the route
  double capabilities = -1;  // the capabilities query each register access starts with
  double request = -1;      // open, send, close
  double openHandle = -1;   // send on a handle kept open
};

// Register writes through the HID route given; the last one read back.
bool MeasureRegisterWrite(const char* name, device::HidRoute& hid, Rates& rates) {
  SetRegisterRouteForTesting(&hid);
  device::HidHandle handle = FindHidDevice(hid, 0x1D6F, 0x72A4);
  if (handle == nullptr) {
    std::printf("%s: the HID interface is not found\n", name);
    SetRegisterRouteForTesting(nullptr);
    return false;
  }
  long long calls = 0;
  uint8_t value = 0;
  rates.registerWrite = MedianRate([&] { return HidWriteRegister(handle, 0x230, value++); }, calls);
  uint8_t readBack = 0;
  const bool same = HidReadRegister(handle, 0x230, readBack) == 0 && readBack == static_cast<uint8_t>(value - 1);
  char what[96];
  std::snprintf(what, sizeof what, "%s: register write (HidWriteRegister)", name);
  Report(what, rates.registerWrite, calls);

  // Its parts: the capabilities query and one of its two output reports.
  long long partCalls = 0;
  device::HidCaps caps;
  rates.capabilities = MedianRate([&] { return hid.GetCaps(handle, caps); }, partCalls);
  std::snprintf(what, sizeof what, "%s:   of which capabilities", name);
  Report(what, rates.capabilities, partCalls);
  uint8_t report[65] = {0, 0x60, 0x30, 0x02, 0x10};  // selects register 0x230
  rates.outputReport = MedianRate([&] { return hid.SetOutputReport(handle, report, sizeof report); }, partCalls);
  std::snprintf(what, sizeof what, "%s:   of which one output report", name);
  Report(what, rates.outputReport, partCalls);
  CloseHidDevice(handle);
  SetRegisterRouteForTesting(nullptr);
  if (!same) std::printf("%s: register 0x230 reads back 0x%02X\n", name, readBack);
  return same && rates.registerWrite > 0;
}

int SetEffect(device::ControlRoute& route, device::ControlHandle handle, uint32_t effect) {
  uint32_t returned = 0;
  return route.IoControl(handle, IOCTL_KESTIN_SET_EFFECT, &effect, sizeof effect, nullptr, 0, &returned);
}

bool MeasureRoute(const char* name, device::ControlRoute& route, Rates& rates) {
  const std::wstring path = KestinControlDevice(0x1D6F, 0x72A4);
  long long calls = 0;
  uint32_t effect = 0;
  char what[96];
  rates.request = MedianRate(
      [&] {
        device::ControlHandle handle = nullptr;
        if (route.Open(path, handle) != device::kRouteOk) return 1;
        const int result = SetEffect(route, handle, effect++ % 5);
        route.Close(handle);
        return result;
      },
      calls);
  std::snprintf(what, sizeof what, "%s: request (open+send+close)", name);
  Report(what, rates.request, calls);

  device::ControlHandle handle = nullptr;
  if (route.Open(path, handle) != device::kRouteOk) {
    std::printf("%s: the control device does not open\n", name);
    return false;
  }
  rates.openHandle = MedianRate([&] { return SetEffect(route, handle, effect++ % 5); }, calls);
  route.Close(handle);
  std::snprintf(what, sizeof what, "%s: request on an open handle", name);
  Report(what, rates.openHandle, calls);
  return rates.request > 0 && rates.openHandle > 0;
}

}  // namespace

int wmain() {
  BenchWatchdog watchdog("routes_bench", "the whole run", 300 * 1000);
  Rates win32, virtualSeam;
  auto win32Hid = device::CreateWin32HidRoute();
  auto virtualHid = device::CreateVirtualHidRoute();
  auto win32Route = device::CreateWin32ControlRoute();
  auto virtualRoute = device::CreateVirtualControlRoute();
  bool ok = MeasureRegisterWrite("Win32 route, stand-in driver", *win32Hid, win32);
  ok = MeasureRegisterWrite("virtual device route", *virtualHid, virtualSeam) && ok;
  ok = MeasureRoute("Win32 route, stand-in driver", *win32Route, win32) && ok;
  ok = MeasureRoute("virtual device route", *virtualRoute, virtualSeam) && ok;
  if (!ok) return 1;
  std::printf("ratio driver/virtual, time per register write: %.1f\n", virtualSeam.registerWrite / win32.registerWrite);
  std::printf("ratio driver/virtual, time per output report: %.1f\n", virtualSeam.outputReport / win32.outputReport);
  std::printf("ratio driver/virtual, time per capabilities query: %.1f\n",
              virtualSeam.capabilities / win32.capabilities);
  std::printf("ratio driver/virtual, time per request (open+send+close): %.1f\n",
              virtualSeam.request / win32.request);
  std::printf("ratio driver/virtual, time per request on an open handle: %.1f\n",
              virtualSeam.openHandle / win32.openHandle);
  return 0;
}
