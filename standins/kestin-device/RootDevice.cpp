// Plugs and unplugs the device stand-in. One device is two children of the
// stand-in bus (KestinBus.sys, a root device of its own):
// - its audio face, whose first hardware ID is the audio function's
//   (interface 0), which the device search looks for among the present
//   devices;
// - its vendor HID interface (interface 3), driven by the HID minidriver.
//   RootDevice.exe install-bus <folder of KestinBus.inf and the drivers>
//   RootDevice.exe remove-bus
//   RootDevice.exe plug [folder]
//   RootDevice.exe unplug
// install-bus makes the bus's root device, installs its driver and puts
// KestinBus.inf where Wine looks for the drivers of new devices (the
// children's); plug installs the bus first when it is not there and a folder
// is given. Every plug makes one more device with the same IDs (a second
// device when one is plugged already); unplug removes every device. The bus
// adds and removes its children at once, while Wine runs, and keeps them for
// Wine's next start. A face can also come and go on its own, as the HID
// interface of a device does that starts its audio function first:
//   RootDevice.exe plug-audio
//   RootDevice.exe plug-hid [folder]
//   RootDevice.exe unplug-hid
// The HID interfaces with short reports (the other product IDs of
// KestinHidLengths.h) are HID root devices of their own, one each, plugged
// and unplugged together and left alone by the commands above (Wine starts
// their driver at its next start):
//   RootDevice.exe plug-lengths <folder>
//   RootDevice.exe unplug-lengths
// Wine can be kept from hearing of the bus's changes until a release, which
// returns once it has followed them (the commands in between return at once):
//   RootDevice.exe hold
//   RootDevice.exe release
// At a Wine start, whether the drivers came up: the bus's children started,
// the HID interface of every device plugged listed, the HID interface of every
// root device with short reports listed, and the control device open (a
// minute at most):
//   RootDevice.exe check
// Exit code 0 done; 1 bad arguments; 2 the device could not be made; 3 the
// driver could not be installed on it; 4 it could not be removed; 5 the bus
// is not there; 6 the drivers did not come up.
#include <windows.h>
#include <setupapi.h>
#include <newdev.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "standins/kestin-device/KestinBusCommand.h"
#include "standins/kestin-device/KestinHidLengths.h"

namespace {

// A root device of a setup class with its hardware IDs (a list of strings,
// each ended by a null, the list by a second null).
struct Face {
  GUID setupClass;
  std::wstring deviceName;   // its root devices are "ROOT\<name>\<number>"
  std::wstring hardwareIds;  // the nulls included
  std::wstring matchedId;    // the ID that the INF names
};

const GUID kMediaClass = {0x4d36e96c, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
const GUID kHidClass = {0x745a17a0, 0x74d3, 0x11d0, {0xb6, 0xfe, 0x00, 0xa0, 0xc9, 0x0f, 0x57, 0xda}};
const GUID kSystemClass = {0x4d36e97d, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// The root device of interface mi of the device with the product ID.
Face MakeFace(const GUID& setupClass, unsigned productId, const wchar_t* mi) {
  wchar_t name[64];
  swprintf(name, 64, L"VID_1D6F&PID_%04X&MI_%ls", productId, mi);
  wchar_t full[80];
  swprintf(full, 80, L"USB\\VID_1D6F&PID_%04X&REV_0100&MI_%ls", productId, mi);
  const std::wstring matched = std::wstring(L"USB\\") + name;
  return Face{setupClass, name, std::wstring(full) + L'\0' + matched + L'\0' + L'\0', matched};
}

const Face kBus = {kSystemClass, L"KestinBus", std::wstring(L"ROOT\\KestinBus") + L'\0' + L'\0', L"ROOT\\KestinBus"};
// The faces that were root devices of their own before the bus: taken away
// when the bus is installed.
const Face kOldRootFaces[] = {MakeFace(kMediaClass, KESTIN_HID_OWN_PID, L"00"),
                              MakeFace(kHidClass, KESTIN_HID_OWN_PID, L"03")};

// Makes one more root device of the face in the caller's list. Wine's driver
// host was seen not to start a root device again under an instance ID it has
// already started and removed in the same session, so every one takes an ID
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

// Calls act(set, info) on every root device of the face; false when the list
// cannot be read or act fails on one of them.
template <typename Act>
bool EachRootDevice(const Face& face, Act act) {
  HDEVINFO set = SetupDiGetClassDevsW(&face.setupClass, nullptr, nullptr, 0);
  if (set == INVALID_HANDLE_VALUE) return false;
  const std::wstring prefix = std::wstring(L"ROOT\\") + face.deviceName + L"\\";
  bool done = true;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    wchar_t id[512] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &info, id, 512, nullptr)) continue;
    if (_wcsnicmp(id, prefix.c_str(), prefix.size()) != 0) continue;
    if (!act(set, info)) done = false;
  }
  SetupDiDestroyDeviceInfoList(set);
  return done;
}

// Removes every root device of the face; false when one stays.
bool Remove(const Face& face) {
  return EachRootDevice(face, [](HDEVINFO set, SP_DEVINFO_DATA& info) {
    return SetupDiCallClassInstaller(DIF_REMOVE, set, &info) != FALSE;
  });
}

// Whether a root device of the face exists.
bool Exists(const Face& face) {
  bool found = false;
  EachRootDevice(face, [&found](HDEVINFO, SP_DEVINFO_DATA&) { return found = true; });
  return found;
}

// Installs the driver of the INF in the folder on the root devices made with
// the face's IDs.
int InstallDriver(const std::wstring& folder, const wchar_t* infName, const Face& face) {
  const std::wstring inf = folder + L"\\" + infName;
  BOOL reboot = FALSE;
  return UpdateDriverForPlugAndPlayDevicesW(nullptr, face.matchedId.c_str(), inf.c_str(), INSTALLFLAG_FORCE, &reboot)
             ? 0
             : 3;
}

// Takes the copies of the bus's INF out of the INF folder.
void RemoveBusInfCopies() {
  wchar_t windows[MAX_PATH];
  if (GetWindowsDirectoryW(windows, MAX_PATH) == 0) return;
  const std::wstring folder = std::wstring(windows) + L"\\inf\\";
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"oem*.inf").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> copies;
  do {
    wchar_t model[128] = {};
    GetPrivateProfileStringW(L"Models.NTamd64", L"Bus", L"", model, 128, (folder + found.cFileName).c_str());
    if (_wcsicmp(model, L"BusInstall,ROOT\\KestinBus") == 0) copies.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  for (const std::wstring& name : copies) SetupUninstallOEMInfW(name.c_str(), SUOI_FORCEDELETE, nullptr);
}

int RemoveBus() {
  for (const Face& face : kOldRootFaces) Remove(face);
  const bool removed = Remove(kBus);
  RemoveBusInfCopies();
  return removed ? 0 : 4;
}

// The bus's root device with its driver, and its INF where Wine finds the
// drivers of the bus's children.
int InstallBus(const std::wstring& folder) {
  for (const Face& face : kOldRootFaces) Remove(face);
  RemoveBusInfCopies();
  const std::wstring inf = folder + L"\\KestinBus.inf";
  if (!SetupCopyOEMInfW(inf.c_str(), nullptr, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr)) return 3;
  if (!Exists(kBus)) {
    HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    if (set == INVALID_HANDLE_VALUE) return 2;
    SP_DEVINFO_DATA info{};
    const bool made = Make(set, kBus, info);
    SetupDiDestroyDeviceInfoList(set);
    if (!made) return 2;
  }
  return InstallDriver(folder, L"KestinBus.inf", kBus);
}

// The bus's own device; waits a while for the bus to start (at a Wine
// start it comes up with the other devices). INVALID_HANDLE_VALUE when it does
// not come.
HANDLE OpenBus(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    HANDLE bus = CreateFileW(KESTIN_BUS_LINK, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (bus != INVALID_HANDLE_VALUE || GetTickCount() - start >= timeoutMs) return bus;
    Sleep(50);
  }
}

// The present HID interfaces of the product ID (vendor 1D6F).
int ListedHidInterfaces(unsigned productId = KESTIN_HID_OWN_PID) {
  const GUID hid = {0x4d1e55b2, 0xf16f, 0x11cf, {0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  HDEVINFO set = SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  SP_DEVICE_INTERFACE_DATA item{};
  item.cbSize = sizeof item;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hid, i, &item); ++i) {
    union {
      SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
      wchar_t room[512];
    } buffer{};
    buffer.detail.cbSize = sizeof buffer.detail;
    if (!SetupDiGetDeviceInterfaceDetailW(set, &item, &buffer.detail, sizeof buffer, nullptr, nullptr)) continue;
    wchar_t own[32];
    swprintf(own, 32, L"vid_1d6f&pid_%04x&", productId);
    std::wstring path = buffer.detail.DevicePath;
    for (wchar_t& c : path) c = towlower(c);
    count += path.find(own) != std::wstring::npos;
  }
  SetupDiDestroyDeviceInfoList(set);
  return count;
}

// Sends one command to the bus; the folder, when given, installs the bus
// first where it is not there. A plug or unplug ends when Wine has started
// the new faces and removed the ones gone (a removed face's interfaces are
// gone then), and a HID face plugged shows its HID interface (the HID class
// driver's own device carries it, started a moment after the face), or fails
// after a minute (a limit far above a loaded machine's few seconds).
constexpr DWORD kWaitLimitMs = 60000;

int BusCommand(uint32_t op, uint32_t faces, const std::wstring& folder) {
  HANDLE bus = OpenBus(folder.empty() || Exists(kBus) ? kWaitLimitMs : 0);
  if (bus == INVALID_HANDLE_VALUE && !folder.empty()) {
    if (const int installed = InstallBus(folder)) {
      const DWORD error = GetLastError();
      std::fwprintf(stderr, L"RootDevice: the bus did not open and installing it failed (%d, error %lu; %ls)\n",
                    installed, error, Exists(kBus) ? L"its root device is listed now" : L"no root device of it");
      return installed;
    }
    bus = OpenBus(kWaitLimitMs);
  }
  if (bus == INVALID_HANDLE_VALUE) {
    std::fwprintf(stderr, L"RootDevice: the bus does not open\n");
    return 5;
  }
  auto send = [bus](uint32_t sentOp, uint32_t sentFaces, KestinBusState& state) {
    KestinBusCommand command{sentOp, sentFaces};
    DWORD returned = 0;
    return DeviceIoControl(bus, KESTIN_BUS_IOCTL, &command, sizeof command, &state, sizeof state, &returned,
                           nullptr) &&
           returned == sizeof state;
  };
  KestinBusState state{};
  bool done = send(op, faces, state);
  auto ready = [&] {
    if (state.held) return true;
    if (!state.settled) return false;
    if (op != kBusPlug || (faces & KESTIN_BUS_HID) == 0) return true;
    int hidFaces = 0;
    for (uint32_t plugged : state.faces) hidFaces += (plugged & KESTIN_BUS_HID) != 0;
    return ListedHidInterfaces() >= hidFaces;
  };
  for (const DWORD start = GetTickCount(); done && !ready() && GetTickCount() - start < kWaitLimitMs;) {
    Sleep(10);
    done = send(kBusQuery, 0, state);
  }
  CloseHandle(bus);
  if (done && ready()) return 0;
  std::fwprintf(stderr, L"RootDevice: %ls\n",
                !done             ? L"the bus refused the command"
                : !state.settled ? L"Wine did not start or remove the bus's children within a minute"
                                 : L"the HID interface plugged is not listed after a minute");
  return op == kBusPlug ? 2 : 4;
}

// Waits until the bus's children have started, every HID face plugged shows
// its HID interface, every interface with short reports whose root device is
// there is listed, and the control device opens (which it does while the
// model's device is plugged): 0, or 5 without the bus, 6 when the rest does not
// come within a minute.
int Check() {
  const DWORD limitMs = kWaitLimitMs;
  const DWORD start = GetTickCount();
  HANDLE bus = OpenBus(limitMs);
  if (bus == INVALID_HANDLE_VALUE) {
    std::fwprintf(stderr, L"RootDevice: the bus did not open within %lu s (error %lu; %ls)\n", limitMs / 1000,
                  GetLastError(), Exists(kBus) ? L"its root device is listed" : L"no root device of it");
    return 5;
  }
  // The interfaces with short reports plugged: their root devices are there
  // from the start of Wine, their HID interfaces once Wine has started them.
  std::vector<unsigned> lengthIds;
  for (const KestinHidLengths& lengths : kKestinHidLengths) {
    if (lengths.productId != KESTIN_HID_OWN_PID && Exists(MakeFace(kHidClass, lengths.productId, L"03")))
      lengthIds.push_back(lengths.productId);
  }
  bool up = false;
  KestinBusState state{};
  int hidFaces = 0, listed = 0, lengthsListed = 0;
  bool opens = false;
  for (;;) {
    KestinBusCommand command{kBusQuery, 0};
    DWORD returned = 0;
    if (!DeviceIoControl(bus, KESTIN_BUS_IOCTL, &command, sizeof command, &state, sizeof state, &returned, nullptr) ||
        returned != sizeof state) {
      std::fwprintf(stderr, L"RootDevice: the bus does not answer\n");
      break;
    }
    hidFaces = 0;
    for (uint32_t plugged : state.faces) hidFaces += (plugged & KESTIN_BUS_HID) != 0;
    listed = ListedHidInterfaces();
    lengthsListed = 0;
    for (unsigned productId : lengthIds) lengthsListed += ListedHidInterfaces(productId) > 0;
    HANDLE control = CreateFileW(L"\\\\.\\Class#KestinLink&1D6F&72A4", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    opens = control != INVALID_HANDLE_VALUE;
    if (opens) CloseHandle(control);
    up = state.settled && listed >= hidFaces && lengthsListed == static_cast<int>(lengthIds.size()) &&
         (opens || hidFaces == 0);
    if (up || GetTickCount() - start >= limitMs) break;
    Sleep(50);
  }
  CloseHandle(bus);
  if (!up) {
    std::fwprintf(stderr,
                  L"RootDevice: the bus's children %ls, %d of %d HID interfaces listed, %d of %d interfaces with "
                  L"short reports listed, the control device %ls\n",
                  state.settled ? L"started" : L"not all started", listed, hidFaces, lengthsListed,
                  static_cast<int>(lengthIds.size()), opens ? L"opens" : L"does not open");
  }
  return up ? 0 : 6;
}

// The root device of each interface with short reports.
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
    if (const int installed = InstallDriver(folder, L"KestinHid.inf", face)) return installed;
  }
  return 0;
}

int UnplugLengths() {
  bool removed = true;
  for (const Face& face : LengthFaces()) removed = Remove(face) && removed;
  return removed ? 0 : 4;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc >= 2 ? argv[1] : L"";
  const std::wstring folder = argc == 3 ? argv[2] : L"";
  auto is = [&](const wchar_t* name, bool takesFolder, bool needsFolder) {
    return _wcsicmp(command.c_str(), name) == 0 &&
           (argc == 2 ? !needsFolder : argc == 3 && takesFolder);
  };
  if (is(L"install-bus", true, true)) return InstallBus(folder);
  if (is(L"remove-bus", false, false)) return RemoveBus();
  if (is(L"plug", true, false)) return BusCommand(kBusPlug, KESTIN_BUS_AUDIO | KESTIN_BUS_HID, folder);
  if (is(L"plug-audio", false, false)) return BusCommand(kBusPlug, KESTIN_BUS_AUDIO, L"");
  if (is(L"plug-hid", true, false)) return BusCommand(kBusPlug, KESTIN_BUS_HID, folder);
  // The HID interface goes first, as when the device is pulled: the control
  // panel follows the device by its HID interface.
  if (is(L"unplug", false, false)) {
    const int hid = BusCommand(kBusUnplug, KESTIN_BUS_HID, L"");
    const int audio = BusCommand(kBusUnplug, KESTIN_BUS_AUDIO, L"");
    return hid != 0 ? hid : audio;
  }
  if (is(L"unplug-hid", false, false)) return BusCommand(kBusUnplug, KESTIN_BUS_HID, L"");
  if (is(L"check", false, false)) return Check();
  if (is(L"hold", false, false)) return BusCommand(kBusHold, 0, L"");
  if (is(L"release", false, false)) return BusCommand(kBusRelease, 0, L"");
  if (is(L"plug-lengths", true, true)) return PlugLengths(folder);
  if (is(L"unplug-lengths", false, false)) return UnplugLengths();
  return 1;
}
