// One device arrival on the virtual device: what it sends (SDK calls, HID
// reports, driver requests), and how long a plug takes to show the device
// active in the window, through the arrival message and through the poll.
// Run it under Wine with a display (the window is real, not shown).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchWatchdog.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/SdkBinding.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/main/USBAudioMain.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDeviceControl.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"

namespace {

testsupport::VirtualDeviceControl& Device() { return testsupport::VirtualDeviceControl::Get(); }

// Pumps the window's messages until the form's device state is `active`; the
// milliseconds it took. Gives up after 10 s, naming `what`.
double PumpUntilActive(TAudioMainForm& form, int active, double start, const char* what) {
  while (form.m_bDeviceActive != active) {
    if (NowMs() - start > 10000) BenchGiveUp("arrival_bench", what, 10);
    ui::Application->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  return NowMs() - start;
}

void Settle() {
  Device().PumpDeviceChanges();
  ui::Application->ProcessMessages();
}

void PrintTimes(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-44s median %8.1f ms   min %8.1f   max %8.1f   (%zu plugs)\n", what, ms[ms.size() / 2], ms.front(),
              ms.back(), ms.size());
}

}  // namespace

int wmain() {
  BenchWatchdog watchdog("arrival_bench", "the bound library, the window and the arrival counts", 120 * 1000);
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  if (!device::UsingVirtualDevice() || !Device().Loaded()) {
    std::printf("the virtual device is not available\n");
    return 1;
  }
  if (const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME); bound != 0) {
    std::printf("Open_DLLQX_UsbAudio72xx, ret = %d\n", bound);
    return 1;
  }
  Device().Reset();
  NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x72A4);

  // The window as start-up leaves it with a typical configuration: EQ and
  // virtual 7.1 on by default, the EQ indicator pin, the LED switch off.
  auto* form = new TAudioMainForm(nullptr);
  AudioMainForm = form;
  form->m_AppFolderPath.SourceFolderFullPath = testsupport::ProgramFolder();
  form->m_wVID = 0x1D6F;
  form->m_wPID = 0x72A4;
  form->m_byOSKind = 6;
  form->m_nEQSliderRange = 120;
  form->InitConfigImage();
  form->InitFBM();
  form->m_bDefaultEQEN = 1;
  form->m_bDefault7ch1EN = 1;
  form->m_iEQGpio = 1;
  form->m_bLEDOn = 0;
  device::NotifyHandle registration = nullptr;
  device::Notify().Register(form->Handle(), registration);

  // ---- What one arrival sends ----
  Device().ClearCallLog();
  const char* counters[] = {"HidOutputReports", "HidInputReports", "CommitReports", "SdkOutputReports",
                            "ControlRequests", "AudioCommands", "I2CReads", "I2CWrites"};
  std::map<std::string, uint32_t> before;
  for (const char* c : counters) before[c] = Device().Counter(c);
  const GUID audio = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
  Device().InjectDeviceChange(true, audio, L"\\\\?\\USB#VID_1D6F&PID_72A4&MI_00#x#{6994ad04-93ef-11d0-a3cc-00a0c9223196}");
  Settle();
  if (form->m_bDeviceActive != 1) {
    std::printf("the arrival did not activate the device; its calls:\n");
    for (const auto& call : Device().Calls()) std::printf("  %s\n", call.operation.c_str());
    return 1;
  }
  std::map<std::string, int> calls;
  int sdkCalls = 0;
  for (const auto& call : Device().Calls()) {
    ++calls[call.operation];
    if (call.operation.rfind("DLLQX_", 0) == 0) ++sdkCalls;
  }
  std::printf("One arrival (audio interface, device inactive before):\n");
  std::printf("  %-40s %6d\n", "SDK calls", sdkCalls);
  for (const char* c : counters) std::printf("  %-40s %6u\n", c, Device().Counter(c) - before[c]);
  std::printf("  by operation:\n");
  for (const auto& [name, count] : calls) std::printf("    %-38s %6d\n", name.c_str(), count);

  // ---- Plug to active: the arrival message ----
  watchdog.Stage("20 plugs shown active by the arrival message", 120 * 1000);
  std::vector<double> byMessage;
  for (int i = 0; i < 20; ++i) {
    Device().Unplug();
    Settle();
    const double start = NowMs();
    Device().Plug(true);
    byMessage.push_back(PumpUntilActive(*form, 1, start, "a plug shown active by the arrival message"));
    Settle();
  }

  // ---- Plug to active: the poll (messages dropped), at its own 2000 ms ----
  watchdog.Stage("5 plugs shown active by the poll", 120 * 1000);
  std::vector<double> byPoll;
  for (int i = 0; i < 5; ++i) {
    Device().Unplug();
    Settle();
    form->Timer1->SetEnabled(true);  // as after a start-up without a device
    Device().DropDeviceChanges(2);
    const double start = NowMs();
    Device().Plug(true);
    byPoll.push_back(PumpUntilActive(*form, 1, start, "a plug shown active by the poll"));
    Settle();
  }

  std::printf("\nPlug to device shown active:\n");
  PrintTimes("arrival message", byMessage);
  PrintTimes("poll (2000 ms timer, messages dropped)", byPoll);

  device::Notify().Unregister(registration);
  delete form;
  Device().Reset();
  return 0;
}
