// Private-profile reads on wide paths.
#include "panel/skin/SkinIni.h"

#include <windows.h>

int ReadIniStringWide(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                      wchar_t* buffer, int bufferChars) {
  if (buffer == nullptr || bufferChars <= 0) return 0;
  buffer[0] = L'\0';
  if (section == nullptr || key == nullptr || path.empty()) return 0;
  GetPrivateProfileStringW(section, key, L"", buffer, static_cast<DWORD>(bufferChars), path.c_str());
  buffer[bufferChars - 1] = L'\0';
  return 0;
}

int FileExistsWide(const std::wstring& path) {
  if (path.empty()) return 0;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) ? 1 : 0;
}
