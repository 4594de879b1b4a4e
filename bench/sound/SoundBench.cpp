// Cost of the two sound-page operations that run on a period: one speaker
// field computed and sent to the virtual device (every mouse move of a drag,
// every 20 ms of a motion, every 10 ms of the test sound), and one level-meter
// buffer processed (every 50 ms while the microphone page shows). Each figure
// is printed beside the period it has to fit in.
#include <windows.h>

#include <cstdio>
#include <functional>

#include "bench/BenchWatchdog.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/SdkBinding.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"

namespace {

constexpr double kSecondsPerRun = 1.0;

// Repeats the call for about kSecondsPerRun; returns microseconds per call.
double Measure(const std::function<void()>& call, long long& calls) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  calls = 0;
  const LONGLONG budget = static_cast<LONGLONG>(frequency.QuadPart * kSecondsPerRun);
  do {
    for (int i = 0; i < 50; ++i, ++calls) call();
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < budget);
  const double seconds = static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  return seconds * 1e6 / static_cast<double>(calls);
}

void Report(const char* what, double microseconds, long long calls, double periodMs) {
  std::printf("%-50s %9.2f us each (%lld runs)   period %5.1f ms: %6.3f %% of it\n", what, microseconds, calls,
              periodMs, microseconds / (periodMs * 10.0));
}

}  // namespace

int wmain() {
  BenchWatchdog watchdog("sound_bench", "the whole run", 300 * 1000);
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  if (!device::UsingVirtualDevice()) {
    std::printf("the virtual device is not selected\n");
    return 1;
  }
  if (const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME); bound != 0) {
    std::printf("Open_DLLQX_UsbAudio72xx, ret = %d\n", bound);
    return 1;
  }
  NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x72A4);

  TAudioMainForm form(nullptr);
  form.m_wVID = 0x1D6F;
  form.m_wPID = 0x72A4;
  form.m_nVirtualCenterX = 377;
  form.m_nVirtualCenterY = 277;
  form.m_nVirtualRadius = 110;
  form.m_bDeviceActive = 1;
  form.m_b7ch1Enable = 1;
  form.m_nMicProgressLength = 160;
  form.ResetVirtual7ch1();

  long long calls = 0;
  // A motion tick: one degree on for all eight, then measured and sent.
  double us = Measure([&] { form.RotateSpeakersClockwise(); form.SendSpeakerField(); }, calls);
  Report("speaker field: rotate, measure and send", us, calls, 20.0);
  us = Measure([&] { form.SendSpeakerField(); }, calls);
  Report("speaker field: measure and send (drag move)", us, calls, 20.0);
  // The blocks the device received, as a check that every run reached it.
  using FeatureFn = int(__cdecl*)(const char*, int32_t*);
  if (auto feature = reinterpret_cast<FeatureFn>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"VirtualDevice72xx.dll"), "VDev_GetFeatureValue")))) {
    int32_t blocks = 0;
    feature("Virtual7ch1Blocks", &blocks);
    std::printf("(speaker-field blocks the virtual device received: %d)\n", blocks);
  }

  // One meter buffer: 400 samples summed, the bar set, the buffer queued again
  // (to an input that is not open: the queueing call returns at once).
  uint8_t samples[400];
  for (int i = 0; i < 400; ++i) samples[i] = static_cast<uint8_t>(i % 2 ? 96 : 160);
  WAVEHDR header = {};
  header.lpData = reinterpret_cast<LPSTR>(samples);
  header.dwBufferLength = header.dwBytesRecorded = 400;
  form.m_hWaveIn = reinterpret_cast<HWAVEIN>(static_cast<uintptr_t>(0x1234));
  form.m_pMeterHeader[0] = &header;
  ui::TMessage message{MM_WIM_DATA, reinterpret_cast<WPARAM>(form.m_hWaveIn), reinterpret_cast<LPARAM>(&header), 0};
  us = Measure([&] { form.OnWaveInData(message); }, calls);
  Report("level meter: one 400-byte buffer", us, calls, 50.0);
  std::printf("(the meter's level for this buffer: %d steps, bar %d pixels)\n", form.m_nMicLevel,
              form.MicProgressImage->Width());
  form.m_hWaveIn = nullptr;
  form.m_pMeterHeader[0] = nullptr;
  return 0;
}
