// File version, Windows version codes and their debug lines.
#include <gtest/gtest.h>

#include <string>

#include "ConfigTestFiles.h"
#include "tests/support/DebugOutputCapture.h"
#include "config/VersionInfo.h"

namespace {

std::wstring TestFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

TEST(VersionInfo, OsCodeTable) {
  struct Row { DWORD major, minor; int osCode, versionWord; };
  // The two outputs fail independently. The word is major<<8 | minor for known pairs, 6.3 giving
  // 0x0603, and -1 otherwise. The code is coarser: 5.3 still gets 2 and 10.1 still gets 6 although
  // their word is -1, while 6.4 has neither.
  const Row rows[] = {
      {4, 0, 0, 0x0400},  {4, 1, 0, -1},      {4, 90, 0, -1},     {5, 0, 1, 0x0500},
      {5, 1, 2, 0x0501},  {5, 2, 2, 0x0502},  {5, 3, 2, -1},      {6, 0, 3, 0x0600},
      {6, 1, 4, 0x0601},  {6, 2, 5, 0x0602},  {6, 3, 5, 0x0603},  {6, 4, -1, -1},
      {10, 0, 6, 0x0A00}, {10, 1, 6, -1},     {3, 51, -1, -1},    {11, 0, -1, -1},
      {0, 0, -1, -1},
  };
  for (const Row& r : rows) {
    // Starting from 99 shows that both outputs are written for unknown versions too.
    int code = 99, word = 99;
    WindowsVersionToCodes(r.major, r.minor, &code, &word);
    EXPECT_EQ(r.osCode, code) << r.major << "." << r.minor;
    EXPECT_EQ(r.versionWord, word) << r.major << "." << r.minor;
  }
}

TEST(VersionInfo, DebugTexts) {
  EXPECT_STREQ(L"##### The OS is WIN7 #####\n", WindowsVersionWordText(0x0601));
  EXPECT_STREQ(L"##### The OS is WIN8.1 #####\n", WindowsVersionWordText(0x0603));
  EXPECT_STREQ(L"##### The OS is Windows Server 2003 #####\n", WindowsVersionWordText(0x0502));
  EXPECT_STREQ(L"##### The OS is WIN10 #####\n", WindowsVersionWordText(0x0A00));
  EXPECT_STREQ(L"##### The OS is Unknown #####\n", WindowsVersionWordText(-1));
  // Code 5 stands for both 6.2 and 6.3 in the table above, so this text cannot tell WIN8 from
  // WIN8.1; the version word can.
  EXPECT_STREQ(L"##### The OS is WIN8 #####\n", WindowsOsCodeText(5));
  EXPECT_STREQ(L"##### The OS is Unknown #####\n", WindowsOsCodeText(7));
}

TEST(VersionInfo, LogWindowsVersionLines) {
  // The capture has to exist before the first call that logs.
  testsupport::DebugOutputCapture capture;
  VERSIONINFO_MGR::CVersionInfoMgr mgr;
  const int code = 7, word = 0x0601, sp = 1;
  mgr.LogWindowsVersion(&code, nullptr, nullptr);
  // The version word wins over the code: code 7 alone gave Unknown, but with 0x0601 the line says
  // WIN7. The four lines expected below are one from the first call, two from this one, none from
  // the all-null call and one from GetWindowsVersion.
  mgr.LogWindowsVersion(&code, &word, &sp);
  mgr.LogWindowsVersion(nullptr, nullptr, nullptr);
  int os = 0, vw = 0, pack = 0;
  ASSERT_EQ(0, mgr.GetWindowsVersion(&os, &vw, &pack));
  const std::vector<std::string> lines = capture.NarrowLines();
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("##### The OS is Unknown #####\n", lines[0]);
  EXPECT_EQ("##### The OS is WIN7 #####\n", lines[1]);
  EXPECT_EQ("##### The service pack version = 1 #####\n", lines[2]);
  // Just the start of the line is compared, because the rest depends on the system; the prefix
  // fits major versions below 16.
  EXPECT_EQ(0u, lines[3].find("GetWindowsVersion: Major = 0x0000000")) << lines[3];
}

TEST(VersionInfo, WindowsVersionUnderThisSystem) {
  int os = 99, word = 99, sp = 99;
  ASSERT_EQ(0, GetWindowsVersionCode(&os, &word, &sp));
  OSVERSIONINFOEXW info = {};
  // RtlGetVersion reads this size to learn which structure it was given, so it must be set before
  // the call.
  info.dwOSVersionInfoSize = sizeof(info);
  using Fn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  auto rtl = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(nullptr, rtl);
  ASSERT_EQ(0, rtl(&info));
  int expectCode = 0, expectWord = 0;
  // The expectation uses the same mapping as the code under test, so this checks where the numbers
  // come from; OsCodeTable checks the mapping itself.
  WindowsVersionToCodes(info.dwMajorVersion, info.dwMinorVersion, &expectCode, &expectWord);
  EXPECT_EQ(expectCode, os);
  EXPECT_EQ(expectWord, word);
  EXPECT_EQ(int(info.wServicePackMajor), sp);
  // Every output may be left out.
  EXPECT_EQ(0, GetWindowsVersionCode(nullptr, nullptr, nullptr));
  VERSIONINFO_MGR::CVersionInfoMgr mgr;
  int only = 99;
  EXPECT_EQ(0, mgr.GetWindowsVersion(nullptr, &only, nullptr));
  EXPECT_EQ(expectWord, only);
}

TEST(VersionInfo, FileVersionOfALibrary) {
  wchar_t out[260] = L"untouched";
  EXPECT_EQ(0, GetFileVersionString((TestFolder() + L"cfgver.dll").c_str(), out));
  EXPECT_STREQ(L"1.2.3.4", out) << "the file version, not the product version";

  // No version resource, and no file: 1, output kept.
  wcscpy(out, L"untouched");
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The test program serves as the file without a version resource. Giving this program one would
  // break the expectation.
  EXPECT_EQ(1, GetFileVersionString(self, out));
  EXPECT_STREQ(L"untouched", out);
  EXPECT_EQ(1, GetFileVersionString((TestFolder() + L"no such.dll").c_str(), out));
  EXPECT_STREQ(L"untouched", out);
}

TEST(VersionInfo, FileVersionKeepsToTheGivenSize) {
  // A buffer of 6 characters inside a larger one: the text is cut to "1.2.3"
  // and nothing past the sixth character is written.
  wchar_t out[16];
  wmemset(out, L'#', 16);
  EXPECT_EQ(0, GetFileVersionString((TestFolder() + L"cfgver.dll").c_str(), out, 6));
  // All 16 characters are compared: five of text, one terminator and ten untouched fillers.
  EXPECT_EQ(std::wstring(out, 16), std::wstring(L"1.2.3") + L'\0' + std::wstring(10, L'#'));
}

}  // namespace
