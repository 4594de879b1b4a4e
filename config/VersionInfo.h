#pragma once
// File version of an executable as text, and the Windows version as codes.
//
// OS codes: 0 NT4, 1 Windows 2000, 2 XP / Server 2003, 3 Vista, 4 Windows 7,
// 5 Windows 8 / 8.1, 6 Windows 10, -1 anything else. The version word is
// major * 256 + minor for the versions known by name, -1 otherwise.
#include <windows.h>

// Writes the fixed file version of path as "%d.%d.%d.%d" into out, which
// holds outChars characters (a longer text is cut to fit). 0 done; 1 no version information (or unreadable); 2 the
// information cannot be loaded; 3 no fixed version record; 4 it is empty.
// On any result but 0, and for a record with a foreign signature, out keeps what it held.
int GetFileVersionString(const wchar_t* path, wchar_t* out, size_t outChars = 260);

// The OS code and version word of a major.minor version (the table above).
void WindowsVersionToCodes(DWORD major, DWORD minor, int* osCode, int* versionWord);

// The debug texts of a version word and of an OS code ("##### The OS is ... #####\n").
const wchar_t* WindowsVersionWordText(int versionWord);
const wchar_t* WindowsOsCodeText(int osCode);

// Asks RtlGetVersion. Each output may be null. 0 done; 1 the system lacks
// RtlGetVersion; 2 it failed. Outputs are written only on 0.
int GetWindowsVersionCode(int* osCode, int* versionWord, int* servicePack);

namespace VERSIONINFO_MGR {

// Groups the version query with its debug lines; holds no data.
class CVersionInfoMgr {
 public:
  // As GetWindowsVersionCode; on success first sends
  // "GetWindowsVersion: Major = 0x%.8X, Minor = 0x%.8X\n" to the debugger.
  int GetWindowsVersion(int* osCode, int* versionWord, int* servicePack);
  // Sends the text of the version word (else of the OS code), then the
  // service-pack line when that is given. Null arguments are left out.
  void LogWindowsVersion(const int* osCode, const int* versionWord, const int* servicePack);
};

}  // namespace VERSIONINFO_MGR
