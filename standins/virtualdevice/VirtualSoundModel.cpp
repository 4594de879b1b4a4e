// The recording and playback devices, the capture endpoints' property stores
// and the audio service of the virtual machine around the device.
#include "standins/virtualdevice/VirtualSoundModel.h"

#include <cstring>

#include "standins/virtualdevice/ModelText.h"

namespace vdev {
namespace {

// An index picks the same endpoint here, in kDevicePaths and in values_, so the lists must keep
// one order.
const wchar_t* const kEndpointKeys[kPropertyEndpoints] = {
    L"{0.0.1.00000000}.{3a1c9e52-7d40-4b8e-9f21-0ace12340001}",
    L"{0.0.1.00000000}.{6d2e4f10-1d6f-472a-8c35-2c1f3e5a0000}",
};
// The endpoint's device path property and what it holds at power-on.
const wchar_t kDevicePathProperty[] = L"{233164c8-1b2c-4c7d-bc68-b671687a2567},1";
const wchar_t* const kDevicePaths[kPropertyEndpoints] = {
    L"{1}.USB\\VID_0ACE&PID_1234&MI_00\\7&11A2B3C4&0&0000",
    L"{1}.USB\\VID_1D6F&PID_72A4&MI_00\\6&2C1F3E5A&0&0000",
};
constexpr uint32_t kRegSz = 1;

// The length counts bytes and includes the terminator: three characters give (3 + 1) *
// sizeof(wchar_t), which is 8 bytes on Windows.
size_t TextBytes(const wchar_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return (n + 1) * sizeof(wchar_t);
}

}  // namespace

void VirtualSound::Reset() {
  capturePresent_ = true;
  captureDeviation_ = 0;
  playbackBytes_ = 0;
  // Clearing the used marks empties the stores, because find skips unused slots whatever name and
  // data they still hold. It comes before the WriteValue calls; after them it would drop the
  // device paths again.
  for (auto& endpoint : values_)
    for (PropertyValue& value : endpoint) value.used = false;
  for (int i = 0; i < kPropertyEndpoints; ++i) {
    WriteValue(i, kDevicePathProperty, kRegSz, reinterpret_cast<const uint8_t*>(kDevicePaths[i]),
               static_cast<uint32_t>(TextBytes(kDevicePaths[i])));
  }
  // Also sets the counters to zero and takes back refuseStop and startFails.
  service_ = {};
  service_.present = true;
  service_.state = kServiceRunning;
  service_.stopQueries = 2;
  service_.waitHint = 200;
}

void VirtualSound::FillCapture8(uint8_t* samples, uint32_t count) const {
  // Alternating above and below the middle: every sample deviates by the level.
  for (uint32_t i = 0; i < count; ++i) {
    // A level of 100 gives 228 and 28. From 128 up the range of a byte cuts the swing: 200 gives
    // 328 and -72, stored as 255 and 0.
    const int value = (i % 2 == 0) ? 128 + captureDeviation_ : 128 - captureDeviation_;
    samples[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  }
}

bool VirtualSound::EndpointKey(int index, wchar_t* key, int chars) const {
  if (index < 0 || index >= kPropertyEndpoints) return false;
  CopyText(key, chars, kEndpointKeys[index]);
  return true;
}

PropertyValue* VirtualSound::find(int index, const wchar_t* name) {
  if (index < 0 || index >= kPropertyEndpoints || name == nullptr) return nullptr;
  for (PropertyValue& value : values_[index])
    if (value.used && EqualNoCase(value.name, name)) return &value;
  return nullptr;
}

const PropertyValue* VirtualSound::find(int index, const wchar_t* name) const {
  return const_cast<VirtualSound*>(this)->find(index, name);
}

int VirtualSound::ReadValue(int index, const wchar_t* name, uint32_t& type, uint8_t* data, uint32_t& size) const {
  if (index < 0 || index >= kPropertyEndpoints) return 4;
  const PropertyValue* value = find(index, name);
  if (value == nullptr) return 1;
  type = value->type;
  // A null buffer asks for the length: type and size are filled in and 4 comes back, so the caller
  // can call again with enough room. A bad index also gives 4 but leaves both untouched.
  if (data == nullptr || size < value->size) {
    size = value->size;
    return 4;
  }
  std::memcpy(data, value->data, value->size);
  size = value->size;
  return 0;
}

int VirtualSound::WriteValue(int index, const wchar_t* name, uint32_t type, const uint8_t* data, uint32_t size) {
  if (index < 0 || index >= kPropertyEndpoints || name == nullptr || size > kPropertyDataBytes ||
      (size > 0 && data == nullptr))
    return 4;
  PropertyValue* value = find(index, name);
  if (value == nullptr) {
    // A new name takes the first free slot. With all kPropertyValues slots in use it gets 4, while
    // a name already stored can still be overwritten.
    for (PropertyValue& free : values_[index]) {
      if (!free.used) {
        value = &free;
        break;
      }
    }
  }
  if (value == nullptr) return 4;
  value->used = true;
  CopyText(value->name, kPropertyNameChars, name);
  value->type = type;
  value->size = size;
  if (size > 0) std::memcpy(value->data, data, size);
  return 0;
}

int VirtualSound::DeleteValue(int index, const wchar_t* name) {
  PropertyValue* value = find(index, name);
  if (value == nullptr) return 1;
  value->used = false;
  return 0;
}

int VirtualSound::QueryAudioService(uint32_t& state, uint32_t& waitHint) {
  if (!service_.present) return 1;
  ++service_.queries;
  if (service_.state == kServiceStopPending) {
    // With stopQueries at 2, the first two queries after a stop answer "stop pending" and the
    // third answers "stopped" with a wait hint of 0.
    if (service_.pendingLeft == 0) service_.state = kServiceStopped;
    else --service_.pendingLeft;
  }
  state = service_.state;
  waitHint = service_.state == kServiceStopPending ? service_.waitHint : 0;
  return 0;
}

int VirtualSound::StopAudioService() {
  if (!service_.present) return 1;
  // A second stop while one is pending gets 2 too, so it cannot set pendingLeft back.
  if (service_.refuseStop || service_.state != kServiceRunning) return 2;
  ++service_.stops;
  service_.state = kServiceStopPending;
  service_.pendingLeft = service_.stopQueries;
  return 0;
}

int VirtualSound::StartAudioService() {
  if (!service_.present) return 1;
  // Only queries move a pending stop to "stopped", so a start straight after a stop gets 2 until
  // QueryAudioService has been called often enough.
  if (service_.startFails || service_.state != kServiceStopped) return 2;
  ++service_.starts;
  service_.state = kServiceRunning;
  return 0;
}

}  // namespace vdev
