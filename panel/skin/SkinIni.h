#pragma once
// Reading the skin, language and per-user choice files on wide paths, so that
// folder and file names outside the system code page are reached.
#include <string>

// [section] key of the file at path into buffer (bufferChars characters,
// terminator included; a longer value is cut), default "". A missing file,
// section or key gives "". Returns 0.
int ReadIniStringWide(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                      wchar_t* buffer, int bufferChars = 256);

// The same read as a string (at most 255 characters).
std::wstring ReadProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key);

// Writes [section] key = value, creating section and key as needed. 0 when the
// system call succeeded, 1 when it failed.
int WriteProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                     const std::wstring& value);

// 1 when path names an existing file (not a folder), else 0.
int FileExistsWide(const std::wstring& path);

#include <map>
#include <vector>

// One INI file for the length of a load: each section is fetched once through
// the private-profile reader and its keys answered from memory, as
// ReadIniStringWide would answer them (first of equal keys, case-insensitive,
// a value in double quotes without them, cut to the buffer). A skin load reads
// a few hundred keys; this keeps it to one read per section.
class SkinIniFile {
 public:
  explicit SkinIniFile(std::wstring path) : m_path(std::move(path)) {}
  int Read(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars = 256);
  const std::wstring& Path() const { return m_path; }

 private:
  using Entries = std::vector<std::pair<std::wstring, std::wstring>>;
  const Entries& Section(const wchar_t* section);
  std::wstring m_path;
  std::map<std::wstring, Entries> m_sections;  // by lower-case name
};
