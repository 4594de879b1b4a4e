#pragma once
// The virtual device library, VirtualDevice72xx.dll, as the virtual side of
// every device route reaches it: loaded by name once per process and never
// released, so that everything in the process shares one device state.
namespace device {

// An export of the virtual device library, as the one function type that
// converts to any other; null (with a debug line) when the library or the
// export is missing.
using VirtualDeviceProc = void (*)();
VirtualDeviceProc VirtualDeviceExport(const char* name);

// The same export as the function type the caller declares.
template <class Fn>
Fn VirtualDeviceFunction(const char* name) {
  return reinterpret_cast<Fn>(VirtualDeviceExport(name));
}

}  // namespace device
