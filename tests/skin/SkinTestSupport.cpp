#include "SkinTestSupport.h"

#include <shellapi.h>

#include <cstring>

namespace skintest {

ScratchFolder::ScratchFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  m_path = std::wstring(temp) + L"calder-skin-" + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(m_path.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() {
  std::wstring from = m_path.substr(0, m_path.size() - 1);
  from.push_back(L'\0');
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == L'\\' && i > 2) CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Bitmap(int width, int height, uint32_t rgb) {
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + stride * height;
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
  bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
  std::string row(stride, '\0');
  for (int x = 0; x < width; ++x) {
    row[x * 3] = static_cast<char>(rgb & 0xFF);
    row[x * 3 + 1] = static_cast<char>((rgb >> 8) & 0xFF);
    row[x * 3 + 2] = static_cast<char>((rgb >> 16) & 0xFF);
  }
  for (int y = 0; y < height; ++y) bytes += row;
  return bytes;
}

std::string RegionData(const std::vector<RECT>& rects, RECT bound) {
  RGNDATAHEADER header = {};
  header.dwSize = sizeof(header);
  header.iType = RDH_RECTANGLES;
  header.nCount = static_cast<DWORD>(rects.size());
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
    text += "[" + section + "]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
  }
  return text;
}

}  // namespace skintest
