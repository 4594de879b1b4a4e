// The virtual-device side of the control route: the filter driver's control
// device as VirtualDevice72xx.dll answers it ("\\.\Class#KestinLink&VVVV&PPPP"
// opens only while the device is plugged and the driver installed).
#include <windows.h>

#include <cstdint>
#include <memory>

#include "panel/device/routes/VirtualDeviceLibrary.h"
#include "panel/device/routes/VirtualRoutes.h"

namespace device {
namespace {

using OpenFn = int(__cdecl*)(const wchar_t* path, uint32_t* handle);
using CloseFn = int(__cdecl*)(uint32_t handle);
using IoControlFn = int(__cdecl*)(uint32_t handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                                  uint32_t outSize, uint32_t* returned);

// The library's 32-bit token travels inside the pointer value of the handle and is not an address
// here. Narrowing loses nothing for a handle from Open, which widened it from 32 bits.
uint32_t Token(ControlHandle handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

class VirtualControlRoute final : public ControlRoute {
 public:
  // An export that can't be resolved leaves a null pointer, so each method tests its function
  // before the call.
  VirtualControlRoute()
      : open_(VirtualDeviceFunction<OpenFn>("VDev_ControlOpen")),
        close_(VirtualDeviceFunction<CloseFn>("VDev_ControlClose")),
        ioControl_(VirtualDeviceFunction<IoControlFn>("VDev_ControlIoControl")) {}

  int Open(const std::wstring& path, ControlHandle& handle) override {
    handle = nullptr;
    uint32_t token = 0;
    // Token 0 counts as a failure even if the call succeeded: it would turn into a null handle,
    // which IoControl refuses and Close ignores.
    if (!open_ || open_(path.c_str(), &token) != 0 || token == 0) return kRouteNotFound;
    handle = reinterpret_cast<ControlHandle>(static_cast<uintptr_t>(token));
    return kRouteOk;
  }

  int IoControl(ControlHandle handle, uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize,
                uint32_t* returned) override {
    // A local count gives the library a valid pointer even when the caller passes none in
    // returned.
    uint32_t count = 0;
    if (returned) *returned = 0;
    if (!ioControl_ || !handle) return kRouteFailed;
    const int result = ioControl_(Token(handle), code, in, inSize, out, outSize, &count);
    // The count is passed on before the result is judged, so the caller gets it for a failed
    // request too.
    if (returned) *returned = count;
    return result == 0 ? kRouteOk : kRouteFailed;
  }

  void Close(ControlHandle handle) override {
    if (handle && close_) close_(Token(handle));
  }

 private:
  OpenFn open_;
  CloseFn close_;
  IoControlFn ioControl_;
};

}  // namespace

std::unique_ptr<ControlRoute> CreateVirtualControlRoute() { return std::make_unique<VirtualControlRoute>(); }

}  // namespace device
