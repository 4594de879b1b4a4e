// What the wizard prepares before Next: the device-ID groups in the registry,
// the install options, and the per-device level maps and device defaults
// under "NYX 72xx Software".
#include "installer/InstallOptions.h"

#include <climits>

#include "config/AudioConfig.h"
#include "config/RegistryHelpers.h"
#include "installer/InstallerSystem.h"
#include "installer/UMainForm.h"

namespace {

// Carries settings from configuration files into the wizard's members and the registry. Options
// read from AudioConfig.cfg stay in members and control the reboot buttons and the resolution
// folder, while level maps and defaults go straight to the registry under this key. Numbers pass
// through one tolerant parser, which turns unreadable text into 0 and never reports an error. The
// steps share the source folder path, which must be set before any of them runs.
const wchar_t kSoftwareKey[] = L"NYX 72xx Software";

}  // namespace

// Reads blanks, one optional sign and then digits, and ignores the rest: " -12,x" gives -12, and
// "abc" gives 0.
int ParseLeadingDecimal(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long value = 0;
  // The negative limit is one larger, so that INT_MIN itself can be reached.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    // Clamping after each digit keeps value small enough for the next multiplication, however long
    // the text is: 99999999999 gives 2147483647.
    if (value > limit) value = limit;
  }
  return static_cast<int>(negative ? -value : value);
}

const wchar_t* ResolutionFolderForScreen(int width, int height) {
  // Widening before the multiplication keeps large screens from overflowing int.
  const long long area = static_cast<long long>(width) * height;
  // The comparisons are strict, so a folder is chosen only for a screen of larger area: exactly
  // 1920 by 1080 gets "1366x768\\", and 960 by 540 gets the empty text.
  if (area > 1920LL * 1080) return L"1920x1080\\";
  if (area > 1366LL * 768) return L"1366x768\\";
  if (area > 960LL * 540) return L"960x540\\";
  return L"";
}

int TMainForm::SaveDeviceIdGroup(CDeviceIdMgr& ids, const std::wstring& group,
                                 const std::wstring& section, const std::wstring& fileName) {
  // The ids object carries the group from the file to the registry, so a failed load returns
  // before anything is saved.
  if (ids.LoadIdGroupFromConfig(m_AppFolderPath.SourceFolderFullPath + fileName, section) != 0) {
    return 1;
  }
  if (ids.SaveIdGroupToRegistry(group) != 0) return 2;
  return 0;
}

int TMainForm::ReadInstallOptions() {
  const std::wstring file = m_AppFolderPath.SourceFolderFullPath + L"AudioConfig.cfg";
  // An empty or missing value gives its fallback, any other its number.
  auto option = [&](const wchar_t* section, const wchar_t* key, int fallback) {
    std::wstring value;
    ReadIniValue(file, section, key, &value);
    // The fallback is for empty values only; text without a number, such as "yes", counts as 0
    // even where the fallback is 1.
    return value.empty() ? fallback : ParseLeadingDecimal(value);
  };
  std::wstring pluginFolder;
  ReadIniValue(file, L"Plugin", L"PluginFolderName", &pluginFolder);
  m_nPluginEnable = pluginFolder.empty() ? 0 : 1;
  m_nDesktopShortcutEnable = option(L"Install", L"DesktopShortcutEnable", 0);
  m_nInstallWindowsKB = option(L"Install", L"InstallWindowsKB", 1);
  m_nShowRebootScreen = option(L"Install", L"ShowRebootScreen", 0);
  // Only the exact value 1 shows the two buttons; any other number hides both.
  RebootRadioButton->SetVisible(m_nShowRebootScreen == 1);
  NoRebootRadioButton->SetVisible(m_nShowRebootScreen == 1);
  m_nMultiDisplaySetting = option(L"Install", L"MultiDisplaySetting", 0);
  if (m_nMultiDisplaySetting == 1) {
    const wchar_t* folder = ResolutionFolderForScreen(GetSystemMetrics(SM_CXSCREEN),
                                                      GetSystemMetrics(SM_CYSCREEN));
    // An empty folder name means the screen is too small, and the member keeps what it held.
    if (*folder != L'\0') lstrcpynW(m_tcResolutionFolder, folder, 128);
  }
  return 0;
}

int TMainForm::SaveDefaultsToRegistry() {
  const std::wstring file = m_AppFolderPath.SourceFolderFullPath + L"AudioConfig.cfg";
  for (const wchar_t* map :
       {L"EncValueMap", L"EncIndepValueMap", L"VMIndepValueMap", L"RGBIndepValueMap"}) {
    // The keys of each map section are the numbers 1 to 19; gaps are allowed, since a value that
    // cannot be split is skipped.
    for (int k = 1; k <= 19; ++k) {
      std::wstring value;
      ReadIniValue(file, map, std::to_wstring(k), &value);
      std::vector<std::wstring> fields;
      if (SplitString(value, fields) == 1) continue;
      // The first field names the registry value and the second is its number: fields "5" and "40"
      // store 40 under the name 5 in the map's own subkey.
      LogResult(L"WriteRegDword " + std::wstring(map) + L"\\" + fields[0],
                WriteRegDword(std::wstring(kSoftwareKey) + L"\\" + map, fields[0],
                              static_cast<DWORD>(ParseLeadingDecimal(fields[1]))));
    }
  }
  // The first field of a [DefaultSet] value; a comment may follow a comma.
  auto defaultValue = [&](const wchar_t* key, std::wstring& number) {
    std::wstring value;
    ReadIniValue(file, L"DefaultSet", key, &value);
    // On false, number keeps the text of an earlier key, so it may be used only after a true
    // result.
    if (value.empty()) return false;
    std::vector<std::wstring> fields;
    SplitString(value, fields);
    number = fields[0];
    return true;
  };
  std::wstring number;
  // EncEnable is written in either case, as 0 when the setting is missing. The condition runs
  // first and fills number before it is parsed.
  LogResult(L"WriteRegDword EncEnable",
            WriteRegDword(kSoftwareKey, L"EncEnable",
                          defaultValue(L"EncEnable", number) ? ParseLeadingDecimal(number) : 0));
  // Pairs are needed because a file key and its registry name can differ, as with V7ch1Scalar and
  // Virtual7ch1Scalar.
  const struct {
    const wchar_t* key;
    const wchar_t* valueName;
  } kDefaults[] = {
      {L"VoiceMagicEnable", L"VoiceMagicEnable"}, {L"VoiceMagicLevel", L"VoiceMagicLevel"},
      {L"V7ch1Scalar", L"Virtual7ch1Scalar"},     {L"EncScalar", L"EncScalar"},
      {L"EncGpio", L"EncGpio"},
  };
  for (const auto& d : kDefaults) {
    // A setting missing from the file is not written, so a value already in the registry survives.
    if (defaultValue(d.key, number)) {
      LogResult(L"WriteRegDword " + std::wstring(d.valueName),
                WriteRegDword(kSoftwareKey, d.valueName, static_cast<DWORD>(ParseLeadingDecimal(number))));
    }
  }
  // Failed writes do not change this result; they reach only LogResult.
  return 0;
}
