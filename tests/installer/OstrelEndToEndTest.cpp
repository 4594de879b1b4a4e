// The installer as a new user meets it, end to end. The prefix is made fresh
// with the device stand-in drivers and one device plugged, and the setup folder
// C:\setup (this suite's CTest fixture, scripts/install-prefix.sh, in
// build/install-prefix, as for run.sh --install); the wizard is clicked through by the run script's own
// driver (tools/calderctl/WizardDriver.h), which starts the installer with no
// project variable and no build folder on its search path. The control panel
// that Finish starts must come up from its install folder with the device
// active through its own Win32 routes, loading nothing from outside the
// install folder and Windows. Then the uninstaller removes what was installed.
// Screenshots: build/screenshots/end-to-end-*.png.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <setupapi.h>
#include <tlhelp32.h>

#include <cwctype>

#include <map>
#include <vector>

#include "InstallerTestSupport.h"
#include "config/AudioConfig.h"
#include "installer/InstallerSystem.h"
#include "tools/calderctl/ProcessWatch.h"
#include "tools/calderctl/WizardDriver.h"

namespace {

using installertest::FileExists;
using installertest::FolderExists;
using installertest::ReadValue;

const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NYX72xxAudioExt";
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring WindowsFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetWindowsDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\";
}

std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
  return std::wstring(folder) + L"\\";
}

std::vector<std::wstring> ProcessModules(DWORD processId) {
  std::vector<std::wstring> modules;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return modules;
  MODULEENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
    modules.push_back(entry.szExePath);
  }
  CloseHandle(snapshot);
  return modules;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && _wcsnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// ---------------------------------------------------------------- the machine before and after

// Everything of the registry below a root key, one entry per key ("<path>\\")
// and per value ("<path>\\|<name>" = type and bytes), read in the 64-bit
// view, which holds the 32-bit one as its Wow6432Node key.
void ReadRegistryTree(HKEY key, const std::wstring& path, std::map<std::wstring, std::wstring>& entries) {
  entries[path] = L"";
  std::vector<BYTE> data(64 * 1024);
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD nameLength = 16384, type = 0, size = static_cast<DWORD>(data.size());
    const LONG read = RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &size);
    if (read == ERROR_MORE_DATA) {  // a value over the buffer: its type and size stand for it
      entries[path + L"|" + std::wstring(name, nameLength)] = std::to_wstring(type) + L":" + std::to_wstring(size);
      continue;
    }
    if (read != ERROR_SUCCESS) break;
    std::wstring text = std::to_wstring(type) + L":";
    text.append(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    if (size % sizeof(wchar_t) != 0) text += static_cast<wchar_t>(data[size - 1] | 0x100);
    entries[path + L"|" + std::wstring(name, nameLength)] = text;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD nameLength = 256;
    const LONG read = RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
    if (read != ERROR_SUCCESS) break;
    // A link key is read as itself (its target is read where it lies).
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, name, REG_OPTION_OPEN_LINK, KEY_READ | KEY_WOW64_64KEY, &sub) == ERROR_SUCCESS) {
      ReadRegistryTree(sub, path + name + L"\\", entries);
      RegCloseKey(sub);
    }
  }
}

// The files and folders under a folder, one entry each ("<path>" = size, "" for a folder).
void ReadFolderTree(const std::wstring& folder, const std::wstring& label,
                    std::map<std::wstring, std::wstring>& entries) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      entries[label + name + L"\\"] = L"";
      ReadFolderTree(folder + name + L"\\", label + name + L"\\", entries);
    } else {
      entries[label + name] = std::to_wstring(entry.nFileSizeLow);
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

std::map<std::wstring, std::wstring> ReadMachine(const std::wstring& installFolder) {
  std::map<std::wstring, std::wstring> entries;
  for (const auto& root : {std::make_pair(HKEY_LOCAL_MACHINE, L"HKLM\\"), std::make_pair(HKEY_CURRENT_USER, L"HKCU\\")}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root.first, nullptr, 0, KEY_READ | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
      ReadRegistryTree(key, root.second, entries);
      RegCloseKey(key);
    }
  }
  // The install's folders: where the program, the menu, the desktop, the
  // system's files and the per-user files go.
  const std::wstring programFiles = installFolder.substr(0, installFolder.rfind(L'\\', installFolder.size() - 2) + 1);
  ReadFolderTree(programFiles, L"<program files>\\", entries);
  ReadFolderTree(ShellFolder(CSIDL_COMMON_PROGRAMS), L"<programs>\\", entries);
  ReadFolderTree(ShellFolder(CSIDL_DESKTOPDIRECTORY), L"<desktop>\\", entries);
  ReadFolderTree(ShellFolder(CSIDL_APPDATA), L"<appdata>\\", entries);
  {
    installertest::RedirectionOff off;
    ReadFolderTree(installertest::SystemFolder(), L"<system>\\", entries);
  }
  wchar_t wow64[MAX_PATH] = {};
  if (GetSystemWow64DirectoryW(wow64, MAX_PATH) != 0) {
    ReadFolderTree(std::wstring(wow64) + L"\\", L"<system wow64>\\", entries);
  }
  return entries;
}

bool Matches(const std::wstring& entry, const std::wstring& pattern) {
  // "*" at the end of a pattern stands for any rest.
  if (!pattern.empty() && pattern.back() == L'*') return StartsWithNoCase(entry, pattern.substr(0, pattern.size() - 1));
  return _wcsicmp(entry.c_str(), pattern.c_str()) == 0;
}

// What changed from before to after, one line each ("+" added, "-" removed,
// "~" changed), leaving out the entries the patterns name.
std::vector<std::wstring> Differences(const std::map<std::wstring, std::wstring>& before,
                                      const std::map<std::wstring, std::wstring>& after,
                                      const std::vector<std::wstring>& allowed) {
  std::vector<std::wstring> lines;
  auto isAllowed = [&](const std::wstring& entry) {
    for (const std::wstring& pattern : allowed) {
      if (Matches(entry, pattern)) return true;
    }
    return false;
  };
  for (const auto& [entry, value] : after) {
    const auto old = before.find(entry);
    if (old == before.end()) {
      if (!isAllowed(entry)) lines.push_back(L"+ " + entry);
    } else if (old->second != value && !isAllowed(entry)) {
      lines.push_back(L"~ " + entry);
    }
  }
  for (const auto& [entry, value] : before) {
    if (after.find(entry) == after.end() && !isAllowed(entry)) lines.push_back(L"- " + entry);
  }
  return lines;
}

// Whether the device's HID interface is listed and opens: the drivers' Wine
// start brings it up a while after the control device, and the control panel
// finds the device only once it is there.
bool DeviceHidInterfaceOpens() {
  static const GUID kHidInterface = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  HDEVINFO set = SetupDiGetClassDevsW(&kHidInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return false;
  bool opens = false;
  SP_DEVICE_INTERFACE_DATA data = {};
  data.cbSize = sizeof(data);
  for (DWORD i = 0; !opens && SetupDiEnumDeviceInterfaces(set, nullptr, &kHidInterface, i, &data); ++i) {
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    std::vector<unsigned char> buffer(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr)) continue;
    std::wstring path = detail->DevicePath;
    for (wchar_t& c : path) c = static_cast<wchar_t>(std::towlower(c));
    if (path.find(L"vid_1d6f&pid_72a4") == std::wstring::npos) continue;
    HANDLE device = CreateFileW(detail->DevicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (device != INVALID_HANDLE_VALUE) {
      CloseHandle(device);
      opens = true;
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return opens;
}

bool ServiceExists(const wchar_t* name) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return false;
  SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_STATUS);
  if (service != nullptr) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return service != nullptr;
}

TEST(OstrelEndToEnd, InstalledControlPanelRunsOnItsOwnAndTheUninstallerRemovesIt) {
  // The device stand-in drivers run and a device is plugged.
  HANDLE control = CreateFileW(L"\\\\.\\Class#KestinLink&1D6F&72A4", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(control, INVALID_HANDLE_VALUE) << "the device stand-in drivers are not installed in this prefix "
                                              "(scripts/drivers.sh install, this suite's fixture)";
  CloseHandle(control);
  const ULONGLONG deviceWait = GetTickCount64();
  while (!DeviceHidInterfaceOpens() && GetTickCount64() - deviceWait < 120000) Sleep(100);
  ASSERT_TRUE(DeviceHidInterfaceOpens()) << "the device's HID interface did not come up within two minutes";

  // The setup folder on the Windows drive: the installer and what ships beside
  // it. The user's download is a copy of it, which the test deletes later; the
  // fixture's folder stays as made, so that the test runs again on the same machine.
  const std::wstring drive = WindowsFolder().substr(0, 3);
  ASSERT_TRUE(FileExists(drive + L"setup\\Ostrel.exe")) << "no setup folder (scripts/install-prefix.sh)";
  const std::wstring setup = drive + L"download\\";
  installertest::RemoveTree(setup);
  installertest::CopyTree(drive + L"setup", drive + L"download");
  ASSERT_TRUE(FileExists(setup + L"Ostrel.exe")) << testsupport::Narrow(setup);

  calderctl::WizardRun run;
  run.setupFolder = setup;
  run.workingFolder = setup;  // as when the user starts it from its folder
  run.shotFolder = installertest::ShippedFolder() + L"..\\screenshots\\";
  run.shotPrefix = L"end-to-end-";
  CreateDirectoryW(run.shotFolder.c_str(), nullptr);
  run.expectedPanel = calderctl::InstalledControlPanel(setup);
  const std::wstring folder = run.expectedPanel.substr(0, run.expectedPanel.rfind(L'\\') + 1);
  ASSERT_TRUE(StartsWithNoCase(folder, ShellFolder(CSIDL_PROGRAM_FILES))) << testsupport::Narrow(folder);
  // What the test starts runs from the install folder or the download (the
  // installer, the control panels, the uninstaller): it ends with the test,
  // however the test ends.
  const installertest::ProgramsEnded programsEnded({folder, setup});
  // Wine writes its display's keys when the session's first window is made:
  // made here first, so that the comparison starts from a running desktop.
  DestroyWindow(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  const std::map<std::wstring, std::wstring> before = ReadMachine(folder);
  const calderctl::WizardResult result = calderctl::RunWizard(run);
  ASSERT_EQ(result.failure, L"") << testsupport::Narrow(result.failure);
  EXPECT_EQ(result.boxes, L"") << testsupport::Narrow(result.boxes);

  // Everything the control panel loaded comes from its install folder or Windows.
  const std::vector<std::wstring> modules = ProcessModules(result.panelProcessId);
  ASSERT_FALSE(modules.empty());
  bool sdkFromInstallFolder = false;
  for (const std::wstring& module : modules) {
    EXPECT_TRUE(StartsWithNoCase(module, folder) || StartsWithNoCase(module, WindowsFolder()))
        << testsupport::Narrow(module);
    sdkFromInstallFolder = sdkFromInstallFolder || _wcsicmp(module.c_str(), (folder + L"DLLQX_UsbAudio72xx_x32.dll").c_str()) == 0;
  }
  EXPECT_TRUE(sdkFromInstallFolder);

  // The exit message ends it, as the uninstaller's would.
  auto endControlPanel = [](DWORD processId) {
    HANDLE panel = OpenProcess(SYNCHRONIZE, FALSE, processId);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(installertest::SendRegisteredMessage(installertest::TopLevelWindow(processId, L"TAudioMainForm"),
                                                     L"WM_NYX72xxAPP_EXIT"));
    EXPECT_EQ(WaitForSingleObject(panel, 60000), WAIT_OBJECT_0) << "the control panel did not end";
    CloseHandle(panel);
  };
  endControlPanel(result.panelProcessId);

  // The user's next start, from the Start menu, with the setup folder gone
  // (the download deleted): the control panel still comes up with the device.
  installertest::RemoveTree(setup);
  ASSERT_FALSE(FolderExists(setup));
  ostrel::_APPLICATION_FOLDER_PATH paths;
  ReadAudioConfig(L"AudioConfig.cfg", folder + L"Tollan.exe", &paths);
  const std::wstring menuLink = ShellFolder(CSIDL_COMMON_PROGRAMS) + paths.ShortcutFolderNameUp + L"\\" +
                                paths.ShortcutFolderName + L"\\" + paths.AppShortcutName + L".lnk";
  ASSERT_TRUE(FileExists(menuLink)) << testsupport::Narrow(menuLink);
  calderctl::WizardRun fromMenu = run;
  fromMenu.shotPrefix = L"end-to-end-menu-";
  const calderctl::WizardResult started = calderctl::StartFromShortcut(menuLink, fromMenu);
  ASSERT_EQ(started.failure, L"") << testsupport::Narrow(started.failure);
  for (const std::wstring& module : ProcessModules(started.panelProcessId)) {
    EXPECT_TRUE(StartsWithNoCase(module, folder) || StartsWithNoCase(module, WindowsFolder()))
        << testsupport::Narrow(module);
  }
  // The user leaves it in the tray (its window's minimise sends it there)
  // and uninstalls while it runs.
  HANDLE panel = OpenProcess(SYNCHRONIZE, FALSE, started.panelProcessId);
  ASSERT_NE(panel, nullptr);
  HWND main = calderctl::ProcessWindow(started.panelProcessId, L"TAudioMainForm");
  ASSERT_NE(main, nullptr);
  PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_NE(calderctl::WaitForWindow([&] { return IsWindowVisible(main) ? nullptr : main; }, 60), nullptr)
      << "the control panel did not go to the tray";

  // The uninstaller of the uninstall entry ends the control panel and removes
  // what was installed; only its own file and folder wait for the next restart.
  const REGSAM view = installertest::kInstallerView;
  const std::wstring uninstaller = ReadValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", view).Text();
  ASSERT_EQ(uninstaller, folder + L"Tollan.exe");
  ASSERT_TRUE(ServiceExists(L"Quillon"));
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  std::wstring commandLine = L"\"" + uninstaller + L"\"";
  ASSERT_TRUE(CreateProcessW(uninstaller.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             WindowsFolder().c_str(), &startup, &process));
  CloseHandle(process.hThread);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0) << "the uninstaller did not end";
  CloseHandle(process.hProcess);
  const bool panelEnded = WaitForSingleObject(panel, 0) == WAIT_OBJECT_0;
  EXPECT_TRUE(panelEnded) << "the control panel still runs after the uninstall";
  if (!panelEnded) {
    endControlPanel(started.panelProcessId);
  }
  CloseHandle(panel);

  for (const wchar_t* file : {L"Calder.exe", L"DLLQX_UsbAudio72xx_x32.dll", L"VirtualDevice72xx.dll",
                              L"AudioConfig.cfg", L"Skin\\SkinSetting.ini", L"Plugin\\Brisca\\Brisca.exe"}) {
    EXPECT_FALSE(FileExists(folder + file)) << testsupport::Narrow(file);
  }
  EXPECT_FALSE(FolderExists(folder + L"Skin"));
  {
    installertest::RedirectionOff off;
    EXPECT_FALSE(FileExists(installertest::SystemFolder() + L"drivers\\Kestin.sys"));
    EXPECT_FALSE(FileExists(installertest::SystemFolder() + L"Quillon.exe"));
  }
  EXPECT_FALSE(ServiceExists(L"Quillon"));
  EXPECT_FALSE(installertest::KeyExists(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\Kestin"));
  EXPECT_FALSE(installertest::KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view));
  EXPECT_FALSE(installertest::KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software", view));
  EXPECT_FALSE(installertest::KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX USB DeviceId Group", view));
  EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kRunKey, L"Calder", view).found);
  const std::wstring programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
  EXPECT_FALSE(FolderExists(programs + L"Velmora"));
  EXPECT_FALSE(FolderExists(programs + L"72xx Audio"));
  EXPECT_FALSE(FileExists(ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"72xx Audio Control Panel.lnk"));
  // What could not go while it ran is listed for the restart.
  const std::wstring pending =
      ReadValue(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                L"PendingFileRenameOperations")
          .Text();
  if (FileExists(uninstaller)) {
    EXPECT_NE(pending.find(L"Tollan.exe"), std::wstring::npos);
  }
  // The control panel was gone before its files: none of them waits.
  EXPECT_EQ(pending.find(folder + L"Calder.exe"), std::wstring::npos);

  // The machine as it was before the install, but for what stays by design
  // (the README's list) and what Wine and the test's own helpers change.
  const std::wstring systemFolder = installertest::kInstallerIs32Bit ? L"<system wow64>\\" : L"<system>\\";
  const std::wstring programFiles = folder.substr(0, folder.rfind(L'\\', folder.size() - 2) + 1);
  const std::wstring installFolderName = folder.substr(programFiles.size());
  const std::vector<std::wstring> allowed = {
      // Leftovers the README names: the per-user folder (the control panel's
      // configuration and profiles),
      L"<appdata>\\" + installFolderName + L"*",
      // the update package in the system folder,
      systemFolder + L"Windows6.1-KB3033929-x64.msu",
      // and the uninstaller's own file and folder, which go at the next
      // restart (listed there for it).
      L"<program files>\\" + installFolderName,
      L"<program files>\\" + installFolderName + L"Tollan.exe",
      L"HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\|PendingFileRenameOperations",
      // Not the install's: the stand-in uninstaller's record of its start (a
      // test helper of its own), the service manager's count of service
      // starts, the display adapter's class key, which Wine's display driver
      // writes again as it likes, and Wine's own scratch copy of the user's
      // desktop and mouse settings.
      L"HKCU\\Software\\Tollan\\*",
      L"HKCU\\Software\\Wine\\Temporary System Parameters\\*",
      L"HKLM\\System\\CurrentControlSet\\Control\\ServiceCurrent\\|",
      L"HKLM\\System\\CurrentControlSet\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}\\*",
      // Wine's record of the monitor (its state and work area), which its
      // display driver writes again as it likes too: it changed with the
      // control panel left in the tray during the uninstall.
      L"HKLM\\System\\CurrentControlSet\\Enum\\DISPLAY\\*",
  };
  const std::vector<std::wstring> left = Differences(before, ReadMachine(folder), allowed);
  std::wstring listing;
  for (const std::wstring& line : left) listing += line + L"\n";
  EXPECT_TRUE(left.empty()) << "changed by the install and the uninstall:\n" << testsupport::Narrow(listing);
}

}  // namespace
