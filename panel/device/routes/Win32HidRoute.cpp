// The HID class route over SetupAPI and the HID class functions.
#include <windows.h>

// The HID class headers of some SDKs lack C++ linkage guards.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}
#include <winioctl.h>
#include <hidclass.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "panel/device/routes/Win32Routes.h"

namespace device {
namespace {

bool IsOpen(HidHandle handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Each call of the HID class functions is a round trip to the driver, and a
// listing of the interfaces many more: what cannot change is asked once. The
// attributes and capabilities of the interface at a path are kept for the
// handles opened on it until an open of that path fails or a report on one of
// them fails (the device may have gone); the path where the device was found
// is kept until a search finds it elsewhere or not at all.
class Win32HidRoute : public HidRoute {
 public:
  Win32HidRoute() : enumRoute_(CreateWin32EnumRoute()) {}
  ~Win32HidRoute() override {
    for (HANDLE event : events_) CloseHandle(event);
  }
  Win32HidRoute(const Win32HidRoute&) = delete;
  Win32HidRoute& operator=(const Win32HidRoute&) = delete;

  int ListInterfaces(std::vector<std::wstring>& paths) override {
    GUID hidClass{};
    HidD_GetHidGuid(&hidClass);
    return enumRoute_->ListInterfaces(hidClass, paths);
  }

  int Open(const std::wstring& path, HidHandle& handle) override {
    handle = nullptr;
    if (path.empty()) return kRouteNotFound;
    HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (opened == INVALID_HANDLE_VALUE || opened == nullptr) {
      std::lock_guard<std::mutex> lock(lock_);
      kept_.erase(path);
      return kRouteNotFound;
    }
    handle = opened;
    std::lock_guard<std::mutex> lock(lock_);
    paths_[handle] = path;
    return kRouteOk;
  }

  int GetAttributes(HidHandle handle, HidAttributes& attributes) override {
    if (!IsOpen(handle)) return kRouteFailed;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (const Kept* kept = KeptFor(handle); kept != nullptr && kept->haveAttributes) {
        attributes = kept->attributes;
        return kRouteOk;
      }
    }
    HIDD_ATTRIBUTES raw{};
    raw.Size = sizeof raw;
    if (!HidD_GetAttributes(handle, &raw)) return kRouteFailed;
    attributes.vendorId = raw.VendorID;
    attributes.productId = raw.ProductID;
    attributes.versionNumber = raw.VersionNumber;
    std::lock_guard<std::mutex> lock(lock_);
    if (Kept* kept = KeepFor(handle)) {
      kept->attributes = attributes;
      kept->haveAttributes = true;
    }
    return kRouteOk;
  }

  int GetCaps(HidHandle handle, HidCaps& caps) override {
    if (!IsOpen(handle)) return kRouteFailed;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (const Kept* kept = KeptFor(handle); kept != nullptr && kept->haveCaps) {
        caps = kept->caps;
        return kRouteOk;
      }
    }
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(handle, &preparsed) || preparsed == nullptr) return kRouteFailed;
    HIDP_CAPS raw{};
    const NTSTATUS status = HidP_GetCaps(preparsed, &raw);
    HidD_FreePreparsedData(preparsed);
    if (status != HIDP_STATUS_SUCCESS) return kRouteFailed;
    caps.usage = raw.Usage;
    caps.usagePage = raw.UsagePage;
    caps.inputReportByteLength = raw.InputReportByteLength;
    caps.outputReportByteLength = raw.OutputReportByteLength;
    caps.featureReportByteLength = raw.FeatureReportByteLength;
    std::lock_guard<std::mutex> lock(lock_);
    if (Kept* kept = KeepFor(handle)) {
      kept->caps = caps;
      kept->haveCaps = true;
    }
    return kRouteOk;
  }

  int SetOutputReport(HidHandle handle, const uint8_t* report, size_t length) override {
    if (!IsOpen(handle) || report == nullptr || length == 0 || length > MAXDWORD) {
      return kRouteFailed;
    }
    // The class function takes a writable buffer; hand it a copy.
    std::vector<uint8_t> buffer(report, report + length);
    if (!HidD_SetOutputReport(handle, buffer.data(), static_cast<ULONG>(buffer.size()))) {
      Forget(handle);
      return kRouteFailed;
    }
    return kRouteOk;
  }

  // HidD_GetInputReport's own request, sent here so that the length of the
  // answer can be checked: a device that answers fewer bytes than the report
  // holds has not delivered it (the zero-filled rest would be taken for its
  // content). Hosts count the answer with or without the report ID byte.
  int GetInputReport(HidHandle handle, uint8_t* report, size_t length) override {
    if (!IsOpen(handle) || report == nullptr || length == 0 || length > MAXDWORD) {
      return kRouteFailed;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = TakeEvent();
    if (overlapped.hEvent == nullptr) return kRouteFailed;
    DWORD received = 0;
    BOOL done = DeviceIoControl(handle, IOCTL_HID_GET_INPUT_REPORT, nullptr, 0, report,
                                static_cast<DWORD>(length), &received, &overlapped);
    if (!done && GetLastError() == ERROR_IO_PENDING) {
      done = GetOverlappedResult(handle, &overlapped, &received, TRUE);
    }
    // The request has ended either way: nothing signals the event any more.
    GiveBackEvent(overlapped.hEvent);
    if (!done || received + 1 < length) {
      Forget(handle);
      return kRouteFailed;
    }
    return kRouteOk;
  }

  void Close(HidHandle handle) override {
    if (!IsOpen(handle)) return;
    {
      std::lock_guard<std::mutex> lock(lock_);
      paths_.erase(handle);
    }
    CloseHandle(handle);
  }

  std::wstring FoundPath(uint16_t vendorId, uint16_t productId) override {
    std::lock_guard<std::mutex> lock(lock_);
    return vendorId == foundVendorId_ && productId == foundProductId_ ? foundPath_ : std::wstring();
  }

  void KeepFoundPath(uint16_t vendorId, uint16_t productId, const std::wstring& path) override {
    std::lock_guard<std::mutex> lock(lock_);
    foundVendorId_ = vendorId;
    foundProductId_ = productId;
    foundPath_ = path;
  }

 private:
  struct Kept {
    bool haveAttributes = false, haveCaps = false;
    HidAttributes attributes;
    HidCaps caps;
  };

  // What is kept for the path the handle was opened on (lock_ held); null
  // for a handle this route did not open.
  const Kept* KeptFor(HidHandle handle) const {
    const auto path = paths_.find(handle);
    if (path == paths_.end()) return nullptr;
    const auto kept = kept_.find(path->second);
    return kept == kept_.end() ? nullptr : &kept->second;
  }
  Kept* KeepFor(HidHandle handle) {
    const auto path = paths_.find(handle);
    return path == paths_.end() ? nullptr : &kept_[path->second];
  }

  // An event for one overlapped request, made once and used again: making
  // and closing one for every report costs two requests to the system (each
  // a trip to the wineserver under Wine). The request resets the event when
  // it starts. Threads that fetch at once each take an event of their own.
  HANDLE TakeEvent() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (!events_.empty()) {
        const HANDLE event = events_.back();
        events_.pop_back();
        return event;
      }
    }
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  void GiveBackEvent(HANDLE event) {
    std::lock_guard<std::mutex> lock(lock_);
    events_.push_back(event);
  }

  // A report on the handle failed: what is kept for its path is asked again.
  void Forget(HidHandle handle) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto path = paths_.find(handle);
    if (path != paths_.end()) kept_.erase(path->second);
  }

  std::unique_ptr<EnumRoute> enumRoute_;
  std::mutex lock_;  // guards what is kept below: several threads use the route
  std::map<HidHandle, std::wstring> paths_;  // the open handles' paths
  std::map<std::wstring, Kept> kept_;
  uint16_t foundVendorId_ = 0, foundProductId_ = 0;
  std::wstring foundPath_;
  std::vector<HANDLE> events_;  // free events for the input reports' requests
};

}  // namespace

std::unique_ptr<HidRoute> CreateWin32HidRoute() { return std::make_unique<Win32HidRoute>(); }

}  // namespace device
