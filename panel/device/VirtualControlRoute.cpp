// The virtual-device side of the control route. Being written: for now every
// call answers as if no device were present.
#include <memory>

#include "panel/device/VirtualRoutes.h"

namespace device {
namespace {

class VirtualControlRoute final : public ControlRoute {
 public:
  int Open(const std::wstring&, ControlHandle& handle) override {
    handle = nullptr;
    return kRouteNotFound;
  }
  int IoControl(ControlHandle, uint32_t, void*, uint32_t, void*, uint32_t, uint32_t* returned) override {
    if (returned) *returned = 0;
    return kRouteFailed;
  }
  void Close(ControlHandle) override {}
};

}  // namespace

std::unique_ptr<ControlRoute> CreateVirtualControlRoute() { return std::make_unique<VirtualControlRoute>(); }

}  // namespace device
