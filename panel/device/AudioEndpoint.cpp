// The capture endpoint of the device's microphone and the mixer path, over
// the audio endpoint route.
#include "panel/device/AudioEndpoint.h"

#include <objbase.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <vector>

#include <mmdeviceapi.h>

#include "panel/device/routes/EndpointRoute.h"

namespace {

// COM for the run of one operation, uninitialised on every path.
class ComScope {
 public:
  // CoInitialize also succeeds with S_FALSE when the thread already has COM, and that call needs
  // its own CoUninitialize. A failure, such as a different threading mode already set, must not be
  // balanced, so the outcome is remembered.
  ComScope() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

// One reference handed out by the route, released when it goes out of scope.
template <typename T>
class Ref {
 public:
  Ref() = default;
  ~Ref() { reset(); }
  // A copy would release the same reference twice.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  // Gives a callee the address to store a new reference in. Whatever was held is released first,
  // so reusing the object does not leak.
  T** out() {
    reset();
    return &p_;
  }
  // The pointer is only lent: it is valid while this object holds the reference, and the caller
  // must not release it.
  T* get() const { return p_; }
  void reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// An open mixer, closed when it goes out of scope.
class OpenMixer {
 public:
  explicit OpenMixer(device::EndpointRoute& route) : route_(route) {}
  ~OpenMixer() {
    if (mixer_ != 0) route_.MixerClose(mixer_);
  }
  OpenMixer(const OpenMixer&) = delete;
  OpenMixer& operator=(const OpenMixer&) = delete;
  // Zero stands for no open mixer, so a zero handle counts as failure even if the route reports
  // success. Call this once per object, since a second success would overwrite the first handle.
  bool Open(uint32_t index) { return route_.MixerOpen(index, mixer_) == device::kRouteOk && mixer_ != 0; }
  device::MixerHandle get() const { return mixer_; }

 private:
  device::EndpointRoute& route_;
  device::MixerHandle mixer_ = 0;
};

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  // The test for an empty prefix is needed because comparing zero characters reports equality,
  // which would make every text match.
  return !prefix.empty() && text.size() >= prefix.size() &&
         _wcsnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Equal over the length of the shorter text, ignoring case; an empty text
// matches nothing.
bool CommonPartMatches(const std::wstring& a, const std::wstring& b) {
  if (a.empty() || b.empty()) return false;
  // A mixer's product name can be a cut-off form of the description. "Microphone (USB Au" matches
  // "Microphone (USB Audio Device)" because only the first 18 characters are compared.
  return _wcsnicmp(a.c_str(), b.c_str(), std::min(a.size(), b.size())) == 0;
}

bool HasControlType(const std::vector<device::MixerControlInfo>& controls, uint32_t type) {
  for (const device::MixerControlInfo& control : controls) {
    if (control.controlType == type) return true;
  }
  return false;
}

// Reading and writing one property use the same control type, so both share the line search. Zero
// marks an unknown request, which the caller answers with 0 before touching any device.
uint32_t ControlTypeOf(int request) {
  switch (request) {
    case kMixerGetVolume:
    case kMixerSetVolume:
      return kMixerControlVolume;
    case kMixerGetMute:
    case kMixerSetMute:
      return kMixerControlMute;
    case kMixerGetBoost:
    case kMixerSetBoost:
      return kMixerControlMux;
    default:
      return 0;
  }
}

// The line of one mixer that carries the control type: its wave-input line,
// or one of that line's microphone or undefined sources.
// 1 found; 0 this mixer has none (go on with the next); -1 a control list
// could not be had (the lookup ends).
int FindMixerLine(device::EndpointRoute& route, device::MixerHandle mixer,
                  const std::wstring& description, uint32_t controlType,
                  device::MixerLineInfo& found) {
  device::MixerLineInfo destination;
  if (route.MixerWaveInLine(mixer, destination) != device::kRouteOk) return 0;
  if (!CommonPartMatches(destination.targetProductName, description)) return 0;
  std::vector<device::MixerControlInfo> controls;
  if (route.MixerLineControls(mixer, destination, controls) != device::kRouteOk) return -1;
  // The wave-input line itself is tried before its sources, so it wins when both carry the control
  // type.
  if (HasControlType(controls, controlType)) {
    found = destination;
    return 1;
  }
  for (uint32_t source = 0; source < destination.connections; ++source) {
    device::MixerLineInfo line;
    // An unreadable source line ends the search of this mixer only: the result is 0 and the caller
    // tries the next one. An unreadable control list returns -1 instead.
    if (route.MixerSourceLine(mixer, destination, source, line) != device::kRouteOk) break;
    if (line.componentType != kMixerSourceMicrophone && line.componentType != kMixerSourceUndefined) {
      continue;
    }
    if (route.MixerLineControls(mixer, line, controls) != device::kRouteOk) return -1;
    if (HasControlType(controls, controlType)) {
      found = line;
      return 1;
    }
  }
  return 0;
}

// Finds the device's capture description from its USB ids, uses it to pick a mixer line, then
// reads or writes one control there. It returns 1 when done and 0 otherwise. Strings and vectors
// can throw here, which MixerLineControl catches.
int MixerLineControlUnguarded(device::EndpointRoute& route, int request, uint32_t& value,
                              int32_t& minimum, int32_t& maximum, uint16_t vendorId, uint16_t productId) {
  const uint32_t controlType = ControlTypeOf(request);
  if (controlType == 0) return 0;
  const std::wstring description = FindCaptureDescription(route, UsbPathPrefix(vendorId, productId));
  if (description.empty()) return 0;

  const uint32_t count = route.MixerCount();
  for (uint32_t index = 0; index < count; ++index) {
    // Declared inside the loop, so each mixer is closed before the next is opened and on every
    // return.
    OpenMixer mixer(route);
    if (!mixer.Open(index)) continue;
    device::MixerLineInfo line;
    const int found = FindMixerLine(route, mixer.get(), description, controlType, line);
    if (found < 0) return 0;
    if (found == 0) continue;

    device::MixerControlInfo control;
    if (route.MixerControlByType(mixer.get(), line, controlType, control) != device::kRouteOk) return 0;
    const bool write = request == kMixerSetVolume || request == kMixerSetMute || request == kMixerSetBoost;
    if (write) {
      if (route.MixerSetValue(mixer.get(), control, value) != device::kRouteOk) return 0;
    } else {
      uint32_t read = 0;
      if (route.MixerGetValue(mixer.get(), control, read) != device::kRouteOk) return 0;
      // value is assigned only after a successful read, so a failed one leaves the caller's number
      // alone. The limits are filled for a volume read and stay untouched for mute and boost.
      value = read;
      if (request == kMixerGetVolume) {
        minimum = control.minimum;
        maximum = control.maximum;
      }
    }
    return 1;
  }
  return 0;
}

// The automatic gain control walk; see GetEndpointAutoGain.
template <typename UseControl>
int WalkToAutoGain(IMMDevice* endpoint, UseControl use) {
  // Declared before the references, so it is destroyed after them: interfaces must be released
  // while COM is still initialised.
  ComScope com;
  device::EndpointRoute& route = device::Endpoint();
  Ref<IUnknown> enumerator;
  if (FAILED(route.CreateDeviceEnumerator(enumerator.out())) || !enumerator.get()) return 2;
  if (endpoint == nullptr) return 3;
  Ref<IUnknown> topology;
  if (FAILED(route.ActivateDeviceTopology(endpoint, topology.out())) || !topology.get()) return 3;
  Ref<IUnknown> connector;
  // The endpoint's own topology only leads to the hardware. Connector 0 names the device on its
  // other side, and the gain control is looked for among that device's subunits. Results 2 to 10
  // tell which step failed.
  if (FAILED(route.GetConnector(topology.get(), 0, connector.out())) || !connector.get()) return 4;
  std::wstring deviceId;
  if (FAILED(route.GetDeviceIdConnectedTo(connector.get(), deviceId))) return 5;
  Ref<IMMDevice> device;
  if (FAILED(route.GetDevice(enumerator.get(), deviceId, device.out())) || !device.get()) return 6;
  Ref<IUnknown> deviceTopology;
  if (FAILED(route.ActivateDeviceTopology(device.get(), deviceTopology.out())) || !deviceTopology.get()) {
    return 7;
  }
  uint32_t subunits = 0;
  if (FAILED(route.GetSubunitCount(deviceTopology.get(), subunits))) return 8;
  long last = S_OK;
  for (uint32_t index = 0; index < subunits; ++index) {
    Ref<IUnknown> subunit;
    if (FAILED(route.GetSubunit(deviceTopology.get(), index, subunit.out())) || !subunit.get()) return 9;
    Ref<IUnknown> part;
    if (FAILED(route.QueryPart(subunit.get(), part.out())) || !part.get()) return 10;
    Ref<IUnknown> control;
    last = route.ActivateAutoGainControl(part.get(), control.out());
    // A subunit without the control does not end the walk. The first one that has it is passed to
    // use, whose result is returned while the reference is still held.
    if (last == S_OK && control.get() != nullptr) return use(route, control.get());
  }
  // After the last subunit the caller gets the code of the last activation, not a step number.
  return static_cast<int>(last);
}

// The endpoint volume interface of one operation.
template <typename UseVolume>
int WithEndpointVolume(IMMDevice* endpoint, UseVolume use) {
  ComScope com;
  // A missing endpoint and a failed activation both give 2, so the callbacks use 3 for their own
  // failures.
  if (endpoint == nullptr) return 2;
  device::EndpointRoute& route = device::Endpoint();
  Ref<IUnknown> volume;
  if (FAILED(route.ActivateEndpointVolume(endpoint, volume.out())) || volume.get() == nullptr) return 2;
  return use(route, volume.get());
}

}  // namespace

std::wstring UsbPathPrefix(uint16_t vendorId, uint16_t productId) {
  wchar_t prefix[64];
  // The precision pads each id to four hexadecimal digits, as in device paths: 0x12 and 0xABC give
  // "\\?\USB#VID_0012&PID_0ABC".
  swprintf(prefix, 64, L"\\\\?\\USB#VID_%0.4X&PID_%0.4X", vendorId, productId);
  return prefix;
}

std::wstring FindCaptureDescription(const std::wstring& prefix) {
  return FindCaptureDescription(device::Endpoint(), prefix);
}

std::wstring FindCaptureDescription(device::EndpointRoute& route, const std::wstring& prefix) {
  std::vector<device::CaptureDeviceInfo> devices;
  if (prefix.empty() || route.ListCaptureDevices(devices) != device::kRouteOk) return L"";
  std::wstring description;
  for (const device::CaptureDeviceInfo& entry : devices) {
    // The loop does not stop at a match, so the last matching device supplies the description.
    if (StartsWithNoCase(entry.interfacePath, prefix)) description = entry.description.substr(0, 259);
  }
  return description;
}

IMMDevice* FindAudioEndpoint(uint16_t vendorId, uint16_t productId) {
  return FindAudioEndpoint(device::Endpoint(), vendorId, productId);
}

// Goes from USB ids to a capture description and from there to the first active endpoint whose
// friendly name contains it, respecting case. The caller owns the returned reference and gives it
// back through ReleaseAudioEndpoint.
IMMDevice* FindAudioEndpoint(device::EndpointRoute& route, uint16_t vendorId, uint16_t productId) {
  const std::wstring description = FindCaptureDescription(route, UsbPathPrefix(vendorId, productId));
  if (description.empty()) return nullptr;
  std::vector<device::CaptureEndpointInfo> endpoints;
  if (route.ListActiveCaptureEndpoints(endpoints) != device::kRouteOk) return nullptr;
  for (const device::CaptureEndpointInfo& endpoint : endpoints) {
    if (endpoint.friendlyName.find(description) == std::wstring::npos) continue;
    IMMDevice* found = nullptr;
    // A matching endpoint that cannot be opened ends the search; later matches are not tried.
    if (route.OpenEndpoint(endpoint.id, &found) != device::kRouteOk) return nullptr;
    return found;
  }
  return nullptr;
}

void ReleaseAudioEndpoint(IMMDevice*& endpoint) {
  if (endpoint != nullptr) endpoint->Release();
  // Clearing the caller's pointer makes a repeated call harmless.
  endpoint = nullptr;
}

// The count includes step 0, so the highest step is stepCount - 1: step 12 of 51 gives 1200 / 50 =
// 24. Fractions are dropped, so step 1 of 4 gives 33. Fewer than two steps would divide by zero or
// wrap, and percent is then left unset. The 64-bit product cannot overflow.
int VolumeStepPercent(uint32_t step, uint32_t stepCount, uint32_t& percent) {
  if (stepCount < 2) return 1;
  percent = static_cast<uint32_t>(static_cast<uint64_t>(step) * 100u / (stepCount - 1u));
  return 0;
}

int GetEndpointVolumeStep(IMMDevice* endpoint, uint32_t& percent) {
  return WithEndpointVolume(endpoint, [&](device::EndpointRoute& route, IUnknown* volume) {
    uint32_t step = 0, count = 0;
    if (FAILED(route.GetVolumeStepInfo(volume, step, count))) return 3;
    return VolumeStepPercent(step, count, percent) == 0 ? 0 : 3;
  });
}

int SetEndpointVolume(IMMDevice* endpoint, uint32_t percent) {
  return WithEndpointVolume(endpoint, [&](device::EndpointRoute& route, IUnknown* volume) {
    // The scalar runs from 0.0 to 1.0, so 75 becomes about 0.75. Nothing is clamped here; percent
    // must be 0 to 100.
    const float level = static_cast<float>(percent) * 0.01f;
    return FAILED(route.SetMasterVolumeLevelScalar(volume, level)) ? 3 : 0;
  });
}

int GetEndpointMute(IMMDevice* endpoint, BOOL& muted) {
  return WithEndpointVolume(endpoint, [&](device::EndpointRoute& route, IUnknown* volume) {
    // The route's code is passed on unchanged, unlike the fixed 3 of the volume functions.
    return static_cast<int>(route.GetMute(volume, muted));
  });
}

int SetEndpointMute(IMMDevice* endpoint, BOOL muted) {
  return WithEndpointVolume(endpoint, [&](device::EndpointRoute& route, IUnknown* volume) {
    // Windows can answer S_FALSE, which is 1, when the mute state was already the requested one,
    // so a non-zero result is not necessarily a failure.
    return static_cast<int>(route.SetMute(volume, muted));
  });
}

int GetEndpointAutoGain(IMMDevice* endpoint, BOOL& enabled) {
  return WalkToAutoGain(endpoint, [&](device::EndpointRoute& route, IUnknown* control) {
    // Reading into a local keeps enabled unchanged when the call fails.
    BOOL value = FALSE;
    if (FAILED(route.GetAutoGainEnabled(control, value))) return 11;
    enabled = value;
    return 0;
  });
}

int SetEndpointAutoGain(IMMDevice* endpoint, BOOL enabled) {
  return WalkToAutoGain(endpoint, [&](device::EndpointRoute& route, IUnknown* control) {
    return FAILED(route.SetAutoGainEnabled(control, enabled)) ? 11 : 0;
  });
}

int MixerLineControl(int request, uint32_t& value, int32_t& minimum, int32_t& maximum,
                     uint16_t vendorId, uint16_t productId) {
  return MixerLineControl(device::Endpoint(), request, value, minimum, maximum, vendorId, productId);
}

int MixerLineControl(device::EndpointRoute& route, int request, uint32_t& value, int32_t& minimum,
                     int32_t& maximum, uint16_t vendorId, uint16_t productId) {
  // No C++ exception leaves this function; one thrown during the lookup becomes 0, the same result
  // as a control that was not found.
  try {
    return MixerLineControlUnguarded(route, request, value, minimum, maximum, vendorId, productId);
  } catch (...) {
    return 0;
  }
}

int AbsValue(int value) {
  // Negating INT_MIN overflows, as its magnitude is one more than INT_MAX, so the nearest
  // representable value is returned.
  if (value == INT_MIN) return INT_MAX;
  return value < 0 ? -value : value;
}
