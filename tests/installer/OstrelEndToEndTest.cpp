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
#include <tlhelp32.h>

#include <vector>

#include "InstallerTestSupport.h"
#include "installer/InstallerSystem.h"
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

  // The setup folder on the Windows drive: the installer and what ships beside it.
  const std::wstring setup = WindowsFolder().substr(0, 3) + L"setup\\";
  ASSERT_TRUE(FileExists(setup + L"Ostrel.exe")) << "no setup folder (scripts/install-prefix.sh)";

  calderctl::WizardRun run;
  run.setupFolder = setup;
  run.workingFolder = setup;  // as when the user starts it from its folder
  run.shotFolder = testsupport::ProgramFolder() + L"..\\screenshots\\";
  run.shotPrefix = L"end-to-end-";
  CreateDirectoryW(run.shotFolder.c_str(), nullptr);
  run.expectedPanel = calderctl::InstalledControlPanel(setup);
  const std::wstring folder = run.expectedPanel.substr(0, run.expectedPanel.rfind(L'\\') + 1);
  ASSERT_TRUE(StartsWithNoCase(folder, ShellFolder(CSIDL_PROGRAM_FILES))) << testsupport::Narrow(folder);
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

  // The exit broadcast ends it, as the uninstaller's would.
  HANDLE panel = OpenProcess(SYNCHRONIZE, FALSE, result.panelProcessId);
  ASSERT_NE(panel, nullptr);
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT"), 0, 0, SMTO_NORMAL, 100,
                      &answer);
  EXPECT_EQ(WaitForSingleObject(panel, 20000), WAIT_OBJECT_0) << "the control panel did not end";
  CloseHandle(panel);

  // The uninstaller of the uninstall entry removes what was installed; only
  // its own file and folder wait for the next restart.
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
}

}  // namespace
