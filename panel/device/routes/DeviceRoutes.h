#pragma once
// The process's device routes. One setting chooses, once per process, whether
// they reach the real device through Win32 or the virtual 72xx device:
// the environment variable CALDER_VIRTUAL_DEVICE set to "1". Everything above
// the routes is the same code either way.
#include "panel/device/routes/ControlRoute.h"
#include "panel/device/routes/EnumRoute.h"
#include "panel/device/routes/HidRoute.h"
#include "panel/device/routes/NotifyRoute.h"

namespace device {

// True when this process talks to the virtual device.
bool UsingVirtualDevice();

// The selected side of each route; created on first use, live until the
// process ends. Safe to call from any thread.
EnumRoute& Enum();
HidRoute& Hid();
ControlRoute& Control();
NotifyRoute& Notify();

}  // namespace device
