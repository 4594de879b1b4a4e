// Vendor and product ID of a device path or hardware ID.
#include <cwchar>

#include "panel/main/USBAudioMain.h"

namespace {

// The four characters after the first marker found (upper-case spelling
// first, then the capitalised one), read as hexadecimal up to the first
// other character; 0 when neither marker is there.
uint16_t IdAfter(const wchar_t* path, const wchar_t* marker, const wchar_t* capitalised) {
  const wchar_t* at = std::wcsstr(path, marker);
  if (at == nullptr) at = std::wcsstr(path, capitalised);
  if (at == nullptr) return 0;
  at += 4;
  unsigned value = 0;
  for (int i = 0; i < 4 && at[i] != L'\0'; ++i) {
    const wchar_t c = at[i];
    unsigned digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else break;
    value = value * 16 + digit;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

void TAudioMainForm::ParseVidPid(const wchar_t* path, uint16_t* vid, uint16_t* pid) {
  // Both IDs are worked out first and stored together, so that a thread
  // reading the members never sees one cleared and the other not yet set.
  uint16_t vendor = 0, product = 0;
  if (path != nullptr) {
    vendor = IdAfter(path, L"VID_", L"Vid_");
    if (std::wcsstr(path, L"VID_") != nullptr || std::wcsstr(path, L"Vid_") != nullptr)
      product = IdAfter(path, L"PID_", L"Pid_");
  }
  if (vid != nullptr) *vid = vendor;
  if (pid != nullptr) *pid = product;
}
