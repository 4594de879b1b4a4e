// calderctl: starts the control panel and waits until it is up, or ends a
// running one the way the installer does. Windows of programs under Wine are
// not visible to X tools, so the run script asks this program instead.
//
//   calderctl start PROGRAM [ARGUMENTS]   start PROGRAM; wait (at most 5 minutes)
//       until its start-up reports the device active and its main window
//       shows. 0 then (the program keeps running); 1 with the reason when the
//       program ends, shows an error box, reports no active device or does not
//       come up in time (the program started here is then ended).
//   calderctl exit [SECONDS]              broadcast "WM_NYX72xxAPP_EXIT" and
//       wait (default 20 s) until the running control panel's process ends.
//       0 ended; 1 none is running or it did not end.
//   calderctl install SETUP_FOLDER [SHOT_FOLDER]   run SETUP_FOLDER's
//       Ostrel.exe and click through its wizard (WizardDriver.h), saving a
//       screenshot of each page and of the control panel into SHOT_FOLDER;
//       wait until the installed control panel that Finish started shows the
//       device active. 0 then (it keeps running); 1 with the reason otherwise.
//
// The start-up's report is its debug line, read from the system's debug
// output buffer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "tools/calderctl/ProcessWatch.h"
#include "tools/calderctl/WizardDriver.h"

namespace {

using calderctl::BoxText;
using calderctl::DebugOutputListener;
using calderctl::ProcessWindow;

const wchar_t kMainWindowClass[] = L"TAudioMainForm";
const char kDeviceActiveLine[] = "[TAudioMainForm] start-up done, device active";
const char kDeviceInactiveLine[] = "[TAudioMainForm] start-up done, no active device";

int Fail(const std::wstring& reason) {
  std::fwprintf(stderr, L"calderctl: %ls\n", reason.c_str());
  return 1;
}

int Start(int argc, wchar_t** argv) {
  DebugOutputListener listener;
  if (!listener.Listening()) return Fail(L"the debug output buffer is in use by another program");
  std::wstring commandLine = L"\"" + std::wstring(argv[2]) + L"\"";
  for (int i = 3; i < argc; ++i) commandLine += std::wstring(L" ") + argv[i];
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return Fail(L"cannot start " + std::wstring(argv[2]) + L" (error " + std::to_wstring(GetLastError()) + L")");
  listener.Follow(process.dwProcessId);
  CloseHandle(process.hThread);

  std::wstring failure;
  const ULONGLONG deadline = GetTickCount64() + 300000;
  for (;;) {
    DWORD exitCode = 0;
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &exitCode);
      failure = L"the program ended during its start-up (exit code " + std::to_wstring(exitCode) + L")";
      break;
    }
    if (HWND box = ProcessWindow(process.dwProcessId, L"#32770")) {
      failure = L"the program shows an error box " + BoxText(box);
      break;
    }
    if (listener.Seen(kDeviceInactiveLine)) {
      failure = L"the program started without an active device";
      break;
    }
    if (listener.Seen(kDeviceActiveLine) && ProcessWindow(process.dwProcessId, kMainWindowClass)) break;
    if (GetTickCount64() > deadline) {
      failure = L"the main window did not show with the device active within 5 minutes";
      break;
    }
  }
  if (!failure.empty()) {
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return Fail(failure);
  }
  std::wprintf(L"calderctl: the control panel is up (process %lu)\n", process.dwProcessId);
  CloseHandle(process.hProcess);
  return 0;
}

int Exit(int argc, wchar_t** argv) {
  const DWORD seconds = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 20;
  HWND main = FindWindowW(kMainWindowClass, nullptr);
  if (main == nullptr) return Fail(L"no control panel is running");
  DWORD processId = 0;
  GetWindowThreadProcessId(main, &processId);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (process == nullptr) return Fail(L"cannot wait for the control panel's process");
  const UINT message = RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT");
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, message, 0, 0, SMTO_NORMAL, 100, &result);
  // A window that has not taken the broadcast within its 100 ms never gets it
  // (Wine drops a sent message at its time-out), so a control panel busy for
  // a moment is posted the message as well, to take when it comes to it.
  PostMessageW(main, message, 0, 0);
  const bool ended = WaitForSingleObject(process, seconds * 1000) == WAIT_OBJECT_0;
  CloseHandle(process);
  if (!ended) return Fail(L"the control panel did not end within " + std::to_wstring(seconds) + L" s");
  std::wprintf(L"calderctl: the control panel ended\n");
  return 0;
}

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

int Install(int argc, wchar_t** argv) {
  calderctl::WizardRun run;
  run.setupFolder = WithBackslash(argv[2]);
  if (argc > 3) run.shotFolder = WithBackslash(argv[3]);
  run.shotPrefix = L"install-";
  run.expectedPanel = calderctl::InstalledControlPanel(run.setupFolder);
  const calderctl::WizardResult result = calderctl::RunWizard(run);
  if (!result.failure.empty()) return Fail(result.failure);
  if (!result.boxes.empty()) return Fail(L"the install showed " + result.boxes);
  std::wprintf(L"calderctl: installed; %ls is up with the device active (process %lu)\n",
               run.expectedPanel.c_str(), result.panelProcessId);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wcscmp(argv[1], L"start") == 0) return Start(argc, argv);
  if (argc >= 2 && std::wcscmp(argv[1], L"exit") == 0) return Exit(argc, argv);
  if (argc >= 3 && std::wcscmp(argv[1], L"install") == 0) return Install(argc, argv);
  std::fwprintf(stderr,
                L"usage: calderctl start PROGRAM [ARGUMENTS] | calderctl exit [SECONDS] | "
                L"calderctl install SETUP_FOLDER [SHOT_FOLDER]\n");
  return 2;
}
