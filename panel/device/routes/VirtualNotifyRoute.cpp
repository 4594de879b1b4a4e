// The virtual-device side of the notification route: VirtualDevice72xx.dll
// keeps the registered windows and sends them WM_DEVICECHANGE when the
// virtual device is plugged or unplugged, or a test injects a change.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "panel/device/routes/VirtualDeviceLibrary.h"
#include "panel/device/routes/VirtualRoutes.h"

namespace device {
namespace {

using RegisterFn = int(__cdecl*)(HWND window, uint32_t* token);
using UnregisterFn = int(__cdecl*)(uint32_t token);

class VirtualNotifyRoute final : public NotifyRoute {
 public:
  VirtualNotifyRoute()
      : register_(VirtualDeviceFunction<RegisterFn>("VDev_NotifyRegister")),
        unregister_(VirtualDeviceFunction<UnregisterFn>("VDev_NotifyUnregister")) {}

  int Register(HWND window, NotifyHandle& handle) override {
    handle = nullptr;
    uint32_t token = 0;
    if (!register_ || !window || register_(window, &token) != 0 || token == 0) return kRouteFailed;
    handle = reinterpret_cast<NotifyHandle>(static_cast<uintptr_t>(token));
    return kRouteOk;
  }

  void Unregister(NotifyHandle handle) override {
    if (handle && unregister_) unregister_(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
  }

 private:
  RegisterFn register_;
  UnregisterFn unregister_;
};

}  // namespace

std::unique_ptr<NotifyRoute> CreateVirtualNotifyRoute() { return std::make_unique<VirtualNotifyRoute>(); }

}  // namespace device
