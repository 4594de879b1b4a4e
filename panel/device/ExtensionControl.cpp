// The filter driver's control device name and its four control requests.
#include "panel/device/ExtensionControl.h"

#include <windows.h>

#include <cwchar>
#include <mutex>

#include "panel/device/routes/DeviceRoutes.h"

namespace {

// The name every request opens; written by NYX_Set_DEVICE_SYMBOLIC_NAME only.
// Requests may run on any thread, so the name is read and written under a lock.
std::mutex g_pathLock;
std::wstring g_szKestinControlDevice;

std::wstring CurrentPath() {
  std::lock_guard<std::mutex> lock(g_pathLock);
  return g_szKestinControlDevice;
}

// Opens the kept name, sends one request and closes the handle again.
// 0 done (*returned the byte count), 1 no open, 2 the request failed.
int SendRequest(uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize,
                uint32_t* returned) {
  const std::wstring path = CurrentPath();
  if (path.empty()) return 1;
  device::ControlRoute& route = device::Control();
  device::ControlHandle handle = nullptr;
  if (route.Open(path, handle) != device::kRouteOk || handle == nullptr) return 1;
  uint32_t count = 0;
  const int result = route.IoControl(handle, code, in, inSize, out, outSize, &count);
  route.Close(handle);
  if (result != device::kRouteOk) return 2;
  if (returned != nullptr) *returned = count;
  return 0;
}

}  // namespace

std::wstring KestinControlDevice(uint16_t vendorId, uint16_t productId) {
  wchar_t path[64] = {};
  std::swprintf(path, sizeof path / sizeof path[0], KESTIN_CONTROL_DEVICE_FORMAT,
                static_cast<unsigned>(vendorId), static_cast<unsigned>(productId));
  return path;
}

std::wstring KestinControlDevicePath() { return CurrentPath(); }

int NYX_Set_DEVICE_SYMBOLIC_NAME(uint16_t vendorId, uint16_t productId) {
  const std::wstring path = KestinControlDevice(vendorId, productId);
  {
    std::lock_guard<std::mutex> lock(g_pathLock);
    g_szKestinControlDevice = path;
  }
  device::ControlRoute& route = device::Control();
  device::ControlHandle handle = nullptr;
  if (route.Open(path, handle) != device::kRouteOk || handle == nullptr) return 1;
  route.Close(handle);
  return 0;
}

int ExchangeExtensionParameter(uint16_t index, uint32_t* value) {
  ExtensionParamBlock block{};
  block.selector = 1;
  block.index = index;
  block.value = value != nullptr ? *value : 0;
  uint32_t returned = 0;
  const int result =
      SendRequest(IOCTL_KESTIN_PARAM, &block, sizeof block, &block, sizeof block, &returned);
  if (result != 0) return result;
  if (returned == 0) return 3;
  if (value != nullptr) *value = block.value;
  return 0;
}

int QueryExtensionValue(uint32_t* value) {
  ExtensionParamBlock block{};
  block.selector = 1;
  const int result =
      SendRequest(IOCTL_KESTIN_QUERY, &block, sizeof block, &block, sizeof block, nullptr);
  if (result != 0) return result;
  if (value != nullptr) *value = block.value;
  return 0;
}

int SetExtensionEffect(uint32_t effect) {
  return SendRequest(IOCTL_KESTIN_SET_EFFECT, &effect, sizeof effect, nullptr, 0, nullptr);
}

int ApplyExtensionEffect(uint32_t value) {
  return SendRequest(IOCTL_KESTIN_APPLY, &value, sizeof value, nullptr, 0, nullptr);
}
