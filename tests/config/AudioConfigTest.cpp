// The folder record from a small AudioConfig.cfg, ReadIniValue and CreateDirectoryTree.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "ConfigTestFiles.h"
#include "tests/support/DebugOutputCapture.h"
#include "config/AudioConfig.h"

namespace {

const char kAudioConfig[] =
    "[Language]\r\nLanguageFolderName=Language\r\n"
    "[Skin]\r\nSkinFolderName=Skin\r\n"
    "[Install]\r\nInstallAppTitle=Audio Setup\r\nInstallIconFileName=Setup.ico\r\n"
    "InstallFolderName=NYX 72xx\r\nShortcutFolderName=NYX Audio\r\n"
    "ShortcutFolderNameUp=NYX\r\nAppShortcutName=NYX Control Panel\r\n"
    "APPFileName=Calder.exe\r\nUserManualShortcutName=Manual\r\n"
    "EffectAPPFileName=Brisca.exe\r\nEffectAppShortcutName=Effects\r\n"
    "SoundEffectAPPFileName=Sound.exe\r\n"
    "[Uninstall]\r\nUninstallAppTitle=Remove\r\nUninstallIconFileName=Remove.ico\r\n"
    "UninstallShortcutName=Uninstall\r\nPublisher=Velmora\r\n"
    "UninstallDisplayName=NYX 72xx Software\r\nUninstallFileName=Tollan.exe\r\n"
    "[Application]\r\nDeviceActiveIconFileName=on.ico\r\nDeviceUnactiveIconFileName=off.ico\r\n"
    "TrayIconRestoreOn=misspelt key is not read\r\n"
    "[DebugLevel]\r\nApplication=\r\nService=2\r\n"
    "[Plugin]\r\nPluginFolderName=Plugin\r\n";

std::wstring Folder(const std::wstring& name) {
  const std::wstring folder = cfgtest::ScratchFolder() + name + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

template <class Record>
void CheckCommonMembers(const Record& r, const std::wstring& folder) {
  EXPECT_EQ(L"Calder.exe", r.SourceAppFileName);
  EXPECT_EQ(folder, r.SourceFolderFullPath);
  EXPECT_EQ(folder, r.SourceFolder);
  EXPECT_EQ(L"", r.Spare1);
  EXPECT_EQ(L"Language", r.LanguageFolderName);
  EXPECT_EQ(L"Skin", r.SkinFolderName);
  EXPECT_EQ(L"Audio Setup", r.InstallAppTitle);
  EXPECT_EQ(L"Setup.ico", r.InstallIconFileName);
  EXPECT_EQ(L"NYX 72xx", r.InstallFolderName);
  EXPECT_EQ(L"NYX Audio", r.ShortcutFolderName);
  EXPECT_EQ(L"NYX Control Panel", r.AppShortcutName);
  EXPECT_EQ(L"Remove", r.UninstallAppTitle);
  EXPECT_EQ(L"Remove.ico", r.UninstallIconFileName);
  EXPECT_EQ(L"Uninstall", r.UninstallShortcutName);
  EXPECT_EQ(L"Velmora", r.Publisher);
  EXPECT_EQ(L"NYX 72xx Software", r.UninstallDisplayName);
  EXPECT_EQ(L"Calder.exe", r.APPFileName);
  EXPECT_EQ(L"Tollan.exe", r.UninstallFileName);
  EXPECT_EQ(L"Manual", r.UserManualShortcutName);
  EXPECT_EQ(L"on.ico", r.DeviceActiveIconFileName);
  EXPECT_EQ(L"off.ico", r.DeviceUnactiveIconFileName);
  EXPECT_EQ(L"", r.TrayIconRestorOn) << "only the key spelt TrayIconRestorOn is read";
  EXPECT_EQ(L"Brisca.exe", r.EffectAPPFileName);
  EXPECT_EQ(L"Effects", r.EffectAppShortcutName);
  EXPECT_EQ(L"Plugin", r.PluginFolderName);
  EXPECT_EQ(L"0", r.ApplicationDebugLevel) << "present but empty";
  EXPECT_EQ(L"2", r.ServiceDebugLevel);

  wchar_t programFiles[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles);
  std::wstring expected = programFiles;
  if (expected.back() != L'\\') expected += L'\\';
  EXPECT_EQ(expected, r.ProgramFilesFolder);
  EXPECT_EQ(expected + L"NYX 72xx\\", r.InstallFolderFullPath);

  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(std::wstring(system) + L"\\", r.NativeSystemFolder);
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  wchar_t seen[MAX_PATH] = {};
  if (wow64) GetSystemWow64DirectoryW(seen, MAX_PATH);
  else GetSystemDirectoryW(seen, MAX_PATH);
  EXPECT_EQ(0, _wcsicmp((std::wstring(seen) + L"\\").c_str(), r.SystemFolder.c_str()))
      << testing::PrintToString(r.SystemFolder);
}

TEST(AudioConfig, BothRecordsFromOneFile) {
  const std::wstring folder = Folder(L"app");
  cfgtest::WriteBytes(L"app\\AudioConfig.cfg", std::string(kAudioConfig));

  calder::_APPLICATION_FOLDER_PATH panel;
  ReadAudioConfig(L"AudioConfig.cfg", folder + L"Calder.exe", &panel);
  CheckCommonMembers(panel, folder);

  ostrel::_APPLICATION_FOLDER_PATH installer;
  ReadAudioConfig(L"AudioConfig.cfg", folder + L"Calder.exe", &installer);
  CheckCommonMembers(installer, folder);
  EXPECT_EQ(L"NYX", installer.ShortcutFolderNameUp);
  EXPECT_EQ(L"Sound.exe", installer.SoundEffectAPPFileName);
}

TEST(AudioConfig, RecordLayouts) {
  calder::_APPLICATION_FOLDER_PATH panel;
  ostrel::_APPLICATION_FOLDER_PATH installer;
  const auto at = [](const void* record, const void* member) {
    return (static_cast<const char*>(member) - static_cast<const char*>(record)) /
           static_cast<long>(sizeof(std::wstring));
  };
  EXPECT_EQ(33u, sizeof(panel) / sizeof(std::wstring));
  EXPECT_EQ(35u, sizeof(installer) / sizeof(std::wstring));
  EXPECT_EQ(17, at(&panel, &panel.SourceFolderFullPath));
  EXPECT_EQ(18, at(&installer, &installer.SourceFolderFullPath));
  EXPECT_EQ(31, at(&panel, &panel.ApplicationDebugLevel));
  EXPECT_EQ(33, at(&installer, &installer.ApplicationDebugLevel));
}

TEST(AudioConfig, MissingFileAndPathWithoutBackslash) {
  const std::wstring folder = Folder(L"empty");
  calder::_APPLICATION_FOLDER_PATH r;
  ReadAudioConfig(L"AudioConfig.cfg", folder + L"Calder.exe", &r);
  EXPECT_EQ(L"", r.LanguageFolderName);
  EXPECT_EQ(L"", r.PluginFolderName);
  EXPECT_EQ(L"0", r.ApplicationDebugLevel);
  EXPECT_EQ(L"0", r.ServiceDebugLevel);
  EXPECT_EQ(r.ProgramFilesFolder + L"\\", r.InstallFolderFullPath);

  ostrel::_APPLICATION_FOLDER_PATH bare;
  ReadAudioConfig(L"AudioConfig.cfg", L"Ostrel.exe", &bare);
  EXPECT_EQ(L"Ostrel.exe", bare.SourceAppFileName);
  EXPECT_EQ(L"", bare.SourceFolderFullPath);
  EXPECT_EQ(L"", bare.SourceFolder);
}

TEST(AudioConfig, DebugLinesAreBounded) {
  testsupport::DebugOutputCapture capture;
  const std::wstring longFolder = L"C:\\" + std::wstring(400, L'f') + L"\\";
  calder::_APPLICATION_FOLDER_PATH r;
  ReadAudioConfig(L"AudioConfig.cfg", longFolder + L"Calder.exe", &r);
  EXPECT_EQ(longFolder, r.SourceFolderFullPath) << "the record keeps the whole path";
  const std::vector<std::string> lines = capture.NarrowLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("##### SourceAppFileName = Calder.exe\n", lines[0]);
  EXPECT_EQ(0u, lines[1].find("##### SourceFolderFullPath = C:\\fff"));
  EXPECT_LE(lines[1].size(), 255u);
  EXPECT_EQ('\n', lines[1].back());
}

TEST(AudioConfig, ReadIniValue) {
  const std::wstring path = cfgtest::WriteBytes(
      L"values.cfg", "[S]\r\nplain=text\r\nempty=\r\nquoted=\"q\"\r\nlong=" +
                         std::string(1500, 'L') + "\r\n");
  std::wstring out = L"before";
  EXPECT_EQ(0, ReadIniValue(path, L"S", L"plain", &out));
  EXPECT_EQ(L"text", out);
  out = L"before";
  EXPECT_EQ(1, ReadIniValue(path, L"S", L"empty", &out));
  EXPECT_EQ(L"before", out);
  EXPECT_EQ(1, ReadIniValue(path, L"S", L"missing", &out));
  EXPECT_EQ(1, ReadIniValue(path + L".none", L"S", L"plain", &out));
  EXPECT_EQ(L"before", out);
  EXPECT_EQ(0, ReadIniValue(path, L"S", L"long", &out));
  EXPECT_EQ(std::wstring(1023, L'L'), out);
}

bool IsFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(AudioConfig, CreateDirectoryTree) {
  const std::wstring base = Folder(L"tree");
  CreateDirectoryTree(base + L"a\\b\\c\\");
  EXPECT_TRUE(IsFolder(base + L"a\\b\\c"));
  CreateDirectoryTree(base + L"a\\b\\c\\");  // existing folders are passed over
  EXPECT_TRUE(IsFolder(base + L"a\\b\\c"));
  CreateDirectoryTree(base + L"d\\e\\f");
  EXPECT_TRUE(IsFolder(base + L"d\\e"));
  EXPECT_FALSE(IsFolder(base + L"d\\e\\f")) << "the part after the last backslash is not made";
  CreateDirectoryTree(L"nobackslash");
  EXPECT_FALSE(IsFolder(L"nobackslash"));
}

}  // namespace
