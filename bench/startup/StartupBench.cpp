// Start-up time of Calder against a bare Win32 window program, under the same
// display and wineserver in one run: from process start to the main window
// shown and painted (for Calder: with the device active). Then Calder's CPU
// use over 10 s of idling with the device active.
//   startup_bench [ROUNDS]     (default 5; the median of the rounds is shown)
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "tools/calderctl/ProcessWatch.h"

namespace {

using calderctl::DebugOutputListener;
using calderctl::ProcessWindow;

const char kDeviceActiveLine[] = "[TAudioMainForm] start-up done, device active";

std::wstring Folder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

struct Started {
  PROCESS_INFORMATION process = {};
  HWND window = nullptr;
  double milliseconds = -1;
};

// Starts the program and waits until its window of that class shows and has
// painted (and, when line is given, the program wrote that debug line).
Started Start(const std::wstring& program, const wchar_t* windowClass, const char* line) {
  DebugOutputListener listener;
  Started started;
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  const double t0 = NowMs();
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started.process))
    return started;
  listener.Follow(started.process.dwProcessId);
  CloseHandle(started.process.hThread);
  for (;;) {
    if (WaitForSingleObject(started.process.hProcess, 1) == WAIT_OBJECT_0) return started;
    if (line != nullptr && !listener.Seen(line)) continue;
    started.window = ProcessWindow(started.process.dwProcessId, windowClass);
    if (started.window == nullptr) continue;
    // Any paint still pending is done before this returns.
    RedrawWindow(started.window, nullptr, nullptr, RDW_UPDATENOW);
    started.milliseconds = NowMs() - t0;
    return started;
  }
}

void End(Started& started, UINT exitMessage) {
  if (started.process.hProcess == nullptr) return;
  DWORD_PTR result = 0;
  if (started.window != nullptr)
    SendMessageTimeoutW(started.window, exitMessage, 0, 0, SMTO_NORMAL, 1000, &result);
  if (WaitForSingleObject(started.process.hProcess, 20000) != WAIT_OBJECT_0)
    TerminateProcess(started.process.hProcess, 1);
  CloseHandle(started.process.hProcess);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

std::string ReadProcFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

// CPU seconds (user and system) of the host processes whose command line
// holds needle (and, when given, whose environment holds that entry), from
// the host's process table (Wine reports no times for other processes). -1
// when none is found.
double HostCpuSeconds(const char* needle, const char* unlessHolding, const std::string& environment = "") {
  const double ticksPerSecond = 100.0;  // the host's clock tick
  double total = -1;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &data);
  if (find == INVALID_HANDLE_VALUE) return -1;
  do {
    if (data.cFileName[0] < L'0' || data.cFileName[0] > L'9') continue;
    const std::wstring folder = std::wstring(L"Z:\\proc\\") + data.cFileName + L"\\";
    std::string command = ReadProcFile(folder + L"cmdline");
    for (char& c : command) c = c == '\0' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (command.find(needle) == std::string::npos) continue;
    if (unlessHolding != nullptr && command.find(unlessHolding) != std::string::npos) continue;
    if (!environment.empty() && ReadProcFile(folder + L"environ").find(environment) == std::string::npos) continue;
    const std::string stat = ReadProcFile(folder + L"stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // Fields after the name: state, ppid, ... utime is the 12th, stime the 13th.
    const char* p = stat.c_str() + close + 2;
    unsigned long long values[13] = {};
    for (int field = 0; field < 13 && *p; ++field) {
      values[field] = std::strtoull(p, const_cast<char**>(&p), 10);
      if (field == 0) values[field] = 0;  // the state letter
      while (*p == ' ' || (field == 0 && std::isalpha(static_cast<unsigned char>(*p)))) ++p;
    }
    total = (total < 0 ? 0 : total) + static_cast<double>(values[11] + values[12]) / ticksPerSecond;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return total;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
  const std::wstring bare = Folder() + L"bare_window.exe";
  const std::wstring calder = Folder() + L"..\\out\\Calder.exe";
  const UINT appExit = RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT");

  std::vector<double> bareTimes, calderTimes;
  for (int round = 0; round < rounds; ++round) {
    Started b = Start(bare, L"BareBenchWindow", nullptr);
    bareTimes.push_back(b.milliseconds);
    End(b, WM_CLOSE);
    Started c = Start(calder, L"TAudioMainForm", kDeviceActiveLine);
    calderTimes.push_back(c.milliseconds);
    End(c, appExit);
    if (b.milliseconds < 0 || c.milliseconds < 0) {
      std::fprintf(stderr, "startup_bench: a program did not come up (bare %.1f ms, Calder %.1f ms)\n",
                   b.milliseconds, c.milliseconds);
      return 1;
    }
  }
  const double bareMedian = Median(bareTimes), calderMedian = Median(calderTimes);
  std::printf("start to window painted (median of %d)\n", rounds);
  std::printf("  bare Win32 window        %8.1f ms\n", bareMedian);
  std::printf("  Calder, device active    %8.1f ms\n", calderMedian);
  std::printf("  ratio Calder / bare      %8.2f   (goal: at most 2)\n", calderMedian / bareMedian);

  Started idle = Start(calder, L"TAudioMainForm", kDeviceActiveLine);
  if (idle.milliseconds < 0) {
    std::fprintf(stderr, "startup_bench: Calder did not come up for the idle measurement\n");
    return 1;
  }
  Sleep(1000);
  // This prefix's own wineserver, not those of other prefixes on the host.
  wchar_t prefix[MAX_PATH] = {};
  GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
  std::string ownServer = "WINEPREFIX=";
  for (const wchar_t* c = prefix; *c; ++c) ownServer += static_cast<char>(*c);
  ownServer += '\0';
  const double calderBefore = HostCpuSeconds("calder.exe", "calderctl");
  const double serverBefore = HostCpuSeconds("wineserver", nullptr, ownServer);
  const double t0 = NowMs();
  Sleep(10000);
  const double calderUsed = HostCpuSeconds("calder.exe", "calderctl") - calderBefore;
  const double serverUsed = HostCpuSeconds("wineserver", nullptr, ownServer) - serverBefore;
  const double elapsed = (NowMs() - t0) / 1000.0;
  End(idle, appExit);
  if (calderBefore < 0) {
    std::printf("idle CPU: Calder's host process was not found\n");
    return 1;
  }
  std::printf("Calder idling with the device active, %.1f s\n", elapsed);
  std::printf("  Calder CPU time          %8.2f s   %6.2f %% of one core  (goal: under 0.5 %%)\n", calderUsed,
              calderUsed / elapsed * 100.0);
  if (serverBefore >= 0)
    std::printf("  wineserver CPU time      %8.2f s   %6.2f %% of one core (the prefix's server, all its programs)\n",
                serverUsed, serverUsed / elapsed * 100.0);
  return 0;
}
