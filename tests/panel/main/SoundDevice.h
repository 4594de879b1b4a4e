#pragma once
// The virtual device the sound tests drive, and the SDK library bound once
// per test program.
#include <cstdint>

#include "panel/device/SdkBinding.h"

namespace soundtest {

constexpr uint16_t kVid = 0x1D6F;
constexpr uint16_t kPid = 0x72A4;

inline int BindSdkLibrary() {
  static const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME);
  return bound;
}

}  // namespace soundtest
