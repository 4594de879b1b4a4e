#pragma once
// The virtual-device side of the device routes. The virtual device lives in a
// library of its own, loaded by name on first use, so that one device state is
// shared by everything in the process that talks to it.
#include <memory>

#include "panel/device/routes/ControlRoute.h"
#include "panel/device/routes/EnumRoute.h"
#include "panel/device/routes/HidRoute.h"
#include "panel/device/routes/NotifyRoute.h"

namespace device {

std::unique_ptr<EnumRoute> CreateVirtualEnumRoute();
std::unique_ptr<HidRoute> CreateVirtualHidRoute();
std::unique_ptr<ControlRoute> CreateVirtualControlRoute();
std::unique_ptr<NotifyRoute> CreateVirtualNotifyRoute();

}  // namespace device
