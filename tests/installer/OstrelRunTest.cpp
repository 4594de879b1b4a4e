// The built installer, Ostrel.exe, run from a setup folder and driven from
// outside as a user would (the run script's wizard driver): Next, the tip box
// answered, Next again, the restart declined, Finish. Then everything it
// installed is checked, and the control panel that Finish started is seen
// running from the install folder with the virtual device active until the
// exit broadcast ends it. A screenshot of the desktop is saved for each wizard
// page under build/screenshots/.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "InstallerTestSupport.h"
#include "config/ProfileIni.h"
#include "installer/InstallerSystem.h"
#include "tools/calderctl/ProcessWatch.h"
#include "tools/calderctl/WizardDriver.h"

namespace {

using calderctl::BoxText;
using calderctl::ChildWithText;
using calderctl::ProcessWindow;
using calderctl::WaitForWindow;
using installertest::ReadValue;

const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NYX72xxAudioExt";
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
  return std::wstring(folder) + L"\\";
}

class OstrelRun : public installertest::WizardFixture {};

TEST_F(OstrelRun, InstallsTheWholeSystemAndTheInstalledControlPanelStarts) {
  // The setup folder: the installer and the files that ship beside it.
  testsupport::TempFolder setup(L"setup");
  const std::wstring out = installertest::ShippedFolder();
  for (const wchar_t* file : {L"Ostrel.exe", L"AudioConfig.cfg", L"Calder.ico", L"bee.wav",
                              L"DLLQX_UsbAudio72xx_x32.dll", L"VirtualDevice72xx.dll", L"InstallBackground.png"}) {
    ASSERT_TRUE(CopyOneFile(out + file, setup / file)) << testsupport::Narrow(file);
  }
  for (const wchar_t* folder : {L"Language\\", L"Skin\\", L"Plugin\\", L"Manual\\"}) {
    CopyFolderTree(out + folder, setup.Path() + folder);
  }
  // The update package opens with the test's handler; the control panel
  // (started by Finish, inheriting this environment) uses the virtual device.
  const std::wstring handler = installertest::InstallerFolder() + L"MsuHandler.exe";
  RegSetValueW(HKEY_CLASSES_ROOT, L".msu", REG_SZ, L"CalderTest.msu", 0);
  RegSetValueW(HKEY_CLASSES_ROOT, L"CalderTest.msu\\shell\\open\\command", REG_SZ,
               (L"\"" + handler + L"\" \"%1\"").c_str(), 0);
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  // Clicked through by the run script's driver; the wizard's pages and the
  // control panel are saved as build/screenshots/installer-*.png.
  calderctl::WizardRun run;
  run.setupFolder = setup.Path();
  run.workingFolder = setup.Path();
  run.cleanEnvironment = false;
  run.shotFolder = installertest::ShippedFolder() + L"..\\screenshots\\";
  CreateDirectoryW(run.shotFolder.c_str(), nullptr);
  run.expectedPanel = calderctl::InstalledControlPanel(setup.Path());
  const calderctl::WizardResult result = calderctl::RunWizard(run);
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", nullptr);
  ASSERT_EQ(result.failure, L"") << testsupport::Narrow(result.failure);
  EXPECT_NE(result.tip.find(L"antivirus"), std::wstring::npos) << testsupport::Narrow(result.tip);
  EXPECT_EQ(result.boxes, L"");
  // The update ran, so the restart was offered first.
  EXPECT_TRUE(result.restartOffered);

  // What was installed.
  std::wstring programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
  const std::wstring folder = programFiles + L"Velmora 72xx Audio\\";
  const std::wstring calder = folder + L"Calder.exe";
  for (const std::wstring& file :
       {calder, folder + L"Tollan.exe", folder + L"AudioConfig.cfg", folder + L"Calder.ico", folder + L"bee.wav",
        folder + L"DLLQX_UsbAudio72xx_x32.dll", folder + L"Skin\\SkinSetting.ini",
        folder + L"Language\\English\\Language.ini", folder + L"Plugin\\Brisca\\Brisca.exe",
        folder + L"Plugin\\BriscaSound\\BriscaSound.exe"}) {
    EXPECT_TRUE(FileExists(file)) << testsupport::Narrow(file);
  }
  {
    installertest::RedirectionOff off;
    EXPECT_TRUE(FileExists(installertest::SystemFolder() + L"drivers\\Kestin.sys"));
    EXPECT_TRUE(FileExists(installertest::SystemFolder() + L"Quillon.exe"));
  }
  // Registry values land in the installer's own view only: the 32-bit one for
  // the shipped 32-bit installer.
  const REGSAM own = installertest::kInstallerView;
  const REGSAM other = installertest::kOtherView;
  const std::wstring software = L"SOFTWARE\\NYX 72xx Software";
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, software, L"UserPrivilegeExecution_C0", own).Text(),
            L"\"" + calder + L"\" -servicestart");
  EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, software, L"UserPrivilegeExecution_C0", other).found);
  EXPECT_TRUE(ReadValue(HKEY_LOCAL_MACHINE, software + L"\\EncValueMap", L"VID_1D6F&PID_72A4", own).found);
  EXPECT_TRUE(ReadValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX USB DeviceId Group", L"1", own).found);
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kRunKey, L"Calder", own).Text(), L"\"" + calder + L"\" -boot");
  EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kRunKey, L"Calder", other).found);
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", own).Text(),
            folder + L"Tollan.exe");
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", own).Text(),
            L"Velmora 72xx Audio");
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", own).Text(), L"1.0.0.1");
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\Kestin", L"Type").Dword(), 1u);
  // The update runs on 64-bit Windows 7 with its service pack (this prefix).
  EXPECT_TRUE(installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\MsuHandler", L"CommandLine").found);
  // The device service runs.
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenServiceW(manager, L"Quillon", SERVICE_QUERY_STATUS);
  SERVICE_STATUS status = {};
  EXPECT_TRUE(service != nullptr && QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  // Shortcuts, read back for their targets.
  const std::wstring programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
  EXPECT_EQ(installertest::ShortcutTarget(programs + L"Velmora\\72xx Audio\\72xx Audio Control Panel.lnk"), calder);
  EXPECT_EQ(installertest::ShortcutTarget(programs + L"Velmora\\72xx Audio\\Uninstall 72xx Audio.lnk"), folder + L"Tollan.exe");
  EXPECT_EQ(installertest::ShortcutTarget(programs + L"72xx Audio\\72xx Audio User Manual.lnk"),
            folder + L"Manual\\English\\UserManual.html");
  EXPECT_EQ(installertest::ShortcutTarget(ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"72xx Audio Control Panel.lnk"), calder);

  // Finish started the installed control panel (the driver waited for it to
  // show the virtual device active); the exit message ends it.
  EXPECT_EQ(_wcsicmp(calderctl::ProcessImage(result.panelProcessId).c_str(), calder.c_str()), 0);
  HANDLE panelProcess = OpenProcess(SYNCHRONIZE, FALSE, result.panelProcessId);
  const HWND panelWindow = installertest::TopLevelWindow(result.panelProcessId, L"TAudioMainForm");
  EXPECT_TRUE(installertest::SendRegisteredMessage(panelWindow, L"WM_NYX72xxAPP_EXIT"));
  EXPECT_EQ(WaitForSingleObject(panelProcess, 60000), WAIT_OBJECT_0) << "the control panel did not end";
  CloseHandle(panelProcess);
}

// The installer refuses a program path over 180 characters with its box and
// shows no window; at 180 the wizard comes up, and Cancel on its first page
// ends it.
TEST_F(OstrelRun, ProgramPathOf180CharactersRunsAnd181IsRefused) {
  testsupport::TempFolder base(L"long");
  const std::wstring out = installertest::ShippedFolder();
  for (const size_t length : {size_t{181}, size_t{180}}) {
    SCOPED_TRACE(length);
    const size_t padding = length - base.Path().size() - std::wstring(L"\\Ostrel.exe").size();
    const std::wstring folder = base.Path() + std::wstring(padding, L'p') + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring program = folder + L"Ostrel.exe";
    ASSERT_EQ(program.size(), length);
    for (const wchar_t* file : {L"Ostrel.exe", L"AudioConfig.cfg", L"Calder.ico", L"InstallBackground.png"}) {
      ASSERT_TRUE(CopyOneFile(out + file, folder + file));
    }
    CopyFolderTree(out + L"Language\\", folder);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::wstring commandLine = L"\"" + program + L"\"";
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &process));
    CloseHandle(process.hThread);
    const DWORD pid = process.dwProcessId;
    if (length > 180) {
      HWND box = WaitForWindow([&] { return ProcessWindow(pid, L"#32770"); }, 30);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(BoxText(box), L"\"ERROR\": OK TLPD - Too Long Path Detector");
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
      EXPECT_EQ(ProcessWindow(pid, L"TMainForm"), nullptr);
    } else {
      HWND wizard = WaitForWindow([&] { return ProcessWindow(pid, L"TMainForm"); }, 60);
      ASSERT_NE(wizard, nullptr);
      HWND cancel = WaitForWindow([&] { return ChildWithText(wizard, L"Cancel"); }, 10);
      ASSERT_NE(cancel, nullptr);
      PostMessageW(cancel, BM_CLICK, 0, 0);
      EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << "Cancel did not end it";
    }
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
  }
}

}  // namespace
