// The device search over a route that keeps the path where it found the
// device (as the Win32 route does, whose listing is costly): while the device
// is there a search opens that path alone; when the open there fails or
// another device is there, every interface is listed and searched again, so a
// device plugged again or changed is found at the next search.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "panel/device/HidRegisters.h"

namespace {

constexpr uint16_t kVid = 0x1D6F, kPid = 0x72A4;

struct Interface {
  std::wstring path;
  uint16_t vendorId, productId;
};

// Interfaces by path with their IDs; a path not present does not open.
class KeepingRoute final : public device::HidRoute {
 public:
  std::vector<Interface> present;
  int lists = 0, opens = 0;

  int ListInterfaces(std::vector<std::wstring>& paths) override {
    ++lists;
    paths.clear();
    for (const Interface& i : present) paths.push_back(i.path);
    return device::kRouteOk;
  }
  int Open(const std::wstring& path, device::HidHandle& handle) override {
    ++opens;
    handle = nullptr;
    for (const Interface& i : present) {
      if (i.path != path) continue;
      handle = reinterpret_cast<device::HidHandle>(++lastHandle_);
      open_[handle] = i;
      return device::kRouteOk;
    }
    return device::kRouteNotFound;
  }
  int GetAttributes(device::HidHandle handle, device::HidAttributes& attributes) override {
    const auto i = open_.find(handle);
    if (i == open_.end()) return device::kRouteFailed;
    attributes.vendorId = i->second.vendorId;
    attributes.productId = i->second.productId;
    return device::kRouteOk;
  }
  int GetCaps(device::HidHandle, device::HidCaps&) override { return device::kRouteFailed; }
  int SetOutputReport(device::HidHandle, const uint8_t*, size_t) override { return device::kRouteFailed; }
  int GetInputReport(device::HidHandle, uint8_t*, size_t) override { return device::kRouteFailed; }
  void Close(device::HidHandle handle) override { open_.erase(handle); }
  std::wstring FoundPath(uint16_t vendorId, uint16_t productId) override {
    return vendorId == keptVendorId_ && productId == keptProductId_ ? kept_ : std::wstring();
  }
  void KeepFoundPath(uint16_t vendorId, uint16_t productId, const std::wstring& path) override {
    keptVendorId_ = vendorId;
    keptProductId_ = productId;
    kept_ = path;
  }

  // The path of an open handle ("" when it is not open).
  std::wstring PathOf(device::HidHandle handle) const {
    const auto i = open_.find(handle);
    return i == open_.end() ? std::wstring() : i->second.path;
  }
  size_t OpenHandles() const { return open_.size(); }

 private:
  uintptr_t lastHandle_ = 0;
  std::map<device::HidHandle, Interface> open_;
  std::wstring kept_;
  uint16_t keptVendorId_ = 0, keptProductId_ = 0;
};

const Interface kMouse = {L"\\\\?\\hid#mouse", 0x845E, 0x0001};
const Interface kAtA = {L"\\\\?\\hid#device#a", kVid, kPid};
const Interface kAtB = {L"\\\\?\\hid#device#b", kVid, kPid};
const Interface kOtherAtA = {L"\\\\?\\hid#device#a", kVid, 0x72A5};

TEST(HidSearch, KeptPathUntilTheDeviceIsNoLongerThere) {
  struct Case {
    const char* what;
    std::vector<Interface> after;  // the interfaces at the second search
    const wchar_t* found;          // its result's path ("" none)
    int lists, opens;              // what it did
    const wchar_t* kept;           // the path kept after it
  } const cases[] = {
      {"the device stays: its kept path is opened alone", {kMouse, kAtA}, kAtA.path.c_str(), 0, 1, kAtA.path.c_str()},
      {"the device gone: the kept path does not open, the list has no device, nothing is kept", {kMouse}, L"", 1, 2,
       L""},
      {"plugged again at another path: found there and kept", {kMouse, kAtB}, kAtB.path.c_str(), 1, 3,
       kAtB.path.c_str()},
      {"another device at the kept path: passed over and closed, the device found at its new path",
       {kOtherAtA, kAtB}, kAtB.path.c_str(), 1, 3, kAtB.path.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeepingRoute route;
    route.present = {kMouse, kAtA};
    device::HidHandle first = FindHidDevice(route, kVid, kPid);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(kAtA.path, route.PathOf(first));
    EXPECT_EQ(kAtA.path, route.FoundPath(kVid, kPid));
    route.Close(first);

    route.present = c.after;
    route.lists = route.opens = 0;
    device::HidHandle second = FindHidDevice(route, kVid, kPid);
    EXPECT_EQ(std::wstring(c.found), route.PathOf(second));
    EXPECT_EQ(c.lists, route.lists);
    EXPECT_EQ(c.opens, route.opens);
    EXPECT_EQ(std::wstring(c.kept), route.FoundPath(kVid, kPid));
    if (second != nullptr) route.Close(second);
    EXPECT_EQ(0u, route.OpenHandles()) << "a handle left open";
  }
}

// The kept path belongs to the IDs it was found for: a search for other IDs
// lists every interface.
TEST(HidSearch, KeptPathServesOnlyItsIds) {
  KeepingRoute route;
  route.present = {kMouse, kAtA, {L"\\\\?\\hid#other", kVid, 0x72A5}};
  device::HidHandle handle = FindHidDevice(route, kVid, kPid);
  ASSERT_NE(nullptr, handle);
  route.Close(handle);
  route.lists = 0;
  handle = FindHidDevice(route, kVid, 0x72A5);
  EXPECT_EQ(L"\\\\?\\hid#other", route.PathOf(handle));
  EXPECT_EQ(1, route.lists);
  route.Close(handle);
}

}  // namespace
