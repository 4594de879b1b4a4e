#pragma once
// Fixture folders and text files in chosen encodings for the language, menu
// and LED palette tests.
#include <windows.h>

#include <string>
#include <vector>

namespace langtest {

enum class Encoding { Ansi, Utf8Bom, Utf16LE, Utf16BE };

inline const char* EncodingName(Encoding e) {
  switch (e) {
    case Encoding::Ansi: return "ANSI";
    case Encoding::Utf8Bom: return "UTF-8 with BOM";
    case Encoding::Utf16LE: return "UTF-16LE with BOM";
    case Encoding::Utf16BE: return "UTF-16BE with BOM";
  }
  return "?";
}

// Writes text (LF line ends become CRLF) in the encoding.
inline bool WriteTextFile(const std::wstring& path, const std::wstring& text,
                          Encoding encoding = Encoding::Utf16LE) {
  std::wstring crlf;
  for (wchar_t c : text) {
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  std::string bytes;
  switch (encoding) {
    case Encoding::Ansi:
    case Encoding::Utf8Bom: {
      const UINT cp = encoding == Encoding::Ansi ? CP_ACP : CP_UTF8;
      if (encoding == Encoding::Utf8Bom) bytes = "\xEF\xBB\xBF";
      const int n = WideCharToMultiByte(cp, 0, crlf.c_str(), static_cast<int>(crlf.size()), nullptr,
                                        0, nullptr, nullptr);
      std::string body(static_cast<size_t>(n), '\0');
      WideCharToMultiByte(cp, 0, crlf.c_str(), static_cast<int>(crlf.size()), body.data(), n,
                          nullptr, nullptr);
      bytes += body;
      break;
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      const bool be = encoding == Encoding::Utf16BE;
      bytes = be ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
      for (wchar_t c : crlf) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
        bytes += be ? hi : lo;
        bytes += be ? lo : hi;
      }
      break;
    }
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

inline void DeleteTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static int counter = 0;
    m_path = std::wstring(temp) + L"langtest_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
             std::to_wstring(++counter);
    CreateDirectoryW(m_path.c_str(), nullptr);
  }
  ~TempFolder() { DeleteTree(m_path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, with a trailing backslash.
  std::wstring Path() const { return m_path + L"\\"; }
  // Makes every folder of relative (backslash-separated) under this one.
  std::wstring MakeFolder(const std::wstring& relative) const {
    std::wstring path = m_path;
    size_t start = 0;
    while (start <= relative.size()) {
      const size_t end = relative.find(L'\\', start);
      path += L"\\" + relative.substr(start, end - start);
      CreateDirectoryW(path.c_str(), nullptr);
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
    return path + L"\\";
  }

 private:
  std::wstring m_path;
};

}  // namespace langtest
