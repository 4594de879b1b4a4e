// The INI text reader: encodings by byte-order mark, line and pair rules,
// and bad input of every kind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ConfigTestFiles.h"
#include "config/IniMgr.h"

namespace {

using Bytes = std::vector<unsigned char>;
using cfgtest::WriteBytes;

// --- encoders for the fixtures ------------------------------------------

Bytes Utf8(const std::wstring& text) {
  Bytes out;
  for (wchar_t w : text) {
    // The cast keeps one 16-bit unit and prevents sign extension. Each unit is encoded alone, so a
    // surrogate pair would come out as two three-byte sequences, not as one four-byte sequence;
    // the table spells its four-byte case as raw bytes instead.
    const unsigned u = static_cast<unsigned short>(w);
    if (u < 0x80) {
      out.push_back(static_cast<unsigned char>(u));
    } else if (u < 0x800) {
      // For U+00E9 the top bits give 0xC0 | 3 = 0xC3, and the low six give 0x80 | 0x29 = 0xA9.
      // These two bytes are what the unmarked UTF-8 case expects to see again as two separate
      // characters.
      out.push_back(static_cast<unsigned char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<unsigned char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<unsigned char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<unsigned char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

Bytes Latin1(const std::wstring& text) {
  Bytes out;
  // Only the low byte survives, so the text must stay at or below U+00FF to be represented
  // faithfully. U+00E9 becomes the single byte 0xE9.
  for (wchar_t w : text) out.push_back(static_cast<unsigned char>(w));
  return out;
}

// Writes each character as width bytes, where width is 2 or 4 in these tests. The value never
// exceeds 16 bits, so in four-byte form the two upper bytes are always zero.
Bytes Units(const std::wstring& text, int width, bool bigEndian) {
  Bytes out;
  for (wchar_t w : text) {
    const unsigned u = static_cast<unsigned short>(w);
    for (int i = 0; i < width; ++i) {
      // Byte i of a big-endian unit is taken from the top down. With width 4 and '[' (0x5B) the
      // shifts run 24, 16, 8, 0 and give 00 00 00 5B; little-endian shifts run 0, 8, 16, 24 and
      // give 5B 00 00 00.
      const int shift = 8 * (bigEndian ? width - 1 - i : i);
      out.push_back(static_cast<unsigned char>((u >> shift) & 0xFF));
    }
  }
  return out;
}

// The first argument is taken by value and extended, so the shared mark constants passed in stay
// unchanged.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kBomUtf8 = {0xEF, 0xBB, 0xBF};
const Bytes kBomUtf16Le = {0xFF, 0xFE};
const Bytes kBomUtf16Be = {0xFE, 0xFF};
const Bytes kBomUtf32Le = {0xFF, 0xFE, 0x00, 0x00};
const Bytes kBomUtf32Be = {0x00, 0x00, 0xFE, 0xFF};

// Two sections, a non-ASCII value, an empty value and a last line without a line end.
const std::wstring kText = L"; made by hand\r\n[Main]\r\nName=Caf\u00E9\r\nEmpty=\r\n[Other]\r\nA=1";

// --- one table of every encoding, with and without its mark -------------

struct EncodingCase {
  const char* what;
  Bytes bytes;
  // Expected return of LoadFromFile. In this table 0 means the text was read and 5 means it was
  // refused.
  int result;
  // Expected m_nEncoding: 0 for 8-bit text, 1 for UTF-8, 2 and 3 for UTF-16 LE and BE, 4 and 5 for
  // UTF-32 LE and BE. It is checked for refused texts too, so the detected mark must still be
  // recorded when decoding fails.
  int encoding;
  // Also selects the lookups in CheckEncodingCase: 2 means the bytes hold kText, and 1 means they
  // hold a section [S] with k=v. A new row with either count has to carry that text, or the
  // lookups fail.
  size_t sections;
  std::wstring name;  // [Main] Name when sections > 0
};

std::vector<EncodingCase> EncodingCases() {
  const std::wstring cafe = L"Caf\u00E9";
  // Expected 8-bit characters above 0x7F are sign-extended: byte 0xE9 is read as 0xFFE9, not
  // 0x00E9. Only the marked encodings yield the real U+00E9 held in cafe.
  return {
      {"8-bit text", Latin1(kText), 0, 0, 2, L"Caf\xFFE9"},
      {"UTF-8 with mark", Cat(kBomUtf8, Utf8(kText)), 0, 1, 2, cafe},
      {"UTF-8 without mark is 8-bit text", Utf8(kText), 0, 0, 2, L"Caf\xFFC3\xFFA9"},
      {"UTF-16 LE with mark", Cat(kBomUtf16Le, Units(kText, 2, false)), 0, 2, 2, cafe},
      {"UTF-16 LE without mark: 8-bit text ending at the first NUL", Units(kText, 2, false), 0, 0, 0, L""},
      {"UTF-16 BE with mark", Cat(kBomUtf16Be, Units(kText, 2, true)), 0, 3, 2, cafe},
      {"UTF-16 BE without mark: NUL first", Units(kText, 2, true), 0, 0, 0, L""},
      {"UTF-32 LE with mark", Cat(kBomUtf32Le, Units(kText, 4, false)), 0, 4, 2, cafe},
      {"UTF-32 LE without mark", Units(kText, 4, false), 0, 0, 0, L""},
      {"UTF-32 BE with mark", Cat(kBomUtf32Be, Units(kText, 4, true)), 0, 5, 2, cafe},
      {"UTF-32 BE without mark", Units(kText, 4, true), 0, 0, 0, L""},
      // FF FE is a prefix of FF FE 00 00: the longer mark wins only when all of it is there.
      {"FF FE then text is UTF-16", Cat(kBomUtf16Le, Units(L"[S]\nk=v", 2, false)), 0, 2, 1, L""},
      {"FF FE 00 00 is always UTF-32", Cat(kBomUtf32Le, Units(L"[S]\nk=v", 4, false)), 0, 4, 1, L""},
      {"FF FE 00 00 before UTF-16 text is still UTF-32", Cat(kBomUtf32Le, Units(L"[S]\nk=v", 2, false)), 5, 4, 0, L""},
      {"FF FE 00: UTF-16 mark and one stray byte", {0xFF, 0xFE, 0x00}, 0, 2, 0, L""},
      {"00 00 FE: no mark, NUL first", {0x00, 0x00, 0xFE}, 0, 0, 0, L""},
      {"empty file", {}, 0, 0, 0, L""},
      {"mark only: UTF-8", kBomUtf8, 0, 1, 0, L""},
      {"mark only: UTF-16 LE", kBomUtf16Le, 0, 2, 0, L""},
      {"mark only: UTF-16 BE", kBomUtf16Be, 0, 3, 0, L""},
      {"mark only: UTF-32 LE", kBomUtf32Le, 0, 4, 0, L""},
      {"mark only: UTF-32 BE", kBomUtf32Be, 0, 5, 0, L""},
      {"truncated UTF-8 mark EF BB", {0xEF, 0xBB}, 0, 0, 0, L""},
      {"single byte FF", {0xFF}, 0, 0, 0, L""},
      {"UTF-16 LE odd byte count: the last byte is not read",
       Cat(Cat(kBomUtf16Le, Units(L"[S]\nk=v", 2, false)), {'w'}), 0, 2, 1, L""},
      {"UTF-16 BE odd byte count", Cat(Cat(kBomUtf16Be, Units(L"[S]\nk=v", 2, true)), {0x00}), 0, 3, 1, L""},
      {"UTF-32 LE length not a multiple of 4", Cat(Cat(kBomUtf32Le, Units(L"[S]", 4, false)), {'x'}), 5, 4, 0, L""},
      {"UTF-32 BE length not a multiple of 4", Cat(Cat(kBomUtf32Be, Units(L"[S]", 4, true)), {0, 0}), 5, 5, 0, L""},
      {"UTF-32 LE unit above 0xFFFF", Cat(kBomUtf32Le, {'[', 0, 0, 0, 0x00, 0x00, 0x01, 0x00}), 5, 4, 0, L""},
      {"UTF-8 with mark and a bad lead byte", Cat(kBomUtf8, Bytes{'[', 'S', ']', 0xFF}), 5, 1, 0, L""},
      {"UTF-8 with mark and a bad continuation byte", Cat(kBomUtf8, Bytes{'k', '=', 0xC3, 0x28}), 5, 1, 0, L""},
      {"UTF-8 with mark cut off inside a sequence", Cat(kBomUtf8, Bytes{'k', '=', 0xE2, 0x82}), 5, 1, 0, L""},
      {"UTF-8 with mark above U+FFFF", Cat(kBomUtf8, Bytes{'k', '=', 0xF0, 0x9F, 0x98, 0x80}), 5, 1, 0, L""},
  };
}

// A template because the two manager classes are separate types that must give the same results
// through the same member names.
template <class Mgr>
void CheckEncodingCase(const EncodingCase& c, const std::wstring& path) {
  Mgr mgr;
  EXPECT_EQ(c.result, mgr.LoadFromFile(path));
  EXPECT_EQ(c.encoding, mgr.m_nEncoding);
  EXPECT_EQ(path, mgr.m_strFilePath);
  // A fatal assertion, since the section count decides which lookups make sense below. It leaves
  // only this helper; the calling loop goes on to the next case.
  ASSERT_EQ(c.sections, mgr.m_vecSections.size());
  if (c.result != 0) {
    // The section count of a refused text is already checked as 0 through the table, so the raw
    // lines are the remaining state that could be left behind.
    EXPECT_TRUE(mgr.m_vecLines.empty());
  }
  if (c.sections == 2) {
    EXPECT_EQ(c.name, mgr.GetIniValue(L"Main", L"Name"));
    EXPECT_EQ(L"1", mgr.GetIniValue(L"Other", L"A")) << "a last line without a line end is read";
    std::vector<std::wstring> keys;
    mgr.GetSectionKeys(L"Main", &keys);
    // A key with nothing after its equals sign is still a key, and the list keeps file order.
    EXPECT_EQ((std::vector<std::wstring>{L"Name", L"Empty"}), keys);
  } else if (c.sections == 1) {
    EXPECT_EQ(L"v", mgr.GetIniValue(L"S", L"k"));
  }
}

TEST(IniMgrEncoding, EveryEncodingWithAndWithoutMark) {
  int n = 0;
  for (const EncodingCase& c : EncodingCases()) {
    SCOPED_TRACE(c.what);
    // The counter gives each case a file of its own, enc0.ini, enc1.ini and so on. Both managers
    // then read the same bytes from it.
    const std::wstring path = WriteBytes(L"enc" + std::to_wstring(n++) + L".ini", c.bytes);
    CheckEncodingCase<CIniMgr>(c, path);
    CheckEncodingCase<REGINI_MGR::CIniMgr>(c, path);
  }
}

TEST(IniMgrEncoding, InstallerBuildFlags) {
  // Checks the state straight after construction, with no load before it.
  REGINI_MGR::CIniMgr mgr;
  EXPECT_TRUE(mgr.m_Extra.m_bFlag1);
  EXPECT_FALSE(mgr.m_Extra.m_bFlag2);
  EXPECT_TRUE(mgr.m_vecSections.empty());
}

// --- trimming, comments, case and first match ----------------------------

const char kRules[] =
    "Orphan=before any header\r\n"
    "[Rules]\r\n"
    "plain=1\r\n"
    "spaced = 2 \r\n"
    "#hash=3\r\n"
    "   ;indented=4\r\n"
    ";comment=5\r\n"
    "semi=a;b\r\n"
    "eq=a=b\r\n"
    "novalue=\r\n"
    "no equals sign\r\n"
    "=nokey\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "Case=upper\r\n"
    "case=lower\r\n"
    "tab\t=t\r\n"
    "\r\n"
    "   \r\n"
    "[rules]\r\n"
    "plain=lower-case section\r\n"
    "[Rules]\r\n"
    "late=only in the second\r\n"
    "plain=second\r\n"
    "[ Spaced ]\r\n"
    "in=spaced\r\n"
    "[]\r\n"
    "in=empty name\r\n";

std::string WithLf(std::string text) {
  std::string out;
  for (char ch : text) {
    // Drops every CR and leaves blanks and tabs alone, so the two forms of a fixture differ in
    // nothing but their line ends.
    if (ch != '\r') out += ch;
  }
  return out;
}

struct LookupCase {
  const wchar_t* section;
  const wchar_t* key;
  // An empty string stands both for a key that was not found and for one with an empty value,
  // because GetIniValue answers the same for both. The key list checked later tells them apart: it
  // contains "novalue" but not "no equals sign".
  const wchar_t* value;
  const char* what;
};

// Pairs split at the first equals sign. "spaced = 2 " gives the key "spaced " with its blank and
// the value " 2", while "eq=a=b" gives the key "eq" and the value "a=b".
const LookupCase kLookups[] = {
    {L"Rules", L"plain", L"1", "first section of a name wins"},
    {L"Rules", L"spaced", L"", "key is not trimmed before ="},
    {L"Rules", L"spaced ", L" 2", "value keeps its leading blank, trailing blank goes"},
    {L"Rules", L"#hash", L"3", "a number sign is part of the key"},
    {L"Rules", L";indented", L"", "semicolon after leading blanks is a comment"},
    {L"Rules", L"   ;indented", L"", "comment key with blanks"},
    {L"Rules", L";comment", L"", "comment line"},
    {L"Rules", L"semi", L"a;b", "semicolon after the value stays"},
    {L"Rules", L"eq", L"a=b", "further equals signs stay in the value"},
    {L"Rules", L"novalue", L"", "empty value"},
    {L"Rules", L"no equals sign", L"", "line without ="},
    {L"Rules", L"", L"", "empty key"},
    {L"Rules", L"dup", L"first", "first of two pairs"},
    {L"Rules", L"Case", L"upper", "case-sensitive key"},
    {L"Rules", L"case", L"lower", "case-sensitive key"},
    {L"Rules", L"CASE", L"", "no case folding"},
    {L"Rules", L"tab\t", L"t", "tabs are never trimmed"},
    {L"Rules", L"tab", L"", "tabs are never trimmed"},
    {L"Rules", L"late", L"", "a key only in a later section of the name is not found"},
    {L"Rules", L"Orphan", L"", "lines before the first header belong nowhere"},
    {L"rules", L"plain", L"lower-case section", "case-sensitive section"},
    {L"RULES", L"plain", L"", "no section of that case"},
    {L" Spaced ", L"in", L"spaced", "blanks inside brackets stay in the name"},
    {L"Spaced", L"in", L"", "name is not trimmed"},
    {L"", L"in", L"empty name", "empty brackets give an empty name"},
    {L"Missing", L"plain", L"", "missing section"},
};

TEST(IniMgrRules, LookupsWithCrLfAndLfLineEnds) {
  const std::wstring crlf = WriteBytes(L"rules_crlf.ini", std::string(kRules));
  const std::wstring lf = WriteBytes(L"rules_lf.ini", WithLf(kRules));
  // The same table must hold for both files, so none of these rules may depend on the kind of line
  // end.
  for (const std::wstring& path : {crlf, lf}) {
    CIniMgr mgr;
    ASSERT_EQ(0, mgr.LoadFromFile(path));
    for (const LookupCase& c : kLookups) {
      // The names are printed quoted and escaped, so that a failure shows the blanks and tabs that
      // set these keys apart.
      EXPECT_EQ(c.value, mgr.GetIniValue(c.section, c.key))
          << c.what << " [" << testing::PrintToString(std::wstring(c.section)) << "] "
          << testing::PrintToString(std::wstring(c.key));
    }
    EXPECT_TRUE(mgr.HasSection(L"Rules"));
    EXPECT_TRUE(mgr.HasSection(L"rules"));
    EXPECT_FALSE(mgr.HasSection(L"RULES"));
    // The five are Rules, rules, the second Rules, " Spaced " and the empty name. The line before
    // the first header makes no record.
    EXPECT_EQ(5u, mgr.m_vecSections.size()) << "a repeated name keeps both records";

    std::vector<std::wstring> keys;
    mgr.GetSectionKeys(L"Rules", &keys);
    // Eleven keys from the first [Rules] alone. Both dup entries stay, although a lookup reaches
    // only the first; comments, the line without an equals sign and the pair with an empty key are
    // left out, as are the keys of the second [Rules].
    EXPECT_EQ((std::vector<std::wstring>{L"plain", L"spaced ", L"#hash", L"semi", L"eq",
                                         L"novalue", L"dup", L"dup", L"Case", L"case", L"tab\t"}),
              keys);
    // Asking for a missing section must leave the caller's vector as it was, so a caller that
    // reuses a vector cannot take its content as proof that the section exists.
    std::vector<std::wstring> untouched = {L"keep"};
    mgr.GetSectionKeys(L"Missing", &untouched);
    EXPECT_EQ(std::vector<std::wstring>{L"keep"}, untouched);
  }
}

// A list of thousands of keys, read key by key as the device-ID lists read it:
// each key again far below with another value and in other cases, and a
// second section of the same name holding keys of its own.
TEST(IniMgrRules, LongListKeepsFirstMatchAndCase) {
  // Each index appears three times in the first section. For 5 these are Key5=first5, then far
  // below Key5=second and KEY5=upper5, so any faster lookup must still keep the first pair and
  // must not merge names that differ in case.
  constexpr int kKeys = 3000;
  std::string text = "[List]\r\n";
  for (int i = 0; i < kKeys; ++i) text += "Key" + std::to_string(i) + "=first" + std::to_string(i) + "\r\n";
  for (int i = 0; i < kKeys; ++i) {
    text += "Key" + std::to_string(i) + "=second\r\n";
    text += "KEY" + std::to_string(i) + "=upper" + std::to_string(i) + "\r\n";
  }
  text += "[List]\r\nlate=in the second\r\nKey0=second section\r\n";
  CIniMgr mgr;
  ASSERT_EQ(0, mgr.LoadFromFile(WriteBytes(L"long_list.ini", text)));
  for (int i = 0; i < kKeys; ++i) {
    const std::wstring n = std::to_wstring(i);
    // Fatal, so that a broken lookup stops at its first index instead of reporting thousands of
    // failures.
    ASSERT_EQ(L"first" + n, mgr.GetIniValue(L"List", L"Key" + n)) << "the first of two pairs, key " << i;
    ASSERT_EQ(L"upper" + n, mgr.GetIniValue(L"List", L"KEY" + n)) << "keys differing in case, key " << i;
    ASSERT_EQ(L"", mgr.GetIniValue(L"List", L"key" + n)) << "no case folding, key " << i;
  }
  EXPECT_EQ(L"", mgr.GetIniValue(L"List", L"late")) << "a key only in a later section of the name";
  std::vector<std::wstring> keys;
  mgr.GetSectionKeys(L"List", &keys);
  // 3000 first pairs, 3000 repeats and 3000 upper-case keys make 9000. The two keys of the second
  // [List] are not counted.
  EXPECT_EQ(3u * kKeys, keys.size()) << "duplicates stay in the key list";
}

TEST(IniMgrRules, HeaderWithTrailingBlankDependsOnLineEnd) {
  // With CR LF the blank survives the first trim, so "[B] " opens no section:
  // its lines stay in [A]. With LF the blank goes and [B] is a section.
  const std::string text = "[A]\r\nx=1\r\n[B] \r\ny=2\r\n";
  CIniMgr crlf, lf;
  ASSERT_EQ(0, crlf.LoadFromFile(WriteBytes(L"hdr_crlf.ini", text)));
  ASSERT_EQ(0, lf.LoadFromFile(WriteBytes(L"hdr_lf.ini", WithLf(text))));
  // The results fit a trim that takes blanks first and CR second: in "[B] \r" the CR shields the
  // blank, which leaves "[B] ". Swapping these steps would turn the line into a header and move y
  // out of [A].
  EXPECT_FALSE(crlf.HasSection(L"B"));
  EXPECT_EQ(L"2", crlf.GetIniValue(L"A", L"y"));
  EXPECT_TRUE(lf.HasSection(L"B"));
  EXPECT_EQ(L"2", lf.GetIniValue(L"B", L"y"));
  EXPECT_EQ(L"", lf.GetIniValue(L"A", L"y"));
  // The same header directly followed by CR LF is a section.
  CIniMgr plain;
  ASSERT_EQ(0, plain.LoadFromFile(WriteBytes(L"hdr_plain.ini", std::string("[A]\r\n[B]\r\ny=2\r\n"))));
  EXPECT_EQ(L"2", plain.GetIniValue(L"B", L"y"));
}

TEST(IniMgrRules, LinesKeepTheirFirstTrim) {
  CIniMgr mgr;
  // Split at LF, the text gives "  [S]\r", " \r" and "k=v \r", which become "[S]", an empty line
  // and "k=v ".
  ASSERT_EQ(0, mgr.LoadFromFile(WriteBytes(L"lines.ini", std::string("  [S]\r\n\n\n \r\nk=v \r\n"))));
  // Runs of LF give no empty lines; blanks and CR only give an empty line.
  EXPECT_EQ((std::vector<std::wstring>{L"[S]", L"", L"k=v "}), mgr.m_vecLines);
  // Fatal, because the next check indexes the first record.
  ASSERT_EQ(1u, mgr.m_vecSections.size());
  // A section's own lines begin with its header line. The blank after v is still there; it goes
  // only when the pair is split, which is why the lookup below gives "v".
  EXPECT_EQ((std::vector<std::wstring>{L"[S]", L"k=v "}), mgr.m_vecSections[0]->m_vecLines)
      << "sections take no empty lines";
  EXPECT_EQ(L"v", mgr.GetIniValue(L"S", L"k"));
}

TEST(IniMgrRules, TrimCharRemovesOnlyThatCharacter) {
  struct Row { std::wstring in; wchar_t ch; std::wstring out; };
  const Row rows[] = {{L"  a b  ", L' ', L"a b"}, {L"\t a \t", L' ', L"\t a \t"},
                      {L"    ", L' ', L""},        {L"", L' ', L""},
                      {L"\r\rx\r", L'\r', L"x"},   {L"xx", L'x', L""}};
  for (const Row& r : rows) {
    // TrimChar edits its argument and the rows are const, so it works on a copy. The copy is
    // filled again before TrimString, which would otherwise get text that is already trimmed.
    std::wstring text = r.in;
    EXPECT_EQ(r.out, TrimChar(text, r.ch));
    EXPECT_EQ(r.out, text) << "trimmed in place";
    text = r.in;
    EXPECT_EQ(r.out, TrimString(text, r.ch));
  }
}

// --- bad input ----------------------------------------------------------

TEST(IniMgrBadInput, NulEndsTheText) {
  CIniMgr mgr;
  // The length has to be given, because building the string from the literal alone would stop at
  // the NUL. The part up to and including the NUL is 11 bytes and the [B] part is 10, which makes
  // 21.
  const std::string text("[A]\r\nx=1\r\n\0[B]\r\ny=2\r\n", 21);
  ASSERT_EQ(0, mgr.LoadFromFile(WriteBytes(L"textnul.ini", text)));
  EXPECT_EQ(L"1", mgr.GetIniValue(L"A", L"x"));
  EXPECT_FALSE(mgr.HasSection(L"B"));
  // Here the count is 16 characters: 8 for the first section's two lines, 1 for the NUL and 7 for
  // the rest. Units turns the NUL into two zero bytes, so the wide decoder must stop at a zero
  // unit.
  const Bytes wide = Cat(kBomUtf16Le, Units(std::wstring(L"[A]\nx=1\n\0[B]\ny=2", 16), 2, false));
  ASSERT_EQ(0, mgr.LoadFromFile(WriteBytes(L"textnul16.ini", wide)));
  EXPECT_TRUE(mgr.HasSection(L"A"));
  EXPECT_FALSE(mgr.HasSection(L"B"));
}

TEST(IniMgrBadInput, DecodersStopAtTheByteCount) {
  // Texts without a terminator or line end, of every odd length, each ending
  // right before a page that cannot be read.
  struct Row { int encoding; Bytes bytes; int result; };
  const Row rows[] = {
      {INI_ENCODING_ANSI, {'[', 'S', ']', '\n', 'k', '=', 'v'}, 0},
      {INI_ENCODING_UTF8, {'[', 'S', ']', '\n', 'k', '=', 0xC3}, 1},
      {INI_ENCODING_UTF8, {'[', 'S', ']', '\n', 'k', '=', 0xE2, 0x82}, 1},
      {INI_ENCODING_UTF8, {'[', 'S', ']', '\n', 'k', '=', 0xC3, 0xA9}, 0},
      {INI_ENCODING_UTF16LE, {'[', 0, 'S', 0, ']', 0, '\n', 0, 'k', 0, '=', 0, 'v'}, 0},
      {INI_ENCODING_UTF16BE, {0, '[', 0, 'S', 0, ']', 0, '\n', 0, 'k', 0, '=', 0}, 0},
      {INI_ENCODING_UTF32LE, {'[', 0, 0, 0, 'S', 0, 0, 0, ']', 0, 0}, 1},
      {INI_ENCODING_UTF32BE, {0, 0, 0, '[', 0, 0, 0, 'S', 0, 0, 0, ']'}, 0},
  };
  for (const Row& r : rows) {
    // Every prefix is tried, from no bytes up to all of them, so cuts fall inside units and
    // sequences as well. Only the full length has an exact expected result; a shorter prefix just
    // has to return a code from 0 to 3.
    for (size_t cut = 0; cut <= r.bytes.size(); ++cut) {
      const Bytes part(r.bytes.begin(), r.bytes.begin() + cut);
      const cfgtest::GuardedBytes guarded(part);
      CIniMgr mgr;
      // The encoding is set by hand because these bytes carry no mark and the detection step is
      // bypassed.
      mgr.m_nEncoding = r.encoding;
      const int result = mgr.DecodeTextLines(guarded.data(), static_cast<int>(guarded.size()));
      if (cut == r.bytes.size()) {
        EXPECT_EQ(r.result, result) << r.encoding;
      }
      EXPECT_GE(result, 0);
      EXPECT_LE(result, 3);
      // Sections are parsed only from lines that decoded successfully, and a cut text must still
      // parse without an error.
      if (result == 0) {
        EXPECT_EQ(0, mgr.ParseSections());
      }
    }
  }
  // The mark detection reads no further than the length either.
  for (const Bytes& b : {Bytes{}, Bytes{0xFF}, Bytes{0xFF, 0xFE}, Bytes{0xEF, 0xBB}, Bytes{0x00, 0x00, 0xFE}}) {
    const cfgtest::GuardedBytes guarded(b);
    CIniMgr mgr;
    // The length goes in as the byte count and comes back without the mark. The returned pointer
    // plus the returned length must still meet the end of the buffer: for FF FE alone, skipping
    // two bytes leaves a length of 0.
    int length = static_cast<int>(guarded.size());
    const unsigned char* text = mgr.DetectBom(guarded.data(), &length);
    EXPECT_EQ(guarded.data() + guarded.size(), text + length);
  }
}

TEST(IniMgrBadInput, HundredThousandCharacterLine) {
  // Far longer than a fixed line buffer would hold. The whole text is 100021 characters, so the
  // UTF-32 file has 400088 bytes with its mark. The "after" key shows that the line end behind the
  // long value is still found.
  const std::wstring value(100000, L'x');
  const std::wstring text = L"[Long]\r\nkey=" + value + L"\r\nafter=1";
  for (const Bytes& bytes : {Latin1(text), Cat(kBomUtf16Le, Units(text, 2, false)),
                             Cat(kBomUtf8, Utf8(text)), Cat(kBomUtf32Be, Units(text, 4, true))}) {
    CIniMgr mgr;
    ASSERT_EQ(0, mgr.LoadFromFile(WriteBytes(L"long.ini", bytes)));
    EXPECT_EQ(value, mgr.GetIniValue(L"Long", L"key"));
    EXPECT_EQ(L"1", mgr.GetIniValue(L"Long", L"after"));
  }
}

TEST(IniMgrBadInput, FailedLoadsAndWhatTheyLeave) {
  const std::wstring good = WriteBytes(L"good.ini", std::string("[S]\r\nk=v\r\n"));
  CIniMgr mgr;
  ASSERT_EQ(0, mgr.LoadFromFile(good));

  // Missing file and a folder: result 1, earlier content kept, path replaced.
  const std::wstring missing = cfgtest::ScratchFolder() + L"no such file.ini";
  EXPECT_EQ(1, mgr.LoadFromFile(missing));
  EXPECT_EQ(missing, mgr.m_strFilePath);
  EXPECT_EQ(L"v", mgr.GetIniValue(L"S", L"k"));
  EXPECT_EQ(1, mgr.LoadFromFile(cfgtest::ScratchFolder()));
  EXPECT_EQ(L"v", mgr.GetIniValue(L"S", L"k"));

  // A file held open without sharing by someone else.
  const std::wstring locked = WriteBytes(L"locked.ini", std::string("[L]\r\nk=l\r\n"));
  // A share mode of 0 makes every other open of the file fail while this handle exists, even one
  // from the same process.
  HANDLE h = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(1, mgr.LoadFromFile(locked));
  // Closed before the second load of the same path, which has to succeed.
  CloseHandle(h);
  EXPECT_EQ(L"v", mgr.GetIniValue(L"S", L"k"));
  EXPECT_EQ(0, mgr.LoadFromFile(locked));
  EXPECT_EQ(L"l", mgr.GetIniValue(L"L", L"k"));
  EXPECT_FALSE(mgr.HasSection(L"S")) << "a later load replaces the earlier content";

  // A refused text leaves nothing.
  EXPECT_EQ(5, mgr.LoadFromFile(WriteBytes(L"bad32.ini", Cat(kBomUtf32Le, Bytes{'['}))));
  EXPECT_TRUE(mgr.m_vecLines.empty());
  EXPECT_TRUE(mgr.m_vecSections.empty());
  EXPECT_FALSE(mgr.HasSection(L"L"));
}

TEST(IniMgrBadInput, RandomBytes) {
  // A fixed seed gives the same 300 files on every run, so the index in a failure message is
  // enough to find the input again.
  std::mt19937 rng(20240601);
  CIniMgr mgr;
  for (int i = 0; i < 300; ++i) {
    Bytes bytes(rng() % 600);
    for (auto& b : bytes) b = static_cast<unsigned char>(rng());
    const int result = mgr.LoadFromFile(WriteBytes(L"random.ini", bytes));
    // A result of 1 is not accepted here: the file was just written and must open, so only a read
    // or a refused text remains possible.
    ASSERT_TRUE(result == 0 || result == 5) << i << ": " << result;
  }
}

// Every section record must answer for itself through the queries.
template <class Mgr>
void CheckConsistent(const Mgr& mgr, int result) {
  ASSERT_TRUE(result == 0 || result == 5) << result;
  ASSERT_GE(mgr.m_nEncoding, 0);
  ASSERT_LE(mgr.m_nEncoding, 5);
  if (result == 5) {
    ASSERT_TRUE(mgr.m_vecLines.empty());
    ASSERT_TRUE(mgr.m_vecSections.empty());
    return;
  }
  for (const std::wstring& line : mgr.m_vecLines) {
    ASSERT_EQ(std::wstring::npos, line.find(L'\n'));
    ASSERT_EQ(std::wstring::npos, line.find(L'\0'));
  }
  for (const CIniSectionDefine* record : mgr.m_vecSections) {
    ASSERT_TRUE(mgr.HasSection(record->m_strName));
    // Queries answer from the first record of a name, so a repeated section is compared with that
    // one. With [A] x=1 followed by another [A] y=2, the second record must also lead to the key
    // list holding just x.
    const CIniSectionDefine* first = nullptr;
    for (const CIniSectionDefine* r : mgr.m_vecSections) {
      if (r->m_strName == record->m_strName) { first = r; break; }
    }
    std::vector<std::wstring> keys;
    mgr.GetSectionKeys(record->m_strName, &keys);
    // Duplicates count on both sides, so this catches a key list that drops or merges pairs.
    ASSERT_EQ(first->m_Section.m_vecValues.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_FALSE(keys[i].empty());
      ASSERT_EQ(first->m_Section.GetValue(keys[i]), mgr.GetIniValue(record->m_strName, keys[i]));
    }
  }
}

TEST(IniMgrBadInput, SeededMutationsOfTheFixtures) {
  std::vector<Bytes> fixtures;
  for (const EncodingCase& c : EncodingCases()) {
    // Starts from texts that load, so that most of the parser is reached before a mutation gets in
    // the way. Empty files offer nothing to edit.
    if (c.result == 0 && !c.bytes.empty()) fixtures.push_back(c.bytes);
  }
  // The minus 1 leaves out the NUL that ends the literal.
  fixtures.push_back(Bytes(std::begin(kRules), std::end(kRules) - 1));

  std::mt19937 rng(7211);
  // Both managers live through all the rounds, so content left over from an earlier file would
  // show up as an inconsistency in a later one.
  CIniMgr mgr;
  REGINI_MGR::CIniMgr installerMgr;
  const Bytes marks[] = {kBomUtf8, kBomUtf16Le, kBomUtf16Be, kBomUtf32Le, kBomUtf32Be};
  for (int i = 0; i < 3000; ++i) {
    Bytes b = fixtures[rng() % fixtures.size()];
    const int edits = 1 + rng() % 6;
    for (int e = 0; e < edits; ++e) {
      // The empty case avoids a division by zero and gives position 0, which is valid for both
      // insert and resize. Otherwise the position is always that of an existing byte.
      const size_t at = b.empty() ? 0 : rng() % b.size();
      switch (rng() % 7) {
        case 0: if (!b.empty()) b[at] = static_cast<unsigned char>(rng()); break;
        case 1: b.insert(b.begin() + at, static_cast<unsigned char>(rng())); break;
        case 2: if (!b.empty()) b.erase(b.begin() + at); break;
        case 3: b.resize(at); break;
        // Puts the first bytes of a mark in front, from one byte up to the whole mark. This yields
        // truncated marks and marks that contradict the text behind them.
        case 4: { const Bytes& m = marks[rng() % 5]; b.insert(b.begin(), m.begin(), m.begin() + 1 + rng() % m.size()); break; }
        // The literal holds exactly ten chosen bytes, the leading NUL included, so the modulus
        // must change along with it.
        case 5: b.insert(b.begin() + at, static_cast<unsigned char>("\0\r\n[]=; \xC3\xFF"[rng() % 10])); break;
        // Removes one to five bytes from the front, never more than there are. This can break a
        // mark or shift two-byte and four-byte text off its unit boundaries.
        case 6: if (!b.empty()) b.erase(b.begin(), b.begin() + 1 + rng() % std::min<size_t>(b.size(), 5)); break;
      }
    }
    const std::wstring path = WriteBytes(L"mutated.ini", b);
    SCOPED_TRACE(i);
    // Every fourth file, 750 of the 3000, goes to the other manager class.
    if (i % 4 == 0) {
      CheckConsistent(installerMgr, installerMgr.LoadFromFile(path));
    } else {
      CheckConsistent(mgr, mgr.LoadFromFile(path));
    }
    // A fatal assertion inside CheckConsistent returns only from that helper, so the loop has to
    // stop itself. The file and the traced index then still belong to the failing round.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
