// Calder's device search (SetupAPI: every present device of every class, the
// first hardware ID matched against the shipped list) and its HID lookup
// against the device stand-in, whose audio face is the device the search finds
// and whose HID interface is the one the lookup opens.
//
// Suite Win32SecondDevice runs in a Wine session of its own
// (win32_routes_two_devices) that starts with two devices of the same IDs
// plugged: Wine starts a root device's driver only at its start.
#include <windows.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/device/DeviceLookup.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "tests/panel/device/routes/DriverModel.h"
#include "tests/support/TestFiles.h"

namespace {

// The first hardware ID of the stand-in's audio face, as the device spells it.
const wchar_t kAudioId[] = L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00";

// Polls Calder's HID lookup until the device's HID interface is found (or
// gone); false when that does not happen within timeoutMs.
bool WaitForHidDevice(bool present, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    device::HidHandle handle = FindHidDevice(0x1D6F, 0x72A4);
    CloseHidDevice(handle);
    if ((handle != nullptr) == present) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
}

class DeviceSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
    ASSERT_EQ(0, list_.LoadIdGroupFromConfig(testsupport::ProgramFolder() + L"AudioConfig.cfg", L"USB_VID_PID"));
  }

  int Search(std::wstring* found) {
    return FindPresentDevice(&g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, &list_, found);
  }

  // The present devices whose first hardware ID the search accepts, in
  // enumeration order.
  std::vector<device::PresentDevice> MatchingDevices() {
    std::vector<device::PresentDevice> present, matching;
    EXPECT_EQ(device::kRouteOk, device::Enum().ListPresentDevices(&g_guidAudioDeviceClass, true, present));
    const size_t length = wcslen(g_szDeviceIdCompareTemplate);
    for (const device::PresentDevice& d : present) {
      if (!d.hardwareIds.empty() && d.hardwareIds[0].size() == length && list_.MatchIdPattern(d.hardwareIds[0]) == 1) {
        matching.push_back(d);
      }
    }
    return matching;
  }

  CDeviceIdMgr list_;
};

// One device plugged: the search finds its audio face and hands back the ID
// as the device spells it (not the list's pattern, which has wildcards); the
// device's HID interface, whose first ID has the same length, is not taken.
using Win32DeviceSearch = DeviceSearchTest;

TEST_F(Win32DeviceSearch, FindsThePluggedDeviceInItsOwnSpelling) {
  const std::vector<device::PresentDevice> matching = MatchingDevices();
  ASSERT_EQ(1u, matching.size());
  EXPECT_EQ(kAudioId, matching[0].hardwareIds[0]);
  std::wstring found = L"untouched";
  ASSERT_EQ(1, Search(&found));
  EXPECT_EQ(kAudioId, found);
}

// The kernel object behind an open handle (\Device\...): tells two devices
// with the same IDs apart.
std::wstring ObjectName(HANDLE handle) {
  using QueryObject = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
  static const auto query =
      reinterpret_cast<QueryObject>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  std::vector<ULONG_PTR> buffer(512);
  ULONG length = 0;
  if (query == nullptr ||
      query(handle, static_cast<OBJECT_INFORMATION_CLASS>(1) /* ObjectNameInformation */, buffer.data(),
            static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR)), &length) != 0) {
    return std::wstring();
  }
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

// The objects behind the present HID interfaces with the device's IDs, in
// enumeration order.
std::vector<std::wstring> DeviceHidObjects() {
  std::vector<std::wstring> paths, objects;
  EXPECT_EQ(device::kRouteOk, device::Hid().ListInterfaces(paths));
  for (const std::wstring& path : paths) {
    device::HidHandle handle = nullptr;
    if (device::Hid().Open(path, handle) != device::kRouteOk) continue;
    device::HidAttributes attributes;
    if (device::Hid().GetAttributes(handle, attributes) == device::kRouteOk && attributes.vendorId == 0x1D6F &&
        attributes.productId == 0x72A4) {
      objects.push_back(ObjectName(handle));
    }
    device::Hid().Close(handle);
  }
  return objects;
}

class Win32SecondDevice : public DeviceSearchTest {
 protected:
  void SetUp() override {
    DeviceSearchTest::SetUp();
    ASSERT_TRUE(WaitForHidDevice(true, 60000)) << "the stand-in's HID interface is not present";
  }
};

// Two devices with the same IDs: the search takes the first present device
// in enumeration order, the HID lookup the first HID interface in
// enumeration order, and that one is driven.
TEST_F(Win32SecondDevice, TheFirstOfTwoDevicesWithTheSameIdsIsFound) {
  const std::vector<device::PresentDevice> matching = MatchingDevices();
  ASSERT_EQ(2u, matching.size()) << "win32_routes_two_devices plugs two devices before this suite";
  EXPECT_EQ(kAudioId, matching[0].hardwareIds[0]);
  EXPECT_EQ(kAudioId, matching[1].hardwareIds[0]);
  EXPECT_NE(matching[0].instanceId, matching[1].instanceId);
  std::wstring found;
  ASSERT_EQ(1, Search(&found));
  EXPECT_EQ(kAudioId, found);

  const std::vector<std::wstring> objects = DeviceHidObjects();
  ASSERT_EQ(2u, objects.size());
  ASSERT_FALSE(objects[0].empty());
  EXPECT_NE(objects[0], objects[1]);
  device::HidHandle handle = FindHidDevice(0x1D6F, 0x72A4);
  ASSERT_NE(nullptr, handle);
  EXPECT_EQ(objects[0], ObjectName(handle));
  EXPECT_EQ(0, HidWriteRegister(handle, 0x230, 0x5A));
  uint8_t value = 0;
  EXPECT_EQ(0, HidReadRegister(handle, 0x230, value));
  EXPECT_EQ(0x5A, value);
  CloseHidDevice(handle);
}

// Unplugged, neither device is found: the search gives 0 and leaves the ID
// as it was, the HID lookup finds nothing (the bus's unplug returns when Wine
// has removed both devices' faces; should an interface stay, that half is
// skipped). Then both devices are plugged again, as the suite began, so that
// it runs again in the same Wine session.
TEST_F(Win32SecondDevice, UnpluggedNoDeviceIsFound) {
  ASSERT_EQ(0, drivertest::RunRootDevice(L"unplug"));
  std::wstring found = L"untouched";
  EXPECT_EQ(0, Search(&found));
  EXPECT_EQ(L"untouched", found);
  EXPECT_TRUE(MatchingDevices().empty());
  const bool gone = WaitForHidDevice(false, 60000);
  const size_t kept = gone ? 0 : DeviceHidObjects().size();

  const std::wstring plug = std::wstring(L"plug \"") + CALDER_DRIVERS_DIR + L"\"";
  for (int device = 0; device < 2; ++device) ASSERT_EQ(0, drivertest::RunRootDevice(plug));
  const DWORD start = GetTickCount();
  while (DeviceHidObjects().size() < 2 && GetTickCount() - start < 60000) Sleep(50);
  ASSERT_EQ(2u, DeviceHidObjects().size()) << "the two devices plugged again";
  ASSERT_EQ(2u, MatchingDevices().size());
  if (!gone) {
    GTEST_SKIP() << "Wine's driver host kept " << kept << " of the two HID interfaces after their devices were removed";
  }
}

}  // namespace
