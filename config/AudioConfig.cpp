// The folder record filled from the program's path, "AudioConfig.cfg" and the
// system's folder queries.
#include "config/AudioConfig.h"

#include <windows.h>
#include <shlobj.h>

#include <type_traits>

#include "config/Wow64Helpers.h"

namespace {

// Debug lines are cut to the 256-character buffer they were always meant for.
constexpr size_t kDebugLineChars = 256;

void OutputBoundedLine(const wchar_t* prefix, const std::wstring& value) {
  std::wstring line = prefix + value;
  if (line.size() > kDebugLineChars - 2) line.resize(kDebugLineChars - 2);
  line += L'\n';
  OutputDebugStringW(line.c_str());
}

std::wstring WithTrailingBackslash(const wchar_t* folder) {
  std::wstring text = folder;
  if (text.empty() || text.back() != L'\\') text += L'\\';
  return text;
}

// Both programs' records are filled by this one reader; the installer's has
// two keys more.
template <class Record>
void ReadAudioConfigInto(const std::wstring& configFileName, const std::wstring& programPath,
                         Record* record) {
  constexpr bool kInstallerRecord = requires(Record r) { r.ShortcutFolderNameUp; };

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
  ReadIniValue(cfg, L"Language", L"LanguageFolderName", &record->LanguageFolderName);
  ReadIniValue(cfg, L"Skin", L"SkinFolderName", &record->SkinFolderName);
  ReadIniValue(cfg, L"Install", L"InstallAppTitle", &record->InstallAppTitle);
  ReadIniValue(cfg, L"Install", L"InstallIconFileName", &record->InstallIconFileName);
  ReadIniValue(cfg, L"Install", L"InstallFolderName", &record->InstallFolderName);
  ReadIniValue(cfg, L"Install", L"ShortcutFolderName", &record->ShortcutFolderName);
  if constexpr (kInstallerRecord) {
    ReadIniValue(cfg, L"Install", L"ShortcutFolderNameUp", &record->ShortcutFolderNameUp);
  }
  ReadIniValue(cfg, L"Install", L"AppShortcutName", &record->AppShortcutName);
  ReadIniValue(cfg, L"Uninstall", L"UninstallAppTitle", &record->UninstallAppTitle);
  ReadIniValue(cfg, L"Uninstall", L"UninstallIconFileName", &record->UninstallIconFileName);
  ReadIniValue(cfg, L"Uninstall", L"UninstallShortcutName", &record->UninstallShortcutName);
  ReadIniValue(cfg, L"Uninstall", L"Publisher", &record->Publisher);
  ReadIniValue(cfg, L"Uninstall", L"UninstallDisplayName", &record->UninstallDisplayName);
  ReadIniValue(cfg, L"Application", L"DeviceActiveIconFileName",
               &record->DeviceActiveIconFileName);
  ReadIniValue(cfg, L"Application", L"DeviceUnactiveIconFileName",
               &record->DeviceUnactiveIconFileName);
  ReadIniValue(cfg, L"Application", L"TrayIconRestorOn", &record->TrayIconRestorOn);
  ReadIniValue(cfg, L"Install", L"APPFileName", &record->APPFileName);
  ReadIniValue(cfg, L"Install", L"UserManualShortcutName", &record->UserManualShortcutName);
  ReadIniValue(cfg, L"Uninstall", L"UninstallFileName", &record->UninstallFileName);
  ReadIniValue(cfg, L"DebugLevel", L"Application", &record->ApplicationDebugLevel);
  ReadIniValue(cfg, L"DebugLevel", L"Service", &record->ServiceDebugLevel);
  ReadIniValue(cfg, L"Install", L"EffectAPPFileName", &record->EffectAPPFileName);
  ReadIniValue(cfg, L"Install", L"EffectAppShortcutName", &record->EffectAppShortcutName);
  ReadIniValue(cfg, L"Plugin", L"PluginFolderName", &record->PluginFolderName);
  if constexpr (kInstallerRecord) {
    ReadIniValue(cfg, L"Install", L"SoundEffectAPPFileName", &record->SoundEffectAPPFileName);
  }
  if (record->ApplicationDebugLevel.empty()) record->ApplicationDebugLevel = L"0";
  if (record->ServiceDebugLevel.empty()) record->ServiceDebugLevel = L"0";

  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder);
  folder[MAX_PATH - 1] = L'\0';
  record->ProgramFilesFolder = WithTrailingBackslash(folder);
  record->InstallFolderFullPath =
      record->ProgramFilesFolder + record->InstallFolderName + L"\\";

  const bool wow64 = RunsUnderWow64();
  wchar_t system[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, system, wow64 ? CSIDL_SYSTEMX86 : CSIDL_SYSTEM, TRUE);
  system[MAX_PATH - 1] = L'\0';
  record->SystemFolder = std::wstring(system) + L"\\";

  void* redirection = nullptr;
  if (wow64) DisableWow64Redirection(&redirection);
  wchar_t native[MAX_PATH] = {};
  const UINT nativeLength = GetSystemDirectoryW(native, MAX_PATH);
  if (nativeLength == 0 || nativeLength >= MAX_PATH) native[0] = L'\0';
  if (wow64) RevertWow64Redirection(redirection);
  record->NativeSystemFolder = std::wstring(native) + L"\\";
}

}  // namespace

void ReadAudioConfig(std::wstring configFileName, std::wstring programPath,
                     calder::_APPLICATION_FOLDER_PATH* record) {
  ReadAudioConfigInto(configFileName, programPath, record);
}

void ReadAudioConfig(std::wstring configFileName, std::wstring programPath,
                     ostrel::_APPLICATION_FOLDER_PATH* record) {
  ReadAudioConfigInto(configFileName, programPath, record);
}

int ReadIniValue(std::wstring filePath, std::wstring section, std::wstring key,
                 std::wstring* value) {
  wchar_t buffer[1024] = {};
  const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer,
                                                1024, filePath.c_str());
  if (length == 0) return 1;
  *value = buffer;
  return 0;
}

void CreateDirectoryTree(std::wstring path) {
  for (size_t i = path.find(L'\\'); i != std::wstring::npos; i = path.find(L'\\', i + 1)) {
    CreateDirectoryW(path.substr(0, i + 1).c_str(), nullptr);
  }
}
