// Private-profile reads on wide paths.
#include "panel/skin/SkinIni.h"

#include "config/ProfileIni.h"

// Reads one ini value through a zeroed 256-character buffer and returns it as a string.
std::wstring ReadProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[256] = {};
  ReadIniString(file, section, key, buffer, 256);
  return buffer;
}
