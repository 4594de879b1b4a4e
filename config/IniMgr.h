#pragma once
// INI text files read whole into memory: the encoding is recognised by its
// byte-order mark (8-bit text without one), the text becomes trimmed wide
// lines, the lines are grouped into sections of key/value pairs.
//
// Matching differs from the system's private-profile reader: keys and values
// are not trimmed around "=", names compare case-sensitively, only ";" at the
// start of a line is a comment, and the first match in file order wins.
// The reader never writes a file.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// One key/value pair: first = key, second = value.
using VALUE_NAME_DEFINE = std::pair<std::wstring, std::wstring>;

// Encoding codes kept in m_nEncoding.
enum IniEncoding : int {
  INI_ENCODING_ANSI = 0,      // no mark: each byte widened on its own
  INI_ENCODING_UTF8 = 1,      // EF BB BF
  INI_ENCODING_UTF16LE = 2,   // FF FE
  INI_ENCODING_UTF16BE = 3,   // FE FF
  INI_ENCODING_UTF32LE = 4,   // FF FE 00 00
  INI_ENCODING_UTF32BE = 5,   // 00 00 FE FF
};

// Removes every leading and trailing ch from text in place; returns a copy
// of the result. Only ch is removed, never other white space.
std::wstring TrimChar(std::wstring& text, wchar_t ch);
// The same operation under a second name.
std::wstring TrimString(std::wstring& text, wchar_t ch);

class CIniSection {
 public:
  CIniSection() = default;
  ~CIniSection();

  // Removes every pair.
  void Clear();
  // Appends the pairs found in a section's raw lines.
  void ParseLines(const std::vector<std::wstring>& lines);
  // Empties *keys, then appends every pair's key in file order.
  void GetKeys(std::vector<std::wstring>* keys) const;
  // Value of the first pair whose key equals key; empty when key is empty or not found.
  std::wstring GetValue(const std::wstring& key) const;

  std::wstring m_strName;                     // set from a header-shaped raw line; no query reads it
  std::vector<VALUE_NAME_DEFINE> m_vecValues;  // pairs in file order, duplicates kept

 private:
  // Each key's first position in m_vecValues, so that a lookup does not scan
  // the section (a list of many thousand keys is looked up key by key).
  std::unordered_map<std::wstring, size_t> m_mapFirstKey;
};

// One section as found in the file.
class CIniSectionDefine {
 public:
  std::wstring m_strName;               // text between the brackets of the header line
  CIniSection m_Section;                // the parsed pairs
  std::vector<std::wstring> m_vecLines; // the header line, then every line up to the next header
};

// The extra members of the installer's second build (see REGINI_MGR below);
// nothing reads or changes them.
struct CIniMgrNoExtra {};
namespace REGINI_MGR {
struct CIniMgrExtra {
  bool m_bFlag1 = true;
  bool m_bFlag2 = false;
};
}  // namespace REGINI_MGR

// The reader. Both builds share this one implementation; they differ only in
// the members held between m_strFilePath and m_vecLines.
template <class Extra>
class CIniMgrT {
 public:
  CIniMgrT() = default;
  ~CIniMgrT();
  CIniMgrT(const CIniMgrT&) = delete;
  CIniMgrT& operator=(const CIniMgrT&) = delete;

  // Reads and parses the file; a later load replaces an earlier one.
  // 0 loaded; 1 cannot be opened; 2 length unknown; 3 no memory for the bytes;
  // 4 read failed or came back short; 5 the text was refused by its decoder;
  // 6 a section record cannot be allocated.
  int LoadFromFile(std::wstring path);
  // True when some section has exactly this name.
  bool HasSection(const std::wstring& section) const;
  // Keys of the first section of that name, in file order, duplicates included;
  // *keys is left untouched when there is no such section.
  void GetSectionKeys(const std::wstring& section, std::vector<std::wstring>* keys) const;
  // Value of the first pair with that key in the first section of that name; empty when missing.
  std::wstring GetIniValue(const std::wstring& section, const std::wstring& key) const;
  // Empties the lines and frees every section record.
  void DeleteAllSections();

  // Steps of a load. The byte pointers address the file's bytes, which carry
  // no terminator: every step is bounded by the byte count it is given.
  const unsigned char* DetectBom(const unsigned char* data, int* length);
  int DecodeTextLines(const unsigned char* text, int length);
  int DecodeAnsiLines(const unsigned char* text, int length);
  int DecodeUtf8Lines(const unsigned char* text, int length);
  int DecodeUtf16LeLines(const unsigned char* text, int length);
  int DecodeUtf16BeLines(const unsigned char* text, int length);
  int DecodeUtf32LeLines(const unsigned char* text, int length);
  int DecodeUtf32BeLines(const unsigned char* text, int length);
  int ParseSections();

  int m_nEncoding = INI_ENCODING_ANSI;  // encoding of the last file whose bytes were read
  std::wstring m_strFilePath;            // path given to the last load
  Extra m_Extra;                         // REGINI_MGR build: m_bFlag1, m_bFlag2
  std::vector<std::wstring> m_vecLines;            // decoded, trimmed lines of the last load
  std::vector<CIniSectionDefine*> m_vecSections;   // owned, in file order

 private:
  void AppendLines(const wchar_t* text, size_t units);
  int DecodeUtf32Units(std::vector<uint32_t>& units);
  const CIniSectionDefine* FindSection(const std::wstring& section) const;
};

extern template class CIniMgrT<CIniMgrNoExtra>;
extern template class CIniMgrT<REGINI_MGR::CIniMgrExtra>;

using CIniMgr = CIniMgrT<CIniMgrNoExtra>;

// The installer's second build of the same classes.
namespace REGINI_MGR {
using CIniMgr = CIniMgrT<CIniMgrExtra>;
using ::CIniSection;
using ::CIniSectionDefine;
}  // namespace REGINI_MGR
