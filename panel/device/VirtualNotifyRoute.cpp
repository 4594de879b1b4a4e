// The virtual-device side of the notify route. Being written: for now every
// call answers as if no device were present.
#include <memory>

#include "panel/device/VirtualRoutes.h"

namespace device {
namespace {

class VirtualNotifyRoute final : public NotifyRoute {
 public:
  int Register(HWND, NotifyHandle& handle) override {
    handle = nullptr;
    return kRouteFailed;
  }
  void Unregister(NotifyHandle) override {}
};

}  // namespace

std::unique_ptr<NotifyRoute> CreateVirtualNotifyRoute() { return std::make_unique<VirtualNotifyRoute>(); }

}  // namespace device
