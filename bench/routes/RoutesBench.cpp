// A register write (select and value reports, with its parts: the
// capabilities query and one output report) and one filter-driver control
// request as the requests make it (open, send, close), and one on a handle kept
// open, through two sides in one run: Calder's Win32 routes against the device
// stand-in drivers, and the virtual device's routes. Prints calls per second of
// each (the median of three runs) and the ratios.
// Then the main window's equalizer operations as a user makes them, one band
// move and one equalizer preset choice, against one frame (16.7 ms) and
// against the time they spend inside their reports as they run (with their
// floor beside it, the report trips each makes times the time of one trip
// measured apart on the same side), on each side: in this process through the stand-in drivers (Calder's Win32 routes,
// the SDK library on the drivers' model), and in a second start of this
// program with the virtual-device setting on (routes_bench.exe --window).
#include <windows.h>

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
  CloseHidDevice(handle);
  SetRegisterRouteForTesting(nullptr);
  if (!same) std::printf("%s: register 0x230 reads back 0x%02X\n", name, readBack);
  return same && rates.registerWrite > 0;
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

// Passes every call to the selected HID route and counts them.
class CountingHidRoute : public device::HidRoute {
 public:
  struct Counts {
    long lists = 0, opens = 0, attributes = 0, caps = 0, outputs = 0, inputs = 0;
    double reportMs = 0;  // time spent in the output and input reports
    double openMs = 0;    // time spent in opens, attribute queries and closes
  };
  int ListInterfaces(std::vector<std::wstring>& paths) override {
    ++counts.lists;
    return device::Hid().ListInterfaces(paths);
  }
  int Open(const std::wstring& path, device::HidHandle& handle) override {
    ++counts.opens;
    return Timed(counts.openMs, [&] { return device::Hid().Open(path, handle); });
  }
  int GetAttributes(device::HidHandle handle, device::HidAttributes& attributes) override {
    ++counts.attributes;
    return Timed(counts.openMs, [&] { return device::Hid().GetAttributes(handle, attributes); });
  }
  int GetCaps(device::HidHandle handle, device::HidCaps& caps) override {
    ++counts.caps;
    return device::Hid().GetCaps(handle, caps);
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
    Timed(counts.openMs, [&] {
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

// The time of one report trip through the route, measured on a handle kept
// open: the mean of many output reports (each selecting a register) and of as
// many input reports, in ms (a sum of trips is the count times the mean; the
// median of a loaded machine's trips is well below it).
struct TripTimes {
  double output = -1;
  double input = -1;
};

double Mean(const std::vector<double>& ms) {
  double total = 0;
  for (double m : ms) total += m;
  return total / static_cast<double>(ms.size());
}

TripTimes MeasureTrips(device::HidRoute& hid) {
  TripTimes trips;
  device::HidHandle handle = FindHidDevice(hid, 0x1D6F, 0x72A4);
  if (handle == nullptr) return trips;
  uint8_t select[65] = {0, 0x60, 0x30, 0x02, 0x10};  // selects register 0x230
  uint8_t input[65] = {};
  std::vector<double> outputs, inputs;
  for (int i = 0; i < 200; ++i) {
    double start = NowMs();
    const bool sent = hid.SetOutputReport(handle, select, sizeof select) == device::kRouteOk;
    outputs.push_back(NowMs() - start);
    start = NowMs();
    const bool fetched = hid.GetInputReport(handle, input, sizeof input) == device::kRouteOk;
    inputs.push_back(NowMs() - start);
    if (!sent || !fetched) {
      CloseHidDevice(handle);
      return TripTimes{};
    }
  }
  CloseHidDevice(handle);
  trips.output = Mean(outputs);
  trips.input = Mean(inputs);
  return trips;
}

// Times calls of one operation: median and 95th percentile in ms, and the
// route calls of one, on average. The time the calls spent inside their
// reports is measured as they ran; what lies beyond it (opening the interface
// included) is the operation's own overhead, judged where asked against 10 %
// of its mean time. Beside it the floor, the report trips it makes times the
// time of one trip measured apart: a floor above the operation's own time
// means the trips measured apart do not stand for the trips inside the
// operation (the machine's load changed between them), and the run is invalid.
bool g_invalid = false;

void TimeOperation(const char* side, const char* what, int calls, CountingHidRoute& route, const TripTimes& trips,
                   bool judged, const std::function<void(int)>& operation) {
  std::vector<double> ms;
  route.counts = {};
  for (int i = 0; i < calls; ++i) {
    const double start = NowMs();
    operation(i);
    ms.push_back(NowMs() - start);
  }
  const double mean = Mean(ms);
  std::sort(ms.begin(), ms.end());
  const CountingHidRoute::Counts& c = route.counts;
  const double n = calls;
  std::printf("%s: %-24s median %7.2f ms  p95 %7.2f ms  mean %7.2f ms  (frame 16.7 ms; %d calls)\n", side, what,
              ms[ms.size() / 2], ms[ms.size() * 95 / 100], mean, calls);
  std::printf("%s: %-24s per call: %.1f output and %.1f input reports, %.1f interface lists, %.1f opens, "
              "%.1f attribute and %.1f capability queries\n",
              side, "", c.outputs / n, c.inputs / n, c.lists / n, c.opens / n, c.attributes / n, c.caps / n);
  const double tripCount = (c.outputs + c.inputs) / n;
  const double inReports = c.reportMs / n;
  const double beyond = mean - inReports;
  const double share = mean > 0 ? 100.0 * beyond / mean : 0;
  std::printf("%s: %-24s measured inside: %.2f ms in the reports (%.3f ms a trip), %.2f ms opening, querying and "
              "closing the interface; beyond the reports %.2f ms, %.1f %% of the mean\n",
              side, "", inReports, tripCount > 0 ? inReports / tripCount : 0.0, c.openMs / n, beyond, share);
  const double floor = c.outputs / n * trips.output + c.inputs / n * trips.input;
  if (judged && floor > mean) g_invalid = true;
  const char* verdict = !judged              ? "not judged: a trip here is a call within the process"
                        : floor > mean       ? "INVALID run: the floor is above the operation's own mean"
                        : share <= 10.0      ? "goal (beyond the reports at most 10 % of the mean) met"
                                             : "goal (beyond the reports at most 10 % of the mean) NOT met";
  std::printf("%s: %-24s floor from trips measured apart: %.1f x %.3f ms + %.1f x %.3f ms = %.2f ms; %s\n", side,
              "", c.outputs / n, trips.output, c.inputs / n, trips.input, floor, verdict);
}

// The main window's equalizer operations through the routes this process
// runs on; false when the device cannot be reached.
bool MeasureWindow(const char* side, bool judged) {
  if (const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME); bound != 0) {
    std::printf("%s: Open_DLLQX_UsbAudio72xx, ret = %d\n", side, bound);
    return false;
  }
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
  TripTimes trips;
  if (ok) {
    trips = MeasureTrips(route);
    if (trips.output < 0) {
      std::printf("%s: the report trips could not be timed\n", side);
      ok = false;
    } else {
      std::printf("%s: one report trip (mean of 200): output %.3f ms, input %.3f ms\n", side, trips.output,
                  trips.input);
    }
  }
  if (ok) {
    // Each band in turn, a row up or down from where it was.
    TimeOperation(side, "equalizer band move", 200, route, trips, judged, [&](int i) {
      ui::TImage* slider = sliders[i % 5];
      if (slider != nullptr) slider->SetTop(form->m_nEQSliderTop + 40 + (i / 5) % 40);
      form->SetEQBandFromSlider(29 + i % 5, 1);
    });
    TimeOperation(side, "equalizer preset", 40, route, trips, judged, [&](int i) { form->SelectEQPreset(1 + i % 4); });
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
