// Device properties and state changes over the device-setup interface, on a
// root device of our own that lives only as long as its device list.
#include <gtest/gtest.h>

#include <windows.h>
#include <setupapi.h>

#include <cstdlib>
#include <string>

#include "config/DeviceSetup.h"

namespace {

// The "System" setup class.
const GUID kSystemClass = {0x4D36E97D, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

class TestDevice : public testing::Test {
 protected:
  void SetUp() override {
    list_ = SetupDiCreateDeviceInfoList(&kSystemClass, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, list_);
    // The size must be set before the call, which rejects the structure otherwise.
    info_.cbSize = sizeof info_;
    // With DICD_GENERATE_ID the name is the base for a new instance ID, so an existing device of
    // that name is no conflict.
    ASSERT_TRUE(SetupDiCreateDeviceInfoW(list_, L"CALDERTEST", &kSystemClass, nullptr, nullptr, DICD_GENERATE_ID,
                                         &info_));
  }
  void TearDown() override {
    if (list_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(list_);  // removes the unregistered device
  }

  // Stores a list of strings (each entry ended by a zero, the list by one more).
  void SetMultiSz(DWORD property, const std::wstring& entriesJoinedByBar) {
    // Bars stand for the zeros between entries, since a literal turned into a string would be cut
    // at its first zero. Alpha|Kestin is stored as 14 characters, 28 bytes: 5 and a zero, 6 and a
    // zero, and the closing zero.
    std::wstring data = entriesJoinedByBar;
    for (wchar_t& ch : data) {
      if (ch == L'|') ch = L'\0';
    }
    data.push_back(L'\0');
    data.push_back(L'\0');
    ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(list_, &info_, property, reinterpret_cast<const BYTE*>(data.data()),
                                                  static_cast<DWORD>(data.size() * sizeof(wchar_t))));
  }

  HDEVINFO list_ = INVALID_HANDLE_VALUE;
  SP_DEVINFO_DATA info_ = {};
};

TEST_F(TestDevice, PropertyTheDeviceLacksGivesNoBuffer) {
  DWORD type = 77;
  EXPECT_EQ(nullptr, GetDeviceRegistryProperty(list_, &info_, SPDRP_LOWERFILTERS, &type));
  // A missing property counts as not containing the name.
  EXPECT_EQ(0, FindInDeviceMultiSzProperty(list_, &info_, L"Kestin", SPDRP_LOWERFILTERS));
}

TEST_F(TestDevice, PropertyComesBackWithItsType) {
  SetMultiSz(SPDRP_HARDWAREID, L"ROOT\\CALDERTEST|ROOT\\OTHER");
  DWORD type = 0;
  // The buffer belongs to the caller, who releases it with free. Its strings lie one behind the
  // other, so the second starts just past the zero of the first.
  BYTE* buffer = GetDeviceRegistryProperty(list_, &info_, SPDRP_HARDWAREID, &type);
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);
  const auto* first = reinterpret_cast<const wchar_t*>(buffer);
  EXPECT_STREQ(L"ROOT\\CALDERTEST", first);
  EXPECT_STREQ(L"ROOT\\OTHER", first + wcslen(first) + 1);
  std::free(buffer);
  // The type pointer may be null. This call returns a new buffer, which has to be freed again.
  EXPECT_NE(nullptr, buffer = GetDeviceRegistryProperty(list_, &info_, SPDRP_HARDWAREID, nullptr));
  std::free(buffer);
}

struct MultiSzCase {
  const char* what;
  std::wstring entries;
  const wchar_t* name;
  int result;
};

TEST_F(TestDevice, FindInMultiSzTable) {
  // Names are compared whole and without regard to case. Kest fails although it begins an entry,
  // and the one-character entry K checks that the walk steps 2 characters and lands on kestin.
  const MultiSzCase cases[] = {
      {"second entry, name in upper case", L"Alpha|Kestin", L"KESTIN", 1},
      {"entry of one character before it", L"Alpha|K|kestin", L"Kestin", 1},
      {"only the beginning of an entry", L"Alpha|Kestin", L"Kest", 0},
      {"longer than every entry", L"Alpha|Kestin", L"Kestin2", 0},
      {"single entry", L"Kestin", L"kEsTiN", 1},
  };
  for (const MultiSzCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetMultiSz(SPDRP_LOWERFILTERS, c.entries);
    EXPECT_EQ(c.result, FindInDeviceMultiSzProperty(list_, &info_, c.name, SPDRP_LOWERFILTERS));
  }
}

TEST_F(TestDevice, StringPropertyEqualToTheNameIsNoList) {
  const std::wstring name = L"Kestin";
  ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(list_, &info_, SPDRP_FRIENDLYNAME,
                                                reinterpret_cast<const BYTE*>(name.c_str()),
                                                static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))));
  // The characters are the same, but the friendly name is a single string and not a list, so the
  // equal text does not count.
  EXPECT_EQ(0, FindInDeviceMultiSzProperty(list_, &info_, L"Kestin", SPDRP_FRIENDLYNAME));
}

TEST(DeviceState, RequestsOnNoDeviceListFailAtTheFirstStep) {
  SP_DEVINFO_DATA info = {};
  // Filled in properly so that the failure comes from the invalid list handle. No device changes
  // its state here.
  info.cbSize = sizeof info;
  EXPECT_EQ(1, DisableDevice(INVALID_HANDLE_VALUE, &info));
  EXPECT_EQ(1, EnableDevice(INVALID_HANDLE_VALUE, &info));
}

}  // namespace
