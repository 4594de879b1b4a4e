/*
 * Reads properties of a device and switches it off and on through the Windows SetupAPI. The
 * functions work on an element of a device information set that the caller owns. A state change
 * takes two steps in fixed order: SetPropertyChange stores the request with the element, then the
 * class installer is called to carry it out.
 */
#include "config/DeviceSetup.h"

#include <cstdlib>
#include <cwchar>

namespace {

wchar_t FoldAsciiCase(wchar_t ch) {
  return (ch >= L'a' && ch <= L'z') ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
}

bool EqualsIgnoringAsciiCase(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    // When one string is shorter, its terminator differs from the other's character, so the loop
    // ends before either is overrun.
    if (FoldAsciiCase(*a) != FoldAsciiCase(*b)) return false;
    if (*a == L'\0') return true;
  }
}

bool SetPropertyChange(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData, DWORD dwStateChange, DWORD dwScope) {
  SP_PROPCHANGE_PARAMS params = {};
  params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
  params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
  params.StateChange = dwStateChange;
  params.Scope = dwScope;
  params.HwProfile = 0;  // the current hardware profile
  // cbSize covers the header alone, while the size passed here is that of the whole structure.
  return SetupDiSetClassInstallParamsW(hDevInfo, pDevInfoData, &params.ClassInstallHeader, sizeof(params)) != FALSE;
}

}  // namespace

// The caller releases the returned buffer with free; null stands for a missing property as well as
// for a failure.
BYTE* GetDeviceRegistryProperty(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData, DWORD dwProperty,
                                DWORD* pdwType) {
  DWORD dwSize = 0;
  // A size query: without a buffer it is expected to fail with ERROR_INSUFFICIENT_BUFFER and
  // report the size in dwSize.
  if (SetupDiGetDeviceRegistryPropertyW(hDevInfo, pDevInfoData, dwProperty, nullptr, nullptr, 0, &dwSize)) {
    return nullptr;
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || dwSize == 0) return nullptr;

  // Twice the size asked for plus 4 zero bytes, so that every string in it,
  // even of a malformed property, ends inside the buffer.
  const DWORD dwBufferSize = 2 * dwSize + 4;
  BYTE* pBuffer = static_cast<BYTE*>(std::calloc(dwBufferSize, 1));
  if (pBuffer == nullptr) return nullptr;
  if (!SetupDiGetDeviceRegistryPropertyW(hDevInfo, pDevInfoData, dwProperty, pdwType, pBuffer, dwBufferSize,
                                         nullptr)) {
    std::free(pBuffer);
    return nullptr;
  }
  return pBuffer;
}

int FindInDeviceMultiSzProperty(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData, const wchar_t* pszName,
                                DWORD dwProperty) {
  DWORD dwType = 0;
  BYTE* pBuffer = GetDeviceRegistryProperty(hDevInfo, pDevInfoData, dwProperty, &dwType);
  if (pBuffer == nullptr) return 0;
  int nFound = 0;
  if (dwType == REG_MULTI_SZ) {
    // The strings lie one after another, each with its terminator, and an empty string ends the
    // list; the zero bytes behind the data provide that end even when the property lacks it.
    for (const wchar_t* p = reinterpret_cast<const wchar_t*>(pBuffer); *p != L'\0'; p += wcslen(p) + 1) {
      if (EqualsIgnoringAsciiCase(p, pszName)) {
        nFound = 1;
        break;
      }
    }
  }
  std::free(pBuffer);
  return nFound;
}

int DisableDevice(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData) {
  if (!SetPropertyChange(hDevInfo, pDevInfoData, DICS_DISABLE, DICS_FLAG_CONFIGSPECIFIC)) return 1;
  if (!SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, hDevInfo, pDevInfoData)) return 2;
  return 0;
}

int EnableDevice(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData) {
  // Enables the device globally first, then for the current hardware profile, the scope in which
  // DisableDevice switched it off. Results 1 to 5 name the call that failed.
  if (!SetPropertyChange(hDevInfo, pDevInfoData, DICS_ENABLE, DICS_FLAG_GLOBAL)) return 1;
  if (!SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, hDevInfo, pDevInfoData)) return 2;
  if (!SetPropertyChange(hDevInfo, pDevInfoData, DICS_ENABLE, DICS_FLAG_CONFIGSPECIFIC)) return 3;
  if (!SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, hDevInfo, pDevInfoData)) return 4;

  SP_DEVINSTALL_PARAMS_W installParams = {};
  installParams.cbSize = sizeof(installParams);
  if (!SetupDiGetDeviceInstallParamsW(hDevInfo, pDevInfoData, &installParams)) return 5;
  // 6 means that both enables went through but Windows asks for a reboot; RestartDevice reports
  // this as false too.
  return (installParams.Flags & DI_NEEDREBOOT) ? 6 : 0;
}

bool RestartDevice(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData) {
  DisableDevice(hDevInfo, pDevInfoData);  // a failed disable does not stop the enable
  // Blocks the calling thread for one second between the two changes.
  Sleep(1000);
  return EnableDevice(hDevInfo, pDevInfoData) == 0;
}
