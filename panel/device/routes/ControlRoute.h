#pragma once
// The filter driver's control device: open a path, send control requests,
// close. Production side: CreateFileW and a synchronous DeviceIoControl.
#include <windows.h>

#include <cstdint>
#include <string>

#include "panel/device/routes/RouteResult.h"

namespace device {

// An open control device; null when none. Close it through the route.
using ControlHandle = HANDLE;

class ControlRoute {
 public:
  virtual ~ControlRoute() = default;

  // CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ |
  // FILE_SHARE_WRITE, no security, OPEN_EXISTING, no flags, no template).
  // 0 with the handle set; kRouteNotFound it does not open (handle null).
  virtual int Open(const std::wstring& path, ControlHandle& handle) = 0;

  // One synchronous request without an OVERLAPPED record; *returned is set to
  // 0 before the call and holds the byte count the driver returned after it.
  // in and out may be the same buffer; out may be null with outSize 0.
  // 0 the request succeeded; kRouteFailed it failed.
  virtual int IoControl(ControlHandle handle, uint32_t code, void* in, uint32_t inSize,
                        void* out, uint32_t outSize, uint32_t* returned) = 0;

  // Closes a handle that Open returned; a null handle is ignored.
  virtual void Close(ControlHandle handle) = 0;
};

}  // namespace device
