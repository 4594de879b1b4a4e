#pragma once
// Fixture helpers of the skin tests: a scratch program folder with skin files,
// small bitmaps and a main window that reads from it.
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "panel/main/USBAudioMain.h"

namespace skintest {

// A fresh, empty folder under the temporary folder, removed with the object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& name);
  ~ScratchFolder();
  // Path with a trailing backslash.
  const std::wstring& Path() const { return m_path; }

 private:
  std::wstring m_path;
};

// Writes bytes to path, creating the folders on the way.
void WriteFile(const std::wstring& path, const std::string& bytes);
// A 24-bit bitmap of width x height in one colour (0x00RRGGBB).
std::string Bitmap(int width, int height, uint32_t rgb);
// An RGNDATA block of the given rectangles, bound rcBound.
std::string RegionData(const std::vector<RECT>& rects, RECT bound);

// A main window whose program folder is folder and whose skin root is "Skin".
std::unique_ptr<TAudioMainForm> NewForm(const std::wstring& folder);

// Skin value and key helpers for fixture files.
std::string Ini(const std::vector<std::pair<std::string, std::vector<std::string>>>& sections);

}  // namespace skintest
