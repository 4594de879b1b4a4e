#pragma once
// Device enumeration: the present devices with their hardware IDs, and the
// present interfaces of a device-interface class. Production side: SetupAPI.
#include <windows.h>

#include <string>
#include <vector>

#include "panel/device/routes/RouteResult.h"

namespace device {

// One present device.
struct PresentDevice {
  // The hardware-ID property in the device's own order and spelling; empty
  // when the device has none or the property cannot be read.
  std::vector<std::wstring> hardwareIds;
  std::wstring instanceId;
};

class EnumRoute {
 public:
  virtual ~EnumRoute() = default;

  // Every present device, in enumeration order. With allClasses true the class
  // is only a hint and every present device of every class is listed
  // (DIGCF_PRESENT | DIGCF_ALLCLASSES); else only devices of setupClass.
  // 0 listed (possibly none); kRouteFailed the device list cannot be obtained.
  virtual int ListPresentDevices(const GUID* setupClass, bool allClasses,
                                 std::vector<PresentDevice>& devices) = 0;

  // Device paths of the present interfaces of an interface class, in
  // enumeration order (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE). An interface
  // whose detail cannot be fetched is left out.
  // 0 listed (possibly none); kRouteFailed the interface set cannot be obtained.
  virtual int ListInterfaces(const GUID& interfaceClass, std::vector<std::wstring>& paths) = 0;
};

}  // namespace device
