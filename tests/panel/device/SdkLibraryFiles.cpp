/*
 * Maps each variant to a path in which only the folder differs. The parts are joined without
 * adding a separator, so ProgramFolder() and each subfolder must bring their own trailing
 * backslash.
 */
#include "tests/panel/device/SdkLibraryFiles.h"

std::wstring SdkLibraryFile(SdkLibraryVariant variant) {
  const wchar_t* subfolder = L"";
  switch (variant) {
    case SdkLibraryVariant::kComplete: subfolder = L""; break;
    case SdkLibraryVariant::kWithout1: subfolder = L"sdkvariants\\missing_001\\"; break;
    case SdkLibraryVariant::kWithout2: subfolder = L"sdkvariants\\missing_002\\"; break;
    case SdkLibraryVariant::kWithout3: subfolder = L"sdkvariants\\missing_003\\"; break;
    case SdkLibraryVariant::kWithout274: subfolder = L"sdkvariants\\missing_274\\"; break;
  }
  return testsupport::ProgramFolder() + subfolder + L"DLLQX_UsbAudio72xx_x32.dll";
}
