// INI lines in memory: lookups in the manner of the system's profile reader,
// in-place changes, and the text encoded back in the file's own encoding.
#include "config/IniDocument.h"

#include <windows.h>

#include <cstdint>
#include <cwctype>

#include "config/AtomicFile.h"
#include "config/TextConvert.h"

namespace {

std::wstring TrimBlanks(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == L' ' || text[begin] == L'\t')) ++begin;
  while (end > begin && (text[end - 1] == L' ' || text[end - 1] == L'\t')) --end;
  return text.substr(begin, end - begin);
}

bool SameName(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != L'\0'; ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return i == a.size() && b[i] == L'\0';
}

bool IsHeader(const std::wstring& line) { return !line.empty() && line[0] == L'['; }

std::wstring HeaderName(const std::wstring& line) {
  const size_t close = line.find(L']');
  return TrimBlanks(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
}

// Key of a "key=value" line (trimmed), or false for a comment or an empty
// line. A line without '=' is a key with an empty value, as the system's
// reader takes it: it hides a later key of the same name.
bool KeyOf(const std::wstring& line, std::wstring* key, std::wstring* value) {
  if (line.empty() || line[0] == L';') return false;
  const size_t eq = line.find(L'=');
  *key = TrimBlanks(line.substr(0, eq));
  if (key->empty() && eq == std::wstring::npos) return false;
  if (value != nullptr) *value = eq == std::wstring::npos ? std::wstring() : TrimBlanks(line.substr(eq + 1));
  return true;
}

// The lines as the system's reader sees them: a CR alone ends a line too.
std::vector<std::wstring> SplitAtLoneCR(const std::vector<std::wstring>& lines) {
  std::vector<std::wstring> out;
  out.reserve(lines.size());
  for (const std::wstring& line : lines) {
    if (line.find(L'\r') == std::wstring::npos) {
      out.push_back(line);
      continue;
    }
    for (size_t begin = 0; begin <= line.size();) {
      size_t end = line.find(L'\r', begin);
      if (end == std::wstring::npos) end = line.size();
      const std::wstring piece = TrimBlanks(line.substr(begin, end - begin));
      if (!piece.empty()) out.push_back(piece);
      begin = end + 1;
    }
  }
  return out;
}

void AppendCodePoint(std::string& out, uint32_t cp, bool bigEndian) {
  const uint8_t b[4] = {static_cast<uint8_t>(cp), static_cast<uint8_t>(cp >> 8),
                        static_cast<uint8_t>(cp >> 16), static_cast<uint8_t>(cp >> 24)};
  for (int i = 0; i < 4; ++i) out += static_cast<char>(bigEndian ? b[3 - i] : b[i]);
}

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    ok = bytes->empty() || (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
                            read == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

// Length of the UTF-8 sequence at text[i] that the reader takes (a code
// point of 16 bits at most), or 0 when it takes none there.
size_t Utf8CharLength(const unsigned char* text, size_t i, size_t length) {
  uint32_t cp = 0;
  unsigned int n = 0;
  if (DecodeUtf8Sequence(text + i, &cp, &n, length - i) != 0 || cp > 0xFFFF) return 0;
  return n;
}

// The text after its byte-order mark with what its decoder refuses replaced
// by U+FFFD: in UTF-8 each byte that starts no sequence the reader takes, in
// UTF-32 each unit beyond 16 bits; a cut last UTF-32 unit is dropped. Other
// encodings refuse nothing.
std::string RepairedText(int encoding, const unsigned char* text, size_t length) {
  std::string out;
  if (encoding == INI_ENCODING_UTF8) {
    for (size_t i = 0; i < length;) {
      const size_t n = Utf8CharLength(text, i, length);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(reinterpret_cast<const char*>(text + i), n);
        i += n;
      }
    }
    return out;
  }
  if (encoding == INI_ENCODING_UTF32LE || encoding == INI_ENCODING_UTF32BE) {
    const bool big = encoding == INI_ENCODING_UTF32BE;
    for (size_t i = 0; i + 4 <= length; i += 4) {
      const unsigned char* u = text + i;
      uint32_t cp = big ? (uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | u[3])
                        : (uint32_t(u[3]) << 24 | uint32_t(u[2]) << 16 | uint32_t(u[1]) << 8 | u[0]);
      if (cp > 0xFFFF) cp = 0xFFFD;
      AppendCodePoint(out, cp, big);
    }
    return out;
  }
  return std::string(reinterpret_cast<const char*>(text), length);
}

}  // namespace

int IniDocument::LoadLenient(const std::wstring& path) {
  if (Load(path) == 0) return 0;
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return 1;
  CIniMgr reader;
  int length = static_cast<int>(bytes.size());
  const unsigned char* text = reader.DetectBom(reinterpret_cast<const unsigned char*>(bytes.data()), &length);
  const std::string repaired = RepairedText(reader.m_nEncoding, text, static_cast<size_t>(length));
  if (reader.DecodeTextLines(reinterpret_cast<const unsigned char*>(repaired.data()),
                             static_cast<int>(repaired.size())) != 0) {
    return 1;
  }
  m_lines = SplitAtLoneCR(reader.m_vecLines);
  m_encoding = reader.m_nEncoding;
  return 0;
}

int IniDocument::Load(const std::wstring& path) {
  m_lines.clear();
  CIniMgr reader;
  if (reader.LoadFromFile(path) != 0) return 1;
  m_lines = SplitAtLoneCR(reader.m_vecLines);
  m_encoding = reader.m_nEncoding;
  return 0;
}

int IniDocument::FindSection(const wchar_t* section) const {
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (IsHeader(m_lines[i]) && SameName(HeaderName(m_lines[i]), section)) return static_cast<int>(i);
  }
  return -1;
}

bool IniDocument::Get(const wchar_t* section, const wchar_t* key, std::wstring* value) const {
  if (section == nullptr || key == nullptr) return false;
  const int header = FindSection(section);
  if (header < 0) return false;
  std::wstring name, text;
  for (size_t i = static_cast<size_t>(header) + 1; i < m_lines.size() && !IsHeader(m_lines[i]); ++i) {
    if (!KeyOf(m_lines[i], &name, &text) || !SameName(name, key)) continue;
    if (text.size() >= 2 && ((text.front() == L'"' && text.back() == L'"') ||
                             (text.front() == L'\'' && text.back() == L'\''))) {
      text = text.substr(1, text.size() - 2);
    }
    if (value != nullptr) *value = text;
    return true;
  }
  return false;
}

void IniDocument::Set(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
  if (section == nullptr || key == nullptr) return;
  const std::wstring line = std::wstring(key) + L"=" + value;
  const int header = FindSection(section);
  if (header < 0) {
    m_lines.push_back(L"[" + std::wstring(section) + L"]");
    m_lines.push_back(line);
    return;
  }
  size_t end = static_cast<size_t>(header) + 1;
  std::wstring name;
  for (; end < m_lines.size() && !IsHeader(m_lines[end]); ++end) {
    if (KeyOf(m_lines[end], &name, nullptr) && SameName(name, key)) {
      m_lines[end] = line;
      return;
    }
  }
  // After the section's last non-empty line.
  while (end > static_cast<size_t>(header) + 1 && m_lines[end - 1].empty()) --end;
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(end), line);
}

std::string IniDocument::Encode() const {
  std::string out = EncodeMark();
  for (size_t i = 0; i < m_lines.size(); ++i) out += EncodeLine(i);
  return out;
}

std::string IniDocument::EncodeMark() const {
  switch (m_encoding) {
    case INI_ENCODING_UTF8: return "\xEF\xBB\xBF";
    case INI_ENCODING_UTF16LE: return std::string("\xFF\xFE", 2);
    case INI_ENCODING_UTF16BE: return std::string("\xFE\xFF", 2);
    case INI_ENCODING_UTF32LE: return std::string("\xFF\xFE\0\0", 4);
    case INI_ENCODING_UTF32BE: return std::string("\0\0\xFE\xFF", 4);
    default: return std::string();
  }
}

std::string IniDocument::EncodeLine(size_t i) const {
  return i < m_lines.size() ? EncodeText(m_lines[i] + L"\r\n") : std::string();
}

std::string IniDocument::EncodeText(const std::wstring& text) const {
  std::string out;
  switch (m_encoding) {
    case INI_ENCODING_UTF8: {
      const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
      out.assign(static_cast<size_t>(n > 0 ? n : 0), '\0');
      if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                            nullptr, nullptr);
      }
      break;
    }
    case INI_ENCODING_UTF16LE:
    case INI_ENCODING_UTF16BE: {
      const bool big = m_encoding == INI_ENCODING_UTF16BE;
      for (wchar_t c : text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
        out += big ? hi : lo;
        out += big ? lo : hi;
      }
      break;
    }
    case INI_ENCODING_UTF32LE:
    case INI_ENCODING_UTF32BE: {
      const bool big = m_encoding == INI_ENCODING_UTF32BE;
      for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = static_cast<uint16_t>(text[i]);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size()) {
          const uint32_t low = static_cast<uint16_t>(text[i + 1]);
          if (low >= 0xDC00 && low < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            ++i;
          }
        }
        AppendCodePoint(out, cp, big);
      }
      break;
    }
    default: {
      // Bytes read as ANSI were widened by sign extension: they narrow back
      // to themselves. Anything else goes through the system code page.
      for (wchar_t c : text) {
        const uint16_t u = static_cast<uint16_t>(c);
        if (u < 0x80 || u >= 0xFF80) {
          out += static_cast<char>(u & 0xFF);
          continue;
        }
        char mb[8];
        const int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, mb, sizeof mb, nullptr, nullptr);
        out.append(mb, static_cast<size_t>(n > 0 ? n : 0));
      }
      break;
    }
  }
  return out;
}

int DetectIniFileEncoding(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return INI_ENCODING_ANSI;
  unsigned char head[4] = {};
  DWORD read = 0;
  ReadFile(file, head, 4, &read, nullptr);
  CloseHandle(file);
  CIniMgr probe;
  int length = static_cast<int>(read);
  probe.DetectBom(head, &length);
  return probe.m_nEncoding;
}

int WriteUtf32IniValue(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                       const std::wstring& value) {
  IniDocument document;
  if (document.Load(path) != 0) return 1;
  document.Set(section, key, value);
  const std::string bytes = document.Encode();
  return WriteFileAtomic(path, bytes.data(), bytes.size()) == ATOMIC_WRITE_OK ? 0 : 2;
}
