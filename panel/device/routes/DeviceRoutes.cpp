// Chooses the side of every device route once per process.
#include "panel/device/routes/DeviceRoutes.h"

#include <windows.h>

#include <memory>

#include "panel/device/routes/VirtualRoutes.h"
#include "panel/device/routes/Win32Routes.h"

namespace device {

// The environment is read on the first call only, so a later change to the variable has no effect
// and the accessors below all pick the same side.
bool UsingVirtualDevice() {
  static const bool kVirtual = [] {
    wchar_t value[8] = {};
    DWORD n = GetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", value, 8);
    // The call returns the length without the terminator, or the needed size if the buffer is too
    // small: "1" gives 1, while unset gives 0 and "10" gives 2, both choosing Win32.
    return n == 1 && value[0] == L'1';
  }();
  return kVirtual;
}

EnumRoute& Enum() {
  // Initialisation of a local static is thread-safe, so racing first callers share one route.
  static const std::unique_ptr<EnumRoute> route =
      UsingVirtualDevice() ? CreateVirtualEnumRoute() : CreateWin32EnumRoute();
  return *route;
}

HidRoute& Hid() {
  static const std::unique_ptr<HidRoute> route =
      UsingVirtualDevice() ? CreateVirtualHidRoute() : CreateWin32HidRoute();
  return *route;
}

ControlRoute& Control() {
  static const std::unique_ptr<ControlRoute> route =
      UsingVirtualDevice() ? CreateVirtualControlRoute() : CreateWin32ControlRoute();
  return *route;
}

NotifyRoute& Notify() {
  static const std::unique_ptr<NotifyRoute> route =
      UsingVirtualDevice() ? CreateVirtualNotifyRoute() : CreateWin32NotifyRoute();
  // The static keeps ownership; callers must not delete the route or use it after static
  // destruction at exit.
  return *route;
}

}  // namespace device
