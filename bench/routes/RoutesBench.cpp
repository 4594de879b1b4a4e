// A register write (select and value reports, with its parts: the
// capabilities query and one output report), one input report, and one
// filter-driver control request as the requests make it (open, send, close),
// and one on a handle kept open, through two sides in one run: Calder's Win32
// routes against the device stand-in drivers, and the virtual device's routes.
// Prints calls per second of each (the median of three runs) and the ratios;
// and, for the Win32 route, one output and one input report through the route
// against the same requests made directly (what the route adds, and what
// Wine's HidD_SetOutputReport adds).
// Then the main window's equalizer operations as a user makes them, one band
// move and one equalizer preset choice, against one frame (16.7 ms) and
// against the time they spend inside their reports as they run, with the rest
// broken down (the SDK library's requests, the interface's opens, closes and
// kept queries, and what remains), and with their floor beside it (the report
// trips each makes times the time of one trip on a handle kept open, measured
// between the operation's calls), on each side: in this process through the
// stand-in drivers (Calder's Win32 routes, the SDK library on the drivers'
// model), and in a second start of this program with the virtual-device
// setting on (routes_bench.exe --window).
#include <windows.h>

// The HID class headers of some SDKs lack C++ linkage guards.
extern "C" {
#include <hidsdi.h>
}
#include <winioctl.h>
#include <hidclass.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/CallRate.h"
#include "bench/BenchWatchdog.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/routes/VirtualRoutes.h"
#include "panel/device/routes/Win32Routes.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"

namespace {

// The median rate of three runs of Measure (the machine's other work shows in
// single runs); calls is their total.
double MedianRate(const std::function<int()>& call, long long& calls) {
  double rates[3];
  calls = 0;
  for (double& rate : rates) {
    long long made = 0;
    rate = Measure(call, made);
    calls += made;
    if (rate < 0) return rate;
  }
  std::sort(rates, rates + 3);
  return rates[1];
}

struct Rates {
  double registerWrite = -1;
  double outputReport = -1;  // one output report through the route
  double inputReport = -1;   // one input report through the route
  double capabilities = -1;  // the capabilities each register access starts with (the Win32
                             // route keeps them for an open handle after its first query)
  double request = -1;      // open, send, close
  double openHandle = -1;   // send on a handle kept open
};

// Register writes through the HID route given; the last one read back.
bool MeasureRegisterWrite(const char* name, device::HidRoute& hid, Rates& rates) {
  SetRegisterRouteForTesting(&hid);
  device::HidHandle handle = FindHidDevice(hid, 0x1D6F, 0x72A4);
  if (handle == nullptr) {
    std::printf("%s: the HID interface is not found\n", name);
    SetRegisterRouteForTesting(nullptr);
    return false;
  }
  long long calls = 0;
  uint8_t value = 0;
  rates.registerWrite = MedianRate([&] { return HidWriteRegister(handle, 0x230, value++); }, calls);
  uint8_t readBack = 0;
  const bool same = HidReadRegister(handle, 0x230, readBack) == 0 && readBack == static_cast<uint8_t>(value - 1);
  char what[96];
  std::snprintf(what, sizeof what, "%s: register write (HidWriteRegister)", name);
  Report(what, rates.registerWrite, calls);

  // Its parts: the capabilities query and one of its two output reports.
  long long partCalls = 0;
  device::HidCaps caps;
  rates.capabilities = MedianRate([&] { return hid.GetCaps(handle, caps); }, partCalls);
  std::snprintf(what, sizeof what, "%s:   of which capabilities (kept)", name);
  Report(what, rates.capabilities, partCalls);
  uint8_t report[65] = {0, 0x60, 0x30, 0x02, 0x10};  // selects register 0x230
  rates.outputReport = MedianRate([&] { return hid.SetOutputReport(handle, report, sizeof report); }, partCalls);
  std::snprintf(what, sizeof what, "%s:   of which one output report", name);
  Report(what, rates.outputReport, partCalls);
  uint8_t input[65] = {};
  rates.inputReport = MedianRate([&] { return hid.GetInputReport(handle, input, sizeof input); }, partCalls);
  std::snprintf(what, sizeof what, "%s: one input report", name);
  Report(what, rates.inputReport, partCalls);
  CloseHidDevice(handle);
  SetRegisterRouteForTesting(nullptr);
  if (!same) std::printf("%s: register 0x230 reads back 0x%02X\n", name, readBack);
  return same && rates.registerWrite > 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The Win32 route's own work around a report, and Wine's: the route's output
// and input reports against the requests made directly on an event made once
// (the class function's IOCTL_HID_SET_OUTPUT_REPORT and the route's own
// IOCTL_HID_GET_INPUT_REPORT) and against HidD_SetOutputReport, which the
// route calls; interleaved on one handle, the median of 300 of each. Then an
// event made and closed, which HidD_SetOutputReport does under Wine for every
// report, calls per second.
bool MeasureRouteOwnWork(const char* name, device::HidRoute& hid) {
  device::HidHandle handle = FindHidDevice(hid, 0x1D6F, 0x72A4);
  if (handle == nullptr) {
    std::printf("%s: the HID interface is not found\n", name);
    return false;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // One request on the event kept; true when it was done.
  auto request = [&](DWORD code, void* in, DWORD inLength, void* out, DWORD outLength) {
    DWORD received = 0;
    BOOL done = DeviceIoControl(handle, code, in, inLength, out, outLength, &received, &overlapped);
    if (!done && GetLastError() == ERROR_IO_PENDING) done = GetOverlappedResult(handle, &overlapped, &received, TRUE);
    return done != FALSE;
  };
  uint8_t select[65] = {0, 0x60, 0x30, 0x02, 0x10};  // selects register 0x230
  uint8_t input[65] = {};
  std::vector<double> routeOutputs, classOutputs, directOutputs, routeInputs, directInputs;
  bool ok = overlapped.hEvent != nullptr;
  auto timed = [](std::vector<double>& into, auto call) {
    const double start = NowMs();
    const bool done = call();
    into.push_back(NowMs() - start);
    return done;
  };
  for (int i = 0; ok && i < 300; ++i) {
    ok = timed(routeOutputs, [&] { return hid.SetOutputReport(handle, select, sizeof select) == device::kRouteOk; });
    ok = timed(classOutputs, [&] { return HidD_SetOutputReport(handle, select, sizeof select) != FALSE; }) && ok;
    ok = timed(directOutputs,
               [&] { return request(IOCTL_HID_SET_OUTPUT_REPORT, select, sizeof select, nullptr, 0); }) && ok;
    ok = timed(routeInputs, [&] { return hid.GetInputReport(handle, input, sizeof input) == device::kRouteOk; }) && ok;
    ok = timed(directInputs, [&] { return request(IOCTL_HID_GET_INPUT_REPORT, nullptr, 0, input, sizeof input); }) &&
         ok;
  }
  if (overlapped.hEvent != nullptr) CloseHandle(overlapped.hEvent);
  CloseHidDevice(handle);
  if (!ok) {
    std::printf("%s: a report for the route's own work failed\n", name);
    return false;
  }
  std::printf("%s: one report, medians of 300 interleaved on one handle:\n", name);
  std::printf("%s:   output report %.3f ms through the route, %.3f ms by HidD_SetOutputReport, %.3f ms as its "
              "request on an event kept\n",
              name, Median(routeOutputs), Median(classOutputs), Median(directOutputs));
  std::printf("%s:   input report %.3f ms through the route, %.3f ms as its request on an event kept\n", name,
              Median(routeInputs), Median(directInputs));
  long long calls = 0;
  const double events = MedianRate(
      [] {
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (event == nullptr) return 1;
        CloseHandle(event);
        return 0;
      },
      calls);
  Report("an event made and closed (CreateEventW, CloseHandle)", events, calls);
  return true;
}

int SetEffect(device::ControlRoute& route, device::ControlHandle handle, uint32_t effect) {
  uint32_t returned = 0;
  return route.IoControl(handle, IOCTL_KESTIN_SET_EFFECT, &effect, sizeof effect, nullptr, 0, &returned);
}

bool MeasureRoute(const char* name, device::ControlRoute& route, Rates& rates) {
  const std::wstring path = KestinControlDevice(0x1D6F, 0x72A4);
  long long calls = 0;
  uint32_t effect = 0;
  char what[96];
  rates.request = MedianRate(
      [&] {
        device::ControlHandle handle = nullptr;
        if (route.Open(path, handle) != device::kRouteOk) return 1;
        const int result = SetEffect(route, handle, effect++ % 5);
        route.Close(handle);
        return result;
      },
      calls);
  std::snprintf(what, sizeof what, "%s: request (open+send+close)", name);
  Report(what, rates.request, calls);

  device::ControlHandle handle = nullptr;
  if (route.Open(path, handle) != device::kRouteOk) {
    std::printf("%s: the control device does not open\n", name);
    return false;
  }
  rates.openHandle = MedianRate([&] { return SetEffect(route, handle, effect++ % 5); }, calls);
  route.Close(handle);
  std::snprintf(what, sizeof what, "%s: request on an open handle", name);
  Report(what, rates.openHandle, calls);
  return rates.request > 0 && rates.openHandle > 0;
}

// Passes every call to the selected HID route, counts them and times them by
// kind.
class CountingHidRoute : public device::HidRoute {
 public:
  struct Counts {
    long lists = 0, opens = 0, attributes = 0, caps = 0, outputs = 0, inputs = 0, closes = 0;
    double reportMs = 0;      // in the output and input reports
    double listMs = 0;        // in interface listings
    double openMs = 0;        // in opens
    double closeMs = 0;       // in closes
    double queryMs = 0;       // in attribute and capability queries
  };
  int ListInterfaces(std::vector<std::wstring>& paths) override {
    ++counts.lists;
    return Timed(counts.listMs, [&] { return device::Hid().ListInterfaces(paths); });
  }
  int Open(const std::wstring& path, device::HidHandle& handle) override {
    ++counts.opens;
    return Timed(counts.openMs, [&] { return device::Hid().Open(path, handle); });
  }
  int GetAttributes(device::HidHandle handle, device::HidAttributes& attributes) override {
    ++counts.attributes;
    return Timed(counts.queryMs, [&] { return device::Hid().GetAttributes(handle, attributes); });
  }
  int GetCaps(device::HidHandle handle, device::HidCaps& caps) override {
    ++counts.caps;
    return Timed(counts.queryMs, [&] { return device::Hid().GetCaps(handle, caps); });
  }
  int SetOutputReport(device::HidHandle handle, const uint8_t* report, size_t length) override {
    ++counts.outputs;
    return Timed(counts.reportMs, [&] { return device::Hid().SetOutputReport(handle, report, length); });
  }
  int GetInputReport(device::HidHandle handle, uint8_t* report, size_t length) override {
    ++counts.inputs;
    return Timed(counts.reportMs, [&] { return device::Hid().GetInputReport(handle, report, length); });
  }
  void Close(device::HidHandle handle) override {
    ++counts.closes;
    Timed(counts.closeMs, [&] {
      device::Hid().Close(handle);
      return 0;
    });
  }
  std::wstring FoundPath(uint16_t vendorId, uint16_t productId) override {
    return device::Hid().FoundPath(vendorId, productId);
  }
  void KeepFoundPath(uint16_t vendorId, uint16_t productId, const std::wstring& path) override {
    device::Hid().KeepFoundPath(vendorId, productId, path);
  }
  Counts counts;

 private:
  template <typename Call>
  static int Timed(double& total, Call call) {
    const double start = NowMs();
    const int result = call();
    total += NowMs() - start;
    return result;
  }
};

// Every call of the bound SDK library from the measuring thread, counted and
// timed: each entry point's pointer is replaced by a stand-in of the same type
// that calls the library (calls of other threads pass uncounted).
struct SdkCounts {
  long calls = 0;
  double ms = 0;
};
SdkCounts g_sdk;
DWORD g_sdkThread = 0;

template <int Position, typename Pointer>
struct SdkTimer;
template <int Position, typename... Args>
struct SdkTimer<Position, int(WINAPI*)(Args...)> {
  static inline int(WINAPI* library)(Args...) = nullptr;
  static int WINAPI Call(Args... args) {
    if (GetCurrentThreadId() != g_sdkThread) return library(args...);
    const double start = NowMs();
    const int result = library(args...);
    g_sdk.ms += NowMs() - start;
    ++g_sdk.calls;
    return result;
  }
};

void TimeSdkCalls() {
  g_sdkThread = GetCurrentThreadId();
#define BENCH_TIME_SDK_CALL(position, name, args)                    \
  if (fn##name != nullptr) {                                         \
    SdkTimer<position, PFN_##name>::library = fn##name;              \
    fn##name = &SdkTimer<position, PFN_##name>::Call;                \
  }
  DLLQX_ENTRY_POINTS(BENCH_TIME_SDK_CALL)
#undef BENCH_TIME_SDK_CALL
}

double Mean(const std::vector<double>& ms) {
  double total = 0;
  for (double m : ms) total += m;
  return ms.empty() ? 0 : total / static_cast<double>(ms.size());
}

// The host's load average over the last minute, or -1.
double LoadAverage() {
  HANDLE file = CreateFileW(L"Z:\\proc\\loadavg", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  char text[64] = {};
  DWORD read = 0;
  ReadFile(file, text, sizeof text - 1, &read, nullptr);
  CloseHandle(file);
  return read > 0 ? std::atof(text) : -1;
}

// One output report (selecting a register) and one input report on a handle
// kept open, each timed; false when one failed.
bool TimeTrip(device::HidRoute& hid, device::HidHandle handle, std::vector<double>& outputs,
              std::vector<double>& inputs) {
  uint8_t select[65] = {0, 0x60, 0x30, 0x02, 0x10};  // selects register 0x230
  uint8_t input[65] = {};
  double start = NowMs();
  const bool sent = hid.SetOutputReport(handle, select, sizeof select) == device::kRouteOk;
  outputs.push_back(NowMs() - start);
  start = NowMs();
  const bool fetched = hid.GetInputReport(handle, input, sizeof input) == device::kRouteOk;
  inputs.push_back(NowMs() - start);
  return sent && fetched;
}

// Times calls of one operation: median and 95th percentile in ms, and the
// route calls of one, on average. The time the calls spent inside their
// reports is measured as they ran; what lies beyond it is broken down into the
// SDK library's requests, the interface's opens, closes and queries, and the
// rest (the window's and the register code's own work, and waits for the
// CPU), and judged where asked against 10 % of the operation's mean time.
// Beside it the floor, the report trips it makes times the time of one trip
// measured on a handle kept open, one output and one input report before
// each call of the operation, so that both see the same load: a floor above
// the operation's own time means those trips do not stand for the trips
// inside the operation, and the run is invalid. The load is shown as it was at
// the start and the end, and the trips of the first and the second half apart.
bool g_invalid = false;

bool TimeOperation(const char* side, const char* what, int calls, CountingHidRoute& route, bool judged,
                   const std::function<void(int)>& operation) {
  device::HidHandle tripHandle = FindHidDevice(device::Hid(), 0x1D6F, 0x72A4);
  if (tripHandle == nullptr) {
    std::printf("%s: %s: the HID interface is not found for the trips\n", side, what);
    return false;
  }
  std::vector<double> ms, tripOutputs, tripInputs;
  route.counts = {};
  g_sdk = {};
  const double loadBefore = LoadAverage();
  bool tripsOk = true;
  for (int i = 0; i < calls; ++i) {
    tripsOk = TimeTrip(device::Hid(), tripHandle, tripOutputs, tripInputs) && tripsOk;
    tripsOk = TimeTrip(device::Hid(), tripHandle, tripOutputs, tripInputs) && tripsOk;
    const double start = NowMs();
    operation(i);
    ms.push_back(NowMs() - start);
  }
  const double loadAfter = LoadAverage();
  device::Hid().Close(tripHandle);
  if (!tripsOk) {
    std::printf("%s: %s: a report trip on the kept handle failed\n", side, what);
    return false;
  }
  const double mean = Mean(ms);
  std::sort(ms.begin(), ms.end());
  const CountingHidRoute::Counts& c = route.counts;
  const double n = calls;
  std::printf("%s: %-24s median %7.2f ms  p95 %7.2f ms  mean %7.2f ms  (frame 16.7 ms; %d calls)\n", side, what,
              ms[ms.size() / 2], ms[ms.size() * 95 / 100], mean, calls);
  std::printf("%s: %-24s per call: %.1f output and %.1f input reports, %.1f SDK library calls, %.1f interface "
              "lists, %.1f opens, %.1f closes, %.1f attribute and %.1f capability queries\n",
              side, "", c.outputs / n, c.inputs / n, g_sdk.calls / n, c.lists / n, c.opens / n, c.closes / n,
              c.attributes / n, c.caps / n);
  const double tripCount = (c.outputs + c.inputs) / n;
  const double inReports = c.reportMs / n;
  const double beyond = mean - inReports;
  const double share = mean > 0 ? 100.0 * beyond / mean : 0;
  const double sdk = g_sdk.ms / n, opens = c.openMs / n, closes = c.closeMs / n;
  const double queries = (c.queryMs + c.listMs) / n;
  const double rest = beyond - sdk - opens - closes - queries;
  std::printf("%s: %-24s measured inside: %.2f ms in the reports (%.3f ms a trip); beyond the reports %.2f ms, "
              "%.1f %% of the mean:\n",
              side, "", inReports, tripCount > 0 ? inReports / tripCount : 0.0, beyond, share);
  std::printf("%s: %-24s   %.2f ms SDK library requests (%.3f ms each), %.2f ms opens (%.3f ms each), %.2f ms "
              "closes, %.2f ms kept queries and lists, %.2f ms the rest (the window's and the register code's own "
              "work, waits for the CPU)\n",
              side, "", sdk, g_sdk.calls > 0 ? g_sdk.ms / g_sdk.calls : 0.0, opens,
              c.opens > 0 ? c.openMs / c.opens : 0.0, closes, queries, rest);
  const double beyondTrips = beyond - sdk;
  std::printf("%s: %-24s beyond the device's trips (its reports and its SDK library requests) %.2f ms, %.1f %% of "
              "the mean\n",
              side, "", beyondTrips, mean > 0 ? 100.0 * beyondTrips / mean : 0.0);
  const double tripOutput = Mean(tripOutputs), tripInput = Mean(tripInputs);
  const double floor = c.outputs / n * tripOutput + c.inputs / n * tripInput;
  const size_t half = tripOutputs.size() / 2;
  const double firstHalf =
      Mean(std::vector<double>(tripOutputs.begin(), tripOutputs.begin() + half)) +
      Mean(std::vector<double>(tripInputs.begin(), tripInputs.begin() + half));
  const double secondHalf = Mean(std::vector<double>(tripOutputs.begin() + half, tripOutputs.end())) +
                            Mean(std::vector<double>(tripInputs.begin() + half, tripInputs.end()));
  if (judged && floor > mean) g_invalid = true;
  const char* verdict = !judged              ? "not judged: a trip here is a call within the process"
                        : floor > mean       ? "INVALID run: the floor is above the operation's own mean"
                        : share <= 10.0      ? "goal (beyond the reports at most 10 % of the mean) met"
                                             : "goal (beyond the reports at most 10 % of the mean) NOT met";
  std::printf("%s: %-24s floor from trips on a kept handle, one of each before every call: %.1f x %.3f ms + "
              "%.1f x %.3f ms = %.2f ms; %s\n",
              side, "", c.outputs / n, tripOutput, c.inputs / n, tripInput, floor, verdict);
  std::printf("%s: %-24s the load: an output and an input trip %.3f ms in the first half of the calls, %.3f ms in "
              "the second; the host's load average %.2f at the start, %.2f at the end\n",
              side, "", firstHalf, secondHalf, loadBefore, loadAfter);
  return true;
}

// The main window's equalizer operations through the routes this process
// runs on; false when the device cannot be reached.
bool MeasureWindow(const char* side, bool judged) {
  // Without a display Wine makes no window: the main window would be measured
  // without its controls.
  if (HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr)) {
    DestroyWindow(probe);
  } else {
    std::printf("%s: no window can be made here (Wine needs a display: run the bench under xvfb-run -a)\n", side);
    return false;
  }
  if (const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME); bound != 0) {
    std::printf("%s: Open_DLLQX_UsbAudio72xx, ret = %d\n", side, bound);
    return false;
  }
  TimeSdkCalls();
  CountingHidRoute route;
  SetRegisterRouteForTesting(&route);
  // The window as a user has it (built, not shown): the device active, the
  // equalizer on with its indicator pin, writes sent at once.
  auto* form = new TAudioMainForm(nullptr);
  AudioMainForm = form;
  form->m_wVID = 0x1D6F;
  form->m_wPID = 0x72A4;
  form->m_byOSKind = 6;
  form->m_nEQSliderRange = 120;
  form->InitConfigImage();
  form->InitFBM();
  form->m_bDeviceActive = 1;
  form->m_bEQEnable = 1;
  form->m_bSync = 1;
  form->m_iEQGpio = 1;
  form->m_iEQGpioNumber = 9;
  form->m_nEQPreset = 1;
  bool ok = true;
  {
    ScopedHidDevice hid(0x1D6F, 0x72A4);
    if (hid.get() == nullptr) {
      std::printf("%s: the HID interface is not found\n", side);
      ok = false;
    }
  }
  ui::TImage* const sliders[5] = {form->EQ60HzSliderImage, form->EQ300HzSliderImage, form->EQ1200HzSliderImage,
                                  form->EQ3600HzSliderImage, form->EQ12000HzSliderImage};
  if (ok) {
    // Each band in turn, a row up or down from where it was.
    ok = TimeOperation(side, "equalizer band move", 200, route, judged, [&](int i) {
      ui::TImage* slider = sliders[i % 5];
      if (slider != nullptr) slider->SetTop(form->m_nEQSliderTop + 40 + (i / 5) % 40);
      form->SetEQBandFromSlider(29 + i % 5, 1);
    });
    ok = ok && TimeOperation(side, "equalizer preset", 100, route, judged,
                             [&](int i) { form->SelectEQPreset(1 + i % 4); });
  }
  SetRegisterRouteForTesting(nullptr);
  delete form;
  AudioMainForm = nullptr;
  return ok;
}

// The same operations through the virtual device: this program started again
// with the virtual-device setting on.
bool MeasureWindowOnTheVirtualDevice() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = std::wstring(L"\"") + self + L"\" --window";
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  const BOOL started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", nullptr);
  if (!started) return false;
  WaitForSingleObject(process.hProcess, 600000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  BenchWatchdog watchdog("routes_bench", "the whole run", 300 * 1000);
  if (argc == 2 && std::wcscmp(argv[1], L"--window") == 0) {
    return MeasureWindow("virtual device route", false) ? 0 : 1;
  }
  Rates win32, virtualSeam;
  auto win32Hid = device::CreateWin32HidRoute();
  auto virtualHid = device::CreateVirtualHidRoute();
  auto win32Route = device::CreateWin32ControlRoute();
  auto virtualRoute = device::CreateVirtualControlRoute();
  bool ok = MeasureRegisterWrite("Win32 route, stand-in driver", *win32Hid, win32);
  ok = MeasureRegisterWrite("virtual device route", *virtualHid, virtualSeam) && ok;
  ok = MeasureRouteOwnWork("Win32 route, stand-in driver", *win32Hid) && ok;
  ok = MeasureRoute("Win32 route, stand-in driver", *win32Route, win32) && ok;
  ok = MeasureRoute("virtual device route", *virtualRoute, virtualSeam) && ok;
  ok = MeasureWindow("Win32 route, stand-in driver", true) && ok;
  std::fflush(stdout);
  ok = MeasureWindowOnTheVirtualDevice() && ok;
  if (!ok) return 1;
  if (g_invalid) {
    std::printf("the run is invalid: a floor measured apart lies above its operation's own time; run it again\n");
  }
  std::printf("ratio driver/virtual, time per register write: %.1f\n", virtualSeam.registerWrite / win32.registerWrite);
  std::printf("ratio driver/virtual, time per output report: %.1f\n", virtualSeam.outputReport / win32.outputReport);
  std::printf("ratio driver/virtual, time per capabilities (kept): %.1f\n",
              virtualSeam.capabilities / win32.capabilities);
  std::printf("ratio driver/virtual, time per request (open+send+close): %.1f\n",
              virtualSeam.request / win32.request);
  std::printf("ratio driver/virtual, time per request on an open handle: %.1f\n",
              virtualSeam.openHandle / win32.openHandle);
  return g_invalid ? 2 : 0;
}
