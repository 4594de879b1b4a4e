#pragma once
// Reading and writing the language and per-user choice files on wide paths,
// so that folder and file names outside the system code page reach their files.
#include <string>

// One value as a string (ReadIniStringWide): at most 255 characters; a missing
// file, section or key gives "".
std::wstring ReadProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key);

// Writes [section] key = value, creating section and key as needed. 0 when the
// system call succeeded, 1 when it failed.
int WriteProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                     const std::wstring& value);
