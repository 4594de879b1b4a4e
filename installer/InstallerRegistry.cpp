// The driver's service key, the log-on start value and the uninstall entry.
#include <windows.h>

#include "installer/InstallerSystem.h"

namespace {

// Writes the installer's values under HKEY_LOCAL_MACHINE. Each of the three writers opens or
// creates its key, sends its values through the string or number helper into SetValue, has Written
// turn each result into a logged yes or no, and closes the key. One refused value does not stop
// those after it; it only lowers the final result. The hook pointer is the only state the writers
// share, and it is read afresh for each value.
RegistryValueWriteHook g_valueWriteHook = nullptr;

LONG SetValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size) {
  if (g_valueWriteHook != nullptr) return g_valueWriteHook(key, name, type, data, size);
  return RegSetValueExW(key, name, 0, type, data, size);
}

// Stores a string value with its terminating null, as the registry expects.
LONG SetStringValue(HKEY key, const wchar_t* name, DWORD type, const std::wstring& data) {
  // The size is in bytes and counts the null: "abc" gives (3 + 1) * 2 = 8, and an empty string
  // still stores 2.
  return SetValue(key, name, type, reinterpret_cast<const BYTE*>(data.c_str()),
                  static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

LONG SetDwordValue(HKEY key, const wchar_t* name, DWORD data) {
  return SetValue(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

// Logs a value that could not be written; true when it was.
bool Written(LONG result, const wchar_t* function, const wchar_t* valueName) {
  // Registry calls return their error code instead of setting GetLastError, so the code has to be
  // handed in here.
  if (result == ERROR_SUCCESS) return true;
  InstallerLog(L"***** %ls: RegSetValueEx %ls FAIL! (%ld) *****\n", function, valueName, result);
  return false;
}

}  // namespace

// The hook stays in force until the next call here; its return value is judged like the
// registry's, so only ERROR_SUCCESS counts as written.
void SetRegistryValueWriteHook(RegistryValueWriteHook hook) { g_valueWriteHook = hook; }

int CreateDriverServiceKey(const std::wstring& driverName) {
  const std::wstring keyPath = L"SYSTEM\\CurrentControlSet\\Services\\" + driverName;
  // The class parameter is a non-const pointer, hence a modifiable copy of the name.
  std::wstring keyClass = driverName;
  HKEY key = nullptr;
  // An existing key is opened, not emptied, so values not set below survive.
  const LONG created = RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, keyClass.data(), 0,
                                       KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (created != ERROR_SUCCESS) {
    InstallerLog(L"***** CreateDriverServiceKey: RegCreateKeyEx %ls FAIL! (%ld) *****\n", keyPath.c_str(),
                 created);
    return SYSTEM_REG_NO_KEY;
  }
  const wchar_t* const function = L"CreateDriverServiceKey";
  bool all = Written(SetDwordValue(key, L"ErrorControl", SERVICE_ERROR_NORMAL), function, L"ErrorControl");
  // Written stands left of && so that it runs even when all is already false; swapped, one failure
  // would skip the remaining writes.
  all = Written(SetDwordValue(key, L"Start", SERVICE_DEMAND_START), function, L"Start") && all;
  all = Written(SetDwordValue(key, L"Type", SERVICE_KERNEL_DRIVER), function, L"Type") && all;
  const std::wstring imagePath = L"System32\\DRIVERS\\" + driverName + L".sys";
  all = Written(SetStringValue(key, L"ImagePath", REG_EXPAND_SZ, imagePath), function, L"ImagePath") && all;
  // Forces the key to disk now; a failure is logged but leaves the returned result alone.
  const LONG flushed = RegFlushKey(key);
  if (flushed != ERROR_SUCCESS) InstallerLog(L"***** CreateDriverServiceKey: RegFlushKey FAIL! (%ld) *****\n", flushed);
  RegCloseKey(key);
  return all ? SYSTEM_REG_OK : SYSTEM_REG_NO_VALUE;
}

int WriteRunValue(const std::wstring& valueName, const std::wstring& value) {
  HKEY key = nullptr;
  const LONG created = RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                                       nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (created != ERROR_SUCCESS) {
    InstallerLog(L"***** WriteRunValue: RegCreateKeyEx FAIL! (%ld) *****\n", created);
    return SYSTEM_REG_NO_KEY;
  }
  const bool written = Written(SetStringValue(key, valueName.c_str(), REG_SZ, value), L"WriteRunValue",
                               valueName.c_str());
  RegCloseKey(key);
  return written ? SYSTEM_REG_OK : SYSTEM_REG_NO_VALUE;
}

bool WriteUninstallInfo(const _REG_UNINSTALL_INFO& info) {
  HKEY key = nullptr;
  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, info.KeyPath.c_str(), &key) != ERROR_SUCCESS) {
    const LONG created = RegCreateKeyW(HKEY_LOCAL_MACHINE, info.KeyPath.c_str(), &key);
    if (created != ERROR_SUCCESS) {
      InstallerLog(L"***** WriteUninstallInfo: RegCreateKey %ls FAIL! (%ld) *****\n", info.KeyPath.c_str(),
                   created);
      return false;
    }
  }
  // The table refers to the strings in info without copying them, which holds because info
  // outlives the loop.
  const struct {
    const wchar_t* name;
    const std::wstring& data;
  } values[] = {
      {L"DisplayName", info.DisplayName},     {L"UninstallString", info.UninstallString},
      {L"DisplayIcon", info.DisplayIcon},     {L"DisplayVersion", info.DisplayVersion},
      {L"Publisher", info.Publisher},
  };
  bool all = true;
  for (const auto& value : values) {
    all = Written(SetStringValue(key, value.name, REG_SZ, value.data), L"WriteUninstallInfo", value.name) && all;
  }
  RegCloseKey(key);
  return all;
}
