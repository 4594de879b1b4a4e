// Device-ID lists: which entries count, how a load ends, the shipped
// configuration, and the two ways of matching hardware IDs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config/AudioConfig.h"
#include "config/Base64.h"
#include "config/DeviceIdMgr.h"
#include "panel/device/DeviceLookup.h"
#include "tests/deviceid/DeviceIdTestSupport.h"
#include "tools/signid/SignId.h"

namespace {

using deviceid_test::Narrow;
using deviceid_test::SignatureOf;
using deviceid_test::SignedEntry;

// kFirst and kLast differ in where their X wildcards stand, and kFirst sorts before kLast because
// A precedes X. The tests below rely on that order when they compare whole lists.
const std::wstring kFirst = L"USB\\VID_1D6F&PID_72A4&REV_XXXX&MI_00";
const std::wstring kLast = L"USB\\VID_1D6F&PID_72XX&REV_0100&MI_00";
const std::wstring kOther = L"USB\\VID_1D6F&PID_72B0&REV_XXXX&MI_00";

// The signature of a pattern made of arbitrary bytes (the tool refuses those).
std::wstring SignatureOfBytes(const std::string& bytes) {
  std::string cipher;
  // Encrypts first and encodes second, the reverse of what a check has to undo. A failed
  // encryption gives an empty signature.
  if (DesEncrypt(bytes, &cipher) != 0) return std::wstring();
  const std::string text = Base64Encode(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size());
  return std::wstring(text.begin(), text.end());
}

// A signature of one block whose padding is invalid: the first block of
// "abcdefgh" + its padding block decrypts to "abcdefgh" alone.
std::wstring BadPaddingSignature() {
  // Eight characters fill one DES block, so the padding adds a second one and the decoded
  // signature has 16 bytes.
  const std::string text = Narrow(SignatureOf(L"abcdefgh"));
  unsigned char bytes[32] = {};
  int size = 32;
  // The size goes in as the capacity of the buffer and is an output as well.
  Base64Decode(text.data(), static_cast<int>(text.size()), bytes, &size);
  // Keeping 8 of the 16 bytes cuts off the padding block. What remains is still whole blocks, so
  // the entry gets past the length check and fails on its padding.
  const std::string oneBlock = Base64Encode(bytes, 8);
  return std::wstring(oneBlock.begin(), oneBlock.end());
}

// Dropped and stopped entries differ in the result: DecodeIdEntries still returns 0 after dropping
// one, but returns 1 when an entry stops it.
enum class Outcome { kAccepted, kDropped, kStops };

// The accepted pattern is read for kAccepted alone and left empty in the other rows.
struct EntryCase {
  const char* what;
  std::wstring text;
  Outcome outcome;
  std::wstring acceptedPattern;  // kAccepted: the pattern as kept
};

// Each case stands between two good entries: a dropped entry leaves both, an
// entry that stops the decoding leaves only the one before it.
TEST(DecodeIdEntries, EntryTable) {
  const std::wstring pattern = L"USB\\VID_1D6F&PID_72C1&REV_0100&MI_00";
  const std::wstring signature = SignatureOf(pattern);
  // An empty signature would turn most rows into the kStops case and hide the real cause, so the
  // test ends here instead.
  ASSERT_FALSE(signature.empty());
  const std::wstring highPattern = L"USB\\caf\u00e9";

  // The rows show the order of the steps: the text is split at the first comma, blanks (not tabs)
  // are trimmed, and an empty part then stops the decoding. Other defects just drop the entry.
  // Twelve A characters decode to 9 bytes, not a multiple of 8. The row above 0x7F carries a
  // signature over the byte E9, so the entry is refused even though that byte equals the
  // character's code.
  const EntryCase cases[] = {
      {"signed entry", pattern + L"," + signature, Outcome::kAccepted, pattern},
      {"blanks around both parts", L"  " + pattern + L"  ,   " + signature + L" ", Outcome::kAccepted, pattern},
      {"tab before the pattern", L"\t" + pattern + L"," + signature, Outcome::kDropped, L""},
      {"pattern changed by one character", L"USB\\VID_1D6F&PID_72C2&REV_0100&MI_00," + signature,
       Outcome::kDropped, L""},
      {"letter case of the pattern changed", L"usb\\VID_1D6F&PID_72C1&REV_0100&MI_00," + signature,
       Outcome::kDropped, L""},
      {"signature of another pattern", pattern + L"," + SignatureOf(kOther), Outcome::kDropped, L""},
      {"signature of the pattern with more after it", pattern + L"," + SignatureOf(pattern + L"&X"),
       Outcome::kDropped, L""},
      {"signature of the pattern's first part", pattern + L"," + SignatureOf(pattern.substr(0, 30)),
       Outcome::kDropped, L""},
      {"bad base64 character", pattern + L"," + signature.substr(0, 4) + L"!" + signature.substr(5),
       Outcome::kDropped, L""},
      {"base64 length not a multiple of 4", pattern + L"," + signature.substr(1), Outcome::kDropped, L""},
      {"cipher not whole DES blocks", pattern + L",AAAAAAAAAAAA", Outcome::kDropped, L""},
      {"bad padding", L"abcdefgh," + BadPaddingSignature(), Outcome::kDropped, L""},
      {"second comma stays in the signature", pattern + L"," + signature + L",1", Outcome::kDropped, L""},
      {"signature of 1368 characters", pattern + L"," + std::wstring(1368, L'A'), Outcome::kDropped, L""},
      {"pattern with a character above 0x7F", highPattern + L"," + SignatureOfBytes("USB\\caf\xe9"),
       Outcome::kDropped, L""},
      {"no comma", pattern + signature, Outcome::kDropped, L""},
      {"empty signature", pattern + L",", Outcome::kStops, L""},
      {"blank signature", pattern + L",   ", Outcome::kStops, L""},
      {"empty pattern", L"," + signature, Outcome::kStops, L""},
      {"blank pattern", L"  ," + signature, Outcome::kStops, L""},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    CDeviceIdMgr mgr;
    DeviceIdMap ids;
    // The case stands in the middle so that kLast shows whether decoding went on after it.
    const std::vector<std::wstring> values = {SignedEntry(kFirst), c.text, SignedEntry(kLast)};
    const int result = mgr.DecodeIdEntries(values, ids);

    std::vector<std::wstring> patterns;
    // The patterns come out in key order rather than in the order of the entries, which is why the
    // expected list for an accepted entry is sorted below.
    for (const auto& [p, s] : ids) patterns.push_back(p);
    switch (c.outcome) {
      case Outcome::kAccepted: {
        EXPECT_EQ(0, result);
        std::vector<std::wstring> expected = {kFirst, c.acceptedPattern, kLast};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, patterns);
        const auto accepted = ids.find(c.acceptedPattern);
        // Must be fatal, since the next line dereferences the iterator.
        ASSERT_NE(ids.end(), accepted);
        // In the row with blanks the signature had three before it and one after; none may remain.
        EXPECT_EQ(signature, accepted->second) << "signature kept trimmed";
        break;
      }
      case Outcome::kDropped:
        EXPECT_EQ(0, result);
        EXPECT_EQ((std::vector<std::wstring>{kFirst, kLast}), patterns);
        break;
      case Outcome::kStops:
        EXPECT_EQ(1, result);
        // Entries decoded before the stop stay in the list, so a result of 1 does not mean an
        // empty list.
        EXPECT_EQ(std::vector<std::wstring>{kFirst}, patterns);
        break;
    }
  }
}

// A configuration file with the given text in the temporary folder.
deviceid_test::TempFile ConfigFile(const std::wstring& text) {
  // The file name is the same for each call, so two of these objects should not be alive at once
  // within a test.
  return deviceid_test::TempFile(L"deviceid_test.cfg", Narrow(text));
}

// The results differ in what they do to the list: 1, file not loaded, leaves it alone; 2, section
// missing, and 3, section without entries, leave it empty. The first load supplies one entry so
// that there is something to keep or lose. Its block ends before the second file is made under the
// same name.
TEST(LoadIdGroupFromConfig, ResultsAndWhatTheListHolds) {
  CDeviceIdMgr mgr;
  {
    auto file = ConfigFile(L"[USB_VID_PID]\r\n1=" + SignedEntry(kFirst) + L"\r\n");
    ASSERT_EQ(0, mgr.LoadIdGroupFromConfig(file.path(), L"USB_VID_PID"));
    ASSERT_EQ(1u, mgr.m_mapIds.size());
  }
  // A file that cannot be loaded keeps the earlier list.
  EXPECT_EQ(1, mgr.LoadIdGroupFromConfig(L"C:\\no such folder\\AudioConfig.cfg", L"USB_VID_PID"));
  EXPECT_EQ(1u, mgr.m_mapIds.size());
  // The raw entry texts survive a failed load as well, not just the decoded list.
  EXPECT_EQ(1u, mgr.m_vecIdValues.size());

  auto file = ConfigFile(L"[Other]\r\n1=" + SignedEntry(kFirst) + L"\r\n[Empty]\r\n; only a comment\r\n");
  EXPECT_EQ(2, mgr.LoadIdGroupFromConfig(file.path(), L"USB_VID_PID"));
  EXPECT_TRUE(mgr.m_mapIds.empty()) << "a missing section empties the list";
  // A section holding nothing but a comment counts as present but without entries, hence 3 and not
  // 2.
  EXPECT_EQ(3, mgr.LoadIdGroupFromConfig(file.path(), L"Empty"));
  EXPECT_TRUE(mgr.m_mapIds.empty());
}

TEST(LoadIdGroupFromConfig, StopsAtEmptySignatureKeepingEarlierEntries) {
  // Entry 2 ends in a comma with nothing after it, which is the stopping case. Entry 3 is signed
  // correctly but comes too late to be decoded.
  auto file = ConfigFile(L"[USB_VID_PID]\r\n1=" + SignedEntry(kLast) + L"\r\n2=" + kOther + L",\r\n3=" +
                         SignedEntry(kFirst) + L"\r\n");
  CDeviceIdMgr mgr;
  // The 1 that DecodeIdEntries returns for a stop comes out of the load as 4.
  EXPECT_EQ(4, mgr.LoadIdGroupFromConfig(file.path(), L"USB_VID_PID"));
  EXPECT_EQ(3u, mgr.m_vecIdValues.size()) << "every entry text is read before decoding";
  ASSERT_EQ(1u, mgr.m_mapIds.size());
  EXPECT_EQ(kLast, mgr.m_mapIds.begin()->first);
}

TEST(LoadIdGroupFromConfig, RepeatedKeyGivesItsFirstValueTwice) {
  // Both signed lines use key 1. The text is looked up by key, and the lookup finds the first line
  // both times, so the entry for kOther is lost although it is valid.
  auto file = ConfigFile(L"[USB_VID_PID]\r\n1=" + SignedEntry(kFirst) + L"\r\n1=" + SignedEntry(kOther) +
                         L"\r\n2=no comma here\r\n");
  CDeviceIdMgr mgr;
  EXPECT_EQ(0, mgr.LoadIdGroupFromConfig(file.path(), L"USB_VID_PID"));
  EXPECT_EQ((std::vector<std::wstring>{SignedEntry(kFirst), SignedEntry(kFirst), L"no comma here"}),
            mgr.m_vecIdValues);
  // The list holds equal patterns side by side; a container with unique keys would give 1 here.
  // The third text has no comma and is dropped without changing the result 0.
  EXPECT_EQ(2u, mgr.m_mapIds.count(kFirst));
  EXPECT_EQ(0u, mgr.m_mapIds.count(kOther));
}

using testsupport::ProgramFolder;

// The configuration that ships beside the programs: every device-ID entry in
// it is signed correctly, and the control panel's device matches it.
TEST(ShippedAudioConfig, EveryDeviceIdEntryIsAccepted) {
  // The name is appended directly, so this ProgramFolder has to end in a separator.
  const std::wstring path = ProgramFolder() + L"AudioConfig.cfg";
  for (const wchar_t* section : {L"USB_VID_PID", L"HID_VID_PID"}) {
    SCOPED_TRACE(Narrow(section));
    CDeviceIdMgr mgr;
    ASSERT_EQ(0, mgr.LoadIdGroupFromConfig(path, section));
    EXPECT_FALSE(mgr.m_vecIdValues.empty());
    // A dropped entry leaves the load result at 0, so the assertion above cannot reveal it.
    // Comparing the number of texts read with the number of patterns kept does.
    EXPECT_EQ(mgr.m_vecIdValues.size(), mgr.m_mapIds.size()) << "an entry of the shipped file was dropped";
  }
  CDeviceIdMgr usb;
  ASSERT_EQ(0, usb.LoadIdGroupFromConfig(path, L"USB_VID_PID"));
  // These lines depend on the content of the shipped file: any revision of 72A4 and the product
  // 72B1 must match, while another interface (MI_01) or a product outside the 72 range must not.
  // Editing the file's USB section may call for changes here.
  EXPECT_EQ(1, usb.MatchIdPattern(L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00"));
  EXPECT_EQ(1, usb.MatchIdPattern(L"USB\\VID_1D6F&PID_72A4&REV_0200&MI_00"));
  EXPECT_EQ(1, usb.MatchIdPattern(L"USB\\VID_1D6F&PID_72B1&REV_0100&MI_00"));
  EXPECT_EQ(0, usb.MatchIdPattern(L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_01"));
  EXPECT_EQ(0, usb.MatchIdPattern(L"USB\\VID_1D6F&PID_73A4&REV_0100&MI_00"));
}

// Every folder-record key is present and not empty.
TEST(ShippedAudioConfig, CarriesEveryFolderRecordKey) {
  ostrel::_APPLICATION_FOLDER_PATH record;
  // The return value is not looked at; a read that filled nothing shows up as empty fields in the
  // loop below.
  ReadAudioConfig(L"AudioConfig.cfg", ProgramFolder() + L"Ostrel.exe", &record);
  const std::pair<const char*, const std::wstring*> keys[] = {
      {"LanguageFolderName", &record.LanguageFolderName},
      {"SkinFolderName", &record.SkinFolderName},
      {"InstallAppTitle", &record.InstallAppTitle},
      {"InstallIconFileName", &record.InstallIconFileName},
      {"InstallFolderName", &record.InstallFolderName},
      {"ShortcutFolderName", &record.ShortcutFolderName},
      {"ShortcutFolderNameUp", &record.ShortcutFolderNameUp},
      {"AppShortcutName", &record.AppShortcutName},
      {"UninstallAppTitle", &record.UninstallAppTitle},
      {"UninstallIconFileName", &record.UninstallIconFileName},
      {"UninstallShortcutName", &record.UninstallShortcutName},
      {"Publisher", &record.Publisher},
      {"UninstallDisplayName", &record.UninstallDisplayName},
      {"APPFileName", &record.APPFileName},
      {"UninstallFileName", &record.UninstallFileName},
      {"UserManualShortcutName", &record.UserManualShortcutName},
      {"DeviceActiveIconFileName", &record.DeviceActiveIconFileName},
      {"DeviceUnactiveIconFileName", &record.DeviceUnactiveIconFileName},
      {"TrayIconRestorOn", &record.TrayIconRestorOn},
      {"EffectAPPFileName", &record.EffectAPPFileName},
      {"EffectAppShortcutName", &record.EffectAppShortcutName},
      {"PluginFolderName", &record.PluginFolderName},
      {"SoundEffectAPPFileName", &record.SoundEffectAPPFileName},
  };
  for (const auto& [name, value] : keys) EXPECT_FALSE(value->empty()) << name;
  // The levels are kept as text, so the comparison is with the string 0. The shipped file has to
  // leave debugging off at both.
  EXPECT_EQ(L"0", record.ApplicationDebugLevel);
  EXPECT_EQ(L"0", record.ServiceDebugLevel);
  EXPECT_NE(record.EffectAPPFileName, record.SoundEffectAPPFileName) << "the second effect program would overwrite the first";
}

// Two classes share the method name and are run on the same input. Their expected results part in
// just the two rows whose pattern contains lower-case letters.
struct MatchCase {
  const char* what;
  std::wstring pattern;
  std::wstring candidate;
  int panel;      // CDeviceIdMgr::MatchIdPattern
  int installer;  // DEVICEID_MGR::CDeviceIdMgr::MatchIdPattern
};

TEST(MatchIdPattern, WildcardsCaseAndLength) {
  const std::wstring tmpl = L"USB\\VID_1D6F&PID_72XX&REV_0100&MI_00";
  const std::wstring lowerTmpl = L"usb\\vid_1d6f&pid_72xx&rev_0100&mi_00";
  // A lower-case candidate matches in both classes, but a lower-case pattern matches in the panel
  // class alone. For the installer class, even a lower-case x in a pattern is neither a wildcard
  // nor equal to the A of 72A4. Wildcards work one way: an X in the candidate does not match a
  // fixed character. Lengths must be equal, so a pattern is not a prefix test.
  const MatchCase cases[] = {
      {"X matches a digit", tmpl, L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00", 1, 1},
      {"X matches any character", tmpl, L"USB\\VID_1D6F&PID_72#~&REV_0100&MI_00", 1, 1},
      {"the template itself", tmpl, tmpl, 1, 1},
      {"lower-case candidate", tmpl, lowerTmpl, 1, 1},
      {"lower-case pattern", lowerTmpl, L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00", 1, 0},
      {"lower-case x in a pattern", L"USB\\VID_1D6F&PID_72xx&REV_0100&MI_00",
       L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00", 1, 0},
      {"a fixed character differs", tmpl, L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_01", 0, 0},
      {"candidate one longer", tmpl, L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_000", 0, 0},
      {"candidate one shorter", tmpl, L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_0", 0, 0},
      {"X in the candidate only", L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00",
       L"USB\\VID_1D6F&PID_72XX&REV_0100&MI_00", 0, 0},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    CDeviceIdMgr panel;
    DEVICEID_MGR::CDeviceIdMgr installer;
    // Filling the list directly bypasses decoding, so the placeholder signature is not checked.
    panel.m_mapIds.emplace(c.pattern, L"sig");
    installer.m_mapIds.emplace(c.pattern, L"sig");
    // The candidate's exact text is placed here, so a match that did read this list would turn the
    // rows expecting 0 into 1.
    installer.m_mapIds2.emplace(c.candidate, L"sig");  // never read by the match
    EXPECT_EQ(c.panel, panel.MatchIdPattern(c.candidate));
    EXPECT_EQ(c.installer, installer.MatchIdPattern(c.candidate));
  }
}

TEST(MatchIdPattern, EmptyListAndLaterPatterns) {
  CDeviceIdMgr mgr;
  EXPECT_EQ(0, mgr.MatchIdPattern(kLast));
  // "A" sorts before kFirst and "ZZZZ" after it, so the match has to pass a pattern that fails
  // before it reaches the right one.
  mgr.m_mapIds.emplace(L"A", L"s");
  mgr.m_mapIds.emplace(kFirst, L"s");
  mgr.m_mapIds.emplace(L"ZZZZ", L"s");
  // REV_XXXX in kFirst covers 0200.
  EXPECT_EQ(1, mgr.MatchIdPattern(L"USB\\VID_1D6F&PID_72A4&REV_0200&MI_00")) << "not only the first pattern";

  DEVICEID_MGR::CDeviceIdMgr installer;
  installer.m_mapIds2.emplace(kFirst, L"s");
  installer.m_vecIdValues.push_back(L"x");
  // The main list is empty and the second one holds this very text, so 0 shows again that the
  // second list plays no part in matching.
  EXPECT_EQ(0, installer.MatchIdPattern(kFirst));
  // Clearing has to reach the second list and the raw texts too, or entries of an earlier load
  // would remain.
  installer.ClearIds();
  EXPECT_TRUE(installer.m_mapIds2.empty());
  EXPECT_TRUE(installer.m_vecIdValues.empty());
}

}  // namespace
