#pragma once
// Binding of the maker's SDK library: it is loaded by file name at run time
// and each of its 274 entry points is resolved by name into a process-wide
// function pointer named "fn" followed by the entry point's name
// (fnDLLQX_SetActive_Device, fnDLLQX_AudioCommand...). Callers call through
// the pointers directly; the program runs on only after a complete binding.
#include <windows.h>

#include <cstddef>

#include "panel/device/SdkTypes.h"

// The SDK library's file name, loaded without a folder so that the platform's
// library search order decides where it is found.
#define DLLQX_LIBRARY_NAME L"DLLQX_UsbAudio72xx_x32.dll"

// The number of entry points bound, in binding order.
constexpr int kDLLQXEntryPointCount = 274;

// The loaded library; null until a load succeeds.
extern HMODULE g_hSDKLibrary;

// The entry-point table: one pointer per entry point, null until bound.
#define DLLQX_DECLARE_POINTER(position, name, args) extern PFN_##name fn##name;
DLLQX_ENTRY_POINTS(DLLQX_DECLARE_POINTER)
#undef DLLQX_DECLARE_POINTER

// Loads the library and binds the whole table. A library loaded by an earlier
// call is released first.
//   0          loaded and all 274 pointers bound
//   1          the library did not load; the error box has been shown
//   2 to 275   the entry point at position (result - 1) is missing
// On any non-zero result every pointer of the table is null, so that none is
// left pointing into a released or incompletely bound library.
int Open_DLLQX_UsbAudio72xx(const wchar_t* fileName);

// Shows the platform's last error as "error <code>: <system text>" in a
// message box captioned "Error" with an OK button.
void ShowLastErrorMessage();

// The table by binding position (1 to 274), for diagnostics and tests:
// the entry point's name as looked up, and the address its pointer holds
// (null when unbound). Positions out of range give null.
const char* DLLQX_EntryPointName(int position);
FARPROC DLLQX_EntryPointAddress(int position);
