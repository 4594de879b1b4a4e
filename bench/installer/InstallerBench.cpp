// Milliseconds taken by the installer's system steps on this machine: the
// driver key, writing and registering the device service, its start, code
// 128 and stop, the data file and tree copies, and the shortcuts. The service
// waits poll with the installer's 300 ms pause; they are timed once with it
// and once with a 5 ms pause, which shows what the steps cost apart from
// those prescribed sleeps. The whole-file write is set beside a plain
// truncate-and-write of the same bytes.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchWatchdog.h"
#include "config/Wow64Helpers.h"
#include "installer/InstallerSystem.h"

namespace {

// An odd count keeps the median a real sample: after sorting, index 5 / 2 = 2 has two times below
// it and two above.
constexpr int kRounds = 5;

// Ticks times 1000 over ticks per second gives milliseconds from an arbitrary start, so only the
// difference of two calls means anything.
double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Median milliseconds of kRounds runs of step (after its prepare); a negative
// value when a run failed.
double Median(const std::function<bool()>& step, const std::function<void()>& prepare = [] {}) {
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    // Runs before the clock is read, so bringing the system into the state a step needs never
    // counts towards its time.
    prepare();
    const double start = Now();
    // One failed round discards the times already taken and skips the remaining rounds.
    if (!step()) return -1.0;
    times.push_back(Now() - start);
  }
  std::sort(times.begin(), times.end());
  return times[kRounds / 2];
}

// Two negative values carry meaning: any ms below zero prints FAILED, while compared at exactly
// -2.0 means that no second column was asked for. -2.0 differs from the -1.0 that Median returns
// on failure.
void Row(const char* what, double ms, double compared = -2.0, const char* comparedWhat = "") {
  if (ms < 0) {
    std::printf("  %-44s FAILED\n", what);
  } else if (compared == -2.0) {
    std::printf("  %-44s %9.2f ms\n", what, ms);
  } else {
    std::printf("  %-44s %9.2f ms   %-30s %9.2f ms\n", what, ms, comparedWhat, compared);
  }
}

// Cuts the path twice, first the program's name and then its folder: C:\b\bench\x.exe becomes
// C:\b\bench, then C:\b, and the result is C:\b\out\. The closing backslash lets callers append
// names directly.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  folder = folder.substr(0, folder.rfind(L'\\'));      // bench
  return folder.substr(0, folder.rfind(L'\\')) + L"\\out\\";
}

// GetTempPathW ends its path with a backslash, so the folder name can follow at once.
std::wstring TempFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"installer_bench\\";
}

void RemoveTree(const std::wstring& folder) {
  std::wstring from = folder;
  if (!from.empty() && from.back() == L'\\') from.pop_back();
  // pFrom is a list of names closed by an empty one, so the single path needs two terminating
  // nulls.
  from.push_back(L'\0');
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // Without this flag the shell could stop the run with a confirmation or an error box, for
  // instance when the folder does not exist yet.
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

bool PlainWrite(const std::wstring& path, const BYTE* bytes, DWORD size) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  const size_t written = fwrite(bytes, 1, size, file);
  fclose(file);
  return written == size;
}

}  // namespace

int wmain() {
  BenchWatchdog watchdog("installer_bench", "the whole run", 600 * 1000);
  const std::wstring source = ProgramFolder();
  const std::wstring target = TempFolder();
  // Leftovers of an earlier run go first, so the copies start from an empty folder.
  RemoveTree(target);
  CreateDirectoryW(target.c_str(), nullptr);
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring serviceProgram = std::wstring(system) + L"\\Quillon.exe";

  std::printf("Installer system steps, median of %d runs\n", kRounds);

  Row("driver service key", Median([] { return CreateDriverServiceKey(L"KestinBench") == 0; }));

  DWORD serviceSize = 0;
  const BYTE* service = LoadResourceData(106, L"Service", &serviceSize);
  DWORD panelSize = 0;
  const BYTE* panel = LoadResourceData(107, L"APP", &panelSize);
  if (service == nullptr || panel == nullptr) {
    std::printf("  the payload resources are missing\n");
    return 1;
  }
  // In a 32-bit process Windows maps System32 paths to SysWOW64. Writing the service program and
  // running it both happen before the revert, so both use the same file.
  void* redirection = nullptr;
  DisableWow64Redirection(&redirection);
  Row("service program written (64-bit build)",
      Median([&] { return WriteBufferToFile(serviceProgram, service, serviceSize) == 0; }));
  // Needs the file written by the row above, and the service control rows below need the
  // registration it makes.
  Row("service registration run (\" /Service\")",
      Median([&] { return RunServiceProgramOnce(serviceProgram) == SERVICE_RUN_OK; }));
  RevertWow64Redirection(redirection);

  for (DWORD pause : {300u, 5u}) {
    std::printf(" service control, %lu ms pause between status reads\n", pause);
    // Untimed preparation: a start is measured from a stopped service, code 128 and a stop from a
    // running one.
    const auto ensureStopped = [] { ControlServiceAndWait(L"Quillon", SERVICE_CODE_STOP); };
    const auto ensureRunning = [] { ControlServiceAndWait(L"Quillon", SERVICE_CODE_START); };
    Row("  start and wait until running",
        Median([&] { return ControlServiceAndWait(L"Quillon", SERVICE_CODE_START, 30, pause) == 0; }, ensureStopped));
    // Windows leaves control codes 128 to 255 to each service's own use.
    Row("  control code 128", Median([&] { return ControlServiceAndWait(L"Quillon", 128, 30, pause) == 0; },
                                     ensureRunning));
    Row("  stop and wait until stopped",
        Median([&] { return ControlServiceAndWait(L"Quillon", SERVICE_CODE_STOP, 30, pause) == 0; }, ensureRunning));
  }

  // Both medians write the same bytes to the same path, and C++ does not fix which argument is
  // evaluated first, so either one may create the file that the other then replaces.
  Row("program written whole (temporary + replace)",
      Median([&] { return WriteBufferToFile(target + L"Calder.exe", panel, panelSize) == 0; }),
      Median([&] { return PlainWrite(target + L"Calder.exe", panel, panelSize); }), "plain truncate-and-write");

  Row("skin and language trees copied", Median([&] {
        return CopyFolderTree(source + L"Skin\\", target) && CopyFolderTree(source + L"Language\\", target);
      }));
  Row("data files copied (4)", Median([&] {
        bool all = true;
        for (const wchar_t* name : {L"AudioConfig.cfg", L"DLLQX_UsbAudio72xx_x32.dll", L"VirtualDevice72xx.dll",
                                    L"Language\\Language.ini"}) {
          std::wstring to = target + name;
          // Flattens the name so that no subfolder is needed: Language\Language.ini becomes
          // Language_Language.ini. Starting at target.size() leaves the folder's own backslashes
          // alone.
          std::replace(to.begin() + target.size(), to.end(), L'\\', L'_');
          // The copy stands left of &&, so a failed file does not keep the later ones from being
          // tried, yet the round still counts as failed.
          all = CopyOneFile(source + name, to) && all;
        }
        return all;
      }));
  Row("shortcuts (group, menu, desktop)", Median([&] {
        CreateMenuShortcutInGroup(L"72xx Audio Bench", target + L"Calder.exe", L"72xx Audio", L"Velmora Bench");
        CreateMenuShortcut(L"72xx Audio Bench", target + L"Calder.exe", L"User Manual");
        CreateDesktopShortcut(target + L"Calder.exe", L"72xx Audio Bench");
        return true;
      }));

  RemoveTree(target);
  return 0;
}
