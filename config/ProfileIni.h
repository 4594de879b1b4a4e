#pragma once
// The control panel's INI access on paths held as 8-bit strings in the system
// code page or as wide strings, and its comma-list splitter.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Length of a path (in wide characters) that the INI access takes; a longer
// path is not used: reads give "" and writes do nothing.
constexpr int kMaxIniPathChars = 255;

class IniDocument;

// Reads [section] key of file into buffer (bufferChars characters, 256 by
// default; a longer value is cut) with the default "". A missing file, section
// or key gives "". Returns 0.
int ReadIniString(const char* filePath, const wchar_t* section, const wchar_t* key,
                  wchar_t* buffer, int bufferChars = 256);

// Writes [section] key = value into file, creating section and key as
// needed. The outcome is not reported: returns 0.
int WriteIniString(const char* filePath, const wchar_t* section, const wchar_t* key,
                   const wchar_t* value);

// The same read on a wide path (any length; an empty path gives ""). A UTF-32
// file, which the system's reader cannot read, is read through IniDocument.
int ReadIniString(const std::wstring& filePath, const wchar_t* section, const wchar_t* key,
                  wchar_t* buffer, int bufferChars = 256);

// The same write on a wide path, this one reporting: 0 written; 1 the path is
// empty, section or key is missing, or the system call failed. A UTF-32 file,
// which the system's writer destroys, is changed through IniDocument in its
// own encoding; when it cannot be read it stays as it is (1, and a debug line).
// A null value (removing a key) is not done on a UTF-32 file.
int WriteIniString(const std::wstring& filePath, const wchar_t* section, const wchar_t* key,
                   const wchar_t* value);

// Many keys of one file read as ReadIniString on the wide path reads each,
// with the file read once (at the first read) rather than once for each key.
// A key's value is taken from the text read (IniDocument, which finds
// sections and keys where the system's reader finds them) when the system's
// key reader gives it as it stands: a value shorter than the buffer less one
// (the system cuts a longer one its own way where quotes are dropped), and ""
// for a missing key or section. The system's key reader is asked for every
// other key, and for every key of a file whose text it reads otherwise (a
// UTF-16 file with a byte of its own at the end, one larger than
// kMaxIniFileBytes, one that cannot be read) or where a name would be found
// only by comparing letters beyond ASCII without their case. A UTF-32 file,
// which the system's reader does not know, is read once as ReadIniString
// reads it. The file is taken as it was at the first read.
class IniFileReader {
 public:
  explicit IniFileReader(std::wstring filePath);
  ~IniFileReader();
  IniFileReader(const IniFileReader&) = delete;
  IniFileReader& operator=(const IniFileReader&) = delete;
  // As ReadIniString(filePath, section, key, buffer, bufferChars). Returns 0.
  int Read(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars = 256);
  // As GetPrivateProfileStringW with the default "" (a UTF-32 file's keys
  // too, read key by key through it).
  void ReadAsSystem(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars);
  // The value (as Read into 256 characters) cut into fields by SplitCommaList;
  // the number of fields.
  template <size_t N, size_t M>
  int ReadFields(const wchar_t* section, const wchar_t* key, wchar_t (&fields)[N][M]);
  const std::wstring& Path() const { return m_path; }

 private:
  enum Source { kNotRead, kDocument, kUtf32Document, kKeyByKey };
  void Answer(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars, bool system);
  std::wstring m_path;
  Source m_source = kNotRead;
  std::unique_ptr<IniDocument> m_document;
};

// Cuts text at its commas into fieldCount consecutive fields of fieldChars
// characters each (terminator included) and returns the number of fields
// written. Nothing is trimmed; an empty text gives no field; a text that ends
// in a comma gives an empty last field; a field that begins with a double
// quote runs to its closing quote (a doubled quote inside stands for one) and
// may hold commas. Fields beyond fieldCount are dropped, a field longer than
// fieldChars - 1 is cut. The first field is cleared in every case; fields at
// and beyond the result are otherwise not written.
int SplitCommaList(const wchar_t* text, wchar_t* fields, int fieldCount, int fieldChars);

template <size_t N, size_t M>
int SplitCommaList(const wchar_t* text, wchar_t (&fields)[N][M]) {
  return SplitCommaList(text, &fields[0][0], static_cast<int>(N), static_cast<int>(M));
}

template <size_t N, size_t M>
int IniFileReader::ReadFields(const wchar_t* section, const wchar_t* key, wchar_t (&fields)[N][M]) {
  wchar_t value[256];
  Read(section, key, value, 256);
  return SplitCommaList(value, fields);
}

// 1 when path names an existing file (not a folder), else 0.
int FileExistsAnsi(const char* path);

// 1 when the wide path names an existing file (not a folder), else 0.
int FileExists(const std::wstring& path);
