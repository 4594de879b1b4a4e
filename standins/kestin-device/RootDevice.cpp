// Plugs and unplugs the device stand-in: one device is two root devices with
// the device's hardware IDs, made and removed together,
// - its audio face: a device of the MEDIA setup class whose first hardware ID
//   is the audio function's (interface 0), which the device search looks for
//   among the present devices;
// - its vendor HID interface: a device of the HIDClass setup class (interface
//   3), driven by the HID minidriver that KestinHid.inf installs.
//   RootDevice.exe plug <folder of KestinHid.inf and KestinHid.sys>
//   RootDevice.exe unplug
// Every plug makes one more device with the same IDs (a second device when one
// is plugged already); unplug removes every device it made. A face can also
// come and go on its own, as the HID interface of a device does that starts
// its audio function first:
//   RootDevice.exe plug-audio
//   RootDevice.exe plug-hid <folder>
//   RootDevice.exe unplug-hid
// The HID interfaces with short reports (the other product IDs of
// KestinHidLengths.h) are HID root devices of their own, one each, plugged
// and unplugged together and left alone by the commands above:
//   RootDevice.exe plug-lengths <folder>
//   RootDevice.exe unplug-lengths
// Exit code 0 done; 1 bad arguments; 2 the device could not be made; 3 the
// driver could not be installed on it; 4 it could not be removed.
#include <windows.h>
#include <setupapi.h>
#include <newdev.h>

#include <cwchar>
#include <string>
#include <vector>

#include "standins/kestin-device/KestinHidLengths.h"

namespace {

// One face of the device: a root device of a setup class with its hardware
// IDs (a list of strings, each ended by a null, the list by a second null).
struct Face {
  GUID setupClass;
  std::wstring deviceName;   // its root devices are "ROOT\<name>\<number>"
  std::wstring hardwareIds;  // the nulls included
  std::wstring matchedId;    // the ID that KestinHid.inf names (HID faces)
};

const GUID kMediaClass = {0x4d36e96c, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
const GUID kHidClass = {0x745a17a0, 0x74d3, 0x11d0, {0xb6, 0xfe, 0x00, 0xa0, 0xc9, 0x0f, 0x57, 0xda}};

// The face of interface mi of the device with the product ID.
Face MakeFace(const GUID& setupClass, unsigned productId, const wchar_t* mi) {
  wchar_t name[64];
  swprintf(name, 64, L"VID_1D6F&PID_%04X&MI_%ls", productId, mi);
  wchar_t full[80];
  swprintf(full, 80, L"USB\\VID_1D6F&PID_%04X&REV_0100&MI_%ls", productId, mi);
  const std::wstring matched = std::wstring(L"USB\\") + name;
  return Face{setupClass, name, std::wstring(full) + L'\0' + matched + L'\0' + L'\0', matched};
}

const Face kAudioFace = MakeFace(kMediaClass, KESTIN_HID_OWN_PID, L"00");
const Face kHidFace = MakeFace(kHidClass, KESTIN_HID_OWN_PID, L"03");

// Makes one more root device of the face in the caller's list. Wine's driver
// host was seen not to start a root device again under an instance ID it has
// already started and removed in the same session, so every plug takes an ID
// of its own: the millisecond clock, or the next free number after it.
bool Make(HDEVINFO set, const Face& face, SP_DEVINFO_DATA& info) {
  const DWORD stamp = GetTickCount();
  for (DWORD n = 0; n < 16; ++n) {
    wchar_t instance[96];
    swprintf(instance, 96, L"ROOT\\%ls\\%08lX", face.deviceName.c_str(), static_cast<unsigned long>(stamp + n));
    info = SP_DEVINFO_DATA{};
    info.cbSize = sizeof info;
    if (SetupDiCreateDeviceInfoW(set, instance, &face.setupClass, nullptr, nullptr, 0, &info)) {
      return SetupDiSetDeviceRegistryPropertyW(set, &info, SPDRP_HARDWAREID,
                                               reinterpret_cast<const BYTE*>(face.hardwareIds.data()),
                                               static_cast<DWORD>(face.hardwareIds.size() * sizeof(wchar_t))) &&
             SetupDiCallClassInstaller(DIF_REGISTERDEVICE, set, &info);
    }
    if (GetLastError() != ERROR_DEVINST_ALREADY_EXISTS) return false;
  }
  return false;
}

// Removes every root device of the face; false when one stays.
bool Remove(const Face& face) {
  HDEVINFO set = SetupDiGetClassDevsW(&face.setupClass, nullptr, nullptr, 0);
  if (set == INVALID_HANDLE_VALUE) return false;
  const std::wstring prefix = std::wstring(L"ROOT\\") + face.deviceName + L"\\";
  bool removed = true;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    wchar_t id[512] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &info, id, 512, nullptr)) continue;
    if (_wcsnicmp(id, prefix.c_str(), prefix.size()) != 0) continue;
    if (!SetupDiCallClassInstaller(DIF_REMOVE, set, &info)) removed = false;
  }
  SetupDiDestroyDeviceInfoList(set);
  return removed;
}

// Installs the HID minidriver on the faces made with the face's IDs.
int InstallHidDriver(const std::wstring& folder, const Face& face) {
  const std::wstring inf = folder + L"\\KestinHid.inf";
  BOOL reboot = FALSE;
  return UpdateDriverForPlugAndPlayDevicesW(nullptr, face.matchedId.c_str(), inf.c_str(), INSTALLFLAG_FORCE, &reboot)
             ? 0
             : 3;
}

// Plugs the faces asked for: the audio face, the HID face, or both.
int Plug(bool withAudio, bool withHid, const std::wstring& folder) {
  HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  if (set == INVALID_HANDLE_VALUE) return 2;
  SP_DEVINFO_DATA audio{}, hid{};
  const bool audioMade = !withAudio || Make(set, kAudioFace, audio);
  const bool made = audioMade && (!withHid || Make(set, kHidFace, hid));
  // Half a device is none: the face made is taken away again.
  if (!made && audioMade && withAudio) SetupDiCallClassInstaller(DIF_REMOVE, set, &audio);
  SetupDiDestroyDeviceInfoList(set);
  if (!made) return 2;
  return withHid ? InstallHidDriver(folder, kHidFace) : 0;
}

// The HID face of each interface with short reports.
std::vector<Face> LengthFaces() {
  std::vector<Face> faces;
  for (const KestinHidLengths& lengths : kKestinHidLengths) {
    if (lengths.productId != KESTIN_HID_OWN_PID) faces.push_back(MakeFace(kHidClass, lengths.productId, L"03"));
  }
  return faces;
}

int PlugLengths(const std::wstring& folder) {
  HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  if (set == INVALID_HANDLE_VALUE) return 2;
  bool made = true;
  for (const Face& face : LengthFaces()) {
    SP_DEVINFO_DATA info{};
    made = made && Make(set, face, info);
  }
  SetupDiDestroyDeviceInfoList(set);
  if (!made) return 2;
  for (const Face& face : LengthFaces()) {
    if (const int installed = InstallHidDriver(folder, face)) return installed;
  }
  return 0;
}

int UnplugLengths() {
  bool removed = true;
  for (const Face& face : LengthFaces()) removed = Remove(face) && removed;
  return removed ? 0 : 4;
}

int Unplug() {
  // The HID interface goes first, as when the device is pulled: the control
  // panel follows the device by its HID interface.
  const bool hid = Remove(kHidFace);
  const bool audio = Remove(kAudioFace);
  return hid && audio ? 0 : 4;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && lstrcmpiW(argv[1], L"plug") == 0) return Plug(true, true, argv[2]);
  if (argc == 2 && lstrcmpiW(argv[1], L"plug-audio") == 0) return Plug(true, false, L"");
  if (argc == 3 && lstrcmpiW(argv[1], L"plug-hid") == 0) return Plug(false, true, argv[2]);
  if (argc == 2 && lstrcmpiW(argv[1], L"unplug") == 0) return Unplug();
  if (argc == 2 && lstrcmpiW(argv[1], L"unplug-hid") == 0) return Remove(kHidFace) ? 0 : 4;
  if (argc == 3 && lstrcmpiW(argv[1], L"plug-lengths") == 0) return PlugLengths(argv[2]);
  if (argc == 2 && lstrcmpiW(argv[1], L"unplug-lengths") == 0) return UnplugLengths();
  return 1;
}
