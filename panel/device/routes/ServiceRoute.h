#pragma once
// The service route: stopping and starting a Windows service by name (the
// audio service "audiosrv"). Production side: the service control manager.
// Virtual side: the virtual device's audio service, which a test makes
// missing, refusing to stop, slow to stop or failing to start. Results are
// RouteResult codes.
#include <cstdint>
#include <memory>

#include "panel/device/routes/RouteResult.h"

namespace device {

// An open service; 0 when none.
using ServiceHandle = uintptr_t;

// Service states as the service manager reports them.
constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceStopPending = 3;
constexpr uint32_t kServiceRunning = 4;

class ServiceRoute {
 public:
  virtual ~ServiceRoute() = default;

  // Opens the service manager and the service with query, start and stop
  // rights (0xF003F for both). 0; kRouteNotFound when either does not open.
  virtual int Open(const wchar_t* name, ServiceHandle& service) = 0;
  // The service's state and its wait hint in ms. 0; kRouteFailed.
  virtual int Query(ServiceHandle service, uint32_t& state, uint32_t& waitHint) = 0;
  // Asks the service to stop. 0 accepted; kRouteFailed refused.
  virtual int Stop(ServiceHandle service) = 0;
  // Starts the service with no arguments. 0; kRouteFailed.
  virtual int Start(ServiceHandle service) = 0;
  // Closes the service and the manager.
  virtual void Close(ServiceHandle service) = 0;
};

// The selected side; created on first use, live until the process ends.
ServiceRoute& Services();

std::unique_ptr<ServiceRoute> CreateWin32ServiceRoute();
std::unique_ptr<ServiceRoute> CreateVirtualServiceRoute();

}  // namespace device
