// The control panel's INI access on 8-bit and wide paths, and its comma-list splitter.
#include "config/ProfileIni.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>

#include "config/IniDocument.h"

namespace {

// The 8-bit path (system code page) as a wide string of at most
// kMaxIniPathChars characters; false when it is missing, empty or longer.
bool WidenIniPath(const char* path, std::wstring* wide) {
  if (path == nullptr || path[0] == '\0') return false;
  const int units = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (units <= 1 || units - 1 > kMaxIniPathChars) return false;
  wide->assign(static_cast<size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide->data(), units) != units) return false;
  wide->resize(static_cast<size_t>(units - 1));
  return true;
}

}  // namespace

int ReadIniString(const std::wstring& filePath, const wchar_t* section, const wchar_t* key,
                  wchar_t* buffer, int bufferChars) {
  if (buffer == nullptr || bufferChars <= 0) return 0;
  buffer[0] = L'\0';
  if (section == nullptr || key == nullptr || filePath.empty()) return 0;
  if (IsUtf32Encoding(DetectIniFileEncoding(filePath))) {
    // The system's reader does not know UTF-32 text.
    IniDocument document;
    std::wstring value;
    if (document.Load(filePath) == 0 && document.Get(section, key, &value)) {
      value.copy(buffer, static_cast<size_t>(bufferChars - 1));
      buffer[std::min(value.size(), static_cast<size_t>(bufferChars - 1))] = L'\0';
    }
    return 0;
  }
  GetPrivateProfileStringW(section, key, L"", buffer, static_cast<DWORD>(bufferChars),
                           filePath.c_str());
  buffer[bufferChars - 1] = L'\0';
  return 0;
}

IniFileReader::IniFileReader(std::wstring filePath) : m_path(std::move(filePath)) {
  m_perKey = m_path.empty() || IsUtf32Encoding(DetectIniFileEncoding(m_path));
}

const IniFileReader::Section& IniFileReader::SectionNamed(const wchar_t* section) {
  for (const Section& s : m_sections) {
    if (s.name == section) return s;
  }
  Section s;
  s.name = section;
  if (!m_perKey) {
    // The answer fills the buffer (its size less 2) when the buffer is too small.
    std::vector<wchar_t> text;
    for (DWORD size = 4096; size <= (1u << 22); size *= 4) {
      text.assign(size, L'\0');
      const DWORD length = GetPrivateProfileSectionW(section, text.data(), size, m_path.c_str());
      if (length + 2 == size) continue;
      s.read = length > 0;
      for (const wchar_t* p = text.data(); p < text.data() + length && *p != L'\0'; p += wcslen(p) + 1) {
        s.entries.emplace_back(p);
      }
      break;
    }
  }
  m_sections.push_back(std::move(s));
  return m_sections.back();
}

int IniFileReader::Read(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars) {
  if (buffer == nullptr || bufferChars <= 0) return 0;
  buffer[0] = L'\0';
  if (section == nullptr || key == nullptr) return 0;
  const Section& s = SectionNamed(section);
  if (s.read) {
    const size_t keyLength = wcslen(key);
    for (const std::wstring& entry : s.entries) {
      const size_t eq = entry.find(L'=');
      const size_t nameLength = eq == std::wstring::npos ? entry.size() : eq;
      if (nameLength != keyLength ||
          CompareStringOrdinal(entry.c_str(), static_cast<int>(nameLength), key,
                               static_cast<int>(keyLength), TRUE) != CSTR_EQUAL) {
        continue;
      }
      // The first key of that name is the one the key reader finds.
      if (eq == std::wstring::npos) break;
      const std::wstring value = entry.substr(eq + 1);
      const auto plain = [](wchar_t c) {
        return !iswspace(c) && c != L'\x1A' && c != L'"' && c != L'\'';
      };
      if (value.size() > static_cast<size_t>(bufferChars - 1)) break;
      if (!value.empty() && (!plain(value.front()) || !plain(value.back()))) break;
      value.copy(buffer, value.size());
      buffer[value.size()] = L'\0';
      return 0;
    }
  }
  return ReadIniString(m_path, section, key, buffer, bufferChars);
}

int ReadIniString(const char* filePath, const wchar_t* section, const wchar_t* key,
                  wchar_t* buffer, int bufferChars) {
  if (buffer == nullptr || bufferChars <= 0) return 0;
  buffer[0] = L'\0';
  std::wstring path;
  if (!WidenIniPath(filePath, &path)) return 0;
  return ReadIniString(path, section, key, buffer, bufferChars);
}

int WriteIniString(const std::wstring& filePath, const wchar_t* section, const wchar_t* key,
                   const wchar_t* value) {
  if (section == nullptr || key == nullptr || filePath.empty()) return 1;
  if (IsUtf32Encoding(DetectIniFileEncoding(filePath))) {
    // The system's writer would turn every key of a UTF-32 file into garbage:
    // such a file is changed in its own encoding, or left as it is.
    if (value == nullptr) return 1;
    const int result = WriteUtf32IniValue(filePath, section, key, value);
    if (result != 0) {
      OutputDebugStringW((L"WriteIniString: " + filePath + L" left unchanged (UTF-32 text " +
                          (result == 1 ? L"not readable)\n" : L"not written)\n")).c_str());
    }
    return result == 0 ? 0 : 1;
  }
  return WritePrivateProfileStringW(section, key, value, filePath.c_str()) ? 0 : 1;
}

int WriteIniString(const char* filePath, const wchar_t* section, const wchar_t* key,
                   const wchar_t* value) {
  std::wstring path;
  if (WidenIniPath(filePath, &path)) WriteIniString(path, section, key, value);
  return 0;
}

int SplitCommaList(const wchar_t* text, wchar_t* fields, int fieldCount, int fieldChars) {
  if (fields == nullptr || fieldCount <= 0 || fieldChars <= 0) return 0;
  fields[0] = L'\0';
  if (text == nullptr || text[0] == L'\0') return 0;

  int written = 0;
  const wchar_t* p = text;
  for (;;) {
    std::wstring field;
    if (*p == L'"') {
      // A quoted field: commas inside belong to it, "" stands for one quote.
      ++p;
      while (*p != L'\0') {
        if (*p == L'"') {
          if (p[1] == L'"') {
            field += L'"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        field += *p++;
      }
    }
    while (*p != L'\0' && *p != L',') field += *p++;

    if (written < fieldCount) {
      wchar_t* slot = fields + static_cast<size_t>(written) * static_cast<size_t>(fieldChars);
      const size_t keep = std::min(field.size(), static_cast<size_t>(fieldChars - 1));
      field.copy(slot, keep);
      slot[keep] = L'\0';
      ++written;
    }
    if (*p != L',') break;
    ++p;  // a comma always opens one more field, an empty one at the end included
  }
  return written;
}

int FileExistsAnsi(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  const DWORD attributes = GetFileAttributesA(path);
  return (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) ? 1
                                                                                            : 0;
}

int FileExists(const std::wstring& path) {
  if (path.empty()) return 0;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) ? 1
                                                                                            : 0;
}
