// The virtual-device side of the enumeration route: the present devices and
// interfaces that VirtualDevice72xx.dll lists (the virtual device among decoys).
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "panel/device/routes/VirtualDeviceLibrary.h"
#include "panel/device/routes/VirtualRoutes.h"

namespace device {
namespace {

using EnumDeviceCountFn = int(__cdecl*)(void);
using EnumDeviceFn = int(__cdecl*)(int index, GUID* setupClass, wchar_t* hardwareIds, int idChars,
                                   wchar_t* instanceId, int instanceChars);
using InterfaceCountFn = int(__cdecl*)(const GUID* interfaceClass);
using InterfacePathFn = int(__cdecl*)(const GUID* interfaceClass, int index, wchar_t* path, int chars);

constexpr int kIdsChars = 1024;
constexpr int kPathChars = 520;

class VirtualEnumRoute final : public EnumRoute {
 public:
  // Exports that can't be found stay null; the two list methods test theirs and fail without them.
  VirtualEnumRoute()
      : deviceCount_(VirtualDeviceFunction<EnumDeviceCountFn>("VDev_EnumDeviceCount")),
        device_(VirtualDeviceFunction<EnumDeviceFn>("VDev_EnumDevice")),
        interfaceCount_(VirtualDeviceFunction<InterfaceCountFn>("VDev_InterfaceCount")),
        interfacePath_(VirtualDeviceFunction<InterfacePathFn>("VDev_InterfacePath")) {}

  // With allClasses set, setupClass is ignored and may be null.
  int ListPresentDevices(const GUID* setupClass, bool allClasses, std::vector<PresentDevice>& devices) override {
    devices.clear();
    if (!deviceCount_ || !device_) return kRouteFailed;
    if (!allClasses && !setupClass) return kRouteFailed;  // no class to list
    const int count = deviceCount_();
    if (count < 0) return kRouteFailed;
    for (int i = 0; i < count; ++i) {
      // The class and both buffers are cleared for each device, so nothing from the previous one
      // can show up in the next.
      GUID cls = {};
      wchar_t ids[kIdsChars] = {};
      wchar_t instance[kPathChars] = {};
      // A device that can't be read is left out without ending the list.
      if (device_(i, &cls, ids, kIdsChars, instance, kPathChars) != 0) continue;
      // The library lists devices of all classes, so the filter is applied here after each read.
      if (!allClasses && !IsEqualGUID(cls, *setupClass)) continue;
      PresentDevice entry;
      // The buffer holds strings one after another, ended by an empty one. For "AB\0CDE\0\0" the
      // pointer goes from 0 to 3 and then to 7, where the empty string stops it with two IDs. If
      // the first string is empty, the device gets none.
      for (const wchar_t* id = ids; *id; id += wcslen(id) + 1) entry.hardwareIds.emplace_back(id);
      entry.instanceId = instance;
      devices.push_back(std::move(entry));
    }
    return kRouteOk;
  }

  int ListInterfaces(const GUID& interfaceClass, std::vector<std::wstring>& paths) override {
    paths.clear();
    if (!interfaceCount_ || !interfacePath_) return kRouteFailed;
    // Here the library filters by class itself, so the index below counts only within
    // interfaceClass.
    const int count = interfaceCount_(&interfaceClass);
    if (count < 0) return kRouteFailed;
    for (int i = 0; i < count; ++i) {
      wchar_t path[kPathChars] = {};
      // An unreadable path is skipped, so a shorter list than the count is still a success.
      if (interfacePath_(&interfaceClass, i, path, kPathChars) == 0) paths.emplace_back(path);
    }
    return kRouteOk;
  }

 private:
  EnumDeviceCountFn deviceCount_;
  EnumDeviceFn device_;
  InterfaceCountFn interfaceCount_;
  InterfacePathFn interfacePath_;
};

}  // namespace

std::unique_ptr<EnumRoute> CreateVirtualEnumRoute() { return std::make_unique<VirtualEnumRoute>(); }

}  // namespace device
