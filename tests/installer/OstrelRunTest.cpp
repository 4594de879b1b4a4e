// The built installer, Ostrel.exe, run from a setup folder and driven from
// outside as a user would: Next, the tip box answered, Next again, the restart
// declined, Finish. Then everything it installed is checked, and the control
// panel that Finish started is seen running from the install folder with the
// virtual device active until the exit broadcast ends it. A screenshot of the
// desktop is saved for each wizard page under build/screenshots/.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "InstallerTestSupport.h"
#include "config/ProfileIni.h"
#include "installer/InstallerSystem.h"
#include "tools/calderctl/ProcessWatch.h"

namespace {

using calderctl::BoxText;
using calderctl::DebugOutputListener;
using calderctl::ProcessWindow;
using installertest::ReadValue;

const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NYX72xxAudioExt";
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

struct ChildSearch {
  const wchar_t* text;
  HWND found;
};

BOOL CALLBACK FindChildByText(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  if (wcscmp(text, search->text) == 0) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND Child(HWND parent, const wchar_t* text) {
  ChildSearch search{text, nullptr};
  EnumChildWindows(parent, &FindChildByText, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits up to seconds for what() to give a non-null window.
template <class F>
HWND WaitFor(F what, int seconds) {
  const ULONGLONG deadline = GetTickCount64() + seconds * 1000ULL;
  for (;;) {
    if (HWND hwnd = what()) return hwnd;
    if (GetTickCount64() > deadline) return nullptr;
    Sleep(50);
  }
}

// The whole desktop as a PNG under build/screenshots/.
void Screenshot(const wchar_t* name) {
  Sleep(300);  // the page's paint
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  GdiFlush();
  ui::TFormImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
  for (uint32_t& p : image.pixels) p |= 0xFF000000u;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  const std::wstring folder = testsupport::ProgramFolder() + L"..\\screenshots\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  EXPECT_TRUE(image.SaveToPng(folder + name)) << testsupport::Narrow(name);
}

std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
  return std::wstring(folder) + L"\\";
}

std::wstring ProcessImage(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return L"";
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  QueryFullProcessImageNameW(process, 0, path, &size);
  CloseHandle(process);
  return path;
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

  DebugOutputListener listener;
  ASSERT_TRUE(listener.Listening());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION ostrel = {};
  std::wstring commandLine = L"\"" + setup / L"Ostrel.exe" + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             setup.Folder().c_str(), &startup, &ostrel));
  CloseHandle(ostrel.hThread);
  const DWORD pid = ostrel.dwProcessId;
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", nullptr);

  // Page 0: the language page over the background.
  HWND wizard = WaitFor([&] { return ProcessWindow(pid, L"TMainForm"); }, 60);
  ASSERT_NE(wizard, nullptr) << "the wizard did not show";
  EXPECT_NE(ProcessWindow(pid, L"TBackgroundForm"), nullptr);
  HWND next = WaitFor([&] { return Child(wizard, L"Next >"); }, 10);
  ASSERT_NE(next, nullptr);
  Screenshot(L"installer-language.png");

  // The first Next shows the antivirus tip, answered with OK; the second installs.
  PostMessageW(next, BM_CLICK, 0, 0);
  HWND tip = WaitFor([&] { return ProcessWindow(pid, L"#32770"); }, 20);
  ASSERT_NE(tip, nullptr) << "no tip box";
  EXPECT_NE(BoxText(tip).find(L"antivirus"), std::wstring::npos)
      << testsupport::Narrow(BoxText(tip));
  PostMessageW(tip, WM_COMMAND, IDOK, 0);
  ASSERT_NE(WaitFor([&] { return IsWindow(tip) ? nullptr : wizard; }, 10), nullptr);
  PostMessageW(next, BM_CLICK, 0, 0);
  Sleep(200);
  Screenshot(L"installer-install.png");

  // Page 2 once Finish is enabled; any box on the way is a failure.
  HWND finish = Child(wizard, L"Finish");
  ASSERT_NE(finish, nullptr);
  std::wstring boxes;
  WaitFor(
      [&]() -> HWND {
        if (HWND box = ProcessWindow(pid, L"#32770")) {
          boxes += BoxText(box) + L"\n";
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          Sleep(200);
        }
        return IsWindowEnabled(finish) ? finish : nullptr;
      },
      120);
  EXPECT_EQ(boxes, L"");
  ASSERT_TRUE(IsWindowEnabled(finish)) << "the finish page did not come";
  HWND reboot = Child(wizard, L"Yes - restart now");
  HWND noReboot = Child(wizard, L"No - restart later");
  ASSERT_NE(noReboot, nullptr);
  // The update ran, so the restart is offered first.
  EXPECT_EQ(SendMessageW(reboot, BM_GETCHECK, 0, 0), BST_CHECKED);
  Screenshot(L"installer-finish.png");
  SendMessageW(noReboot, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(reboot, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  PostMessageW(finish, BM_CLICK, 0, 0);
  EXPECT_EQ(WaitForSingleObject(ostrel.hProcess, 30000), WAIT_OBJECT_0) << "the installer did not end";
  CloseHandle(ostrel.hProcess);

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

  // Finish started the installed control panel: it finds the virtual device,
  // shows it active and ends on the exit broadcast.
  HWND panel = WaitFor(
      [&]() -> HWND {
        HWND main = FindWindowW(L"TAudioMainForm", nullptr);
        if (main == nullptr) return nullptr;
        DWORD panelPid = 0;
        GetWindowThreadProcessId(main, &panelPid);
        listener.Follow(panelPid);
        return listener.Seen("[TAudioMainForm] start-up done, device active") ? main : nullptr;
      },
      60);
  ASSERT_NE(panel, nullptr) << "the control panel did not come up with the device active";
  DWORD panelPid = 0;
  GetWindowThreadProcessId(panel, &panelPid);
  EXPECT_EQ(_wcsicmp(ProcessImage(panelPid).c_str(), calder.c_str()), 0) << testsupport::Narrow(ProcessImage(panelPid));
  Screenshot(L"installer-calder.png");
  HANDLE panelProcess = OpenProcess(SYNCHRONIZE, FALSE, panelPid);
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT"), 0, 0, SMTO_NORMAL, 100,
                      &result);
  EXPECT_EQ(WaitForSingleObject(panelProcess, 20000), WAIT_OBJECT_0) << "the control panel did not end";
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
      HWND box = WaitFor([&] { return ProcessWindow(pid, L"#32770"); }, 30);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(BoxText(box), L"\"ERROR\": OK TLPD - Too Long Path Detector");
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
      EXPECT_EQ(ProcessWindow(pid, L"TMainForm"), nullptr);
    } else {
      HWND wizard = WaitFor([&] { return ProcessWindow(pid, L"TMainForm"); }, 60);
      ASSERT_NE(wizard, nullptr);
      HWND cancel = WaitFor([&] { return Child(wizard, L"Cancel"); }, 10);
      ASSERT_NE(cancel, nullptr);
      PostMessageW(cancel, BM_CLICK, 0, 0);
      EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0) << "Cancel did not end it";
    }
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
  }
}

}  // namespace
