// The INI text reader: one file read whole, decoded by its byte-order mark,
// split into trimmed lines and grouped into sections of key/value pairs.
#include "config/IniMgr.h"

#include <cstdio>
#include <cstring>
#include <climits>
#include <memory>
#include <new>
#include <string_view>

#include "config/TextConvert.h"

namespace {

// [begin, end) of text without every leading and trailing ch.
void TrimBounds(const wchar_t* text, size_t& begin, size_t& end, wchar_t ch) {
  while (begin < end && text[begin] == ch) ++begin;
  while (end > begin && text[end - 1] == ch) --end;
}

// The size test keeps front() and back() off an empty view and guarantees that the callers' size()
// - 2 cannot wrap. "[]" passes and gives an empty name; "[a] x" does not pass, because its last
// character is not a bracket.
bool IsHeaderShaped(std::wstring_view line) {
  return line.size() >= 2 && line.front() == L'[' && line.back() == L']';
}

// Lets LoadFromFile close the file on each early return; unique_ptr does not call it for a null
// pointer.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

// Changes the caller's string and also returns a copy of the result. The tail goes first, so that
// begin is still a valid index when the head is erased.
std::wstring TrimChar(std::wstring& text, wchar_t ch) {
  size_t begin = 0, end = text.size();
  TrimBounds(text.data(), begin, end, ch);
  text.erase(end);
  text.erase(0, begin);
  return text;
}

std::wstring TrimString(std::wstring& text, wchar_t ch) { return TrimChar(text, ch); }

// --- CIniSection ---------------------------------------------------------

CIniSection::~CIniSection() { Clear(); }

// The map holds positions in m_vecValues, so the two must be emptied together. The section's name
// stays.
void CIniSection::Clear() {
  m_vecValues.clear();
  m_mapFirstKey.clear();
}

// Adds to the pairs already held rather than replacing them, so a key from an earlier call keeps
// its precedence over the same key in a later one.
void CIniSection::ParseLines(const std::vector<std::wstring>& lines) {
  m_vecValues.reserve(m_vecValues.size() + lines.size());
  m_mapFirstKey.reserve(m_vecValues.size() + lines.size());
  for (const std::wstring& raw : lines) {
    // Trimmed of blanks, then CR, then LF, as TrimChar would, without copies.
    size_t begin = 0, end = raw.size();
    // One pass for each character, so the order counts: "a=1 " followed by CR loses only the CR
    // here. AppendLines has already removed that CR in a loaded file, and this first pass then
    // takes the blank it uncovered. Tabs stay.
    TrimBounds(raw.data(), begin, end, L' ');
    TrimBounds(raw.data(), begin, end, L'\r');
    TrimBounds(raw.data(), begin, end, L'\n');
    const std::wstring_view line(raw.data() + begin, end - begin);
    if (line.empty() || line[0] == L';') continue;
    // ParseSections stores the header as the first of a record's lines, and this is where the
    // section learns its own name from it.
    if (IsHeaderShaped(line)) {
      m_strName = line.substr(1, line.size() - 2);
      continue;
    }
    // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c". Blanks around it
    // are kept: "a = 1" has the key "a " and the value " 1".
    const size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos || eq == 0) continue;  // no pair, or an empty key
    m_vecValues.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    // A key seen before keeps its first position: the first pair wins.
    m_mapFirstKey.emplace(m_vecValues.back().first, m_vecValues.size() - 1);
  }
}

// Keys come in line order with repeats included, though GetValue reaches only the first pair of a
// repeated key.
void CIniSection::GetKeys(std::vector<std::wstring>* keys) const {
  keys->clear();
  for (const VALUE_NAME_DEFINE& pair : m_vecValues) keys->push_back(pair.first);
}

// An empty result means an empty key, a missing key or a key with an empty value; the caller
// cannot tell them apart.
std::wstring CIniSection::GetValue(const std::wstring& key) const {
  if (key.empty()) return std::wstring();
  const auto found = m_mapFirstKey.find(key);
  return found != m_mapFirstKey.end() ? m_vecValues[found->second].second : std::wstring();
}

// --- CIniMgrT -------------------------------------------------------------

template <class Extra>
CIniMgrT<Extra>::~CIniMgrT() {
  DeleteAllSections();
}

// The manager owns its records through plain pointers, so they are deleted before the vector is
// cleared. A pointer obtained from FindSection is dangling afterwards.
template <class Extra>
void CIniMgrT<Extra>::DeleteAllSections() {
  m_vecLines.clear();
  for (CIniSectionDefine* record : m_vecSections) delete record;
  m_vecSections.clear();
}

// Results 1 to 4 leave the earlier sections in place, although m_strFilePath already names the new
// file. Result 5 leaves no sections, and 6 means that a record could not be allocated, before any
// pairs were parsed.
template <class Extra>
int CIniMgrT<Extra>::LoadFromFile(std::wstring path) {
  m_strFilePath = path;

  FILE* raw = nullptr;
  if (_wfopen_s(&raw, path.c_str(), L"rb") != 0 || raw == nullptr) return 1;
  std::unique_ptr<FILE, FileCloser> file(raw);

  if (fseek(file.get(), 0, SEEK_END) != 0) return 2;
  const long size = ftell(file.get());
  if (size < 0 || size > INT_MAX - 1 || fseek(file.get(), 0, SEEK_SET) != 0) return 2;
  int length = static_cast<int>(size);

  // The buffer carries no terminator: every step below is bounded by length.
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[length ? length : 1]);
  if (!buffer) return 3;

  if (length > 0) {
    // A short read counts as a failure, so a file that shrank after it was measured is not taken
    // in part.
    const size_t got = fread(buffer.get(), 1, static_cast<size_t>(length), file.get());
    if (got != static_cast<size_t>(length) || ferror(file.get())) return 4;
  }
  file.reset();

  // The old contents are dropped only now, once the new file is wholly in memory.
  DeleteAllSections();
  try {
    // Must come before decoding: it sets the m_nEncoding that DecodeTextLines switches on and
    // takes the mark off length. The result points into buffer, which therefore has to outlive the
    // decoding.
    const unsigned char* text = DetectBom(buffer.get(), &length);
    if (DecodeTextLines(text, length) != 0) {
      DeleteAllSections();
      return 5;
    }
  } catch (const std::bad_alloc&) {
    DeleteAllSections();
    return 5;
  }
  buffer.reset();
  return ParseSections() != 0 ? 6 : 0;
}

template <class Extra>
const unsigned char* CIniMgrT<Extra>::DetectBom(const unsigned char* data, int* length) {
  const int n = *length;
  int mark = 0;
  int code = INI_ENCODING_ANSI;
  // Tested before the UTF-16LE mark, which is its first two bytes; in the other order a UTF-32LE
  // file would be read as UTF-16LE.
  if (n >= 4 && data[0] == 0xFF && data[1] == 0xFE && data[2] == 0x00 && data[3] == 0x00) {
    code = INI_ENCODING_UTF32LE, mark = 4;
  } else if (n >= 4 && data[0] == 0x00 && data[1] == 0x00 && data[2] == 0xFE && data[3] == 0xFF) {
    code = INI_ENCODING_UTF32BE, mark = 4;
  } else if (n >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    code = INI_ENCODING_UTF8, mark = 3;
  } else if (n >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    code = INI_ENCODING_UTF16LE, mark = 2;
  } else if (n >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    code = INI_ENCODING_UTF16BE, mark = 2;
  }
  // Without a mark the text counts as ANSI and nothing is skipped. With EF BB BF at the head of 10
  // bytes, the caller gets data + 3 and a length of 7.
  m_nEncoding = code;
  *length = n - mark;
  return data + mark;
}

// Lines are added to m_vecLines, so the caller clears it first. The ANSI and UTF-16 decoders
// return 0 for whatever bytes they get; UTF-8 and UTF-32 text can be refused.
template <class Extra>
int CIniMgrT<Extra>::DecodeTextLines(const unsigned char* text, int length) {
  switch (m_nEncoding) {
    case INI_ENCODING_UTF8: return DecodeUtf8Lines(text, length);
    case INI_ENCODING_UTF16LE: return DecodeUtf16LeLines(text, length);
    case INI_ENCODING_UTF16BE: return DecodeUtf16BeLines(text, length);
    case INI_ENCODING_UTF32LE: return DecodeUtf32LeLines(text, length);
    case INI_ENCODING_UTF32BE: return DecodeUtf32BeLines(text, length);
    default: return DecodeAnsiLines(text, length);
  }
}

template <class Extra>
void CIniMgrT<Extra>::AppendLines(const wchar_t* text, size_t units) {
  // The text ends at its length or its first NUL, whichever comes first.
  size_t end = 0;
  while (end < units && text[end] != L'\0') ++end;

  // Only LF ends a line; a CR inside one stays. "a", CR LF, CR LF, "b" gives "a", an empty line
  // and "b": the second CR is a line of its own until it is trimmed, whereas bare LFs in a row add
  // nothing.
  size_t pos = 0;
  while (pos < end) {
    if (text[pos] == L'\n') {
      ++pos;
      continue;
    }
    size_t stop = pos;
    while (stop < end && text[stop] != L'\n') ++stop;
    size_t b = pos, e = stop;
    TrimBounds(text, b, e, L' ');
    TrimBounds(text, b, e, L'\r');
    m_vecLines.emplace_back(text + b, e - b);
    pos = stop;
  }
}

template <class Extra>
int CIniMgrT<Extra>::DecodeAnsiLines(const unsigned char* text, int length) {
  // Each byte widened on its own by sign extension: no code page applies.
  std::wstring wide(static_cast<size_t>(length), L'\0');
  for (int i = 0; i < length; ++i) {
    // Byte 0x41 stays 0x0041, while 0xE9 becomes 0xFFE9.
    wide[i] = static_cast<wchar_t>(static_cast<int16_t>(static_cast<signed char>(text[i])));
  }
  AppendLines(wide.data(), wide.size());
  return 0;
}

template <class Extra>
int CIniMgrT<Extra>::DecodeUtf8Lines(const unsigned char* text, int length) {
  unsigned int units = 0;
  // The first call only measures, the second fills the buffer. Malformed text is thus refused
  // before a line is added.
  if (Utf8ToUtf16(text, static_cast<unsigned int>(length), nullptr, &units) != 0) return 1;
  std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[units ? units : 1]());
  if (!wide) return 2;
  unsigned int written = 0;
  if (Utf8ToUtf16(text, static_cast<unsigned int>(length), wide.get(), &written) != 0) return 3;
  AppendLines(wide.get(), written);
  return 0;
}

template <class Extra>
int CIniMgrT<Extra>::DecodeUtf16LeLines(const unsigned char* text, int length) {
  // A trailing odd byte lies outside length / 2 units and is not read.
  std::wstring wide(static_cast<size_t>(length / 2), L'\0');
  // The bytes already lie in the order of a Windows wchar_t, so a plain copy decodes them,
  // whatever the alignment of text.
  if (!wide.empty()) std::memcpy(wide.data(), text, wide.size() * sizeof(wchar_t));
  AppendLines(wide.data(), wide.size());
  return 0;
}

template <class Extra>
int CIniMgrT<Extra>::DecodeUtf16BeLines(const unsigned char* text, int length) {
  std::wstring wide(static_cast<size_t>(length / 2), L'\0');
  if (!wide.empty()) std::memcpy(wide.data(), text, wide.size() * sizeof(wchar_t));
  // The copy reads bytes 00 41 as 0x4100, and the swap makes that 0x0041.
  SwapUtf16Units(wide.data(), wide.size());
  AppendLines(wide.data(), wide.size());
  return 0;
}

template <class Extra>
int CIniMgrT<Extra>::DecodeUtf32Units(std::vector<uint32_t>& units) {
  // All units are checked before any line is added, so refused text leaves m_vecLines as it was. A
  // unit such as 0x1F600 would need a surrogate pair and is refused, not converted.
  for (uint32_t u : units) {
    if (u > 0xFFFF) return 2;
  }
  std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[units.size() + 1]);
  if (!wide) return 3;
  for (size_t i = 0; i < units.size(); ++i) wide[i] = static_cast<wchar_t>(units[i]);
  AppendLines(wide.get(), units.size());
  return 0;
}

template <class Extra>
int CIniMgrT<Extra>::DecodeUtf32LeLines(const unsigned char* text, int length) {
  // A cut last unit refuses the whole text: 10 bytes are not read as two units.
  if (length % 4 != 0) return 1;
  std::vector<uint32_t> units(static_cast<size_t>(length / 4));
  if (!units.empty()) std::memcpy(units.data(), text, units.size() * sizeof(uint32_t));
  return DecodeUtf32Units(units);
}

template <class Extra>
int CIniMgrT<Extra>::DecodeUtf32BeLines(const unsigned char* text, int length) {
  if (length % 4 != 0) return 1;
  std::vector<uint32_t> units(static_cast<size_t>(length / 4));
  if (!units.empty()) std::memcpy(units.data(), text, units.size() * sizeof(uint32_t));
  SwapUtf32Units(units.data(), units.size());
  return DecodeUtf32Units(units);
}

// Groups the lines under their headers first, then parses each group. A repeated header gets a
// record of its own and is not merged with the earlier one, so lookups by that name see only the
// first.
template <class Extra>
int CIniMgrT<Extra>::ParseSections() {
  CIniSectionDefine* current = nullptr;
  for (const std::wstring& line : m_vecLines) {
    if (line.empty() || line[0] == L';') continue;
    if (IsHeaderShaped(line)) {
      CIniSectionDefine* record = new (std::nothrow) CIniSectionDefine;
      if (record == nullptr) return 1;
      // Until push_back succeeds nothing else owns the record, so a failure here must delete it.
      try {
        record->m_strName = line.substr(1, line.size() - 2);
        record->m_vecLines.push_back(line);
        m_vecSections.push_back(record);
      } catch (const std::bad_alloc&) {
        delete record;
        return 1;
      }
      current = record;
      continue;
    }
    // Lines above the first header belong to no section and are dropped.
    if (current != nullptr) current->m_vecLines.push_back(line);
  }
  for (CIniSectionDefine* record : m_vecSections) record->m_Section.ParseLines(record->m_vecLines);
  return 0;
}

// Names must match exactly, case and inner blanks included: "[ a ]" is found as " a ", not as "a".
template <class Extra>
const CIniSectionDefine* CIniMgrT<Extra>::FindSection(const std::wstring& section) const {
  for (const CIniSectionDefine* record : m_vecSections) {
    if (record->m_strName == section) return record;
  }
  return nullptr;
}

template <class Extra>
bool CIniMgrT<Extra>::HasSection(const std::wstring& section) const {
  return FindSection(section) != nullptr;
}

template <class Extra>
void CIniMgrT<Extra>::GetSectionKeys(const std::wstring& section,
                                     std::vector<std::wstring>* keys) const {
  // For a missing section the caller's list keeps what it held; for a found one it is replaced.
  if (const CIniSectionDefine* record = FindSection(section)) record->m_Section.GetKeys(keys);
}

template <class Extra>
std::wstring CIniMgrT<Extra>::GetIniValue(const std::wstring& section,
                                          const std::wstring& key) const {
  const CIniSectionDefine* record = FindSection(section);
  return record ? record->m_Section.GetValue(key) : std::wstring();
}

// The member bodies are in this source file, so a manager with another Extra type needs its own
// line here to link.
template class CIniMgrT<CIniMgrNoExtra>;
template class CIniMgrT<REGINI_MGR::CIniMgrExtra>;
