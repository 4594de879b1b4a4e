// The effect programs and the uninstaller, written out of the payload and run
// as the control panel and the user would run them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "installer/InstallerSystem.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tools/calderctl/ProcessWatch.h"

namespace {

// Writes a payload program to the folder; its path.
std::wstring WriteProgram(const testsupport::TempFolder& folder, WORD id, const wchar_t* type,
                          const std::wstring& name) {
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(id, type, &size);
  const std::wstring path = folder / name;
  if (bytes == nullptr || WriteBufferToFile(path, bytes, size) != WRITE_FILE_OK) return L"";
  return path;
}

// Starts the program with the arguments; its process handle, or null.
HANDLE Start(const std::wstring& path, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + path + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

TEST(EffectPrograms, EndOnEitherExitMessage) {
  testsupport::TempFolder folder(L"effect");
  const struct {
    WORD id;
    const wchar_t* title;
    const wchar_t* message;
  } cases[] = {
      {111, L"Brisca", L"WM_AUDIO_EFFECT_EXIT"},
      {111, L"Brisca", L"WM_NYX72xxAPP_EXIT"},
      {112, L"BriscaSound", L"WM_AUDIO_EFFECT_EXIT"},
      {112, L"BriscaSound", L"WM_NYX72xxAPP_EXIT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << testsupport::Narrow(c.message));
    const std::wstring program = WriteProgram(folder, c.id, L"APP", std::wstring(c.title) + L".exe");
    ASSERT_FALSE(program.empty());
    HANDLE process = Start(program, L"");
    ASSERT_NE(nullptr, process) << "not started (error " << GetLastError() << ")";
    HWND window = nullptr;
    for (const ULONGLONG end = GetTickCount64() + 60000; window == nullptr && GetTickCount64() < end;) {
      window = FindWindowW(L"BriscaEffectWindow", c.title);
      if (window == nullptr) Sleep(25);
    }
    EXPECT_NE(nullptr, window) << "its window is there";
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(process, 100)) << "runs until told";
    // To its top-level window, as a broadcast reaches it, however long the
    // program just started takes to come to its message loop.
    EXPECT_TRUE(installertest::SendRegisteredMessage(window, c.message));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, 60000));
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);
  }
}

TEST(Uninstaller, RecordsItsCommandLineAndCarriesItsIcon) {
  testsupport::TempFolder folder(L"uninstall \u4e2d");
  const std::wstring program = WriteProgram(folder, 108, L"UNINSTALL", L"Tollan.exe");
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(1u, ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0)) << "one icon";

  HANDLE process = Start(program, L"/remove \"x y\"");
  ASSERT_NE(nullptr, process);
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, 60000));
  DWORD exitCode = 1;
  GetExitCodeProcess(process, &exitCode);
  CloseHandle(process);
  EXPECT_EQ(0u, exitCode);
  EXPECT_EQ(L"\"" + program + L"\" /remove \"x y\"",
            installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\Tollan", L"LastCommandLine").Text());
  installertest::DeleteTree(HKEY_CURRENT_USER, L"Software\\Tollan");
}

// The uninstaller started while the installed control panel runs in the tray,
// as a user leaves it: the control panel ends first, so that its program file
// goes at once (a running program's file cannot be deleted; it would only be
// listed for the next restart) and nothing of it is left running.
TEST(Uninstaller, EndsTheControlPanelInTheTrayBeforeRemovingItsFiles) {
  testsupport::TempFolder install(L"uninstall-running");
  const std::wstring out = installertest::ShippedFolder();
  for (const wchar_t* file : {L"Calder.exe", L"AudioConfig.cfg", L"Calder.ico", L"bee.wav",
                              L"DLLQX_UsbAudio72xx_x32.dll", L"VirtualDevice72xx.dll"}) {
    ASSERT_TRUE(CopyOneFile(out + file, install / file)) << testsupport::Narrow(file);
  }
  for (const wchar_t* folder : {L"Skin\\", L"Language\\"}) CopyFolderTree(out + folder, install.Path());
  const std::wstring uninstaller = WriteProgram(install, 108, L"UNINSTALL", L"Tollan.exe");
  ASSERT_FALSE(uninstaller.empty());
  _REG_UNINSTALL_INFO entry;
  entry.KeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NYX72xxAudioExt";
  entry.UninstallString = entry.DisplayIcon = uninstaller;
  ASSERT_TRUE(WriteUninstallInfo(entry));

  // The control panel up with its device, then sent to the tray.
  const std::wstring calder = install / L"Calder.exe";
  calderctl::DebugOutputListener listener;
  ASSERT_TRUE(listener.Listening());
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  HANDLE panel = Start(calder, L"");
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", nullptr);
  ASSERT_NE(nullptr, panel);
  listener.Follow(GetProcessId(panel));
  HWND main = calderctl::WaitForWindow(
      [&]() -> HWND {
        if (!listener.Seen("[TAudioMainForm] start-up done")) return nullptr;
        return calderctl::ProcessWindow(GetProcessId(panel), L"TAudioMainForm");
      },
      300);
  ASSERT_NE(nullptr, main) << "the control panel did not come up within 5 minutes";
  PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_NE(nullptr, calderctl::WaitForWindow([&] { return IsWindowVisible(main) ? nullptr : main; }, 60))
      << "the control panel did not go to the tray";
  ASSERT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(panel, 0));

  HANDLE process = Start(uninstaller, L"");
  ASSERT_NE(nullptr, process);
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, 120000));
  CloseHandle(process);

  const bool panelEnded = WaitForSingleObject(panel, 0) == WAIT_OBJECT_0;
  EXPECT_TRUE(panelEnded) << "the control panel still runs after the uninstall";
  if (!panelEnded) TerminateProcess(panel, 1);
  CloseHandle(panel);
  EXPECT_FALSE(installertest::FileExists(calder)) << "the control panel's file is left";
  const std::wstring pending =
      installertest::ReadValue(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                               L"PendingFileRenameOperations")
          .Text();
  EXPECT_EQ(std::wstring::npos, pending.find(calder)) << "the control panel's file waits for a restart";
  EXPECT_FALSE(installertest::FolderExists(install / L"Skin"));
  installertest::DeleteTree(HKEY_CURRENT_USER, L"Software\\Tollan");
}

// The all-users Programs folder pointed, for the object's life, at an empty
// folder of the test's: what lies there afterwards is only what the install
// and the uninstall left.
class ScratchProgramsFolder {
 public:
  ScratchProgramsFolder() {
    const std::wstring folder = m_folder.Path();
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      m_old.push_back(installertest::ReadValue(HKEY_LOCAL_MACHINE, kKey, L"Common Programs", view));
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE | view, &key) == ERROR_SUCCESS) {
        RegSetValueExW(key, L"Common Programs", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
      }
    }
  }
  ~ScratchProgramsFolder() {
    int index = 0;
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      const installertest::StoredValue& old = m_old[index++];
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS) continue;
      if (old.found) {
        RegSetValueExW(key, L"Common Programs", 0, old.type, old.bytes.data(), static_cast<DWORD>(old.bytes.size()));
      } else {
        RegDeleteValueW(key, L"Common Programs");
      }
      RegCloseKey(key);
    }
  }
  // With its backslash.
  std::wstring Path() const { return m_folder.Path(); }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  testsupport::TempFolder m_folder{L"programs"};
  std::vector<installertest::StoredValue> m_old;
};

// The uninstaller of an installation removes the menu folders the install
// made for its shortcuts, each once empty, and nothing above them: never the
// Programs folder itself, and not an upper folder that holds something else.
TEST(Uninstaller, RemovesOnlyTheMenuFoldersTheInstallMade) {
  const struct {
    const char* what;
    const wchar_t* upper;  // ShortcutFolderNameUp
    bool foreignShortcut;  // another program's shortcut in the upper folder
  } cases[] = {
      {"an upper folder", L"Velmora", false},
      {"no upper folder", L"", false},
      {"an upper folder shared with another program", L"Velmora", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchProgramsFolder programs;
    testsupport::TempFolder install(L"uninstall-menu");
    const std::wstring uninstaller = WriteProgram(install, 108, L"UNINSTALL", L"Tollan.exe");
    ASSERT_FALSE(uninstaller.empty());
    const std::wstring config = install / L"AudioConfig.cfg";
    ASSERT_TRUE(CopyOneFile(installertest::ShippedFolder() + L"AudioConfig.cfg", config));
    WritePrivateProfileStringW(L"Install", L"ShortcutFolderNameUp", c.upper, config.c_str());
    WritePrivateProfileStringW(L"Install", L"ShortcutFolderName", L"72xx Audio", config.c_str());
    _REG_UNINSTALL_INFO entry;
    entry.KeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NYX72xxAudioExt";
    entry.UninstallString = entry.DisplayIcon = uninstaller;
    ASSERT_TRUE(WriteUninstallInfo(entry));
    CreateMenuShortcutInGroup(L"72xx Audio", install / L"Calder.exe", L"72xx Audio Control Panel", c.upper);
    CreateMenuShortcutInGroup(L"72xx Audio", uninstaller, L"Uninstall 72xx Audio", c.upper);
    CreateMenuShortcut(L"72xx Audio", install / L"Manual.pdf", L"72xx Audio User Manual");
    const std::wstring foreign = programs.Path() + L"Velmora\\Other.lnk";
    if (c.foreignShortcut) {
      ASSERT_TRUE(testsupport::WriteFile(foreign, "another program's"));
    }
    const std::wstring group = programs.Path() + (*c.upper ? std::wstring(c.upper) + L"\\" : L"") + L"72xx Audio";
    ASSERT_TRUE(installertest::FileExists(group + L"\\72xx Audio Control Panel.lnk"));

    HANDLE process = Start(uninstaller, L"");
    ASSERT_NE(nullptr, process) << "not started (error " << GetLastError() << ")";
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, 60000));
    CloseHandle(process);

    EXPECT_TRUE(installertest::FolderExists(programs.Path())) << "the Programs folder stays";
    EXPECT_FALSE(installertest::FolderExists(group));
    EXPECT_FALSE(installertest::FolderExists(programs.Path() + L"72xx Audio"));
    EXPECT_EQ(installertest::FolderExists(programs.Path() + L"Velmora"), c.foreignShortcut);
    EXPECT_EQ(installertest::FileExists(foreign), c.foreignShortcut);
  }
  installertest::DeleteTree(HKEY_CURRENT_USER, L"Software\\Tollan");
}

}  // namespace
