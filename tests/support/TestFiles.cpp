/*
 * Makes and removes scratch folders, reads and writes whole files, and finds the folder the built
 * programs are in. A TempFolder creates its folder when constructed and deletes the tree when
 * destroyed, so paths taken from it are good only during its life. The file functions report
 * failure through their return value, and folder creation ignores errors because the folder may
 * already exist. The remaining helpers build data in memory: a bitmap file's bytes and narrow
 * text.
 */
#include "tests/support/TestFiles.h"

#include <windows.h>

#include <cwchar>

namespace testsupport {

namespace {

// Empties the folder depth first, because RemoveDirectoryW takes only an empty one.
void DeleteTree(const std::wstring& folder) {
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
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &data));
    // The search handle is closed before the folder is removed, since an open one can keep the
    // folder in place.
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempFolder::TempFolder(const std::wstring& name) {
  static LONG counter = 0;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // For the name "test" in process 1234 the first object gets calder-test-1234-1; the interlocked
  // counter keeps objects made on several threads apart.
  m_path = std::wstring(temp) + L"calder-" + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(InterlockedIncrement(&counter)) + L"\\";
  CreateDirectoryW(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder() { DeleteTree(Folder()); }

// Makes one level per round: "a\b" creates a, then a\b, where no further backslash is found and
// the loop ends. A level that exists already is simply passed.
std::wstring TempFolder::MakeFolder(const std::wstring& relative) const {
  std::wstring path = Folder();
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

bool WriteFile(const std::wstring& path, const std::string& bytes) {
  // Starting at index 3 skips the root of a drive path: for C:\a\b.txt the first backslash met is
  // at 4, and C:\a is made.
  for (size_t i = 3; i < path.size(); ++i) {
    if (path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // The leading colons choose the Windows function over this namespace's function of the same
  // name.
  const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

std::string ReadFileBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

int CountFolderEntries(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") ++count;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return count;
}

std::wstring ProgramFolder() {
  wchar_t exe[MAX_PATH] = {};
  // The call fills the buffer and returns the length, and both go to the string's constructor.
  std::wstring folder(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH));
  // <build>\tests\<name>.exe, <build>\tests\<folder>\<name>.exe or
  // <build>\bench\<name>.exe: the folder above tests (or bench), then out.
  auto up = [&folder] {
    const size_t slash = folder.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
  };
  auto endsWith = [&folder](const wchar_t* name) {
    const size_t n = wcslen(name);
    return folder.size() >= n && _wcsicmp(folder.c_str() + folder.size() - n, name) == 0;
  };
  up();
  if (!endsWith(L"\\tests") && !endsWith(L"\\bench")) up();
  up();
  return folder + L"\\out\\";
}

std::string Narrow(const std::wstring& text) {
  // The first call only measures. With an explicit length no terminator is counted, and empty text
  // measures 0 and gives an empty string.
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  }
  return out;
}

std::string SolidBitmap(int width, int height, uint32_t rgb) {
  // Bitmap rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and are stored in
  // 12.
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
    // A 24-bit pixel is stored blue, green, red, so the low byte of the colour goes first.
    row[x * 3] = static_cast<char>(rgb & 0xFF);
    row[x * 3 + 1] = static_cast<char>((rgb >> 8) & 0xFF);
    row[x * 3 + 2] = static_cast<char>((rgb >> 16) & 0xFF);
  }
  for (int y = 0; y < height; ++y) bytes += row;
  return bytes;
}

}  // namespace testsupport
