// Sound profiles: the control panel's sound and lighting settings saved to an
// INI file and applied from one. A save puts the profile's keys into what the
// file held, writes the whole file to a temporary file beside it and puts it
// in place in one step; a load reads the file once, takes every key that holds
// a valid value and keeps the current setting for every other. A file that is
// there but cannot be read whole (too large to be a profile, or unreadable) is
// neither loaded nor saved over.
#include <windows.h>

#include <cstdarg>
#include <cwchar>
#include <string>

#include "config/AtomicFile.h"
#include "config/AudioConfig.h"
#include "config/IniDocument.h"
#include "config/ProfileIni.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/MessageBox.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"

namespace {

constexpr int kTagLEDButton = 51;

std::wstring Format(const wchar_t* format, ...) {
  wchar_t text[256];
  va_list args;
  va_start(args, format);
  std::vswprintf(text, 256, format, args);
  va_end(args);
  return text;
}

std::wstring Decimal(int value) { return std::to_wstring(value); }

std::wstring EnvironmentFolder(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::wstring();
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
  if (length == 0 || length >= needed) return std::wstring();
  value.resize(length);
  return value;
}

// Strict integer value of a profile key within [low, high]. Missing, empty,
// garbled ("12abc") and out-of-range values are refused with a debug line,
// so that the caller keeps its current setting.
bool ProfileInt(const IniDocument& profile, const wchar_t* section, const wchar_t* key, int low,
                int high, int* value) {
  std::wstring text;
  if (!profile.Get(section, key, &text)) return false;
  int number = 0;
  if (!ui::TryStrToInt(text, number) || number < low || number > high) {
    OutputDebugStringW(
        (L"[LoadFromINI] [" + std::wstring(section) + L"] " + key + L" = \"" + text + L"\" kept\n")
            .c_str());
    return false;
  }
  *value = number;
  return true;
}

// The six fields of an equalizer line: five gains 0-0xFFF and the enable 0/1.
bool ValidEQLine(wchar_t (&fields)[6][128], int count) {
  if (count != 6) return false;
  for (int i = 0; i < 6; ++i) {
    int number = 0;
    if (!TAudioMainForm::EQPresetField(fields[i], i, &number)) return false;
  }
  return true;
}

// Runs one step of a profile load; a step that raises is reported and the
// load goes on with the next.
template <class Step>
void RunLoadStep(const wchar_t* name, Step step) {
  try {
    step();
  } catch (const ui::Exception& e) {
    OutputDebugStringW((L"[LoadFromINI] " + std::wstring(name) + L": " + e.Message() + L"\n").c_str());
  } catch (...) {
    OutputDebugStringW((L"[LoadFromINI] " + std::wstring(name) + L" failed\n").c_str());
  }
}

}  // namespace

std::wstring TAudioMainForm::UserProfilePath(const wchar_t* userFolder,
                                             const wchar_t* fileName) const {
  const std::wstring appData = EnvironmentFolder(L"APPDATA");
  if (appData.empty() || userFolder == nullptr) return std::wstring();
  return appData + L"\\" + userFolder + L"\\" + fileName;
}

void TAudioMainForm::ComposeProfile(IniDocument* profile, const std::wstring& path) {
  for (int n = 1; n <= 4; ++n) {
    WriteEQPreset(n);
    const uint16_t* g = m_EQSettings.wGain;
    profile->Set(L"EQ", (L"S" + Decimal(n)).c_str(),
                 Format(L"0x%X,0x%X,0x%X,0x%X,0x%X,%d", g[0], g[1], g[2], g[3], g[4], m_bEQEnable));
  }
  WriteEQPreset(m_nEQPreset);
  profile->Set(L"EQ", L"EQEN", Decimal(m_bEQEnable));
  profile->Set(L"EQ", L"EQFromEEPROM", Decimal(m_bEQFromEEPROM));

  profile->Set(L"3D", L"LeftAlpha", Decimal(m_3DSettings.btLeftAlpha));
  profile->Set(L"3D", L"LeftBeta", Decimal(m_3DSettings.btLeftBeta));
  profile->Set(L"3D", L"RightAlpha", Decimal(m_3DSettings.btRightAlpha));
  profile->Set(L"3D", L"RightBeta", Decimal(m_3DSettings.btRightBeta));
  profile->Set(L"3D", L"FBM", Decimal(m_bFBM));
  profile->Set(L"3D", L"3DEN", Decimal(m_b3DEnable));
  profile->Set(L"3D", L"3DFromEEPROM", Decimal(m_b3DFromEEPROM));

  profile->Set(L"Effect", L"CurrentEffect", Decimal(m_nCurrentEffect));

  // While the test sound runs the speakers all sit on the bee: the layout
  // saved is the user's own, from before the test.
  struct Speaker {
    const wchar_t* key;
    int index;
  };
  const Speaker speakers[SPEAKER_COUNT] = {
      {L"C", SPEAKER_C},   {L"L", SPEAKER_L},   {L"LS", SPEAKER_LS},   {L"LB", SPEAKER_LB},
      {L"RB", SPEAKER_RB}, {L"RS", SPEAKER_RS}, {L"SUB", SPEAKER_SUB}, {L"R", SPEAKER_R}};
  for (const Speaker& speaker : speakers) {
    const POINT place = UserSpeakerPlace(speaker.index);
    profile->Set(L"Virtual7ch1", speaker.key, Format(L"%d,%d", place.x, place.y));
  }
  profile->Set(L"Virtual7ch1", L"7ch1EN", Decimal(m_b7ch1Enable));

  profile->Set(L"LED", L"LEDON", Decimal(m_bLEDOn));
  profile->Set(L"LED", L"LEDPageMode", Decimal(m_iLEDPageMode));
  OutputDebugStringW((Format(L"[TAudioMainForm::SaveToINI]m_iLEDPageMode = %d, IniFileName =",
                             m_iLEDPageMode) + path + L"\n").c_str());
  profile->Set(L"LED", L"LEDOff", Decimal(m_bLEDOff));
  profile->Set(L"LED", L"LEDSingleColor", Decimal(m_bLEDSingleColor));
  profile->Set(L"LED", L"LEDEffectMode", Decimal(m_iLEDEffectMode));
  profile->Set(L"LED", L"LEDBreatheSpeed", Decimal(m_iLEDBreatheSpeed));
  profile->Set(L"LED", L"LEDSingleRandomSpeed", Decimal(m_iLEDSingleRandomSpeed));
  profile->Set(L"LED", L"LEDBlinkSpeed", Decimal(m_iLEDBlinkSpeed));
  profile->Set(L"LED", L"LEDRainbowSpeed", Decimal(m_iLEDRainbowSpeed));
  profile->Set(L"LED", L"LEDMultiBreatheSpeed", Decimal(m_iLEDMultiBreatheSpeed));
  profile->Set(L"LED", L"LEDRingSpeed", Decimal(m_nSkinLEDRingSpeed));
  profile->Set(L"LED", L"LEDBreatheSliderPos", Decimal(m_nLEDBreatheSliderPos));
  profile->Set(L"LED", L"LEDRainbowSliderPos", Decimal(m_nLEDRainbowSliderPos));
  profile->Set(L"LED", L"LEDMultiBreatheSliderPos", Decimal(m_nLEDMultiBreatheSliderPos));
  profile->Set(L"LED", L"LEDSingleColorRGB", Decimal(m_clrLEDSingle));
  profile->Set(L"LED", L"LEDBlinkColorRGB", Decimal(m_clrLEDBlink));
  profile->Set(L"LED", L"LEDBreatheColorRGB", Decimal(m_clrLEDBreathe));
  for (int i = 0; i < 7; ++i) {
    profile->Set(L"LED", Format(L"LEDColor%dRGB", i + 1).c_str(), Decimal(m_clrLEDColor[i]));
  }
  profile->Set(L"LED", L"LEDFastRightSide", Decimal(m_iFastSpeedRightSide));
  for (int i = 0; i < 11; ++i) {
    profile->Set(L"LED", Format(L"LEDRingColor%dRGB", i + 1).c_str(), Decimal(m_clrLEDRing[i]));
  }
  profile->Set(L"LED", L"LEDRingColorCount", Decimal(m_nLEDRingColorCount));

  profile->Set(L"ENC", L"ENCEN", Decimal(m_bENCEnable));
  profile->Set(L"ENC", L"ENCValue", Decimal(m_nENCValue));
  profile->Set(L"VoiceMagic", L"VoiceMagicEN", Decimal(m_bVoiceMagicEnable));
  profile->Set(L"VoiceMagic", L"VoiceMagicMode", Decimal(m_nVoiceMagicMode));
}

int TAudioMainForm::SaveToINI(const std::wstring& path) {
  // Saved over an existing file, the profile's keys replace their own and the
  // file's other sections and keys stay, in the file's own encoding. A file
  // whose lines cannot be held would lose them: it is left as it is.
  IniDocument profile;
  if (profile.LoadLenient(path) != 0) {
    if (FileExists(path)) {
      OutputDebugStringW((L"[SaveToINI] " + path + L" cannot be read: left as it is\n").c_str());
      return 3;
    }
    profile.SetEncoding(DetectIniFileEncoding(path));
  }
  m_bSavingProfile = 1;
  ComposeProfile(&profile, path);
  m_bSavingProfile = 0;

  AtomicFileWriter file(path);
  file.Write(profile.EncodeMark().data(), profile.EncodeMark().size());
  for (size_t i = 0; i < profile.Lines().size(); ++i) {
    const std::string line = profile.EncodeLine(i);
    if (file.Write(line.data(), line.size()) != ATOMIC_WRITE_OK) break;
  }
  const int result = file.Commit();
  if (result == ATOMIC_WRITE_OK) return 0;
  return result == ATOMIC_WRITE_NOT_REPLACED ? 2 : 1;
}

int TAudioMainForm::SaveProfileDialog() {
  {
    ScopedHidDevice hid(m_wVID, m_wPID);
    if (hid.get() == nullptr || hid.get() == INVALID_HANDLE_VALUE) return 1;
  }
  const std::wstring folder = EnvironmentFolder(L"USERPROFILE") + L"\\" + m_tcUserFolder;
  CreateDirectoryTree(folder + L"\\");
  if (SaveDialog == nullptr) return 2;
  SaveDialog->SetInitialDir(folder);
  if (!SaveDialog->Execute(HandleIfAllocated())) return 2;
  std::wstring name = SaveDialog->FileName();
  if (name.find(L".ini") == std::wstring::npos) name += L".ini";

  if (const int saved = SaveToINI(name); saved != 0) {
    ui::ShowMessageBox(HandleIfAllocated(),
                       L"The profile could not be saved:\n" + name +
                           (saved == 3 ? L"\n\nThe file there cannot be read as a profile; it is left as it is."
                                       : L""),
                       m_AppFolderPath.InstallAppTitle, MB_OK | MB_ICONERROR);
    return 3;
  }
  WriteIniString(m_strProgramPath + L"AudioConfig.cfg", L"LastINI", L"Path", name.c_str());
  return 0;
}

int TAudioMainForm::LoadProfileDialog() {
  {
    ScopedHidDevice hid(m_wVID, m_wPID);
    if (hid.get() == nullptr || hid.get() == INVALID_HANDLE_VALUE) return 1;
  }
  wchar_t last[256] = {};
  ReadIniString(m_strProgramPath + L"AudioConfig.cfg", L"LastINI", L"Path", last, 256);
  std::wstring folder = last;
  if (!folder.empty()) {
    const size_t cut = folder.rfind(L'\\');
    if (cut != std::wstring::npos && cut >= 1) folder.resize(cut);
  } else {
    folder = EnvironmentFolder(L"USERPROFILE") + L"\\" + m_tcUserFolder;
    CreateDirectoryTree(folder + L"\\");
  }
  if (OpenDialog == nullptr) return 2;
  OpenDialog->SetInitialDir(folder);
  if (!OpenDialog->Execute(HandleIfAllocated())) return 2;
  return LoadFromINI(OpenDialog->FileName()) == 0 ? 0 : 3;
}

int TAudioMainForm::SaveLastProfile(const wchar_t* userFolder) {
  const std::wstring path = UserProfilePath(userFolder, L"LastProfile.ini");
  if (path.empty()) {
    OutputDebugStringW(L"[SaveLastProfile] APPDATA is not set: LastProfile.ini not written\n");
    return 1;
  }
  CreateDirectoryTree(path);
  const int result = SaveToINI(path);
  if (result != 0) {
    OutputDebugStringW((L"[SaveLastProfile] " + path + L" not written (" + Decimal(result) + L")\n")
                           .c_str());
  }
  return result;
}

int TAudioMainForm::LoadLastProfile(const wchar_t* userFolder) {
  const std::wstring path = UserProfilePath(userFolder, L"LastProfile.ini");
  // A last profile that cannot be loaded counts as none: nothing of it was taken.
  if (!FileExists(path) || LoadFromINI(path) != 0) {
    m_bNoLastProfile = 1;
    return 1;
  }
  return 0;
}

int TAudioMainForm::LoadDefaultProfile(const wchar_t* userFolder) {
  const std::wstring path = UserProfilePath(userFolder, L"DefaultProfile.ini");
  if (!FileExists(path)) return 1;
  return LoadFromINI(path) == 0 ? 0 : 1;
}

int TAudioMainForm::LoadDefaultEnableFlags(const wchar_t* userFolder) {
  const std::wstring path = UserProfilePath(userFolder, L"DefaultProfile.ini");
  if (!FileExists(path)) return 1;
  IniDocument profile;
  if (profile.LoadLenient(path) != 0) return 1;
  ProfileInt(profile, L"EQ", L"EQEN", 0, 1, &m_bDefaultEQEN);
  ProfileInt(profile, L"3D", L"3DEN", 0, 1, &m_bDefault3DEN);
  ProfileInt(profile, L"Virtual7ch1", L"7ch1EN", 0, 1, &m_bDefault7ch1EN);
  ProfileInt(profile, L"ENC", L"ENCEN", 0, 1, &m_bDefaultENCEN);
  return 0;
}

int TAudioMainForm::LoadFromINI(const std::wstring& path) {
  // Every key, the [LED] ones included, comes from this one read of the file.
  IniDocument profile;
  const int read = profile.LoadLenient(path);
  if (read == 2 || (read == 1 && FileExists(path))) {
    // Nothing of it is taken and nothing is written.
    OutputDebugStringW((L"[LoadFromINI] " + path + L" cannot be read: not loaded\n").c_str());
    ui::ShowMessageBox(HandleIfAllocated(),
                       L"The profile could not be loaded:\n" + path + L"\n\n" +
                           (read == 2 ? L"The file is too large to be a profile." : L"The file cannot be read.") +
                           L" No setting was changed.",
                       m_AppFolderPath.InstallAppTitle, MB_OK | MB_ICONERROR);
    return 1;
  }
  if (read != 0) {
    // A missing file reads as an empty profile: every setting stays, the
    // steps that do not depend on the file still run.
    OutputDebugStringW((L"[LoadFromINI] " + path + L" is missing\n").c_str());
  }

  if (m_bDeviceActive == 0) m_bSync = 0;
  const int anyInt = static_cast<int>(0x80000000u), maxInt = 0x7FFFFFFF;

  RunLoadStep(L"EQ", [&] {
    ProfileInt(profile, L"EQ", L"EQFromEEPROM", anyInt, maxInt, &m_bEQFromEEPROM);
    const wchar_t* const lines[4] = {L"S1", L"S2", L"S3", L"S4"};
    for (int i = 0; i < 4; ++i) {
      std::wstring text;
      if (!profile.Get(L"EQ", lines[i], &text)) continue;
      wchar_t fields[6][128] = {};
      const int count = SplitCommaList(text.c_str(), fields);
      if (!ValidEQLine(fields, count)) {
        OutputDebugStringW((L"[LoadFromINI] [EQ] " + std::wstring(lines[i]) + L" = \"" + text +
                            L"\" kept\n").c_str());
        continue;
      }
      ApplyEQPresetString(fields, i, m_nEQPreset - 1);
    }
    if (ProfileInt(profile, L"EQ", L"EQEN", 0, 1, &m_bEQEnable)) {
      // Off is sent as well as on, so that a profile with the equalizer off
      // switches off an equalizer that is on.
      WriteEQEnableAndBands(m_bEQEnable);
      SetEQOnOff(m_bEQEnable);
    }
  });

  RunLoadStep(L"3D", [&] {
    if (ProfileInt(profile, L"3D", L"3DEN", 0, 1, &m_b3DEnable)) {
      Set3DOnOff(m_b3DEnable);
      Show3DButtons(m_bFBM, m_b3DEnable);
      On3DChanged();
    }
    ProfileInt(profile, L"3D", L"3DFromEEPROM", anyInt, maxInt, &m_b3DFromEEPROM);
  });

  RunLoadStep(L"Effect", [&] {
    if (ProfileInt(profile, L"Effect", L"CurrentEffect", 1, 5, &m_nCurrentEffect)) {
      ShowEffectButtons(m_nCurrentEffect);
      SendEnvironmentEffect(m_nCurrentEffect);
    }
  });

  RunLoadStep(L"Virtual7ch1", [&] {
    ProfileInt(profile, L"Virtual7ch1", L"7ch1EN", 0, 1, &m_b7ch1Enable);
    if (m_b3DV7ch1MutuallyExclusive == 1 && m_b3DEnable == 1) m_b7ch1Enable = 0;
    m_bProfile7ch1EN = m_b7ch1Enable;
    const wchar_t* const keys[8] = {L"L", L"R", L"C", L"SUB", L"LS", L"RS", L"LB", L"RB"};
    for (int k = 0; k < 8; ++k) {
      std::wstring text;
      if (!profile.Get(L"Virtual7ch1", keys[k], &text)) continue;
      wchar_t fields[5][128] = {};
      int x = 0, y = 0;
      if (SplitCommaList(text.c_str(), fields) != 2 || !ui::TryStrToInt(fields[0], x) ||
          !ui::TryStrToInt(fields[1], y)) {
        OutputDebugStringW((L"[LoadFromINI] [Virtual7ch1] " + std::wstring(keys[k]) + L" = \"" +
                            text + L"\" kept\n").c_str());
        continue;
      }
      PlaceSpeakerFromProfile(39 + k, fields[0], fields[1], m_b7ch1Enable);
    }
    // Also when the profile names no speaker place.
    ShowVirtualEnable(m_b7ch1Enable);
    Virtual7ch1Block geometry = {};
    ComputeSpeakerGeometry(m_SpeakerPos, &geometry);
    if (fnDLLQX_SetVirtual7ch1_OnOff != nullptr) fnDLLQX_SetVirtual7ch1_OnOff(m_b7ch1Enable);
    SendVirtual7ch1(m_b7ch1Enable);
  });

  m_strProfilePath = path;

  RunLoadStep(L"LED", [&] {
    if (ProfileInt(profile, L"LED", L"LEDON", 0, 1, &m_bLEDOn)) {
      int shown = m_bLEDOn ? 0 : 1;
      TwoStatusButtonChange(kTagLEDButton, &shown);
      ApplyLEDSwitchGpio(m_bLEDOn);
    }
    LoadLEDSettings(profile);
    ShowLEDColorMode();
  });

  RunLoadStep(L"ENC", [&] { LoadENCAndVoiceMagic(); });
  RunLoadStep(L"ShowPage", [&] { ShowPage(m_nCurrentPage); });
  return 0;
}
