// One filter-driver control request as the requests make it (open, send,
// close), and one on a handle kept open, through two routes in one run: the
// Win32 route against the device stand-in driver, and the virtual device's
// route. Prints calls per second of each and the ratio.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "bench/CallRate.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/routes/VirtualRoutes.h"
#include "panel/device/routes/Win32Routes.h"

namespace {

struct Rates {
  double request = -1;      // open, send, close
  double openHandle = -1;   // send on a handle kept open
};

int SetEffect(device::ControlRoute& route, device::ControlHandle handle, uint32_t effect) {
  uint32_t returned = 0;
  return route.IoControl(handle, IOCTL_KESTIN_SET_EFFECT, &effect, sizeof effect, nullptr, 0, &returned);
}

bool MeasureRoute(const char* name, device::ControlRoute& route, Rates& rates) {
  const std::wstring path = KestinControlDevice(0x1D6F, 0x72A4);
  long long calls = 0;
  uint32_t effect = 0;
  char what[96];
  rates.request = Measure(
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
  rates.openHandle = Measure([&] { return SetEffect(route, handle, effect++ % 5); }, calls);
  route.Close(handle);
  std::snprintf(what, sizeof what, "%s: request on an open handle", name);
  Report(what, rates.openHandle, calls);
  return rates.request > 0 && rates.openHandle > 0;
}

}  // namespace

int wmain() {
  Rates win32, virtualSeam;
  auto win32Route = device::CreateWin32ControlRoute();
  auto virtualRoute = device::CreateVirtualControlRoute();
  const bool win32Ok = MeasureRoute("Win32 route, stand-in driver", *win32Route, win32);
  const bool virtualOk = MeasureRoute("virtual device route", *virtualRoute, virtualSeam);
  if (!win32Ok || !virtualOk) return 1;
  std::printf("ratio driver/virtual, time per request (open+send+close): %.1f\n",
              virtualSeam.request / win32.request);
  std::printf("ratio driver/virtual, time per request on an open handle: %.1f\n",
              virtualSeam.openHandle / win32.openHandle);
  return 0;
}
