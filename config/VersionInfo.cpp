// File version of an executable, and the Windows version as codes.
#include "config/VersionInfo.h"

#include <cwchar>
#include <memory>
#include <new>

namespace {

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);

// 0 with *info filled; 1 ntdll has no RtlGetVersion; 2 it failed.
int QueryRtlVersion(OSVERSIONINFOEXW* info) {
  // Zeroing comes first because it would wipe the size set on the next line.
  ZeroMemory(info, sizeof(*info));
  // RtlGetVersion reads this size to tell the extended structure from the plain one;
  // wServicePackMajor is filled only for the extended one.
  info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return 1;
  // The name is looked up at run time, so a missing entry gives result 1 here instead of a failed
  // import. The step through void (*)() keeps compilers from warning about a cast between unlike
  // function types.
  auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (rtlGetVersion == nullptr) return 1;
  // Zero is STATUS_SUCCESS. Unlike GetVersionEx, this call reports the real version whatever the
  // program's manifest declares.
  if (rtlGetVersion(info) != 0) return 2;
  return 0;
}

void StoreVersionCodes(const OSVERSIONINFOEXW& info, int* osCode, int* versionWord,
                       int* servicePack) {
  // WindowsVersionToCodes writes through both pointers without a null test, so locals take the
  // results and each of the caller's pointers is tested afterwards.
  int code = -1, word = -1;
  WindowsVersionToCodes(info.dwMajorVersion, info.dwMinorVersion, &code, &word);
  if (osCode) *osCode = code;
  if (versionWord) *versionWord = word;
  if (servicePack) *servicePack = static_cast<int>(info.wServicePackMajor);
}

}  // namespace

int GetFileVersionString(const wchar_t* path, wchar_t* out, size_t outChars) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return 1;

  // The nothrow form yields null when memory runs out, which becomes result 2 and not an
  // exception. The buffer is larger than needed (a size of 1000 allocates 2002 bytes), but only
  // the reported size is passed on.
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[(static_cast<size_t>(size) + 1) * 2]);
  if (!buffer) return 2;  // the information cannot be loaded without room for it
  if (!GetFileVersionInfoW(path, handle, size, buffer.get())) return 2;

  void* block = nullptr;
  UINT blockLength = 0;
  // The path "\\" selects the root block, the fixed version record. The pointer returned lies
  // inside buffer, so buffer must outlive each use of fixed.
  if (!VerQueryValueW(buffer.get(), L"\\", &block, &blockLength)) return 3;
  if (blockLength == 0 || block == nullptr) return 4;

  const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(block);
  // A capacity of 0 also skips the copy and still ends in result 0.
  if (fixed->dwSignature == 0xFEEF04BD && outChars > 0) {
    wchar_t text[32];  // four 16-bit numbers and their dots
    std::swprintf(text, 32, L"%d.%d.%d.%d", static_cast<int>(HIWORD(fixed->dwFileVersionMS)),
                  static_cast<int>(LOWORD(fixed->dwFileVersionMS)),
                  static_cast<int>(HIWORD(fixed->dwFileVersionLS)),
                  static_cast<int>(LOWORD(fixed->dwFileVersionLS)));
    // The count includes the terminator, so outChars 5 keeps four characters. Capping at 32 also
    // keeps a huge size_t within the range of int.
    lstrcpynW(out, text, static_cast<int>(outChars < 32 ? outChars : 32));
  }
  return 0;
}

// The code and the word are decided separately, so one can be known without the other: 5.2 gives
// code 2 and word 0x0502, while 10.1 gives code 6 but word -1. Both pointers must be valid.
void WindowsVersionToCodes(DWORD major, DWORD minor, int* osCode, int* versionWord) {
  int code = -1;
  bool named = false;
  switch (major) {
    case 4: code = 0; named = (minor == 0); break;
    case 5: code = (minor == 0) ? 1 : 2; named = (minor <= 2); break;
    case 6:
      // A minor above 3 matches no branch and leaves the code at -1.
      if (minor == 0) code = 3;
      else if (minor == 1) code = 4;
      else if (minor <= 3) code = 5;
      named = (minor <= 3);
      break;
    case 10: code = 6; named = (minor == 0); break;
    default: break;
  }
  *osCode = code;
  *versionWord = named ? static_cast<int>(major * 256 + minor) : -1;
}

// The cases are major * 256 + minor in hex, so the two bytes read as the version: 6.1 is 0x0601
// and 10.0 is 0x0A00. The texts are literals, not to be freed.
const wchar_t* WindowsVersionWordText(int versionWord) {
  switch (versionWord) {
    case 0x0400: return L"##### The OS is NT4 #####\n";
    case 0x0500: return L"##### The OS is WIN2000 #####\n";
    case 0x0501: return L"##### The OS is WINXP #####\n";
    case 0x0502: return L"##### The OS is Windows Server 2003 #####\n";
    case 0x0600: return L"##### The OS is VISTA #####\n";
    case 0x0601: return L"##### The OS is WIN7 #####\n";
    case 0x0602: return L"##### The OS is WIN8 #####\n";
    case 0x0603: return L"##### The OS is WIN8.1 #####\n";
    case 0x0A00: return L"##### The OS is WIN10 #####\n";
    default: return L"##### The OS is Unknown #####\n";
  }
}

// Coarser than the word texts: code 2 also stands for 5.2, so Server 2003 reads as WINXP here, and
// code 5 covers both 8 and 8.1.
const wchar_t* WindowsOsCodeText(int osCode) {
  switch (osCode) {
    case 0: return L"##### The OS is NT4 #####\n";
    case 1: return L"##### The OS is WIN2000 #####\n";
    case 2: return L"##### The OS is WINXP #####\n";
    case 3: return L"##### The OS is VISTA #####\n";
    case 4: return L"##### The OS is WIN7 #####\n";
    case 5: return L"##### The OS is WIN8 #####\n";
    case 6: return L"##### The OS is WIN10 #####\n";
    default: return L"##### The OS is Unknown #####\n";
  }
}

int GetWindowsVersionCode(int* osCode, int* versionWord, int* servicePack) {
  OSVERSIONINFOEXW info;
  const int result = QueryRtlVersion(&info);
  // Leaving before StoreVersionCodes is what keeps the outputs untouched on failure.
  if (result != 0) return result;
  StoreVersionCodes(info, osCode, versionWord, servicePack);
  return 0;
}

namespace VERSIONINFO_MGR {

int CVersionInfoMgr::GetWindowsVersion(int* osCode, int* versionWord, int* servicePack) {
  OSVERSIONINFOEXW info;
  const int result = QueryRtlVersion(&info);
  if (result != 0) return result;
  wchar_t line[128];
  std::swprintf(line, 128, L"GetWindowsVersion: Major = 0x%.8X, Minor = 0x%.8X\n",
                static_cast<unsigned>(info.dwMajorVersion),
                static_cast<unsigned>(info.dwMinorVersion));
  OutputDebugStringW(line);
  StoreVersionCodes(info, osCode, versionWord, servicePack);
  return 0;
}

void CVersionInfoMgr::LogWindowsVersion(const int* osCode, const int* versionWord,
                                        const int* servicePack) {
  // The word wins whenever its pointer is given, even if it holds -1 and prints as Unknown; the OS
  // code is consulted only when that pointer is null.
  if (versionWord) {
    OutputDebugStringW(WindowsVersionWordText(*versionWord));
  } else if (osCode) {
    OutputDebugStringW(WindowsOsCodeText(*osCode));
  }
  if (servicePack) {
    wchar_t line[80];
    std::swprintf(line, 80, L"##### The service pack version = %d #####\n", *servicePack);
    OutputDebugStringW(line);
  }
}

}  // namespace VERSIONINFO_MGR
