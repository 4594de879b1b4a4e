// Milliseconds taken by a whole install into this prefix: the wizard's show
// sequence (device-ID groups, per-user folder, texts, registry defaults) and
// the install sequence with every step, first on a clean machine and then
// again over that installation. The sequence's own pauses (100 ms before the
// steps, 1000 ms at STEP9, 500 ms before the finish page) are left out, and
// the service waits poll every 5 ms instead of 300 ms; the same install is
// then timed once more with the 300 ms polling. The update package's own run
// is left out (InstallWindowsKB 0).
//
// The program plays the installer: it copies what ships beside the installer
// (installer/SetupFolder.txt, the list the setup folder is made from) from the
// program folder (out\) beside itself first. With --quick it makes the first
// install and one reinstall only (CTest's run of it). It exits 1 when the
// install showed any box (a failed step), so a bench that cannot install fails;
// its last line counts the installs timed and the boxes shown.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "bench/BenchWatchdog.h"
#include "installer/InstallerSystem.h"
#include "installer/UMainForm.h"
#include "ui/MessageBox.h"

namespace {

double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring OwnFolder() {
  wchar_t exe[MAX_PATH] = {};
  std::wstring path(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH));
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// What ships beside the installer, beside this program (the installer itself aside).
void PlaceInstallerFiles() {
  const std::wstring here = OwnFolder();
  const std::wstring out = here + L"..\\out\\";
  const std::wstring items = L"|" + std::wstring(CALDER_SETUP_FOLDER_ITEMS) + L"|";  // from installer/SetupFolder.txt
  // What an earlier run placed here and the list no longer names goes first:
  // the program folder's files and folders (programs aside) not in the list.
  WIN32_FIND_DATAW entry;
  HANDLE listing = FindFirstFileW((out + L"*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L".." || items.find(L"|" + name + L"|") != std::wstring::npos) continue;
      if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) continue;
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((here + name).c_str());
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
  }
  for (size_t start = 1; start < items.size();) {
    size_t end = items.find(L'|', start);
    if (end == std::wstring::npos) end = items.size();
    const std::wstring item = items.substr(start, end - start);
    start = end + 1;
    if (item.empty() || item == L"Ostrel.exe") continue;
    const DWORD attributes = GetFileAttributesW((out + item).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      CopyFolderTree(out + item + L"\\", here + item + L"\\");
    } else {
      CopyOneFile(out + item, here + item);
    }
  }
  WritePrivateProfileStringW(L"Install", L"InstallWindowsKB", L"0", (here + L"AudioConfig.cfg").c_str());
}

struct Timing {
  double show = 0;
  double install = 0;
  int messageBoxes = 0;
};

Timing TimeOneInstall(DWORD servicePollMs) {
  Timing timing;
  ui::SetMessageBoxHook([&timing](const ui::MessageBoxCall& call) {
    ++timing.messageBoxes;
    std::fwprintf(stderr, L"box: %ls\n", call.text.c_str());
    return IDOK;
  });
  TMainForm wizard(nullptr);
  InstallWaits& waits = wizard.m_Waits;
  waits.ServicePollMs = servicePollMs;
  waits.BeforeStepsMs = waits.Step9PauseMs = waits.BeforeFinishMs = waits.AfterShowMs = 0;
  double start = Now();
  wizard.FormShow(nullptr);
  timing.show = Now() - start;
  wizard.Handle();
  start = Now();
  wizard.Install();
  timing.install = Now() - start;
  ui::SetMessageBoxHook(nullptr);
  return timing;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool quick = argc > 1 && wcscmp(argv[1], L"--quick") == 0;
  BenchWatchdog watchdog("install_bench", "the whole run", 600 * 1000);
  wchar_t appData[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, appData);
  SetEnvironmentVariableW(L"APPDATA", (std::wstring(appData) + L"install-bench").c_str());
  PlaceInstallerFiles();

  std::wprintf(L"%-44ls %10ls %10ls\n", L"install into this prefix", L"show ms", L"install ms");
  const struct {
    const wchar_t* what;
    DWORD pollMs;
  } runs[] = {
      {L"first install, service polled every 5 ms", 5},
      {L"again over it, service polled every 5 ms", 5},
      {L"again over it, service polled every 300 ms", 300},
  };
  int boxes = 0, installs = 0;
  for (const auto& run : runs) {
    if (quick && run.pollMs != 5) continue;
    const Timing t = TimeOneInstall(run.pollMs);
    boxes += t.messageBoxes;
    ++installs;
    std::wprintf(L"%-44ls %10.1f %10.1f\n", run.what, t.show, t.install);
  }
  std::wprintf(L"(pauses of the sequence left out: 100 + 1000 + 500 ms; update package not run)\n");
  // The closing line, which CTest's run of it is judged by.
  std::wprintf(L"install_bench: %d installs timed, %d boxes shown\n", installs, boxes);
  return boxes == 0 ? 0 : 1;
}
