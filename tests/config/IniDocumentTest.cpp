// Files written in one step, INI text kept in every encoding, and the INI
// access that keeps a UTF-32 file whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ConfigTestFiles.h"
#include "config/AtomicFile.h"
#include "config/IniDocument.h"
#include "config/ProfileIni.h"

namespace {

// Text in an encoding, with its byte-order mark.
std::string Encoded(const std::wstring& text, int encoding) {
  IniDocument document;
  document.SetEncoding(encoding);
  std::string out = document.EncodeMark();
  switch (encoding) {
    case INI_ENCODING_UTF8: {
      const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
      std::string body(size_t(n), '\0');
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), body.data(), n, nullptr, nullptr);
      return out + body;
    }
    case INI_ENCODING_UTF16LE:
    case INI_ENCODING_UTF16BE:
      for (wchar_t c : text) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        out += encoding == INI_ENCODING_UTF16BE ? hi : lo;
        out += encoding == INI_ENCODING_UTF16BE ? lo : hi;
      }
      return out;
    case INI_ENCODING_UTF32LE:
    case INI_ENCODING_UTF32BE:
      for (wchar_t c : text) {
        const char b[4] = {char(c & 0xFF), char(c >> 8), 0, 0};
        for (int i = 0; i < 4; ++i) out += encoding == INI_ENCODING_UTF32BE ? b[3 - i] : b[i];
      }
      return out;
    default:
      for (wchar_t c : text) out += char(c);
      return out;
  }
}

struct EncodingCase {
  int encoding;
  const char* name;
};
const EncodingCase kEncodings[] = {
    {INI_ENCODING_ANSI, "ANSI"},         {INI_ENCODING_UTF8, "UTF-8"},
    {INI_ENCODING_UTF16LE, "UTF-16LE"},  {INI_ENCODING_UTF16BE, "UTF-16BE"},
    {INI_ENCODING_UTF32LE, "UTF-32LE"},  {INI_ENCODING_UTF32BE, "UTF-32BE"},
};

// A configuration file with a comment, blanks around "=", a quoted value and
// a name outside ASCII (Latin-1, so that the ANSI case can hold it too).
const wchar_t kConfigText[] =
    L"; settings\r\n[Language]\r\nDefaultLanguage = Fran\x00E7" L"ais\r\n\r\n"
    L"[Skin]\r\nDefaultSkin=\"Blue\"\r\n[LastINI]\r\nPath=C:\\old.ini\r\n";

TEST(IniDocument, ReadsChangesAndWritesBackEveryEncoding) {
  for (const EncodingCase& c : kEncodings) {
    SCOPED_TRACE(c.name);
    const std::wstring path = cfgtest::WriteBytes(L"doc.ini", Encoded(kConfigText, c.encoding));
    IniDocument document;
    ASSERT_EQ(0, document.Load(path));
    EXPECT_EQ(c.encoding, document.Encoding());
    EXPECT_EQ(c.encoding, DetectIniFileEncoding(path));

    std::wstring value;
    EXPECT_TRUE(document.Get(L"language", L"DEFAULTLANGUAGE", &value)) << "names without case";
    // 8-bit text reads in the system code page, as the system's reader reads it.
    wchar_t cedilla = L'\x00E7';
    if (c.encoding == INI_ENCODING_ANSI) MultiByteToWideChar(CP_ACP, 0, "\xE7", 1, &cedilla, 1);
    EXPECT_EQ(std::wstring(L"Fran") + cedilla + L"ais", value) << "blanks around = dropped";
    EXPECT_TRUE(document.Get(L"Skin", L"DefaultSkin", &value));
    EXPECT_EQ(L"Blue", value) << "quotes dropped";
    EXPECT_FALSE(document.Get(L"Skin", L"Missing", &value));
    EXPECT_FALSE(document.Get(L"Nowhere", L"Path", &value));

    // Unchanged, the text comes back byte for byte.
    EXPECT_EQ(Encoded(kConfigText, c.encoding), document.Encode());

    document.Set(L"LastINI", L"Path", L"D:\\new.ini");
    document.Set(L"Skin", L"Extra", L"1");
    document.Set(L"New", L"Key", L"v");
    document.Set(L"Language", L"Added", L"2");  // before the section's blank line
    const std::wstring expected =
        L"; settings\r\n[Language]\r\nDefaultLanguage = Fran\x00E7" L"ais\r\nAdded=2\r\n\r\n"
        L"[Skin]\r\nDefaultSkin=\"Blue\"\r\nExtra=1\r\n[LastINI]\r\nPath=D:\\new.ini\r\n"
        L"[New]\r\nKey=v\r\n";
    EXPECT_EQ(Encoded(expected, c.encoding), document.Encode());
  }
}

TEST(IniDocument, UnreadableFileLoadsEmpty) {
  IniDocument document;
  EXPECT_EQ(1, document.Load(cfgtest::ScratchFolder() + L"no such file.ini"));
  // A UTF-32 code point beyond the 16-bit range is refused by the reader.
  std::string bytes("\xFF\xFE\0\0", 4);
  bytes += std::string("\x00\x00\x01\x00", 4);
  EXPECT_EQ(1, document.Load(cfgtest::WriteBytes(L"wide.ini", bytes)));
  EXPECT_TRUE(document.Lines().empty());
  // A file larger than any INI file of ours is not read at all; one of the
  // largest size is.
  std::string large = "[A]\r\nKey=1\r\n;";
  large.resize(static_cast<size_t>(kMaxIniFileBytes) + 1, 'a');
  const std::wstring path = cfgtest::WriteBytes(L"large.ini", large);
  EXPECT_EQ(1, document.Load(path));
  EXPECT_EQ(2, document.LoadLenient(path));
  EXPECT_TRUE(document.Lines().empty());
  large.pop_back();
  EXPECT_EQ(0, document.LoadLenient(cfgtest::WriteBytes(L"large.ini", large)));
  EXPECT_TRUE(document.Get(L"A", L"Key", nullptr));
  DeleteFileW(path.c_str());
}

// UTF-32 little-endian text with its byte-order mark.
std::string Utf32Le(const std::u32string& text) {
  std::string out("\xFF\xFE\0\0", 4);
  for (char32_t c : text) {
    for (int i = 0; i < 4; ++i) out += char((c >> (8 * i)) & 0xFF);
  }
  return out;
}

// Text its decoder refuses still reads, as the system's reader reads it: in
// UTF-8 each byte that is no part of a valid character becomes U+FFFD; in
// UTF-32 (which the system does not read) a character beyond U+FFFF becomes
// its surrogate pair and a unit beyond U+10FFFF becomes U+FFFD; the rest
// reads as it stands, and text that decodes reads as Load reads it.
TEST(IniDocument, LenientLoadKeepsWhatDecodes) {
  struct Case {
    const char* what;
    std::string bytes;
    int encoding;
    const wchar_t* name;  // the value of [A] Name
  } const cases[] = {
      {"UTF-8, a stray byte", "\xEF\xBB\xBF[A]\r\nName=caf\xE9\r\nKey=1\r\n", INI_ENCODING_UTF8, L"caf\xFFFD"},
      {"UTF-8, a character cut at the end", "\xEF\xBB\xBF[A]\r\nKey=1\r\nName=\xE2\x82", INI_ENCODING_UTF8,
       L"\xFFFD"},
      {"UTF-8, a lead byte without its continuation", "\xEF\xBB\xBF[A]\r\nKey=1\r\nName=a\xC3z", INI_ENCODING_UTF8,
       L"a\xFFFDz"},
      {"UTF-8, a code point beyond 16 bits", "\xEF\xBB\xBF[A]\r\nKey=1\r\nName=x\xF0\x9F\x98\x80y\r\n",
       INI_ENCODING_UTF8, L"x\xD83D\xDE00y"},
      {"UTF-8, an overlong NUL", "\xEF\xBB\xBF[A]\r\nKey=1\r\nName=a\xC0\x80z\r\n", INI_ENCODING_UTF8,
       L"a\xFFFD\xFFFDz"},
      {"UTF-8 that decodes", "\xEF\xBB\xBF[A]\r\nKey=1\r\nName=caf\xC3\xA9\r\n", INI_ENCODING_UTF8, L"caf\xE9"},
      {"UTF-32, a code point beyond 16 bits", Utf32Le(U"[A]\r\nKey=1\r\nName=x\U0001F600y\U0010FFFFz\r\n"),
       INI_ENCODING_UTF32LE, L"x\xD83D\xDE00y\xDBFF\xDFFFz"},
      {"UTF-32, a unit beyond U+10FFFF", Utf32Le(U"[A]\r\nKey=1\r\nName=x") + std::string("\x00\x00\x11\x00", 4) +
           Utf32Le(U"y\r\n").substr(4),
       INI_ENCODING_UTF32LE, L"x\xFFFDy"},
      {"UTF-32, a unit cut at the end", Utf32Le(U"[A]\r\nKey=1\r\nName=x") + std::string("\x41\x00", 2),
       INI_ENCODING_UTF32LE, L"x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = cfgtest::WriteBytes(L"lenient.ini", c.bytes);
    IniDocument document;
    ASSERT_EQ(0, document.LoadLenient(path));
    EXPECT_EQ(c.encoding, document.Encoding());
    std::wstring value;
    EXPECT_TRUE(document.Get(L"A", L"Key", &value));
    EXPECT_EQ(L"1", value);
    EXPECT_TRUE(document.Get(L"A", L"Name", &value));
    EXPECT_EQ(c.name, value);
    if (!IsUtf32Encoding(c.encoding)) {
      wchar_t system[64];
      GetPrivateProfileStringW(L"A", L"Name", L"", system, 64, path.c_str());
      EXPECT_EQ(std::wstring(system), value) << "as the system's reader reads it";
    }
  }
  IniDocument document;
  EXPECT_EQ(1, document.LoadLenient(cfgtest::ScratchFolder() + L"no such file.ini"));
}

// The system's writer destroys a UTF-32 file; the INI access writes it in its
// own encoding, and reads it.
TEST(IniDocument, ProfileWritesKeepUtf32Files) {
  for (int encoding : {INI_ENCODING_UTF32LE, INI_ENCODING_UTF32BE}) {
    SCOPED_TRACE(encoding);
    const std::wstring path = cfgtest::WriteBytes(L"AudioConfig.cfg", Encoded(kConfigText, encoding));
    // A path with a character beyond 16 bits: the file stays readable.
    EXPECT_EQ(0, WriteIniString(path, L"LastINI", L"Path", L"E:\\p\x0416\xD83D\xDE00.ini"));
    EXPECT_EQ(0, WriteIniString(cfgtest::Narrow(path).c_str(), L"Skin", L"DefaultSkin", L"Red"));
    IniDocument document;
    ASSERT_EQ(0, document.Load(path));
    EXPECT_EQ(encoding, document.Encoding());
    std::wstring value;
    EXPECT_TRUE(document.Get(L"Language", L"DefaultLanguage", &value));
    EXPECT_EQ(L"Fran\x00E7" L"ais", value) << "other keys stay";
    wchar_t buffer[256];
    ReadIniString(path, L"LastINI", L"Path", buffer);
    EXPECT_STREQ(L"E:\\p\x0416\xD83D\xDE00.ini", buffer);
    ReadIniString(cfgtest::Narrow(path).c_str(), L"Skin", L"DefaultSkin", buffer);
    EXPECT_STREQ(L"Red", buffer);
  }
  // One that our reader refuses is left exactly as it was.
  std::string bytes = Encoded(kConfigText, INI_ENCODING_UTF32LE) + std::string("\x00\x00\x02\x00", 4);
  const std::wstring path = cfgtest::WriteBytes(L"bad.cfg", bytes);
  EXPECT_EQ(1, WriteIniString(path, L"LastINI", L"Path", L"x"));
  EXPECT_EQ(bytes, testsupport::ReadFileBytes(path));
}

// A save is read back in the encoding it was saved in, with every line as it
// was: text whose first bytes would make its mark (or, without one, its
// start) read as another encoding's mark follows the mark with a line break,
// which every reader passes over; all other text is written as it stands.
TEST(IniDocument, ASaveReadsBackInItsOwnEncoding) {
  struct Case {
    const char* what;
    int encoding;
    std::wstring first;  // the first line
    bool lineBreakFirst;
  } const cases[] = {
      {"UTF-16LE text that begins with U+0000 (FF FE 00 00 is the UTF-32LE mark)", INI_ENCODING_UTF16LE,
       std::wstring(L"\0;x", 3), true},
      {"8-bit text that begins with the bytes of the UTF-16LE mark", INI_ENCODING_ANSI, L"\xFFFF\xFFFE;x", true},
      {"8-bit text that begins with the bytes of the UTF-16BE mark", INI_ENCODING_ANSI, L"\xFFFE\xFFFF;x", true},
      {"8-bit text that begins with the bytes of the UTF-8 mark", INI_ENCODING_ANSI, L"\xFFEF\xFFBB\xFFBF;x", true},
      {"8-bit text that begins with the bytes of the UTF-32BE mark", INI_ENCODING_ANSI,
       std::wstring(L"\0\0\xFFFE\xFFFF;x", 6), true},
      {"8-bit text that begins with one FF byte", INI_ENCODING_ANSI, L"\xFFFF;x", false},
      {"UTF-16LE text that begins with U+FEFF", INI_ENCODING_UTF16LE, L"\xFEFF;x", false},
      {"UTF-16BE text that begins with U+0000", INI_ENCODING_UTF16BE, std::wstring(L"\0;x", 3), false},
      {"UTF-8 text that begins with U+FEFF", INI_ENCODING_UTF8, L"\xFEFF;x", false},
      // The reader takes UTF-32 units of 16 bits only, surrogates as they stand.
      {"UTF-32LE text with a character beyond 16 bits", INI_ENCODING_UTF32LE, L";\xD83D\xDE00", false},
      {"UTF-32BE text with a character beyond 16 bits", INI_ENCODING_UTF32BE, L";\xD83D\xDE00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lines come from UTF-16BE text, which holds any of them.
    std::string source("\xFE\xFF", 2);
    for (wchar_t u : c.first + L"\r\n[A]\r\nName=1\r\n") {
      source += char(u >> 8);
      source += char(u & 0xFF);
    }
    IniDocument document;
    ASSERT_EQ(0, document.Load(cfgtest::WriteBytes(L"source.ini", source)));
    document.SetEncoding(c.encoding);
    document.Set(L"A", L"Key", L"v");
    const std::wstring path = cfgtest::WriteBytes(L"saved.ini", document.Encode());

    const std::wstring text = (c.lineBreakFirst ? L"\r\n" : L"") + c.first + L"\r\n[A]\r\nName=1\r\nKey=v\r\n";
    EXPECT_EQ(Encoded(text, c.encoding), testsupport::ReadFileBytes(path));
    EXPECT_EQ(c.encoding, DetectIniFileEncoding(path));
    IniDocument back;
    ASSERT_EQ(0, back.Load(path)) << "the reader takes the text";
    EXPECT_EQ(c.encoding, back.Encoding());
    std::vector<std::wstring> lines = back.Lines();
    if (c.lineBreakFirst && !lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    EXPECT_EQ(document.Lines(), lines);
    std::wstring value;
    EXPECT_TRUE(back.Get(L"A", L"Key", &value));
    EXPECT_EQ(L"v", value);
  }
}

TEST(AtomicFile, ReplacesInOneStep) {
  testsupport::TempFolder folder(L"atomic");
  const std::wstring path = folder / L"profile.ini";
  EXPECT_EQ(ATOMIC_WRITE_OK, WriteFileAtomic(path, "new", 3)) << "a new file";
  EXPECT_EQ("new", testsupport::ReadFileBytes(path));
  EXPECT_EQ(ATOMIC_WRITE_OK, WriteFileAtomic(path, "second", 6)) << "over an old one";
  EXPECT_EQ("second", testsupport::ReadFileBytes(path));
  EXPECT_EQ(1, testsupport::CountFolderEntries(folder.Path())) << "no temporary file stays";
}

TEST(AtomicFile, FailureLeavesTheOldFileWhole) {
  testsupport::TempFolder folder(L"atomic");
  const std::wstring path = folder / L"profile.ini";
  ASSERT_EQ(ATOMIC_WRITE_OK, WriteFileAtomic(path, "old text", 8));
  for (int failAt = 1; failAt <= 3; ++failAt) {
    SCOPED_TRACE(failAt);
    SetAtomicWriteFailAt(failAt);
    int result = ATOMIC_WRITE_OK;
    {
      AtomicFileWriter writer(path);
      for (int i = 0; i < 3 && result == ATOMIC_WRITE_OK; ++i) result = writer.Write("abc", 3);
      EXPECT_EQ(ATOMIC_WRITE_FAILED, result);
      EXPECT_EQ(ATOMIC_WRITE_FAILED, writer.Commit());
    }
    SetAtomicWriteFailAt(0);
    EXPECT_EQ("old text", testsupport::ReadFileBytes(path));
    EXPECT_EQ(1, testsupport::CountFolderEntries(folder.Path()));
  }

  // No folder, an empty name, and a target that is a folder.
  EXPECT_EQ(ATOMIC_WRITE_NO_TEMP, WriteFileAtomic(folder / L"missing\\p.ini", "x", 1));
  EXPECT_EQ(ATOMIC_WRITE_NO_TEMP, WriteFileAtomic(L"", "x", 1));
  const std::wstring blocked = folder.MakeFolder(L"blocked.ini");
  EXPECT_EQ(ATOMIC_WRITE_NOT_REPLACED,
            WriteFileAtomic(blocked.substr(0, blocked.size() - 1), "x", 1));
  EXPECT_EQ(2, testsupport::CountFolderEntries(folder.Path())) << "the profile and the blocking folder only";
}

// A document looks a key up where the system's reader finds it, also in a
// file whose lines the two could split otherwise: a line ended by CR alone,
// and a key line without "=" above a key of the same name.
TEST(IniDocument, LooksKeysUpAsTheSystemsReaderDoes) {
  const std::string text =
      "[A]\r\nOne=1\r[B]\r\nTwo=2\r\nBare\r\nBare=3\r\n  Spaced \r\nSpaced=4\r\nFive=5\rSix=6\r\n";
  const std::wstring path = cfgtest::WriteBytes(L"split.ini", text);
  IniDocument document;
  ASSERT_EQ(0, document.Load(path));
  struct Key {
    const wchar_t *section, *key;
  } const keys[] = {{L"A", L"One"},    {L"B", L"One"},    {L"B", L"Two"},  {L"A", L"Two"},
                    {L"B", L"Bare"},   {L"B", L"Spaced"}, {L"B", L"Five"}, {L"B", L"Six"}};
  for (const Key& k : keys) {
    SCOPED_TRACE(cfgtest::Narrow(std::wstring(k.section) + L"/" + k.key));
    wchar_t system[256];
    ReadIniString(path, k.section, k.key, system);
    std::wstring value = L"<missing>";
    document.Get(k.section, k.key, &value);
    EXPECT_EQ(std::wstring(system), value == L"<missing>" ? L"" : value);
  }
  std::wstring value;
  EXPECT_TRUE(document.Get(L"B", L"Two", &value));
  EXPECT_EQ(L"2", value);
  EXPECT_FALSE(document.Get(L"A", L"Two", &value)) << "[B] begins after the CR";
  // A change lands on the key the system's reader finds first.
  document.Set(L"B", L"Bare", L"7");
  ASSERT_TRUE(cfgtest::WriteBytes(L"split.ini", document.Encode()) == path);
  wchar_t system[256];
  ReadIniString(path, L"B", L"Bare", system);
  EXPECT_EQ(std::wstring(L"7"), system);
}

}  // namespace
