// The few C runtime functions the device model's code needs, for a driver
// that links against the kernel alone: formatting goes to the kernel's own
// _vsnwprintf/_vsnprintf (always terminated here), rounding is done by hand.
#include <cstdarg>
#include <cstddef>

extern "C" {

int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);

int __mingw_vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
  if (buffer == nullptr || count == 0) return -1;
  const int written = _vsnwprintf(buffer, count, format, args);
  buffer[count - 1] = L'\0';
  return written;
}

int __mingw_vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
  if (buffer == nullptr || count == 0) return -1;
  const int written = _vsnprintf(buffer, count, format, args);
  buffer[count - 1] = '\0';
  return written;
}

long lroundf(float value) {
  return value < 0.0f ? -static_cast<long>(-value + 0.5f) : static_cast<long>(value + 0.5f);
}

}  // extern "C"
