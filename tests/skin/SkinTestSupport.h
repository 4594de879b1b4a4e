#pragma once
// Fixture helpers of the skin tests: small bitmaps, region data, skin files and
// a main window that reads from a scratch program folder.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panel/main/USBAudioMain.h"
#include "tests/support/TestFiles.h"

namespace skintest {

// A 24-bit bitmap of width x height in one colour (0x00RRGGBB).
std::string Bitmap(int width, int height, uint32_t rgb);
// An RGNDATA block of the given rectangles, bound rcBound.
std::string RegionData(const std::vector<RECT>& rects, RECT bound);

// A main window whose program folder is folder and whose skin root is "Skin".
std::unique_ptr<TAudioMainForm> NewForm(const std::wstring& folder);

// Skin value and key helpers for fixture files.
std::string Ini(const std::vector<std::pair<std::string, std::vector<std::string>>>& sections);

}  // namespace skintest
