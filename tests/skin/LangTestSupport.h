/*
 * Turns a wide string into the bytes of a text file, so that tests can feed the same text to a
 * reader in several encodings. Line ends are expanded first, then the text goes through a code
 * page conversion or is split into UTF-16 bytes by hand. All but the ANSI form start with a
 * byte-order mark.
 */
#pragma once
// Text files in chosen encodings for the language, menu and LED palette tests.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace langtest {

enum class Encoding { Ansi, Utf8Bom, Utf16LE, Utf16BE };

inline const char* EncodingName(Encoding e) {
  switch (e) {
    case Encoding::Ansi: return "ANSI";
    case Encoding::Utf8Bom: return "UTF-8 with BOM";
    case Encoding::Utf16LE: return "UTF-16LE with BOM";
    case Encoding::Utf16BE: return "UTF-16BE with BOM";
  }
  return "?";
}

// Writes text (LF line ends become CRLF) in the encoding.
inline bool WriteTextFile(const std::wstring& path, const std::wstring& text,
                          Encoding encoding = Encoding::Utf16LE) {
  std::wstring crlf;
  for (wchar_t c : text) {
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  std::string bytes;
  switch (encoding) {
    case Encoding::Ansi:
    case Encoding::Utf8Bom: {
      const UINT cp = encoding == Encoding::Ansi ? CP_ACP : CP_UTF8;
      if (encoding == Encoding::Utf8Bom) bytes = "\xEF\xBB\xBF";
      // This call only measures. The length passed excludes the terminator, so n does too and no
      // zero byte ends up in the file.
      const int n = WideCharToMultiByte(cp, 0, crlf.c_str(), static_cast<int>(crlf.size()), nullptr,
                                        0, nullptr, nullptr);
      std::string body(static_cast<size_t>(n), '\0');
      WideCharToMultiByte(cp, 0, crlf.c_str(), static_cast<int>(crlf.size()), body.data(), n,
                          nullptr, nullptr);
      bytes += body;
      break;
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      const bool be = encoding == Encoding::Utf16BE;
      bytes = be ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
      for (wchar_t c : crlf) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
        // For L'A' (0x0041) big-endian writes 00 41 and little-endian 41 00.
        bytes += be ? hi : lo;
        bytes += be ? lo : hi;
      }
      break;
    }
  }
  return testsupport::WriteFile(path, bytes);
}

}  // namespace langtest
