/*
 * Builds the path of the SDK library for a test from the running program's location, adding a
 * subfolder for the variants that lack something; whether the file exists is not checked.
 */
#include "tests/device/SdkLibraryFiles.h"

#include <windows.h>

std::wstring ProgramFolder() {
  wchar_t exe[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder(exe, n);
  // ...\tests\device_tests.exe -> ...\out
  for (int up = 0; up < 2; ++up) {
    // The first cut drops the program name, the second its folder. With no slash left the folder
    // becomes empty.
    const size_t slash = folder.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
  }
  return folder + L"\\out";
}

std::wstring SdkLibraryFile(SdkLibraryVariant variant) {
  const wchar_t* subfolder = L"";
  switch (variant) {
    case SdkLibraryVariant::kComplete: subfolder = L""; break;
    case SdkLibraryVariant::kWithout1: subfolder = L"\\sdkvariants\\missing_001"; break;
    case SdkLibraryVariant::kWithout2: subfolder = L"\\sdkvariants\\missing_002"; break;
    case SdkLibraryVariant::kWithout3: subfolder = L"\\sdkvariants\\missing_003"; break;
    case SdkLibraryVariant::kWithout274: subfolder = L"\\sdkvariants\\missing_274"; break;
  }
  return ProgramFolder() + subfolder + L"\\DLLQX_UsbAudio72xx_x32.dll";
}
