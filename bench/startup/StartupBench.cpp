// Start-up time of Calder against a bare Win32 window program, under the same
// display and wineserver in one run: from process start to the main window
// shown and painted (for Calder: showing the device active, on the virtual
// device, which the bench selects itself), and to Calder's start-up done;
// with Calder's own trace of where the time goes. Then Calder's CPU use over
// 10 s of idling with the device active: the one process the bench started,
// never other Calders on the machine. Every wait for a program to come up
// ends within 5 minutes with a message (as calderctl's and the tests' waits
// for Calder: a safety net for a program that never comes, far above what a
// loaded machine takes).
//   startup_bench [ROUNDS]     (default 5; the median of the rounds is shown)
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchClock.h"
#include "tools/calderctl/ProcessWatch.h"

namespace {

using calderctl::DebugOutputListener;
using calderctl::ProcessWindow;

const char kDeviceActiveLine[] = "[TAudioMainForm] start-up done, device active";
const char kNoDeviceLine[] = "[TAudioMainForm] start-up done, no active device";
const char kPaintedActiveLine[] = "[TAudioMainForm] window painted, device active";
const char kTraceLine[] = "[Calder] start-up trace: ";
const char kTraceDoneStep[] = " start-up done";

std::wstring Folder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

struct Started {
  PROCESS_INFORMATION process = {};
  HWND window = nullptr;
  double milliseconds = -1;  // to the window painted (with the line seen)
  double doneMilliseconds = -1;  // to the start-up done line, when one is asked for
  double createdMilliseconds = 0;  // the process's creation, after the clock started
  std::vector<std::string> trace;  // the start-up trace lines
  std::string failure;  // why it did not come up
};

// Everything the bench waits for ends within this time.
constexpr double kWaitLimitMs = 5 * 60 * 1000;

double FileTimeMs(const FILETIME& t) {
  return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
}

// Whether one of the trace lines is of the step (its text ends the line).
bool HasStep(const std::vector<std::string>& trace, const char* step) {
  const std::string_view wanted(step);
  for (const std::string& line : trace)
    if (std::string_view(line).ends_with(wanted)) return true;
  return false;
}

// Starts the program and waits until its window of that class shows and has
// painted and, when line is given, the program wrote that debug line; then,
// when doneLine is given, until it wrote that one too. A program that ends,
// writes failLine, or takes longer than the limit is reported in failure.
Started Start(const std::wstring& program, const wchar_t* windowClass, const char* line,
              const char* doneLine = nullptr, const char* failLine = nullptr) {
  DebugOutputListener listener;
  Started started;
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  FILETIME startedAt;
  GetSystemTimePreciseAsFileTime(&startedAt);
  const double t0 = NowMs();
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started.process)) {
    started.failure = "it does not start";
    return started;
  }
  listener.Follow(started.process.dwProcessId);
  CloseHandle(started.process.hThread);
  FILETIME created, exited, kernel, user;
  if (GetProcessTimes(started.process.hProcess, &created, &exited, &kernel, &user))
    started.createdMilliseconds = FileTimeMs(created) - FileTimeMs(startedAt);
  for (;;) {
    if (WaitForSingleObject(started.process.hProcess, 1) == WAIT_OBJECT_0) {
      started.failure = "it ended";
      return started;
    }
    if (NowMs() - t0 > kWaitLimitMs) {
      started.failure = "it did not come up within 5 minutes";
      return started;
    }
    if (failLine != nullptr && listener.Seen(failLine)) {
      started.failure = std::string("it wrote \"") + failLine + "\"";
      return started;
    }
    if (started.milliseconds < 0) {
      if (line != nullptr && !listener.Seen(line)) continue;
      started.window = ProcessWindow(started.process.dwProcessId, windowClass);
      if (started.window == nullptr) continue;
      // Any paint still pending is done before this returns (a program that
      // writes a line once painted has painted already).
      if (line == nullptr) RedrawWindow(started.window, nullptr, nullptr, RDW_UPDATENOW);
      started.milliseconds = NowMs() - t0;
    }
    if (doneLine != nullptr && !listener.Seen(doneLine)) continue;
    if (started.doneMilliseconds < 0) started.doneMilliseconds = NowMs() - t0;
    // Calder writes its trace after the done line (so that writing it does
    // not lengthen the start): it is whole with its "start-up done" step.
    started.trace = listener.LinesStartingWith(kTraceLine);
    if (doneLine != nullptr && !HasStep(started.trace, kTraceDoneStep) &&
        WaitForSingleObject(started.process.hProcess, 0) != WAIT_OBJECT_0 && NowMs() - t0 <= kWaitLimitMs)
      continue;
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
// holds needle and whose environment holds that entry, from the host's
// process table. -1 when none is found.
double HostCpuSeconds(const char* needle, const std::string& environment) {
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
    if (ReadProcFile(folder + L"environ").find(environment) == std::string::npos) continue;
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

// CPU seconds (user and kernel, all its threads, ended ones included) of the
// one process with this ID, from the system's process list; -1 when it is not
// listed. GetProcessTimes is not used: Wine answers it for the calling
// process only, and gives a fixed figure for any other.
double ProcessCpuSeconds(DWORD processId) {
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQuerySystemInformation(SystemProcessInformation, buffer.data(),
                                                     static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) break;
    if (status != static_cast<NTSTATUS>(0xC0000004L) || buffer.size() >= (64u << 20)) return -1;  // too small
    buffer.resize(std::max<size_t>(buffer.size() * 2, needed));
  }
  size_t offset = 0;
  for (;;) {
    const unsigned char* entry = buffer.data() + offset;
    const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(entry);
    if (static_cast<DWORD>(reinterpret_cast<uintptr_t>(process->UniqueProcessId)) == processId) {
      // The process's user and kernel times lie in the entry's first
      // reserved bytes, at 40 and 48 from its start.
      LONGLONG user = 0, kernel = 0;
      std::memcpy(&user, entry + 40, sizeof user);
      std::memcpy(&kernel, entry + 48, sizeof kernel);
      return static_cast<double>(user + kernel) / 1e7;
    }
    if (process->NextEntryOffset == 0) return -1;
    offset += process->NextEntryOffset;
  }
}

// The trace lines of a start, as (milliseconds since the clock started, step).
std::vector<std::pair<double, std::string>> TraceSteps(const Started& started) {
  std::vector<std::pair<double, std::string>> steps;
  for (const std::string& line : started.trace) {
    const char* text = line.c_str() + sizeof(kTraceLine) - 1;
    char* rest = nullptr;
    const double ms = std::strtod(text, &rest);
    if (rest == text) continue;
    std::string step(rest + (*rest == ' ' ? 1 : 0));
    while (!step.empty() && (step.back() == '\n' || step.back() == '\r')) step.pop_back();
    steps.emplace_back(started.createdMilliseconds + ms, step);
  }
  return steps;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
  const std::wstring bare = Folder() + L"bare_window.exe";
  const std::wstring calder = Folder() + L"..\\out\\Calder.exe";
  const UINT appExit = RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT");
  // Calder inherits these: the virtual device stands in for the hardware, and
  // each start-up step writes its time (a trace level of 2 given to the bench,
  // which also marks the steps in Wine's server log, is kept).
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  wchar_t trace[4] = {};
  if (GetEnvironmentVariableW(L"CALDER_STARTUP_TRACE", trace, 4) != 1 || trace[0] != L'2')
    SetEnvironmentVariableW(L"CALDER_STARTUP_TRACE", L"1");

  std::vector<double> bareTimes, calderTimes, doneTimes;
  std::map<std::string, std::vector<double>> stepTimes;
  std::vector<std::string> stepOrder;
  for (int round = 0; round < rounds; ++round) {
    Started b = Start(bare, L"BareBenchWindow", nullptr);
    bareTimes.push_back(b.milliseconds);
    End(b, WM_CLOSE);
    Started c = Start(calder, L"TAudioMainForm", kPaintedActiveLine, kDeviceActiveLine, kNoDeviceLine);
    calderTimes.push_back(c.milliseconds);
    doneTimes.push_back(c.doneMilliseconds);
    End(c, appExit);
    if (!b.failure.empty() || !c.failure.empty()) {
      if (!b.failure.empty()) std::fprintf(stderr, "startup_bench: the bare window program: %s\n", b.failure.c_str());
      if (!c.failure.empty()) std::fprintf(stderr, "startup_bench: Calder: %s\n", c.failure.c_str());
      return 1;
    }
    for (const auto& [ms, step] : TraceSteps(c)) {
      if (stepTimes.find(step) == stepTimes.end()) stepOrder.push_back(step);
      stepTimes[step].push_back(ms);
    }
  }
  const double bareMedian = Median(bareTimes), calderMedian = Median(calderTimes), doneMedian = Median(doneTimes);
  std::printf("start to window painted (median of %d)\n", rounds);
  std::printf("  bare Win32 window                      %8.1f ms\n", bareMedian);
  std::printf("  Calder painted with the device active  %8.1f ms\n", calderMedian);
  std::printf("  ratio Calder / bare                    %8.2f   (goal: at most 1.5)  %s\n", calderMedian / bareMedian,
              calderMedian <= 1.5 * bareMedian ? "met" : "NOT met");
  std::printf("  Calder's start-up done (all settings sent, LEDs lit)  %8.1f ms   (%.2f times the bare window; goal: at "
              "most 3)  %s\n",
              doneMedian, doneMedian / bareMedian, doneMedian <= 3 * bareMedian ? "met" : "NOT met");
  std::printf("Calder's start-up trace (median of %d; ms from the bench's start of the process)\n", rounds);
  std::stable_sort(stepOrder.begin(), stepOrder.end(), [&](const std::string& a, const std::string& b) {
    return Median(stepTimes[a]) < Median(stepTimes[b]);
  });
  double previous = 0;
  for (const std::string& step : stepOrder) {
    const double at = Median(stepTimes[step]);
    std::printf("  %8.1f ms  %+8.1f ms  %s\n", at, at - previous, step.c_str());
    previous = at;
  }

  Started idle = Start(calder, L"TAudioMainForm", kPaintedActiveLine, kDeviceActiveLine, kNoDeviceLine);
  if (!idle.failure.empty()) {
    std::fprintf(stderr, "startup_bench: Calder did not come up for the idle measurement: %s\n", idle.failure.c_str());
    End(idle, appExit);
    return 1;
  }
  Sleep(1000);
  // Calder's own process, the one this bench started (by its process ID, held
  // by the open handle), and this prefix's own wineserver, not those of other
  // prefixes on the host.
  const DWORD calderId = idle.process.dwProcessId;
  wchar_t prefix[MAX_PATH] = {};
  GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
  std::string ownServer = "WINEPREFIX=";
  for (const wchar_t* c = prefix; *c; ++c) ownServer += static_cast<char>(*c);
  ownServer += '\0';
  const double calderBefore = ProcessCpuSeconds(calderId);
  const double serverBefore = HostCpuSeconds("wineserver", ownServer);
  const double t0 = NowMs();
  Sleep(10000);
  const double calderAfter = ProcessCpuSeconds(calderId);
  const double serverUsed = HostCpuSeconds("wineserver", ownServer) - serverBefore;
  const double elapsed = (NowMs() - t0) / 1000.0;
  const bool ranThrough = WaitForSingleObject(idle.process.hProcess, 0) == WAIT_TIMEOUT;
  End(idle, appExit);
  if (calderBefore < 0 || calderAfter < 0 || !ranThrough) {
    std::printf("idle CPU: Calder's process (ID %lu) %s\n", static_cast<unsigned long>(calderId),
                ranThrough ? "is not in the system's process list" : "ended during the measurement");
    return 1;
  }
  const double calderUsed = calderAfter - calderBefore;
  std::printf("Calder idling with the device active, %.1f s\n", elapsed);
  std::printf("  Calder CPU time          %8.2f s   %6.2f %% of one core  (goal: under 0.5 %%)\n", calderUsed,
              calderUsed / elapsed * 100.0);
  std::printf("      the process this bench started (ID %lu) alone, all its threads, from the system's process "
              "list (%.2f s since its start)\n",
              static_cast<unsigned long>(calderId), calderAfter);
  if (serverBefore >= 0)
    std::printf("  wineserver CPU time      %8.2f s   %6.2f %% of one core (the prefix's server, all its programs)\n",
                serverUsed, serverUsed / elapsed * 100.0);
  return 0;
}
