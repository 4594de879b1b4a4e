#pragma once
// An INI file held as its lines in memory, read in any of the six encodings
// that CIniMgr knows and written back in the same one. Lookups answer as the
// system's profile reader does (names without case and surrounding blanks,
// the first match, a value without its surrounding blanks and quotes), so a
// file reads the same here as through GetPrivateProfileStringW; unlike the
// system's writer, a UTF-32 file stays whole when a value is changed.
#include <string>
#include <vector>

#include "config/IniMgr.h"

class IniDocument {
 public:
  // Reads the file. 0 read; 1 it cannot be read, or its text is refused by
  // its decoder (the document is then empty).
  int Load(const std::wstring& path);
  // Reads the file as Load does, but text its decoder refuses is read the way
  // the system's profile reader takes it: each byte that is no part of a
  // valid character becomes U+FFFD and the rest of the file is read. 0 read;
  // 1 it cannot be read.
  int LoadLenient(const std::wstring& path);
  int Encoding() const { return m_encoding; }
  void SetEncoding(int encoding) { m_encoding = encoding; }

  // The value of [section] key; false when the section or key is missing.
  bool Get(const wchar_t* section, const wchar_t* key, std::wstring* value) const;
  // Replaces the value of the first matching key, or adds the key at the end
  // of its section (a missing section is added at the end of the file).
  void Set(const wchar_t* section, const wchar_t* key, const std::wstring& value);

  // The text in the document's encoding: its byte-order mark (none for ANSI),
  // then each line ended by CR LF. Text read as ANSI comes back byte for byte;
  // other characters go to ANSI through the system code page.
  std::string Encode() const;
  // The same in pieces: the byte-order mark, then line i with its CR LF.
  std::string EncodeMark() const;
  std::string EncodeLine(size_t i) const;
  const std::vector<std::wstring>& Lines() const { return m_lines; }

 private:
  // Index of the header line of the first section of that name, or -1.
  int FindSection(const wchar_t* section) const;
  std::string EncodeText(const std::wstring& text) const;
  std::vector<std::wstring> m_lines;
  int m_encoding = INI_ENCODING_ANSI;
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
