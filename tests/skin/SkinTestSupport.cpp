/*
 * Builds what the skin tests feed to a main window: region blocks and ini text as in-memory byte
 * strings, and a form whose program path is the folder the caller names.
 */
#include "SkinTestSupport.h"

#include <cstring>

namespace skintest {

std::string Bitmap(int width, int height, uint32_t rgb) { return testsupport::SolidBitmap(width, height, rgb); }

std::string RegionData(const std::vector<RECT>& rects, RECT bound) {
  RGNDATAHEADER header = {};
  header.dwSize = sizeof(header);
  header.iType = RDH_RECTANGLES;
  header.nCount = static_cast<DWORD>(rects.size());
  // Counts the rectangles alone, not the header: two rectangles of 16 bytes each give nCount 2 and
  // nRgnSize 32.
  header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  header.rcBound = bound;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
  for (const RECT& r : rects) bytes.append(reinterpret_cast<const char*>(&r), sizeof(r));
  return bytes;
}

std::unique_ptr<TAudioMainForm> NewForm(const std::wstring& folder) {
  auto form = std::make_unique<TAudioMainForm>(nullptr);
  form->m_strProgramPath = folder;
  form->m_AppFolderPath.SkinFolderName = L"Skin";
  form->m_AppFolderPath.LanguageFolderName = L"Language";
  return form;
}

std::string Ini(const std::vector<std::pair<std::string, std::vector<std::string>>>& sections) {
  std::string text;
  for (const auto& [section, lines] : sections) {
    // Sections are written in the caller's order, and a repeated section name is written again,
    // not merged.
    text += "[" + section + "]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
  }
  return text;
}

}  // namespace skintest
