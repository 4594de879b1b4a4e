#pragma once
// An INI file held as its lines in memory, read in any of the six encodings
// that CIniMgr knows and written back in the same one. The lines are read as
// the system's profile reader reads them, so that a section and a key are
// found here exactly where GetPrivateProfileStringW finds them:
// - a line ends at CR, at LF or at both; NUL is a character like any other;
// - a line is taken without the blanks (tab, LF, VT, FF, CR, space) and
//   Ctrl-Z at either end, and an empty one is passed over;
// - a line that begins with "[" and holds a "]" is a header, whose name runs
//   to its last "]" (without blanks at either end); any other line is a key,
//   named by what comes before its first "=" ("; x=1" too, which the section
//   lists leave out but the key reader finds);
// - names compare ignoring the case of ASCII letters only, and end at a NUL;
//   the first section of a name and its first key of a name are the ones
//   found, a key line without "=" included (it has no value, and hides a
//   later key of its name);
// - a value ends at a NUL and loses one pair of enclosing quotes;
// - 8-bit text reads in the system code page, UTF-8 text as the system's
//   decoder reads it.
// Unlike the system's writer, a UTF-32 file stays whole when a value changes.
#include <string>
#include <vector>

#include "config/IniMgr.h"

// The largest INI file read, in bytes. A profile the control panel writes is
// about 2 KB and AudioConfig.cfg about 4 KB; a file hundreds of times larger
// is none of ours (a damaged or foreign file), and read whole it would take
// several times its size in memory.
constexpr unsigned long long kMaxIniFileBytes = 1u << 20;

class IniDocument {
 public:
  // Reads the file. 0 read; 1 it cannot be read (or is larger than
  // kMaxIniFileBytes), or its text is refused by the INI reader's decoder
  // (UTF-8 that does not decode, UTF-32 with a unit beyond 16 bits or a cut
  // last unit). The document is empty after a failure.
  int Load(const std::wstring& path);
  // Reads the file as Load does, but text that decoder refuses is still read,
  // UTF-8 as the system's reader reads it (each byte that is no part of a
  // valid character becomes U+FFFD), in UTF-32 a character beyond U+FFFF as
  // its surrogate pair, a unit beyond U+10FFFF as U+FFFD, and without a cut
  // last unit. 0 read; 1 the file cannot be opened
  // (a missing file too) or read; 2 it is larger than kMaxIniFileBytes. The
  // document is empty after a failure.
  int LoadLenient(const std::wstring& path);
  int Encoding() const { return m_encoding; }
  void SetEncoding(int encoding) { m_encoding = encoding; }

  // The value of [section] key; false when the section or key is missing, or
  // the key's first line has no "=".
  bool Get(const wchar_t* section, const wchar_t* key, std::wstring* value) const;
  // True when a header, or a key of a section that header opens, is named as
  // section or key only if letters beyond ASCII are compared without their
  // case as well (CompareStringOrdinal: "РУС" for "рус"): a reader that
  // folds those may find another line than Get.
  bool NamedOnlyBeyondAscii(const wchar_t* section, const wchar_t* key) const;
  // True when the text read was UTF-16 with a last byte of its own, which
  // the system's reader takes together with whatever follows it in memory.
  bool HasLoneLastByte() const { return m_loneLastByte; }
  // Replaces the line of the first matching key, or adds the key at the end
  // of the first section of that name (a missing section is added at the end
  // of the file).
  void Set(const wchar_t* section, const wchar_t* key, const std::wstring& value);

  // The text in the document's encoding: its byte-order mark (none for ANSI),
  // then each line, as it was read, ended by CR LF. Text read as ANSI comes
  // back byte for byte; other characters go to ANSI through the system code
  // page; UTF-32 takes one unit for each UTF-16 unit. Text whose start would
  // make the file read as another encoding (UTF-16LE text that begins with
  // U+0000 after FF FE is the UTF-32LE mark) begins with an empty line.
  std::string Encode() const;
  // The same in pieces: the byte-order mark (with that empty line when it is
  // needed), then line i with its CR LF.
  std::string EncodeMark() const;
  std::string EncodeLine(size_t i) const;
  // The lines as read (8-bit text widened byte by byte, by sign extension).
  const std::vector<std::wstring>& Lines() const { return m_lines; }

 private:
  // A line as the system's reader takes it.
  struct Entry {
    enum Kind : unsigned char { kBlank, kHeader, kKey } kind = kBlank;
    std::wstring name;   // the header's or the key's
    std::wstring value;  // the key's, without its quotes
    bool hasValue = false;
  };
  Entry ReadEntry(const std::wstring& line) const;
  void SetLines(std::vector<std::wstring> lines);
  // Index of the first line of the first section of that name (the line
  // after its header; 0 for the lines above the first header, which an empty
  // name finds), or -1.
  int FindSection(const wchar_t* section) const;
  // Index of the section's first line of that key, or -1; *end is then the
  // index of the line that ends the section.
  int FindKey(size_t begin, const wchar_t* key, size_t* end) const;
  std::string EncodeText(const std::wstring& text) const;
  std::vector<std::wstring> m_lines;
  std::vector<Entry> m_entries;  // one for each line
  int m_encoding = INI_ENCODING_ANSI;
  bool m_loneLastByte = false;
};

// The encoding a file's byte-order mark names (INI_ENCODING_ANSI without
// one, or when the file cannot be read).
int DetectIniFileEncoding(const std::wstring& path);

// True for the two UTF-32 encodings, which the system's profile functions
// cannot keep.
inline bool IsUtf32Encoding(int encoding) {
  return encoding == INI_ENCODING_UTF32LE || encoding == INI_ENCODING_UTF32BE;
}

// Writes [section] key = value into a UTF-32 file through IniDocument, in its
// own encoding, replacing the file in one step. 0 written; 1 the file could
// not be read (left unchanged); 2 the new file could not be written.
int WriteUtf32IniValue(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                       const std::wstring& value);
