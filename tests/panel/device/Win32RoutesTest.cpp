// The production routes on a machine without the device (Wine, or Windows
// with nothing plugged in): they list what the system has, find nothing of
// ours and give their not-found codes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/device/routes/Win32Routes.h"

namespace {

// KSCATEGORY_AUDIO: the interface class of audio devices.
constexpr GUID kAudioInterfaceClass = {
    0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// The same number as in the VID_1D6F text below; the two must change together.
constexpr uint16_t kOurVendor = 0x1D6F;

// Compares in upper case because the spelling varies: a path with vid_1d6f, as in the HID test
// below, must match too.
bool MentionsOurVendor(const std::wstring& text) {
  std::wstring upper = text;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  return upper.find(L"VID_1D6F") != std::wstring::npos;
}

TEST(Win32Routes, ControlDeviceOfAnAbsentDriverDoesNotOpen) {
  auto route = device::CreateWin32ControlRoute();
  for (const wchar_t* path : {L"\\\\.\\Class#KestinLink&1D6F&72A4", L""}) {
    SCOPED_TRACE(testing::Message() << "path \"" << std::string(path, path + wcslen(path))
                                    << "\"");
    // A non-null start value, so that the null check after the call proves that a failed Open
    // clears the handle itself.
    device::ControlHandle handle = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_EQ(device::kRouteNotFound, route->Open(path, handle));
    EXPECT_EQ(nullptr, handle);
  }
  uint32_t value = 0;
  // 77 is a marker: reading 0 afterwards shows that a failed IoControl still writes the count.
  uint32_t returned = 77;
  EXPECT_EQ(device::kRouteFailed,
            route->IoControl(nullptr, 0x8232008, &value, sizeof value, nullptr, 0, &returned));
  EXPECT_EQ(0u, returned);
  // Nothing is checked here; closing a null handle only has to return.
  route->Close(nullptr);
}

TEST(Win32Routes, EnumerationFindsNoDeviceOfOurs) {
  auto route = device::CreateWin32EnumRoute();

  std::vector<std::wstring> audio{L"stale"};
  ASSERT_EQ(device::kRouteOk, route->ListInterfaces(kAudioInterfaceClass, audio));
  for (const std::wstring& path : audio) EXPECT_FALSE(MentionsOurVendor(path));

  std::vector<device::PresentDevice> devices;
  ASSERT_EQ(device::kRouteOk, route->ListPresentDevices(nullptr, true, devices));
  // Recorded in the test report and not checked, since the number depends on the machine.
  RecordProperty("present_devices", static_cast<int>(devices.size()));
  for (const device::PresentDevice& d : devices) {
    for (const std::wstring& id : d.hardwareIds) {
      EXPECT_FALSE(id.empty());
      EXPECT_FALSE(MentionsOurVendor(id));
    }
  }

  // Without the all-classes flag a class is required.
  EXPECT_EQ(device::kRouteFailed, route->ListPresentDevices(nullptr, false, devices));
  // The list still held the devices of the earlier call, if there were any, so a failed call has
  // to clear it and not just return its code.
  EXPECT_TRUE(devices.empty());
}

TEST(Win32Routes, HidInterfacesOpenButNoneIsOurs) {
  auto route = device::CreateWin32HidRoute();
  std::vector<std::wstring> paths;
  ASSERT_EQ(device::kRouteOk, route->ListInterfaces(paths));
  RecordProperty("hid_interfaces", static_cast<int>(paths.size()));
  // Wine lists its own virtual mouse and keyboard here; they must be passed over.
  for (const std::wstring& path : paths) {
    device::HidHandle handle = nullptr;
    // An interface that refuses to open is no failure: Windows, for one, keeps mice and keyboards
    // to itself. Only those that open are asked for their vendor.
    if (route->Open(path, handle) != device::kRouteOk) continue;
    device::HidAttributes attributes;
    if (route->GetAttributes(handle, attributes) == device::kRouteOk) {
      EXPECT_NE(kOurVendor, attributes.vendorId);
    }
    device::HidCaps caps;
    // The result is left unchecked, as a foreign device may answer either way.
    route->GetCaps(handle, caps);
    route->Close(handle);
  }

  // Again a marker that Open has to replace with null when the path does not exist.
  device::HidHandle handle = reinterpret_cast<HANDLE>(0x1234);
  EXPECT_EQ(device::kRouteNotFound,
            route->Open(L"\\\\?\\hid#vid_1d6f&pid_72a4#0#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                        handle));
  EXPECT_EQ(nullptr, handle);

  const uint8_t report[5] = {};
  uint8_t input[5] = {};
  device::HidAttributes attributes;
  device::HidCaps caps;
  // With a null handle the four calls give kRouteFailed; kRouteNotFound is expected only from
  // Open, where a device is looked for.
  EXPECT_EQ(device::kRouteFailed, route->GetAttributes(nullptr, attributes));
  EXPECT_EQ(device::kRouteFailed, route->GetCaps(nullptr, caps));
  EXPECT_EQ(device::kRouteFailed, route->SetOutputReport(nullptr, report, sizeof report));
  EXPECT_EQ(device::kRouteFailed, route->GetInputReport(nullptr, input, sizeof input));
  route->Close(nullptr);
}

TEST(Win32Routes, NotificationNeedsAWindowAndEndsCleanly) {
  auto route = device::CreateWin32NotifyRoute();
  device::NotifyHandle handle = reinterpret_cast<HDEVNOTIFY>(0x1234);
  EXPECT_EQ(device::kRouteFailed, route->Register(nullptr, handle));
  EXPECT_EQ(nullptr, handle);

  // A message-only window of the predefined STATIC class: it needs no class registration and never
  // appears on screen, yet gives Register a real window handle.
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(device::kRouteOk, route->Register(window, handle));
  EXPECT_NE(nullptr, handle);
  // The registration ends while its window still exists, so the order with DestroyWindow matters.
  // The null call after it only has to return.
  route->Unregister(handle);
  route->Unregister(nullptr);
  DestroyWindow(window);
}

}  // namespace
