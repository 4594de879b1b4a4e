#pragma once
// The endpoint property route: the property stores of the system's capture
// endpoints, where the listen-to-device setting lives. Production side: the
// registry key HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Capture" in the
// 64-bit view, one subkey per endpoint with its "Properties" key. Virtual
// side: the two endpoint stores of the virtual device (the other vendor's
// microphone and the device's own). Results are RouteResult codes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panel/device/routes/RouteResult.h"

namespace device {

class EndpointPropertyRoute {
 public:
  virtual ~EndpointPropertyRoute() = default;

  // The capture endpoints' key names in enumeration order (enumeration stops
  // at the first error). 0; kRouteFailed when the capture key does not open.
  virtual int ListCaptureEndpoints(std::vector<std::wstring>& endpoints) = 0;
  // A text property (REG_SZ) of the endpoint's store, whatever its length.
  // 0; kRouteNotFound when the store does not open or the value is missing
  // or of another type.
  virtual int ReadText(const std::wstring& endpoint, const wchar_t* name, std::wstring& text) = 0;
  // Writes a binary property (REG_BINARY) and flushes the store. 0;
  // kRouteNotFound the store does not open for writing; kRouteFailed the write failed.
  virtual int WriteBinary(const std::wstring& endpoint, const wchar_t* name, const uint8_t* data,
                          size_t size) = 0;
};

// The selected side; created on first use, live until the process ends.
EndpointPropertyRoute& EndpointProperties();

std::unique_ptr<EndpointPropertyRoute> CreateWin32EndpointPropertyRoute();
std::unique_ptr<EndpointPropertyRoute> CreateVirtualEndpointPropertyRoute();

}  // namespace device
