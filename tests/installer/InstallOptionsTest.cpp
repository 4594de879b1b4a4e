// Install options, the device-ID groups and the registry defaults written
// before Next, and the numbers and screen folders they are read with.
#include <gtest/gtest.h>

#include <climits>

#include "InstallerTestSupport.h"
#include "config/RegistryHelpers.h"
#include "installer/InstallOptions.h"
#include "tests/support/DebugOutputCapture.h"

#include <algorithm>

namespace {

using installertest::DeleteSoftwareKey;
using installertest::ReadSoftwareDword;
using installertest::SetConfig;
using installertest::SoftwareValueExists;

// Checks how configuration text turns into install options and registry values. The first two
// tests cover the plain functions, number parsing and the choice of a screen folder. The others
// use the wizard fixture: SetConfig prepares the entries, then a method of the form reads them
// into its fields or copies them to the registry. Entries therefore have to be set before the
// method is called, and keys that are written are deleted first, so values of an earlier run
// cannot pass for new ones.
TEST(ParseLeadingDecimal, ReadsUpToTheFirstNonDigitWithinTheIntRange) {
  // Leading blanks and one sign are taken, and reading stops at the first other character, so
  // "0x10" is 0. Numbers beyond the int range end at its nearest limit and do not wrap.
  const struct {
    const wchar_t* text;
    int value;
  } cases[] = {
      {L"", 0},          {L"12", 12},         {L"  -7", -7},        {L"+3x", 3},
      {L"abc", 0},       {L"0x10", 0},        {L"20 ; note", 20},   {L"-", 0},
      {L"2147483647", INT_MAX},              {L"99999999999999999999", INT_MAX},
      {L"-2147483648", INT_MIN},             {L"-99999999999999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLeadingDecimal(c.text), c.value) << testsupport::Narrow(c.text);
}

TEST(ResolutionFolderForScreen, StrictlyGreaterAreas) {
  // The folder is the largest whose area is below the screen's. 1920x1080 equals its own folder's
  // area and drops to 1366x768, while one more line is enough to keep it. 1280x1024 has 1310720
  // pixels against 1049088 for 1366x768, so it gets that folder although it is narrower.
  const struct {
    int width, height;
    // Ends in a backslash so a file name can follow directly; empty when the screen is too small
    // for any folder.
    const wchar_t* folder;
  } cases[] = {
      {2560, 1440, L"1920x1080\\"}, {1920, 1080, L"1366x768\\"}, {1920, 1081, L"1920x1080\\"},
      {1366, 768, L"960x540\\"},    {1280, 1024, L"1366x768\\"}, {960, 540, L""},
      {800, 600, L""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(ResolutionFolderForScreen(c.width, c.height), c.folder) << c.width << "x" << c.height;
  }
}

class InstallOptions : public installertest::WizardFixture {};

TEST_F(InstallOptions, ValuesAndFallbacks) {
  struct Option {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;  // null: missing
  };
  // Entries stay set from one case to the next. The last case names neither the plugin folder nor
  // the multi-display setting, so it reads "Plugin" and "0" from the case before.
  const struct {
    std::vector<Option> options;
    // Only InstallWindowsKB falls back to 1 when missing, the others to 0. Numbers are kept as
    // read, not reduced to 0 or 1: 2 stays 2, and 99999999999 ends at INT_MAX.
    int plugin, desktop, windowsKB, reboot, multiDisplay;
  } cases[] = {
      {{{L"Plugin", L"PluginFolderName", nullptr}, {L"Install", L"DesktopShortcutEnable", nullptr},
        {L"Install", L"InstallWindowsKB", nullptr}, {L"Install", L"ShowRebootScreen", nullptr},
        {L"Install", L"MultiDisplaySetting", nullptr}},
       0, 0, 1, 0, 0},
      {{{L"Plugin", L"PluginFolderName", L"Plugin"}, {L"Install", L"DesktopShortcutEnable", L"1"},
        {L"Install", L"InstallWindowsKB", L"0"}, {L"Install", L"ShowRebootScreen", L"1"},
        {L"Install", L"MultiDisplaySetting", L"0"}},
       1, 1, 0, 1, 0},
      {{{L"Install", L"InstallWindowsKB", L"2"}, {L"Install", L"ShowRebootScreen", L"2"},
        {L"Install", L"DesktopShortcutEnable", L"99999999999"}},
       1, INT_MAX, 2, 2, 0},
  };
  for (const auto& c : cases) {
    for (const Option& o : c.options) SetConfig(o.section, o.key, o.value);
    TMainForm& wizard = Wizard();
    EXPECT_EQ(wizard.ReadInstallOptions(), 0);
    EXPECT_EQ(wizard.m_nPluginEnable, c.plugin);
    EXPECT_EQ(wizard.m_nDesktopShortcutEnable, c.desktop);
    EXPECT_EQ(wizard.m_nInstallWindowsKB, c.windowsKB);
    EXPECT_EQ(wizard.m_nShowRebootScreen, c.reboot);
    EXPECT_EQ(wizard.m_nMultiDisplaySetting, c.multiDisplay);
    // Only ShowRebootScreen 1 shows the two radio buttons.
    EXPECT_EQ(wizard.RebootRadioButton->Visible(), c.reboot == 1);
    EXPECT_EQ(wizard.NoRebootRadioButton->Visible(), c.reboot == 1);
  }
}

TEST_F(InstallOptions, MultiDisplayChoosesTheScreensFolder) {
  SetConfig(L"Install", L"MultiDisplaySetting", L"1");
  TMainForm& wizard = Wizard();
  wizard.ReadInstallOptions();
  // The expected folder comes from the real screen's size, so the test holds on any display,
  // including one small enough for an empty folder name.
  EXPECT_STREQ(wizard.m_tcResolutionFolder,
               ResolutionFolderForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

const wchar_t kSoftware[] = L"NYX 72xx Software";

TEST_F(InstallOptions, LevelMapsAndDefaultsReachTheRegistry) {
  DeleteSoftwareKey(kSoftware);
  // Each map starts without entries, so whatever reaches the registry comes from the lines below.
  for (const wchar_t* map : {L"EncValueMap", L"EncIndepValueMap", L"VMIndepValueMap", L"RGBIndepValueMap"}) {
    SetConfig(map, nullptr, nullptr);
  }
  SetConfig(L"EncValueMap", L"1", L"VID_1D6F&PID_0001,3");
  SetConfig(L"EncValueMap", L"2", L"VID_1D6F&PID_0002,4,any text");
  // Keys are read in rising order, so the 7 written for key 5 replaces the 3 written for key 1.
  SetConfig(L"EncValueMap", L"5", L"VID_1D6F&PID_0001,7");  // same name, higher key wins
  SetConfig(L"EncValueMap", L"6", L"VID_1D6F&PID_0006");    // one field: skipped
  SetConfig(L"EncValueMap", L"7", L"VID_1D6F&PID_0007,abc");  // not a number: 0
  SetConfig(L"EncValueMap", L"20", L"VID_1D6F&PID_0020,9");  // beyond 19: never read
  // Each map's own entry, of a name and level no other map has, lands in its
  // own key only (the control panel reads each map's presence on its own).
  const struct {
    const wchar_t* map;
    const wchar_t* key;
    const wchar_t* valueName;
    DWORD level;
  } ownEntries[] = {
      {L"EncValueMap", L"3", L"VID_1D6F&PID_0E03", 11},
      {L"EncIndepValueMap", L"4", L"VID_1D6F&PID_0E04", 12},
      {L"VMIndepValueMap", L"8", L"VID_1D6F&PID_0A08", 13},
      {L"RGBIndepValueMap", L"19", L"VID_1D6F&PID_0019", 14},
  };
  for (const auto& e : ownEntries) {
    SetConfig(e.map, e.key, (std::wstring(e.valueName) + L"," + std::to_wstring(e.level)).c_str());
  }
  // The device defaults, each given a number no other has (the installer
  // copies the numbers as they are; only the first field counts). Then all
  // taken away again, some empty, some missing: nothing is written, so an
  // earlier installation's value stays, except EncEnable, which becomes 0.
  const struct {
    const wchar_t* key;        // in [DefaultSet]
    const wchar_t* valueName;  // under "NYX 72xx Software"
    const wchar_t* given;
    DWORD written;
    const wchar_t* takenAway;  // "" empty, null missing
    DWORD earlier;             // in the registry before the second run
    DWORD afterwards;
  } defaults[] = {
      {L"EncEnable", L"EncEnable", L"2, copied as it is", 2, nullptr, 41, 0},
      {L"VoiceMagicEnable", L"VoiceMagicEnable", L"4", 4, nullptr, 42, 42},
      {L"VoiceMagicLevel", L"VoiceMagicLevel", L"6,level", 6, L"", 43, 43},
      {L"V7ch1Scalar", L"Virtual7ch1Scalar", L"20, the speaker field", 20, L"", 44, 44},
      {L"EncScalar", L"EncScalar", L"7", 7, nullptr, 45, 45},
      {L"EncGpio", L"EncGpio", L"3", 3, L"", 46, 46},
  };
  SetConfig(L"DefaultSet", nullptr, nullptr);
  for (const auto& d : defaults) SetConfig(L"DefaultSet", d.key, d.given);

  TMainForm& wizard = Wizard();
  // Each default written leaves its line; one not written leaves none.
  auto logged = [](const std::vector<std::wstring>& lines, const wchar_t* valueName) {
    // The line carries the result code, so a write that was tried and failed does not count as
    // logged.
    const std::wstring line = L"===== WriteRegDword " + std::wstring(valueName) + L" result = 0x00000000 =====\n";
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // The defaults saved; the lines they logged.
  auto save = [&wizard] {
    // A new capture for each save keeps the first run's lines out of the second run's check.
    testsupport::DebugOutputCapture log;
    EXPECT_EQ(wizard.SaveDefaultsToRegistry(), 0);
    return log.Lines();
  };
  {
    const std::vector<std::wstring> lines = save();
    for (const auto& d : defaults) {
      SCOPED_TRACE(testsupport::Narrow(d.key));
      // 99 is what the read returns for a missing value. No row expects it, so a value that was
      // never written cannot pass.
      EXPECT_EQ(ReadSoftwareDword(kSoftware, d.valueName, 99), d.written);
      EXPECT_TRUE(logged(lines, d.valueName));
    }
  }

  const std::wstring enc = std::wstring(kSoftware) + L"\\EncValueMap";
  EXPECT_EQ(ReadSoftwareDword(enc, L"VID_1D6F&PID_0001", 99), 7u);
  EXPECT_EQ(ReadSoftwareDword(enc, L"VID_1D6F&PID_0002", 99), 4u);
  // Text that is no number is still written, as 0; only an entry without a second field is left
  // out.
  EXPECT_EQ(ReadSoftwareDword(enc, L"VID_1D6F&PID_0007", 99), 0u);
  EXPECT_FALSE(SoftwareValueExists(enc, L"VID_1D6F&PID_0006"));
  EXPECT_FALSE(SoftwareValueExists(enc, L"VID_1D6F&PID_0020"));
  for (const auto& e : ownEntries) {
    // Looks for each of the four entries in all four keys, 16 pairs, and expects it in its own key
    // alone.
    for (const auto& in : ownEntries) {
      const std::wstring key = std::wstring(kSoftware) + L"\\" + in.map;
      SCOPED_TRACE(testsupport::Narrow(key + L" " + e.valueName));
      if (&in == &e) {
        EXPECT_EQ(ReadSoftwareDword(key, e.valueName, 99), e.level);
      } else {
        EXPECT_FALSE(SoftwareValueExists(key, e.valueName));
      }
    }
  }

  for (const auto& d : defaults) {
    SetConfig(L"DefaultSet", d.key, d.takenAway);
    // Replaces what the first save wrote with 41 to 46, so a value that stays can be told from one
    // written again.
    WriteRegDword(kSoftware, d.valueName, d.earlier);
  }
  {
    const std::vector<std::wstring> lines = save();
    for (const auto& d : defaults) {
      SCOPED_TRACE(testsupport::Narrow(d.key));
      EXPECT_EQ(ReadSoftwareDword(kSoftware, d.valueName, 99), d.afterwards);
      // Only EncEnable changes, from 41 to 0, and only it may log a write. Checking the log as
      // well catches a default that is written back with the value it already had.
      EXPECT_EQ(logged(lines, d.valueName), d.afterwards != d.earlier);
    }
  }
  DeleteSoftwareKey(kSoftware);
}

TEST_F(InstallOptions, DeviceIdGroupsFromTheShippedListsOrNothing) {
  DeleteSoftwareKey(L"NYX USB DeviceId Group");
  TMainForm& wizard = Wizard();
  EXPECT_EQ(wizard.SaveDeviceIdGroup(wizard.m_UsbIdMgr, L"NYX USB DeviceId Group", L"USB_VID_PID",
                                     L"AudioConfig.cfg"),
            0);
  // The pattern has 36 characters, and the comma makes 37; the signature that follows is not
  // compared.
  EXPECT_EQ(installertest::ReadSoftwareString(L"NYX USB DeviceId Group", L"1").substr(0, 37),
            L"USB\\VID_1D6F&PID_72A4&REV_XXXX&MI_00,");
  EXPECT_TRUE(SoftwareValueExists(L"NYX USB DeviceId Group", L"2"));
  // A missing section, or an entry with an empty signature, stops it.
  EXPECT_EQ(wizard.SaveDeviceIdGroup(wizard.m_UsbIdMgr, L"NYX Test Group", L"NoSuchSection",
                                     L"AudioConfig.cfg"),
            1);
  // Nothing follows the comma, so the signature is empty. One such entry is enough to make the
  // whole call return 1.
  SetConfig(L"HID_VID_PID", L"3", L"HID\\VID_1D6F&PID_0001,");
  EXPECT_EQ(wizard.SaveDeviceIdGroup(wizard.m_HidIdMgr, L"NYX Test Group", L"HID_VID_PID",
                                     L"AudioConfig.cfg"),
            1);
  DeleteSoftwareKey(L"NYX USB DeviceId Group");
}

}  // namespace
