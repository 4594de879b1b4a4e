#pragma once
// The audio endpoint route: the capture devices that DirectSound lists, the
// Core Audio capture endpoints with their volume, mute and device topology,
// and the multimedia mixer. Production side: DirectSound capture enumeration
// with its device property set, IMMDeviceEnumerator, IAudioEndpointVolume,
// IDeviceTopology, IAudioAutoGainControl and the mixer functions.
//
// Endpoints are IMMDevice references and the other objects of the topology
// walk are IUnknown references on both sides; the caller releases every
// reference a call hands out with Release(). Operations that stand for one
// COM call return that call's HRESULT, as their comments say; the rest return
// RouteResult codes.
#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panel/device/routes/RouteResult.h"

struct IMMDevice;

namespace device {

// One DirectSound capture device (the enumeration's default-device entry is
// not listed).
struct CaptureDeviceInfo {
  std::wstring interfacePath;  // the device interface path of the capture device
  std::wstring description;
};

// One active capture endpoint.
struct CaptureEndpointInfo {
  std::wstring id;            // endpoint ID string, for OpenEndpoint
  std::wstring friendlyName;  // PKEY_Device_FriendlyName
};

// An open mixer device; 0 when none.
using MixerHandle = uintptr_t;

// One mixer line as the lookup needs it.
struct MixerLineInfo {
  uint32_t lineId = 0;
  uint32_t destination = 0;
  uint32_t source = 0;
  uint32_t componentType = 0;
  uint32_t connections = 0;       // number of source lines of a destination
  uint32_t controls = 0;          // number of controls of the line
  std::wstring targetProductName; // the line's target product name
};

// One control of a mixer line.
struct MixerControlInfo {
  uint32_t controlId = 0;
  uint32_t controlType = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

class EndpointRoute {
 public:
  virtual ~EndpointRoute() = default;

  // ---- capture devices and endpoints ----
  // The DirectSound capture devices with their interface paths, in
  // enumeration order. 0 listed (possibly none); kRouteFailed.
  virtual int ListCaptureDevices(std::vector<CaptureDeviceInfo>& devices) = 0;
  // The capture endpoints in the active state, in list order, with their
  // friendly names. Needs COM on the calling thread. 0 listed (possibly
  // none); kRouteFailed when any call of the listing fails.
  virtual int ListActiveCaptureEndpoints(std::vector<CaptureEndpointInfo>& endpoints) = 0;
  // The endpoint of an ID, referenced. 0; kRouteNotFound.
  virtual int OpenEndpoint(const std::wstring& id, IMMDevice** endpoint) = 0;

  // ---- endpoint volume (IAudioEndpointVolume) ----
  // Activation's HRESULT; *volume set on success.
  virtual long ActivateEndpointVolume(IMMDevice* endpoint, IUnknown** volume) = 0;
  // The HRESULTs of GetVolumeStepInfo, SetMasterVolumeLevelScalar (null
  // event context), GetMute and SetMute (null event context).
  virtual long GetVolumeStepInfo(IUnknown* volume, uint32_t& step, uint32_t& stepCount) = 0;
  virtual long SetMasterVolumeLevelScalar(IUnknown* volume, float level) = 0;
  virtual long GetMute(IUnknown* volume, BOOL& muted) = 0;
  virtual long SetMute(IUnknown* volume, BOOL muted) = 0;

  // ---- the device topology walk to the automatic gain control ----
  // Each returns the HRESULT of its one call and sets its out reference on
  // success.
  virtual long CreateDeviceEnumerator(IUnknown** enumerator) = 0;
  virtual long ActivateDeviceTopology(IMMDevice* device, IUnknown** topology) = 0;
  virtual long GetConnector(IUnknown* topology, uint32_t index, IUnknown** connector) = 0;
  virtual long GetDeviceIdConnectedTo(IUnknown* connector, std::wstring& deviceId) = 0;
  virtual long GetDevice(IUnknown* enumerator, const std::wstring& deviceId, IMMDevice** device) = 0;
  virtual long GetSubunitCount(IUnknown* topology, uint32_t& count) = 0;
  virtual long GetSubunit(IUnknown* topology, uint32_t index, IUnknown** subunit) = 0;
  virtual long QueryPart(IUnknown* subunit, IUnknown** part) = 0;
  virtual long ActivateAutoGainControl(IUnknown* part, IUnknown** control) = 0;
  virtual long GetAutoGainEnabled(IUnknown* control, BOOL& enabled) = 0;
  virtual long SetAutoGainEnabled(IUnknown* control, BOOL enabled) = 0;

  // ---- multimedia mixer ----
  virtual uint32_t MixerCount() = 0;
  // 0 with the handle set; kRouteNotFound.
  virtual int MixerOpen(uint32_t index, MixerHandle& mixer) = 0;
  virtual void MixerClose(MixerHandle mixer) = 0;
  // The wave-input destination line. 0; kRouteFailed.
  virtual int MixerWaveInLine(MixerHandle mixer, MixerLineInfo& line) = 0;
  // Source line `source` of a destination line. 0; kRouteFailed.
  virtual int MixerSourceLine(MixerHandle mixer, const MixerLineInfo& destination, uint32_t source,
                              MixerLineInfo& line) = 0;
  // Every control of a line. 0; kRouteFailed.
  virtual int MixerLineControls(MixerHandle mixer, const MixerLineInfo& line,
                                std::vector<MixerControlInfo>& controls) = 0;
  // The line's control of one type. 0; kRouteFailed.
  virtual int MixerControlByType(MixerHandle mixer, const MixerLineInfo& line, uint32_t controlType,
                                 MixerControlInfo& control) = 0;
  // One channel's four-byte value. 0; kRouteFailed.
  virtual int MixerGetValue(MixerHandle mixer, const MixerControlInfo& control, uint32_t& value) = 0;
  virtual int MixerSetValue(MixerHandle mixer, const MixerControlInfo& control, uint32_t value) = 0;
};

// The selected side (CALDER_VIRTUAL_DEVICE, as the other routes); created on
// first use, live until the process ends.
EndpointRoute& Endpoint();

// The two sides, for the selector (and for tests that need one side whatever
// the process setting).
std::unique_ptr<EndpointRoute> CreateWin32EndpointRoute();
std::unique_ptr<EndpointRoute> CreateVirtualEndpointRoute();

}  // namespace device
