// The filter driver's control device over CreateFileW and DeviceIoControl.
#include <windows.h>

#include <memory>

#include "panel/device/routes/Win32Routes.h"

namespace device {
namespace {

class Win32ControlRoute : public ControlRoute {
 public:
  int Open(const std::wstring& path, ControlHandle& handle) override {
    handle = nullptr;
    if (path.empty()) return kRouteNotFound;
    // OPEN_EXISTING never creates a file by that name. With no FILE_FLAG_OVERLAPPED the handle is
    // synchronous, which is what lets IoControl pass a null OVERLAPPED.
    HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE rather than null, so that value is kept
    // from the caller, whose handle stays null.
    if (opened == INVALID_HANDLE_VALUE || opened == nullptr) return kRouteNotFound;
    handle = opened;
    return kRouteOk;
  }

  int IoControl(ControlHandle handle, uint32_t code, void* in, uint32_t inSize, void* out,
                uint32_t outSize, uint32_t* returned) override {
    if (returned != nullptr) *returned = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return kRouteFailed;
    // DeviceIoControl needs somewhere to put the count when no OVERLAPPED is given, while this
    // method's caller may pass a null returned.
    DWORD count = 0;
    const BOOL ok = DeviceIoControl(handle, code, in, inSize, out, outSize, &count, nullptr);
    // The count is copied on failure too. A handle refused above reports 0.
    if (returned != nullptr) *returned = count;
    return ok ? kRouteOk : kRouteFailed;
  }

  void Close(ControlHandle handle) override {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

std::unique_ptr<ControlRoute> CreateWin32ControlRoute() {
  return std::make_unique<Win32ControlRoute>();
}

}  // namespace device
