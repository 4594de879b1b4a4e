// Uninstaller stand-in: a program with its icon that records the command line
// it was started with under HKEY_CURRENT_USER "Software\Tollan", value
// "LastCommandLine", and its current folder, value "LastCurrentFolder". Started as the installed uninstaller (its path is the
// uninstall entry's UninstallString), it then removes what the installer
// installed: it ends the running control panel with the application-exit
// broadcast, stops and deletes the device service and the filter driver's
// service with their files in the system folder, deletes the registry values
// and keys the installer wrote, its shortcuts and the install folder. Its own
// file and the install folder go at the next restart (a running program
// cannot delete itself). The per-user folder and the update package stay.
// Started from anywhere else it removes nothing.
#include <windows.h>
#include <shlobj.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "config/AudioConfig.h"
#include "config/Wow64Helpers.h"
#include "standins/common/RecordCommandLine.h"

namespace {

const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NYX72xxAudioExt";
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring OwnPath() {
  wchar_t path[MAX_PATH] = {};
  return std::wstring(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
}

// True when the uninstall entry names this very program.
bool IsTheInstalledUninstaller(const std::wstring& self) {
  wchar_t text[MAX_PATH] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", RRF_RT_REG_SZ, nullptr, text, &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  return _wcsicmp(text, self.c_str()) == 0;
}

// Ends the running control panel the way the installer does, and waits for it
// (at most a minute). The broadcast reaches every program of ours, but a
// window that has not taken it within its second never gets it (Wine drops a
// sent message at its time-out): a control panel busy for that long would
// stay, and its files with it. So the control panel is also posted the
// message, which waits in its queue until it comes to it (one that took the
// broadcast is only asked to close again).
void EndControlPanel() {
  const UINT exitMessage = RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT");
  HWND panel = FindWindowW(L"TAudioMainForm", nullptr);
  DWORD processId = 0;
  if (panel != nullptr) GetWindowThreadProcessId(panel, &processId);
  HANDLE process = processId != 0 ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr;
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, exitMessage, 0, 0, SMTO_NORMAL, 1000, &result);
  if (process != nullptr) {
    PostMessageW(panel, exitMessage, 0, 0);
    WaitForSingleObject(process, 60000);
    CloseHandle(process);
  }
}

// Stops the service (waiting until it has stopped) and deletes it.
void RemoveService(SC_HANDLE manager, const wchar_t* name) {
  SC_HANDLE service = OpenServiceW(manager, name, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
  if (service == nullptr) return;
  SERVICE_STATUS status = {};
  if (ControlService(service, SERVICE_CONTROL_STOP, &status)) {
    for (int round = 0; round < 100 && QueryServiceStatus(service, &status) &&
                        status.dwCurrentState != SERVICE_STOPPED;
         ++round) {
      Sleep(100);
    }
  }
  DeleteService(service);
  CloseServiceHandle(service);
}

void DeleteValue(const wchar_t* keyPath, const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
  }
}

void DeleteKey(const std::wstring& keyPath) {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, keyPath.c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
}

std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
  return std::wstring(folder) + L"\\";
}

// Deletes programs\<folders...>\name.lnk, then the folders the install made
// for it, deepest first, each only when empty; the Programs folder itself
// (and every folder above the first one named) stays. Empty names are passed
// over, as the install made no folder for them.
void DeleteShortcut(const std::wstring& programs, std::initializer_list<std::wstring> folders,
                    const std::wstring& name) {
  std::vector<std::wstring> made;
  std::wstring path = programs;
  for (const std::wstring& folder : folders) {
    if (folder.empty()) continue;
    path += folder + L"\\";
    made.push_back(path);
  }
  DeleteFileW((path + name + L".lnk").c_str());
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
    if (!RemoveDirectoryW(folder->c_str())) break;
  }
}

// Removes the folder's contents and the folder; what cannot go now (this
// program) goes at the next restart.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE listing = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + L"\\");
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(path.c_str())) MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
      }
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
  }
  const std::wstring self = folder.substr(0, folder.size() - 1);
  if (!RemoveDirectoryW(self.c_str())) MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void Uninstall(const std::wstring& self) {
  ostrel::_APPLICATION_FOLDER_PATH paths;
  ReadAudioConfig(L"AudioConfig.cfg", self, &paths);
  EndControlPanel();

  if (SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {
    RemoveService(manager, L"Quillon");
    RemoveService(manager, L"Kestin");
    CloseServiceHandle(manager);
  }
  DeleteKey(L"SYSTEM\\CurrentControlSet\\Services\\Kestin");
  {
    void* redirection = nullptr;
    DisableWow64Redirection(&redirection);
    DeleteFileW((paths.NativeSystemFolder + L"Quillon.exe").c_str());
    DeleteFileW((paths.NativeSystemFolder + L"drivers\\Kestin.sys").c_str());
    RevertWow64Redirection(redirection);
  }

  DeleteValue(kRunKey, paths.APPFileName);
  for (const wchar_t* key : {L"SOFTWARE\\NYX 72xx Software", L"SOFTWARE\\NYX USB DeviceId Group",
                             L"SOFTWARE\\NYX HID DeviceId Group"}) {
    DeleteKey(key);
  }

  const std::wstring programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
  DeleteShortcut(programs, {paths.ShortcutFolderNameUp, paths.ShortcutFolderName}, paths.AppShortcutName);
  DeleteShortcut(programs, {paths.ShortcutFolderNameUp, paths.ShortcutFolderName}, paths.UninstallShortcutName);
  DeleteShortcut(programs, {paths.ShortcutFolderName}, paths.UserManualShortcutName);
  DeleteFileW((ShellFolder(CSIDL_DESKTOPDIRECTORY) + paths.AppShortcutName + L".lnk").c_str());

  RemoveTree(self.substr(0, self.rfind(L'\\') + 1));
  DeleteKey(kUninstallKey);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  bool recorded = RecordCommandLine(L"Software\\Tollan", L"LastCommandLine");
  wchar_t current[MAX_PATH] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  recorded = RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Tollan", L"LastCurrentFolder", REG_SZ, current,
                             (length + 1) * sizeof(wchar_t)) == ERROR_SUCCESS && recorded;
  const std::wstring self = OwnPath();
  if (IsTheInstalledUninstaller(self)) Uninstall(self);
  return recorded ? 0 : 1;
}
