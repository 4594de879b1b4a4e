#pragma once
// Reading the skin and language files on wide paths, so that folder and file
// names outside the system code page are reached.
#include <string>

// [section] key of the file at path into buffer (bufferChars characters,
// terminator included; a longer value is cut), default "". A missing file,
// section or key gives "". Returns 0.
int ReadIniStringWide(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                      wchar_t* buffer, int bufferChars = 256);

// 1 when path names an existing file (not a folder), else 0.
int FileExistsWide(const std::wstring& path);
