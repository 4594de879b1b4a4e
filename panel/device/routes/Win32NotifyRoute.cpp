// Device-interface notifications of every interface class for a window.
#include <windows.h>
#include <dbt.h>

#include <memory>

#include "panel/device/routes/Win32Routes.h"

namespace device {
namespace {

// Asks Windows to post device arrivals and removals to one window. Register hands back the
// registration as the handle, or null on failure, and the caller keeps it until it passes it to
// Unregister, which accepts null. The filter leaves the class GUID zero, as the all-classes flag
// makes Windows ignore it.
class Win32NotifyRoute : public NotifyRoute {
 public:
  int Register(HWND window, NotifyHandle& handle) override {
    handle = nullptr;
    if (window == nullptr) return kRouteFailed;
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HDEVNOTIFY registered = RegisterDeviceNotificationW(
        window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    if (registered == nullptr) return kRouteFailed;
    handle = registered;
    return kRouteOk;
  }

  void Unregister(NotifyHandle handle) override {
    if (handle != nullptr) UnregisterDeviceNotification(handle);
  }
};

}  // namespace

std::unique_ptr<NotifyRoute> CreateWin32NotifyRoute() {
  return std::make_unique<Win32NotifyRoute>();
}

}  // namespace device
