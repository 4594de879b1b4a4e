// The virtual side of the endpoint property route: the capture endpoints'
// property stores of VirtualDevice72xx.dll, looked up by their key names.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "panel/device/routes/EndpointPropertyRoute.h"
#include "panel/device/routes/VirtualDeviceLibrary.h"

namespace device {
namespace {

extern "C" {
typedef int(__cdecl* CountFn)(void);
typedef int(__cdecl* KeyFn)(int, wchar_t*, int);
typedef int(__cdecl* ReadFn)(int, const wchar_t*, uint32_t*, uint8_t*, uint32_t*);
typedef int(__cdecl* WriteFn)(int, const wchar_t*, uint32_t, const uint8_t*, uint32_t);
}

constexpr int kKeyChars = 260;

class VirtualEndpointPropertyRoute : public EndpointPropertyRoute {
 public:
  int ListCaptureEndpoints(std::vector<std::wstring>& endpoints) override {
    endpoints.clear();
    if (count_ == nullptr || key_ == nullptr) return kRouteFailed;
    const int n = count_();
    for (int i = 0; i < n; ++i) {
      wchar_t name[kKeyChars] = {};
      // The first key that can't be read ends the list, and the call still succeeds with the names
      // found so far. A count of zero or less gives an empty list.
      if (key_(i, name, kKeyChars) != 0) break;
      endpoints.emplace_back(name);
    }
    return kRouteOk;
  }

  int ReadText(const std::wstring& endpoint, const wchar_t* name, std::wstring& text) override {
    text.clear();
    const int index = IndexOf(endpoint);
    if (index < 0 || read_ == nullptr) return kRouteNotFound;
    uint32_t type = 0, size = 0;
    // This first read passes no buffer and only asks for type and size. Result 4 is the one answer
    // accepted here; a plain 0 also ends as not found.
    if (read_(index, name, &type, nullptr, &size) != 4 || type != REG_SZ) return kRouteNotFound;
    // The extra character keeps the buffer non-empty and zero-terminated when the size is 0 or the
    // stored text has no terminator.
    std::vector<uint8_t> data(size + sizeof(wchar_t));
    if (read_(index, name, &type, data.data(), &size) != 0) return kRouteNotFound;
    // The size is in bytes: 10 bytes make 5 characters, and an odd last byte is dropped.
    // Terminators counted in the size are stripped afterwards.
    text.assign(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return kRouteOk;
  }

  int WriteBinary(const std::wstring& endpoint, const wchar_t* name, const uint8_t* data, size_t size) override {
    const int index = IndexOf(endpoint);
    // An unknown endpoint is reported as not found, a refused write as failed.
    if (index < 0 || write_ == nullptr) return kRouteNotFound;
    return write_(index, name, REG_BINARY, data, static_cast<uint32_t>(size)) == 0 ? kRouteOk : kRouteFailed;
  }

 private:
  // Searches the keys again on each call, ignoring case, and passes over keys that can't be read.
  // Returns -1 when nothing matches.
  int IndexOf(const std::wstring& endpoint) {
    if (count_ == nullptr || key_ == nullptr) return -1;
    const int n = count_();
    for (int i = 0; i < n; ++i) {
      wchar_t name[kKeyChars] = {};
      if (key_(i, name, kKeyChars) == 0 && _wcsicmp(name, endpoint.c_str()) == 0) return i;
    }
    return -1;
  }

  const CountFn count_ = VirtualDeviceFunction<CountFn>("VDev_PropertyEndpointCount");
  const KeyFn key_ = VirtualDeviceFunction<KeyFn>("VDev_PropertyEndpointKey");
  const ReadFn read_ = VirtualDeviceFunction<ReadFn>("VDev_PropertyRead");
  const WriteFn write_ = VirtualDeviceFunction<WriteFn>("VDev_PropertyWrite");
};

}  // namespace

std::unique_ptr<EndpointPropertyRoute> CreateVirtualEndpointPropertyRoute() {
  return std::make_unique<VirtualEndpointPropertyRoute>();
}

}  // namespace device
