#pragma once
// The one result convention of the five device routes (EnumRoute, HidRoute,
// ControlRoute, EndpointRoute, NotifyRoute): an int, 0 for success, a small
// positive number for the failure. Operations that stand for one platform call
// say in their header when they return that call's own result instead.

namespace device {

enum RouteResult : int {
  kRouteOk = 0,
  kRouteNotFound = 1,  // nothing present to list or open, or the handle is not open
  kRouteFailed = 2,    // the platform (or the device) refused the call
  kRouteNoData = 3,    // the call succeeded but returned nothing
};

}  // namespace device
