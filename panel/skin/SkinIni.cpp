// Private-profile reads on wide paths.
#include "panel/skin/SkinIni.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "config/ProfileIni.h"

std::wstring ReadProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[256] = {};
  ReadIniString(file, section, key, buffer, 256);
  return buffer;
}

namespace {

std::wstring Lower(const wchar_t* text) {
  std::wstring lower(text != nullptr ? text : L"");
  if (!lower.empty()) CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
  return lower;
}

}  // namespace

const SkinIniFile::Entries& SkinIniFile::Section(const wchar_t* section) {
  const std::wstring name = Lower(section);
  auto found = m_sections.find(name);
  if (found != m_sections.end()) return found->second;
  Entries& entries = m_sections[name];
  if (m_path.empty()) return entries;
  std::vector<wchar_t> buffer(32768);
  DWORD got = 0;
  for (;;) {
    got = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    m_path.c_str());
    if (got + 2 < buffer.size() || buffer.size() >= (1u << 22)) break;
    buffer.resize(buffer.size() * 4);  // the section did not fit
  }
  for (const wchar_t* line = buffer.data(); line < buffer.data() + got && *line != L'\0';
       line += wcslen(line) + 1) {
    const wchar_t* equals = wcschr(line, L'=');
    if (equals == nullptr) continue;
    std::wstring value(equals + 1);
    // Enclosing quotes of either kind go, as the profile reader drops them.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    entries.emplace_back(Lower(std::wstring(line, equals).c_str()), std::move(value));
  }
  return entries;
}

int SkinIniFile::Read(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars) {
  if (buffer == nullptr || bufferChars <= 0) return 0;
  buffer[0] = L'\0';
  if (section == nullptr || key == nullptr) return 0;
  const std::wstring name = Lower(key);
  for (const auto& [entryKey, value] : Section(section)) {
    if (entryKey != name) continue;
    const size_t keep = std::min(value.size(), static_cast<size_t>(bufferChars - 1));
    value.copy(buffer, keep);
    buffer[keep] = L'\0';
    break;
  }
  return 0;
}
