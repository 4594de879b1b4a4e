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
// capabilities of an open handle are kept until it is closed or a report on
// it fails (the device may have gone); the path where the device was found is
// kept until a search finds it elsewhere or not at all.
class Win32HidRoute : public HidRoute {
 public:
  Win32HidRoute() : enumRoute_(CreateWin32EnumRoute()) {}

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
    if (opened == INVALID_HANDLE_VALUE || opened == nullptr) return kRouteNotFound;
    handle = opened;
    return kRouteOk;
  }

  int GetAttributes(HidHandle handle, HidAttributes& attributes) override {
    if (!IsOpen(handle)) return kRouteFailed;
    HIDD_ATTRIBUTES raw{};
    raw.Size = sizeof raw;
    if (!HidD_GetAttributes(handle, &raw)) return kRouteFailed;
    attributes.vendorId = raw.VendorID;
    attributes.productId = raw.ProductID;
    attributes.versionNumber = raw.VersionNumber;
    return kRouteOk;
  }

  int GetCaps(HidHandle handle, HidCaps& caps) override {
    if (!IsOpen(handle)) return kRouteFailed;
    {
      std::lock_guard<std::mutex> lock(lock_);
      const auto kept = caps_.find(handle);
      if (kept != caps_.end()) {
        caps = kept->second;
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
    caps_[handle] = caps;
    return kRouteOk;
  }

  int SetOutputReport(HidHandle handle, const uint8_t* report, size_t length) override {
    if (!IsOpen(handle) || report == nullptr || length == 0 || length > MAXDWORD) {
      return kRouteFailed;
    }
    // The class function takes a writable buffer; hand it a copy.
    std::vector<uint8_t> buffer(report, report + length);
    if (!HidD_SetOutputReport(handle, buffer.data(), static_cast<ULONG>(buffer.size()))) {
      ForgetCaps(handle);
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
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) return kRouteFailed;
    DWORD received = 0;
    BOOL done = DeviceIoControl(handle, IOCTL_HID_GET_INPUT_REPORT, nullptr, 0, report,
                                static_cast<DWORD>(length), &received, &overlapped);
    if (!done && GetLastError() == ERROR_IO_PENDING) {
      done = GetOverlappedResult(handle, &overlapped, &received, TRUE);
    }
    CloseHandle(overlapped.hEvent);
    if (!done || received + 1 < length) {
      ForgetCaps(handle);
      return kRouteFailed;
    }
    return kRouteOk;
  }

  void Close(HidHandle handle) override {
    if (!IsOpen(handle)) return;
    ForgetCaps(handle);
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
  void ForgetCaps(HidHandle handle) {
    std::lock_guard<std::mutex> lock(lock_);
    caps_.erase(handle);
  }

  std::unique_ptr<EnumRoute> enumRoute_;
  std::mutex lock_;  // guards what is kept below: several threads use the route
  std::map<HidHandle, HidCaps> caps_;
  uint16_t foundVendorId_ = 0, foundProductId_ = 0;
  std::wstring foundPath_;
};

}  // namespace

std::unique_ptr<HidRoute> CreateWin32HidRoute() { return std::make_unique<Win32HidRoute>(); }

}  // namespace device
