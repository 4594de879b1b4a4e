#pragma once
// Device-change messages of the virtual device, delivered as the system does:
// sent from a thread of the device's own, so that a window receives them when
// its thread pumps messages, never inside the call that plugged or unplugged.
#include <windows.h>

#include "standins/virtualdevice/VirtualDeviceModel.h"

namespace vdev_host {

// Queues the changes for the notification thread (started on first need).
void QueueDeviceChanges(const vdev::DeviceChange* changes, int count);
// The windows registered for notifications now; their count (host side).
int RegisteredWindows(HWND* windows, int capacity);

}  // namespace vdev_host
