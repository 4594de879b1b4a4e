#pragma once
// Helpers shared by the device-ID tests: signed entries, files and registry
// keys that each test makes and removes again.
#include <windows.h>

#include <string>

#include "tests/support/TestFiles.h"
#include "tools/signid/SignId.h"

namespace deviceid_test {

// "pattern,signature" made with the signing tool's code; empty on failure.
inline std::wstring SignedEntry(const std::wstring& pattern) {
  std::wstring entry;
  return SignDeviceId(pattern, &entry) == 0 ? entry : std::wstring();
}

// The signature part of SignedEntry(pattern).
inline std::wstring SignatureOf(const std::wstring& pattern) {
  const std::wstring entry = SignedEntry(pattern);
  return entry.substr(entry.find(L',') + 1);
}

// A file in a folder of its own under the temporary folder, deleted with the object.
class TempFile {
 public:
  TempFile(const std::wstring& name, const std::string& bytes) : path_(folder_ / name) {
    testsupport::WriteFile(path_, bytes);
  }
  const std::wstring& path() const { return path_; }

 private:
  testsupport::TempFolder folder_{L"deviceid"};
  std::wstring path_;
};

using testsupport::Narrow;

// HKEY_LOCAL_MACHINE "SOFTWARE\" + name exists.
inline bool MachineKeyExists(const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\" + name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

inline void DeleteMachineKey(const std::wstring& name) {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\" + name).c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\" + name).c_str());
}

inline void SetMachineString(const std::wstring& name, const std::wstring& valueName, const std::wstring& data) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace deviceid_test
