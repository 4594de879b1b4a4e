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
  // The count includes the terminator, so 1 means no text. A path of 255 characters gives 256
  // units and passes; one of 256 gives 257 and is refused.
  const int units = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (units <= 1 || units - 1 > kMaxIniPathChars) return false;
  wide->assign(static_cast<size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide->data(), units) != units) return false;
  // The conversion wrote the terminator as the last unit; left in, it would count as a character
  // of the path.
  wide->resize(static_cast<size_t>(units - 1));
  return true;
}

// The value into the caller's buffer, cut to it.
void CopyCut(const std::wstring& value, wchar_t* buffer, int bufferChars) {
  // Needs bufferChars of at least 1, which the callers check first: 0 would turn into a huge
  // size_t here. With 256, a value of 300 characters keeps 255 and the zero lands at index 255.
  const size_t keep = std::min(value.size(), static_cast<size_t>(bufferChars - 1));
  value.copy(buffer, keep);
  buffer[keep] = L'\0';
}

}  // namespace

int ReadIniString(const std::wstring& filePath, const wchar_t* section, const wchar_t* key,
                  wchar_t* buffer, int bufferChars) {
  if (buffer == nullptr || bufferChars <= 0) return 0;
  // Cleared before the other checks, so that every early return and every failed lookup below
  // leaves an empty string.
  buffer[0] = L'\0';
  if (section == nullptr || key == nullptr || filePath.empty()) return 0;
  if (IsUtf32Encoding(DetectIniFileEncoding(filePath))) {
    // The system's reader does not know UTF-32 text.
    IniDocument document;
    std::wstring value;
    if (document.Load(filePath) == 0 && document.Get(section, key, &value)) CopyCut(value, buffer, bufferChars);
    return 0;
  }
  GetPrivateProfileStringW(section, key, L"", buffer, static_cast<DWORD>(bufferChars),
                           filePath.c_str());
  // Ends the buffer whatever the call left in its last place; a shorter value already has its own
  // terminator earlier.
  buffer[bufferChars - 1] = L'\0';
  return 0;
}

IniFileReader::IniFileReader(std::wstring filePath) : m_path(std::move(filePath)) {}

IniFileReader::~IniFileReader() = default;

int IniFileReader::Read(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars) {
  Answer(section, key, buffer, bufferChars, false);
  return 0;
}

void IniFileReader::ReadAsSystem(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars) {
  Answer(section, key, buffer, bufferChars, true);
}

// Shared by both public reads. The first call that passes the argument checks picks the source,
// and m_source keeps it for the life of the object. Later calls either answer from the loaded
// document or fall through to a key-by-key read at the end.
void IniFileReader::Answer(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars,
                           bool system) {
  if (buffer == nullptr || bufferChars <= 0) return;
  buffer[0] = L'\0';
  if (section == nullptr || key == nullptr) return;
  if (m_source == kNotRead) {
    // Set before the load is tried, so a failed load leaves this source in place and is not
    // repeated for the next key.
    m_source = kKeyByKey;
    auto document = std::make_unique<IniDocument>();
    if (!m_path.empty() && document->LoadLenient(m_path) == 0 && !document->HasLoneLastByte()) {
      m_source = kDocument;
      // As ReadIniString reads UTF-32 text: loaded strictly, or not at all.
      if (IsUtf32Encoding(document->Encoding())) {
        // Stays set even when the strict load fails. The document is then null, and Read gives an
        // empty string for each key instead of going key by key.
        m_source = kUtf32Document;
        if (document->Load(m_path) != 0) document.reset();
      }
      m_document = std::move(document);
    }
  }
  std::wstring value;
  if (m_source == kUtf32Document && !system) {
    if (m_document != nullptr && m_document->Get(section, key, &value)) CopyCut(value, buffer, bufferChars);
    return;
  }
  // In this state m_document is never null, so it needs no test. A UTF-32 file read with system
  // set matches neither branch and goes to the system call below.
  if (m_source == kDocument && !m_document->NamedOnlyBeyondAscii(section, key)) {
    // A missing section or key is a final answer: the buffer is already empty and the system is
    // not asked.
    if (!m_document->Get(section, key, &value)) return;
    // With 256 characters, a value of up to 254 is copied here. One of 255 would still fit but
    // goes to the key reader, as does any longer one.
    if (value.size() + 2 <= static_cast<size_t>(bufferChars)) {
      CopyCut(value, buffer, bufferChars);
      return;
    }
  }
  if (system) {
    GetPrivateProfileStringW(section, key, L"", buffer, static_cast<DWORD>(bufferChars), m_path.c_str());
    buffer[bufferChars - 1] = L'\0';
  } else {
    // Detects the encoding again, on the file as it is now rather than as it was at the first
    // read.
    ReadIniString(m_path, section, key, buffer, bufferChars);
  }
}

int ReadIniString(const char* filePath, const wchar_t* section, const wchar_t* key,
                  wchar_t* buffer, int bufferChars) {
  if (buffer == nullptr || bufferChars <= 0) return 0;
  // A refused path returns before the wide read could clear the buffer, so it is cleared here.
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
    // Both kinds of failure become 1; only the debug line tells them apart.
    return result == 0 ? 0 : 1;
  }
  return WritePrivateProfileStringW(section, key, value, filePath.c_str()) ? 0 : 1;
}

int WriteIniString(const char* filePath, const wchar_t* section, const wchar_t* key,
                   const wchar_t* value) {
  std::wstring path;
  // The result of the write is dropped on purpose of the interface: a refused path and a failed
  // write return 0 as well.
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
    // A quote counts only as the very first character of a field; after a space or a letter it is
    // kept as ordinary text.
    if (*p == L'"') {
      // A quoted field: commas inside belong to it, "" stands for one quote.
      ++p;
      // Without a closing quote the field runs to the end of the text, commas included.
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

    // Further fields are still parsed but not stored, so the result never exceeds fieldCount. With
    // fieldChars 256, the third field starts at offset 512.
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
  // Any failure of this query, such as denied access, counts as no file.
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
