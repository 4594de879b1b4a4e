// The virtual device's audio features (noise cancellation, voice magic,
// virtual 7.1, the SDK's active device) and the filter driver's control device.
#include <cmath>
#include <cstring>
#include <cwchar>

#include "standins/virtualdevice/ModelText.h"
#include "standins/virtualdevice/VirtualDeviceModel.h"

namespace vdev {
namespace {

// Builds the value from little-endian bytes, so the packet needs no alignment. The top byte is
// widened to unsigned before its shift, because shifting 0x80 or more by 24 as an int would reach
// the sign bit: F4 FF FF FF gives -12.
int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
void WriteInt32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
float ReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

}  // namespace

int VirtualDevice::SetActiveDevice(uint16_t vendorId, uint16_t productId) {
  // Tests plugged_ and the identity but not HidPresent(), unlike the audio calls below. A refusal
  // keeps the previously active ids.
  if (!plugged_ || vendorId != vendorId_ || productId != productId_) return kNotPresent;
  features_.activeVendorId = vendorId;
  features_.activeProductId = productId;
  return kOk;
}

int VirtualDevice::AudioCommand(uint8_t* packet, int length) {
  // The handlers read and clear the packet up to this fixed size without further checks, so a
  // shorter or longer one is refused here.
  if (!packet || length != kAudioPacketSize) return kBadArgument;
  if (!HidPresent()) return kNotPresent;
  ++counters_.audioCommands;
  const uint8_t feature = packet[0], sub = packet[1];
  // Uses up one armed silent answer for a switch-off alone; switching on passes through. The
  // command has already been counted, and encOn keeps its value.
  if (feature == kFeatureEnc && sub == kSubSetOnOff && ReadInt32(packet + 2) == 0 && probeUnanswered_ > 0) {
    --probeUnanswered_;  // the device stays silent
    return kFailed;
  }
  switch (feature) {
    case kFeatureEnc: return audioEnc(packet);
    case kFeatureVoiceMagic: return audioVoiceMagic(packet);
    default: return kNotSupported;
  }
}

int VirtualDevice::audioEnc(uint8_t* packet) {
  switch (packet[1]) {
    case kSubSetOnOff:
      features_.encOn = ReadInt32(packet + 2) != 0 ? 1 : 0;
      return kOk;
    case kSubSetCommand:
      std::memcpy(features_.encParams, packet + 2, kEncParamSize);
      return kOk;
    case kSubGetAll:
      // The reply overwrites the request in place; clearing first keeps request bytes out of the
      // gaps between the reply fields.
      std::memset(packet + 2, 0, kAudioPacketSize - 2);
      WriteInt32(packet + kAudioReply1, features_.encOn);
      std::memcpy(packet + kAudioReply1 + 4, features_.encParams + 8, 4);  // the level
      std::memcpy(packet + kAudioReply2, features_.encParams, kEncParamSize);
      return kOk;
    default:
      return kNotSupported;
  }
}

int VirtualDevice::audioVoiceMagic(uint8_t* packet) {
  switch (packet[1]) {
    case kSubSetOnOff:
      features_.voiceMagicOn = ReadInt32(packet + 2) != 0 ? 1 : 0;
      return kOk;
    case kSubSetCommand: {
      const int32_t enable = ReadInt32(packet + 2);
      // The level follows the four-byte enable, low byte first. The cast to 16 bits restores the
      // sign: F4 FF reads as 65524 and becomes -12, the lowest level accepted.
      const int16_t level = static_cast<int16_t>(packet[6] | (packet[7] << 8));
      if (level < -12 || level > 12) return kBadArgument;
      // Stored after the range check, so a refused level leaves the old enable value in place too.
      features_.voiceMagicEnable = enable != 0 ? 1 : 0;
      features_.voiceMagicLevel = level;
      return kOk;
    }
    case kSubGetAll:
      std::memset(packet + 2, 0, kAudioPacketSize - 2);
      WriteInt32(packet + kAudioReply1, features_.voiceMagicOn);
      WriteInt32(packet + kAudioReply1 + 4, features_.voiceMagicEnable);
      packet[kAudioReply1 + 8] = static_cast<uint8_t>(features_.voiceMagicLevel & 0xFF);
      packet[kAudioReply1 + 9] = static_cast<uint8_t>((features_.voiceMagicLevel >> 8) & 0xFF);
      return kOk;
    default:
      return kNotSupported;
  }
}

int VirtualDevice::SetEncParameters(const uint8_t* block) {
  if (!block) return kBadArgument;
  if (!HidPresent()) return kNotPresent;
  std::memcpy(features_.encParams, block, kEncParamSize);
  return kOk;
}

int VirtualDevice::SetVirtual7ch1OnOff(int enable) {
  if (!HidPresent()) return kNotPresent;
  if (enable != 0 && enable != 1) return kBadArgument;
  features_.virtual7ch1On = enable;
  return kOk;
}

int VirtualDevice::SetVirtual7ch1(const uint8_t* block) {
  if (!block) return kBadArgument;
  if (!HidPresent()) return kNotPresent;
  // The block holds the enable word at byte 0, eight distances from byte 4 and eight angles from
  // byte 36, 68 bytes in all. Reading into local arrays keeps the stored block whole when, say,
  // the eighth angle is out of range.
  float distance[8], angle[8];
  for (int k = 0; k < 8; ++k) {
    distance[k] = ReadFloat(block + 4 + 4 * k);
    angle[k] = ReadFloat(block + 36 + 4 * k);
    // Distances 0 to 1.7, angles 0 to 2 pi: anything else is refused whole.
    if (!(distance[k] >= 0.0f && distance[k] <= 1.7001f)) return kBadArgument;
    // Negating the range test also refuses NaN, for which both comparisons are false. The small
    // margins let rounded values of 0 and 2 pi through.
    if (!(angle[k] >= -0.0001f && angle[k] <= 6.2832f)) return kBadArgument;
  }
  features_.virtual7ch1BlockEnable = ReadInt32(block);
  std::memcpy(features_.virtual7ch1Distance, distance, sizeof distance);
  std::memcpy(features_.virtual7ch1Angle, angle, sizeof angle);
  ++features_.virtual7ch1Blocks;
  return kOk;
}

int VirtualDevice::SetVirtual7ch1Scalar(float scalar) {
  if (!HidPresent()) return kNotPresent;
  if (!std::isfinite(scalar) || scalar < 0.0f) return kBadArgument;
  features_.virtual7ch1Scalar = scalar;
  return kOk;
}

// ---- the filter driver's control device ----

int VirtualDevice::ControlOpen(const wchar_t* path, uint32_t& value) {
  value = 0;
  if (!path || !plugged_ || !driverInstalled_) return kNotPresent;
  wchar_t own[kTextChars];
  // Vendor 0x12AB with product 0x0034 gives a path ending in &12AB&0034; the caller's path must
  // equal this text apart from case.
  std::swprintf(own, kTextChars, L"\\\\.\\Class#KestinLink&%04X&%04X", vendorId_, productId_);
  if (!EqualNoCase(own, path)) return kNotPresent;
  value = newHandle(true, nullptr, -1);
  return value ? kOk : kFailed;
}

int VirtualDevice::ControlClose(uint32_t value) {
  Handle* h = handle(value, true);
  if (!h) return kNotPresent;
  h->used = false;
  return kOk;
}

int VirtualDevice::ControlRequest(uint32_t value, uint32_t code, const void* in, uint32_t inSize, void* out,
                                  uint32_t outSize, uint32_t& returned) {
  returned = 0;
  Handle* h = handle(value, true);
  // A handle from another generation is refused even while the device is plugged in and the driver
  // installed.
  if (!h || h->generation != generation_ || !plugged_ || !driverInstalled_) return kNotPresent;
  ++counters_.controlRequests;
  switch (code) {
    case kIoctlParam:
    case kIoctlQuery: {
      if (!in || !out || inSize != sizeof(ExtensionParamBlock) || outSize != sizeof(ExtensionParamBlock)) {
        return kFailed;
      }
      ExtensionParamBlock block;
      std::memcpy(&block, in, sizeof block);  // in and out may be one buffer
      if (block.selector != 1) return kFailed;
      if (code == kIoctlParam) {
        if (block.index >= 8) return kFailed;
        features_.extensionParams[block.index] = block.value;
      }
      // Comes after the store above, so a parameter write answered without data has still taken
      // effect; the caller sees success with returned at 0.
      if (controlNoData_ > 0) {  // completed without writing anything back
        --controlNoData_;
        return kOk;
      }
      // A parameter write reads back what was stored, a query returns the environment effect;
      // selector and index go back as sent. A query does not use the index, so its range is not
      // checked.
      block.value = code == kIoctlParam ? features_.extensionParams[block.index] : features_.environmentEffect;
      std::memcpy(out, &block, sizeof block);
      returned = sizeof block;
      return kOk;
    }
    case kIoctlSetEffect:
    case kIoctlApply: {
      if (!in || inSize != 4) return kFailed;
      uint32_t v;
      std::memcpy(&v, in, sizeof v);
      if (code == kIoctlSetEffect) {
        if (v > 4) return kFailed;
        features_.environmentEffect = v;
      } else {
        features_.appliedValue = v;
        ++features_.applyCount;
      }
      return kOk;
    }
    default:
      return kFailed;
  }
}

}  // namespace vdev
