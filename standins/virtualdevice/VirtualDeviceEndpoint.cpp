// The device's microphone as the system sees it: a capture device (interface
// path and description), a capture endpoint (friendly name, volume steps,
// mute, automatic gain) and a mixer with a wave-in line and a microphone
// source. Another vendor's microphone stands in front of it when that decoy is on.
#include <cmath>
#include <cwchar>

#include "standins/virtualdevice/ModelText.h"
#include "standins/virtualdevice/VirtualDeviceModel.h"

namespace vdev {
namespace {

// Serves one list of capture microphones through three views: capture device, endpoint and mixer.
// An index means the same microphone in each view: the other vendor's decoy, when on, takes index
// 0 and moves the device's own microphone to index 1. Names come from CaptureDevice and
// OwnCaptureDescription, while settings are reached through microphone(), which hands out the
// MicrophoneState shared by the endpoint and mixer calls. A volume, mute or gain set through one
// view is therefore seen through the other.
const wchar_t kOwnDescription[] = L"Microphone (72xx USB Audio)";
const wchar_t kOtherDescription[] = L"Microphone (Other USB Audio)";
constexpr int kMixerNameChars = 32;  // product names of mixers are at most 31 characters

}  // namespace

// Null or empty text clears the override, and OwnCaptureDescription then falls back to the
// built-in name.
void VirtualDevice::SetCaptureDescription(const wchar_t* description) {
  CopyText(captureDescription_, kTextChars, description != nullptr ? description : L"");
}

const wchar_t* VirtualDevice::OwnCaptureDescription() const {
  return captureDescription_[0] != L'\0' ? captureDescription_ : kOwnDescription;
}

// An unplug removes the device's own microphone but leaves the decoy, so the result is 0, 1 or 2.
// The index checks of the other views rest on this number.
int VirtualDevice::CaptureDeviceCount() const {
  return ((decoys_ & kDecoyOtherVendor) ? 1 : 0) + (plugged_ ? 1 : 0);
}

// Gives writable state for an index, or null when it is out of range, which callers turn into
// kNotPresent. With the decoy on, 0 is otherMic_ and 1 is mic_; with it off, 0 is mic_.
MicrophoneState* VirtualDevice::microphone(int index) {
  const bool other = (decoys_ & kDecoyOtherVendor) != 0;
  if (index < 0 || index >= CaptureDeviceCount()) return nullptr;
  return (other && index == 0) ? &otherMic_ : &mic_;
}

// Either output can be left out with a null pointer or a zero size, as Mixer does for the path. A
// bad index returns false with both buffers untouched.
bool VirtualDevice::CaptureDevice(int index, wchar_t* path, int pathChars, wchar_t* description,
                                  int descriptionChars) const {
  if (index < 0 || index >= CaptureDeviceCount()) return false;
  const bool other = (decoys_ & kDecoyOtherVendor) && index == 0;
  if (path && pathChars > 0) {
    if (other) {
      CopyText(path, pathChars,
               L"\\\\?\\usb#vid_0ace&pid_1234&mi_00#6&11a2b3c4&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global");
    } else {
      // The path follows the current identity in lowercase hex: vendor 0x1D6F becomes vid_1d6f.
      std::swprintf(path, pathChars,
                    L"\\\\?\\usb#vid_%04x&pid_%04x&mi_00#6&2c1f3e5a&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
                    vendorId_, productId_);
    }
  }
  if (description && descriptionChars > 0) CopyText(description, descriptionChars, other ? kOtherDescription : OwnCaptureDescription());
  return true;
}

int VirtualDevice::EndpointCount() const { return CaptureDeviceCount(); }

// The endpoint IDs are constants, so unlike the device path they do not change with SetIdentity.
bool VirtualDevice::Endpoint(int index, wchar_t* id, int idChars, wchar_t* friendlyName, int nameChars) const {
  if (index < 0 || index >= EndpointCount()) return false;
  const bool other = (decoys_ & kDecoyOtherVendor) && index == 0;
  if (id && idChars > 0) {
    CopyText(id, idChars, other ? L"{0.0.1.00000000}.{0ace1234-0000-4000-8000-000000000001}"
                                : L"{0.0.1.00000000}.{1d6f72a4-0000-4000-8000-000000000001}");
  }
  if (friendlyName && nameChars > 0) CopyText(friendlyName, nameChars, other ? kOtherDescription : OwnCaptureDescription());
  return true;
}

// Steps count from 0, so the loudest one is stepCount - 1.
int VirtualDevice::EndpointVolumeStep(int index, uint32_t& step, uint32_t& stepCount) {
  MicrophoneState* mic = microphone(index);
  if (!mic) return kNotPresent;
  step = mic->volumeStep;
  stepCount = kVolumeSteps;
  return kOk;
}

int VirtualDevice::SetEndpointVolumeScalar(int index, float scalar) {
  MicrophoneState* mic = microphone(index);
  if (!mic) return kNotPresent;
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
  if (!(scalar >= 0.0f && scalar <= 1.0f)) return kBadArgument;
  // Rounds to the nearest step: 0.0 gives step 0 and 1.0 gives kVolumeSteps - 1.
  mic->volumeStep = static_cast<uint32_t>(std::lround(scalar * static_cast<float>(kVolumeSteps - 1)));
  return kOk;
}

int VirtualDevice::EndpointMute(int index, int& muted) {
  MicrophoneState* mic = microphone(index);
  if (!mic) return kNotPresent;
  muted = mic->muted;
  return kOk;
}

int VirtualDevice::SetEndpointMute(int index, int muted) {
  MicrophoneState* mic = microphone(index);
  if (!mic) return kNotPresent;
  // Any nonzero value is stored as 1, which keeps the mixer's mute within its reported maximum of
  // 1.
  mic->muted = muted ? 1 : 0;
  return kOk;
}

int VirtualDevice::EndpointAutoGain(int index, int& enabled) {
  MicrophoneState* mic = microphone(index);
  if (!mic) return kNotPresent;
  // The microphone exists but has no automatic gain, which callers can tell apart from a missing
  // microphone; enabled is left as it was.
  if (!mic->autoGainPresent) return kNotSupported;
  enabled = mic->autoGain;
  return kOk;
}

int VirtualDevice::SetEndpointAutoGain(int index, int enabled) {
  MicrophoneState* mic = microphone(index);
  if (!mic) return kNotPresent;
  if (!mic->autoGainPresent) return kNotSupported;
  mic->autoGain = enabled ? 1 : 0;
  return kOk;
}

int VirtualDevice::MixerCount() const { return CaptureDeviceCount(); }

bool VirtualDevice::Mixer(int index, wchar_t* productName, int chars) const {
  if (index < 0 || index >= MixerCount()) return false;
  wchar_t name[kMixerNameChars];
  // The index was checked above, so this call fills the name. The short local buffer applies the
  // mixer name limit even when the caller's buffer is larger.
  CaptureDevice(index, nullptr, 0, name, kMixerNameChars);
  CopyText(productName, chars, name);
  return true;
}

int VirtualDevice::MixerSourceCount(int mixer) const { return (mixer >= 0 && mixer < MixerCount()) ? 1 : -1; }

// Line -1 is the wave-in destination (volume and mute), line 0 its
// microphone source (the boost as a multiplexer).
int VirtualDevice::MixerLine(int mixer, int line, uint32_t& componentType, wchar_t* name, int chars) const {
  if (mixer < 0 || mixer >= MixerCount()) return kNotPresent;
  if (line == -1) {
    componentType = kLineDestinationWaveIn;
    CopyText(name, chars, L"Recording Control");
  } else if (line == 0) {
    componentType = kLineSourceMicrophone;
    CopyText(name, chars, L"Microphone");
  } else {
    return kNotPresent;
  }
  return kOk;
}

// An unknown mixer or line gives kNotPresent, while a known line asked for a control it lacks
// gives kNotSupported. The multiplexer counts as lacking when the microphone has no automatic
// gain.
int VirtualDevice::MixerGetControl(int mixer, int line, uint32_t controlType, uint32_t& value, int32_t& minimum,
                                   int32_t& maximum) {
  MicrophoneState* mic = microphone(mixer);
  if (!mic || line < -1 || line > 0) return kNotPresent;
  minimum = 0;
  if (line == -1 && controlType == kMixerVolume) {
    maximum = kMixerVolumeMax;
    // Scales the step to the mixer range, rounding down: step 0 gives 0 and step kVolumeSteps - 1
    // gives kMixerVolumeMax.
    value = static_cast<uint32_t>(mic->volumeStep * kMixerVolumeMax / (kVolumeSteps - 1));
  } else if (line == -1 && controlType == kMixerMute) {
    maximum = 1;
    value = static_cast<uint32_t>(mic->muted);
  } else if (line == 0 && controlType == kMixerMux && mic->autoGainPresent) {
    maximum = 1;
    value = static_cast<uint32_t>(mic->autoGain);
  } else {
    return kNotSupported;
  }
  return kOk;
}

int VirtualDevice::MixerSetControl(int mixer, int line, uint32_t controlType, uint32_t value) {
  MicrophoneState* mic = microphone(mixer);
  if (!mic || line < -1 || line > 0) return kNotPresent;
  if (line == -1 && controlType == kMixerVolume) {
    if (value > static_cast<uint32_t>(kMixerVolumeMax)) return kBadArgument;
    // Adding half the range before dividing picks the nearest step instead of the one below; 0
    // gives step 0 and kMixerVolumeMax gives the last step.
    mic->volumeStep = static_cast<uint32_t>((value * (kVolumeSteps - 1) + kMixerVolumeMax / 2) / kMixerVolumeMax);
  } else if (line == -1 && controlType == kMixerMute) {
    mic->muted = value ? 1 : 0;
  } else if (line == 0 && controlType == kMixerMux && mic->autoGainPresent) {
    mic->autoGain = value ? 1 : 0;
  } else {
    return kNotSupported;
  }
  return kOk;
}

}  // namespace vdev
