/*
 * Runs the Windows colour, open and save dialogs for the dialog components. Execute hands the
 * object to an installed hook, or else picks an owner window and calls the subclass's DoExecute.
 * That step copies the properties into the API structure and writes the choice back only on
 * success, so a cancelled dialog leaves them as they were. The hook is shared by all dialogs and
 * guarded by a mutex.
 */
#include "ui/Dialogs.h"

#include <commdlg.h>

#include <mutex>
#include <vector>

#include "ui/Application.h"
#include "ui/MessageBox.h"

namespace ui {

namespace {
std::mutex g_dialogHookLock;
DialogHook g_dialogHook;

// The common dialog library is loaded when a dialog first shows, not with
// every program of the layer (it brings the common controls with it, which
// cost start-up time). Null when it or the function is missing.
template <typename Function>
Function* DialogFunction(Function*, const char* name) {
  // The handle is never freed, which keeps the returned function pointers valid.
  static HMODULE library = LoadLibraryW(L"comdlg32.dll");
  return library != nullptr ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)))
                            : nullptr;
}

// HandleIfAllocated is used so that asking for an owner never creates the main form's window; the
// dialog then has no owner.
HWND DefaultOwner(HWND owner) {
  if (owner) return owner;
  HWND active = GetActiveWindow();
  if (active) return active;
  TForm* main = Application->MainForm();
  return main ? main->HandleIfAllocated() : nullptr;
}
}  // namespace

void SetDialogHook(DialogHook hook) {
  std::lock_guard<std::mutex> lock(g_dialogHookLock);
  g_dialogHook = std::move(hook);
}

bool TCommonDialog::Execute(HWND owner) {
  DialogHook hook;
  {
    // The hook is copied under the lock and called after its release, so a hook may itself call
    // SetDialogHook without deadlocking.
    std::lock_guard<std::mutex> lock(g_dialogHookLock);
    hook = g_dialogHook;
  }
  if (hook) return hook(*this);
  return DoExecute(DefaultOwner(owner));
}

bool TColorDialog::DoExecute(HWND owner) {
  CHOOSECOLORW cc = {};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = owner;
  cc.rgbResult = ColorToRGB(m_color);
  cc.lpCustColors = m_custom;
  cc.Flags = CC_RGBINIT | CC_ANYCOLOR | (m_fullOpen ? CC_FULLOPEN : 0);
  auto chooseColor = DialogFunction(&ChooseColorW, "ChooseColorW");
  if (chooseColor == nullptr || !chooseColor(&cc)) return false;
  m_color = static_cast<TColor>(cc.rgbResult & 0xFFFFFF);
  return true;
}

bool TFileDialog::Run(HWND owner, bool save) {
  // "Name|*.ext|Name2|*.x" -> "Name\0*.ext\0Name2\0*.x\0\0"
  std::vector<wchar_t> filter;
  for (wchar_t c : m_filter) filter.push_back(c == L'|' ? L'\0' : c);
  // The first null ends the last pattern and the second ends the list.
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::vector<wchar_t> file(32768, L'\0');
  // The buffer goes in with the current name and comes back with the chosen one; the copy stops at
  // 32767 characters to keep a final null.
  m_fileName.copy(file.data(), std::min(m_fileName.size(), file.size() - 1));
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = m_filter.empty() ? nullptr : filter.data();
  ofn.nFilterIndex = static_cast<DWORD>(m_filterIndex);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = m_initialDir.empty() ? nullptr : m_initialDir.c_str();
  ofn.lpstrTitle = m_title.empty() ? nullptr : m_title.c_str();
  ofn.lpstrDefExt = m_defaultExt.empty() ? nullptr : m_defaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  auto run = save ? DialogFunction(&GetSaveFileNameW, "GetSaveFileNameW")
                  : DialogFunction(&GetOpenFileNameW, "GetOpenFileNameW");
  BOOL ok = run != nullptr && run(&ofn);
  if (!ok) return false;
  m_fileName = file.data();
  m_filterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

void ShowMessage(const std::wstring& text) {
  Application->MessageBox(text, Application->Title(), MB_OK);
}

}  // namespace ui
