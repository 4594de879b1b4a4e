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

// The one-read reader gives for every key what the key-by-key read gives, for
// a section of odd lines in each kind of file, and a missing file: blanks,
// quotes (a quoted value at the buffer's edge, which the system cuts its own
// way), names in another case, a key twice, a key line without "=" before
// the key, values too long for the buffer, a section twice, and names that
// equal the one asked for only when letters beyond ASCII are compared without
// their case (Cyrillic, as a language folder's name is asked for in
// [MultiLanguageFolderMap]). As the system's reader
// (ReadAsSystem) it gives what GetPrivateProfileStringW gives, UTF-32 text
// included.
TEST(ProfileIni, FileReaderReadsAsTheKeyReader) {
  const std::string lines =
      "[Other]\r\nPlain=wrong\r\n"
      "[led]\r\n"
      "Plain=12\r\nCASE=3\r\n  Spaced  =  7  \r\nTabbed=\t9\t\r\nFeed=5\f\r\n"
      "DQuoted=\"5\"\r\nSQuoted='6'\r\nHalfQuoted=\"4\r\nLoneQuote=\"\r\nInner=1\"2\r\n"
      "Empty=\r\nNoEq\r\nDup=1\r\nDup=2\r\nDupNoEq\r\nDupNoEq=3\r\n;Comment=4\r\n"
      "Long=" + std::string(200, '0') + "1\r\n"
      "Fits=" + std::string(126, '0') + "1\r\nCut=" + std::string(127, '0') + "1\r\n"
      "QuotedFits=\"" + std::string(125, '0') + "1\"\r\nQuotedEdge=\"" + std::string(126, '0') + "1\"\r\n"
      "QuotedCut=\"" + std::string(127, '0') + "1\"\r\n"
      "Key=with=equals\r\n\r\n"
      "[LED]\r\nLater=8\r\nPlain=9\r\n";
  // Names beyond ASCII, in the files that can hold them.
  const std::wstring beyondAscii =
      L"[led]\r\n\x0420\x0423\x0421=upper\r\n\x0440\x0443\x0441=lower\r\n\x0416=upper only\r\n"
      L"[\x041C\x0418\x0420]\r\nKey=upper section\r\n[\x043C\x0438\x0440]\r\nKey=lower section\r\n";
  std::string utf8 = "\xEF\xBB\xBF" + lines, utf16 = "\xFF\xFE", utf32 = std::string("\xFF\xFE\0\0", 4);
  for (char c : lines) {
    utf16 += std::string{c, '\0'};
    utf32 += std::string{c, '\0', '\0', '\0'};
  }
  for (wchar_t c : beyondAscii) {
    const auto u = static_cast<unsigned>(c);
    utf16 += std::string{char(u & 0xFF), char(u >> 8)};
    utf32 += std::string{char(u & 0xFF), char(u >> 8), '\0', '\0'};
    if (u < 0x80) {
      utf8 += char(u);
    } else {
      utf8 += std::string{char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))};
    }
  }
  const wchar_t* const keys[] = {L"Plain", L"case", L"Spaced", L"Tabbed", L"Feed", L"DQuoted",
                                 L"SQuoted", L"HalfQuoted", L"LoneQuote", L"Inner", L"Empty",
                                 L"NoEq", L"Dup", L"DupNoEq", L";Comment", L"Comment", L"Long",
                                 L"Fits", L"Cut", L"QuotedFits", L"QuotedEdge", L"QuotedCut", L"Key",
                                 L"Later", L"\x0440\x0443\x0441", L"\x0436", L"Missing"};
  const struct {
    const wchar_t* name;
    std::string bytes;
  } files[] = {{L"odd-ansi.ini", lines}, {L"odd-utf8.ini", utf8}, {L"odd-utf16.ini", utf16},
               {L"odd-utf32.ini", utf32},
               // The system's reader takes a last byte of its own with what follows it in memory.
               {L"odd-utf16-lone-byte.ini", utf16 + "x"}};
  std::vector<std::wstring> paths;
  for (const auto& f : files) paths.push_back(cfgtest::WriteBytes(f.name, f.bytes));
  paths.push_back(cfgtest::ScratchFolder() + L"none.ini");
  for (const std::wstring& path : paths) {
    SCOPED_TRACE(cfgtest::Narrow(path));
    IniFileReader reader(path);
    const auto check = [&](const wchar_t* section, const wchar_t* key) {
      SCOPED_TRACE(cfgtest::Narrow(std::wstring(section) + L"] " + key));
      wchar_t once[128] = L"#", each[128] = L"#", system[128] = L"#", direct[128] = L"#";
      EXPECT_EQ(0, reader.Read(section, key, once, 128));
      ReadIniString(path, section, key, each, 128);
      EXPECT_EQ(std::wstring(each), std::wstring(once));
      reader.ReadAsSystem(section, key, system, 128);
      GetPrivateProfileStringW(section, key, L"", direct, 128, path.c_str());
      EXPECT_EQ(std::wstring(direct), std::wstring(system));
    };
    for (const wchar_t* key : keys) check(L"LED", key);
    check(L"\x043C\x0438\x0440", L"Key");
    check(L"Missing", L"Plain");
  }
  wchar_t value[128];
  IniFileReader reader(paths[0]);
  reader.Read(L"led", L"Plain", value, 128);
  EXPECT_STREQ(L"12", value);
  // The file was read once: a change to it afterwards is not seen.
  cfgtest::WriteBytes(files[0].name, "[LED]\r\nPlain=13\r\nCASE=14\r\n");
  reader.Read(L"led", L"case", value, 128);
  EXPECT_STREQ(L"3", value);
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
