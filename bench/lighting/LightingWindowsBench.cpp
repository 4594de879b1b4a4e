// Times, over the virtual device, what the user waits for on the window's
// thread in the lighting windows, side by side with the pauses the LED
// controller's pacing puts into each:
//  - the LED colour worker's start (StartMultiColorLED);
//  - the rainbow and the pulsating choice of the colour page;
//  - an effect change in the ring-LED window with the replay of the previous one;
// and each LED worker's delay from its wake-up to its command, against its
// settling time (100 ms for the colour page's worker, 500 ms for the windows').
//
//   lighting_windows_bench.exe   (from <build>/bench; the program folder is <build>/out)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchWatchdog.h"
#include "panel/device/SdkBinding.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/lighting/ULEDForm.h"
#include "panel/lighting/URingLEDForm.h"
#include "panel/main/USBAudioMain.h"
#include "tests/support/MainWindowSetup.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDeviceControl.h"
#include "ui/Forms.h"

namespace {

testsupport::VirtualDeviceControl& Device() { return testsupport::VirtualDeviceControl::Get(); }

// Median of runs of f, in milliseconds.
double Median(int runs, const std::function<void()>& before, const std::function<void()>& f) {
  std::vector<double> samples;
  for (int i = 0; i < runs; ++i) {
    before();
    const double t0 = NowMs();
    f();
    samples.push_back(NowMs() - t0);
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Milliseconds from wake() until the call log holds a call named op; gives up after 10 s.
double DelayToCall(const std::function<void()>& wake, const char* op) {
  Device().ClearCallLog();
  const double t0 = NowMs();
  wake();
  while (Device().CallsOf(op).empty()) {
    if (NowMs() - t0 > 10000) BenchGiveUp("lighting_windows_bench", op, 10);
    Sleep(1);
  }
  return NowMs() - t0;
}

void Row(const char* what, double ms, const char* against) { std::printf("%-58s %8.1f ms   %s\n", what, ms, against); }

}  // namespace

int wmain() {
  BenchWatchdog watchdog("lighting_windows_bench", "the whole run", 300 * 1000);
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  auto& device = Device();
  if (!device::UsingVirtualDevice() || !device.Loaded() || device.Reset() != 0) {
    std::printf("the virtual device is not there\n");
    return 1;
  }
  if (const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME); bound != 0) {
    std::printf("Open_DLLQX_UsbAudio72xx, ret = %d\n", bound);
    return 2;
  }
  ui::SetShowModalHook([](ui::TForm&) { return ui::mrOk; });

  std::printf("%-58s %11s   %s\n", "on the window's thread", "median", "compared with");
  {
    std::vector<double> starts;
    for (int i = 0; i < 5; ++i) {
      auto form = testsupport::NewDefaultMainWindow(testsupport::ProgramFolder(), 0x1D6F, 0x72A4);
      AudioMainForm = form.get();
      form->m_iLEDPageMode = 1;  // the colour page, as the default skin sets it
      const double t0 = NowMs();
      form->StartMultiColorLED();
      starts.push_back(NowMs() - t0);
      form.reset();
      AudioMainForm = nullptr;
    }
    std::sort(starts.begin(), starts.end());
    Row("StartMultiColorLED", starts[2], "its pauses: 20 + 10 + 7 x 30 = 240 ms");
  }
  auto form = testsupport::NewDefaultMainWindow(testsupport::ProgramFolder(), 0x1D6F, 0x72A4);
  AudioMainForm = form.get();
  TAudioMainForm& f = *form;
  f.m_iLEDPageMode = 1;
  f.StartMultiColorLED();
  Sleep(300);
  const auto offFirst = [&f] { f.m_iLEDEffectMode = 0; };
  Row("rainbow choice", Median(9, offFirst, [&f] { f.ColorRainbowCheckImageClick(nullptr); }),
      "its pauses: 10 + 7 x 8 + 10 = 76 ms");
  Row("pulsating choice", Median(9, offFirst, [&f] { f.ColorPulsatingCheckImageClick(nullptr); }),
      "its pauses: 10 + 7 x 8 + 10 = 76 ms");

  {
    auto ring = std::make_unique<TRingLEDForm>(nullptr);
    ring->ShowModal();
    Sleep(700);
    const auto fromBreathe = [&ring] {
      ring->EffectModeComboBox->Select(3);  // breathe, queued
      Sleep(700);
    };
    Row("ring window: breathe -> ring, with the replay",
        Median(5, fromBreathe, [&ring] { ring->EffectModeComboBox->Select(6); }),
        "its pauses: 2 x 500 ms + about 40 writes x 5-8 ms");
    Sleep(700);
    std::printf("\n%-58s %11s   %s\n", "worker, wake-up to command", "median", "compared with");
    std::vector<double> ringDelays;
    for (int i = 0; i < 5; ++i) {
      ring->RingLED()->m_nCurEffect = 4;
      ringDelays.push_back(DelayToCall([&ring] { ring->m_Worker.Signal(); }, "DLLQX_SetRGB_Mode_ById"));
    }
    std::sort(ringDelays.begin(), ringDelays.end());
    Row("ring-LED window's worker", ringDelays[2], "settling time 500 ms");
    ring->Hide();
  }
  {
    std::vector<double> delays;
    f.m_nLEDEffect = 5;
    for (int i = 0; i < 5; ++i)
      delays.push_back(DelayToCall([] { SetEvent(g_hLEDEvent); }, "DLLQX_SetRGB_Mode_ById"));
    std::sort(delays.begin(), delays.end());
    Row("LED colour page's worker", delays[2], "settling time 100 ms");
  }
  {
    auto test = std::make_unique<TLEDForm>(nullptr);
    test->ShowModal();
    test->m_nSelectedEffect = 5;
    std::vector<double> delays;
    for (int i = 0; i < 5; ++i)
      delays.push_back(DelayToCall([&test, i] { test->TrackBarRainbow->SetPosition(10 + i); }, "DLLQX_SetRGB_Mode"));
    std::sort(delays.begin(), delays.end());
    Row("LED test window's worker", delays[2], "settling time 500 ms");
  }
  form.reset();
  AudioMainForm = nullptr;
  ui::SetShowModalHook(nullptr);
  return 0;
}
