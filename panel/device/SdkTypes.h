#pragma once
// What the SDK library's entry points take and return: one function-pointer
// type per entry point (PFN_ followed by the entry point's name) and the
// callback types the library calls back through. Every entry point and every
// callback uses the Windows API calling convention and returns an int, 0
// meaning success.
#include <windows.h>

#include <cstdint>

#include "panel/device/SdkEntryPoints.h"

struct AudioCommandPacket;  // AudioCommand.h: the 286-byte feature command

// Button-report callback handed to DLLQX_ScanButton_ById: vendor ID, product
// ID, the 5 report bytes and two further arguments that the control panel does
// not read. The library calls it for each button report, at times and on a
// thread of its own choosing. Returns 0.
typedef int(WINAPI* DLLQX_ButtonReportCallback)(uint16_t vid, uint16_t pid, uint8_t* report,
                                                 uint32_t param1, uint32_t param2);

// Device-change callback of DLLQX_SetOnDeviceChangeCallback (never registered
// by the control panel): vendor ID, product ID, 1 arrived or 0 removed.
typedef int(WINAPI* DLLQX_DeviceChangeCallback)(uint16_t vid, uint16_t pid, int arrived);

// UART receive callback of DLLQX_UART_SetOnUartReceiveCallback_ById (never
// registered by the control panel): the bytes received.
typedef int(WINAPI* DLLQX_UartReceiveCallback)(const uint8_t* data, int count);

// The button reports the library delivers are 5 bytes long.
constexpr int kDLLQXButtonReportLength = 5;

#define DLLQX_DECLARE_TYPE(position, name, args) typedef int(WINAPI* PFN_##name) args;
DLLQX_ENTRY_POINTS(DLLQX_DECLARE_TYPE)
#undef DLLQX_DECLARE_TYPE
