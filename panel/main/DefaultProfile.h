#pragma once
// The per-user defaults file DefaultProfile.ini: APPDATA + "\" + the user
// folder + "\DefaultProfile.ini", as the INI functions take it (system code
// page); empty when APPDATA is not set or the path does not convert.
#include <string>

std::string DefaultProfilePath(const wchar_t* userFolder);
