// Plugs and unplugs the device stand-in's HID interface: a root device of the
// HIDClass setup class with the device's hardware IDs, driven by the HID
// minidriver that KestinHid.inf installs.
//   RootDevice.exe plug <folder of KestinHid.inf and KestinHid.sys>
//   RootDevice.exe unplug
// Exit code 0 done; 1 bad arguments; 2 the device could not be made; 3 the
// driver could not be installed on it; 4 it could not be removed.
#include <windows.h>
#include <setupapi.h>
#include <newdev.h>

#include <string>

namespace {

const GUID kHidClass = {0x745a17a0, 0x74d3, 0x11d0, {0xb6, 0xfe, 0x00, 0xa0, 0xc9, 0x0f, 0x57, 0xda}};
const wchar_t kDeviceName[] = L"VID_1D6F&PID_72A4&MI_03";
const wchar_t kHardwareIds[] = L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_03\0USB\\VID_1D6F&PID_72A4&MI_03\0";
const wchar_t kMatchedId[] = L"USB\\VID_1D6F&PID_72A4&MI_03";

int Plug(const std::wstring& folder) {
  HDEVINFO set = SetupDiCreateDeviceInfoList(&kHidClass, nullptr);
  if (set == INVALID_HANDLE_VALUE) return 2;
  SP_DEVINFO_DATA info = {sizeof info};
  const bool made =
      SetupDiCreateDeviceInfoW(set, kDeviceName, &kHidClass, nullptr, nullptr, DICD_GENERATE_ID, &info) &&
      SetupDiSetDeviceRegistryPropertyW(set, &info, SPDRP_HARDWAREID, reinterpret_cast<const BYTE*>(kHardwareIds),
                                        sizeof kHardwareIds) &&
      SetupDiCallClassInstaller(DIF_REGISTERDEVICE, set, &info);
  SetupDiDestroyDeviceInfoList(set);
  if (!made) return 2;
  const std::wstring inf = folder + L"\\KestinHid.inf";
  BOOL reboot = FALSE;
  return UpdateDriverForPlugAndPlayDevicesW(nullptr, kMatchedId, inf.c_str(), INSTALLFLAG_FORCE, &reboot) ? 0 : 3;
}

int Unplug() {
  HDEVINFO set = SetupDiGetClassDevsW(&kHidClass, nullptr, nullptr, 0);
  if (set == INVALID_HANDLE_VALUE) return 4;
  int result = 0;
  SP_DEVINFO_DATA info = {sizeof info};
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    wchar_t id[512] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &info, id, 512, nullptr)) continue;
    if (_wcsnicmp(id, L"ROOT\\VID_1D6F&PID_72A4&MI_03\\", 29) != 0) continue;
    if (!SetupDiCallClassInstaller(DIF_REMOVE, set, &info)) result = 4;
  }
  SetupDiDestroyDeviceInfoList(set);
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && lstrcmpiW(argv[1], L"plug") == 0) return Plug(argv[2]);
  if (argc == 2 && lstrcmpiW(argv[1], L"unplug") == 0) return Unplug();
  return 1;
}
