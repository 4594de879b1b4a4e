#pragma once
// Scratch folders and files for the test programs, and the program folder.
#include <cstdint>
#include <string>

namespace testsupport {

// A fresh folder under the temporary folder, removed with everything in it
// (read-only files too) when the object goes. Each object gets a folder of
// its own: name, this process's id and a running number.
class TempFolder {
 public:
  explicit TempFolder(const std::wstring& name = L"test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, with a trailing backslash.
  const std::wstring& Path() const { return m_path; }
  // The folder, without the trailing backslash.
  std::wstring Folder() const { return m_path.substr(0, m_path.size() - 1); }
  // Path() + name.
  std::wstring operator/(const std::wstring& name) const { return m_path + name; }
  // Makes every folder of relative (backslash-separated) under this one;
  // returns the last one with a trailing backslash.
  std::wstring MakeFolder(const std::wstring& relative) const;

 private:
  std::wstring m_path;
};

// Writes bytes to path, making the folders on the way; false when the file
// could not be written whole.
bool WriteFile(const std::wstring& path, const std::string& bytes);

// The whole file's bytes, or "<missing>" when it cannot be opened.
std::string ReadFileBytes(const std::wstring& path);

// The number of entries (files and folders) in a folder given with its
// trailing backslash.
int CountFolderEntries(const std::wstring& folder);

// The program folder, where the build puts the programs and the files they
// ship with: out\ beside the test (or benchmark) programs' folder; with a
// trailing backslash.
std::wstring ProgramFolder();

// A 24-bit bitmap file of width x height pixels in one colour (0x00RRGGBB).
std::string SolidBitmap(int width, int height, uint32_t rgb);

// The 8-bit (system code page) form of a wide text.
std::string Narrow(const std::wstring& text);

}  // namespace testsupport
