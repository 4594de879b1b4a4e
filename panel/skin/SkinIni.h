#pragma once
// Reading the skin, language and per-user choice files on wide paths, so that
// folder and file names outside the system code page are reached. Single
// reads, writes and the file test are config/ProfileIni.h's wide-path ones.
#include <string>

// ReadIniString on a wide path, as a string (at most 255 characters).
std::wstring ReadProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key);

#include <map>
#include <vector>

#include "config/ProfileIni.h"

// One INI file for the length of a load: each section is fetched once through
// the private-profile reader and its keys answered from memory, as
// ReadIniString would answer them (first of equal keys, case-insensitive,
// a value in single or double quotes without them, cut to the buffer). A skin load reads
// a few hundred keys; this keeps it to one read per section.
class SkinIniFile {
 public:
  explicit SkinIniFile(std::wstring path) : m_path(std::move(path)) {}
  int Read(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars = 256);
  // The value (as Read into 256 characters) cut into fields by SplitCommaList;
  // the number of fields.
  template <size_t N, size_t M>
  int ReadFields(const wchar_t* section, const wchar_t* key, wchar_t (&fields)[N][M]) {
    wchar_t value[256];
    Read(section, key, value, 256);
    return SplitCommaList(value, fields);
  }
  const std::wstring& Path() const { return m_path; }

 private:
  using Entries = std::vector<std::pair<std::wstring, std::wstring>>;
  const Entries& Section(const wchar_t* section);
  std::wstring m_path;
  std::map<std::wstring, Entries> m_sections;  // by lower-case name
};
