// The driver's service key, the log-on start value and the uninstall entry:
// what lands in which registry view, with which types and sizes, and what a
// refused write reports.
#include <gtest/gtest.h>

#include <windows.h>

#include "installer/InstallerSystem.h"
#include "tests/installer/InstallerTestSupport.h"

using installertest::DeleteTree;
using installertest::KeyExists;
using installertest::ReadValue;
using installertest::StoredValue;

namespace {

const wchar_t kServicesKey[] = L"SYSTEM\\CurrentControlSet\\Services\\";
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NYX72xxAudioExt";

// Bytes of a string stored with its terminating null.
DWORD StoredSize(const std::wstring& text) { return static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)); }

TEST(DriverServiceKey, HoldsTheFourValuesWithTheirTypesAndSizes) {
  const std::wstring name = L"KestinKeyTest";
  const std::wstring key = kServicesKey + name;
  DeleteTree(HKEY_LOCAL_MACHINE, key);
  // A second call over an existing key (with a stale value) rewrites it.
  installertest::SetDword(HKEY_LOCAL_MACHINE, key, L"Start", 2);
  ASSERT_EQ(0, CreateDriverServiceKey(name));

  const struct {
    const wchar_t* value;
    DWORD type;
    DWORD dword;
    const wchar_t* text;
  } cases[] = {
      {L"ErrorControl", REG_DWORD, 1, nullptr},
      {L"Start", REG_DWORD, 3, nullptr},
      {L"Type", REG_DWORD, 1, nullptr},
      {L"ImagePath", REG_EXPAND_SZ, 0, L"System32\\DRIVERS\\KestinKeyTest.sys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const StoredValue stored = ReadValue(HKEY_LOCAL_MACHINE, key, c.value);
    ASSERT_TRUE(stored.found);
    EXPECT_EQ(c.type, stored.type);
    if (c.text == nullptr) {
      EXPECT_EQ(c.dword, stored.Dword());
    } else {
      EXPECT_EQ(c.text, stored.Text());
      EXPECT_EQ(StoredSize(c.text), stored.bytes.size()) << "stored with its terminating null";
    }
  }
  DeleteTree(HKEY_LOCAL_MACHINE, key);
}

TEST(RunValue, LandsInTheInstallersViewAndReplacesAnEarlierValue) {
  const std::wstring name = L"CalderRunTest";
  const std::wstring first = L"\"C:\\Program Files (x86)\\Old\\Calder.exe\" -boot";
  const std::wstring second = L"\"C:\\Program Files (x86)\\Velmora 72xx Audio\\Calder.exe\" -boot";
  ASSERT_EQ(0, WriteRunValue(name, first));
  ASSERT_EQ(0, WriteRunValue(name, second));

  const StoredValue stored = ReadValue(HKEY_LOCAL_MACHINE, kRunKey, name, installertest::kInstallerView);
  ASSERT_TRUE(stored.found);
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), stored.type);
  EXPECT_EQ(second, stored.Text());
  EXPECT_EQ(StoredSize(second), stored.bytes.size());
  EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kRunKey, name, installertest::kOtherView).found);

  HKEY key = nullptr;
  RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &key);
  RegDeleteValueW(key, name.c_str());
  RegCloseKey(key);
}

TEST(UninstallEntry, FiveStringsWithTheirNullsInTheInstallersView) {
  DeleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
  const _REG_UNINSTALL_INFO info = {kUninstallKey,
                                    L"72xx Audio \u00e9\u4e2d",  // outside the system code page
                                    L"C:\\Program Files (x86)\\Velmora 72xx Audio\\Tollan.exe",
                                    L"C:\\Program Files (x86)\\Velmora 72xx Audio\\Tollan.exe",
                                    L"1.2.3.4",
                                    L""};
  ASSERT_TRUE(WriteUninstallInfo(info));

  const struct {
    const wchar_t* value;
    const std::wstring& text;
  } cases[] = {
      {L"DisplayName", info.DisplayName},   {L"UninstallString", info.UninstallString},
      {L"DisplayIcon", info.DisplayIcon},   {L"DisplayVersion", info.DisplayVersion},
      {L"Publisher", info.Publisher},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const StoredValue stored = ReadValue(HKEY_LOCAL_MACHINE, kUninstallKey, c.value, installertest::kInstallerView);
    ASSERT_TRUE(stored.found);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), stored.type);
    EXPECT_EQ(c.text, stored.Text());
    EXPECT_EQ(StoredSize(c.text), stored.bytes.size());
  }
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, installertest::kOtherView));
  DeleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
}

// Keys that exist but cannot be written, and a value the registry refuses:
// each writer reports it.
TEST(RefusedRegistryWrites, AreReportedNotTakenForSuccess) {
  const _REG_UNINSTALL_INFO entry = {kUninstallKey, L"72xx Audio", L"C:\\x\\Tollan.exe", L"C:\\x\\Tollan.exe",
                                     L"1.0.0.0", L"Velmora"};
  {
    installertest::ReadOnlyMachine machine({L"SYSTEM\\CurrentControlSet\\Services\\KestinLocked",
                                            L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", kUninstallKey});
    ASSERT_TRUE(machine.Active());
    EXPECT_EQ(SYSTEM_REG_NO_KEY, CreateDriverServiceKey(L"KestinLocked"));
    EXPECT_EQ(SYSTEM_REG_NO_KEY, WriteRunValue(L"Calder", L"\"C:\\x\\Calder.exe\" -boot"));
    // The entry's key opens for reading only: its values are refused.
    EXPECT_FALSE(WriteUninstallInfo(entry));
  }
  // A value name longer than the registry allows: the key opens, the value fails.
  const std::wstring overlongName(20000, L'v');
  EXPECT_EQ(SYSTEM_REG_NO_VALUE, WriteRunValue(overlongName, L"\"C:\\x\\Calder.exe\" -boot"));
}

}  // namespace
