#pragma once
// Reading the skin, language and per-user choice files on wide paths, so that
// folder and file names outside the system code page are reached. Single
// reads, writes and the file test are config/ProfileIni.h's wide-path ones; a
// file of many keys is read once through its IniFileReader.
#include <string>

// ReadIniString on a wide path, as a string (at most 255 characters).
std::wstring ReadProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key);
