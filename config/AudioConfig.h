#pragma once
// The folder record that each program fills once at start-up from the path
// of the running program, the "AudioConfig.cfg" beside it and the system's
// folder queries.
//
// The two programs hold records of different sizes: the installer's has 35
// strings, the control panel's 33 (no ShortcutFolderNameUp, no
// SoundEffectAPPFileName). Each program names its own:
//   control panel: calder::_APPLICATION_FOLDER_PATH
//   installer:     ostrel::_APPLICATION_FOLDER_PATH
// Folder members end with a backslash; value members hold the configuration
// text unchanged and stay empty when the key is missing or empty.
#include <string>

namespace calder {

struct _APPLICATION_FOLDER_PATH {
  std::wstring SourceFolder;                // same text as SourceFolderFullPath
  std::wstring SourceAppFileName;           // the program's file name
  std::wstring Spare1;
  std::wstring Spare2;
  std::wstring LanguageFolderName;          // [Language] LanguageFolderName
  std::wstring SkinFolderName;              // [Skin] SkinFolderName
  std::wstring ProgramFilesFolder;          // program-files folder + "\"
  std::wstring InstallAppTitle;             // [Install] ...
  std::wstring InstallIconFileName;
  std::wstring InstallFolderName;
  std::wstring ShortcutFolderName;
  std::wstring AppShortcutName;
  std::wstring UninstallAppTitle;           // [Uninstall] ...
  std::wstring UninstallIconFileName;
  std::wstring UninstallShortcutName;
  std::wstring Publisher;
  std::wstring UninstallDisplayName;
  std::wstring SourceFolderFullPath;        // the program's folder, with its last backslash
  std::wstring InstallFolderFullPath;       // ProgramFilesFolder + InstallFolderName + "\"
  std::wstring APPFileName;                 // [Install] APPFileName
  std::wstring UninstallFileName;           // [Uninstall] UninstallFileName
  std::wstring UserManualShortcutName;      // [Install] UserManualShortcutName
  std::wstring Spare3;
  std::wstring SystemFolder;                // system folder a 32-bit program sees + "\"
  std::wstring NativeSystemFolder;          // system directory, redirection off + "\"
  std::wstring DeviceActiveIconFileName;    // [Application] ...
  std::wstring DeviceUnactiveIconFileName;
  std::wstring TrayIconRestorOn;
  std::wstring EffectAPPFileName;           // [Install] ...
  std::wstring EffectAppShortcutName;
  std::wstring PluginFolderName;            // [Plugin] PluginFolderName
  std::wstring ApplicationDebugLevel;       // [DebugLevel] Application, "0" when empty
  std::wstring ServiceDebugLevel;           // [DebugLevel] Service, "0" when empty
};

}  // namespace calder

namespace ostrel {

struct _APPLICATION_FOLDER_PATH {
  std::wstring SourceFolder;
  std::wstring SourceAppFileName;
  std::wstring Spare1;
  std::wstring Spare2;
  std::wstring LanguageFolderName;
  std::wstring SkinFolderName;
  std::wstring ProgramFilesFolder;
  std::wstring InstallAppTitle;
  std::wstring InstallIconFileName;
  std::wstring InstallFolderName;
  std::wstring ShortcutFolderName;
  std::wstring ShortcutFolderNameUp;        // [Install] ShortcutFolderNameUp
  std::wstring AppShortcutName;
  std::wstring UninstallAppTitle;
  std::wstring UninstallIconFileName;
  std::wstring UninstallShortcutName;
  std::wstring Publisher;
  std::wstring UninstallDisplayName;
  std::wstring SourceFolderFullPath;
  std::wstring InstallFolderFullPath;
  std::wstring APPFileName;
  std::wstring UninstallFileName;
  std::wstring UserManualShortcutName;
  std::wstring Spare3;
  std::wstring SystemFolder;
  std::wstring NativeSystemFolder;
  std::wstring DeviceActiveIconFileName;
  std::wstring DeviceUnactiveIconFileName;
  std::wstring TrayIconRestorOn;
  std::wstring EffectAPPFileName;
  std::wstring EffectAppShortcutName;
  std::wstring PluginFolderName;
  std::wstring SoundEffectAPPFileName;      // [Install] SoundEffectAPPFileName
  std::wstring ApplicationDebugLevel;
  std::wstring ServiceDebugLevel;
};

}  // namespace ostrel

// Fills the record: configFileName is "AudioConfig.cfg", programPath the full
// path of the running program. Reports nothing; a missing file leaves every
// value member empty and both debug levels "0".
void ReadAudioConfig(std::wstring configFileName, std::wstring programPath,
                     calder::_APPLICATION_FOLDER_PATH* record);
void ReadAudioConfig(std::wstring configFileName, std::wstring programPath,
                     ostrel::_APPLICATION_FOLDER_PATH* record);
// The same, with the configuration file read through config, which a caller
// that reads more keys of it hands over, so that the file is read once for
// all of them. config must be of the file the record's reader reads
// (SourceFolderFullPath + configFileName); another one is not used.
class IniFileReader;
void ReadAudioConfig(std::wstring configFileName, std::wstring programPath,
                     calder::_APPLICATION_FOLDER_PATH* record, IniFileReader* config);

// One key through GetPrivateProfileStringW (default "", a longer value comes
// back cut to 1023 characters). 0 when a non-empty value was stored in *value;
// 1 otherwise, *value untouched.
int ReadIniValue(std::wstring filePath, std::wstring section, std::wstring key,
                 std::wstring* value);

// Creates the folder named by each prefix of path that ends in a backslash,
// from the left; failures (an existing folder among them) are passed over.
// The part after the last backslash is not created.
void CreateDirectoryTree(std::wstring path);
