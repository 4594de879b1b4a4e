// File and folder-tree copies, whole-file writes and the installer's own
// resources. Paths are wide strings of any length: one the system refuses
// (too long, a file where a folder should be, ...) is an ordinary failure
// and is logged.
#include <windows.h>

#include <string>

#include "installer/InstallerSystem.h"

namespace {

// How many temporary names a write tries before it gives up.
constexpr int kTemporaryNameAttempts = 1000;

std::wstring WithBackslash(const std::wstring& path) {
  return (!path.empty() && path.back() == L'\\') ? path : path + L"\\";
}

void SetNormalAttributes(const std::wstring& path) {
  if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
    InstallerLog(L"***** SetFileAttributes %ls FAIL! (%lu) *****\n", path.c_str(), GetLastError());
  }
}

// Creates one folder and logs it; an existing one counts as a failure too.
void CreateLoggedDirectory(const std::wstring& folder) {
  InstallerLog(L"##### Create Directory = %ls\n", folder.c_str());
  if (!CreateDirectoryW(folder.c_str(), nullptr)) InstallerLog(L"***** Create Directory FAIL! *****\n");
}

// The last folder name of a path: the text after its last "\", or, when the
// path ends with "\", the text after the one before it, that "\" included.
// False when the path holds no "\".
bool LastFolderName(const std::wstring& path, std::wstring* name) {
  if (path.empty()) return false;
  size_t end = path.size();
  if (path.back() == L'\\') --end;
  if (end == 0) return false;
  const size_t slash = path.rfind(L'\\', end - 1);
  if (slash == std::wstring::npos) return false;
  *name = path.substr(slash + 1);
  return true;
}

}  // namespace

BOOL CopyOneFile(const std::wstring& source, const std::wstring& destination) {
  const BOOL copied = CopyFileW(source.c_str(), destination.c_str(), FALSE);
  if (!copied) {
    InstallerLog(L"***** CopyFile %ls -> %ls FAIL! (%lu) *****\n", source.c_str(), destination.c_str(),
                 GetLastError());
  }
  return copied;
}

bool CopyFolderTree(const std::wstring& source, const std::wstring& destination) {
  std::wstring sourceName;
  std::wstring destinationName;
  if (!LastFolderName(source, &sourceName) || !LastFolderName(destination, &destinationName)) return false;

  std::wstring target = destination;
  if (sourceName != destinationName) target = WithBackslash(target) + sourceName;
  while (!target.empty() && target.back() == L'\\') target.pop_back();
  CreateLoggedDirectory(target);

  const std::wstring sourceFolder = WithBackslash(source);
  WIN32_FIND_DATAW entry = {};
  HANDLE listing = FindFirstFileW((sourceFolder + L"*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) {
    InstallerLog(L"***** CopyFolderTree: %ls cannot be listed (%lu) *****\n", sourceFolder.c_str(), GetLastError());
    return true;
  }
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring from = sourceFolder + name;
    const std::wstring to = target + L"\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CreateLoggedDirectory(to);
      SetNormalAttributes(to);
      CopyFolderTree(from, to);
    } else {
      if (CopyOneFile(from, to)) SetNormalAttributes(to);
    }
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return true;
}

int WriteBufferToFile(const std::wstring& path, const void* bytes, DWORD size) {
  const size_t slash = path.rfind(L'\\');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  // The temporary name is this thread's; a name already taken (left by an
  // earlier run, or by anyone else) is passed over, since the file system,
  // not a counter, decides which name is free.
  const std::wstring base = folder + L"~wb" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetCurrentThreadId()) + L"-";
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < kTemporaryNameAttempts &&
                        (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
       ++attempt) {
    temporary = base + std::to_wstring(attempt) + L".tmp";
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) error = GetLastError();
  }
  if (file == INVALID_HANDLE_VALUE) {
    InstallerLog(L"***** WriteBufferToFile: %ls not opened (%lu) *****\n", temporary.c_str(), error);
    return WRITE_FILE_NOT_OPENED;
  }
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, bytes, size, &written, nullptr);
  const BOOL flushed = FlushFileBuffers(file);
  CloseHandle(file);
  if (!wrote || written != size || !flushed) {
    InstallerLog(L"***** WriteBufferToFile: %lu of %lu bytes written to %ls *****\n", written, size,
                 temporary.c_str());
    DeleteFileW(temporary.c_str());
    return WRITE_FILE_SHORT;
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    InstallerLog(L"***** WriteBufferToFile: %ls not replaced (%lu) *****\n", path.c_str(), GetLastError());
    DeleteFileW(temporary.c_str());
    return WRITE_FILE_NOT_OPENED;
  }
  return WRITE_FILE_OK;
}

const BYTE* LoadResourceData(WORD id, const std::wstring& typeName, DWORD* size) {
  HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(id), typeName.c_str());
  if (resource == nullptr) {
    InstallerLog(L"***** LoadResourceData: %ls %u not found *****\n", typeName.c_str(), id);
    return nullptr;
  }
  const DWORD bytes = SizeofResource(nullptr, resource);
  if (bytes == 0) {
    InstallerLog(L"***** LoadResourceData: %ls %u is empty *****\n", typeName.c_str(), id);
    return nullptr;
  }
  HGLOBAL loaded = LoadResource(nullptr, resource);
  const BYTE* data = loaded == nullptr ? nullptr : static_cast<const BYTE*>(LockResource(loaded));
  if (data == nullptr) {
    InstallerLog(L"***** LoadResourceData: %ls %u not loaded *****\n", typeName.c_str(), id);
    return nullptr;
  }
  *size = bytes;
  return data;
}
