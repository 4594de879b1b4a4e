// Shortcuts in the all-users Programs menu and on the desktop, read back for
// their targets.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer/InstallerSystem.h"
#include "tests/installer/InstallerTestSupport.h"

namespace {

// The result of the lookup isn't checked; the zeroed buffer is what makes a failed lookup come
// back as an empty string, which a caller can test for. The path has no trailing backslash, so
// callers add one before appending a name.
std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
  return folder;
}

// Both strings start empty, so a field that could not be read compares unequal to any real path in
// the test.
struct Link {
  std::wstring target;   // empty when the shortcut cannot be loaded
  std::wstring workingFolder;
};

// What a saved shortcut points at and the folder it starts its target in.
Link ReadLink(const std::wstring& linkPath) {
  Link read;
  CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  // Each step needs the one before it, and the first failure skips the rest. The pointers not
  // reached stay null, which the releases below check for.
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ))) {
    wchar_t path[MAX_PATH] = {};
    // SLGP_RAWPATH asks for the path as stored in the link, with any environment variables left
    // unexpanded.
    if (SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH))) read.target = path;
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH))) read.workingFolder = folder;
  }
  // Both interfaces must be released before CoUninitialize, which may unload the code behind them.
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  CoUninitialize();
  return read;
}

TEST(Shortcuts, LandWhereTheyShouldAndPointAtTheirTargets) {
  const std::wstring programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
  const std::wstring desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
  ASSERT_FALSE(programs.empty());
  const std::wstring folder = L"C:\\Program Files (x86)\\Velmora 72xx Audio";
  const std::wstring app = folder + L"\\Calder.exe";
  const std::wstring uninstaller = L"C:\\Program Files (x86)\\Velmora Uninstall\\Tollan.exe";
  const std::wstring manualFolder = folder + L"\\Manual\\English";
  const std::wstring manual = manualFolder + L"\\Guide.pdf";
  const std::wstring atRoot = L"C:\\Calder.exe";

  // The last argument is the upper folder: this link lands in Velmora\72xx Audio, while the empty
  // one in the next call drops that level.
  CreateMenuShortcutInGroup(L"72xx Audio", app, L"72xx Audio", L"Velmora");
  CreateMenuShortcutInGroup(L"72xx Audio", uninstaller, L"Uninstall", L"");
  CreateMenuShortcut(L"72xx Audio", manual, L"User Manual \u4e2d");
  CreateDesktopShortcut(app, L"72xx Audio");
  CreateDesktopShortcut(atRoot, L"72xx Audio at the root");
  // Replacing a shortcut of the same name.
  CreateMenuShortcutInGroup(L"72xx Audio", app, L"72xx Audio", L"Velmora");

  // Each starts its target in the target's own folder, where its libraries lie.
  const struct {
    const char* what;
    std::wstring link;
    // A reference to one of the path strings above, which outlive the table.
    const std::wstring& target;
    // No trailing backslash, except for a drive's root: "C:" alone would mean the current folder
    // on that drive.
    std::wstring workingFolder;
  } cases[] = {
      {"under the upper folder", programs + L"\\Velmora\\72xx Audio\\72xx Audio.lnk", app, folder},
      {"empty upper folder: one level", programs + L"\\72xx Audio\\Uninstall.lnk", uninstaller,
       L"C:\\Program Files (x86)\\Velmora Uninstall"},
      {"one level, a name outside the code page", programs + L"\\72xx Audio\\User Manual \u4e2d.lnk", manual,
       manualFolder},
      {"desktop", desktop + L"\\72xx Audio.lnk", app, folder},
      {"a target in a drive's root", desktop + L"\\72xx Audio at the root.lnk", atRoot, L"C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(installertest::FileExists(c.link));
    const Link link = ReadLink(c.link);
    EXPECT_EQ(c.target, link.target);
    EXPECT_EQ(c.workingFolder, link.workingFolder);
    // The links go first because RemoveDirectoryW removes only empty folders; for the same reason
    // the inner group folder is removed before Velmora.
    DeleteFileW(c.link.c_str());
  }
  RemoveDirectoryW((programs + L"\\Velmora\\72xx Audio").c_str());
  RemoveDirectoryW((programs + L"\\Velmora").c_str());
  RemoveDirectoryW((programs + L"\\72xx Audio").c_str());
}

// The names in a folder and, one level down, in its sub-folders.
std::vector<std::wstring> Listing(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    // In a do-while loop, continue still evaluates the condition, so the search moves on to the
    // next entry.
    if (name == L"." || name == L"..") continue;
    names.push_back(name);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The call recurses through all levels, prefixing each name with its path: a\b\c.lnk yields
      // "a", "a\b" and "a\b\c.lnk".
      for (const std::wstring& inner : Listing(folder + L"\\" + name)) names.push_back(name + L"\\" + inner);
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  // The search promises no order, so sorting is what lets two listings be compared with ==.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Shortcuts, AFileInTheFolderPlaceOrAnOverlongNameWritesNothing) {
  const std::wstring programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
  const std::wstring blocker = programs + L"\\Blocked";
  ASSERT_TRUE(testsupport::WriteFile(blocker, "a file"));
  // Taken once the blocking file exists, so "Blocked" is in the list.
  const std::vector<std::wstring> before = Listing(programs);
  // The file stands in for the group folder here, and for the upper folder in the next call.
  CreateMenuShortcut(L"Blocked", L"C:\\x\\Calder.exe", L"72xx Audio");
  CreateMenuShortcutInGroup(L"72xx Audio", L"C:\\x\\Calder.exe", L"72xx Audio", L"Blocked");
  // Nothing new in the menu, and the file in the way is untouched.
  EXPECT_EQ(Listing(programs), before);
  EXPECT_EQ(installertest::ReadBytes(blocker), "a file");
  DeleteFileW(blocker.c_str());

  // 300 characters exceed both MAX_PATH and the 255 that NTFS allows for one name.
  const std::wstring longName(300, L'n');
  CreateMenuShortcut(L"72xx Audio", L"C:\\x\\Calder.exe", longName);
  std::vector<std::wstring> expected = before;
  // The blocking file has just been deleted, so its name must leave the expected list.
  expected.erase(std::find(expected.begin(), expected.end(), L"Blocked"));
  // The group folder may have existed before the test; adding it again would expect a duplicate.
  if (std::find(expected.begin(), expected.end(), L"72xx Audio") == expected.end()) {
    expected.push_back(L"72xx Audio");  // the folder is made, the link is not
  }
  // The added name sits at the end, while Listing returns sorted names.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(programs), expected);
  RemoveDirectoryW((programs + L"\\72xx Audio").c_str());
}

}  // namespace
