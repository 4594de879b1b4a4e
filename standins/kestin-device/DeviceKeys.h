#pragma once
// Device keys in the registry's Enum tree, for the stand-in drivers (C,
// kernel headers): deleting a device's key, and deleting one that a Wine
// session ended at once (`wineserver -k`) left half made.
#include <ntddk.h>

#define KESTIN_ENUM_KEY L"\\Registry\\Machine\\System\\CurrentControlSet\\Enum\\"

// Deletes the key and its subkeys (as deep as a device key's go).
static void KestinDeleteKeyTree(HANDLE parent, PCWSTR path, int depth) {
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;
  HANDLE key;
  RtlInitUnicodeString(&name, path);
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, parent, NULL);
  if (!NT_SUCCESS(ZwOpenKey(&key, KEY_ALL_ACCESS, &attributes))) return;
  WCHAR last[128];
  last[0] = 0;
  UCHAR buffer[sizeof(KEY_BASIC_INFORMATION) + 128 * sizeof(WCHAR)];
  ULONG length = 0;
  // The first subkey each time, until none is left or one would not go.
  while (depth < 4 &&
         NT_SUCCESS(ZwEnumerateKey(key, 0, KeyBasicInformation, buffer, sizeof buffer - sizeof(WCHAR), &length))) {
    KEY_BASIC_INFORMATION* info = (KEY_BASIC_INFORMATION*)buffer;
    const ULONG chars = info->NameLength / sizeof(WCHAR);
    if (chars >= 128) break;
    info->Name[chars] = 0;
    ULONG same = 0;
    while (same <= chars && info->Name[same] == last[same]) ++same;
    if (same > chars) break;
    RtlCopyMemory(last, info->Name, (chars + 1) * sizeof(WCHAR));
    KestinDeleteKeyTree(key, last, depth + 1);
  }
  ZwDeleteKey(key);
  ZwClose(key);
}

// Deletes the device key (a full registry path) when it is a phantom: one
// that Wine made for a new device and had not yet registered when its
// session ended at once. Wine neither makes such a key again nor opens it,
// so the device it stands for would never start again in that prefix.
static void KestinDeletePhantomKey(PCWSTR path) {
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;
  HANDLE key;
  RtlInitUnicodeString(&name, path);
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, NULL, NULL);
  if (!NT_SUCCESS(ZwOpenKey(&key, KEY_READ, &attributes))) return;
  UNICODE_STRING value;
  RtlInitUnicodeString(&value, L"Phantom");
  UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + sizeof(ULONG)];
  KEY_VALUE_PARTIAL_INFORMATION* info = (KEY_VALUE_PARTIAL_INFORMATION*)buffer;
  ULONG length = 0;
  const BOOLEAN phantom =
      NT_SUCCESS(ZwQueryValueKey(key, &value, KeyValuePartialInformation, buffer, sizeof buffer, &length)) &&
      info->Type == REG_DWORD && info->DataLength == sizeof(ULONG) && *(const ULONG*)info->Data != 0;
  ZwClose(key);
  if (phantom) KestinDeleteKeyTree(NULL, path, 0);
}
