// Keys and value writers under HKEY_LOCAL_MACHINE "SOFTWARE\".
#include "config/RegistryHelpers.h"

// Opens or creates keys below SOFTWARE in the machine hive and stores single values there. Both
// typed writers reduce their data to a byte pointer and a size and pass them to one shared
// routine, which opens the key with create set, sets the value and closes the key, so no handle
// outlives a write.
HKEY OpenSoftwareKey(const std::wstring& keyName, bool create) {
  const std::wstring path = L"SOFTWARE\\" + keyName;
  HKEY key = nullptr;
  const LONG status =
      create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr)
             : RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key);
  return status == ERROR_SUCCESS ? key : nullptr;
}

namespace {

int WriteRegValue(const std::wstring& keyName, const std::wstring& valueName, DWORD type,
                  const BYTE* data, DWORD size) {
  HKEY key = OpenSoftwareKey(keyName, true);
  if (key == nullptr) return REG_WRITE_NO_KEY;
  const LONG set = RegSetValueExW(key, valueName.c_str(), 0, type, data, size);
  // Closed before the status is looked at, so a refused value leaves no open handle. A key created
  // just before stays in the registry even then.
  RegCloseKey(key);
  return set == ERROR_SUCCESS ? REG_WRITE_OK : REG_WRITE_NO_VALUE;
}

}  // namespace

int WriteRegString(const std::wstring& keyName, const std::wstring& valueName,
                   const std::wstring& data) {
  // The stored size takes in the terminating zero.
  const DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t) + sizeof(wchar_t));
  return WriteRegValue(keyName, valueName, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       size);
}

int WriteRegDword(const std::wstring& keyName, const std::wstring& valueName, DWORD value) {
  return WriteRegValue(keyName, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(DWORD));
}
