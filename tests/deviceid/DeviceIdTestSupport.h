#pragma once
// Helpers shared by the device-ID tests: signed entries, files and registry
// keys that each test makes and removes again.
#include <windows.h>

#include <string>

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

// A file in the temporary folder that is deleted with the object.
class TempFile {
 public:
  TempFile(const std::wstring& name, const std::string& bytes) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + name;
    HANDLE h = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      CloseHandle(h);
    }
  }
  ~TempFile() { DeleteFileW(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// 8-bit text of a wide string made of ASCII characters.
inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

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
