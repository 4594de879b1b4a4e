// The device search: a small enumeration of our own for the rules, then the
// process's own enumeration route against the virtual 72xx device.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "config/DeviceIdMgr.h"
#include "panel/device/DeviceLookup.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "tests/deviceid/DeviceIdTestSupport.h"
#include "tests/support/VirtualDeviceControl.h"

namespace {

// The device search of this program runs against the virtual device.
const bool kVirtualDevice = SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1") != FALSE;

// Hands out the devices a test has added and records what was asked for. Tests set the result to
// make the listing fail; ListInterfaces succeeds with no paths.
class FakeEnumRoute : public device::EnumRoute {
 public:
  int ListPresentDevices(const GUID* setupClass, bool allClasses,
                         std::vector<device::PresentDevice>& devices) override {
    askedClass = setupClass;
    askedAllClasses = allClasses;
    // Filled even when the result is a failure, so a search that ignored the result would find the
    // device and NoDeviceListMeansNotFound would fail.
    devices = present;
    return result;
  }
  int ListInterfaces(const GUID&, std::vector<std::wstring>& paths) override {
    paths.clear();
    return device::kRouteOk;
  }

  void Add(std::vector<std::wstring> hardwareIds) {
    device::PresentDevice d;
    d.hardwareIds = std::move(hardwareIds);
    present.push_back(d);
  }

  std::vector<device::PresentDevice> present;
  int result = device::kRouteOk;
  const GUID* askedClass = nullptr;
  bool askedAllClasses = false;
};

const std::wstring kTemplate = g_szDeviceIdCompareTemplate;
const std::wstring kLowerTemplate = L"usb\\vid_1d6f&pid_72xx&rev_0100&mi_00";

struct SearchCase {
  const char* what;
  std::vector<std::vector<std::wstring>> devices;  // hardware IDs of each present device
  std::wstring pattern;                            // the one accepted pattern; empty: no list
  int result;
  std::wstring found;
};

TEST(FindPresentDevice, SearchRules) {
  const std::wstring a4 = L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00";
  const std::wstring b0 = L"USB\\VID_1D6F&PID_72B0&REV_0100&MI_00";
  // The search takes the first hardware ID of each device. In the third case the matching a4 comes
  // second, and the other device's first ID is one character too long, so nothing is found. In the
  // fourth, b0 wins over a4 by its place in the list. The ID is returned in the device's own
  // spelling.
  const SearchCase cases[] = {
      {"lower-case ID matches the pattern", {{kLowerTemplate, L"USB\\X"}}, kTemplate, 1, kLowerTemplate},
      {"and the pattern stored in lower case", {{kLowerTemplate}}, kLowerTemplate, 1, kLowerTemplate},
      {"only the first hardware ID counts",
       {{L"USB\\VID_1D6F&PID_72A4&REV_0100", a4}, {L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_000"}},
       kTemplate, 0, L""},
      {"the first of two matching devices", {{L"HID\\VID_845E&PID_0001"}, {}, {b0}, {a4}}, kTemplate, 1, b0},
      {"a device without hardware IDs is passed over", {{}, {a4}}, kTemplate, 1, a4},
      {"empty list", {{a4}}, L"", 0, L""},
      {"no device present", {}, kTemplate, 0, L""},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEnumRoute route;
    for (const auto& ids : c.devices) route.Add(ids);
    CDeviceIdMgr list;
    // The signature is a dummy: it goes straight into the map, past the decoding, and the search
    // accepts the pattern without checking it again.
    if (!c.pattern.empty()) list.m_mapIds.emplace(c.pattern, L"sig");
    std::wstring found = L"untouched";
    EXPECT_EQ(c.result, FindPresentDevice(route, &g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, &list,
                                          &found));
    EXPECT_EQ(c.result == 1 ? c.found : L"untouched", found);
    EXPECT_EQ(&g_guidAudioDeviceClass, route.askedClass);
    EXPECT_TRUE(route.askedAllClasses) << "every present device of every class";
  }
}

TEST(FindPresentDevice, NoDeviceListMeansNotFound) {
  FakeEnumRoute route;
  route.Add({kTemplate});
  route.result = device::kRouteFailed;
  CDeviceIdMgr list;
  list.m_mapIds.emplace(kTemplate, L"sig");
  std::wstring found = L"untouched";
  EXPECT_EQ(0, FindPresentDevice(route, &g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, &list, &found));
  EXPECT_EQ(L"untouched", found);
}

TEST(FindPresentDevice, WithoutOutputOrList) {
  FakeEnumRoute route;
  route.Add({kTemplate});
  CDeviceIdMgr list;
  list.m_mapIds.emplace(kTemplate, L"sig");
  // The output is optional. Without a list nothing can be accepted, so the next call returns 0
  // although the same device is present.
  EXPECT_EQ(1, FindPresentDevice(route, &g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, &list, nullptr));
  EXPECT_EQ(0, FindPresentDevice(route, &g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, nullptr, nullptr));
}

// The list the control panel searches with: [USB_VID_PID] of the shipped
// configuration in the program folder.
void LoadShippedUsbList(CDeviceIdMgr& list) {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring path(exe);
  path.resize(path.rfind(L'\\') + 1);
  ASSERT_EQ(0, list.LoadIdGroupFromConfig(path + L"..\\out\\AudioConfig.cfg", L"USB_VID_PID"));
}

class VirtualDeviceSearch : public testing::Test {
 protected:
  void SetUp() override {
    // The variable is set while the constants of this program are initialised, before the tests
    // run; this confirms that the process did choose the virtual device.
    ASSERT_TRUE(kVirtualDevice && device::UsingVirtualDevice()) << "CALDER_VIRTUAL_DEVICE is not 1";
    ASSERT_TRUE(vdev_.Loaded()) << "VirtualDevice72xx.dll not found beside the programs";
    // The tests reach the virtual device through one shared control object, so its state is reset
    // both before and after each test.
    ASSERT_EQ(0, vdev_.Reset());
    LoadShippedUsbList(list_);
  }

  int Search(std::wstring* found) {
    return FindPresentDevice(&g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, &list_, found);
  }

  void TearDown() override { vdev_.Reset(); }

  testsupport::VirtualDeviceControl& vdev_ = testsupport::VirtualDeviceControl::Get();
  CDeviceIdMgr list_;
};

TEST_F(VirtualDeviceSearch, FindsTheDeviceBehindItsDecoys) {
  std::wstring found;
  ASSERT_EQ(1, Search(&found));
  EXPECT_EQ(L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00", found);

  // With a null first ID the device keeps its usual spelling for the numbers given. The same list
  // accepts 72A4 and 72B3, which differ in the last two digits of the product.
  ASSERT_EQ(0, vdev_.SetIdentity(0x1D6F, 0x72B3, nullptr));
  ASSERT_EQ(1, Search(&found));
  EXPECT_EQ(L"USB\\VID_1D6F&PID_72B3&REV_0100&MI_00", found) << "another product of the family";
}

struct AbsentCase {
  const char* what;
  unsigned short pid;
  const wchar_t* firstId;  // null: the device's usual spelling
  bool unplugged;
};

TEST_F(VirtualDeviceSearch, DecoysAloneAreNotTheDevice) {
  // Apart from the unplugged device, each case breaks one part of the match: 7301 lies outside
  // 72xx, REV_0200 differs from REV_0100, and an ID without the REV part is shorter.
  const AbsentCase cases[] = {
      {"device unplugged", 0x72A4, nullptr, true},
      {"product outside the family", 0x7301, nullptr, false},
      {"other revision of a family member", 0x72B3, L"USB\\VID_1D6F&PID_72B3&REV_0200&MI_00", false},
      {"first hardware ID of another length", 0x72A4, L"USB\\VID_1D6F&PID_72A4&MI_00", false},
  };
  for (const AbsentCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the unplugging and the identity of the case before, which could otherwise give the
    // expected 0 for the wrong reason.
    ASSERT_EQ(0, vdev_.Reset());
    ASSERT_EQ(0, vdev_.SetIdentity(0x1D6F, c.pid, c.firstId));
    if (c.unplugged) {
      ASSERT_EQ(0, vdev_.Unplug());
    }
    std::wstring found = L"untouched";
    EXPECT_EQ(0, Search(&found));
    EXPECT_EQ(L"untouched", found);
  }
}

TEST_F(VirtualDeviceSearch, DeviceListThatCannotBeObtainedIsNotFound) {
  // One failure is armed, so the first search uses it up and the last one succeeds: a failed
  // listing is not remembered.
  ASSERT_EQ(0, vdev_.FailNext("Enum.ListPresentDevices", 1));
  std::wstring found = L"untouched";
  EXPECT_EQ(0, Search(&found));
  EXPECT_EQ(L"untouched", found);
  EXPECT_EQ(1, Search(&found)) << "the next search lists the devices again";
}

}  // namespace
