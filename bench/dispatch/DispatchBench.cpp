// Times what a user waits for in the main window, from the mouse message
// posted to the window painted again, against one frame (16.7 ms); a page
// switch is judged against half a frame (8.3 ms):
//  - a page switch by its tab (equalizer and microphone tabs in turn);
//  - a click on a two-state picture (the 3D switch, on and off in turn);
//  - one mouse move of an equalizer band drag with the equalizer on, and the
//    HID output reports each move sends to the virtual device.
// Also the share of the window each repaints, and for the page switch what it
// repaints outside the page area and the two tabs.
//
//   dispatch_bench.exe   (from <build>/bench; the program folder is <build>/out)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/BenchWatchdog.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/SdkBinding.h"
#include "tests/support/MainWindowSetup.h"
#include "tests/support/MouseDriver.h"
#include "tests/support/PaintWatch.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDeviceControl.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"

namespace {

// What the paints of the window cover, gathered between two reads.
testsupport::PaintWatch* g_watch = nullptr;

double AreaOf(HRGN region) {
  std::vector<char> data(GetRegionData(region, 0, nullptr));
  auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
  if (data.empty() || GetRegionData(region, static_cast<DWORD>(data.size()), rgn) == 0) return 0;
  const RECT* rects = reinterpret_cast<const RECT*>(rgn->Buffer);
  double area = 0;
  for (DWORD i = 0; i < rgn->rdh.nCount; ++i)
    area += static_cast<double>(rects[i].right - rects[i].left) * (rects[i].bottom - rects[i].top);
  return area;
}

// The region of the controls' places.
HRGN RegionOf(std::initializer_list<const ui::TControl*> controls) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (const ui::TControl* control : controls) {
    if (control == nullptr) continue;
    const RECT r = control->BoundsRect();
    HRGN part = CreateRectRgnIndirect(&r);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  return region;
}

struct Sample {
  double ms;
  double repaintedShare;  // of the client area
  double outsideShare;    // of the client area, repainted outside what may change (when given)
};

// Posts the messages, then takes them and the paint they cause. allowed: the
// part of the window the action may repaint (null: not judged).
Sample Timed(HWND window, const std::vector<std::pair<UINT, POINT>>& messages, int clientArea,
             HRGN allowed = nullptr) {
  g_watch->Clear();
  const auto t0 = std::chrono::steady_clock::now();
  for (const auto& [message, at] : messages)
    testsupport::MouseDriver::PostTo(window, message, at, message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
  ui::Application->ProcessMessages();
  UpdateWindow(window);
  const auto t1 = std::chrono::steady_clock::now();
  double outside = 0;
  if (allowed != nullptr) {
    HRGN rest = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(rest, g_watch->Painted(), allowed, RGN_DIFF);
    outside = AreaOf(rest);
    DeleteObject(rest);
  }
  const double area = clientArea > 0 ? clientArea : 1;
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(), AreaOf(g_watch->Painted()) / area, outside / area};
}

// The page switch's goal: half a frame.
constexpr double kPageSwitchGoalMs = 16.7 / 2;

void Report(const char* what, std::vector<Sample> samples, bool judged = false) {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
  double total = 0, share = 0, outside = 0;
  for (const Sample& s : samples) {
    total += s.ms;
    share += s.repaintedShare;
    outside = std::max(outside, s.outsideShare);
  }
  const size_t n = samples.size();
  const double p95 = samples[n * 95 / 100].ms;
  char goal[64] = "";
  if (judged)
    std::snprintf(goal, sizeof goal, ", goal %.1f ms: %s", kPageSwitchGoalMs, p95 <= kPageSwitchGoalMs ? "met" : "NOT met");
  std::printf("%-34s %6.2f ms mean  %6.2f ms median  %6.2f ms p95   (frame 16.7 ms%s)  repainted %4.1f%% of the window\n",
              what, total / n, samples[n / 2].ms, p95, goal, 100.0 * share / n);
  if (judged)
    std::printf("%-34s repainted outside the page area and the two tabs: at most %.1f%% of the window (goal: 0) %s\n",
                "", 100.0 * outside, outside == 0 ? "met" : "NOT met");
}

}  // namespace

int wmain() {
  BenchWatchdog watchdog("dispatch_bench", "the whole run", 300 * 1000);
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  testsupport::VirtualDeviceControl& device = testsupport::VirtualDeviceControl::Get();
  if (!device::UsingVirtualDevice() || !device.Loaded() || device.Reset() != 0) {
    std::printf("the virtual device does not load\n");
    return 1;
  }
  if (const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME); bound != 0) {
    std::printf("Open_DLLQX_UsbAudio72xx, ret = %d\n", bound);
    return 1;
  }
  SetCursorPos(0, 0);
  auto form = testsupport::NewDefaultMainWindow(testsupport::ProgramFolder(), 0x1D6F, 0x72A4);
  testsupport::MouseDriver mouse(*form);
  const HWND window = form->Handle();
  testsupport::PaintWatch watch(window);
  g_watch = &watch;
  const int clientArea = form->ClientWidth() * form->ClientHeight();
  constexpr int kRounds = 200;

  // Page switches: the microphone tab and the equalizer tab in turn.
  const POINT mic = testsupport::MouseDriver::CentreOf(*form->PageMicImage);
  const POINT eq = testsupport::MouseDriver::CentreOf(*form->PageEQImage);
  // What a switch between the two may repaint: the page area (every page's
  // background) and the two tabs with their labels and the picture beside
  // the selected tab.
  HRGN allowed = RegionOf({form->Back_EQImage, form->Back_3DImage, form->Back_EffectImage, form->Back_MicImage,
                           form->Back_Virtual7p1Image, form->PageMicImage, form->PageEQImage, form->PageMicLabel,
                           form->PageEQLabel, form->MainLeftImage});
  std::vector<Sample> pages;
  for (int i = 0; i < kRounds; ++i) {
    const POINT at = i % 2 == 0 ? mic : eq;
    pages.push_back(Timed(window, {{WM_LBUTTONDOWN, at}, {WM_LBUTTONUP, at}}, clientArea, allowed));
  }
  Report("page switch (click on a tab)", pages, true);

  // A two-state picture: the 3D switch on and off (the device written each time).
  const POINT toggle = testsupport::MouseDriver::CentreOf(*form->EQ3DENImage);
  std::vector<Sample> toggles;
  for (int i = 0; i < kRounds; ++i)
    toggles.push_back(Timed(window, {{WM_LBUTTONDOWN, toggle}, {WM_LBUTTONUP, toggle}}, clientArea));
  Report("two-state picture (3D switch)", toggles);

  // One band dragged up and down a row at a time, the equalizer on.
  mouse.Click(*form->EQEQENImage);
  ui::TImage* thumb = form->EQ1200HzSliderImage;
  const POINT start = testsupport::MouseDriver::CentreOf(*thumb);
  mouse.Press(start);
  device.ClearCallLog();
  const uint32_t reportsBefore = device.Counter("HidOutputReports");
  std::vector<Sample> moves;
  for (int i = 0; i < kRounds; ++i) {
    const int offset = (i % 40 < 20 ? i % 20 : 20 - i % 20) - 10;  // -10 ... +10 rows and back
    moves.push_back(Timed(window, {{WM_MOUSEMOVE, {start.x, start.y + offset}}}, clientArea));
  }
  const uint32_t reports = device.Counter("HidOutputReports") - reportsBefore;
  // What one move sends, by kind.
  device.ClearCallLog();
  Timed(window, {{WM_MOUSEMOVE, {start.x, start.y - 5}}}, clientArea);
  std::vector<std::pair<std::string, int>> kinds;
  for (const auto& call : device.Calls()) {
    auto found = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == call.operation; });
    if (found == kinds.end()) kinds.emplace_back(call.operation, 1);
    else ++found->second;
  }
  mouse.Release(start);
  Report("equalizer band drag, one move", moves);
  std::printf("HID output reports per move: %.1f (%u over %d moves)\n", static_cast<double>(reports) / kRounds,
              reports, kRounds);
  std::printf("one move's calls on the device:");
  for (const auto& [operation, count] : kinds) std::printf(" %s x%d;", operation.c_str(), count);
  std::printf("\n");
  form.reset();
  return 0;
}
