#pragma once
// The device's microphone as a Windows capture device: finding its Core Audio
// endpoint, its volume, mute and boost (the automatic gain control of its
// topology), and the older multimedia-mixer path.
#include <windows.h>

#include <cstdint>
#include <string>

struct IMMDevice;

namespace device {
class EndpointRoute;
}

// "\\?\USB#VID_xxxx&PID_xxxx": the start of the interface path of every
// device interface of the USB device.
std::wstring UsbPathPrefix(uint16_t vendorId, uint16_t productId);

// The description of the capture device whose interface path begins with the
// prefix (case-insensitive); when several do, the last listed. Empty when none
// does or the listing fails.
std::wstring FindCaptureDescription(const std::wstring& prefix);
std::wstring FindCaptureDescription(device::EndpointRoute& route, const std::wstring& prefix);

// The first active capture endpoint whose friendly name contains the
// description of the device's capture device (case-sensitive), referenced for
// the caller, who releases it (ReleaseAudioEndpoint); null when none matches
// or a step fails. The calling thread must have COM initialised.
IMMDevice* FindAudioEndpoint(uint16_t vendorId, uint16_t productId);
// The same over a given side of the route.
IMMDevice* FindAudioEndpoint(device::EndpointRoute& route, uint16_t vendorId, uint16_t productId);
// Releases an endpoint and sets the pointer to null; null is ignored.
void ReleaseAudioEndpoint(IMMDevice*& endpoint);

// A volume step as a percentage of the steps: step x 100 / (count - 1),
// truncated. 0 done; 1 fewer than two steps (percent unchanged).
int VolumeStepPercent(uint32_t step, uint32_t stepCount, uint32_t& percent);

// Each of these initialises COM for its own run and uninitialises it on every
// path. A null endpoint is treated as one whose interfaces cannot be had.
// 0; 2 the volume interface could not be activated; 3 the step query failed
// or the endpoint reports fewer than two steps (percent is then unchanged).
int GetEndpointVolumeStep(IMMDevice* endpoint, uint32_t& percent);
// 0; 2 the volume interface could not be activated; 3 the volume was not set.
int SetEndpointVolume(IMMDevice* endpoint, uint32_t percent);
// 2 the volume interface could not be activated, else the HRESULT of the
// mute call (0 done).
int GetEndpointMute(IMMDevice* endpoint, BOOL& muted);
int SetEndpointMute(IMMDevice* endpoint, BOOL muted);
// The walk to the automatic gain control: 2 the device enumerator, 3 the
// endpoint's topology, 4 its connector 0, 5 the connected device's ID, 6 that
// device, 7 its topology, 8 its subunit count, 9 a subunit, 10 its part; then
// the HRESULT of the last control activation when no subunit has the control
// (0 with no subunits at all); 11 the control was found but reading or setting
// it failed; 0 done. The output is unchanged unless 0.
int GetEndpointAutoGain(IMMDevice* endpoint, BOOL& enabled);
int SetEndpointAutoGain(IMMDevice* endpoint, BOOL enabled);

// Mixer requests: 0 read the volume (with its bounds), 1 write it, 2 read the
// mute, 3 write it, 4 read the boost (the multiplexer control), 5 write it.
enum MixerRequest : int {
  kMixerGetVolume = 0,
  kMixerSetVolume = 1,
  kMixerGetMute = 2,
  kMixerSetMute = 3,
  kMixerGetBoost = 4,
  kMixerSetBoost = 5,
};
constexpr uint32_t kMixerControlVolume = 0x50030001;
constexpr uint32_t kMixerControlMute = 0x20010002;
constexpr uint32_t kMixerControlMux = 0x70010001;
constexpr uint32_t kMixerSourceMicrophone = 0x1003;
constexpr uint32_t kMixerSourceUndefined = 0x1000;

// The request on the control of the mixer whose wave-input line belongs to
// the device's capture device. 1 done; 0 not found or failed.
int MixerLineControl(int request, uint32_t& value, int32_t& minimum, int32_t& maximum,
                     uint16_t vendorId, uint16_t productId);
int MixerLineControl(device::EndpointRoute& route, int request, uint32_t& value, int32_t& minimum,
                     int32_t& maximum, uint16_t vendorId, uint16_t productId);

int AbsValue(int value);
