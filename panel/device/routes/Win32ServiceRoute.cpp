// The production side of the service route: the service control manager.
#include <windows.h>

#include "panel/device/routes/ServiceRoute.h"

namespace device {
namespace {

// Opens a Windows service by name and queries, stops, starts and closes it. Open packs the manager
// and service handles into a heap record and hands out its address as an integer, with 0 meaning
// no service. The other calls cast that number back, so it must come from Open and must not be
// used after Close, which deletes the record.
constexpr DWORD kServiceRights = 0xF003F;

struct OpenedService {
  SC_HANDLE manager;
  SC_HANDLE service;
};

SC_HANDLE ServiceOf(ServiceHandle handle) {
  return handle != 0 ? reinterpret_cast<OpenedService*>(handle)->service : nullptr;
}

class Win32ServiceRoute : public ServiceRoute {
 public:
  int Open(const wchar_t* name, ServiceHandle& service) override {
    service = 0;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, kServiceRights);
    if (manager == nullptr) return kRouteNotFound;
    SC_HANDLE opened = OpenServiceW(manager, name, kServiceRights);
    if (opened == nullptr) {
      CloseServiceHandle(manager);
      return kRouteNotFound;
    }
    service = reinterpret_cast<ServiceHandle>(new OpenedService{manager, opened});
    return kRouteOk;
  }
  int Query(ServiceHandle service, uint32_t& state, uint32_t& waitHint) override {
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(ServiceOf(service), &status)) return kRouteFailed;
    state = status.dwCurrentState;
    waitHint = status.dwWaitHint;
    return kRouteOk;
  }
  int Stop(ServiceHandle service) override {
    SERVICE_STATUS status = {};
    // Success means that the stop request was accepted, not that the service has stopped; a caller
    // that needs it stopped polls Query for the state.
    return ControlService(ServiceOf(service), SERVICE_CONTROL_STOP, &status) ? kRouteOk : kRouteFailed;
  }
  int Start(ServiceHandle service) override {
    return StartServiceW(ServiceOf(service), 0, nullptr) ? kRouteOk : kRouteFailed;
  }
  void Close(ServiceHandle service) override {
    if (service == 0) return;
    auto* open = reinterpret_cast<OpenedService*>(service);
    CloseServiceHandle(open->service);
    CloseServiceHandle(open->manager);
    delete open;
  }
};

}  // namespace

std::unique_ptr<ServiceRoute> CreateWin32ServiceRoute() { return std::make_unique<Win32ServiceRoute>(); }

}  // namespace device
