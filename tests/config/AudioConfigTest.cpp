// The folder record from a small AudioConfig.cfg, ReadIniValue and CreateDirectoryTree.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "ConfigTestFiles.h"
#include "tests/support/DebugOutputCapture.h"
#include "config/AudioConfig.h"
#include "config/ProfileIni.h"

namespace {

// Two lines are there for what they must not give: the misspelt TrayIconRestoreOn has to leave its
// member empty, and the empty Application level has to read as "0".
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

// The result ends in a backslash, so a file name can be appended directly. The outcome of
// CreateDirectoryW is not looked at, which lets a test ask for the same folder twice.
std::wstring Folder(const std::wstring& name) {
  const std::wstring folder = cfgtest::ScratchFolder() + name + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// A template, because the panel's and the installer's records are separate types that share these
// member names. Members found only in the installer's record are checked by the test itself.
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

  // The expected folders are asked from the system at run time, since they depend on the machine
  // and on whether the test runs as a 32-bit or a 64-bit program. The backslash is added only
  // where the path lacks one, as a drive root already ends in it.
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
  // A 32-bit program on 64-bit Windows must get the WOW64 system folder in SystemFolder, while
  // NativeSystemFolder keeps what GetSystemDirectoryW names. The comparison ignores case, so a
  // different spelling of the same folder passes.
  if (wow64) GetSystemWow64DirectoryW(seen, MAX_PATH);
  else GetSystemDirectoryW(seen, MAX_PATH);
  EXPECT_EQ(0, _wcsicmp((std::wstring(seen) + L"\\").c_str(), r.SystemFolder.c_str()))
      << testing::PrintToString(r.SystemFolder);
}

// The type of the record passed in selects the ReadAudioConfig overload. Both calls use the same
// file and program path, so the common members have to agree between the two records.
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
  // Gives a member's position counted in strings, which works because the records are checked as
  // runs of std::wstring. The size is cast to a signed type so that the quotient stays signed and
  // compares cleanly with the plain numbers below.
  const auto at = [](const void* record, const void* member) {
    return (static_cast<const char*>(member) - static_cast<const char*>(record)) /
           static_cast<long>(sizeof(std::wstring));
  };
  // The installer's record has two strings more, 35 against 33. One lies before
  // SourceFolderFullPath, which moves from 17 to 18; the other lies between it and
  // ApplicationDebugLevel, which moves from 31 to 33. In both records one string follows
  // ApplicationDebugLevel.
  EXPECT_EQ(33u, sizeof(panel) / sizeof(std::wstring));
  EXPECT_EQ(35u, sizeof(installer) / sizeof(std::wstring));
  EXPECT_EQ(17, at(&panel, &panel.SourceFolderFullPath));
  EXPECT_EQ(18, at(&installer, &installer.SourceFolderFullPath));
  EXPECT_EQ(31, at(&panel, &panel.ApplicationDebugLevel));
  EXPECT_EQ(33, at(&installer, &installer.ApplicationDebugLevel));
}

TEST(AudioConfig, MissingFileAndPathWithoutBackslash) {
  // No configuration file is written here, so the read falls back to empty names and to "0" for
  // the debug levels.
  const std::wstring folder = Folder(L"empty");
  calder::_APPLICATION_FOLDER_PATH r;
  ReadAudioConfig(L"AudioConfig.cfg", folder + L"Calder.exe", &r);
  EXPECT_EQ(L"", r.LanguageFolderName);
  EXPECT_EQ(L"", r.PluginFolderName);
  EXPECT_EQ(L"0", r.ApplicationDebugLevel);
  EXPECT_EQ(L"0", r.ServiceDebugLevel);
  // ProgramFilesFolder already ends in a backslash; the empty install folder name adds nothing,
  // and the backslash after it still follows, so the path ends in two.
  EXPECT_EQ(r.ProgramFilesFolder + L"\\", r.InstallFolderFullPath);

  ostrel::_APPLICATION_FOLDER_PATH bare;
  // Without a backslash the whole text is the file name and both folder members stay empty.
  ReadAudioConfig(L"AudioConfig.cfg", L"Ostrel.exe", &bare);
  EXPECT_EQ(L"Ostrel.exe", bare.SourceAppFileName);
  EXPECT_EQ(L"", bare.SourceFolderFullPath);
  EXPECT_EQ(L"", bare.SourceFolder);
}

TEST(AudioConfig, DebugLinesAreBounded) {
  testsupport::DebugOutputCapture capture;
  // The folder has 3 + 400 + 1 = 404 characters. With the 29 of the label and the line break its
  // debug line would need 434, well over the 255 allowed below.
  const std::wstring longFolder = L"C:\\" + std::wstring(400, L'f') + L"\\";
  calder::_APPLICATION_FOLDER_PATH r;
  ReadAudioConfig(L"AudioConfig.cfg", longFolder + L"Calder.exe", &r);
  EXPECT_EQ(longFolder, r.SourceFolderFullPath) << "the record keeps the whole path";
  const std::vector<std::string> lines = capture.NarrowLines();
  // An assertion that ends the test, because the lines are indexed next. The capture has to exist
  // before ReadAudioConfig runs, or it would miss them.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("##### SourceAppFileName = Calder.exe\n", lines[0]);
  EXPECT_EQ(0u, lines[1].find("##### SourceFolderFullPath = C:\\fff"));
  EXPECT_LE(lines[1].size(), 255u);
  // The line break must survive the cut, so that the next debug line starts on its own.
  EXPECT_EQ('\n', lines[1].back());
}

TEST(AudioConfig, ReadIniValue) {
  const std::wstring path = cfgtest::WriteBytes(
      L"values.cfg", "[S]\r\nplain=text\r\nempty=\r\nquoted=\"q\"\r\nlong=" +
                         std::string(1500, 'L') + "\r\n");
  std::wstring out = L"before";
  EXPECT_EQ(0, ReadIniValue(path, L"S", L"plain", &out));
  EXPECT_EQ(L"text", out);
  // The marker shows that a result of 1 leaves the output alone, be the value empty, the key
  // missing or the file missing.
  out = L"before";
  EXPECT_EQ(1, ReadIniValue(path, L"S", L"empty", &out));
  EXPECT_EQ(L"before", out);
  EXPECT_EQ(1, ReadIniValue(path, L"S", L"missing", &out));
  EXPECT_EQ(1, ReadIniValue(path + L".none", L"S", L"plain", &out));
  EXPECT_EQ(L"before", out);
  EXPECT_EQ(0, ReadIniValue(path, L"S", L"long", &out));
  // 1500 characters come back as 1023, the rest being cut without an error: the result is still 0.
  EXPECT_EQ(std::wstring(1023, L'L'), out);
}

// The record's keys are read from one read of the file; each member must hold
// what ReadIniValue reads for its key on its own, in files whose lines the
// system's reader takes its own way: quotes, blanks, a name in another case,
// a key twice, a key line without "=" before the key, a value longer than
// ReadIniValue's buffer, a quoted value at the buffer's edge, a section twice,
// and the same text in UTF-16 and in UTF-32 (which the system does not read).
TEST(AudioConfig, OneReadGivesWhatEachKeyReadGives) {
  // The two quoted values sit on either side of the buffer's edge: with their quotes they are 1022
  // + 2 = 1024 and 1023 + 2 = 1025 characters long.
  const std::string text =
      "[Language]\r\nLanguageFolderName=\"Quoted Language\"\r\n"
      "[SKIN]\r\n  skinfoldername  =  Spaced Skin  \r\n"
      "[Install]\r\nInstallAppTitle='Single'\r\nInstallIconFileName=\"Half.ico\r\n"
      "InstallFolderName\r\nInstallFolderName=Hidden by the line before\r\n"
      "ShortcutFolderName=First\r\nShortcutFolderName=Second\r\n"
      "AppShortcutName=\"" + std::string(1022, 'e') + "\"\r\n"
      "APPFileName=\"" + std::string(1023, 'q') + "\"\r\n"
      "UserManualShortcutName=" + std::string(1500, 'L') + "\r\n"
      "EffectAPPFileName=\"\"\r\nEffectAppShortcutName=''\r\n"
      "[Uninstall]\r\nUninstallAppTitle=a=b\r\nPublisher=\t\"in quotes\"\t\r\n"
      "[Application]\r\n;DeviceActiveIconFileName=commented.ico\r\nTrayIconRestorOn=On\r\n"
      "[DebugLevel]\r\nApplication=\r\n[Plugin]\r\nPluginFolderName=Plugin\r\n"
      "[Uninstall]\r\nUninstallFileName=in the second section of the name\r\n";
  // The UTF-32 mark needs its length given, as it holds zero bytes that would end a plain literal.
  // The text is pure ASCII, so adding zero bytes to each character is a correct little-endian
  // encoding.
  std::string utf16 = "\xFF\xFE", utf32 = std::string("\xFF\xFE\0\0", 4);
  for (char c : text) {
    utf16 += std::string{c, '\0'};
    utf32 += std::string{c, '\0', '\0', '\0'};
  }
  using Record = calder::_APPLICATION_FOLDER_PATH;
  // Pairs each key with the member it fills, so one loop can compare them all. A key added to the
  // record is covered only once it has a row here.
  const struct {
    const wchar_t* section;
    const wchar_t* key;
    std::wstring Record::*member;
  } keys[] = {
      {L"Language", L"LanguageFolderName", &Record::LanguageFolderName},
      {L"Skin", L"SkinFolderName", &Record::SkinFolderName},
      {L"Install", L"InstallAppTitle", &Record::InstallAppTitle},
      {L"Install", L"InstallIconFileName", &Record::InstallIconFileName},
      {L"Install", L"InstallFolderName", &Record::InstallFolderName},
      {L"Install", L"ShortcutFolderName", &Record::ShortcutFolderName},
      {L"Install", L"AppShortcutName", &Record::AppShortcutName},
      {L"Uninstall", L"UninstallAppTitle", &Record::UninstallAppTitle},
      {L"Uninstall", L"UninstallIconFileName", &Record::UninstallIconFileName},
      {L"Uninstall", L"UninstallShortcutName", &Record::UninstallShortcutName},
      {L"Uninstall", L"Publisher", &Record::Publisher},
      {L"Uninstall", L"UninstallDisplayName", &Record::UninstallDisplayName},
      {L"Application", L"DeviceActiveIconFileName", &Record::DeviceActiveIconFileName},
      {L"Application", L"DeviceUnactiveIconFileName", &Record::DeviceUnactiveIconFileName},
      {L"Application", L"TrayIconRestorOn", &Record::TrayIconRestorOn},
      {L"Install", L"APPFileName", &Record::APPFileName},
      {L"Install", L"UserManualShortcutName", &Record::UserManualShortcutName},
      {L"Uninstall", L"UninstallFileName", &Record::UninstallFileName},
      {L"Install", L"EffectAPPFileName", &Record::EffectAPPFileName},
      {L"Install", L"EffectAppShortcutName", &Record::EffectAppShortcutName},
      {L"Plugin", L"PluginFolderName", &Record::PluginFolderName},
  };
  const struct {
    const wchar_t* folder;
    std::string bytes;
  } files[] = {{L"odd-ansi", text}, {L"odd-utf16", utf16}, {L"odd-utf32", utf32}};
  for (const auto& file : files) {
    SCOPED_TRACE(cfgtest::Narrow(file.folder));
    const std::wstring folder = Folder(file.folder);
    const std::wstring cfg = cfgtest::WriteBytes(std::wstring(file.folder) + L"\\AudioConfig.cfg", file.bytes);
    Record alone, shared;
    ReadAudioConfig(L"AudioConfig.cfg", folder + L"Calder.exe", &alone);
    // A reader of the caller's that has read the file already.
    IniFileReader config(cfg);
    // Eight characters hold "Plugin" and its terminator. The read makes the reader load the file
    // first, so the call below meets a reader already in use.
    wchar_t first[8];
    config.Read(L"Plugin", L"PluginFolderName", first, 8);
    ReadAudioConfig(L"AudioConfig.cfg", folder + L"Calder.exe", &shared, &config);
    for (const auto& k : keys) {
      SCOPED_TRACE(cfgtest::Narrow(k.key));
      // Fresh for each key: ReadIniValue leaves it untouched when it finds nothing, and a value
      // from the key before would then be compared.
      std::wstring each;
      ReadIniValue(cfg, k.section, k.key, &each);
      EXPECT_EQ(each, alone.*k.member);
      EXPECT_EQ(each, shared.*k.member);
    }
  }
  // What the files give, in the ANSI one.
  Record r;
  // The folder and its file are still there from the loop above.
  ReadAudioConfig(L"AudioConfig.cfg", Folder(L"odd-ansi") + L"Calder.exe", &r);
  EXPECT_EQ(L"Quoted Language", r.LanguageFolderName);
  EXPECT_EQ(L"Spaced Skin", r.SkinFolderName);
  EXPECT_EQ(L"", r.InstallFolderName) << "the line without \"=\" hides the key";
  EXPECT_EQ(L"First", r.ShortcutFolderName);
  EXPECT_EQ(std::wstring(1022, L'e'), r.AppShortcutName);
  EXPECT_EQ(std::wstring(1023, L'L'), r.UserManualShortcutName);
  EXPECT_EQ(L"", r.UninstallFileName) << "only the first section of a name is read";
}

bool IsFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // The failure value has every bit set, the directory bit included, so it must be ruled out first
  // or a missing path would count as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(AudioConfig, CreateDirectoryTree) {
  const std::wstring base = Folder(L"tree");
  // The trailing backslash makes c part of the tree; without one the last name is left out, as
  // d\e\f shows below.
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
