#pragma once
// Where the tests find the stand-in SDK library and its variants that lack
// one entry point each: the program folder (out/ beside the tests' folder)
// and its sdkvariants/missing_NNN/ subfolders.
#include <string>

#include "tests/support/TestFiles.h"

enum class SdkLibraryVariant { kComplete, kWithout1, kWithout2, kWithout3, kWithout274 };

// The full path of a variant, always named DLLQX_UsbAudio72xx_x32.dll.
std::wstring SdkLibraryFile(SdkLibraryVariant variant);
