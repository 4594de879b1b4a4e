// File-system redirection switches, the WOW64 test and the machine's own architecture.
#include "config/Wow64Helpers.h"

#include <windows.h>

namespace {

using Wow64DisableFn = BOOL(WINAPI*)(PVOID*);
using Wow64RevertFn = BOOL(WINAPI*)(PVOID);
using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);

// The entry of kernel32 by name, or null when this system lacks it.
template <class Fn>
Fn FindKernel32Entry(const char* name) {
  // GetModuleHandleW takes no reference on the module, so there is nothing to release.
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)));
}

}  // namespace

int DisableWow64Redirection(void** oldValue) {
  auto disable = FindKernel32Entry<Wow64DisableFn>("Wow64DisableWow64FsRedirection");
  // *oldValue is not written on this path, so callers should initialise it, as CInstallMgr's
  // constructor does with null.
  if (disable == nullptr) return 0;
  return disable(oldValue);
}

int RevertWow64Redirection(void* oldValue) {
  // Redirection is a per-thread state, so the revert must run on the thread that disabled it.
  auto revert = FindKernel32Entry<Wow64RevertFn>("Wow64RevertWow64FsRedirection");
  if (revert == nullptr) return 0;
  return revert(oldValue);
}

bool RunsUnderWow64() {
  auto isWow64Process = FindKernel32Entry<IsWow64ProcessFn>("IsWow64Process");
  BOOL wow64 = FALSE;
  if (isWow64Process == nullptr || !isWow64Process(GetCurrentProcess(), &wow64)) return false;
  return wow64 != FALSE;
}

int GetNativeOsBitness(int* is64Bit, int* is64BitCopy) {
  SYSTEM_INFO info = {};
  // Under WOW64 this call reports the real processor, where GetSystemInfo would describe the
  // emulated x86 one.
  GetNativeSystemInfo(&info);
  int value;
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: value = 0; break;
    case PROCESSOR_ARCHITECTURE_AMD64: value = 1; break;
    // ARM64, for example, ends here before either output is written, so the caller's initial
    // values stand.
    default: return 1;
  }
  *is64Bit = value;
  *is64BitCopy = value;
  return 0;
}
