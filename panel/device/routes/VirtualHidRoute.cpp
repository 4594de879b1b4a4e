// The virtual-device side of the HID route: the HID interfaces of
// VirtualDevice72xx.dll (the virtual device's own and the decoys'), opened by
// path, with attributes, capabilities and output and input reports.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "panel/device/routes/VirtualDeviceLibrary.h"
#include "panel/device/routes/VirtualRoutes.h"

namespace device {
namespace {

using CountFn = int(__cdecl*)(void);
using PathFn = int(__cdecl*)(int index, wchar_t* path, int chars);
using OpenFn = int(__cdecl*)(const wchar_t* path, uint32_t* handle);
using CloseFn = int(__cdecl*)(uint32_t handle);
using AttributesFn = int(__cdecl*)(uint32_t handle, uint16_t* vid, uint16_t* pid, uint16_t* version);
using CapsFn = int(__cdecl*)(uint32_t handle, uint16_t* usage, uint16_t* usagePage, uint16_t* inputLength,
                             uint16_t* outputLength, uint16_t* featureLength);
using SetOutputFn = int(__cdecl*)(uint32_t handle, const uint8_t* report, uint32_t length);
using GetInputFn = int(__cdecl*)(uint32_t handle, uint8_t* report, uint32_t length);

// Size in characters, not bytes, as the library's path function takes it.
constexpr int kPathChars = 520;

// Undoes the widening in Open: the handle is the library's token in pointer form and must not be
// dereferenced.
uint32_t Token(HidHandle handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

class VirtualHidRoute final : public HidRoute {
 public:
  // Resolves the eight exports once per route object. A missing one stays null and disables only
  // the methods that need it.
  VirtualHidRoute()
      : count_(VirtualDeviceFunction<CountFn>("VDev_HidInterfaceCount")),
        path_(VirtualDeviceFunction<PathFn>("VDev_HidInterfacePath")),
        open_(VirtualDeviceFunction<OpenFn>("VDev_HidOpen")),
        close_(VirtualDeviceFunction<CloseFn>("VDev_HidClose")),
        attributes_(VirtualDeviceFunction<AttributesFn>("VDev_HidGetAttributes")),
        caps_(VirtualDeviceFunction<CapsFn>("VDev_HidGetCaps")),
        setOutput_(VirtualDeviceFunction<SetOutputFn>("VDev_HidSetOutputReport")),
        getInput_(VirtualDeviceFunction<GetInputFn>("VDev_HidGetInputReport")) {}

  int ListInterfaces(std::vector<std::wstring>& paths) override {
    paths.clear();
    if (!count_ || !path_) return kRouteFailed;
    const int count = count_();
    // A negative count is an error, while 0 is a valid answer that gives an empty list.
    if (count < 0) return kRouteFailed;
    for (int i = 0; i < count; ++i) {
      wchar_t path[kPathChars] = {};
      // A path that can't be read is skipped and the others are kept.
      if (path_(i, path, kPathChars) == 0) paths.emplace_back(path);
    }
    return kRouteOk;
  }

  int Open(const std::wstring& path, HidHandle& handle) override {
    handle = nullptr;
    uint32_t token = 0;
    // Zero can't serve as a token, because it would become a null handle and the other methods
    // treat that as not open. The handle stays null on each failure.
    if (!open_ || open_(path.c_str(), &token) != 0 || token == 0) return kRouteNotFound;
    handle = reinterpret_cast<HidHandle>(static_cast<uintptr_t>(token));
    return kRouteOk;
  }

  int GetAttributes(HidHandle handle, HidAttributes& attributes) override {
    uint16_t vid = 0, pid = 0, version = 0;
    // The order matters: the export and the handle are tested before the call. The values go into
    // locals first, so the caller's structure is changed only after a success.
    if (!attributes_ || !handle || attributes_(Token(handle), &vid, &pid, &version) != 0) return kRouteFailed;
    attributes.vendorId = vid;
    attributes.productId = pid;
    attributes.versionNumber = version;
    return kRouteOk;
  }

  int GetCaps(HidHandle handle, HidCaps& caps) override {
    uint16_t usage = 0, page = 0, in = 0, out = 0, feature = 0;
    // The library returns usage before usage page and the lengths as input, output, feature; the
    // locals must keep that order, since all five have the same type and a swap would still
    // compile.
    if (!caps_ || !handle || caps_(Token(handle), &usage, &page, &in, &out, &feature) != 0) return kRouteFailed;
    caps.usage = usage;
    caps.usagePage = page;
    caps.inputReportByteLength = in;
    caps.outputReportByteLength = out;
    caps.featureReportByteLength = feature;
    return kRouteOk;
  }

  int SetOutputReport(HidHandle handle, const uint8_t* report, size_t length) override {
    // Lengths above 65535 are refused before the cast to 32 bits, so the cast can't cut off a
    // larger size. A length of 0 is passed on and left to the library.
    if (!setOutput_ || !handle || !report || length > 0xFFFF) return kRouteFailed;
    return setOutput_(Token(handle), report, static_cast<uint32_t>(length)) == 0 ? kRouteOk : kRouteFailed;
  }

  int GetInputReport(HidHandle handle, uint8_t* report, size_t length) override {
    // The same limits as for output reports, but here the library writes into report, so the
    // buffer must hold at least length bytes.
    if (!getInput_ || !handle || !report || length > 0xFFFF) return kRouteFailed;
    return getInput_(Token(handle), report, static_cast<uint32_t>(length)) == 0 ? kRouteOk : kRouteFailed;
  }

  void Close(HidHandle handle) override {
    // A null handle is ignored, so closing after a failed Open does no harm. The result of the
    // call is dropped.
    if (handle && close_) close_(Token(handle));
  }

 private:
  CountFn count_;
  PathFn path_;
  OpenFn open_;
  CloseFn close_;
  AttributesFn attributes_;
  CapsFn caps_;
  SetOutputFn setOutput_;
  GetInputFn getInput_;
};

}  // namespace

std::unique_ptr<HidRoute> CreateVirtualHidRoute() { return std::make_unique<VirtualHidRoute>(); }

}  // namespace device
