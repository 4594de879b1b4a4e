// The folder record filled from the program's path, "AudioConfig.cfg" and the
// system's folder queries.
#include "config/AudioConfig.h"

#include <windows.h>
#include <shlobj.h>

#include <type_traits>

#include "config/ProfileIni.h"
#include "config/Wow64Helpers.h"

namespace {

// ReadIniValue's buffer: a longer value comes back cut to one less.
constexpr int kReadIniValueChars = 1024;

// Debug lines are cut to the 256-character buffer they were always meant for.
constexpr size_t kDebugLineChars = 256;

// Cuts prefix and value together to 254 characters; the newline makes 255 and the terminating null
// fills the 256th.
void OutputBoundedLine(const wchar_t* prefix, const std::wstring& value) {
  std::wstring line = prefix + value;
  if (line.size() > kDebugLineChars - 2) line.resize(kDebugLineChars - 2);
  line += L'\n';
  OutputDebugStringW(line.c_str());
}

// "C:\Data" becomes "C:\Data\", a path that already ends in a backslash stays as it is, and an
// empty one becomes a single backslash.
std::wstring WithTrailingBackslash(const wchar_t* folder) {
  std::wstring text = folder;
  if (text.empty() || text.back() != L'\\') text += L'\\';
  return text;
}

// Both programs' records are filled by this one reader; the installer's has
// two keys more.
template <class Record>
void ReadAudioConfigInto(const std::wstring& configFileName, const std::wstring& programPath,
                         Record* record, IniFileReader* given) {
  // Decided at compile time by whether Record has the member ShortcutFolderNameUp. The if
  // constexpr blocks below depend on it: the other record lacks those fields, and naming them
  // outside such a block would not compile.
  constexpr bool kInstallerRecord = requires(Record r) { r.ShortcutFolderNameUp; };

  // Splits at the last backslash, which stays with the folder: "C:\Calder\Calder.exe" gives
  // "C:\Calder\" and "Calder.exe". The joins below rely on that trailing backslash. A path without
  // one is taken as a file name alone, with an empty folder.
  const size_t slash = programPath.rfind(L'\\');
  if (slash == std::wstring::npos) {
    record->SourceAppFileName = programPath;
    record->SourceFolderFullPath.clear();
  } else {
    record->SourceAppFileName = programPath.substr(slash + 1);
    record->SourceFolderFullPath = programPath.substr(0, slash + 1);
  }
  OutputBoundedLine(L"##### SourceAppFileName = ", record->SourceAppFileName);
  OutputBoundedLine(L"##### SourceFolderFullPath = ", record->SourceFolderFullPath);
  record->SourceFolder = record->SourceFolderFullPath;

  const std::wstring cfg = record->SourceFolderFullPath + configFileName;
  // The file is read once for all its keys, each answered as ReadIniValue
  // answers it.
  IniFileReader own(cfg);
  // The caller's reader is used only when its path equals cfg character for character, case
  // included; otherwise the keys come from the reader made here.
  IniFileReader& config = given != nullptr && given->Path() == cfg ? *given : own;
  // A missing or empty key leaves the field as it was, so values the caller put into the record
  // beforehand survive. The buffer is not initialised, so ReadAsSystem has to terminate it even
  // when it finds nothing.
  const auto read = [&config](const wchar_t* section, const wchar_t* key, std::wstring* value) {
    wchar_t buffer[kReadIniValueChars];
    config.ReadAsSystem(section, key, buffer, kReadIniValueChars);
    if (buffer[0] != L'\0') *value = buffer;
  };
  read(L"Language", L"LanguageFolderName", &record->LanguageFolderName);
  read(L"Skin", L"SkinFolderName", &record->SkinFolderName);
  read(L"Install", L"InstallAppTitle", &record->InstallAppTitle);
  read(L"Install", L"InstallIconFileName", &record->InstallIconFileName);
  read(L"Install", L"InstallFolderName", &record->InstallFolderName);
  read(L"Install", L"ShortcutFolderName", &record->ShortcutFolderName);
  if constexpr (kInstallerRecord) {
    read(L"Install", L"ShortcutFolderNameUp", &record->ShortcutFolderNameUp);
  }
  read(L"Install", L"AppShortcutName", &record->AppShortcutName);
  read(L"Uninstall", L"UninstallAppTitle", &record->UninstallAppTitle);
  read(L"Uninstall", L"UninstallIconFileName", &record->UninstallIconFileName);
  read(L"Uninstall", L"UninstallShortcutName", &record->UninstallShortcutName);
  read(L"Uninstall", L"Publisher", &record->Publisher);
  read(L"Uninstall", L"UninstallDisplayName", &record->UninstallDisplayName);
  read(L"Application", L"DeviceActiveIconFileName", &record->DeviceActiveIconFileName);
  read(L"Application", L"DeviceUnactiveIconFileName", &record->DeviceUnactiveIconFileName);
  read(L"Application", L"TrayIconRestorOn", &record->TrayIconRestorOn);
  read(L"Install", L"APPFileName", &record->APPFileName);
  read(L"Install", L"UserManualShortcutName", &record->UserManualShortcutName);
  read(L"Uninstall", L"UninstallFileName", &record->UninstallFileName);
  read(L"DebugLevel", L"Application", &record->ApplicationDebugLevel);
  read(L"DebugLevel", L"Service", &record->ServiceDebugLevel);
  read(L"Install", L"EffectAPPFileName", &record->EffectAPPFileName);
  read(L"Install", L"EffectAppShortcutName", &record->EffectAppShortcutName);
  read(L"Plugin", L"PluginFolderName", &record->PluginFolderName);
  if constexpr (kInstallerRecord) {
    read(L"Install", L"SoundEffectAPPFileName", &record->SoundEffectAPPFileName);
  }
  // Runs after the reads, so "0" fills in only where neither the file nor the caller supplied a
  // level.
  if (record->ApplicationDebugLevel.empty()) record->ApplicationDebugLevel = L"0";
  if (record->ServiceDebugLevel.empty()) record->ServiceDebugLevel = L"0";

  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder);
  folder[MAX_PATH - 1] = L'\0';
  record->ProgramFilesFolder = WithTrailingBackslash(folder);
  // Needs InstallFolderName from the reads above: "Calder" under "C:\Program Files\" gives
  // "C:\Program Files\Calder\".
  record->InstallFolderFullPath =
      record->ProgramFilesFolder + record->InstallFolderName + L"\\";

  const bool wow64 = RunsUnderWow64();
  wchar_t system[MAX_PATH] = {};
  // A 32-bit program on 64-bit Windows gets the 32-bit system folder here; NativeSystemFolder
  // below is asked for separately. TRUE has the folder created if it does not exist.
  SHGetSpecialFolderPathW(nullptr, system, wow64 ? CSIDL_SYSTEMX86 : CSIDL_SYSTEM, TRUE);
  system[MAX_PATH - 1] = L'\0';
  record->SystemFolder = std::wstring(system) + L"\\";

  void* redirection = nullptr;
  // Redirection is a setting of the calling thread and affects its other file access too, so it is
  // off only around this one query and is restored with the value saved here.
  if (wow64) DisableWow64Redirection(&redirection);
  wchar_t native[MAX_PATH] = {};
  const UINT nativeLength = GetSystemDirectoryW(native, MAX_PATH);
  // GetSystemDirectoryW returns 0 on failure and the needed size when the buffer is too small.
  // Either way the text is emptied, and the field ends up as a lone backslash.
  if (nativeLength == 0 || nativeLength >= MAX_PATH) native[0] = L'\0';
  if (wow64) RevertWow64Redirection(redirection);
  record->NativeSystemFolder = std::wstring(native) + L"\\";
}

}  // namespace

void ReadAudioConfig(std::wstring configFileName, std::wstring programPath,
                     calder::_APPLICATION_FOLDER_PATH* record) {
  ReadAudioConfigInto(configFileName, programPath, record, nullptr);
}

// config may be null or opened on another file; the settings are then read afresh from the file
// beside the program.
void ReadAudioConfig(std::wstring configFileName, std::wstring programPath,
                     calder::_APPLICATION_FOLDER_PATH* record, IniFileReader* config) {
  ReadAudioConfigInto(configFileName, programPath, record, config);
}

void ReadAudioConfig(std::wstring configFileName, std::wstring programPath,
                     ostrel::_APPLICATION_FOLDER_PATH* record) {
  ReadAudioConfigInto(configFileName, programPath, record, nullptr);
}

// Returns 0 with the value set, or 1 with *value untouched. A missing file, a missing key and an
// empty value all give 1, so callers cannot tell them apart. Values are cut to 1023 characters.
int ReadIniValue(std::wstring filePath, std::wstring section, std::wstring key,
                 std::wstring* value) {
  wchar_t buffer[kReadIniValueChars] = {};
  const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer,
                                                kReadIniValueChars, filePath.c_str());
  if (length == 0) return 1;
  *value = buffer;
  return 0;
}

// Creates one level per backslash, parents first, because CreateDirectoryW makes only the last
// folder of a path. "C:\A\B\" creates A and then B, while "C:\A\B" stops after A, so a path to a
// file creates just its folders. Results are ignored, as the call also fails for folders that
// already exist; a caller that needs the folder has to check for it.
void CreateDirectoryTree(std::wstring path) {
  for (size_t i = path.find(L'\\'); i != std::wstring::npos; i = path.find(L'\\', i + 1)) {
    CreateDirectoryW(path.substr(0, i + 1).c_str(), nullptr);
  }
}
