// Reading and writing the language and per-user choice files on wide paths.
#include "panel/skin/WideProfile.h"

#include <windows.h>

#include "panel/skin/SkinIni.h"

std::wstring ReadProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[256] = {};
  ReadIniStringWide(file, section, key, buffer, 256);
  return buffer;
}

int WriteProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                     const std::wstring& value) {
  if (file.empty() || section == nullptr || key == nullptr) return 1;
  return WritePrivateProfileStringW(section, key, value.c_str(), file.c_str()) ? 0 : 1;
}
