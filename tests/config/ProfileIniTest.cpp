// The control panel's INI access on 8-bit paths and the comma-list splitter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestFiles.h"
#include "config/ProfileIni.h"

namespace {

struct SplitCase {
  const wchar_t* text;
  int fieldCount;
  int fieldChars;
  int result;
  std::vector<std::wstring> fields;
  const char* what;
};

const SplitCase kSplitCases[] = {
    {L"0x400,0x400,0x400,0x400,0x400,1", 6, 128, 6,
     {L"0x400", L"0x400", L"0x400", L"0x400", L"0x400", L"1"}, "an EQ line"},
    {L"a,,b", 6, 128, 3, {L"a", L"", L"b"}, "empty field between commas counts"},
    {L"", 6, 128, 0, {}, "empty text"},
    {L"a,", 6, 128, 2, {L"a", L""}, "trailing comma gives an empty last field"},
    {L",", 6, 128, 2, {L"", L""}, "a lone comma"},
    {L" a , b ", 6, 128, 2, {L" a ", L" b "}, "blanks stay"},
    {L"\"x,y\",z", 6, 128, 2, {L"x,y", L"z"}, "quoted field holds a comma"},
    {L"\"a\"\"b\"", 6, 128, 1, {L"a\"b"}, "doubled quote inside quotes"},
    {L"\"open,end", 6, 128, 1, {L"open,end"}, "unterminated quote runs to the end"},
    {L"1,2,3,4,5,6,7,8", 6, 128, 6, {L"1", L"2", L"3", L"4", L"5", L"6"},
     "fields beyond the caller's slots are dropped"},
    {L"abcdefgh,ij", 6, 4, 2, {L"abc", L"ij"}, "a long field is cut to its slot"},
    {L"a,b", 1, 8, 1, {L"a"}, "one slot"},
};

TEST(ProfileIni, SplitCommaList) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.what);
    // One slot more than handed over, as a guard that must stay untouched.
    std::vector<wchar_t> slots(static_cast<size_t>(c.fieldCount + 1) * c.fieldChars, L'#');
    for (int i = 0; i <= c.fieldCount; ++i) slots[size_t(i) * c.fieldChars + c.fieldChars - 1] = 0;
    EXPECT_EQ(c.result, SplitCommaList(c.text, slots.data(), c.fieldCount, c.fieldChars));
    EXPECT_EQ(0, slots[0] == L'#') << "the first slot is always cleared";
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(c.fields[i], std::wstring(&slots[i * c.fieldChars])) << i;
    }
    EXPECT_EQ(L'#', slots[size_t(c.fieldCount) * c.fieldChars]) << "guard slot written";
  }
}

TEST(ProfileIni, SplitIntoFixedArray) {
  wchar_t fields[6][128];
  EXPECT_EQ(5, SplitCommaList(L"320,240,1,0,1", fields));
  EXPECT_STREQ(L"320", fields[0]);
  EXPECT_STREQ(L"1", fields[4]);
  wchar_t one[1][2];
  EXPECT_EQ(1, SplitCommaList(L"long,x", one));
  EXPECT_STREQ(L"l", one[0]);
}

TEST(ProfileIni, WriteThenRead) {
  const std::string path = cfgtest::Narrow(cfgtest::ScratchFolder() + L"Profile.ini");
  EXPECT_EQ(0, FileExistsAnsi(path.c_str()));
  EXPECT_EQ(0, WriteIniString(path.c_str(), L"EQ", L"EQEN", L"1"));
  EXPECT_EQ(0, WriteIniString(path.c_str(), L"Virtual7ch1", L"C", L"310,95"));
  EXPECT_EQ(1, FileExistsAnsi(path.c_str()));

  wchar_t buffer[256];
  EXPECT_EQ(0, ReadIniString(path.c_str(), L"EQ", L"EQEN", buffer));
  EXPECT_STREQ(L"1", buffer);
  EXPECT_EQ(0, ReadIniString(path.c_str(), L"Virtual7ch1", L"C", buffer));
  EXPECT_STREQ(L"310,95", buffer);
  EXPECT_EQ(0, ReadIniString(path.c_str(), L"EQ", L"missing", buffer));
  EXPECT_STREQ(L"", buffer);
  EXPECT_EQ(0, ReadIniString((path + ".none").c_str(), L"EQ", L"EQEN", buffer));
  EXPECT_STREQ(L"", buffer);

  // A value longer than the caller's buffer is cut to it.
  const std::wstring longValue(300, L'v');
  WriteIniString(path.c_str(), L"S", L"long", longValue.c_str());
  EXPECT_EQ(0, ReadIniString(path.c_str(), L"S", L"long", buffer));
  EXPECT_EQ(std::wstring(255, L'v'), buffer);
  wchar_t small[32];
  EXPECT_EQ(0, ReadIniString(path.c_str(), L"S", L"long", small, 32));
  EXPECT_EQ(std::wstring(31, L'v'), small);
}

TEST(ProfileIni, PathLongerThanTheLimitIsNotUsed) {
  // Cutting the path would name another file: reads give "", writes do nothing.
  const std::string folder = cfgtest::Narrow(cfgtest::ScratchFolder());
  const std::string longPath = folder + std::string(256 - folder.size(), 'p') + ".ini";
  ASSERT_GT(longPath.size(), size_t(kMaxIniPathChars));
  EXPECT_EQ(0, WriteIniString(longPath.c_str(), L"S", L"k", L"v"));
  EXPECT_EQ(0, FileExistsAnsi(longPath.substr(0, kMaxIniPathChars).c_str()));
  wchar_t buffer[256] = L"x";
  EXPECT_EQ(0, ReadIniString(longPath.c_str(), L"S", L"k", buffer));
  EXPECT_STREQ(L"", buffer);
}

TEST(ProfileIni, FileExistsAnsi) {
  const std::wstring file = cfgtest::WriteBytes(L"exists.txt", std::string("x"));
  EXPECT_EQ(1, FileExistsAnsi(cfgtest::Narrow(file).c_str()));
  EXPECT_EQ(0, FileExistsAnsi(cfgtest::Narrow(cfgtest::ScratchFolder()).c_str()))
      << "a folder is not a file";
  EXPECT_EQ(0, FileExistsAnsi(""));
  EXPECT_EQ(0, FileExistsAnsi(nullptr));
}

}  // namespace
