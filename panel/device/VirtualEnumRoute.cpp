// The virtual-device side of the enum route. Being written: for now every
// call answers as if no device were present.
#include <memory>

#include "panel/device/VirtualRoutes.h"

namespace device {
namespace {

class VirtualEnumRoute final : public EnumRoute {
 public:
  int ListPresentDevices(const GUID*, bool, std::vector<PresentDevice>& devices) override {
    devices.clear();
    return kRouteOk;
  }
  int ListInterfaces(const GUID&, std::vector<std::wstring>& paths) override {
    paths.clear();
    return kRouteOk;
  }
};

}  // namespace

std::unique_ptr<EnumRoute> CreateVirtualEnumRoute() { return std::make_unique<VirtualEnumRoute>(); }

}  // namespace device
