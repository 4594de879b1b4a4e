#pragma once
// Helpers over the device-setup interface for callers that already hold a
// device-information list and one device's record in it.
#include <windows.h>
#include <setupapi.h>

// Reads a device property into a new buffer (allocated with malloc, freed by
// the caller with free) and its registry type into *pdwType when given.
// Returns nullptr when the device has no such property or it cannot be read.
BYTE* GetDeviceRegistryProperty(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData, DWORD dwProperty,
                                DWORD* pdwType);

// 1 when the property is a REG_MULTI_SZ list holding an entry equal to
// pszName (a-z and A-Z compared as equal), 0 otherwise.
int FindInDeviceMultiSzProperty(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData, const wchar_t* pszName,
                                DWORD dwProperty);

// 0 done; 1 the request cannot be set; 2 the class installer failed.
int DisableDevice(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData);

// 0 done; 1/2 the global enable could not be set/failed; 3/4 the same for the
// configuration-specific enable; 5 the install parameters cannot be read;
// 6 done, but the device needs a restart of the computer.
int EnableDevice(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData);

// Disables the device, waits a second and enables it again; true only when
// the enable gave 0.
bool RestartDevice(HDEVINFO hDevInfo, PSP_DEVINFO_DATA pDevInfoData);
