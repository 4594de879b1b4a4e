// Chooses the side of the endpoint property route once per process, by the
// same setting as the other device routes.
#include "panel/device/routes/EndpointPropertyRoute.h"

#include "panel/device/routes/DeviceRoutes.h"

namespace device {

EndpointPropertyRoute& EndpointProperties() {
  static const std::unique_ptr<EndpointPropertyRoute> route =
      UsingVirtualDevice() ? CreateVirtualEndpointPropertyRoute() : CreateWin32EndpointPropertyRoute();
  return *route;
}

}  // namespace device
