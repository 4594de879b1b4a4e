// The virtual side of the service route: the audio service of
// VirtualDevice72xx.dll (the only service it knows).
#include <windows.h>

#include <cstdint>

#include "panel/device/routes/ServiceRoute.h"
#include "panel/device/routes/VirtualDeviceLibrary.h"

namespace device {
namespace {

extern "C" {
// extern "C" gives these pointer types C language linkage, and __cdecl fixes the calling
// convention of the library's functions.
typedef int(__cdecl* OpenFn)(const wchar_t*);
typedef int(__cdecl* QueryFn)(uint32_t*, uint32_t*);
typedef int(__cdecl* ActFn)(void);
}

// Every successful Open hands out this same value, and 0 stands for no service, so Query, Stop and
// Start can check a handle with one comparison.
constexpr ServiceHandle kTheService = 1;

class VirtualServiceRoute : public ServiceRoute {
 public:
  // The handle is cleared first, so a failed open leaves 0, which the other methods refuse. A
  // function that was not found and a name the device rejects both give kRouteNotFound.
  int Open(const wchar_t* name, ServiceHandle& service) override {
    service = 0;
    if (open_ == nullptr || open_(name) != 0) return kRouteNotFound;
    service = kTheService;
    return kRouteOk;
  }
  int Query(ServiceHandle service, uint32_t& state, uint32_t& waitHint) override {
    if (service != kTheService || query_ == nullptr) return kRouteFailed;
    return query_(&state, &waitHint) == 0 ? kRouteOk : kRouteFailed;
  }
  int Stop(ServiceHandle service) override {
    // The && chain is the whole condition of the ?:, and it stops at the first false part, so a
    // null stop_ is not called.
    return service == kTheService && stop_ != nullptr && stop_() == 0 ? kRouteOk : kRouteFailed;
  }
  int Start(ServiceHandle service) override {
    return service == kTheService && start_ != nullptr && start_() == 0 ? kRouteOk : kRouteFailed;
  }
  // Open reserves nothing, so there is nothing to give back.
  void Close(ServiceHandle) override {}

 private:
  const OpenFn open_ = VirtualDeviceFunction<OpenFn>("VDev_ServiceOpen");
  const QueryFn query_ = VirtualDeviceFunction<QueryFn>("VDev_ServiceQuery");
  const ActFn stop_ = VirtualDeviceFunction<ActFn>("VDev_ServiceStop");
  const ActFn start_ = VirtualDeviceFunction<ActFn>("VDev_ServiceStart");
};

}  // namespace

std::unique_ptr<ServiceRoute> CreateVirtualServiceRoute() { return std::make_unique<VirtualServiceRoute>(); }

}  // namespace device
