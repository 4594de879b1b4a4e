// File copies, the folder-tree copy's naming rule, whole-file writes and the
// installer's own resources.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "installer/InstallerSystem.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/TestFiles.h"

using installertest::FileExists;
using installertest::FolderExists;
using installertest::ReadBytes;
using testsupport::TempFolder;

namespace {

const DWORD kMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A small skin-like tree: Src\<name>\a.txt (read-only), Src\<name>\Sub\b.txt
// (hidden), Src\<name>\Sub\Deeper\c.txt.
void MakeTree(const TempFolder& temp, const std::wstring& name) {
  const std::wstring root = temp.MakeFolder(L"Src\\" + name);
  ASSERT_TRUE(testsupport::WriteFile(root + L"a.txt", "a"));
  ASSERT_TRUE(testsupport::WriteFile(root + L"Sub\\b.txt", "bb"));
  ASSERT_TRUE(testsupport::WriteFile(root + L"Sub\\Deeper\\c.txt", "ccc"));
  SetFileAttributesW((root + L"a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((root + L"Sub\\b.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((root + L"Sub").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
}

TEST(CopyFolderTree, NamesItsDestinationByTheLastFolderNames) {
  const struct {
    const char* what;
    const wchar_t* sourceName;  // folder under Src
    const wchar_t* destination;  // under the scratch folder
    const wchar_t* filled;       // where the tree lands
  } cases[] = {
      {"names differ: the source's name is appended", L"Skin", L"Prog\\App\\", L"Prog\\App\\Skin\\"},
      {"no trailing backslash on the destination", L"Skin", L"Prog\\App", L"Prog\\App\\Skin\\"},
      {"equal names: straight into the destination", L"Plugin", L"Prog\\Plugin\\", L"Prog\\Plugin\\"},
      {"letter case counts", L"skin", L"Prog\\Skin\\", L"Prog\\Skin\\skin\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp(L"tree");
    MakeTree(temp, c.sourceName);
    temp.MakeFolder(L"Prog\\App");
    temp.MakeFolder(L"Prog\\Skin");
    ASSERT_TRUE(CopyFolderTree(temp / L"Src\\" + c.sourceName + L"\\", temp / c.destination));
    const std::wstring filled = temp / c.filled;
    EXPECT_EQ("a", ReadBytes(filled + L"a.txt"));
    EXPECT_EQ("bb", ReadBytes(filled + L"Sub\\b.txt"));
    EXPECT_EQ("ccc", ReadBytes(filled + L"Sub\\Deeper\\c.txt"));
    // Files and made folders lose their read-only and hidden marks.
    for (const wchar_t* path : {L"a.txt", L"Sub\\b.txt", L"Sub\\Deeper\\c.txt", L"Sub"}) {
      EXPECT_EQ(0u, GetFileAttributesW((filled + path).c_str()) & kMarks) << path;
    }
  }
}

TEST(CopyFolderTree, BadSourcesAndThingsInTheWay) {
  TempFolder temp(L"tree");
  // No backslash in a path: nothing happens.
  EXPECT_FALSE(CopyFolderTree(L"Skin", temp / L"Dest\\"));
  EXPECT_FALSE(CopyFolderTree(temp / L"Src\\", L"Dest"));
  // A missing or empty source: an empty destination folder and true.
  temp.MakeFolder(L"Out");
  temp.MakeFolder(L"Wide");
  EXPECT_TRUE(CopyFolderTree(temp / L"Missing\\Skin\\", temp / L"Out\\"));
  EXPECT_TRUE(FolderExists(temp / L"Out\\Skin"));
  temp.MakeFolder(L"Empty\\Lang");
  EXPECT_TRUE(CopyFolderTree(temp / L"Empty\\Lang\\", temp / L"Out\\"));
  EXPECT_TRUE(FolderExists(temp / L"Out\\Lang"));

  // A file where a folder of the tree should go, a folder where a file should
  // go: those entries fail, the rest of the tree is still copied.
  MakeTree(temp, L"Skin");
  ASSERT_TRUE(testsupport::WriteFile(temp / L"Busy\\Skin\\Sub", "a file"));
  temp.MakeFolder(L"Busy\\Skin\\a.txt");
  EXPECT_TRUE(CopyFolderTree(temp / L"Src\\Skin\\", temp / L"Busy\\"));
  EXPECT_EQ("a file", ReadBytes(temp / L"Busy\\Skin\\Sub"));
  EXPECT_TRUE(FolderExists(temp / L"Busy\\Skin\\a.txt"));

  // Names outside the system code page.
  const std::wstring odd = L"\u0416\u4e2d\u00e9";
  ASSERT_TRUE(testsupport::WriteFile(temp / L"Src\\" + odd + L"\\" + odd + L".txt", "wide"));
  EXPECT_TRUE(CopyFolderTree(temp / L"Src\\" + odd + L"\\", temp / L"Wide\\"));
  EXPECT_EQ("wide", ReadBytes(temp / L"Wide\\" + odd + L"\\" + odd + L".txt"));
}

TEST(CopyFolderTree, PathsNearAndOverThePlatformLimit) {
  TempFolder temp(L"tree");
  MakeTree(temp, L"Skin");
  // The tree's folder and first file fit within the limit, its deepest file
  // does not: that one is copied whole where the system takes such a path, or
  // not at all; never under a name cut short.
  std::wstring destination = temp.Path();
  destination += std::wstring(240 - destination.size(), L'd') + L"\\";
  ASSERT_TRUE(CreateDirectoryW(destination.c_str(), nullptr));
  EXPECT_TRUE(CopyFolderTree(temp / L"Src\\Skin\\", destination));
  EXPECT_EQ("a", ReadBytes(destination + L"Skin\\a.txt"));
  const std::wstring deep = destination + L"Skin\\Sub\\Deeper\\c.txt";
  ASSERT_GT(deep.size(), static_cast<size_t>(MAX_PATH));
  const std::wstring longPrefix = L"\\\\?\\";
  if (GetFileAttributesW((longPrefix + deep).c_str()) != INVALID_FILE_ATTRIBUTES) {
    EXPECT_EQ("ccc", ReadBytes(longPrefix + deep));
  }
  for (size_t cut = deep.size() - 4; cut < deep.size(); ++cut) {  // "c", "c.", "c.t", "c.tx"
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((longPrefix + deep.substr(0, cut)).c_str())) << cut;
  }

  // A destination over the limit: still no failure result.
  EXPECT_TRUE(CopyFolderTree(temp / L"Src\\Skin\\", temp.Path() + std::wstring(300, L'x') + L"\\"));
}

TEST(CopyOneFile, CopiesOverAnExistingFileAndFailsOnAFolder) {
  TempFolder temp(L"copy");
  ASSERT_TRUE(testsupport::WriteFile(temp / L"AudioConfig.cfg", "new"));
  ASSERT_TRUE(testsupport::WriteFile(temp / L"Prog\\AudioConfig.cfg", "old and longer"));
  EXPECT_NE(FALSE, CopyOneFile(temp / L"AudioConfig.cfg", temp / L"Prog\\AudioConfig.cfg"));
  EXPECT_EQ("new", ReadBytes(temp / L"Prog\\AudioConfig.cfg"));
  EXPECT_EQ(FALSE, CopyOneFile(temp / L"Missing.cfg", temp / L"Prog\\Missing.cfg"));
  temp.MakeFolder(L"Prog\\bee.wav");
  EXPECT_EQ(FALSE, CopyOneFile(temp / L"AudioConfig.cfg", temp / L"Prog\\bee.wav"));
}

// The folder holds only the listed names (no temporary file left behind).
bool FolderHoldsOnly(const std::wstring& folder, const std::vector<std::wstring>& names) {
  size_t count = 0;
  WIN32_FIND_DATAW entry = {};
  HANDLE listing = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return names.size() == 0;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      FindClose(listing);
      return false;
    }
    ++count;
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return count == names.size();
}

TEST(WriteBufferToFile, ResultsAndTheReplaceInOneStep) {
  TempFolder temp(L"write");
  const std::string program(70000, 'P');
  const std::wstring target = temp / L"Calder.exe";

  EXPECT_EQ(WRITE_FILE_OK, WriteBufferToFile(target, program.data(), static_cast<DWORD>(program.size())));
  EXPECT_EQ(program, ReadBytes(target));
  // Over an existing, longer file: the whole new content, nothing of the old.
  EXPECT_EQ(WRITE_FILE_OK, WriteBufferToFile(target, "MZ", 2));
  EXPECT_EQ("MZ", ReadBytes(target));
  EXPECT_TRUE(FolderHoldsOnly(temp.Path(), {L"Calder.exe"}));

  // A file in a missing folder, a folder in the target's place.
  EXPECT_EQ(WRITE_FILE_NOT_OPENED, WriteBufferToFile(temp / L"Missing\\Calder.exe", "MZ", 2));
  temp.MakeFolder(L"Tollan.exe");
  EXPECT_EQ(WRITE_FILE_NOT_OPENED, WriteBufferToFile(temp / L"Tollan.exe", "MZ", 2));
  EXPECT_TRUE(FolderExists(temp / L"Tollan.exe"));

  // A target that is held open (a running program): the old file stays whole.
  HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_EQ(WRITE_FILE_NOT_OPENED, WriteBufferToFile(target, program.data(), static_cast<DWORD>(program.size())));
  CloseHandle(held);
  EXPECT_EQ("MZ", ReadBytes(target));
  EXPECT_TRUE(FolderHoldsOnly(temp.Path(), {L"Calder.exe", L"Tollan.exe"}));

  // Paths over the platform's limit are an ordinary failure.
  EXPECT_EQ(WRITE_FILE_NOT_OPENED, WriteBufferToFile(temp.Path() + std::wstring(300, L'n') + L".exe", "MZ", 2));
}

// A temporary name of this thread's that is already taken (left by an earlier
// run whose process and thread numbers were the same).
std::wstring TakenTemporaryName(const std::wstring& folder, int attempt) {
  return folder + L"~wb" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetCurrentThreadId()) +
         L"-" + std::to_wstring(attempt) + L".tmp";
}

TEST(WriteBufferToFile, TemporaryNamesInUseArePassedOver) {
  for (int taken : {1, 3}) {
    SCOPED_TRACE(taken);
    TempFolder temp(L"taken");
    std::vector<std::wstring> names = {L"Calder.exe"};
    for (int attempt = 0; attempt < taken; ++attempt) {
      const std::wstring left = TakenTemporaryName(temp.Path(), attempt);
      ASSERT_TRUE(testsupport::WriteFile(left, "left " + std::to_string(attempt)));
      names.push_back(left.substr(temp.Path().size()));
    }
    EXPECT_EQ(WRITE_FILE_OK, WriteBufferToFile(temp / L"Calder.exe", "new", 3));
    EXPECT_EQ("new", ReadBytes(temp / L"Calder.exe"));
    for (int attempt = 0; attempt < taken; ++attempt) {
      EXPECT_EQ("left " + std::to_string(attempt), ReadBytes(TakenTemporaryName(temp.Path(), attempt)));
    }
    EXPECT_TRUE(FolderHoldsOnly(temp.Path(), names));
  }
}

// Threads writing into one folder at once, each finding its first temporary
// name taken: every file is written whole and no temporary file is left.
TEST(WriteBufferToFile, ThreadsWritingIntoOneFolderAtOnce) {
  TempFolder temp(L"threads");
  constexpr int kThreads = 4, kFiles = 10;
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ready[kThreads];
  std::vector<int> failures(kThreads, 0);
  std::vector<std::wstring> names;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    ready[t] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (int f = 0; f < kFiles; ++f) names.push_back(L"file-" + std::to_wstring(t) + L"-" + std::to_wstring(f));
    threads.emplace_back([&, t] {
      const std::wstring left = TakenTemporaryName(temp.Path(), 0);
      testsupport::WriteFile(left, "left");
      SetEvent(ready[t]);
      WaitForSingleObject(go, INFINITE);
      for (int f = 0; f < kFiles; ++f) {
        const std::string text = "thread " + std::to_string(t) + " file " + std::to_string(f);
        if (WriteBufferToFile(temp / (L"file-" + std::to_wstring(t) + L"-" + std::to_wstring(f)), text.data(),
                              static_cast<DWORD>(text.size())) != WRITE_FILE_OK) {
          ++failures[t];
        }
      }
      DeleteFileW(left.c_str());
    });
  }
  WaitForMultipleObjects(kThreads, ready, TRUE, INFINITE);
  SetEvent(go);
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    CloseHandle(ready[t]);
    for (int f = 0; f < kFiles; ++f) {
      EXPECT_EQ("thread " + std::to_string(t) + " file " + std::to_string(f),
                ReadBytes(temp / (L"file-" + std::to_wstring(t) + L"-" + std::to_wstring(f))));
    }
  }
  CloseHandle(go);
  EXPECT_TRUE(FolderHoldsOnly(temp.Path(), names));
}

// A write that fails part of the way (its bytes run into memory that cannot
// be read) leaves the old file whole and no temporary file behind.
TEST(WriteBufferToFile, AWriteThatFailsMidwayLeavesTheOldFileWhole) {
  TempFolder temp(L"midway");
  const std::wstring target = temp / L"Calder.exe";
  const std::string old(10000, 'O');
  ASSERT_EQ(WRITE_FILE_OK, WriteBufferToFile(target, old.data(), static_cast<DWORD>(old.size())));
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  const DWORD page = system.dwPageSize;
  auto* bytes = static_cast<char*>(VirtualAlloc(nullptr, page * 2, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(bytes, nullptr);
  memset(bytes, 'N', page * 2);
  DWORD was = 0;
  ASSERT_TRUE(VirtualProtect(bytes + page, page, PAGE_NOACCESS, &was));
  EXPECT_NE(WRITE_FILE_OK, WriteBufferToFile(target, bytes, page * 2));
  VirtualFree(bytes, 0, MEM_RELEASE);
  EXPECT_EQ(old, ReadBytes(target));
  EXPECT_TRUE(FolderHoldsOnly(temp.Path(), {L"Calder.exe"}));
}

TEST(LoadResourceData, FindsEveryPayloadResourceAndNotAMissingOne) {
  const struct {
    WORD id;
    const wchar_t* type;
    const wchar_t* file;  // under payload/, or null for the update package
  } cases[] = {
      {102, L"DRIVER", L"Kestin32.sys"},     {103, L"DRIVER", L"Kestin64.sys"},
      {105, L"Service", L"Quillon32.exe"},   {106, L"Service", L"Quillon64.exe"},
      {107, L"APP", L"Calder.exe"},    {108, L"UNINSTALL", L"Tollan.exe"},
      {110, L"WindowPatch", nullptr},        {111, L"APP", L"Brisca.exe"},
      {112, L"APP", L"BriscaSound.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    DWORD size = 0;
    const BYTE* bytes = LoadResourceData(c.id, c.type, &size);
    ASSERT_NE(nullptr, bytes);
    if (c.file != nullptr) {
      EXPECT_EQ(ReadBytes(installertest::PayloadPath(c.file)), std::string(reinterpret_cast<const char*>(bytes), size));
    } else {
      EXPECT_GT(size, 0u);
    }
  }
  DWORD size = 1234;
  EXPECT_EQ(nullptr, LoadResourceData(109, L"APP", &size));
  EXPECT_EQ(nullptr, LoadResourceData(102, L"APP", &size));
  EXPECT_EQ(1234u, size) << "a missing resource leaves the size alone";
}

}  // namespace
