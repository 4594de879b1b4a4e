// Loads the SDK library and resolves its entry points by name, in binding order.
#include "panel/device/SdkBinding.h"

#include <cstring>
#include <string>

#include "ui/MessageBox.h"

HMODULE g_hSDKLibrary = nullptr;

#define DLLQX_DEFINE_POINTER(position, name, args) PFN_##name fn##name = nullptr;
DLLQX_ENTRY_POINTS(DLLQX_DEFINE_POINTER)
#undef DLLQX_DEFINE_POINTER

namespace {

// One row per entry point: the name looked up and the pointer it binds.
struct EntryPointSlot {
  int position;
  const char* name;
  void* pointer;  // address of the fnDLLQX_ pointer
};

#define DLLQX_SLOT(position, name, args) {position, #name, &fn##name},
constexpr EntryPointSlot kEntryPoints[] = {DLLQX_ENTRY_POINTS(DLLQX_SLOT)};
#undef DLLQX_SLOT

static_assert(sizeof(kEntryPoints) / sizeof(kEntryPoints[0]) == kDLLQXEntryPointCount,
              "the binding order holds 274 entry points");
static_assert(sizeof(FARPROC) == sizeof(PFN_DLLQX_AudioCommand),
              "entry-point pointers are plain code addresses");

constexpr bool PositionsInOrder() {
  int expected = 1;
  for (const EntryPointSlot& slot : kEntryPoints) {
    if (slot.position != expected++) return false;
  }
  return true;
}
static_assert(PositionsInOrder(), "binding positions run 1, 2, 3... without gaps");

void StorePointer(const EntryPointSlot& slot, FARPROC address) {
  std::memcpy(slot.pointer, &address, sizeof address);
}

FARPROC LoadPointer(const EntryPointSlot& slot) {
  FARPROC address;
  std::memcpy(&address, slot.pointer, sizeof address);
  return address;
}

void ClearTable() {
  for (const EntryPointSlot& slot : kEntryPoints) StorePointer(slot, nullptr);
}

// "***** <name> *****\n" for a missing entry point (positions 3 on).
void WriteMissingLine(const char* name) {
  std::wstring line = L"***** ";
  for (const char* p = name; *p != '\0'; ++p) line += static_cast<wchar_t>(*p);
  line += L" *****\n";
  OutputDebugStringW(line.c_str());
}

}  // namespace

void ShowLastErrorMessage() {
  const DWORD code = GetLastError();
  wchar_t* systemText = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&systemText), 0, nullptr);

  // "error %d: %s"; a code the system has no text for still shows its number.
  std::wstring text = L"error " + std::to_wstring(static_cast<int>(code)) + L": ";
  if (length != 0 && systemText != nullptr) text.append(systemText, length);
  if (systemText != nullptr) LocalFree(systemText);

  ui::ShowMessageBox(nullptr, text, L"Error", MB_OK);
}

int Open_DLLQX_UsbAudio72xx(const wchar_t* fileName) {
  if (g_hSDKLibrary != nullptr) {
    FreeLibrary(g_hSDKLibrary);
    g_hSDKLibrary = nullptr;
  }
  // Nothing may point into the module just released.
  ClearTable();

  g_hSDKLibrary = fileName != nullptr ? LoadLibraryW(fileName) : nullptr;
  if (g_hSDKLibrary == nullptr) {
    if (fileName == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    ShowLastErrorMessage();
    return 1;
  }

  // Every entry point is resolved before any pointer is stored, so a missing
  // one leaves the table as cleared above.
  FARPROC resolved[kDLLQXEntryPointCount];
  for (int i = 0; i < kDLLQXEntryPointCount; ++i) {
    const EntryPointSlot& slot = kEntryPoints[i];
    resolved[i] = GetProcAddress(g_hSDKLibrary, slot.name);
    if (resolved[i] == nullptr) {
      if (slot.position >= 3) WriteMissingLine(slot.name);
      return slot.position + 1;
    }
  }
  for (int i = 0; i < kDLLQXEntryPointCount; ++i) StorePointer(kEntryPoints[i], resolved[i]);
  return 0;
}

const char* DLLQX_EntryPointName(int position) {
  if (position < 1 || position > kDLLQXEntryPointCount) return nullptr;
  return kEntryPoints[position - 1].name;
}

FARPROC DLLQX_EntryPointAddress(int position) {
  if (position < 1 || position > kDLLQXEntryPointCount) return nullptr;
  return LoadPointer(kEntryPoints[position - 1]);
}
