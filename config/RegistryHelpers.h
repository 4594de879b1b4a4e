#pragma once
// Access to keys under HKEY_LOCAL_MACHINE "SOFTWARE\", and writers of values
// there. For the writers the key is created
// when missing (KEY_ALL_ACCESS, no registry-view flag: a 32-bit program writes
// the 32-bit view) and closed again after the write.
#include <windows.h>

#include <string>

// Opens HKEY_LOCAL_MACHINE "SOFTWARE\" + keyName: with create, creates it when
// missing and opens it with KEY_ALL_ACCESS (no registry-view flag); without,
// opens an existing key for reading values only and never creates it. The
// key, which the caller closes, or null when it cannot be opened.
HKEY OpenSoftwareKey(const std::wstring& keyName, bool create);

// Results of both writers.
enum : int {
  REG_WRITE_OK = 0,
  REG_WRITE_NO_KEY = 1,    // the key could not be created or opened; nothing written
  REG_WRITE_NO_VALUE = 2,  // the key opened but the value could not be set
};

// Stores data as REG_SZ (terminating zero included) under "SOFTWARE\" + keyName.
int WriteRegString(const std::wstring& keyName, const std::wstring& valueName,
                   const std::wstring& data);

// Stores value as REG_DWORD under "SOFTWARE\" + keyName.
int WriteRegDword(const std::wstring& keyName, const std::wstring& valueName, DWORD value);
