// Times what a user waits for on the window's thread on the LED effect page,
// over the virtual device, with the device's calls behind each:
//  - the LED memory load at start-up (93 bytes, LoadFromEEPROM(1) and the
//    start effect);
//  - one mouse move of a speed-slider drag (HID reports, HID enumerations and
//    interface opens per move);
//  - a click on a ring preview shape that picks a colour (33 register writes);
//  - the worker's delay from a speed change to its command on the device.
//
//   lighting_bench.exe   (from <build>/bench; the program folder is <build>/out)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchWatchdog.h"
#include "panel/device/SdkBinding.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/lighting/ULEDColorForm.h"
#include "tests/panel/lighting/LEDEffectPageSetup.h"
#include "tests/support/MainWindowSetup.h"
#include "tests/support/MouseDriver.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDeviceControl.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/MessageBox.h"

namespace {

using Clock = std::chrono::steady_clock;
testsupport::VirtualDeviceControl& Device() { return testsupport::VirtualDeviceControl::Get(); }

// <build>\out\ from <build>\bench\lighting_bench.exe.
std::wstring ProgramFolder() {
  wchar_t exe[MAX_PATH] = {};
  std::wstring folder(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH));
  for (int i = 0; i < 2; ++i) folder = folder.substr(0, folder.find_last_of(L"\\/"));
  return folder + L"\\out\\";
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void Summary(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double total = 0;
  for (double m : ms) total += m;
  std::printf("%-40s %8.1f ms mean %8.1f ms median %8.1f ms max  (%zu runs)\n", what, total / ms.size(),
              ms[ms.size() / 2], ms.back(), ms.size());
}

// The calls the device saw since the log was cleared, by kind.
void Calls(const char* what, int per, const char* unit) {
  std::vector<std::pair<std::string, int>> kinds;
  for (const auto& call : Device().Calls()) {
    auto found = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == call.operation; });
    if (found == kinds.end()) kinds.emplace_back(call.operation, 1);
    else ++found->second;
  }
  std::printf("  %s, calls per %s:", what, unit);
  for (const auto& [operation, count] : kinds) std::printf(" %s x%.1f;", operation.c_str(), double(count) / per);
  std::printf("\n");
}

}  // namespace

int wmain() {
  BenchWatchdog watchdog("lighting_bench", "the whole run", 300 * 1000);
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  if (!device::UsingVirtualDevice() || !Device().Loaded() || Device().Reset() != 0) {
    std::printf("the virtual device does not load\n");
    return 1;
  }
  if (const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME); bound != 0) {
    std::printf("Open_DLLQX_UsbAudio72xx, ret = %d\n", bound);
    return 1;
  }
  // A box or a press beside the controls would wait for a real user.
  ui::SetMessageBoxHook([](const ui::MessageBoxCall& call) {
    std::printf("box: %ls\n", call.text.c_str());
    return IDOK;
  });
  ui::SetWindowMoveHook([](ui::TForm&) { std::printf("a press fell beside the controls\n"); });
  SetCursorPos(0, 0);
  auto form = testsupport::NewDefaultMainWindow(ProgramFolder(), 0x1D6F, 0x72A4);
  TAudioMainForm& f = *form;
  lighting_test::OpenLEDEffectPage(f);
  TLEDColorForm picker(nullptr);
  LEDColorForm = &picker;
  testsupport::MouseDriver mouse(f);

  // The memory load as start-up makes it.
  std::vector<double> loads;
  for (int i = 0; i < 3; ++i) {
    Device().ClearCallLog();
    const auto t0 = Clock::now();
    f.ClearRegister100Bit0(1);
    f.m_RingLED.LoadFromEEPROM(1);
    f.m_RingLED.LoadStartEffectFromEEPROM();
    f.ClearRegister100Bit0(0);
    f.SendHIDCommit();
    loads.push_back(Ms(t0, Clock::now()));
  }
  Summary("LED memory load (93 + 1 bytes)", loads);
  Calls("memory load", 1, "load");

  // Speed slider: one move at a time, breathe chosen.
  mouse.Click(*f.LEDBreatheCheckImage);
  const POINT start = testsupport::MouseDriver::CentreOf(*f.LEDSliderDownImage);
  mouse.Press(start);
  constexpr int kMoves = 60;
  std::vector<double> moves;
  Device().ClearCallLog();
  for (int i = 0; i < kMoves; ++i) {
    const int dx = (i % 20 < 10 ? i % 10 : 10 - i % 10) * 8 - 40;
    const auto t0 = Clock::now();
    mouse.Move({start.x + dx, start.y});
    moves.push_back(Ms(t0, Clock::now()));
  }
  Calls("speed slider", kMoves, "move");
  mouse.Release(start);
  Summary("speed slider, one move", moves);
  Sleep(1200);

  // Worker: from the speed change to the command on the device.
  std::vector<double> delays;
  for (int effect : {8, 4, 8, 4}) {
    f.m_RingLED.m_nCurEffect = effect;
    Device().ClearCallLog();
    const auto t0 = Clock::now();
    f.m_RingLED.EffectSetting_SetSpeed(100);
    const char* command = effect == 8 ? "DLLQX_Write_I2C_ById" : "DLLQX_SetRGB_Mode_ById";
    while (Device().CallsOf(command).empty()) {
      if (Ms(t0, Clock::now()) > 10000) BenchGiveUp("lighting_bench", "the worker's command after a speed change", 10);
      Sleep(1);
    }
    delays.push_back(Ms(t0, Clock::now()));
  }
  Summary("worker, speed change to its command", delays);

  // A ring shape: the picker answers at once with the first palette colour.
  mouse.Click(*f.LEDRingCheckImage);
  ui::SetShowModalHook([&](ui::TForm&) {
    picker.m_clrResult = f.m_pLEDShapes[11]->Brush().Color();
    return ui::mrOk;
  });
  std::vector<double> clicks;
  for (int i = 0; i < 3; ++i) {
    Device().ClearCallLog();
    const auto t0 = Clock::now();
    mouse.Click(*f.LED05Shape);
    clicks.push_back(Ms(t0, Clock::now()));
  }
  Calls("ring colour click", 1, "click");
  Summary("ring colour click (picker answered)", clicks);
  ui::SetShowModalHook(nullptr);
  LEDColorForm = nullptr;
  AudioMainForm = nullptr;
  form.reset();
  return 0;
}
