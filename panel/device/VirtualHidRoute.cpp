// The virtual-device side of the hid route. Being written: for now every
// call answers as if no device were present.
#include <memory>

#include "panel/device/VirtualRoutes.h"

namespace device {
namespace {

class VirtualHidRoute final : public HidRoute {
 public:
  int ListInterfaces(std::vector<std::wstring>& paths) override {
    paths.clear();
    return kRouteOk;
  }
  int Open(const std::wstring&, HidHandle& handle) override {
    handle = nullptr;
    return kRouteNotFound;
  }
  int GetAttributes(HidHandle, HidAttributes&) override { return kRouteFailed; }
  int GetCaps(HidHandle, HidCaps&) override { return kRouteFailed; }
  int SetOutputReport(HidHandle, const uint8_t*, size_t) override { return kRouteFailed; }
  int GetInputReport(HidHandle, uint8_t*, size_t) override { return kRouteFailed; }
  void Close(HidHandle) override {}
};

}  // namespace

std::unique_ptr<HidRoute> CreateVirtualHidRoute() { return std::make_unique<VirtualHidRoute>(); }

}  // namespace device
