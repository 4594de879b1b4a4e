#pragma once
// Writes this program's command line as a REG_SZ value under
// HKEY_CURRENT_USER + keyPath; true when written.
#include <windows.h>

#include <cwchar>

inline bool RecordCommandLine(const wchar_t* keyPath, const wchar_t* valueName) {
  const wchar_t* commandLine = GetCommandLineW();
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  const LONG set = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(commandLine),
                                  static_cast<DWORD>((wcslen(commandLine) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return set == ERROR_SUCCESS;
}
