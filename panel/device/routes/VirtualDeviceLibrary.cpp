/*
 * Looks up exports of the virtual device library by name and reports a failed lookup to the
 * debugger, telling a missing library from a missing export.
 */
#include "panel/device/routes/VirtualDeviceLibrary.h"

#include <windows.h>

#include <string>

namespace device {

VirtualDeviceProc VirtualDeviceExport(const char* name) {
  // Initialised on the first call only, so a failed load isn't tried again.
  static const HMODULE module = LoadLibraryW(L"VirtualDevice72xx.dll");
  VirtualDeviceProc proc =
      module != nullptr ? reinterpret_cast<VirtualDeviceProc>(GetProcAddress(module, name)) : nullptr;
  if (proc == nullptr) {
    std::wstring line = module != nullptr ? L"[VirtualDeviceExport] export missing: " :
                                            L"[VirtualDeviceExport] VirtualDevice72xx.dll not loaded: ";
    for (const char* c = name; c != nullptr && *c != '\0'; ++c) line += static_cast<wchar_t>(*c);
    line += L'\n';
    OutputDebugStringW(line.c_str());
  }
  return proc;
}

}  // namespace device
