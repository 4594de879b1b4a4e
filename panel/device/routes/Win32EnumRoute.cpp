// Device enumeration over SetupAPI: present devices with their hardware IDs,
// and the device paths of the present interfaces of an interface class.
#include <windows.h>
#include <setupapi.h>

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <vector>

#include "config/DeviceSetup.h"
#include "panel/device/routes/Win32Routes.h"

namespace device {
namespace {

// Closes a SetupAPI device list when it goes out of scope.
class DeviceInfoList {
 public:
  explicit DeviceInfoList(HDEVINFO list) : list_(list) {}
  ~DeviceInfoList() {
    if (valid()) SetupDiDestroyDeviceInfoList(list_);
  }
  DeviceInfoList(const DeviceInfoList&) = delete;
  DeviceInfoList& operator=(const DeviceInfoList&) = delete;

  bool valid() const { return list_ != INVALID_HANDLE_VALUE && list_ != nullptr; }
  HDEVINFO get() const { return list_; }

 private:
  HDEVINFO list_;
};

// The hardware-ID property (a list of strings, each ended by a null, the list
// by a second null); empty when the device has none or it cannot be read.
std::vector<std::wstring> ReadHardwareIds(HDEVINFO list, SP_DEVINFO_DATA& info) {
  std::vector<std::wstring> ids;
  DWORD type = 0;
  BYTE* buffer = GetDeviceRegistryProperty(list, &info, SPDRP_HARDWAREID, &type);
  if (buffer == nullptr) return ids;
  if (type == REG_MULTI_SZ || type == REG_SZ) {
    for (const wchar_t* p = reinterpret_cast<const wchar_t*>(buffer); *p != L'\0'; p += wcslen(p) + 1) {
      ids.emplace_back(p);
    }
  }
  std::free(buffer);
  return ids;
}

std::wstring ReadInstanceId(HDEVINFO list, SP_DEVINFO_DATA& info) {
  DWORD needed = 0;
  SetupDiGetDeviceInstanceIdW(list, &info, nullptr, 0, &needed);
  if (needed == 0) return std::wstring();
  std::vector<wchar_t> buffer(needed + 1, L'\0');
  if (!SetupDiGetDeviceInstanceIdW(list, &info, buffer.data(), needed, nullptr)) {
    return std::wstring();
  }
  return buffer.data();
}

class Win32EnumRoute : public EnumRoute {
 public:
  int ListPresentDevices(const GUID* setupClass, bool allClasses,
                         std::vector<PresentDevice>& devices) override {
    devices.clear();
    DWORD flags = DIGCF_PRESENT;
    if (allClasses) flags |= DIGCF_ALLCLASSES;
    else if (setupClass == nullptr) return kRouteFailed;
    DeviceInfoList list(SetupDiGetClassDevsW(setupClass, nullptr, nullptr, flags));
    if (!list.valid()) return kRouteFailed;

    for (DWORD i = 0;; ++i) {
      SP_DEVINFO_DATA info{};
      info.cbSize = sizeof info;
      if (!SetupDiEnumDeviceInfo(list.get(), i, &info)) break;  // ERROR_NO_MORE_ITEMS
      PresentDevice device;
      device.hardwareIds = ReadHardwareIds(list.get(), info);
      device.instanceId = ReadInstanceId(list.get(), info);
      devices.push_back(std::move(device));
    }
    return kRouteOk;
  }

  int ListInterfaces(const GUID& interfaceClass, std::vector<std::wstring>& paths) override {
    paths.clear();
    DeviceInfoList list(SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr,
                                             DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!list.valid()) return kRouteFailed;

    for (DWORD i = 0;; ++i) {
      SP_DEVICE_INTERFACE_DATA item{};
      item.cbSize = sizeof item;
      if (!SetupDiEnumDeviceInterfaces(list.get(), nullptr, &interfaceClass, i, &item)) break;

      DWORD needed = 0;
      SetupDiGetDeviceInterfaceDetailW(list.get(), &item, nullptr, 0, &needed, nullptr);
      if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
      // The detail record is variable length; keep it in DWORD-aligned storage.
      std::vector<DWORD> storage(needed / sizeof(DWORD) + 2, 0);
      auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
      detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
      if (!SetupDiGetDeviceInterfaceDetailW(list.get(), &item, detail, needed, nullptr, nullptr)) {
        continue;
      }
      if (detail->DevicePath[0] != L'\0') paths.emplace_back(detail->DevicePath);
    }
    return kRouteOk;
  }
};

}  // namespace

std::unique_ptr<EnumRoute> CreateWin32EnumRoute() { return std::make_unique<Win32EnumRoute>(); }

}  // namespace device
