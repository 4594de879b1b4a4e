// Chooses the side of the audio endpoint route once per process, by the same
// setting as the other device routes.
#include "panel/device/routes/EndpointRoute.h"

#include "panel/device/routes/DeviceRoutes.h"

namespace device {

EndpointRoute& Endpoint() {
  static const std::unique_ptr<EndpointRoute> route =
      UsingVirtualDevice() ? CreateVirtualEndpointRoute() : CreateWin32EndpointRoute();
  return *route;
}

}  // namespace device
