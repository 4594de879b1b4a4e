// The device search: a small enumeration of our own for the rules, then the
// process's own enumeration route against the virtual 72xx device.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "config/DeviceIdMgr.h"
#include "panel/device/DeviceLookup.h"
#include "panel/device/DeviceRoutes.h"
#include "tests/deviceid/DeviceIdTestSupport.h"

namespace {

// The device search of this program runs against the virtual device.
const bool kVirtualDevice = SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1") != FALSE;

class FakeEnumRoute : public device::EnumRoute {
 public:
  int ListPresentDevices(const GUID* setupClass, bool allClasses,
                         std::vector<device::PresentDevice>& devices) override {
    askedClass = setupClass;
    askedAllClasses = allClasses;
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
  EXPECT_EQ(1, FindPresentDevice(route, &g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, &list, nullptr));
  EXPECT_EQ(0, FindPresentDevice(route, &g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, nullptr, nullptr));
}

}  // namespace
