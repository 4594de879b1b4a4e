// Chooses the side of the service route once per process, by the same setting
// as the other device routes.
#include "panel/device/routes/ServiceRoute.h"

#include "panel/device/routes/DeviceRoutes.h"

namespace device {

ServiceRoute& Services() {
  static const std::unique_ptr<ServiceRoute> route =
      UsingVirtualDevice() ? CreateVirtualServiceRoute() : CreateWin32ServiceRoute();
  return *route;
}

}  // namespace device
