/*
 * Parses text into 32-bit integers and builds the exceptions that report a bad one. TryStrToInt
 * does all the parsing; StrToInt turns its failure into an EConvertError, and StrToIntDef into the
 * fallback. An exception holds its message twice: wide for Message(), and as UTF-8 in the
 * runtime_error base for what().
 */
#include "ui/SysUtils.h"

#include <windows.h>

#include <cstdint>

namespace ui {
namespace {

std::string Narrow(const std::wstring& text) {
  // The conversion call below treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

// The base is initialised before m_message, so Narrow reads the message before it is moved from.
Exception::Exception(std::wstring message)
    : std::runtime_error(Narrow(message)), m_message(std::move(message)) {}

std::wstring InvalidIntegerMessage(const std::wstring& text) {
  return L"'" + text + L"' is not a valid integer value";
}

bool TryStrToInt(const std::wstring& text, int& value) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == L' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  bool hex = false;
  // The sign comes before the prefix, so "-$10" gives -16.
  if (i < n && (text[i] == L'$' || text[i] == L'x' || text[i] == L'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
    hex = true;
    i += 2;
  }
  // Blank text, a lone sign or a bare prefix such as "$" ends here, with no digits to read.
  if (i >= n) return false;
  uint64_t magnitude = 0;
  for (; i < n; ++i) {
    int digit = hex ? HexDigit(text[i]) : (text[i] >= L'0' && text[i] <= L'9' ? text[i] - L'0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Testing after each digit keeps the 64-bit magnitude from overflowing, however long the text
    // is.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  int64_t result;
  if (hex) {
    // All 32 bits are the value's bits: "$FFFFFFFF" is -1.
    result = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    if (negative) result = -result;
    if (result > INT32_MAX) result = INT32_MIN;  // -(INT32_MIN) wraps back
  } else {
    // The negative side reaches one further: "-2147483648" passes, "2147483648" fails.
    if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return false;
    result = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  }
  value = static_cast<int>(result);
  return true;
}

int StrToInt(const std::wstring& text) {
  int value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError(InvalidIntegerMessage(text));
  return value;
}

int StrToIntDef(const std::wstring& text, int fallback) {
  int value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

}  // namespace ui
