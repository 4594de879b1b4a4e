// Calder.exe itself, started as other processes: the start-up switch
// "-serviceboot", a second instance, and the installer's exit message.
#include <windows.h>

#include <string>

#include "tests/panel/main/MainTestSupport.h"

namespace maintest {
namespace {

struct Found {
  DWORD processId;
  HWND window;
  bool any;  // any top-level window at all
};

BOOL CALLBACK FindMain(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != found->processId) return TRUE;
  found->any = true;
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (std::wstring(name) == L"TAudioMainForm") found->window = hwnd;
  return TRUE;
}

// One Calder.exe of the program folder, ended and waited for at the end.
class CalderProcess {
 public:
  explicit CalderProcess(const std::wstring& arguments = L"") {
    const std::wstring program = testsupport::ProgramFolder() + L"Calder.exe";
    std::wstring commandLine = L"\"" + program + L"\"" + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info_))
      CloseHandle(info_.hThread);
  }
  ~CalderProcess() {
    if (info_.hProcess == nullptr) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      if (HWND main = MainWindow()) PostMessageW(main, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(info_.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
    }
    CloseHandle(info_.hProcess);
  }
  bool Started() const { return info_.hProcess != nullptr; }
  // Its main window, shown or not.
  HWND MainWindow() const {
    Found found{info_.dwProcessId, nullptr, false};
    EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&found));
    return found.window;
  }
  bool HasWindows() const {
    Found found{info_.dwProcessId, nullptr, false};
    EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&found));
    return found.any;
  }
  // Waits until the main window's visibility is as asked; its handle or null.
  HWND WaitForMainWindow(bool visible, DWORD timeoutMs = 20000) const {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    do {
      HWND main = MainWindow();
      if (main != nullptr && (IsWindowVisible(main) != FALSE) == visible) return main;
      Sleep(20);
    } while (GetTickCount64() < end && !Ended(0));
    return nullptr;
  }
  bool Ended(DWORD timeoutMs) const { return WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0; }
  DWORD ExitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION info_ = {};
};

// The installer's exit message, sent to one window.
void SendInstallerExit(HWND window) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT"), 0, 0, SMTO_NORMAL, 1000, &result);
}

using ProgramTest = MainWindowTest;

TEST_F(ProgramTest, ServiceBootStartsInTheTrayAndTheInstallerEndsIt) {
  CalderProcess calder(L" -serviceboot");
  ASSERT_TRUE(calder.Started());
  // The window shows and, on its first activation, goes to the tray at
  // once; a plain start stays shown (see the second-instance test).
  HWND main = nullptr;
  for (const ULONGLONG end = GetTickCount64() + 20000; main == nullptr && GetTickCount64() < end; Sleep(20))
    main = calder.MainWindow();
  ASSERT_NE(nullptr, main);
  Sleep(1500);
  EXPECT_FALSE(IsWindowVisible(main)) << "only the tray icon shows";
  EXPECT_FALSE(calder.Ended(0));
  SendInstallerExit(main);
  ASSERT_TRUE(calder.Ended(10000)) << "the installer's exit ends it from the tray";
  EXPECT_EQ(0u, calder.ExitCode());
}

TEST_F(ProgramTest, ASecondStartBringsTheFirstBackAndEndsWithoutWindows) {
  CalderProcess first;
  ASSERT_TRUE(first.Started());
  HWND main = first.WaitForMainWindow(true);
  ASSERT_NE(nullptr, main);
  PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_NE(nullptr, first.WaitForMainWindow(false, 5000)) << "the first instance went to the tray";

  CalderProcess second;
  ASSERT_TRUE(second.Started());
  bool secondHadWindows = false;
  const ULONGLONG end = GetTickCount64() + 10000;
  while (!second.Ended(10) && GetTickCount64() < end) secondHadWindows |= second.HasWindows();
  ASSERT_TRUE(second.Ended(0)) << "the second instance ends by itself";
  EXPECT_EQ(0u, second.ExitCode());
  EXPECT_FALSE(secondHadWindows) << "it ends before building any window";

  EXPECT_NE(nullptr, first.WaitForMainWindow(true, 5000)) << "the running instance is shown again";
  EXPECT_FALSE(first.Ended(0));
  SendInstallerExit(main);
  ASSERT_TRUE(first.Ended(10000));
  EXPECT_EQ(0u, first.ExitCode());
}

}  // namespace
}  // namespace maintest
