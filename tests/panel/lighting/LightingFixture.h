#pragma once
// The virtual device as the lighting tests see it: reset before each test,
// the stand-in SDK library bound, and the LED traffic of the call log written
// as a short trace:
//   W27=FF      DLLQX_Write_I2C_ById to register 0x27 with 0xFF
//   R           DLLQX_Read_I2C_ById of the memory pointer register
//   M4,183      DLLQX_SetRGB_Mode_ById, effect 4, speed 183 (Mx: the _Ex call)
//   S2:0014FF   DLLQX_SetRGB_SingleColor_ById, effect 2, R G B (Sx: _Ex)
//   C3:FF0000   DLLQX_SetRGB_Color_ById, colour 3, R G B (Cx: _Ex)
//   [  ]04      reading 0x100, writing 0x100 with 0x04 (the bracket), by the
//               SDK's register calls or by the HID path's command reports
//   Z           the zero output report
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/SdkBinding.h"
#include "tests/support/VirtualDeviceControl.h"

namespace lighting_test {

using testsupport::LoggedCall;

inline int BindSdkLibrary() {
  static const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME);
  return bound;
}

// The clock of the call log's times (milliseconds of the performance counter).
inline uint32_t NowMs() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<uint32_t>(now.QuadPart * 1000 / frequency.QuadPart);
}

inline testsupport::VirtualDeviceControl& vdev() { return testsupport::VirtualDeviceControl::Get(); }

inline std::string Hex2(uint32_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(v & 0xFF));
  return text;
}

// R G B of a packed log argument (red lowest).
inline std::string Rgb(uint32_t packed) { return Hex2(packed) + Hex2(packed >> 8) + Hex2(packed >> 16); }

// One call in the trace notation; empty for calls the trace leaves out.
inline std::string TraceOf(const LoggedCall& c, bool withBracket) {
  const std::string& op = c.operation;
  const uint32_t* a = c.args;
  if (op == "DLLQX_Write_I2C_ById") return std::string("W") + Hex2(a[1]) + "=" + Hex2(a[2]);
  if (op == "DLLQX_Read_I2C_ById") return a[1] == 0xE1 ? std::string("R") : std::string("R") + Hex2(a[1]);
  if (op == "DLLQX_SetRGB_Mode_ById") return std::string("M") + std::to_string(a[2]) + "," + std::to_string(a[3]);
  if (op == "DLLQX_UsbHidSlave_SetRGB_Mode_Ex") return std::string("Mx") + std::to_string(a[1]) + "," + std::to_string(a[2]);
  if (op == "DLLQX_SetRGB_SingleColor_ById") return std::string("S") + std::to_string(a[1]) + ":" + Rgb(a[2]);
  if (op == "DLLQX_UsbHidSlave_SetRGB_SingleColor_Ex") return std::string("Sx") + std::to_string(a[1]) + ":" + Rgb(a[2]);
  if (op == "DLLQX_SetRGB_Color_ById") return std::string("C") + std::to_string(a[1]) + ":" + Rgb(a[2]);
  if (op == "DLLQX_UsbHidSlave_SetRGB_Color_Ex") return std::string("Cx") + std::to_string(a[1]) + ":" + Rgb(a[2]);
  if (op == "DLLQX_SetOutputReport") return "Z";
  if (!withBracket) return "";
  if ((op == "DLLQX_Read_Register_ById" || op == "Report.ReadRegister") && a[0] == 0x100) return "[";
  if ((op == "DLLQX_Write_Register_ById" || op == "Report.WriteRegister") && a[0] == 0x100)
    return std::string("]") + Hex2(a[1]);
  return "";
}

// The LED traffic since the log was cleared, space separated.
inline std::string Trace(bool withBracket = false) {
  std::string trace;
  for (const LoggedCall& call : vdev().Calls()) {
    const std::string t = TraceOf(call, withBracket);
    if (t.empty()) continue;
    if (!trace.empty()) trace += ' ';
    trace += t;
  }
  return trace;
}

// The LED traffic of one thread, with the brackets.
inline std::string TraceOfThread(uint32_t threadId) {
  std::string trace;
  for (const LoggedCall& call : vdev().Calls()) {
    if (call.threadId != threadId) continue;
    const std::string t = TraceOf(call, true);
    if (t.empty()) continue;
    if (!trace.empty()) trace += ' ';
    trace += t;
  }
  return trace;
}

// Brackets a trace leaves open: an opening is a read of 0x100 alone, a
// closing a read followed by its write ("[ ]04"); bursts may nest, and a
// closing with nothing open (a second one after a burst) changes nothing.
inline int OpenBrackets(const std::string& trace) {
  int open = 0;
  size_t at = 0;
  while ((at = trace.find('[', at)) != std::string::npos) {
    const bool closing = trace.compare(at, 3, "[ ]") == 0;
    open = closing ? std::max(open - 1, 0) : open + 1;
    at += 1;
  }
  return open;
}

// Waits until done() holds, looking every few milliseconds; false when it
// still does not after the time-out, which is only a safety net.
template <typename Done>
bool WaitUntil(Done done, DWORD timeoutMs = 60000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(2);
  }
  return true;
}

// Waits until the call log holds a call that matches.
template <typename Match>
bool WaitForCall(Match match, DWORD timeoutMs = 60000) {
  return WaitUntil([&] {
    for (const LoggedCall& call : vdev().Calls())
      if (match(call)) return true;
    return false;
  }, timeoutMs);
}

// The LED calls themselves (brackets and reports left out), in order.
inline std::vector<LoggedCall> LedCalls() {
  std::vector<LoggedCall> calls;
  for (const LoggedCall& call : vdev().Calls()) {
    const std::string t = TraceOf(call, false);
    if (!t.empty() && t != "Z") calls.push_back(call);
  }
  return calls;
}

class VirtualDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!device::UsingVirtualDevice()) GTEST_SKIP() << "needs CALDER_VIRTUAL_DEVICE=1";
    if (!vdev().Loaded()) GTEST_SKIP() << "VirtualDevice72xx.dll does not load";
    if (const int bound = BindSdkLibrary(); bound != 0) GTEST_SKIP() << "the SDK library does not bind: " << bound;
    ASSERT_EQ(0, vdev().Reset());
  }
  void TearDown() override {
    if (vdev().Loaded()) vdev().Reset();
  }
};

}  // namespace lighting_test
