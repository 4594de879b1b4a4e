// The production side of the audio endpoint route: DirectSound capture
// enumeration and its device property set, Core Audio and the multimedia mixer.
#include <windows.h>
#include <objbase.h>
#include <mmsystem.h>
#include <dsound.h>
#include <dsconf.h>
#include <mmdeviceapi.h>
#include <endpointvolume.h>
#include <devicetopology.h>
#include <propidl.h>
#include <propsys.h>

#include <cstring>

#include "panel/device/routes/EndpointRoute.h"

namespace device {
namespace {

// The DirectSound device property set (its private class and property set).
constexpr GUID kClsidDirectSoundPrivate = {0x11ab3ec0, 0x25ec, 0x11d1, {0xa4, 0xd8, 0x00, 0xc0, 0x4f, 0xc2, 0x8a, 0xca}};
constexpr GUID kPropSetDirectSoundDevice = {0x84624f82, 0x25ec, 0x11d1, {0xa4, 0xd8, 0x00, 0xc0, 0x4f, 0xc2, 0x8a, 0xca}};
constexpr GUID kIidKsPropertySet = {0x31efac30, 0x515c, 0x11d0, {0xa9, 0xaa, 0x00, 0xaa, 0x00, 0x61, 0xbe, 0x93}};
// PKEY_Device_FriendlyName.
constexpr PROPERTYKEY kKeyFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

// The automatic gain control of a topology part, declared from its documented
// methods: GetEnabled, then SetEnabled.
constexpr GUID kIidAutoGainControl = {0x85401fd4, 0x6de4, 0x4b9d, {0x98, 0x69, 0x2d, 0x67, 0x53, 0xa8, 0x2f, 0x3c}};
// Calls go through the vtable, so the order and signatures of these two methods after IUnknown's
// three are the binary contract. Swapping them would make a read call the setter.
struct AutoGainControl : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetEnabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEnabled(BOOL enable, LPCGUID eventContext) = 0;
};

// Takes the pointer by reference and nulls it, so cleanup code can call it for a pointer that was
// never filled, and a second call does nothing.
template <typename T>
void ReleaseRef(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

// The property set that tells a DirectSound device's interface path and
// description from its GUID; null when it cannot be had.
IKsPropertySet* OpenDeviceProperties() {
  // GetModuleHandleW neither loads the library nor adds a reference to it, so this works only
  // while something else keeps dsound.dll loaded.
  HMODULE dsound = GetModuleHandleW(L"dsound.dll");
  if (dsound == nullptr) return nullptr;
  using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  // The class factory is taken straight from the library's own export, so the class need not be
  // registered for CoCreateInstance to find.
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(dsound, "DllGetClassObject")));
  if (getClassObject == nullptr) return nullptr;
  IClassFactory* factory = nullptr;
  if (FAILED(getClassObject(kClsidDirectSoundPrivate, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    return nullptr;
  }
  IKsPropertySet* properties = nullptr;
  if (FAILED(factory->CreateInstance(nullptr, kIidKsPropertySet, reinterpret_cast<void**>(&properties)))) {
    properties = nullptr;
  }
  // The factory is released whether or not the object was made. The returned object carries its
  // own reference, which the caller releases.
  factory->Release();
  return properties;
}

// Carries the output list and the property set through the enumeration's untyped context pointer.
// Both are borrowed: ListCaptureDevices owns the property set reference and releases it
// afterwards.
struct CaptureEnumContext {
  std::vector<CaptureDeviceInfo>* devices;
  IKsPropertySet* properties;
};

// Called for each capture device. The first entry, the default device, has no
// GUID and is passed over; every other device's interface path and
// description come from the device property set. Always goes on.
BOOL CALLBACK DSoundEnumCallback(LPGUID guid, LPCWSTR description, LPCWSTR, LPVOID context) {
  auto* enumeration = static_cast<CaptureEnumContext*>(context);
  // Without a property set every device is passed over here, so the enumeration still succeeds but
  // the list stays empty.
  if (guid == nullptr || enumeration == nullptr || enumeration->properties == nullptr) return TRUE;
  DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA data;
  // Zeroed so that a string the property set does not supply stays null for the tests below.
  std::memset(&data, 0, sizeof data);
  data.DeviceId = *guid;
  ULONG returned = 0;
  // DeviceId is the input and the rest of the same structure is the output. A device whose query
  // fails is left out, and the enumeration goes on to the next.
  if (FAILED(enumeration->properties->Get(kPropSetDirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W,
                                          nullptr, 0, &data, sizeof data, &returned))) {
    return TRUE;
  }
  CaptureDeviceInfo info;
  if (data.Interface != nullptr) info.interfacePath = data.Interface;
  // The property set's description is preferred, then the one DirectSound passed in. With neither,
  // the entry is still added without a description.
  if (data.Description != nullptr) {
    info.description = data.Description;
  } else if (description != nullptr) {
    info.description = description;
  }
  enumeration->devices->push_back(std::move(info));
  return TRUE;
}

// A new Core Audio device enumerator; null when it cannot be created.
HRESULT NewDeviceEnumerator(IMMDeviceEnumerator** enumerator) {
  *enumerator = nullptr;
  // COM must already be initialised on the calling thread, since nothing in this route does it.
  return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                          reinterpret_cast<void**>(enumerator));
}

class Win32EndpointRoute final : public EndpointRoute {
 public:
  int ListCaptureDevices(std::vector<CaptureDeviceInfo>& devices) override {
    devices.clear();
    // The enumeration is imported from dsound.dll, so the library is loaded.
    CaptureEnumContext context{&devices, OpenDeviceProperties()};
    // The callback runs inside this call, so the context can live on the stack and the property
    // set can be released right after.
    const HRESULT hr = DirectSoundCaptureEnumerateW(DSoundEnumCallback, &context);
    ReleaseRef(context.properties);
    return SUCCEEDED(hr) ? kRouteOk : kRouteFailed;
  }

  // All or nothing: if one endpoint cannot be read, the loop stops and the entries gathered so far
  // are cleared. No active endpoints at all is a success with an empty list.
  int ListActiveCaptureEndpoints(std::vector<CaptureEndpointInfo>& endpoints) override {
    endpoints.clear();
    IMMDeviceEnumerator* enumerator = nullptr;
    if (FAILED(NewDeviceEnumerator(&enumerator))) return kRouteFailed;
    IMMDeviceCollection* collection = nullptr;
    UINT count = 0;
    int result = kRouteOk;
    // The || stops at the first failure, so collection is not dereferenced when the enumeration
    // gave none.
    if (FAILED(enumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, &collection)) ||
        FAILED(collection->GetCount(&count))) {
      result = kRouteFailed;
      count = 0;
    }
    for (UINT i = 0; i < count && result == kRouteOk; ++i) {
      // These start null on each round, so the cleanup at the end of the loop body is right
      // whichever step failed.
      IMMDevice* device = nullptr;
      IPropertyStore* store = nullptr;
      LPWSTR id = nullptr;
      PROPVARIANT name;
      PropVariantInit(&name);
      // The order matters: GetId and OpenPropertyStore need the device from Item, and GetValue
      // needs the store.
      if (FAILED(collection->Item(i, &device)) || FAILED(device->GetId(&id)) ||
          FAILED(device->OpenPropertyStore(STGM_READ, &store)) ||
          FAILED(store->GetValue(kKeyFriendlyName, &name))) {
        result = kRouteFailed;
      } else {
        CaptureEndpointInfo info;
        info.id = id;
        // GetValue also succeeds for a property that is absent, giving an empty variant. Such an
        // endpoint is listed without a friendly name instead of failing the whole list.
        if (name.vt == VT_LPWSTR && name.pwszVal != nullptr) info.friendlyName = name.pwszVal;
        endpoints.push_back(std::move(info));
      }
      // Frees the string that pwszVal points to, so it must come after the name has been taken. It
      // is harmless on a variant that was initialised and never filled.
      PropVariantClear(&name);
      if (id != nullptr) CoTaskMemFree(id);
      ReleaseRef(store);
      ReleaseRef(device);
    }
    ReleaseRef(collection);
    ReleaseRef(enumerator);
    if (result != kRouteOk) endpoints.clear();
    return result;
  }

  // On success the caller owns one reference to the endpoint and must release it. The device does
  // not depend on the enumerator, which is released here. Every failure is reported as
  // kRouteNotFound.
  int OpenEndpoint(const std::wstring& id, IMMDevice** endpoint) override {
    *endpoint = nullptr;
    IMMDeviceEnumerator* enumerator = nullptr;
    if (FAILED(NewDeviceEnumerator(&enumerator))) return kRouteNotFound;
    const HRESULT hr = enumerator->GetDevice(id.c_str(), endpoint);
    enumerator->Release();
    if (FAILED(hr)) *endpoint = nullptr;
    return *endpoint != nullptr ? kRouteOk : kRouteNotFound;
  }

  // From here to SetAutoGainEnabled the methods return the raw HRESULT as a long, so callers test
  // its sign and not kRouteOk. The IUnknown returned here really points to an
  // IAudioEndpointVolume, and the volume methods below cast it back unchecked, so they must be
  // given a pointer from this method.
  long ActivateEndpointVolume(IMMDevice* endpoint, IUnknown** volume) override {
    *volume = nullptr;
    return endpoint->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                              reinterpret_cast<void**>(volume));
  }
  long GetVolumeStepInfo(IUnknown* volume, uint32_t& step, uint32_t& stepCount) override {
    // Read into UINT locals first, so step and stepCount keep their old values when the call
    // fails.
    UINT current = 0, count = 0;
    const HRESULT hr = static_cast<IAudioEndpointVolume*>(volume)->GetVolumeStepInfo(&current, &count);
    if (SUCCEEDED(hr)) {
      step = current;
      stepCount = count;
    }
    return hr;
  }
  long SetMasterVolumeLevelScalar(IUnknown* volume, float level) override {
    // The level is a fraction from 0.0 to 1.0, not decibels. GUID_NULL as the event context means
    // that change notifications do not identify this caller.
    return static_cast<IAudioEndpointVolume*>(volume)->SetMasterVolumeLevelScalar(level, &GUID_NULL);
  }
  long GetMute(IUnknown* volume, BOOL& muted) override {
    return static_cast<IAudioEndpointVolume*>(volume)->GetMute(&muted);
  }
  long SetMute(IUnknown* volume, BOOL muted) override {
    return static_cast<IAudioEndpointVolume*>(volume)->SetMute(muted, &GUID_NULL);
  }

  // This and the methods down to SetAutoGainEnabled are single steps of a walk: an endpoint's
  // topology, its connector, the id of the device connected to it, that device by GetDevice, its
  // own topology, then subunit, part and gain control. Each object returned is a reference the
  // caller releases.
  long CreateDeviceEnumerator(IUnknown** enumerator) override {
    IMMDeviceEnumerator* created = nullptr;
    const HRESULT hr = NewDeviceEnumerator(&created);
    *enumerator = created;
    return hr;
  }
  long ActivateDeviceTopology(IMMDevice* device, IUnknown** topology) override {
    *topology = nullptr;
    return device->Activate(__uuidof(IDeviceTopology), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(topology));
  }
  long GetConnector(IUnknown* topology, uint32_t index, IUnknown** connector) override {
    *connector = nullptr;
    // A typed local is needed because an IConnector** cannot be converted to an IUnknown**.
    // Assigning the single pointer afterwards is a checked upcast.
    IConnector* found = nullptr;
    const HRESULT hr = static_cast<IDeviceTopology*>(topology)->GetConnector(index, &found);
    if (SUCCEEDED(hr)) *connector = found;
    return hr;
  }
  long GetDeviceIdConnectedTo(IUnknown* connector, std::wstring& deviceId) override {
    LPWSTR id = nullptr;
    const HRESULT hr = static_cast<IConnector*>(connector)->GetDeviceIdConnectedTo(&id);
    // The id is copied before its COM memory is freed, and deviceId keeps its old value on
    // failure.
    if (SUCCEEDED(hr) && id != nullptr) deviceId = id;
    if (id != nullptr) CoTaskMemFree(id);
    return hr;
  }
  long GetDevice(IUnknown* enumerator, const std::wstring& deviceId, IMMDevice** device) override {
    *device = nullptr;
    return static_cast<IMMDeviceEnumerator*>(enumerator)->GetDevice(deviceId.c_str(), device);
  }
  long GetSubunitCount(IUnknown* topology, uint32_t& count) override {
    UINT n = 0;
    const HRESULT hr = static_cast<IDeviceTopology*>(topology)->GetSubunitCount(&n);
    if (SUCCEEDED(hr)) count = n;
    return hr;
  }
  // The index counts from 0, so with a GetSubunitCount of 2 the usable values are 0 and 1.
  long GetSubunit(IUnknown* topology, uint32_t index, IUnknown** subunit) override {
    *subunit = nullptr;
    ISubUnit* found = nullptr;
    const HRESULT hr = static_cast<IDeviceTopology*>(topology)->GetSubunit(index, &found);
    if (SUCCEEDED(hr)) *subunit = found;
    return hr;
  }
  long QueryPart(IUnknown* subunit, IUnknown** part) override {
    *part = nullptr;
    // IPart is an interface of its own and not a base of ISubUnit, so it has to be queried for; a
    // cast would call through the wrong vtable. The query adds a reference beside the subunit's.
    return subunit->QueryInterface(__uuidof(IPart), reinterpret_cast<void**>(part));
  }
  long ActivateAutoGainControl(IUnknown* part, IUnknown** control) override {
    *control = nullptr;
    // Part must come from QueryPart, as the cast is unchecked. A part without an automatic gain
    // control makes this fail, which is how a caller finds out that it has none.
    return static_cast<IPart*>(part)->Activate(CLSCTX_ALL, kIidAutoGainControl, reinterpret_cast<void**>(control));
  }
  long GetAutoGainEnabled(IUnknown* control, BOOL& enabled) override {
    return static_cast<AutoGainControl*>(control)->GetEnabled(&enabled);
  }
  long SetAutoGainEnabled(IUnknown* control, BOOL enabled) override {
    return static_cast<AutoGainControl*>(control)->SetEnabled(enabled, nullptr);
  }

  uint32_t MixerCount() override { return mixerGetNumDevs(); }
  int MixerOpen(uint32_t index, MixerHandle& mixer) override {
    HMIXER handle = nullptr;
    // MIXER_OBJECTF_MIXER makes index a device number, counted from 0 and below MixerCount. The
    // two zeros ask for no callback.
    if (mixerOpen(&handle, index, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR || handle == nullptr) {
      mixer = 0;
      return kRouteNotFound;
    }
    // The handle travels as a MixerHandle, with 0 for no mixer; MixerClose accepts 0 and does
    // nothing.
    mixer = reinterpret_cast<MixerHandle>(handle);
    return kRouteOk;
  }
  void MixerClose(MixerHandle mixer) override {
    if (mixer != 0) mixerClose(reinterpret_cast<HMIXER>(mixer));
  }
  int MixerWaveInLine(MixerHandle mixer, MixerLineInfo& line) override {
    // The search by component type reads this type and the structure's size. The line found is the
    // recording destination, whose destination number and connection count serve for walking its
    // sources with MixerSourceLine.
    MIXERLINEW info = EmptyLine();
    info.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    return LineInfo(mixer, info, MIXER_GETLINEINFOF_COMPONENTTYPE, line);
  }
  int MixerSourceLine(MixerHandle mixer, const MixerLineInfo& destination, uint32_t source,
                      MixerLineInfo& line) override {
    MIXERLINEW info = EmptyLine();
    // A source line is named by a pair: its destination's number and its own position from 0. A
    // destination with 3 connections has sources 0, 1 and 2.
    info.dwDestination = destination.destination;
    info.dwSource = source;
    return LineInfo(mixer, info, MIXER_GETLINEINFOF_SOURCE, line);
  }
  int MixerLineControls(MixerHandle mixer, const MixerLineInfo& line,
                        std::vector<MixerControlInfo>& controls) override {
    controls.clear();
    // A line without controls is a success with an empty list. Asking the mixer for zero controls
    // would be an error.
    if (line.controls == 0) return kRouteOk;
    std::vector<MIXERCONTROLW> list(line.controls);
    // For this query the count must equal the line's own number of controls, so line has to come
    // from a line query on the same mixer.
    if (!LineControls(mixer, line, 0, list.data(), line.controls, MIXER_GETLINECONTROLSF_ALL)) return kRouteFailed;
    for (const MIXERCONTROLW& control : list) controls.push_back(FromControl(control));
    return kRouteOk;
  }
  int MixerControlByType(MixerHandle mixer, const MixerLineInfo& line, uint32_t controlType,
                         MixerControlInfo& control) override {
    MIXERCONTROLW found;
    std::memset(&found, 0, sizeof found);
    found.cbStruct = sizeof found;
    // The ONEBYTYPE query fills one structure and fails when the line has no control of that type,
    // so kRouteFailed also covers a missing control.
    if (!LineControls(mixer, line, controlType, &found, 1, MIXER_GETLINECONTROLSF_ONEBYTYPE)) return kRouteFailed;
    control = FromControl(found);
    return kRouteOk;
  }
  int MixerGetValue(MixerHandle mixer, const MixerControlInfo& control, uint32_t& value) override {
    DWORD detail = 0;
    // The request keeps the address of detail, so detail must live until the mixer call has
    // returned. The caller's value changes only on success.
    MIXERCONTROLDETAILS request = Details(control, &detail);
    if (mixerGetControlDetailsW(Object(mixer), &request, MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER) !=
        MMSYSERR_NOERROR) {
      return kRouteFailed;
    }
    value = detail;
    return kRouteOk;
  }
  int MixerSetValue(MixerHandle mixer, const MixerControlInfo& control, uint32_t value) override {
    // DWORD and uint32_t are distinct types in C++ though both have four bytes, so Details needs
    // the address of a real DWORD.
    DWORD detail = value;
    MIXERCONTROLDETAILS request = Details(control, &detail);
    return mixerSetControlDetails(Object(mixer), &request, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER) ==
                   MMSYSERR_NOERROR
               ? kRouteOk
               : kRouteFailed;
  }

 private:
  // The mixer functions take a handle or a device number in this one parameter. The
  // MIXER_OBJECTF_HMIXER flag at each use says that it is an open handle, so the two belong
  // together.
  static HMIXEROBJ Object(MixerHandle mixer) { return reinterpret_cast<HMIXEROBJ>(mixer); }

  static MIXERLINEW EmptyLine() {
    MIXERLINEW info;
    std::memset(&info, 0, sizeof info);
    // The mixer functions check cbStruct and refuse a structure whose size is not set.
    info.cbStruct = sizeof info;
    return info;
  }

  // mixerGetLineInfoW by the way the request names the line.
  static int LineInfo(MixerHandle mixer, MIXERLINEW& info, DWORD by, MixerLineInfo& line) {
    // The structure is both question and answer: the fields that name the line go in, and the
    // whole description comes back. On failure line is left as it was.
    if (mixerGetLineInfoW(Object(mixer), &info, by | MIXER_OBJECTF_HMIXER) != MMSYSERR_NOERROR) return kRouteFailed;
    line = FromLine(info);
    return kRouteOk;
  }

  // mixerGetLineControlsW for the line: all its controls, or the one of a type.
  static bool LineControls(MixerHandle mixer, const MixerLineInfo& line, uint32_t controlType,
                           MIXERCONTROLW* controls, uint32_t count, DWORD by) {
    MIXERLINECONTROLSW request;
    std::memset(&request, 0, sizeof request);
    request.cbStruct = sizeof request;
    request.dwLineID = line.lineId;
    // Shares a union with the control id. The query for all controls ignores it, so
    // MixerLineControls passes 0.
    request.dwControlType = controlType;
    request.cControls = count;
    // The size of one array element, by which the mixer steps from one control to the next.
    request.cbmxctrl = sizeof(MIXERCONTROLW);
    request.pamxctrl = controls;
    return mixerGetLineControlsW(Object(mixer), &request, by | MIXER_OBJECTF_HMIXER) == MMSYSERR_NOERROR;
  }

  static MixerLineInfo FromLine(const MIXERLINEW& info) {
    MixerLineInfo line;
    line.lineId = info.dwLineID;
    line.destination = info.dwDestination;
    line.source = info.dwSource;
    line.componentType = info.dwComponentType;
    line.connections = info.cConnections;
    line.controls = info.cControls;
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    line.targetProductName.assign(info.Target.szPname, wcsnlen(info.Target.szPname, MAXPNAMELEN));
    return line;
  }

  static MixerControlInfo FromControl(const MIXERCONTROLW& control) {
    MixerControlInfo info;
    info.controlId = control.dwControlID;
    info.controlType = control.dwControlType;
    // Bounds is a union of signed and unsigned limits, and the signed pair is read here.
    info.minimum = control.Bounds.lMinimum;
    info.maximum = control.Bounds.lMaximum;
    return info;
  }

  // One channel of four bytes.
  static MIXERCONTROLDETAILS Details(const MixerControlInfo& control, DWORD* value) {
    MIXERCONTROLDETAILS request;
    std::memset(&request, 0, sizeof request);
    request.cbStruct = sizeof request;
    request.dwControlID = control.controlId;
    // One channel means a single value for the whole control: a write sets all channels of a
    // stereo line alike. The item count stays 0 from the memset, as needed for a control without
    // multiple items.
    request.cChannels = 1;
    request.cbDetails = sizeof(DWORD);
    request.paDetails = value;
    return request;
  }
};

}  // namespace

std::unique_ptr<EndpointRoute> CreateWin32EndpointRoute() { return std::make_unique<Win32EndpointRoute>(); }

}  // namespace device
