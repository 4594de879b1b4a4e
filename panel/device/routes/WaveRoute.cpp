// Chooses the side of the wave route once per process, by the same setting as
// the other device routes.
#include "panel/device/routes/WaveRoute.h"

#include "panel/device/routes/DeviceRoutes.h"

namespace device {

WaveRoute& Wave() {
  static const std::unique_ptr<WaveRoute> route =
      UsingVirtualDevice() ? CreateVirtualWaveRoute() : CreateWin32WaveRoute();
  return *route;
}

}  // namespace device
