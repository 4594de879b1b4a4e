#pragma once
// A system function seen on its way out of this program: the entry of the
// program's import table for it points at a stand-in for as long as the hook
// lives. The stand-in records what it was given and calls Original(), so the
// system still receives every call. Header only.
//
//   static BOOL WINAPI Seen(DWORD action, PNOTIFYICONDATAW data) {...; return original(action, data);}
//   testsupport::ImportHook hook("shell32.dll", "Shell_NotifyIconW", &Seen);
#include <windows.h>

#include <cstring>

namespace testsupport {

class ImportHook {
 public:
  template <typename Function>
  ImportHook(const char* dll, const char* name, Function* replacement)
      : m_slot(Slot(dll, name)) {
    if (!m_slot) return;
    m_original = *m_slot;
    Write(reinterpret_cast<void*>(replacement));
  }
  ~ImportHook() {
    if (m_slot) Write(m_original);
  }
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;

  // Whether the program imports the function (so the hook is in place).
  bool Active() const { return m_slot != nullptr; }
  // The function as the system has it.
  template <typename Function>
  Function* Original() const {
    return reinterpret_cast<Function*>(m_original);
  }

 private:
  // The program's import table entry for dll!name, or null.
  static void** Slot(const char* dll, const char* name) {
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return nullptr;
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
      if (_stricmp(reinterpret_cast<const char*>(base + desc->Name), dll) != 0) continue;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk
                                                                                          : desc->FirstThunk));
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0)
          return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
    return nullptr;
  }
  void Write(void* value) {
    DWORD old = 0;
    VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &old);
    *m_slot = value;
    VirtualProtect(m_slot, sizeof(void*), old, &old);
  }
  void** m_slot;
  void* m_original = nullptr;
};

}  // namespace testsupport
