#pragma once
// The production side of the device routes: SetupAPI, the HID class
// functions, CreateFileW/DeviceIoControl and device-change notifications.
#include <memory>

#include "panel/device/routes/ControlRoute.h"
#include "panel/device/routes/EnumRoute.h"
#include "panel/device/routes/HidRoute.h"
#include "panel/device/routes/NotifyRoute.h"

namespace device {

std::unique_ptr<EnumRoute> CreateWin32EnumRoute();
std::unique_ptr<HidRoute> CreateWin32HidRoute();
std::unique_ptr<ControlRoute> CreateWin32ControlRoute();
std::unique_ptr<NotifyRoute> CreateWin32NotifyRoute();

}  // namespace device
