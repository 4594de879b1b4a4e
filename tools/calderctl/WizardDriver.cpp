// The installer's wizard driven from outside (see WizardDriver.h).
#include "tools/calderctl/WizardDriver.h"

#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cwctype>
#include <vector>

#include "config/AudioConfig.h"
#include "tools/calderctl/ProcessWatch.h"
#include "ui/Forms.h"

namespace calderctl {

namespace {

const char kDeviceActiveLine[] = "[TAudioMainForm] start-up done, device active";
const char kDeviceInactiveLine[] = "[TAudioMainForm] start-up done, no active device";
// The installer's line once its background window has painted.
const char kBackgroundPaintedLine[] = "Ostrel: background painted";
// Limits far above what a loaded machine takes: a window to come up (a first
// start in a fresh session included), and a window to take a click or close.
constexpr int kShowSeconds = 300;
constexpr int kStepSeconds = 60;

struct ClassSearch {
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK FindChildOfClass(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ClassSearch*>(param);
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (_wcsicmp(name, search->className) != 0) return TRUE;
  search->found = hwnd;
  return FALSE;
}

// The child window (at any depth) of that class, or null.
HWND ChildOfClass(HWND parent, const wchar_t* className) {
  ClassSearch search{className, nullptr};
  EnumChildWindows(parent, &FindChildOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  const size_t n = wcslen(prefix);
  return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

// A running process of the program (the first one listed), or 0.
DWORD ProcessOf(const std::wstring& program) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && found == 0; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(ProcessImage(entry.th32ProcessID).c_str(), program.c_str()) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

// Ends every process that runs the program.
void EndProcessesOf(const std::wstring& program) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(ProcessImage(entry.th32ProcessID).c_str(), program.c_str()) != 0) continue;
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
}

// This process's environment block as it is now.
std::wstring OwnEnvironment() {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
    block += entry;
    block += L'\0';
  }
  FreeEnvironmentStringsW(strings);
  return block + L'\0';
}

// Makes this process's environment the block's: every variable not in it goes.
void ApplyEnvironment(const std::wstring& block) {
  std::vector<std::wstring> names;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const wchar_t* equals = wcschr(entry + 1, L'=');  // names of drive folders start with "="
    if (equals != nullptr) names.emplace_back(entry, equals - entry);
  }
  FreeEnvironmentStringsW(strings);
  for (const std::wstring& name : names) SetEnvironmentVariableW(name.c_str(), nullptr);
  for (const wchar_t* entry = block.c_str(); *entry != L'\0'; entry += wcslen(entry) + 1) {
    const wchar_t* equals = wcschr(entry + 1, L'=');
    if (equals != nullptr) SetEnvironmentVariableW(std::wstring(entry, equals - entry).c_str(), equals + 1);
  }
}

class Driver {
 public:
  explicit Driver(const WizardRun& run) : run_(run) {}

  WizardResult Run() {
    if (!listener_.Listening()) return Fail(L"the debug output buffer is in use by another program");
    if (!StartInstaller()) return result_;
    const DWORD pid = result_.installerProcessId;
    // Followed from its start, so that a failure can say what it wrote last.
    listener_.Follow(pid);

    // The wizard, or what came instead: a box, or the installer's end.
    HWND wizard = nullptr;
    WaitForWindow(
        [&]() -> HWND {
          wizard = ProcessWindow(pid, L"TMainForm");
          if (wizard != nullptr) return wizard;
          return InstallerEnded() || ProcessWindow(pid, L"#32770") != nullptr ? GetDesktopWindow() : nullptr;
        },
        kShowSeconds);
    if (wizard == nullptr) return Fail(L"the wizard did not show" + WhatHappened(pid, kShowSeconds));
    HWND next = WaitForWindow([&] { return ChildWithText(wizard, L"Next >"); }, kStepSeconds);
    HWND finish = ChildWithText(wizard, L"Finish");
    if (next == nullptr || finish == nullptr) return Fail(L"the wizard has no Next or Finish button");
    // The first page's picture once the background behind it has painted.
    if (WaitForWindow([&] { return listener_.Seen(kBackgroundPaintedLine) || InstallerEnded() ? wizard : nullptr; },
                      kShowSeconds) == nullptr ||
        InstallerEnded()) {
      return Fail(L"the background window did not paint" + WhatHappened(pid, kShowSeconds));
    }
    Shot(L"language", wizard);

    // The first Next shows the antivirus tip (when the language has one),
    // answered with OK; the next one installs.
    PostMessageW(next, BM_CLICK, 0, 0);
    HWND tip = WaitForWindow(
        [&]() -> HWND {
          if (HWND box = ProcessWindow(pid, L"#32770")) return box;
          return IsWindowEnabled(next) && !InstallerEnded() ? nullptr : wizard;
        },
        kStepSeconds);
    if (tip == nullptr || InstallerEnded()) {
      return Fail(L"neither the tip nor the install page came after Next" + WhatHappened(pid, kStepSeconds));
    }
    if (tip != wizard) {
      result_.tip = BoxText(tip);
      PostMessageW(tip, WM_COMMAND, IDOK, 0);
      if (WaitForWindow([&] { return IsWindow(tip) ? nullptr : wizard; }, kStepSeconds) == nullptr) {
        return Fail(L"the tip box did not close");
      }
      PostMessageW(next, BM_CLICK, 0, 0);
      if (WaitForWindow([&] { return IsWindowEnabled(next) ? nullptr : wizard; }, kStepSeconds) == nullptr) {
        return Fail(L"the second Next did not start the install");
      }
    }
    // The install page's picture once its bar has moved past the first step
    // (or the install is already over).
    HWND bar = ChildOfClass(wizard, L"msctls_progress32");
    if (WaitForWindow(
            [&]() -> HWND {
              if (IsWindowEnabled(finish) || ProcessWindow(pid, L"#32770") != nullptr || InstallerEnded()) {
                return wizard;
              }
              return bar != nullptr && SendMessageW(bar, PBM_GETPOS, 0, 0) >= 10 ? wizard : nullptr;
            },
            run_.installSeconds) == nullptr ||
        InstallerEnded()) {
      return Fail(L"the install page's bar did not move" + WhatHappened(pid, run_.installSeconds));
    }
    Shot(L"install", wizard);

    // The finish page; a box on the way (a failed step) is answered.
    WaitForWindow(
        [&]() -> HWND {
          if (HWND box = ProcessWindow(pid, L"#32770")) {
            result_.boxes += BoxText(box) + L"\n";
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            WaitForWindow([&] { return IsWindow(box) ? nullptr : box; }, kStepSeconds);
          }
          return IsWindowEnabled(finish) || InstallerEnded() ? finish : nullptr;
        },
        run_.installSeconds);
    if (!IsWindowEnabled(finish) || InstallerEnded()) {
      return Fail(L"the finish page did not come" + WhatHappened(pid, run_.installSeconds));
    }
    HWND restart = ChildWithText(wizard, L"Yes - restart now");
    result_.restartOffered = restart != nullptr && SendMessageW(restart, BM_GETCHECK, 0, 0) == BST_CHECKED;
    Shot(L"finish", wizard);
    if (HWND noRestart = ChildWithText(wizard, L"No - restart later")) {
      SendMessageW(noRestart, BM_CLICK, 0, 0);
    }
    PostMessageW(finish, BM_CLICK, 0, 0);
    if (WaitForSingleObject(installer_, kStepSeconds * 1000) != WAIT_OBJECT_0) {
      return Fail(L"the installer did not end after Finish");
    }

    if (run_.expectedPanel.empty()) return result_;
    return WaitForPanel();
  }

  WizardResult StartShortcut(const std::wstring& link) {
    if (!listener_.Listening()) return Fail(L"the debug output buffer is in use by another program");
    const std::wstring own = OwnEnvironment();
    if (run_.cleanEnvironment) ApplyEnvironment(CleanEnvironmentBlock());
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = link.c_str();
    info.nShow = SW_SHOWNORMAL;
    const BOOL started = ShellExecuteExW(&info);
    const DWORD error = GetLastError();
    if (run_.cleanEnvironment) ApplyEnvironment(own);
    if (!started) return Fail(L"cannot open " + link + L" (error " + std::to_wstring(error) + L")");
    if (info.hProcess != nullptr) CloseHandle(info.hProcess);
    return WaitForPanel();
  }

  ~Driver() {
    if (installer_ != nullptr) CloseHandle(installer_);
    if (panel_ != nullptr) CloseHandle(panel_);
  }

 private:
  WizardResult& Fail(const std::wstring& reason) {
    if (result_.failure.empty()) result_.failure = reason;
    if (!result_.boxes.empty()) result_.failure += L"; boxes: " + result_.boxes;
    if (installer_ != nullptr && WaitForSingleObject(installer_, 0) == WAIT_TIMEOUT) {
      TerminateProcess(installer_, 1);
    }
    // A control panel that came up wrong (or not at all) is ended too, so
    // that the failure is reported at once rather than left running.
    if (!run_.expectedPanel.empty()) EndProcessesOf(run_.expectedPanel);
    return result_;
  }

  // Why a wait of the installer ended without its page: the box it shows, or
  // its end with the exit code, or else the time waited.
  std::wstring WhatHappened(DWORD pid, int seconds = 0) {
    if (HWND box = ProcessWindow(pid, L"#32770")) return L": it shows " + BoxText(box);
    DWORD exitCode = 0;
    if (InstallerEnded() && GetExitCodeProcess(installer_, &exitCode)) {
      return L": the installer ended (exit code " + std::to_wstring(exitCode) + L")";
    }
    if (seconds <= 0) return L"";
    // Still running without the page: what it shows and what it wrote last.
    std::wstring what = L" within " + std::to_wstring(seconds) + L" s (its windows: " + ProcessWindowsText(pid);
    const std::vector<std::string> lines = listener_.LinesStartingWith("");
    what += L"; its last debug line: ";
    if (lines.empty()) {
      what += L"none";
    } else {
      for (const char c : lines.back()) what += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return what + L")";
  }

  bool InstallerEnded() const {
    return installer_ != nullptr && WaitForSingleObject(installer_, 0) == WAIT_OBJECT_0;
  }

  // A screenshot once the window and everything in it has painted what it
  // was asked to (its paints are sent to it and answered before this returns).
  void Shot(const wchar_t* page, HWND window) {
    if (run_.shotFolder.empty()) return;
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveScreenshot(run_.shotFolder + run_.shotPrefix + page + L".png");
  }

  bool StartInstaller() {
    const std::wstring program = run_.setupFolder + L"Ostrel.exe";
    std::wstring commandLine = L"\"" + program + L"\"";
    std::wstring environment;
    if (run_.cleanEnvironment) environment = CleanEnvironmentBlock();
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring folder = run_.workingFolder.empty() ? std::wstring(windows) : run_.workingFolder;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.empty() ? nullptr : environment.data(), folder.c_str(), &startup, &process)) {
      Fail(L"cannot start " + program + L" (error " + std::to_wstring(GetLastError()) + L")");
      return false;
    }
    CloseHandle(process.hThread);
    installer_ = process.hProcess;
    result_.installerProcessId = process.dwProcessId;
    return true;
  }

  // Follows the control panel's process from its start, before it has any
  // window: a box it shows (a failed binding shows one before the main
  // window exists) or its end is reported at once with what it said.
  WizardResult& WaitForPanel() {
    const ULONGLONG deadline = GetTickCount64() + 300000;
    HWND main = nullptr;
    for (;;) {
      if (panel_ == nullptr) {
        if (const DWORD id = ProcessOf(run_.expectedPanel)) {
          panel_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
          listener_.Follow(id);
          result_.panelProcessId = id;
        }
      }
      if (panel_ != nullptr) {
        const DWORD id = result_.panelProcessId;
        if (HWND box = ProcessWindow(id, L"#32770")) return Fail(L"the control panel shows " + BoxText(box));
        if (WaitForSingleObject(panel_, 0) == WAIT_OBJECT_0) {
          DWORD exitCode = 0;
          GetExitCodeProcess(panel_, &exitCode);
          return Fail(L"the control panel ended during its start-up (exit code " + std::to_wstring(exitCode) + L")");
        }
        if (listener_.Seen(kDeviceInactiveLine)) return Fail(L"the control panel started without an active device");
        main = ProcessWindow(id, L"TAudioMainForm");
        if (main != nullptr && listener_.Seen(kDeviceActiveLine)) break;
      }
      if (GetTickCount64() > deadline) {
        return Fail(panel_ == nullptr ? L"no control panel from " + run_.expectedPanel + L" came up within 5 minutes"
                                      : L"the control panel did not show the device active within 5 minutes");
      }
      // Wakes at once when the control panel ends.
      if (panel_ != nullptr) {
        WaitForSingleObject(panel_, 50);
      } else {
        Sleep(50);
      }
    }
    Shot(L"calder", main);
    return result_;
  }

  const WizardRun& run_;
  WizardResult result_;
  DebugOutputListener listener_;
  HANDLE installer_ = nullptr;
  HANDLE panel_ = nullptr;  // the control panel's process, once it runs
};

}  // namespace

WizardResult RunWizard(const WizardRun& run) { return Driver(run).Run(); }

WizardResult StartFromShortcut(const std::wstring& link, const WizardRun& run) {
  return Driver(run).StartShortcut(link);
}

bool SaveScreenshot(const std::wstring& path) {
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
  bool saved = false;
  if (bitmap != nullptr) {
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
    saved = image.SaveToPng(path);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

std::wstring CleanEnvironmentBlock() {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
    std::wstring variable = entry;
    if (StartsWithNoCase(variable, L"CALDER_") || StartsWithNoCase(variable, L"WINEPATH=")) continue;
    if (StartsWithNoCase(variable, L"PATH=")) {
      // Only the folders of the Windows drive.
      std::wstring kept;
      size_t start = 5;
      while (start <= variable.size()) {
        size_t end = variable.find(L';', start);
        if (end == std::wstring::npos) end = variable.size();
        const std::wstring folder = variable.substr(start, end - start);
        if (StartsWithNoCase(folder, L"C:") || StartsWithNoCase(folder, L"%")) {
          if (!kept.empty()) kept += L';';
          kept += folder;
        }
        start = end + 1;
      }
      variable = L"PATH=" + kept;
    }
    block += variable;
    block += L'\0';
  }
  FreeEnvironmentStringsW(strings);
  block += L'\0';
  return block;
}

std::wstring InstalledControlPanel(const std::wstring& setupFolder) {
  ostrel::_APPLICATION_FOLDER_PATH paths;
  ReadAudioConfig(L"AudioConfig.cfg", setupFolder + L"Ostrel.exe", &paths);
  return paths.InstallFolderFullPath + paths.APPFileName + L".exe";
}

std::wstring ProcessImage(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return L"";
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  if (!QueryFullProcessImageNameW(process, 0, path, &size)) size = 0;
  CloseHandle(process);
  return std::wstring(path, size);
}

}  // namespace calderctl
