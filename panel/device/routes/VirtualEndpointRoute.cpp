// The virtual-device side of the audio endpoint route: the capture devices,
// endpoints and mixer of VirtualDevice72xx.dll, loaded by name. Endpoints and
// the objects of the topology walk are small reference-counted objects of this
// file; every step of the walk is logged with the virtual device under
// "Endpoint.<step>" (the connected device's topology as
// "Endpoint.ActivateConnectedTopology"), so that tests can make any step fail.
#include <windows.h>
#include <objbase.h>
#include <mmdeviceapi.h>

#include <cwchar>
#include <string>

#include "panel/device/routes/EndpointRoute.h"
#include "panel/device/routes/VirtualDeviceLibrary.h"

namespace device {
namespace {

// The exports this side uses (declared here from the library's documentation).
extern "C" {
typedef int(__cdecl* CountFn)(void);
typedef int(__cdecl* GetCaptureDeviceFn)(int, wchar_t*, int, wchar_t*, int);
typedef int(__cdecl* GetEndpointFn)(int, wchar_t*, int, wchar_t*, int);
typedef int(__cdecl* GetVolumeStepFn)(int, uint32_t*, uint32_t*);
typedef int(__cdecl* SetVolumeScalarFn)(int, float);
typedef int(__cdecl* GetFlagFn)(int, int*);
typedef int(__cdecl* SetFlagFn)(int, int);
typedef int(__cdecl* GetMixerFn)(int, wchar_t*, int);
typedef int(__cdecl* MixerSourceCountFn)(int);
typedef int(__cdecl* MixerGetLineFn)(int, int, uint32_t*, wchar_t*, int);
typedef int(__cdecl* MixerGetControlFn)(int, int, uint32_t, uint32_t*, int32_t*, int32_t*);
typedef int(__cdecl* MixerSetControlFn)(int, int, uint32_t, uint32_t);
typedef int(__cdecl* EnterFn)(const char*, uint32_t, uint32_t, uint32_t, uint32_t);
}

// The library's functions in one table, filled once by TheExports. The pointers may be called only
// when loaded is true.
struct Exports {
  // True only if every export below was found, so one test of it stands for a test of each
  // pointer.
  bool loaded = false;
  CountFn captureDeviceCount = nullptr;
  GetCaptureDeviceFn getCaptureDevice = nullptr;
  CountFn endpointCount = nullptr;
  GetEndpointFn getEndpoint = nullptr;
  GetVolumeStepFn getVolumeStep = nullptr;
  SetVolumeScalarFn setVolumeScalar = nullptr;
  GetFlagFn getMute = nullptr;
  SetFlagFn setMute = nullptr;
  GetFlagFn getAutoGain = nullptr;
  SetFlagFn setAutoGain = nullptr;
  CountFn mixerCount = nullptr;
  GetMixerFn getMixer = nullptr;
  MixerSourceCountFn mixerSourceCount = nullptr;
  MixerGetLineFn mixerGetLine = nullptr;
  MixerGetControlFn mixerGetControl = nullptr;
  MixerSetControlFn mixerSetControl = nullptr;
  EnterFn enter = nullptr;
};

// T is deduced from the field that is passed in, so each export gets the signature its field
// declares.
template <typename T>
bool Resolve(const char* name, T& fn) {
  fn = VirtualDeviceFunction<T>(name);
  return fn != nullptr;
}

// The table is built on the first call and shared by the whole route from then on.
const Exports& TheExports() {
  static const Exports exports = [] {
    Exports e;
    // The chain stops at the first missing export and leaves the fields after it null. A partly
    // filled table therefore counts as not loaded.
    e.loaded = Resolve("VDev_CaptureDeviceCount", e.captureDeviceCount) &&
               Resolve("VDev_GetCaptureDevice", e.getCaptureDevice) &&
               Resolve("VDev_EndpointCount", e.endpointCount) &&
               Resolve("VDev_GetEndpoint", e.getEndpoint) &&
               Resolve("VDev_EndpointGetVolumeStep", e.getVolumeStep) &&
               Resolve("VDev_EndpointSetVolumeScalar", e.setVolumeScalar) &&
               Resolve("VDev_EndpointGetMute", e.getMute) &&
               Resolve("VDev_EndpointSetMute", e.setMute) &&
               Resolve("VDev_EndpointGetAutoGain", e.getAutoGain) &&
               Resolve("VDev_EndpointSetAutoGain", e.setAutoGain) &&
               Resolve("VDev_MixerCount", e.mixerCount) &&
               Resolve("VDev_GetMixer", e.getMixer) &&
               Resolve("VDev_MixerGetSourceCount", e.mixerSourceCount) &&
               Resolve("VDev_MixerGetLine", e.mixerGetLine) &&
               Resolve("VDev_MixerGetControl", e.mixerGetControl) &&
               Resolve("VDev_MixerSetControl", e.mixerSetControl) &&
               Resolve("VDev_SdkEnter", e.enter);
    return e;
  }();
  return exports;
}

// Logs one step of the walk; false when the device fails it on purpose.
bool Step(const char* name, uint32_t arg = 0) {
  const Exports& e = TheExports();
  // Also false when the table isn't loaded. The objects of the walk are created only after a
  // successful step, so methods that are handed such an object can call the exports without
  // testing loaded again.
  return e.loaded && e.enter(name, arg, 0, 0, 0) == 0;
}

// Reference counting shared by the objects of this side.
template <typename Interface>
class Counted : public Interface {
 public:
  // Answers for IUnknown alone, adding a reference the caller must release. For other interface
  // IDs the output is set to null, so no stale pointer is left behind.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The result of the decrement is kept in a local because refs_ must not be read once the
    // object is deleted.
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  // Virtual because Release deletes through this base; the derived object must be destroyed as a
  // whole.
  virtual ~Counted() = default;

 private:
  // The count starts at 1, and that first reference belongs to whoever receives the new object.
  // The route methods therefore hand out objects without AddRef, and one Release by the caller
  // frees them.
  LONG refs_ = 1;
};

// A capture endpoint (index in the device's list), or, with deviceSide, the
// device at the other end of its connector.
class VirtualEndpoint final : public Counted<IMMDevice> {
 public:
  VirtualEndpoint(int index, bool deviceSide) : index_(index), deviceSide_(deviceSide) {}
  // The route doesn't activate anything through the endpoint object itself: ActivateEndpointVolume
  // and ActivateDeviceTopology read its index and side instead. This method and the next two clear
  // their output and refuse.
  HRESULT STDMETHODCALLTYPE Activate(REFIID, DWORD, PROPVARIANT*, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** store) override {
    if (store != nullptr) *store = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
    if (id != nullptr) *id = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
    if (state == nullptr) return E_POINTER;
    *state = DEVICE_STATE_ACTIVE;
    return S_OK;
  }
  // The index is what the route passes to the library; the endpoint's ID isn't kept in the object.
  int index() const { return index_; }
  bool deviceSide() const { return deviceSide_; }

 private:
  int index_;
  bool deviceSide_;
};

// Every other object of the route: what it is, whose it is.
class VirtualObject final : public Counted<IUnknown> {
 public:
  // One class stands for all these objects, so the kind takes the place of distinct interfaces.
  // AsObject compares it before a method uses the object, which keeps a connector, say, from being
  // taken for a topology.
  enum Kind { kEnumerator, kVolume, kTopology, kConnector, kSubunit, kPart, kAutoGain };
  // The side and the subunit matter only to objects of the topology walk; volume and automatic
  // gain objects leave them at their defaults.
  VirtualObject(Kind kind, int index, bool deviceSide = false, uint32_t subunit = 0)
      : kind_(kind), index_(index), deviceSide_(deviceSide), subunit_(subunit) {}
  Kind kind() const { return kind_; }
  int index() const { return index_; }
  bool deviceSide() const { return deviceSide_; }
  uint32_t subunit() const { return subunit_; }

 private:
  Kind kind_;
  int index_;
  bool deviceSide_;
  uint32_t subunit_;
};

// The topology of the device side: subunit 0 is a plain volume part, subunit 1
// the one that carries the automatic gain control (when the microphone has one).
constexpr uint32_t kSubunits = 2;
// ActivateAutoGainControl refuses any other subunit with E_NOINTERFACE.
constexpr uint32_t kAutoGainSubunit = 1;
// Marks the ID of a device-side object. GetDeviceIdConnectedTo puts the endpoint index behind it
// and GetDevice takes it off again, so both must use the same prefix.
const wchar_t kConnectedPrefix[] = L"{virtual-topology}#";

// Gives null for a null pointer as well as for an object of another class or kind, so callers need
// just one test. No reference is added.
VirtualObject* AsObject(IUnknown* unknown, VirtualObject::Kind kind) {
  auto* object = dynamic_cast<VirtualObject*>(unknown);
  return object != nullptr && object->kind() == kind ? object : nullptr;
}

// Null when the device isn't one of this route's own endpoints; no reference is added.
VirtualEndpoint* AsEndpoint(IMMDevice* device) { return dynamic_cast<VirtualEndpoint*>(device); }

// Results 4 and 5 keep a meaning of their own for the caller, while the rest become E_FAIL. Result
// 5 turns into E_NOINTERFACE, the same answer ActivateAutoGainControl gives for a subunit without
// the control.
HRESULT ToHresult(int result) {
  if (result == 0) return S_OK;
  if (result == 4) return E_INVALIDARG;
  if (result == 5) return E_NOINTERFACE;
  return E_FAIL;
}

// A switch of an endpoint (mute, automatic gain) read or set through the
// object of the given kind that carries the endpoint's index.
long GetSwitch(IUnknown* object, VirtualObject::Kind kind, GetFlagFn get, BOOL& on) {
  VirtualObject* own = AsObject(object, kind);
  if (own == nullptr) return E_POINTER;
  int value = 0;
  const HRESULT hr = ToHresult(get(own->index(), &value));
  // The caller's variable is written only on success and otherwise keeps its old value.
  if (SUCCEEDED(hr)) on = value ? TRUE : FALSE;
  return hr;
}
long SetSwitch(IUnknown* object, VirtualObject::Kind kind, SetFlagFn set, BOOL on) {
  VirtualObject* own = AsObject(object, kind);
  if (own == nullptr) return E_POINTER;
  // BOOL can hold any non-zero number, so it is reduced to 1 or 0 for the library.
  return ToHresult(set(own->index(), on ? 1 : 0));
}

// Mixer handles are the mixer index + 1; the destination line is -1, its
// sources 0 and on. Control IDs carry the line.
constexpr uint32_t kDestinationLine = 0xFFFFFFFFu;

// Copies up to the first null character, so the buffer must be terminated; the callers clear
// theirs before the library fills them.
std::wstring Text(const wchar_t* buffer) { return std::wstring(buffer); }

// The way to the automatic gain control is a chain in which each object carries the endpoint index
// on to the next: ActivateDeviceTopology on the endpoint, GetConnector, GetDeviceIdConnectedTo,
// then GetDevice with an enumerator, ActivateDeviceTopology again on the device side, GetSubunit,
// QueryPart and ActivateAutoGainControl. Volume and mute need only ActivateEndpointVolume. The
// mixer methods are separate and work with number handles instead of objects.
class VirtualEndpointRoute final : public EndpointRoute {
 public:
  int ListCaptureDevices(std::vector<CaptureDeviceInfo>& devices) override {
    devices.clear();
    const Exports& e = TheExports();
    if (!e.loaded) return kRouteFailed;
    const int count = e.captureDeviceCount();
    if (count < 0) return kRouteFailed;
    for (int i = 0; i < count; ++i) {
      wchar_t path[260] = {}, description[260] = {};
      // A device that can't be read is left out and the rest are still listed, so positions in the
      // result may differ from the library's indexes.
      if (e.getCaptureDevice(i, path, 260, description, 260) != 0) continue;
      devices.push_back(CaptureDeviceInfo{Text(path), Text(description)});
    }
    return kRouteOk;
  }

  int ListActiveCaptureEndpoints(std::vector<CaptureEndpointInfo>& endpoints) override {
    endpoints.clear();
    const Exports& e = TheExports();
    if (!e.loaded) return kRouteFailed;
    const int count = e.endpointCount();
    if (count < 0) return kRouteFailed;
    for (int i = 0; i < count; ++i) {
      wchar_t id[128] = {}, name[260] = {};
      // Stricter than the device list: one unreadable endpoint fails the whole call, and the
      // entries already gathered are dropped so that no partial list gets out.
      if (e.getEndpoint(i, id, 128, name, 260) != 0) {
        endpoints.clear();
        return kRouteFailed;
      }
      endpoints.push_back(CaptureEndpointInfo{Text(id), Text(name)});
    }
    return kRouteOk;
  }

  int OpenEndpoint(const std::wstring& id, IMMDevice** endpoint) override {
    *endpoint = nullptr;
    // The ID is turned into an index once, here; the object works with that index from then on.
    const int index = IndexOf(id);
    if (index < 0) return kRouteNotFound;
    *endpoint = new VirtualEndpoint(index, false);
    return kRouteOk;
  }

  long ActivateEndpointVolume(IMMDevice* endpoint, IUnknown** volume) override {
    *volume = nullptr;
    VirtualEndpoint* own = AsEndpoint(endpoint);
    // Only the endpoint itself has a volume. The device at the other end of the connector is
    // refused in the same way as a foreign object.
    if (own == nullptr || own->deviceSide()) return E_NOINTERFACE;
    if (!Step("Endpoint.ActivateVolume", static_cast<uint32_t>(own->index()))) return E_FAIL;
    *volume = new VirtualObject(VirtualObject::kVolume, own->index());
    return S_OK;
  }
  long GetVolumeStepInfo(IUnknown* volume, uint32_t& step, uint32_t& stepCount) override {
    VirtualObject* own = AsObject(volume, VirtualObject::kVolume);
    if (own == nullptr) return E_POINTER;
    uint32_t s = 0, n = 0;
    // The library writes into locals, so step and stepCount change together and only on success.
    const HRESULT hr = ToHresult(TheExports().getVolumeStep(own->index(), &s, &n));
    if (SUCCEEDED(hr)) {
      step = s;
      stepCount = n;
    }
    return hr;
  }
  long SetMasterVolumeLevelScalar(IUnknown* volume, float level) override {
    VirtualObject* own = AsObject(volume, VirtualObject::kVolume);
    if (own == nullptr) return E_POINTER;
    return ToHresult(TheExports().setVolumeScalar(own->index(), level));
  }
  long GetMute(IUnknown* volume, BOOL& muted) override {
    // The function pointer may be null here if the library isn't loaded, but GetSwitch checks the
    // object first, and a volume object can't exist in that case.
    return GetSwitch(volume, VirtualObject::kVolume, TheExports().getMute, muted);
  }
  long SetMute(IUnknown* volume, BOOL muted) override {
    return SetSwitch(volume, VirtualObject::kVolume, TheExports().setMute, muted);
  }

  long CreateDeviceEnumerator(IUnknown** enumerator) override {
    *enumerator = nullptr;
    // The enumerator belongs to no endpoint, hence the index -1 below. GetDevice checks only its
    // kind.
    if (!Step("Endpoint.CreateDeviceEnumerator")) return E_FAIL;
    *enumerator = new VirtualObject(VirtualObject::kEnumerator, -1);
    return S_OK;
  }
  long ActivateDeviceTopology(IMMDevice* device, IUnknown** topology) override {
    *topology = nullptr;
    VirtualEndpoint* own = AsEndpoint(device);
    if (own == nullptr) return E_NOINTERFACE;
    const char* step = own->deviceSide() ? "Endpoint.ActivateConnectedTopology" : "Endpoint.ActivateDeviceTopology";
    // The new topology takes over the side of the device, which later decides whether
    // GetSubunitCount reports any subunits.
    if (!Step(step, static_cast<uint32_t>(own->index()))) return E_FAIL;
    *topology = new VirtualObject(VirtualObject::kTopology, own->index(), own->deviceSide());
    return S_OK;
  }
  long GetConnector(IUnknown* topology, uint32_t index, IUnknown** connector) override {
    *connector = nullptr;
    VirtualObject* own = AsObject(topology, VirtualObject::kTopology);
    if (own == nullptr) return E_POINTER;
    // A topology has a single connector, number 0. The index is checked before the step, so a
    // refused index isn't logged.
    if (index != 0) return E_INVALIDARG;
    if (!Step("Endpoint.GetConnector", index)) return E_FAIL;
    *connector = new VirtualObject(VirtualObject::kConnector, own->index(), own->deviceSide());
    return S_OK;
  }
  long GetDeviceIdConnectedTo(IUnknown* connector, std::wstring& deviceId) override {
    VirtualObject* own = AsObject(connector, VirtualObject::kConnector);
    if (own == nullptr) return E_POINTER;
    if (!Step("Endpoint.GetDeviceIdConnectedTo")) return E_FAIL;
    // Endpoint index 3 gives "{virtual-topology}#3". GetDevice reads the 3 back and makes a
    // device-side object with the same index.
    deviceId = kConnectedPrefix + std::to_wstring(own->index());
    return S_OK;
  }
  long GetDevice(IUnknown* enumerator, const std::wstring& deviceId, IMMDevice** device) override {
    *device = nullptr;
    // The enumerator is needed only as proof that CreateDeviceEnumerator succeeded; no data is
    // taken from it.
    if (AsObject(enumerator, VirtualObject::kEnumerator) == nullptr) return E_POINTER;
    if (!Step("Endpoint.GetDevice")) return E_FAIL;
    const std::wstring prefix = kConnectedPrefix;
    // An ID with the prefix names the device side, and its number is used as the index without a
    // search. An ID shorter than the prefix simply compares unequal and goes on to the endpoint
    // search.
    if (deviceId.compare(0, prefix.size(), prefix) == 0) {
      *device = new VirtualEndpoint(_wtoi(deviceId.c_str() + prefix.size()), true);
      return S_OK;
    }
    const int index = IndexOf(deviceId);
    if (index < 0) return E_NOTFOUND;
    *device = new VirtualEndpoint(index, false);
    return S_OK;
  }
  long GetSubunitCount(IUnknown* topology, uint32_t& count) override {
    VirtualObject* own = AsObject(topology, VirtualObject::kTopology);
    if (own == nullptr) return E_POINTER;
    if (!Step("Endpoint.GetSubunitCount")) return E_FAIL;
    // The endpoint's own topology reports no subunits; a caller finds them only after following
    // the connector to the device side.
    count = own->deviceSide() ? kSubunits : 0;
    return S_OK;
  }
  long GetSubunit(IUnknown* topology, uint32_t index, IUnknown** subunit) override {
    *subunit = nullptr;
    VirtualObject* own = AsObject(topology, VirtualObject::kTopology);
    if (own == nullptr) return E_POINTER;
    // Indexes 0 and 1 pass. The index becomes the subunit number that QueryPart hands on to the
    // part.
    if (index >= kSubunits) return E_INVALIDARG;
    if (!Step("Endpoint.GetSubunit", index)) return E_FAIL;
    *subunit = new VirtualObject(VirtualObject::kSubunit, own->index(), true, index);
    return S_OK;
  }
  long QueryPart(IUnknown* subunit, IUnknown** part) override {
    *part = nullptr;
    VirtualObject* own = AsObject(subunit, VirtualObject::kSubunit);
    if (own == nullptr) return E_NOINTERFACE;
    // A failed step is reported as E_NOINTERFACE, not E_FAIL as in the other steps, because this
    // call stands for an interface query.
    if (!Step("Endpoint.QueryPart", own->subunit())) return E_NOINTERFACE;
    *part = new VirtualObject(VirtualObject::kPart, own->index(), true, own->subunit());
    return S_OK;
  }
  long ActivateAutoGainControl(IUnknown* part, IUnknown** control) override {
    *control = nullptr;
    VirtualObject* own = AsObject(part, VirtualObject::kPart);
    if (own == nullptr) return E_POINTER;
    // The step comes before the subunit test, so an attempt on subunit 0 is logged as well before
    // it is turned down.
    if (!Step("Endpoint.ActivateAutoGainControl", own->subunit())) return E_FAIL;
    if (own->subunit() != kAutoGainSubunit) return E_NOINTERFACE;
    int enabled = 0;
    // A trial read decides whether the control exists; the value itself is dropped. If the library
    // answers 5, the caller gets E_NOINTERFACE and no object is created.
    const HRESULT hr = ToHresult(TheExports().getAutoGain(own->index(), &enabled));
    if (FAILED(hr)) return hr;
    *control = new VirtualObject(VirtualObject::kAutoGain, own->index());
    return S_OK;
  }
  long GetAutoGainEnabled(IUnknown* control, BOOL& enabled) override {
    return GetSwitch(control, VirtualObject::kAutoGain, TheExports().getAutoGain, enabled);
  }
  long SetAutoGainEnabled(IUnknown* control, BOOL enabled) override {
    return SetSwitch(control, VirtualObject::kAutoGain, TheExports().setAutoGain, enabled);
  }

  uint32_t MixerCount() override {
    const Exports& e = TheExports();
    if (!e.loaded) return 0;
    const int count = e.mixerCount();
    // A negative count becomes 0. Cast directly, it would be a huge number and MixerOpen would
    // accept almost any index.
    return count < 0 ? 0 : static_cast<uint32_t>(count);
  }
  int MixerOpen(uint32_t index, MixerHandle& mixer) override {
    mixer = 0;
    // The range is checked first, so an index beyond the last mixer is refused without logging a
    // step. With the library not loaded the count is 0 and every index is refused.
    if (index >= MixerCount() || !Step("Mixer.Open", index)) return kRouteNotFound;
    // Mixer 0 gets handle 1, which leaves 0 free to mean that no mixer is open. The other methods
    // subtract 1 again.
    mixer = static_cast<MixerHandle>(index) + 1;
    return kRouteOk;
  }
  void MixerClose(MixerHandle mixer) override {
    // Nothing is held for an open mixer, so closing only logs the step and its result is ignored.
    if (mixer != 0) Step("Mixer.Close", static_cast<uint32_t>(mixer - 1));
  }
  int MixerWaveInLine(MixerHandle mixer, MixerLineInfo& line) override {
    const Exports& e = TheExports();
    const int index = static_cast<int>(mixer) - 1;
    uint32_t type = 0;
    wchar_t name[64] = {}, product[64] = {};
    // The handle must be tested first: a non-zero handle from MixerOpen implies that the exports
    // are loaded, and for handle 0 the index would be -1. Line -1 asks for the destination.
    if (mixer == 0 || e.mixerGetLine(index, -1, &type, name, 64) != 0 || e.getMixer(index, product, 64) != 0) {
      return kRouteFailed;
    }
    const int sources = e.mixerSourceCount(index);
    // Starts from defaults so that no field keeps a value from an earlier use of the caller's
    // structure.
    line = MixerLineInfo{};
    line.lineId = kDestinationLine;
    line.componentType = type;
    line.connections = sources < 0 ? 0 : static_cast<uint32_t>(sources);
    // A fixed number, not asked from the library. MixerLineControls doesn't read it and probes for
    // the controls itself.
    line.controls = 2;
    line.targetProductName = product;
    return kRouteOk;
  }
  int MixerSourceLine(MixerHandle mixer, const MixerLineInfo& destination, uint32_t source,
                      MixerLineInfo& line) override {
    const Exports& e = TheExports();
    uint32_t type = 0;
    wchar_t name[64] = {};
    // The source number isn't checked against the destination's connections here; a number the
    // library refuses ends as a failure.
    if (mixer == 0 || e.mixerGetLine(static_cast<int>(mixer) - 1, static_cast<int>(source), &type, name, 64) != 0) {
      return kRouteFailed;
    }
    line = MixerLineInfo{};
    // The source number doubles as the line ID, which is how Control later addresses the same line
    // in the library.
    line.lineId = source;
    line.source = source;
    line.componentType = type;
    line.controls = 1;
    // The product name is copied from the destination line, which saves a second mixer lookup.
    line.targetProductName = destination.targetProductName;
    return kRouteOk;
  }
  int MixerLineControls(MixerHandle mixer, const MixerLineInfo& line,
                        std::vector<MixerControlInfo>& controls) override {
    controls.clear();
    // The library is asked for each of these types in turn, and the order here is the order of the
    // result. With the answers 0, 5 and 0 the list holds the first and third control and the call
    // succeeds; any other answer empties the list and fails.
    for (uint32_t type : {0x50030001u, 0x20010002u, 0x70010001u}) {
      MixerControlInfo control;
      const int result = Control(mixer, line, type, control);
      if (result == 0) {
        controls.push_back(control);
      } else if (result != 5) {
        controls.clear();
        return kRouteFailed;
      }
    }
    return kRouteOk;
  }
  int MixerControlByType(MixerHandle mixer, const MixerLineInfo& line, uint32_t controlType,
                         MixerControlInfo& control) override {
    // Here a missing control (5) is a failure like the others, since the caller asked for exactly
    // this type.
    return Control(mixer, line, controlType, control) == 0 ? kRouteOk : kRouteFailed;
  }
  int MixerGetValue(MixerHandle mixer, const MixerControlInfo& control, uint32_t& value) override {
    uint32_t v = 0;
    int32_t lo = 0, hi = 0;
    // The control ID holds the line ID, so the destination's 0xFFFFFFFF becomes line -1 again in
    // the cast. The range is returned too but not used.
    if (mixer == 0 || TheExports().mixerGetControl(static_cast<int>(mixer) - 1, static_cast<int>(control.controlId),
                                                   control.controlType, &v, &lo, &hi) != 0) {
      return kRouteFailed;
    }
    value = v;
    return kRouteOk;
  }
  int MixerSetValue(MixerHandle mixer, const MixerControlInfo& control, uint32_t value) override {
    // As in the other mixer methods, the test for handle 0 comes first and keeps the export from
    // being called without an open mixer.
    if (mixer == 0 || TheExports().mixerSetControl(static_cast<int>(mixer) - 1, static_cast<int>(control.controlId),
                                                   control.controlType, value) != 0) {
      return kRouteFailed;
    }
    return kRouteOk;
  }

 private:
  // Compares IDs exactly, case included, and passes over endpoints that can't be read. A negative
  // count skips the loop and ends in -1 as well.
  static int IndexOf(const std::wstring& id) {
    const Exports& e = TheExports();
    if (!e.loaded) return -1;
    const int count = e.endpointCount();
    for (int i = 0; i < count; ++i) {
      wchar_t candidate[128] = {};
      // Only the ID is needed, so no name buffer is passed.
      if (e.getEndpoint(i, candidate, 128, nullptr, 0) == 0 && id == candidate) return i;
    }
    return -1;
  }

  // The control of a type on a line; the virtual device's result (5: no such control).
  static int Control(MixerHandle mixer, const MixerLineInfo& line, uint32_t type, MixerControlInfo& control) {
    // Returns 1 and not 5, because MixerLineControls would take 5 for a missing control and report
    // an empty list as a success.
    if (mixer == 0) return 1;
    uint32_t value = 0;
    int32_t lo = 0, hi = 0;
    const int result = TheExports().mixerGetControl(static_cast<int>(mixer) - 1, static_cast<int>(line.lineId),
                                                    type, &value, &lo, &hi);
    if (result != 0) return result;
    // Only the range is kept; the current value is read separately through MixerGetValue. On
    // failure the caller's control stays untouched.
    control = MixerControlInfo{line.lineId, type, lo, hi};
    return 0;
  }
};

}  // namespace

std::unique_ptr<EndpointRoute> CreateVirtualEndpointRoute() { return std::make_unique<VirtualEndpointRoute>(); }

}  // namespace device
