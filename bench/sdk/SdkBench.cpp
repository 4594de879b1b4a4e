// sdk_bench: what a call costs on the virtual device. A register write through
// the bound SDK entry point, and a control request through the virtual
// control route (with an open handle, and as the control panel sends it:
// open, request, close). None of these does I/O, so each must cost microseconds.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "panel/device/VirtualRoutes.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <class F>
int Measure(const wchar_t* what, int count, F call) {
  int failures = 0;
  for (int i = 0; i < count / 10; ++i) failures += call(i) != 0;  // warm up
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; ++i) failures += call(i) != 0;
  QueryPerformanceCounter(&end);
  const double seconds = Seconds(start, end);
  std::wprintf(L"%-48ls %10.0f calls/s  %7.2f us/call  (%d calls, %d failed)\n", what, count / seconds,
               seconds * 1e6 / count, count, failures);
  return failures;
}

}  // namespace

int wmain() {
  using WriteRegister = int(WINAPI*)(WORD, BYTE, BYTE);
  HMODULE sdk = LoadLibraryW(L"DLLQX_UsbAudio72xx_x32.dll");
  auto write = sdk ? reinterpret_cast<WriteRegister>(reinterpret_cast<void (*)()>(
                         GetProcAddress(sdk, "DLLQX_Write_Register_ById")))
                   : nullptr;
  if (!write) {
    std::wprintf(L"DLLQX_UsbAudio72xx_x32.dll or DLLQX_Write_Register_ById not found\n");
    return 1;
  }
  int failures = Measure(L"DLLQX_Write_Register_ById", 200000, [&](int i) {
    return write(static_cast<WORD>(0x400 + (i & 0xFF)), static_cast<BYTE>(i), 0);
  });

  auto control = device::CreateVirtualControlRoute();
  const std::wstring path = L"\\\\.\\Class#KestinLink&1D6F&72A4";
  device::ControlHandle handle = nullptr;
  if (control->Open(path, handle) != device::kRouteOk) {
    std::wprintf(L"the virtual control device does not open\n");
    return 1;
  }
  failures += Measure(L"control request (SET_EFFECT), handle open", 200000, [&](int i) {
    uint32_t effect = static_cast<uint32_t>(i % 5), returned = 0;
    return control->IoControl(handle, 0x8232008, &effect, 4, nullptr, 0, &returned);
  });
  control->Close(handle);
  failures += Measure(L"control request with open and close", 100000, [&](int i) {
    device::ControlHandle h = nullptr;
    if (control->Open(path, h) != device::kRouteOk) return 1;
    uint32_t value = 1, returned = 0;
    const int result = control->IoControl(h, 0x8232000, &value, 4, nullptr, 0, &returned);
    control->Close(h);
    return result;
  });
  return failures == 0 ? 0 : 2;
}
