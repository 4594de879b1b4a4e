#pragma once
// Exceptions of the window layer and the strict string-to-integer conversion.
#include <stdexcept>
#include <string>

namespace ui {

// Base of every exception the window layer raises; the application's
// exception box shows Message().
class Exception : public std::runtime_error {
 public:
  explicit Exception(std::wstring message);
  const std::wstring& Message() const { return m_message; }

 private:
  std::wstring m_message;
};

// A text that is not an integer: "'%s' is not a valid integer value".
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened for reading.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// A picture or icon file that opens but cannot be decoded.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// Strict conversion: optional leading blanks, optional sign, then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may
// follow. Decimal values must fit a 32-bit int; hexadecimal ones may use all 32
// bits ("$FFFFFFFF" is -1). Anything else throws EConvertError.
int StrToInt(const std::wstring& text);
// As StrToInt, returning fallback where StrToInt would throw.
int StrToIntDef(const std::wstring& text, int fallback);
// Like StrToInt but reports instead of throwing; value is set only on success.
bool TryStrToInt(const std::wstring& text, int& value);

// "'%s' is not a valid integer value" with the text.
std::wstring InvalidIntegerMessage(const std::wstring& text);

}  // namespace ui
