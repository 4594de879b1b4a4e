#pragma once
// Finding the device among the present devices by its first hardware ID, and
// the registry reads of the control panel. The control panel runs with the
// rights of the user who starts it: every registry read opens its key for
// reading only and never creates it.
#include <windows.h>

#include <string>

#include "config/DeviceIdMgr.h"
#include "panel/device/routes/EnumRoute.h"

// The values the device search is called with.
extern const GUID g_guidAudioDeviceClass;           // KSCATEGORY_AUDIO {6994AD04-93EF-11D0-A3CC-00A0C9223196}
extern const wchar_t g_szDeviceIdCompareTemplate[];  // "USB\VID_1D6F&PID_72XX&REV_0100&MI_00": only its length counts

// Looks at every present device of every class (the class is only a hint) in
// enumeration order and takes the first whose first hardware ID has the
// template's length and matches a pattern of the list; that ID, in the
// device's own spelling, goes to *out when out is given.
// 1 found; 0 nothing matched, or the device list cannot be obtained (out
// untouched).
int FindPresentDevice(const GUID* classGuid, const wchar_t* compareTemplate, CDeviceIdMgr* list,
                      std::wstring* out);
// The same search over a given enumeration route.
int FindPresentDevice(device::EnumRoute& route, const GUID* classGuid, const wchar_t* compareTemplate,
                      CDeviceIdMgr* list, std::wstring* out);

// Reads a REG_DWORD value under HKEY_LOCAL_MACHINE "SOFTWARE\" + keyName.
// 0 read, *out set; 1 the key cannot be opened (missing, or no rights); 2 the
// value is missing, is not a REG_DWORD or its data is longer than 4 bytes.
// *out is untouched unless 0.
int ReadRegDword(const std::wstring& keyName, const std::wstring& valueName, DWORD* out);
