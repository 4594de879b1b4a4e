// Shell links in the all-users Programs menu and on the user's desktop.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "installer/InstallerSystem.h"

namespace {

std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  const HRESULT hr = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
  if (FAILED(hr)) {
    InstallerLog(L"***** SHGetFolderPath 0x%X FAIL! (0x%08lX) *****\n", csidl, static_cast<unsigned long>(hr));
    return std::wstring();
  }
  return folder;
}

// The folder of a path, without its last backslash unless it is a drive's root.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return std::wstring();
  return path.substr(0, (slash == 0 || path[slash - 1] == L':') ? slash + 1 : slash);
}

void CreateShortcutFolder(const std::wstring& folder) {
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    InstallerLog(L"***** Create Directory %ls FAIL! (%lu) *****\n", folder.c_str(), GetLastError());
  }
}

// Saves a link to target at the path linkPath() gives (making the folders on
// its way); linkPath() is asked only once the link object is ready.
template <class LinkPathFn>
void SaveShortcut(const std::wstring& target, LinkPathFn linkPath) {
  const HRESULT init = CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = link->SetPath(target.c_str());
  // The target's own folder as the working folder, so that a program started
  // from the shortcut finds its libraries beside it and nowhere else.
  if (SUCCEEDED(hr)) hr = link->SetWorkingDirectory(FolderOf(target).c_str());
  if (FAILED(hr)) {
    InstallerLog(L"***** Shortcut to %ls: link object FAIL! (0x%08lX) *****\n", target.c_str(),
                 static_cast<unsigned long>(hr));
  } else {
    const std::wstring path = linkPath();
    hr = path.empty() ? E_FAIL : file->Save(path.c_str(), TRUE);
    if (FAILED(hr)) {
      InstallerLog(L"***** Shortcut %ls: Save FAIL! (0x%08lX) *****\n", path.c_str(), static_cast<unsigned long>(hr));
    }
  }
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  if (SUCCEEDED(init)) CoUninitialize();
}

// Programs\[upper\]folder\name.lnk, the folders made on the way.
std::wstring MenuShortcutPath(const std::wstring& upperFolder, const std::wstring& folder, const std::wstring& name) {
  std::wstring path = ShellFolder(CSIDL_COMMON_PROGRAMS);
  if (path.empty()) return path;
  if (!upperFolder.empty()) {
    path += L"\\" + upperFolder;
    CreateShortcutFolder(path);
  }
  path += L"\\" + folder;
  CreateShortcutFolder(path);
  return path + L"\\" + name + L".lnk";
}

}  // namespace

void CreateMenuShortcut(const std::wstring& folder, const std::wstring& target, const std::wstring& name) {
  CreateMenuShortcutInGroup(folder, target, name, std::wstring());
}

void CreateMenuShortcutInGroup(const std::wstring& folder, const std::wstring& target, const std::wstring& name,
                               const std::wstring& upperFolder) {
  SaveShortcut(target, [&] { return MenuShortcutPath(upperFolder, folder, name); });
}

void CreateDesktopShortcut(const std::wstring& target, const std::wstring& name) {
  SaveShortcut(target, [&] {
    const std::wstring desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
    return desktop.empty() ? desktop : desktop + L"\\" + name + L".lnk";
  });
}
