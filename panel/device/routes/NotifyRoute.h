#pragma once
// Device-change notifications: a window asks to be told of the arrival and
// removal of device interfaces of every interface class. The news comes as
// WM_DEVICECHANGE with wParam DBT_DEVICEARRIVAL (0x8000) or
// DBT_DEVICEREMOVECOMPLETE (0x8004) and lParam pointing at a
// DEV_BROADCAST_DEVICEINTERFACE_W record (device type 5, the interface class
// and the interface's device path), valid only while the message is handled.
// Production side: RegisterDeviceNotificationW / UnregisterDeviceNotification.
// Virtual side: the virtual device sends the same message, with the same
// record, to every registered window when it is plugged or unplugged (one
// message per interface it announces), or when a test injects one.
#include <windows.h>

#include "panel/device/routes/RouteResult.h"

namespace device {

// A registration; null when none. Unregister it through the route.
using NotifyHandle = HDEVNOTIFY;

class NotifyRoute {
 public:
  virtual ~NotifyRoute() = default;

  // Registers the window for device-interface notifications of all interface
  // classes: RegisterDeviceNotificationW(window, filter of device type
  // DBT_DEVTYP_DEVICEINTERFACE, DEVICE_NOTIFY_WINDOW_HANDLE |
  // DEVICE_NOTIFY_ALL_INTERFACE_CLASSES).
  // 0 with the handle set; kRouteFailed (handle null) the registration was
  // refused or the window is null.
  virtual int Register(HWND window, NotifyHandle& handle) = 0;

  // Ends a registration that Register returned; a null handle is ignored.
  // The window receives no device-change message from this registration
  // once it returns.
  virtual void Unregister(NotifyHandle handle) = 0;
};

}  // namespace device
