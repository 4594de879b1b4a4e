// INI lines in memory: lookups in the manner of the system's profile reader,
// in-place changes, and the text encoded back in the file's own encoding.
#include "config/IniDocument.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "config/AtomicFile.h"

namespace {

// The characters the system's reader drops at both ends of a line, a name
// and a value: the blanks of the C locale and Ctrl-Z.
bool IsBlank(wchar_t c) { return (c >= L'\t' && c <= L'\r') || c == L' ' || c == L'\x1A'; }

std::wstring TrimBlanks(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The text up to its first NUL, where the reader's names and values end.
std::wstring UpToNul(const std::wstring& text) { return text.substr(0, text.find(L'\0')); }

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

// Names compare without the case of ASCII letters only, as the reader's do.
bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// A name asked for, as the reader takes it: without blanks at either end.
std::wstring AskedName(const wchar_t* name) { return TrimBlanks(name); }

// Text split into lines at CR LF, CR alone or LF alone; the break after the
// last line gives no empty line after it. Blanks stay.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  const size_t n = text.size();
  for (size_t begin = 0; begin < n;) {
    size_t end = begin;
    while (end < n && text[end] != L'\r' && text[end] != L'\n') ++end;
    lines.push_back(text.substr(begin, end - begin));
    if (end < n) {
      const bool cr = text[end] == L'\r';
      ++end;
      if (cr && end < n && text[end] == L'\n') ++end;
    }
    begin = end;
  }
  return lines;
}

void AppendCodePoint(std::string& out, uint32_t cp, bool bigEndian) {
  const uint8_t b[4] = {static_cast<uint8_t>(cp), static_cast<uint8_t>(cp >> 8),
                        static_cast<uint8_t>(cp >> 16), static_cast<uint8_t>(cp >> 24)};
  for (int i = 0; i < 4; ++i) out += static_cast<char>(bigEndian ? b[3 - i] : b[i]);
}

// The whole file: 0 read; 1 it cannot be opened or read; 2 it is larger
// than kMaxIniFileBytes. bytes is empty after a failure.
int ReadWholeFile(const std::wstring& path, std::string* bytes) {
  bytes->clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  LARGE_INTEGER size = {};
  int result = GetFileSizeEx(file, &size) && size.QuadPart >= 0 ? 0 : 1;
  if (result == 0 && static_cast<unsigned long long>(size.QuadPart) > kMaxIniFileBytes) result = 2;
  if (result == 0 && size.QuadPart > 0) {
    bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) || read != bytes->size())
      result = 1;
  }
  CloseHandle(file);
  if (result != 0) bytes->clear();
  return result;
}

// The text after its byte-order mark as the system's reader reads it, 8-bit
// text excepted, which is widened byte by byte (by sign extension, so that
// it narrows back to itself). UTF-8 goes through the system's decoder (each
// byte that is no part of a valid character becomes U+FFFD); a last odd
// UTF-16 byte is the low byte of a character of its own; in UTF-32, which
// the system does not read, a character beyond U+FFFF becomes its surrogate
// pair, a unit beyond U+10FFFF becomes U+FFFD and a cut last unit is dropped.
std::wstring DecodedText(int encoding, const unsigned char* text, size_t length) {
  std::wstring wide;
  switch (encoding) {
    case INI_ENCODING_UTF8: {
      const int n = length == 0 ? 0
                                : MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(text),
                                                      static_cast<int>(length), nullptr, 0);
      wide.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
      if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(text), static_cast<int>(length),
                            wide.data(), n);
      }
      break;
    }
    case INI_ENCODING_UTF16LE:
    case INI_ENCODING_UTF16BE: {
      const bool big = encoding == INI_ENCODING_UTF16BE;
      for (size_t i = 0; i + 1 < length; i += 2) {
        const unsigned hi = big ? text[i] : text[i + 1], lo = big ? text[i + 1] : text[i];
        wide += static_cast<wchar_t>(hi << 8 | lo);
      }
      if (length % 2 != 0) wide += static_cast<wchar_t>(text[length - 1]);
      break;
    }
    case INI_ENCODING_UTF32LE:
    case INI_ENCODING_UTF32BE: {
      const bool big = encoding == INI_ENCODING_UTF32BE;
      for (size_t i = 0; i + 4 <= length; i += 4) {
        const unsigned char* u = text + i;
        const uint32_t cp = big ? (uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | u[3])
                                : (uint32_t(u[3]) << 24 | uint32_t(u[2]) << 16 | uint32_t(u[1]) << 8 | u[0]);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
          // A character beyond U+FFFF as one unit, as standard UTF-32 writes
          // it: its surrogate pair, which a save writes back unit by unit.
          wide += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
          wide += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
          wide += static_cast<wchar_t>(cp > 0xFFFF ? 0xFFFD : cp);
        }
      }
      break;
    }
    default:
      wide.resize(length);
      for (size_t i = 0; i < length; ++i) {
        wide[i] = static_cast<wchar_t>(static_cast<int16_t>(static_cast<signed char>(text[i])));
      }
      break;
  }
  return wide;
}

}  // namespace

int IniDocument::LoadLenient(const std::wstring& path) {
  m_lines.clear();
  m_entries.clear();
  m_loneLastByte = false;
  std::string bytes;
  if (const int read = ReadWholeFile(path, &bytes); read != 0) return read;
  CIniMgr reader;
  int length = static_cast<int>(bytes.size());
  const unsigned char* text = reader.DetectBom(reinterpret_cast<const unsigned char*>(bytes.data()), &length);
  m_encoding = reader.m_nEncoding;
  m_loneLastByte = length % 2 != 0 && (m_encoding == INI_ENCODING_UTF16LE || m_encoding == INI_ENCODING_UTF16BE);
  SetLines(SplitLines(DecodedText(m_encoding, text, static_cast<size_t>(length))));
  return 0;
}

int IniDocument::Load(const std::wstring& path) {
  m_lines.clear();
  m_entries.clear();
  m_loneLastByte = false;
  std::string bytes;
  if (ReadWholeFile(path, &bytes) != 0) return 1;
  // Text that the INI reader's decoder refuses is not taken.
  CIniMgr reader;
  int length = static_cast<int>(bytes.size());
  const unsigned char* text = reader.DetectBom(reinterpret_cast<const unsigned char*>(bytes.data()), &length);
  if (reader.DecodeTextLines(text, length) != 0) return 1;
  m_encoding = reader.m_nEncoding;
  m_loneLastByte = length % 2 != 0 && (m_encoding == INI_ENCODING_UTF16LE || m_encoding == INI_ENCODING_UTF16BE);
  SetLines(SplitLines(DecodedText(m_encoding, text, static_cast<size_t>(length))));
  return 0;
}

void IniDocument::SetLines(std::vector<std::wstring> lines) {
  m_lines = std::move(lines);
  m_entries.clear();
  m_entries.reserve(m_lines.size());
  for (const std::wstring& line : m_lines) m_entries.push_back(ReadEntry(line));
}

IniDocument::Entry IniDocument::ReadEntry(const std::wstring& line) const {
  Entry entry;
  std::wstring text = line;
  if (m_encoding == INI_ENCODING_ANSI) {
    // The reader sees 8-bit text in the system code page.
    const std::string bytes = EncodeText(line);
    const int n = bytes.empty() ? 0
                                : MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                      nullptr, 0);
    text.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  }
  text = TrimBlanks(text);
  if (text.empty()) return entry;
  const size_t close = text.rfind(L']');
  if (text[0] == L'[' && close != std::wstring::npos) {
    entry.kind = Entry::kHeader;
    entry.name = UpToNul(TrimBlanks(text.substr(1, close - 1)));
    return entry;
  }
  entry.kind = Entry::kKey;
  const size_t eq = text.find(L'=');
  entry.name = UpToNul(TrimBlanks(text.substr(0, eq)));
  if (eq == std::wstring::npos) return entry;
  entry.hasValue = true;
  entry.value = UpToNul(TrimBlanks(text.substr(eq + 1)));
  const std::wstring& v = entry.value;
  if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front()) {
    entry.value = v.substr(1, v.size() - 2);
  }
  return entry;
}

int IniDocument::FindSection(const wchar_t* section) const {
  const std::wstring name = AskedName(section);
  // The lines above the first header make a section without a name.
  if (name.empty()) return 0;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].kind == Entry::kHeader && SameName(m_entries[i].name, name)) {
      return static_cast<int>(i + 1);
    }
  }
  return -1;
}

int IniDocument::FindKey(size_t begin, const wchar_t* key, size_t* end) const {
  const std::wstring name = AskedName(key);
  size_t i = begin;
  for (; i < m_entries.size() && m_entries[i].kind != Entry::kHeader; ++i) {
    if (m_entries[i].kind == Entry::kKey && SameName(m_entries[i].name, name)) {
      *end = i;
      return static_cast<int>(i);
    }
  }
  *end = i;
  return -1;
}

bool IniDocument::Get(const wchar_t* section, const wchar_t* key, std::wstring* value) const {
  if (section == nullptr || key == nullptr) return false;
  const int begin = FindSection(section);
  if (begin < 0) return false;
  size_t end = 0;
  const int line = FindKey(static_cast<size_t>(begin), key, &end);
  if (line < 0 || !m_entries[static_cast<size_t>(line)].hasValue) return false;
  if (value != nullptr) *value = m_entries[static_cast<size_t>(line)].value;
  return true;
}

bool IniDocument::NamedOnlyBeyondAscii(const wchar_t* section, const wchar_t* key) const {
  if (section == nullptr || key == nullptr) return false;
  const std::wstring sectionName = AskedName(section), keyName = AskedName(key);
  const auto foldedOnly = [](const std::wstring& name, const std::wstring& asked) {
    return name.size() == asked.size() && !SameName(name, asked) &&
           CompareStringOrdinal(name.data(), static_cast<int>(name.size()), asked.data(),
                                static_cast<int>(asked.size()), TRUE) == CSTR_EQUAL;
  };
  // The lines above the first header are the section an empty name finds.
  bool inSection = sectionName.empty();
  for (const Entry& entry : m_entries) {
    if (entry.kind == Entry::kHeader) {
      if (foldedOnly(entry.name, sectionName)) return true;
      inSection = SameName(entry.name, sectionName);
    } else if (entry.kind == Entry::kKey && inSection && foldedOnly(entry.name, keyName)) {
      return true;
    }
  }
  return false;
}

void IniDocument::Set(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
  if (section == nullptr || key == nullptr) return;
  const std::wstring line = std::wstring(key) + L"=" + value;
  const int begin = FindSection(section);
  if (begin < 0) {
    for (const std::wstring& added : {L"[" + std::wstring(section) + L"]", line}) {
      m_lines.push_back(added);
      m_entries.push_back(ReadEntry(added));
    }
    return;
  }
  size_t end = 0;
  const int found = FindKey(static_cast<size_t>(begin), key, &end);
  if (found >= 0) {
    m_lines[static_cast<size_t>(found)] = line;
    m_entries[static_cast<size_t>(found)] = ReadEntry(line);
    return;
  }
  // After the section's last line that is not blank.
  while (end > static_cast<size_t>(begin) && m_entries[end - 1].kind == Entry::kBlank) --end;
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(end), line);
  m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(end), ReadEntry(line));
}

std::string IniDocument::Encode() const {
  std::string out = EncodeMark();
  for (size_t i = 0; i < m_lines.size(); ++i) out += EncodeLine(i);
  return out;
}

std::string IniDocument::EncodeMark() const {
  std::string mark;
  switch (m_encoding) {
    case INI_ENCODING_UTF8: mark = "\xEF\xBB\xBF"; break;
    case INI_ENCODING_UTF16LE: mark.assign("\xFF\xFE", 2); break;
    case INI_ENCODING_UTF16BE: mark.assign("\xFE\xFF", 2); break;
    case INI_ENCODING_UTF32LE: mark.assign("\xFF\xFE\0\0", 4); break;
    case INI_ENCODING_UTF32BE: mark.assign("\0\0\xFE\xFF", 4); break;
    default: break;
  }
  // The marks are told apart by the file's first four bytes: text whose
  // start would turn them into another mark (UTF-16LE text that begins with
  // U+0000 makes FF FE 00 00, the UTF-32LE mark; 8-bit text that begins with
  // the bytes of a mark) is written after a line break, an empty line that
  // every reader passes over, so that the next load reads the encoding saved.
  std::string head = mark;
  for (size_t i = 0; i < m_lines.size() && head.size() < 4; ++i) head += EncodeLine(i);
  CIniMgr probe;
  int length = static_cast<int>(std::min<size_t>(head.size(), 4));
  probe.DetectBom(reinterpret_cast<const unsigned char*>(head.data()), &length);
  if (probe.m_nEncoding != m_encoding) mark += EncodeText(L"\r\n");
  return mark;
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
      // One unit for each UTF-16 unit, surrogates as they stand: the INI
      // reader refuses a unit beyond 16 bits, and would refuse the whole file.
      const bool big = m_encoding == INI_ENCODING_UTF32BE;
      for (wchar_t c : text) AppendCodePoint(out, static_cast<uint16_t>(c), big);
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
