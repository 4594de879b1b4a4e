// Sound profiles: a round trip over every key, damaged profiles, saves that
// fail part-way, the dialogs, wide paths and the per-user files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/AtomicFile.h"
#include "config/IniDocument.h"
#include "config/ProfileIni.h"
#include "panel/device/ExtensionControl.h"
#include "tests/panel/main/MainTestSupport.h"
#include "tests/panel/main/SoundFeatureFixture.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace soundtest {
namespace {

// The value of [section] key as a load reads it, or "<missing>".
std::wstring Get(const std::wstring& path, const wchar_t* section, const wchar_t* key) {
  IniDocument profile;
  profile.LoadLenient(path);
  std::wstring value = L"<missing>";
  profile.Get(section, key, &value);
  return value;
}

// Every lighting setting a profile holds, by its key (the colour keys by the
// first of their members).
std::map<std::string, long long> LEDState(const TAudioMainForm& f) {
  std::map<std::string, long long> state = {
      {"LEDON", f.m_bLEDOn},
      {"LEDPageMode", f.m_iLEDPageMode},
      {"LEDOff", f.m_bLEDOff},
      {"LEDSingleColor", f.m_bLEDSingleColor},
      {"LEDEffectMode", f.m_iLEDEffectMode},
      {"LEDBreatheSpeed", f.m_iLEDBreatheSpeed},
      {"LEDSingleRandomSpeed", f.m_iLEDSingleRandomSpeed},
      {"LEDBlinkSpeed", f.m_iLEDBlinkSpeed},
      {"LEDRainbowSpeed", f.m_iLEDRainbowSpeed},
      {"LEDMultiBreatheSpeed", f.m_iLEDMultiBreatheSpeed},
      {"LEDRingSpeed", f.m_nSkinLEDRingSpeed},
      {"LEDRingSpeed (m_iLEDRingSpeed)", f.m_iLEDRingSpeed},
      {"LEDBreatheSliderPos", f.m_nLEDBreatheSliderPos},
      {"LEDRainbowSliderPos", f.m_nLEDRainbowSliderPos},
      {"LEDMultiBreatheSliderPos", f.m_nLEDMultiBreatheSliderPos},
      {"LEDSingleColorRGB", static_cast<long long>(f.m_clrLEDSingle)},
      {"LEDBlinkColorRGB", static_cast<long long>(f.m_clrLEDBlink)},
      {"LEDBreatheColorRGB", static_cast<long long>(f.m_clrLEDBreathe)},
      {"LEDFastRightSide", f.m_iFastSpeedRightSide},
      {"LEDRingColorCount", f.m_nLEDRingColorCount},
  };
  for (int i = 0; i < 7; ++i)
    state["LEDColor" + std::to_string(i + 1) + "RGB"] = static_cast<long long>(f.m_clrLEDColor[i]);
  for (int i = 0; i < 11; ++i)
    state["LEDRingColor" + std::to_string(i + 1) + "RGB"] = static_cast<long long>(f.m_clrLEDRing[i]);
  return state;
}

void ExpectLEDState(const std::map<std::string, long long>& expected, const TAudioMainForm& f) {
  const std::map<std::string, long long> actual = LEDState(f);
  for (const auto& [key, value] : expected) EXPECT_EQ(value, actual.at(key)) << key;
}

// The same keys as the file holds them.
void ExpectLEDStateInFile(const std::map<std::string, long long>& expected, const std::wstring& path) {
  for (const auto& [key, value] : expected) {
    if (key.find(' ') != std::string::npos) continue;  // a second member of one key
    EXPECT_EQ(std::to_wstring(value), Get(path, L"LED", std::wstring(key.begin(), key.end()).c_str()))
        << key << " in the file";
  }
}

// Lighting settings unlike those of SetDistinctState and of a new window.
void SetOtherLEDState(TAudioMainForm& f) {
  f.m_bLEDOn = 1;
  f.m_iLEDPageMode = 2;
  f.m_bLEDOff = 0;
  f.m_bLEDSingleColor = 0;
  f.m_iLEDEffectMode = 3;
  f.m_iLEDBreatheSpeed = f.m_iLEDSingleRandomSpeed = f.m_iLEDBlinkSpeed = 77;
  f.m_iLEDRainbowSpeed = f.m_iLEDMultiBreatheSpeed = f.m_nSkinLEDRingSpeed = f.m_iLEDRingSpeed = 77;
  f.m_nLEDBreatheSliderPos = f.m_nLEDRainbowSliderPos = f.m_nLEDMultiBreatheSliderPos = 77;
  f.m_clrLEDSingle = f.m_clrLEDBlink = f.m_clrLEDBreathe = 0x777777;
  for (ui::TColor& c : f.m_clrLEDColor) c = 0x777777;
  for (ui::TColor& c : f.m_clrLEDRing) c = 0x777777;
  f.m_iFastSpeedRightSide = 0;
  f.m_nLEDRingColorCount = 7;
}

// What the INI reader's UTF-32 decoder refuses, which the system's profile
// reader cannot read at all, added to the end of a UTF-32 profile.
struct Utf32Damage {
  const char* what;
  std::vector<uint32_t> units;  // after the text, in the file's byte order
  std::string bytes;            // after those
  const wchar_t* kept;          // a line of the damage a save keeps, or nullptr
};

const std::vector<Utf32Damage>& Utf32Damages() {
  static const std::vector<Utf32Damage> damages = {
      {"a character beyond U+FFFF as one unit, in a comment", {';', 0x1F600, '\r', '\n'}, "", L";\xD83D\xDE00"},
      {"a unit beyond U+10FFFF, in a comment", {';', 0x110041, '\r', '\n'}, "", L";\xFFFD"},
      {"a NUL unit and then a unit beyond U+FFFF", {0, 0x1F600}, "", nullptr},
      {"one byte left over", {}, std::string(1, '\0'), nullptr},
      {"two bytes left over", {}, std::string(2, '\0'), nullptr},
      {"three bytes left over", {}, std::string("\x41\0\0", 3), nullptr},
  };
  return damages;
}

// The profile's text in UTF-32 of that byte order, with the damage after it.
std::string DamagedUtf32(IniDocument profile, bool bigEndian, const Utf32Damage& damage) {
  profile.SetEncoding(bigEndian ? INI_ENCODING_UTF32BE : INI_ENCODING_UTF32LE);
  std::string bytes = profile.Encode();
  for (uint32_t unit : damage.units) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(unit >> (8 * (bigEndian ? 3 - i : i)));
  }
  return bytes + damage.bytes;
}

// Restores an environment variable at the end of a test.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t old[1024];
    const DWORD n = GetEnvironmentVariableW(name, old, 1024);
    had_ = n > 0 && n < 1024;
    if (had_) old_ = old;
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedEnvironment() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::wstring old_;
  bool had_ = false;
};

class SoundProfilesTest : public SoundFeatureTest {
 protected:
  void SetUp() override {
    SoundFeatureTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(kVid, kPid));
  }

  // Values that differ from a new window's in every key.
  void SetDistinctState(TAudioMainForm& f) {
    for (int index = 0; index < 4; ++index) {
      for (int band = 0; band < 5; ++band) {
        f.m_EQSettings.wGain[band] = uint16_t(0x200 + 0x100 * index + band);
      }
      f.EncodeEQPreset(index);
    }
    f.m_nEQPreset = 2;
    f.m_bEQEnable = 1;
    f.m_bEQFromEEPROM = 1;
    f.m_3DSettings.btLeftAlpha = 1;
    f.m_3DSettings.btLeftBeta = 2;
    f.m_3DSettings.btRightAlpha = 3;
    f.m_3DSettings.btRightBeta = 15;
    f.m_bFBM = 1;
    f.m_b3DEnable = 1;
    f.m_b3DFromEEPROM = 1;
    f.m_nCurrentEffect = 3;
    ui::TImage* const speakers[8] = {f.VirtualCImage,  f.VirtualLImage,  f.VirtualLSImage,
                                     f.VirtualLBImage, f.VirtualRBImage, f.VirtualRSImage,
                                     f.VirtualSUBImage, f.VirtualRImage};
    for (int k = 0; k < 8; ++k) {
      speakers[k]->SetLeft(300 + k);
      speakers[k]->SetTop(10 + k);
    }
    f.m_b7ch1Enable = 1;
    f.m_bLEDOn = 0;
    f.m_iLEDPageMode = 4;
    f.m_bLEDOff = 1;
    f.m_bLEDSingleColor = 1;
    f.m_iLEDEffectMode = 2;
    f.m_iLEDBreatheSpeed = 11;
    f.m_iLEDSingleRandomSpeed = 12;
    f.m_iLEDBlinkSpeed = 13;
    f.m_iLEDRainbowSpeed = 14;
    f.m_iLEDMultiBreatheSpeed = 15;
    f.m_nSkinLEDRingSpeed = 16;
    f.m_iLEDRingSpeed = 16;  // a load gives the saved ring speed to both
    f.m_nLEDBreatheSliderPos = 17;
    f.m_nLEDRainbowSliderPos = 18;
    f.m_nLEDMultiBreatheSliderPos = 19;
    f.m_clrLEDSingle = 0x0000FF;
    f.m_clrLEDBlink = 0x00FF00;
    f.m_clrLEDBreathe = 0xFF0000;
    for (int i = 0; i < 7; ++i) f.m_clrLEDColor[i] = 0x10101 * (i + 1);
    f.m_iFastSpeedRightSide = 1;
    for (int i = 0; i < 11; ++i) f.m_clrLEDRing[i] = 0x20000 + i;
    f.m_nLEDRingColorCount = 11;
    f.m_bENCEnable = 1;
    f.m_nENCValue = 23;
    f.m_bVoiceMagicEnable = 1;
    f.m_nVoiceMagicMode = 3;
  }

  std::wstring SaveDistinctProfile(const std::wstring& name = L"profile.ini") {
    auto source = MakeForm();
    SetDistinctState(*source);
    const std::wstring path = folder_->Path() + name;
    EXPECT_EQ(0, source->SaveToINI(path));
    return path;
  }

  EQSettings Preset(const TAudioMainForm& f, int index) {
    EQSettings eq{};
    EXPECT_EQ(0, UnpackEQPresetRecord(EQPresetOffset(index), eq, f.m_ConfigImage));
    return eq;
  }
};

TEST_F(SoundProfilesTest, RoundTripOverEveryKey) {
  auto source = MakeForm();
  SetDistinctState(*source);
  const std::wstring path = folder_->Path() + L"AudioSetting.ini";
  ASSERT_EQ(0, source->SaveToINI(path));

  // Sections and keys in their order, in their number formats.
  const std::string text = testsupport::ReadFileBytes(path);
  EXPECT_EQ(0u, text.find("[EQ]\r\nS1=0x200,0x201,0x202,0x203,0x204,1\r\n"
                          "S2=0x300,0x301,0x302,0x303,0x304,1\r\n"));
  size_t at = 0;
  for (const char* header : {"[EQ]", "[3D]", "[Effect]", "[Virtual7ch1]", "[LED]", "[ENC]",
                             "[VoiceMagic]"}) {
    const size_t found = text.find(header);
    ASSERT_NE(std::string::npos, found) << header;
    EXPECT_LE(at, found) << header;
    at = found;
  }
  struct Key {
    const wchar_t *section, *key, *value;
  } const keys[] = {
      {L"EQ", L"S4", L"0x500,0x501,0x502,0x503,0x504,1"}, {L"EQ", L"EQEN", L"1"},
      {L"EQ", L"EQFromEEPROM", L"1"}, {L"3D", L"LeftAlpha", L"1"}, {L"3D", L"LeftBeta", L"2"},
      {L"3D", L"RightAlpha", L"3"}, {L"3D", L"RightBeta", L"15"}, {L"3D", L"FBM", L"1"},
      {L"3D", L"3DEN", L"1"}, {L"3D", L"3DFromEEPROM", L"1"}, {L"Effect", L"CurrentEffect", L"3"},
      {L"Virtual7ch1", L"C", L"300,10"}, {L"Virtual7ch1", L"L", L"301,11"},
      {L"Virtual7ch1", L"LS", L"302,12"}, {L"Virtual7ch1", L"LB", L"303,13"},
      {L"Virtual7ch1", L"RB", L"304,14"}, {L"Virtual7ch1", L"RS", L"305,15"},
      {L"Virtual7ch1", L"SUB", L"306,16"}, {L"Virtual7ch1", L"R", L"307,17"},
      {L"Virtual7ch1", L"7ch1EN", L"1"}, {L"LED", L"LEDON", L"0"}, {L"LED", L"LEDPageMode", L"4"},
      {L"LED", L"LEDOff", L"1"}, {L"LED", L"LEDSingleColor", L"1"}, {L"LED", L"LEDEffectMode", L"2"},
      {L"LED", L"LEDBreatheSpeed", L"11"}, {L"LED", L"LEDSingleRandomSpeed", L"12"},
      {L"LED", L"LEDBlinkSpeed", L"13"}, {L"LED", L"LEDRainbowSpeed", L"14"},
      {L"LED", L"LEDMultiBreatheSpeed", L"15"}, {L"LED", L"LEDRingSpeed", L"16"},
      {L"LED", L"LEDBreatheSliderPos", L"17"}, {L"LED", L"LEDRainbowSliderPos", L"18"},
      {L"LED", L"LEDMultiBreatheSliderPos", L"19"}, {L"LED", L"LEDSingleColorRGB", L"255"},
      {L"LED", L"LEDBlinkColorRGB", L"65280"}, {L"LED", L"LEDBreatheColorRGB", L"16711680"},
      {L"LED", L"LEDColor1RGB", L"65793"}, {L"LED", L"LEDColor7RGB", L"460551"},
      {L"LED", L"LEDFastRightSide", L"1"}, {L"LED", L"LEDRingColor1RGB", L"131072"},
      {L"LED", L"LEDRingColor11RGB", L"131082"}, {L"LED", L"LEDRingColorCount", L"11"},
      {L"ENC", L"ENCEN", L"1"}, {L"ENC", L"ENCValue", L"23"},
      {L"VoiceMagic", L"VoiceMagicEN", L"1"}, {L"VoiceMagic", L"VoiceMagicMode", L"3"},
  };
  for (const Key& k : keys) EXPECT_EQ(k.value, Get(path, k.section, k.key)) << k.section << " " << k.key;
  EXPECT_EQ(std::string::npos, text.find("\r\n\r\n")) << "no blank lines";

  // Loaded into a new window: the same members and the same device state.
  auto target = MakeForm();
  target->m_nEQPreset = 2;
  ASSERT_EQ(0, target->LoadFromINI(path));
  for (int index = 0; index < 4; ++index) {
    const EQSettings a = Preset(*source, index), b = Preset(*target, index);
    EXPECT_EQ(0, std::memcmp(a.wGain, b.wGain, sizeof a.wGain)) << "preset " << index + 1;
  }
  EXPECT_EQ(1, target->m_bEQEnable);
  EXPECT_EQ(1, target->m_bEQFromEEPROM);
  EXPECT_EQ(1, target->m_b3DEnable);
  EXPECT_EQ(1, target->m_b3DFromEEPROM);
  EXPECT_EQ(3, target->m_nCurrentEffect);
  EXPECT_EQ(1, target->m_b7ch1Enable);
  EXPECT_EQ(1, target->m_bProfile7ch1EN);
  EXPECT_EQ(0, target->m_bLEDOn);
  // The lighting settings, each back in its own member.
  ExpectLEDState(LEDState(*source), *target);
  EXPECT_EQ(path, target->m_strProfilePath);
  EXPECT_EQ(1, vdev().Feature("EqOn"));
  EXPECT_EQ(1, vdev().Feature("3DOn"));
  EXPECT_EQ(2, vdev().Feature("EnvironmentEffect"));
  EXPECT_EQ(1, vdev().Feature("Virtual7ch1On"));
  EXPECT_EQ(0x300, target->m_EQSettings.wGain[0]) << "the current preset is shown";
  ui::TImage* const speakers[8] = {target->VirtualCImage,  target->VirtualLImage,  target->VirtualLSImage,
                                   target->VirtualLBImage, target->VirtualRBImage, target->VirtualRSImage,
                                   target->VirtualSUBImage, target->VirtualRImage};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(300 + k, speakers[k]->Left()) << "speaker " << k;
    EXPECT_EQ(10 + k, speakers[k]->Top()) << "speaker " << k;
  }

  // Saved again, every key that a load takes comes out the same.
  const std::wstring again = folder_->Path() + L"again.ini";
  ASSERT_EQ(0, target->SaveToINI(again));
  for (const Key& k : keys) {
    const std::wstring section = k.section;
    if (section == L"3D" && std::wstring(k.key).find(L"EN") == std::wstring::npos &&
        std::wstring(k.key) != L"3DFromEEPROM") {
      continue;  // alpha, beta and FBM are not read back by a load
    }
    if (section == L"LED" && std::wstring(k.key) != L"LEDON") continue;
    if (section == L"ENC" || section == L"VoiceMagic") continue;
    EXPECT_EQ(Get(path, k.section, k.key), Get(again, k.section, k.key)) << k.section << " " << k.key;
  }
}

// A profile written by hand, a value of its own in every key: each value the
// load takes reaches the window and the device; noise cancellation and the
// voice effect come from the configuration and the registry instead; the
// file itself is not written.
TEST_F(SoundProfilesTest, EachValueOfAHandWrittenProfileReachesTheWindowAndTheDevice) {
  // Gains 0xGBP: G the preset's hundreds, B the band, P the preset.
  const uint16_t gains[4][5] = {{0x211, 0x321, 0x431, 0x541, 0x651},
                                {0x282, 0x392, 0x4A2, 0x5B2, 0x6C2},
                                {0x713, 0x823, 0x933, 0x643, 0x253},
                                {0x2F4, 0x3E4, 0x4D4, 0x5C4, 0x6B4}};
  // Top-left corners of the speaker pictures around the centre (200, 150),
  // each at a distance and direction of its own; L, R, C, SUB, LS, RS, LB, RB
  // (the device's order).
  struct Speaker {
    const char* key;
    ui::TImage* TAudioMainForm::*image;
    int left, top;
  } const speakers[8] = {
      {"L", &TAudioMainForm::VirtualLImage, 140, 100},    {"R", &TAudioMainForm::VirtualRImage, 270, 110},
      {"C", &TAudioMainForm::VirtualCImage, 200, 70},     {"SUB", &TAudioMainForm::VirtualSUBImage, 230, 190},
      {"LS", &TAudioMainForm::VirtualLSImage, 105, 160},  {"RS", &TAudioMainForm::VirtualRSImage, 300, 145},
      {"LB", &TAudioMainForm::VirtualLBImage, 150, 230},  {"RB", &TAudioMainForm::VirtualRBImage, 260, 235},
  };
  std::string text = "[EQ]\r\n";
  for (int p = 0; p < 4; ++p) {
    char line[96];
    std::snprintf(line, sizeof line, "S%d=0x%X,0x%X,0x%X,0x%X,0x%X,1\r\n", p + 1, gains[p][0], gains[p][1],
                  gains[p][2], gains[p][3], gains[p][4]);
    text += line;
  }
  text += "EQEN=1\r\nEQFromEEPROM=5\r\n"
          "[3D]\r\nLeftAlpha=4\r\nLeftBeta=5\r\nRightAlpha=6\r\nRightBeta=7\r\nFBM=1\r\n3DEN=1\r\n3DFromEEPROM=6\r\n"
          "[Effect]\r\nCurrentEffect=4\r\n[Virtual7ch1]\r\n";
  for (const Speaker& s : speakers) text += std::string(s.key) + "=" + std::to_string(s.left) + "," + std::to_string(s.top) + "\r\n";
  text += "7ch1EN=1\r\n[LED]\r\nLEDON=0\r\nLEDPageMode=4\r\n"
          "[ENC]\r\nENCEN=0\r\nENCValue=23\r\n[VoiceMagic]\r\nVoiceMagicEN=0\r\nVoiceMagicMode=4\r\n";
  const std::wstring path = folder_->Path() + L"handmade.ini";
  ASSERT_TRUE(testsupport::WriteFile(path, text));

  // The registry and configuration say otherwise for noise cancellation and
  // the voice effect.
  WriteConfig("[DefaultSet]\r\nEncEnable=1\r\n");
  SetRegDword(kEncMap, kValueName, 9);
  SetRegDword(kSoftware, L"VoiceMagicEnable", 1);
  SetRegDword(kSoftware, L"VoiceMagicLevel", 19);  // effect 2

  TAudioMainForm& f = *form_;
  f.m_nEQPreset = 3;
  f.m_nVirtualCenterX = 200;
  f.m_nVirtualCenterY = 150;
  f.m_nVirtualRadius = 120;
  f.m_nCurrentEffect = 1;
  f.m_bLEDOn = 1;
  f.m_iLEDPageMode = 2;
  ASSERT_EQ(0, f.LoadFromINI(path));

  // The equalizer: four presets, the current one shown and in the device.
  ui::TLabel* const values[5] = {f.EQ60HzValueLabel, f.EQ300HzValueLabel, f.EQ1200HzValueLabel,
                                 f.EQ3600HzValueLabel, f.EQ12000HzValueLabel};
  for (int p = 0; p < 4; ++p) {
    const EQSettings eq = Preset(f, p);
    for (int b = 0; b < 5; ++b) EXPECT_EQ(gains[p][b], eq.wGain[b]) << "preset " << p + 1 << " band " << b + 1;
  }
  for (int b = 0; b < 5; ++b) {
    SCOPED_TRACE(testing::Message() << "band " << b + 1);
    wchar_t hex[8];
    swprintf(hex, 8, L"%x", gains[2][b]);
    EXPECT_EQ(std::wstring(hex), values[b]->Caption()) << "the page";
    const uint16_t reg = static_cast<uint16_t>(0x120 + 2 * b);
    EXPECT_EQ(gains[2][b], vdev().Register(reg) | ((vdev().Register(static_cast<uint16_t>(reg + 1)) & 0x0F) << 8))
        << "the device's band register";
  }
  EXPECT_EQ(1, f.m_bEQEnable);
  EXPECT_EQ(0x04, vdev().Register(0x100) & 0x04);
  EXPECT_EQ(1, vdev().Feature("EqOn"));
  EXPECT_EQ(5, f.m_bEQFromEEPROM);

  EXPECT_EQ(1, f.m_b3DEnable);
  EXPECT_EQ(1, vdev().Feature("3DOn"));
  EXPECT_EQ(6, f.m_b3DFromEEPROM);

  EXPECT_EQ(4, f.m_nCurrentEffect);
  EXPECT_EQ(3, vdev().Feature("EnvironmentEffect"));

  // Each speaker where the file puts it, and the device hears it from there.
  EXPECT_EQ(1, f.m_b7ch1Enable);
  EXPECT_EQ(1, vdev().Feature("Virtual7ch1On"));
  for (int k = 0; k < 8; ++k) {
    const Speaker& s = speakers[k];
    SCOPED_TRACE(s.key);
    EXPECT_EQ(s.left, (f.*s.image)->Left());
    EXPECT_EQ(s.top, (f.*s.image)->Top());
    const double dx = s.left - 200, dy = 150 - s.top;
    double angle = std::atan2(dy, dx);
    if (angle < 0) angle += 2 * 3.14159265358979;
    const std::string n = std::to_string(k);
    EXPECT_NEAR(angle, vdev().FeatureFloat(("Angle" + n).c_str()), 1e-4);
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy) * 1.7 / 120, vdev().FeatureFloat(("Distance" + n).c_str()), 1e-4);
  }

  EXPECT_EQ(0, f.m_bLEDOn);
  EXPECT_EQ(4, f.m_iLEDPageMode);

  // Noise cancellation and the voice effect as the configuration and the
  // registry keep them, not as the file has them.
  EXPECT_EQ(1, f.m_bENCEnable);
  EXPECT_EQ(9, f.m_nENCValue);
  EXPECT_EQ(1, vdev().Feature("EncOn"));
  EXPECT_EQ(9, vdev().Feature("EncLevel"));
  EXPECT_EQ(1, f.m_bVoiceMagicEnable);
  EXPECT_EQ(2, f.m_nVoiceMagicMode);
  EXPECT_EQ(1, vdev().Feature("VoiceMagicOn"));
  EXPECT_EQ(7, vdev().Feature("VoiceMagicLevel"));

  EXPECT_EQ(path, f.m_strProfilePath);
  EXPECT_EQ(text, testsupport::ReadFileBytes(path)) << "a load writes nothing";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SoundProfilesTest, ShippedDefaultProfileHoldsEveryKey) {
  IniDocument shipped, saved;
  ASSERT_EQ(0, shipped.Load(testsupport::ProgramFolder() + L"DefaultProfile.ini"));
  ASSERT_EQ(0, saved.Load(SaveDistinctProfile()));
  auto keyOf = [](const std::wstring& line) { return line.substr(0, line.find(L'=')); };
  ASSERT_EQ(saved.Lines().size(), shipped.Lines().size());
  for (size_t i = 0; i < saved.Lines().size(); ++i) {
    EXPECT_EQ(keyOf(saved.Lines()[i]), keyOf(shipped.Lines()[i])) << "line " << i + 1;
  }
  // Every value it holds is taken.
  auto target = MakeForm();
  target->m_nCurrentEffect = 4;
  target->m_bLEDOn = 0;
  target->m_b3DEnable = 1;
  target->LoadFromINI(testsupport::ProgramFolder() + L"DefaultProfile.ini");
  EXPECT_EQ(1, target->m_nCurrentEffect);
  EXPECT_EQ(1, target->m_bLEDOn);
  EXPECT_EQ(0, target->m_b3DEnable);
}

TEST_F(SoundProfilesTest, ProfileInEveryEncodingLoadsTheSame) {
  const std::wstring saved = SaveDistinctProfile();
  IniDocument profile;
  ASSERT_EQ(0, profile.Load(saved));
  for (int encoding : {INI_ENCODING_ANSI, INI_ENCODING_UTF8, INI_ENCODING_UTF16LE,
                       INI_ENCODING_UTF16BE, INI_ENCODING_UTF32LE, INI_ENCODING_UTF32BE}) {
    SCOPED_TRACE(encoding);
    profile.SetEncoding(encoding);
    const std::wstring path = folder_->Path() + L"encoded.ini";
    ASSERT_TRUE(testsupport::WriteFile(path, profile.Encode()));
    auto target = MakeForm();
    target->LoadFromINI(path);
    EXPECT_EQ(3, target->m_nCurrentEffect);
    EXPECT_EQ(0x300, Preset(*target, 1).wGain[0]);
    EXPECT_EQ(0, target->m_bLEDOn);
    // Saved over, the user's file keeps its encoding and stays whole.
    ASSERT_EQ(0, target->SaveToINI(path));
    EXPECT_EQ(encoding, DetectIniFileEncoding(path));
    EXPECT_EQ(L"3", Get(path, L"Effect", L"CurrentEffect"));
  }
}

// Each damaged key keeps the window's current value; the rest still loads.
TEST_F(SoundProfilesTest, DamagedKeysKeepTheirSettingAndTheRestLoads) {
  const std::wstring good = SaveDistinctProfile();
  IniDocument base;
  ASSERT_EQ(0, base.Load(good));
  struct Garble {
    const wchar_t *section, *key;
    std::vector<std::wstring> values;
  } const garbles[] = {
      {L"EQ", L"EQFromEEPROM", {L"", L"abc", L"1x", L"0x"}},
      {L"3D", L"3DEN", {L"", L"2", L"-1", L"yes", L"1 1"}},
      {L"3D", L"3DFromEEPROM", {L"", L"--3"}},
      {L"Effect", L"CurrentEffect", {L"", L"0", L"6", L"three", L"3.0"}},
      {L"Virtual7ch1", L"7ch1EN", {L"", L"7", L"x"}},
      {L"LED", L"LEDON", {L"", L"-1", L"on"}},
      {L"Virtual7ch1", L"LB", {L"", L"303", L"303,13,1", L"a,13", L"303,b", L"99999,13", L"-303,13"}},
      {L"EQ", L"S2",
       {L"", L"0x1000,0x400,0x400,0x400,0x400,1", L"-5,0x400,0x400,0x400,0x400,1",
        L"0x400,0x400,0x400,0x400,1", L"0x400,0x400,,0x400,0x400,1",
        L"0x400,x,0x400,0x400,0x400,1", L"0x400,0x400,0x400,0x400,0x400,2", L"garbage"}},
  };
  for (const Garble& g : garbles) {
    for (const std::wstring& value : g.values) {
      SCOPED_TRACE(testing::Message() << "[" << std::string(g.section, g.section + wcslen(g.section))
                                      << "] " << std::string(g.key, g.key + wcslen(g.key)) << " = \""
                                      << std::string(value.begin(), value.end()) << "\"");
      IniDocument damaged = base;
      damaged.Set(g.section, g.key, value);
      const std::wstring path = folder_->Path() + L"damaged.ini";
      ASSERT_TRUE(testsupport::WriteFile(path, damaged.Encode()));
      auto target = MakeForm();
      const EQSettings presetBefore = Preset(*target, 1);
      const POINT lbBefore = {target->VirtualLBImage->Left(), target->VirtualLBImage->Top()};
      ASSERT_NO_THROW(target->LoadFromINI(path));
      const std::wstring key = g.key;
      EXPECT_EQ(key == L"EQFromEEPROM" ? 0 : 1, target->m_bEQFromEEPROM);
      EXPECT_EQ(key == L"3DEN" ? 0 : 1, target->m_b3DEnable);
      EXPECT_EQ(key == L"3DFromEEPROM" ? 0 : 1, target->m_b3DFromEEPROM);
      EXPECT_EQ(key == L"CurrentEffect" ? 0 : 3, target->m_nCurrentEffect);
      EXPECT_EQ(key == L"7ch1EN" ? 0 : 1, target->m_b7ch1Enable);
      EXPECT_EQ(key == L"LEDON" ? 1 : 0, target->m_bLEDOn);
      const uint16_t s2 = Preset(*target, 1).wGain[0];
      EXPECT_EQ(key == L"S2" ? presetBefore.wGain[0] : 0x300, s2);
      EXPECT_EQ(0x500, Preset(*target, 3).wGain[0]) << "the lines after it load";
      EXPECT_EQ(key == L"LB" ? lbBefore.x : 303, target->VirtualLBImage->Left());
      EXPECT_EQ(key == L"LB" ? lbBefore.y : 13, target->VirtualLBImage->Top());
      EXPECT_EQ(304, target->VirtualRBImage->Left()) << "the speaker line after it loads";
      EXPECT_EQ(path, target->m_strProfilePath);
    }
  }
}

TEST_F(SoundProfilesTest, TruncatedEmptyAndUnrelatedFilesLoadWhatTheyHold) {
  const std::string good = testsupport::ReadFileBytes(SaveDistinctProfile());
  struct Case {
    const char* what;
    std::string text;
    int effect, ledOn, fromEEPROM;  // what the window then holds
  } const cases[] = {
      {"empty", "", 0, 1, 0},
      {"cut before [3D]", good.substr(0, good.find("[3D]")), 0, 1, 1},
      {"cut inside the effect line", good.substr(0, good.find("CurrentEffect=") + 9), 0, 1, 1},
      {"cut before [LED]", good.substr(0, good.find("[LED]")), 3, 1, 1},
      {"cut inside a speaker line", good.substr(0, good.find("LB=") + 5), 3, 1, 1},
      {"an unrelated file", "[Setup]\r\nLanguage=English\r\n[EQ]\r\nColour=blue\r\n", 0, 1, 0},
      {"binary noise", std::string("\x01\x02\xFF\x00[EQ\r\n=\r\n[", 12), 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = folder_->Path() + L"cut.ini";
    ASSERT_TRUE(testsupport::WriteFile(path, c.text));
    auto target = MakeForm();
    ASSERT_NO_THROW(target->LoadFromINI(path));
    EXPECT_EQ(c.effect, target->m_nCurrentEffect);
    EXPECT_EQ(c.ledOn, target->m_bLEDOn);
    EXPECT_EQ(c.fromEEPROM, target->m_bEQFromEEPROM);
  }
  // A missing file is an empty profile too.
  auto target = MakeForm();
  EXPECT_EQ(0, target->LoadFromINI(folder_->Path() + L"none.ini"));
}

TEST_F(SoundProfilesTest, EqualizerOffInTheProfileSwitchesTheDeviceOff) {
  form_->m_bEQEnable = 1;
  ASSERT_EQ(0, form_->WriteEQEnableAndBands(1));
  ASSERT_EQ(1, vdev().Feature("EqOn"));
  auto source = MakeForm();
  source->m_bEQEnable = 0;
  const std::wstring path = folder_->Path() + L"eqoff.ini";
  ASSERT_EQ(0, source->SaveToINI(path));
  form_->LoadFromINI(path);
  EXPECT_EQ(0, form_->m_bEQEnable);
  EXPECT_EQ(0, vdev().Feature("EqOn"));
}

TEST_F(SoundProfilesTest, ThreeDExcludesVirtual71WhenConfigured) {
  const std::wstring path = SaveDistinctProfile();  // 3DEN=1, 7ch1EN=1
  form_->m_b3DV7ch1MutuallyExclusive = 1;
  form_->LoadFromINI(path);
  EXPECT_EQ(1, form_->m_b3DEnable);
  EXPECT_EQ(0, form_->m_b7ch1Enable);
  EXPECT_EQ(0, form_->m_bProfile7ch1EN);
  EXPECT_EQ(0, vdev().Feature("Virtual7ch1On"));
}

TEST_F(SoundProfilesTest, SaveStoppedPartWayLeavesThePreviousFileWhole) {
  const std::wstring path = SaveDistinctProfile();
  const std::string before = testsupport::ReadFileBytes(path);
  const int writes = 1 + int(std::count(before.begin(), before.end(), '\n'));  // mark + lines
  auto changed = MakeForm();
  changed->m_nCurrentEffect = 5;
  for (int n : {1, 2, 3, writes / 2, writes - 1, writes}) {
    SCOPED_TRACE(n);
    SetAtomicWriteFailAt(n);
    EXPECT_NE(0, changed->SaveToINI(path));
    SetAtomicWriteFailAt(0);
    EXPECT_EQ(before, testsupport::ReadFileBytes(path));
    EXPECT_EQ(1, testsupport::CountFolderEntries(folder_->Path())) << "no temporary file is left";
  }
  SetAtomicWriteFailAt(writes + 1);  // beyond the last write: the save completes
  EXPECT_EQ(0, changed->SaveToINI(path));
  SetAtomicWriteFailAt(0);
  EXPECT_EQ(L"5", Get(path, L"Effect", L"CurrentEffect"));
}

TEST_F(SoundProfilesTest, DialogsNameLocateAndReportTheProfile) {
  ScopedEnvironment profileRoot(L"USERPROFILE", folder_->Folder().c_str());
  wcscpy(form_->m_tcUserFolder, L"Calder Profiles");
  WriteConfig("[LastINI]\r\nPath=\r\n");
  const std::wstring config = folder_->Path() + L"AudioConfig.cfg";

  struct Case {
    const wchar_t *chosen, *saved;
  } const names[] = {{L"Mine", L"Mine.ini"}, {L"MINE.INI", L"MINE.INI.ini"},
                     {L"my.ini.bak", L"my.ini.bak"}};
  for (const Case& c : names) {
    std::wstring initialDir;
    ui::SetDialogHook([&](ui::TCommonDialog& dialog) {
      auto& file = dynamic_cast<ui::TFileDialog&>(dialog);
      initialDir = file.InitialDir();
      file.SetFileName(folder_->Path() + c.chosen);
      return true;
    });
    EXPECT_EQ(0, form_->SaveProfileDialog());
    ui::SetDialogHook(nullptr);
    EXPECT_EQ(folder_->Path() + L"Calder Profiles", initialDir);
    EXPECT_TRUE(FileExists(folder_->Path() + c.saved)) << std::string(c.saved, c.saved + wcslen(c.saved));
    wchar_t last[256];
    ReadIniString(config, L"LastINI", L"Path", last);
    EXPECT_EQ(folder_->Path() + c.saved, std::wstring(last));
  }

  // The load dialog starts in the folder of the last saved profile.
  std::wstring initialDir;
  ui::SetDialogHook([&](ui::TCommonDialog& dialog) {
    initialDir = dynamic_cast<ui::TFileDialog&>(dialog).InitialDir();
    return false;
  });
  EXPECT_EQ(2, form_->LoadProfileDialog());
  EXPECT_EQ(folder_->Folder(), initialDir);

  // A save that cannot be written is told to the user, and [LastINI] keeps
  // the last good one.
  const std::wstring blocked = folder_->MakeFolder(L"blocked.ini");
  ui::SetDialogHook([&](ui::TCommonDialog& dialog) {
    dynamic_cast<ui::TFileDialog&>(dialog).SetFileName(blocked.substr(0, blocked.size() - 1));
    return true;
  });
  boxes_.clear();
  EXPECT_EQ(3, form_->SaveProfileDialog());
  ui::SetDialogHook(nullptr);
  ASSERT_EQ(1u, boxes_.size());
  EXPECT_NE(std::wstring::npos, boxes_[0].text.find(L"blocked.ini"));
  wchar_t last[256];
  ReadIniString(config, L"LastINI", L"Path", last);
  EXPECT_EQ(folder_->Path() + L"my.ini.bak", std::wstring(last));

  // Without the device's HID interface neither dialog opens.
  vdev().SetHidPresent(false);
  bool opened = false;
  ui::SetDialogHook([&](ui::TCommonDialog&) { return opened = true; });
  EXPECT_EQ(1, form_->SaveProfileDialog());
  EXPECT_EQ(1, form_->LoadProfileDialog());
  ui::SetDialogHook(nullptr);
  EXPECT_FALSE(opened);
}

// The load dialog starts in the folder of [LastINI] Path: the text up to its
// last backslash, or the whole text when no backslash follows its first
// character (a hand-written name, a path at the root of the drive).
TEST_F(SoundProfilesTest, LoadDialogStartsInTheFolderOfTheLastPath) {
  struct Case {
    const char* path;
    const wchar_t* initialDir;
  } const cases[] = {
      {"D:\\Profiles\\a.ini", L"D:\\Profiles"},
      {"D:\\Profiles\\Sub\\b.ini", L"D:\\Profiles\\Sub"},
      {"c.ini", L"c.ini"},
      {"\\d.ini", L"\\d.ini"},
  };
  for (const Case& c : cases) {
    WriteConfig(std::string("[LastINI]\r\nPath=") + c.path + "\r\n");
    std::wstring initialDir = L"<no dialog>";
    ui::SetDialogHook([&](ui::TCommonDialog& dialog) {
      initialDir = dynamic_cast<ui::TFileDialog&>(dialog).InitialDir();
      return false;
    });
    EXPECT_EQ(2, form_->LoadProfileDialog()) << c.path;
    ui::SetDialogHook(nullptr);
    EXPECT_EQ(std::wstring(c.initialDir), initialDir) << c.path;
  }
}

// The system's profile writer destroys a UTF-32 AudioConfig.cfg: the saved
// profile's path and the language and skin choice keep it whole.
TEST_F(SoundProfilesTest, ConfigurationWritesKeepAUtf32FileWhole) {
  IniDocument config;
  config.SetEncoding(INI_ENCODING_UTF32LE);
  config.Set(L"Install", L"InstallAppTitle", L"Calder \x00C9");
  config.Set(L"Language", L"DefaultLanguage", L"English");
  config.Set(L"Skin", L"DefaultSkin", L"Default");
  config.Set(L"LastINI", L"Path", L"");
  const std::wstring programConfig = folder_->Path() + L"AudioConfig.cfg";
  ASSERT_TRUE(testsupport::WriteFile(programConfig, config.Encode()));
  const std::wstring user = folder_->MakeFolder(L"roaming\\Calder");
  ASSERT_TRUE(testsupport::WriteFile(user + L"AudioConfig.cfg", config.Encode()));
  ScopedEnvironment root(L"APPDATA", folder_->Folder().append(L"\\roaming").c_str());
  ScopedEnvironment profiles(L"USERPROFILE", folder_->Folder().c_str());
  wcscpy(form_->m_tcUserFolder, L"Calder");

  ui::SetDialogHook([&](ui::TCommonDialog& dialog) {
    dynamic_cast<ui::TFileDialog&>(dialog).SetFileName(folder_->Path() + L"Mine.ini");
    return true;
  });
  EXPECT_EQ(0, form_->SaveProfileDialog());
  ui::SetDialogHook(nullptr);
  form_->WriteLanguageSkinChoice(L"Russian", L"Blue");

  for (const std::wstring& path : {programConfig, user + L"AudioConfig.cfg"}) {
    IniDocument after;
    ASSERT_EQ(0, after.Load(path));
    EXPECT_EQ(INI_ENCODING_UTF32LE, after.Encoding());
    std::wstring title;
    EXPECT_TRUE(after.Get(L"Install", L"InstallAppTitle", &title));
    EXPECT_EQ(L"Calder \x00C9", title);
  }
  EXPECT_EQ(folder_->Path() + L"Mine.ini", Get(programConfig, L"LastINI", L"Path"));
  EXPECT_EQ(L"Russian", Get(user + L"AudioConfig.cfg", L"Language", L"DefaultLanguage"));
  EXPECT_EQ(L"Blue", Get(user + L"AudioConfig.cfg", L"Skin", L"DefaultSkin"));
}

TEST_F(SoundProfilesTest, LastProfileOnWidePathsAndWithoutAppData) {
  const std::wstring appData = folder_->MakeFolder(L"\x041F\x0440\x043E\x0444\x0438\x043B\x044C \x8A2D\x5B9A");
  ScopedEnvironment root(L"APPDATA", appData.substr(0, appData.size() - 1).c_str());
  const wchar_t* user = L"Calder \x03A9";
  EXPECT_EQ(1, form_->LoadLastProfile(user));
  EXPECT_EQ(1, form_->m_bNoLastProfile);
  EXPECT_EQ(1, form_->LoadDefaultProfile(user));
  EXPECT_EQ(1, form_->LoadDefaultEnableFlags(user));

  SetDistinctState(*form_);
  EXPECT_EQ(0, form_->SaveLastProfile(user));
  auto target = MakeForm();
  EXPECT_EQ(0, target->LoadLastProfile(user));
  EXPECT_EQ(0, target->m_bNoLastProfile);
  EXPECT_EQ(3, target->m_nCurrentEffect);

  // The default profile's four enable flags.
  const std::wstring defaults = appData + L"Calder \x03A9\\DefaultProfile.ini";
  ASSERT_TRUE(testsupport::WriteFile(
      defaults, "[EQ]\r\nEQEN=1\r\n[3D]\r\n3DEN=x\r\n[Virtual7ch1]\r\n7ch1EN=1\r\n[ENC]\r\nENCEN=1\r\n"));
  target->m_bDefault3DEN = 0;
  EXPECT_EQ(0, target->LoadDefaultEnableFlags(user));
  EXPECT_EQ(1, target->m_bDefaultEQEN);
  EXPECT_EQ(0, target->m_bDefault3DEN);
  EXPECT_EQ(1, target->m_bDefault7ch1EN);
  EXPECT_EQ(1, target->m_bDefaultENCEN);
  EXPECT_EQ(0, target->LoadDefaultProfile(user));

  // Without APPDATA nothing is written, and the failure is not hidden.
  {
    ScopedEnvironment none(L"APPDATA", nullptr);
    EXPECT_NE(0, form_->SaveLastProfile(user));
    EXPECT_EQ(1, form_->LoadLastProfile(user));
  }
  // A path longer than 255 characters: either saved whole and read back, or
  // reported as not written.
  const std::wstring deep = appData + std::wstring(120, L'd') + L"\\" + std::wstring(120, L'e');
  ScopedEnvironment longRoot(L"APPDATA", deep.c_str());
  const int result = form_->SaveLastProfile(user);
  const std::wstring longPath = form_->UserProfilePath(user, L"LastProfile.ini");
  EXPECT_GT(longPath.size(), 255u);
  if (result == 0) {
    EXPECT_EQ(L"3", Get(longPath, L"Effect", L"CurrentEffect"));
  } else {
    EXPECT_FALSE(FileExists(longPath));
  }
}

TEST_F(SoundProfilesTest, TestSoundRunningSavesTheUsersLayout) {
  form_->m_nVirtualCenterX = 200;
  form_->m_nVirtualCenterY = 150;
  // The user's layout, as the running test sound keeps it: C and R to the right.
  form_->m_SpeakerPlaceSaved[SPEAKER_C] = POINT{300, 150};
  form_->m_SpeakerPlaceSaved[SPEAKER_R] = POINT{280, 150};
  form_->m_bBeeRunning = 1;
  // All pictures sit on the bee meanwhile.
  ui::TImage* const speakers[8] = {form_->VirtualCImage,  form_->VirtualLImage,  form_->VirtualLSImage,
                                   form_->VirtualLBImage, form_->VirtualRBImage, form_->VirtualRSImage,
                                   form_->VirtualSUBImage, form_->VirtualRImage};
  for (ui::TImage* image : speakers) image->SetBounds(288, 150, 10, 10);
  const std::wstring path = folder_->Path() + L"bee.ini";
  ASSERT_EQ(0, form_->SaveToINI(path));
  EXPECT_EQ(L"300,150", Get(path, L"Virtual7ch1", L"C"));
  EXPECT_EQ(L"280,150", Get(path, L"Virtual7ch1", L"R"));
  EXPECT_EQ(288, form_->VirtualCImage->Left()) << "the pictures stay with the bee";
  EXPECT_EQ(150, form_->VirtualCImage->Top());

  form_->m_bBeeRunning = 0;
  ASSERT_EQ(0, form_->SaveToINI(path));
  EXPECT_EQ(L"288,150", Get(path, L"Virtual7ch1", L"C"));
}

// The virtual 7.1 switch shows what a profile's 7ch1EN sent to the device,
// also when the profile places no speaker.
TEST_F(SoundProfilesTest, VirtualSwitchShowsTheLoadedStateWithoutSpeakerLines) {
  form_->m_LabelRecords[49].ColorUp = 0x111111;    // Label7ch1Enable
  form_->m_LabelRecords[49].ColorDown = 0x222222;
  form_->VirtualENLabel->Font().SetColor(0x111111);
  struct Case {
    const char* what;
    std::string text;
  } const cases[] = {
      {"no speaker lines", "[Virtual7ch1]\r\n7ch1EN=1\r\n"},
      {"one speaker line", "[Virtual7ch1]\r\nC=300,10\r\n7ch1EN=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_->m_b7ch1Enable = 0;
    form_->VirtualENLabel->Font().SetColor(0x111111);
    const std::wstring path = folder_->Path() + L"on.ini";
    ASSERT_TRUE(testsupport::WriteFile(path, c.text));
    form_->LoadFromINI(path);
    EXPECT_EQ(1, form_->m_b7ch1Enable);
    EXPECT_EQ(1, vdev().Feature("Virtual7ch1On"));
    EXPECT_EQ(0x222222, form_->VirtualENLabel->Font().Color()) << "the switch shows on";
  }
}

// A save over an existing file replaces the profile's keys and keeps what
// else the file holds, in its own encoding; a file whose text does not decode
// keeps all that does.
TEST_F(SoundProfilesTest, SavingOverAFileKeepsItsOtherKeys) {
  struct Case {
    const char* what;
    std::string text;
    int encoding;
  } const cases[] = {
      {"ANSI", "; my settings\r\n[Setup]\r\nLanguage=English\r\n[Effect]\r\nCurrentEffect=2\r\nColour=blue\r\n",
       INI_ENCODING_ANSI},
      {"UTF-8 with a stray byte in another key",
       "\xEF\xBB\xBF; my settings\r\n[Setup]\r\nLanguage=English\r\nNote=caf\xE9\r\n[Effect]\r\nCurrentEffect=2\r\n"
       "Colour=blue\r\n",
       INI_ENCODING_UTF8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = folder_->Path() + L"mine.ini";
    ASSERT_TRUE(testsupport::WriteFile(path, c.text));
    form_->m_nCurrentEffect = 4;
    ASSERT_EQ(0, form_->SaveToINI(path));
    EXPECT_EQ(c.encoding, DetectIniFileEncoding(path));
    EXPECT_EQ(L"English", Get(path, L"Setup", L"Language"));
    EXPECT_EQ(L"blue", Get(path, L"Effect", L"Colour"));
    EXPECT_EQ(L"4", Get(path, L"Effect", L"CurrentEffect"));
    EXPECT_NE(L"<missing>", Get(path, L"LED", L"LEDRingColorCount")) << "the profile's keys are all written";
    const std::string after = testsupport::ReadFileBytes(path);
    EXPECT_NE(std::string::npos, after.find("; my settings"));
    EXPECT_EQ(std::string::npos, after.find("CurrentEffect=2"));
    // Loaded again, the profile reads as saved.
    auto target = MakeForm();
    target->LoadFromINI(path);
    EXPECT_EQ(4, target->m_nCurrentEffect);
  }
}

// Saved over a file whose [LED] section the system's key reader sees
// otherwise than a plain reading would, the LED settings still come back
// whole at the next load.
TEST_F(SoundProfilesTest, LEDSettingsSavedOverAMalformedSectionLoadAgain) {
  struct Case {
    const char* what;
    std::string text;
  } const cases[] = {
      {"a bare key line above the key", "[LED]\r\nLEDFastRightSide\r\nLEDFastRightSide=0\r\nLEDPageMode=2\r\n"},
      {"the section's header after a line ended by CR alone",
       "[Setup]\r\nLanguage=English\r[LED]\r\nLEDPageMode=3\r\nLEDFastRightSide=0\r\n[ENC]\r\nENCEN=0\r\n"},
      {"both", "[Setup]\r\nNote=x\r[LED]\r\nLEDPageMode\r\nLEDFastRightSide\r\nLEDPageMode=3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = folder_->Path() + L"led.ini";
    ASSERT_TRUE(testsupport::WriteFile(path, c.text));
    auto source = MakeForm();
    SetDistinctState(*source);
    ASSERT_EQ(0, source->SaveToINI(path));
    auto target = MakeForm();
    target->m_iFastSpeedRightSide = -7;
    target->m_iLEDPageMode = -7;
    target->m_iLEDBreatheSpeed = -7;
    target->m_iLEDRainbowSpeed = -7;
    target->m_clrLEDColor[6] = 0x7F7F7F;
    target->LoadFromINI(path);
    EXPECT_EQ(1, target->m_iFastSpeedRightSide);
    EXPECT_EQ(4, target->m_iLEDPageMode);
    EXPECT_EQ(11, target->m_iLEDBreatheSpeed);
    EXPECT_EQ(14, target->m_iLEDRainbowSpeed);
    EXPECT_EQ(0x070707u, static_cast<uint32_t>(target->m_clrLEDColor[6]));
    EXPECT_EQ(3, target->m_nCurrentEffect) << "the keys read without the system's reader agree";
  }
}

// A default profile whose preset line carries an enable of 40 (21 bytes): the
// equalizer reset keeps the switch as it was, so the user's four presets
// survive the next start; a valid line resets the current preset to it.
TEST_F(SoundProfilesTest, EqualizerResetTakesOnlyValidFieldsOfTheDefaultProfile) {
  ScopedEnvironment root(L"APPDATA", folder_->Folder().c_str());
  wcscpy(form_->m_tcUserFolder, L"Calder");
  const std::wstring defaults = form_->UserFolderFile(L"DefaultProfile.ini");
  struct Case {
    const char* what;
    std::string text;
    int enable;     // the switch after the reset
    uint16_t gain;  // band 1 of preset 1 after the reset
  } const cases[] = {
      {"enable 40", "[EQ]\r\nS1=0,0,0,0,0,40", 1, 0},
      {"enable 7 and a gain too large", "[EQ]\r\nS1=0x1000,0,0,0,0,7\r\n", 1, 0x200},
      {"a gain at the top", "[EQ]\r\nS1=0xFFF,0x301,0x302,0x303,0x304,1\r\n", 1, 0xFFF},
      {"a valid line", "[EQ]\r\nS1=0x300,0x301,0x302,0x303,0x304,1\r\n", 1, 0x300},
      {"a valid line switching off", "[EQ]\r\nS1=0x300,0x301,0x302,0x303,0x304,0\r\n", 0, 0x300},
  };
  ASSERT_EQ(21u, cases[0].text.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::WriteFile(defaults, c.text));
    auto f = MakeForm();
    wcscpy(f->m_tcUserFolder, L"Calder");
    SetDistinctState(*f);
    f->m_nEQPreset = 1;
    f->ShowEQPreset(0);
    f->m_nDefaultIni = 1;
    f->EQResetImageClick(nullptr);
    EXPECT_EQ(c.enable, f->m_bEQEnable);
    EXPECT_EQ(c.gain, Preset(*f, 0).wGain[0]);
    // The next start takes all four presets from the last profile.
    ASSERT_EQ(0, f->SaveLastProfile(L"Calder"));
    auto next = MakeForm();
    ASSERT_EQ(0, next->LoadLastProfile(L"Calder"));
    EXPECT_EQ(c.enable, next->m_bEQEnable);
    EXPECT_EQ(c.gain, Preset(*next, 0).wGain[0]);
    for (int index = 1; index < 4; ++index) {
      EXPECT_EQ(0x200 + 0x100 * index, Preset(*next, index).wGain[0]) << "preset " << index + 1;
    }
  }
}

// The reset and a load read the default profile alike, also when its text is
// not all valid UTF-8.
TEST_F(SoundProfilesTest, ResetAndLoadReadTheDefaultProfileAlike) {
  ScopedEnvironment root(L"APPDATA", folder_->Folder().c_str());
  wcscpy(form_->m_tcUserFolder, L"Calder");
  ASSERT_TRUE(testsupport::WriteFile(form_->UserFolderFile(L"DefaultProfile.ini"),
                                     "\xEF\xBB\xBF; r\xE9glages\r\n[EQ]\r\nS1=0x300,0x301,0x302,0x303,0x304,1\r\n"
                                     "[Effect]\r\nCurrentEffect=4\r\n"));
  auto loaded = MakeForm();
  ASSERT_EQ(0, loaded->LoadDefaultProfile(L"Calder"));
  auto reset = MakeForm();
  wcscpy(reset->m_tcUserFolder, L"Calder");
  reset->m_nDefaultIni = 1;
  reset->m_nEQPreset = 1;
  reset->m_bEQEnable = 1;
  reset->EQResetImageClick(nullptr);
  EXPECT_EQ(Preset(*loaded, 0).wGain[0], Preset(*reset, 0).wGain[0]);
  EXPECT_EQ(0x300, Preset(*loaded, 0).wGain[0]);
  EXPECT_EQ(4, loaded->m_nCurrentEffect);
}

// A UTF-32 profile with text the INI reader's decoder refuses loads every
// setting it holds, the lighting ones as much as the rest, and a save over it
// keeps them: the load reads the whole file by one rule.
TEST_F(SoundProfilesTest, Utf32ProfilesLoadAndKeepEverySetting) {
  IniDocument profile;
  ASSERT_EQ(0, profile.Load(SaveDistinctProfile()));
  auto reference = MakeForm();
  SetDistinctState(*reference);
  const std::map<std::string, long long> held = LEDState(*reference);
  for (const Utf32Damage& damage : Utf32Damages()) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(testing::Message() << damage.what << (bigEndian ? ", big-endian" : ", little-endian"));
      const std::wstring path = folder_->Path() + L"utf32.ini";
      ASSERT_TRUE(testsupport::WriteFile(path, DamagedUtf32(profile, bigEndian, damage)));
      auto target = MakeForm();
      SetOtherLEDState(*target);
      ASSERT_EQ(0, target->LoadFromINI(path));
      EXPECT_EQ(3, target->m_nCurrentEffect);
      ExpectLEDState(held, *target);
      // Saved over, the file keeps what it held.
      ASSERT_EQ(0, target->SaveToINI(path));
      EXPECT_EQ(bigEndian ? INI_ENCODING_UTF32BE : INI_ENCODING_UTF32LE, DetectIniFileEncoding(path));
      ExpectLEDStateInFile(held, path);
      EXPECT_EQ(L"3", Get(path, L"Effect", L"CurrentEffect"));
      if (damage.kept != nullptr) {
        IniDocument saved;
        ASSERT_EQ(0, saved.LoadLenient(path));
        const std::vector<std::wstring>& lines = saved.Lines();
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), std::wstring(damage.kept)))
            << "the comment is kept";
      }
    }
  }
}

// A file far larger than any profile (a damaged or foreign file chosen in the
// load dialog) is refused whole with a message: no setting is taken and the
// file is not written, neither by the load nor by a save over it. The largest
// file read still loads.
TEST_F(SoundProfilesTest, AFileTooLargeToBeAProfileIsRefusedWhole) {
  const std::string good = testsupport::ReadFileBytes(SaveDistinctProfile());
  const size_t limit = static_cast<size_t>(kMaxIniFileBytes);
  const auto padded = [&](size_t size) {  // the profile, then a comment up to size bytes
    std::string text = good + ";";
    text.resize(size, 'a');
    return text;
  };
  const std::wstring path = folder_->Path() + L"large.ini";
  const auto Head = [](const std::wstring& file) {  // its first 4096 bytes
    std::string bytes(4096, '\0');
    DWORD read = 0;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE || !ReadFile(h, bytes.data(), 4096, &read, nullptr)) read = 0;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return bytes.substr(0, read);
  };

  ASSERT_TRUE(testsupport::WriteFile(path, padded(limit)));
  auto largest = MakeForm();
  EXPECT_EQ(0, largest->LoadFromINI(path));
  EXPECT_EQ(3, largest->m_nCurrentEffect) << "a file of the largest size loads";
  EXPECT_TRUE(boxes_.empty());

  struct Case {
    const char* what;
    size_t size;
  } const cases[] = {
      {"one byte over the limit", limit + 1},
      {"300 MB", size_t{300} << 20},  // sparse: only its start is written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::WriteFile(path, padded(std::min(c.size, limit + 1))));
    if (c.size > limit + 1) {
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, file);
      LARGE_INTEGER end;
      end.QuadPart = static_cast<LONGLONG>(c.size);
      EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
      CloseHandle(file);
    }
    WIN32_FILE_ATTRIBUTE_DATA before = {};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &before));
    ASSERT_EQ(c.size, (uint64_t(before.nFileSizeHigh) << 32) | before.nFileSizeLow);
    const std::string head = Head(path);

    auto target = MakeForm();
    SetOtherLEDState(*target);
    target->m_nCurrentEffect = 5;
    const std::map<std::string, long long> led = LEDState(*target);
    boxes_.clear();
    EXPECT_NE(0, target->LoadFromINI(path));
    EXPECT_EQ(5, target->m_nCurrentEffect);
    ExpectLEDState(led, *target);
    EXPECT_EQ(std::wstring(), target->m_strProfilePath);
    ASSERT_EQ(1u, boxes_.size());
    EXPECT_NE(std::wstring::npos, boxes_[0].text.find(path));
    EXPECT_NE(std::wstring::npos, boxes_[0].text.find(L"too large"));
    EXPECT_EQ(kTitle, boxes_[0].caption);

    // Chosen in the load dialog: the same message, and the dialog says so.
    ui::SetDialogHook([&](ui::TCommonDialog& dialog) {
      dynamic_cast<ui::TFileDialog&>(dialog).SetFileName(path);
      return true;
    });
    boxes_.clear();
    EXPECT_EQ(3, target->LoadProfileDialog());
    ui::SetDialogHook(nullptr);
    EXPECT_EQ(1u, boxes_.size());
    EXPECT_EQ(5, target->m_nCurrentEffect);

    // A save over it would lose what it holds: it is left as it is.
    EXPECT_EQ(3, target->SaveToINI(path));
    WIN32_FILE_ATTRIBUTE_DATA after = {};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(before.nFileSizeLow, after.nFileSizeLow);
    EXPECT_EQ(before.nFileSizeHigh, after.nFileSizeHigh);
    EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime));
    EXPECT_TRUE(head == Head(path)) << "the file's start is as it was";
    EXPECT_EQ(2, testsupport::CountFolderEntries(folder_->Path())) << "the saved profile and this file, nothing else";
  }
  DeleteFileW(path.c_str());
}

// The last profile at start-up is read by the same rule: a large one is
// refused with the message and counts as none, and the save at the end
// leaves it as it is.
TEST_F(SoundProfilesTest, ALastProfileTooLargeToReadCountsAsNone) {
  ScopedEnvironment root(L"APPDATA", folder_->Folder().c_str());
  const std::wstring path = form_->UserProfilePath(L"Calder", L"LastProfile.ini");
  std::string text = "[Effect]\r\nCurrentEffect=3\r\n;";
  text.resize(static_cast<size_t>(kMaxIniFileBytes) + 1, 'a');
  ASSERT_TRUE(testsupport::WriteFile(path, text));
  form_->m_nCurrentEffect = 5;
  EXPECT_EQ(1, form_->LoadLastProfile(L"Calder"));
  EXPECT_EQ(1, form_->m_bNoLastProfile);
  EXPECT_EQ(5, form_->m_nCurrentEffect);
  ASSERT_EQ(1u, boxes_.size());
  EXPECT_NE(std::wstring::npos, boxes_[0].text.find(L"LastProfile.ini"));
  EXPECT_NE(0, form_->SaveLastProfile(L"Calder"));
  EXPECT_EQ(text, testsupport::ReadFileBytes(path));
}

}  // namespace

// The last profile read at start-up: a UTF-32 one with text the INI reader's
// decoder refuses gives the window every lighting setting it holds, and the
// save at the end of the run keeps them in the file.
using LastProfileStartUpTest = maintest::MainWindowTest;

TEST_F(LastProfileStartUpTest, AUtf32LastProfileGivesEveryLightingSetting) {
  wchar_t userFolder[256] = {};
  ReadIniString(testsupport::ProgramFolder() + L"AudioConfig.cfg", L"Install", L"InstallFolderName", userFolder);
  ASSERT_NE(L'\0', userFolder[0]);
  const std::wstring path = appData_.Path() + userFolder + L"\\LastProfile.ini";
  // Lighting settings unlike the skin's and a new window's; page mode 4 keeps
  // the colour page's worker out of it.
  std::map<std::string, long long> held;
  {
    TAudioMainForm reference(nullptr);
    SetOtherLEDState(reference);
    reference.m_bLEDOn = 0;
    reference.m_iLEDPageMode = 4;
    for (int i = 0; i < 11; ++i) reference.m_clrLEDRing[i] = 0x30000 + i;
    for (int i = 0; i < 7; ++i) reference.m_clrLEDColor[i] = 0x40000 + i;
    reference.m_iLEDBreatheSpeed = 21;
    reference.m_iLEDRainbowSpeed = 22;
    reference.m_nSkinLEDRingSpeed = reference.m_iLEDRingSpeed = 23;
    held = LEDState(reference);
  }
  IniDocument profile;
  profile.Set(L"Effect", L"CurrentEffect", L"3");
  for (const auto& [key, value] : held) {
    if (key.find(' ') == std::string::npos)
      profile.Set(L"LED", std::wstring(key.begin(), key.end()).c_str(), std::to_wstring(value));
  }
  // One damage of each kind, in both byte orders between them.
  const std::vector<Utf32Damage>& damages = Utf32Damages();
  for (size_t d : {size_t{0}, size_t{1}, size_t{2}, size_t{3}}) {
    const bool bigEndian = d % 2 == 1;
    SCOPED_TRACE(testing::Message() << damages[d].what << (bigEndian ? ", big-endian" : ", little-endian"));
    ASSERT_TRUE(testsupport::WriteFile(path, DamagedUtf32(profile, bigEndian, damages[d])));
    StartUp();
    ASSERT_EQ(1, form_->m_bStartUpComplete);
    EXPECT_EQ(0, form_->m_bNoLastProfile);
    EXPECT_EQ(3, form_->m_nCurrentEffect);
    ExpectLEDState(held, *form_);
    form_.reset();  // the end of the run saves the last profile
    ExpectLEDStateInFile(held, path);
    EXPECT_TRUE(boxes_.empty());
  }
}

}  // namespace soundtest
