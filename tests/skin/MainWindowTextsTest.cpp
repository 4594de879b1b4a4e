// The language records on the main window: selected and normal colours of the
// page tabs, the texts that other members fill in, the tab strip and the
// tray-menu captions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "panel/main/USBAudioMain.h"
#include "tests/skin/LangTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"

using testsupport::TempFolder;
using langtest::WriteTextFile;

namespace {

// Two colours that no other setting here uses, so a label's colour shows which of the two it took.
// LoadLanguage writes the same numbers as ColorUp and ColorDown, and the three must be changed
// together. All bytes of each are equal, so the value reads the same in red-first or blue-first
// order. The tests follow one path: a Language.ini is written and loaded into the form's members
// and records, state members are set by hand, and ApplyMainWindowTexts then carries both to the
// labels.
constexpr int kUp = 0x111111;
constexpr int kDown = 0x222222;

// Each test gets a folder and a window of its own, so nothing loaded in one test reaches the next.
// The form is declared after the folder and is therefore destroyed before it.
struct TextsFixture : testing::Test {
  TempFolder program;
  std::unique_ptr<TAudioMainForm> form;

  void SetUp() override {
    form = std::make_unique<TAudioMainForm>(nullptr);
    form->m_strProgramPath = program.Path();
    // Must match the "Language\\" prefix under which LoadLanguage and the tests make their
    // folders.
    form->m_AppFolderPath.LanguageFolderName = L"Language";
  }
  // Writes Language\<folder>\Language.ini and loads it into the window.
  void LoadLanguage(const wchar_t* folder, const std::wstring& body) {
    // MakeFolder's result ends in a separator, as the file name is appended to it directly.
    const std::wstring path = program.MakeFolder(std::wstring(L"Language\\") + folder);
    // The body follows straight after the [GlobalFont] keys, so a body that opens without a
    // section header adds to that section. ASSERT_TRUE needs a function returning void, and on
    // failure it leaves this helper, not the calling test.
    ASSERT_TRUE(WriteTextFile(path + L"Language.ini",
                              L"[GlobalFont]\nColorUp=$111111\nColorDown=$222222\n" + body));
    // wcscpy checks no length: the folder name has to fit the member's buffer.
    wcscpy(form->m_tcLanguage, folder);
    // This fills the members and records; tests that look at labels or menus call
    // ApplyMainWindowTexts afterwards.
    form->LoadLanguageIni(form->m_tcLanguage);
  }
};

}  // namespace

// A value that is no number stops the load at its key: the global font
// members after it keep what the earlier language gave them.
TEST_F(TextsFixture, BadGlobalFontValueLeavesTheMembersAfterIt) {
  // No section header here, so both keys land in [GlobalFont] and set the font that must survive
  // the second load.
  LoadLanguage(L"one", L"Font=Tahoma\nFontSize=9\n");
  // Makes sure the first load took effect; otherwise the checks after the throw could pass on
  // values that were never set.
  ASSERT_STREQ(L"Tahoma", form->m_tcFontName);
  const std::wstring path = program.MakeFolder(L"Language\\two");
  // One good value, then the bad one, then two good ones: the last two show that it is the stop,
  // not their own content, that keeps them out.
  ASSERT_TRUE(WriteTextFile(path + L"Language.ini",
                            L"[GlobalFont]\nColorUp=$333333\nColorDown=dark\nFont=Arial\nFontSize=12\n"));
  // The folder is named by the argument alone; m_tcLanguage is not set to it, unlike in
  // LoadLanguage.
  EXPECT_THROW(form->LoadLanguageIni(L"two"), ui::EConvertError);
  // The value before the bad one has already been stored and is not rolled back, so the window
  // ends up with members of both languages: 0x333333 from the second, 0x222222 and Tahoma 9 from
  // the first.
  EXPECT_EQ(0x333333, form->m_clrFontUp);
  EXPECT_EQ(kDown, form->m_clrFontDown);
  EXPECT_STREQ(L"Tahoma", form->m_tcFontName);
  EXPECT_EQ(9, form->m_nFontSize);
}

// The language tree follows the skin's screen-size folder: with one in use
// the language is read under it, without one from the language root, even
// where the other tree holds the same language.
TEST_F(TextsFixture, LanguageFileFollowsTheResolutionFolder) {
  // Both trees get a Deutsch folder with differing texts, so reading the wrong tree gives a wrong
  // text and not just a missing one.
  const std::wstring sized = program.MakeFolder(L"Language\\1366x768\\Deutsch");
  ASSERT_TRUE(WriteTextFile(sized + L"Language.ini", L"[Main]\nLabelMenu1=Speichern breit\n"));
  const std::wstring root = program.MakeFolder(L"Language\\Deutsch");
  ASSERT_TRUE(WriteTextFile(root + L"Language.ini", L"[Main]\nLabelMenu1=Speichern schmal\n"));
  struct Case {
    // The folder carries its own trailing backslash, so the empty string can stand for the
    // language root.
    const wchar_t* resolutionFolder;
    const wchar_t* text;
  } const cases[] = {{L"1366x768\\", L"Speichern breit"}, {L"", L"Speichern schmal"}};
  // Both cases run on the same form, so the second load also has to replace the text left by the
  // first.
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.resolutionFolder ? "1366x768 folder" : "no resolution folder");
    wcscpy(form->m_tcResolutionFolder, c.resolutionFolder);
    form->LoadLanguageIni(L"Deutsch");
    // Record 0 belongs to LabelMenu1. The record itself is read, so no ApplyMainWindowTexts is
    // needed.
    EXPECT_STREQ(c.text, form->m_LabelRecords[0].Text);
  }
}

namespace {

// A caption for each of the eight page tabs, shared by the selection and the strip tests.
const wchar_t kTabs[] =
    L"[Main]\nLabelPageEQ=EQ\nLabelPage3D=3D\nLabelPageEffect=Effect\nLabelPageMic=Mic\n"
    L"LabelPageVirtual7ch1=Virtual 7.1\nLabelPageLED=LED\nLabelPageENC=ENC\nLabelPageVMEffect=Voice\n";

}  // namespace

TEST_F(TextsFixture, TheShownPagesTabIsSelected) {
  // Pairs each tab with the m_nCurrentPage value that selects it. The numbers don't follow the key
  // order in kTabs: the 3D tab comes second there but is page 5.
  struct Tab {
    ui::TLabel* TAudioMainForm::*label;
    int page;
  } const tabs[] = {
      {&TAudioMainForm::PageEQLabel, 1},  {&TAudioMainForm::PageEffectLabel, 2},
      {&TAudioMainForm::PageMicLabel, 3}, {&TAudioMainForm::PageVirtual7p1Label, 4},
      {&TAudioMainForm::Page3DLabel, 5},  {&TAudioMainForm::PageLEDLabel, 6},
      {&TAudioMainForm::PageENCLabel, 7}, {&TAudioMainForm::PageVMEffectLabel, 8},
  };
  LoadLanguage(L"one", kTabs);
  // Every page is checked against all eight tabs, so a tab left selected from the page before
  // fails too. On page 4 only the Virtual 7.1 tab may have kDown.
  for (int page = 1; page <= 8; ++page) {
    form->m_nCurrentPage = page;
    form->ApplyMainWindowTexts();
    for (const Tab& t : tabs) {
      EXPECT_EQ((form.get()->*t.label)->Font().Color(), t.page == page ? kDown : kUp)
          << "page " << page << ", tab of page " << t.page;
    }
  }
  // The same after a switch to another language.
  std::wstring other = kTabs;
  // The leading '=' keeps the search off the key LabelPageMic and on its value. The 5 counts '=',
  // the three letters and the newline, which the replacement puts back.
  other.replace(other.find(L"=Mic\n"), 5, L"=Mikrofon\n");
  LoadLanguage(L"two", other);
  // The loop left page 8 selected; page 3 is the microphone tab, whose caption has just changed.
  form->m_nCurrentPage = 3;
  form->ApplyMainWindowTexts();
  EXPECT_EQ(form->PageMicLabel->Caption(), L"Mikrofon");
  EXPECT_EQ(form->PageMicLabel->Font().Color(), kDown);
  EXPECT_EQ(form->PageEQLabel->Font().Color(), kUp);
}

TEST_F(TextsFixture, MembersFillTheirLabels) {
  // LabelEQS3 is left out on purpose for the second case. The two value labels are given "0", a
  // text that none of the cases expects.
  LoadLanguage(L"one",
               L"[Main]\nLabelSX=Preset\nLabelActive=Active\nLabelUnactive=No device\n"
               L"[EQ]\nLabelEQS1=Music\nLabelEQS2=Movie\nLabelEQS4=Custom\n"
               L"[Mic]\nLabelMicValue=0\n[ENC]\nLabelENCValue=0\n");
  struct Case {
    int preset, active;
    const wchar_t* sx;
    const wchar_t* deviceText;
  } const cases[] = {
      {2, 1, L"Movie", L"Active"},
      {3, 0, L"", L"No device"},  // no LabelEQS3: an empty text, still shown
      {4, 0, L"Custom", L"No device"},
  };
  for (const Case& c : cases) {
    // Preset n shows the text of LabelEQS<n> in SXLabel: 2 gives "Movie", 4 gives "Custom".
    // LabelSX's own "Preset" must not appear in these cases.
    form->m_nEQPreset = c.preset;
    form->m_bDeviceActive = c.active;
    // The numbers move with the preset, so each pass expects new ones: preset 2 gives 39 and 14,
    // preset 3 gives 40 and 15. A label left from the previous pass, or showing the file's "0",
    // fails.
    form->m_nMicVolume = 37 + c.preset;
    form->m_nENCValue = 12 + c.preset;
    form->ApplyMainWindowTexts();
    EXPECT_EQ(form->SXLabel->Caption(), c.sx);
    EXPECT_TRUE(form->SXLabel->Visible());
    EXPECT_EQ(form->DeviceActiveLabel->Caption(), c.deviceText);
    EXPECT_EQ(form->MicValueLabel->Caption(), std::to_wstring(37 + c.preset));
    EXPECT_EQ(form->ENCValueLabel->Caption(), std::to_wstring(12 + c.preset));
  }
  // Selected while its feature is on.
  form->m_bEQEnable = 1;
  // Preset 4 is still set from the last case, so of the preset labels EQS4 is the one to be
  // selected.
  form->ApplyMainWindowTexts();
  EXPECT_EQ(form->EQS4Label->Font().Color(), kDown);
  EXPECT_EQ(form->EQS1Label->Font().Color(), kUp);
}

TEST_F(TextsFixture, TrayMenuCaptions) {
  // A caption whose key is absent falls back to the English word. The plugin caption goes to the
  // item called ModeMenu.
  struct Case {
    const wchar_t* body;
    const wchar_t *language, *skin, *close, *plugin;
  } const cases[] = {
      {L"", L"Language", L"Skin", L"Close", L"Plugin"},
      {L"[Main]\nLabelLanguage=Язык\nLabelPlugin=Плагины\n", L"Язык", L"Skin", L"Close", L"Плагины"},
      {L"[Main]\nLabelSkin=Skins\nLabelClose=Quit\n", L"Language", L"Skins", L"Quit", L"Plugin"},
  };
  // The same folder is rewritten and loaded again on each pass, so a caption must not outlive its
  // key: "Язык" from the second case has to become "Language" again in the third.
  for (const Case& c : cases) {
    LoadLanguage(L"menus", c.body);
    form->ApplyMainWindowTexts();
    EXPECT_EQ(form->LanguageMenu->Caption(), c.language);
    EXPECT_EQ(form->SkinMenu->Caption(), c.skin);
    EXPECT_EQ(form->CloseMenu->Caption(), c.close);
    EXPECT_EQ(form->ModeMenu->Caption(), c.plugin);
  }
  // Only [GlobalFont]: every label hidden.
  EXPECT_FALSE(form->PageEQLabel->Visible());
  // The last body has neither LabelPageEQ nor LabelMenu1, and a label without a record is hidden.
  // SXLabel differs: it stays shown even with an empty text.
  EXPECT_FALSE(form->Menu1Label->Visible());
}

// The tabs follow each other along their separators, each separator right
// after its tab at the strip's top; the ENC tab keeps ten pixels, the others
// five. Without Bevel7 the LED tab follows the Virtual 7.1 tab and the ENC
// and voice tabs stay where they were.
TEST_F(TextsFixture, TabStrip) {
  LoadLanguage(L"one", kTabs);
  for (bool bevel7 : {true, false}) {
    SCOPED_TRACE(bevel7 ? "Bevel7 shown" : "Bevel7 hidden");
    // Only the first tab is placed by hand; its top of 70 is what the separators must take over.
    form->PageEQLabel->SetBounds(40, 70, 30, 16);
    // Marker positions: with Bevel7 shown the layout has to overwrite them, with it hidden they
    // must still be there afterwards. They are set again on each pass because the first pass moves
    // both tabs.
    form->PageENCLabel->SetLeft(600);
    form->PageVMEffectLabel->SetLeft(650);
    form->Bevel2->SetVisible(true);
    form->Bevel7->SetVisible(bevel7);
    form->ApplyMainWindowTexts();

    // Edges are measured after the layout, so the checks hold whatever widths the captions give
    // the tabs.
    auto right = [](const ui::TControl* c) { return c->Left() + c->Width(); };
    // A separator starts exactly at its tab's right edge, and the gap comes after the separator.
    // With a tab ending at 70 and a separator 2 wide, the next tab would start at 77.
    EXPECT_EQ(form->Bevel2->Left(), right(form->PageEQLabel));
    EXPECT_EQ(form->Bevel2->Top(), 70);
    EXPECT_EQ(form->PageEffectLabel->Left(), right(form->Bevel2) + 5);
    EXPECT_EQ(form->Bevel3->Left(), right(form->PageEffectLabel));
    EXPECT_EQ(form->PageMicLabel->Left(), right(form->Bevel3) + 5);
    EXPECT_EQ(form->PageVirtual7p1Label->Left(), right(form->Bevel4) + 5);
    EXPECT_EQ(form->Bevel5->Left(), right(form->PageVirtual7p1Label));
    EXPECT_EQ(form->Bevel5->Top(), 70);
    if (bevel7) {
      EXPECT_EQ(form->PageENCLabel->Left(), right(form->Bevel5) + 10);
      EXPECT_EQ(form->Bevel6->Left(), right(form->PageENCLabel));
      EXPECT_EQ(form->Bevel6->Top(), 70);
      EXPECT_EQ(form->PageVMEffectLabel->Left(), right(form->Bevel6) + 5);
      EXPECT_EQ(form->Bevel7->Left(), right(form->PageVMEffectLabel));
      EXPECT_EQ(form->Bevel7->Top(), 70);
      EXPECT_EQ(form->PageLEDLabel->Left(), right(form->Bevel7) + 5);
    } else {
      EXPECT_EQ(form->PageLEDLabel->Left(), right(form->Bevel5) + 5);
      EXPECT_EQ(form->PageENCLabel->Left(), 600);
      EXPECT_EQ(form->PageVMEffectLabel->Left(), 650);
    }
  }
  // No strip without Bevel2.
  form->Bevel2->SetVisible(false);
  // An arbitrary position that the layout would not leave in place if it ran.
  form->PageEffectLabel->SetLeft(333);
  form->ApplyMainWindowTexts();
  EXPECT_EQ(form->PageEffectLabel->Left(), 333);
}

// The switches' labels take their texts, and the colour of their feature's
// state: selected while on.
TEST_F(TextsFixture, SwitchLabelsShowTheirTextsAndStates) {
  LoadLanguage(L"one",
               L"[EQ]\nLabelEQEnable=EQ on\nLableEQ3DEnable=3D on\n[3D]\nLabel3DEnable=3D page on\nLabel3DFBM=Bass\n"
               L"[Mic]\nLabelMicMonitor=Monitor\nLabelMicBoost=Boost\nLabelMicMute=Mute\n"
               L"[Virtual7ch1]\nLabel7ch1Enable=Virtual 7.1 on\n"
               L"LabelVirtualCounterclockwise=Turn right\nLabelVirtualNarrow=Narrow\n"
               L"LabelVirtualClockwise=Turn left\nLabelVirtualEnlarge=Wider\n");
  struct Case {
    const char* what;
    ui::TLabel* TAudioMainForm::*label;
    // The flag that should drive the label's colour. The two 3D switches share one flag but have
    // separate keys and texts.
    int TAudioMainForm::*state;
    const wchar_t* text;
  } const cases[] = {
      {"EQ switch", &TAudioMainForm::EQEQENLabel, &TAudioMainForm::m_bEQEnable, L"EQ on"},
      {"3D switch, equalizer page", &TAudioMainForm::EQ3DENLabel, &TAudioMainForm::m_b3DEnable, L"3D on"},
      {"3D switch, 3D page", &TAudioMainForm::D33DENLabel, &TAudioMainForm::m_b3DEnable, L"3D page on"},
      {"monitor", &TAudioMainForm::MicMonitorLabel, &TAudioMainForm::m_bMicMonitor, L"Monitor"},
      {"virtual 7.1 switch", &TAudioMainForm::VirtualENLabel, &TAudioMainForm::m_b7ch1Enable, L"Virtual 7.1 on"},
      {"counter-clockwise", &TAudioMainForm::VirtualCounterclockwiseLabel, &TAudioMainForm::m_bCounterclockwise,
       L"Turn right"},
      {"clockwise", &TAudioMainForm::VirtualClockwiseLabel, &TAudioMainForm::m_bClockwise, L"Turn left"},
      {"narrowing", &TAudioMainForm::VirtualNarrowLabel, &TAudioMainForm::m_bNarrow, L"Narrow"},
      {"enlarging", &TAudioMainForm::VirtualEnlargeLabel, &TAudioMainForm::m_bEnlarge, L"Wider"},
      {"mic boost", &TAudioMainForm::MicBoostLabel, &TAudioMainForm::m_bMicBoost, L"Boost"},
      {"mic mute", &TAudioMainForm::MicMuteLabel, &TAudioMainForm::m_bMicMute, L"Mute"},
      {"3D bass (FBM)", &TAudioMainForm::D3FBMLabel, &TAudioMainForm::m_bFBM, L"Bass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int on : {1, 0}) {
      // All eleven flags first get the opposite value, and only then is the tested one set. A
      // label coloured by some other feature's flag therefore shows the wrong colour in both
      // passes.
      form->m_bEQEnable = form->m_b3DEnable = form->m_bMicMonitor = form->m_b7ch1Enable = 1 - on;
      form->m_bCounterclockwise = form->m_bClockwise = form->m_bNarrow = form->m_bEnlarge = 1 - on;
      form->m_bMicBoost = form->m_bMicMute = form->m_bFBM = 1 - on;
      form.get()->*c.state = on;
      (form.get()->*c.label)->SetCaption(L"old");
      // The caption was just set to "old", so the text has to be written again on every call, not
      // only after a load.
      form->ApplyMainWindowTexts();
      EXPECT_EQ((form.get()->*c.label)->Caption(), c.text);
      EXPECT_EQ((form.get()->*c.label)->Font().Color(), on ? kDown : kUp) << "on " << on;
    }
  }
}

// Each label shows the text of its own key (every key given a text of its
// own: its name), whatever its state.
TEST_F(TextsFixture, EachLabelShowsItsOwnKeysText) {
  using F = TAudioMainForm;
  // With each key serving as its own text, two labels with swapped keys both fail, and the message
  // names the key.
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    ui::TLabel* F::*label;
  } const cases[] = {
      {L"Main", L"LabelMenu1", &F::Menu1Label},
      {L"Main", L"LabelMenu2", &F::Menu2Label},
      {L"Main", L"LabelMenu3", &F::Menu3Label},
      {L"Main", L"LabelPageEQ", &F::PageEQLabel},
      {L"Main", L"LabelPage3D", &F::Page3DLabel},
      {L"Main", L"LabelPageEffect", &F::PageEffectLabel},
      {L"Main", L"LabelPageMic", &F::PageMicLabel},
      {L"Main", L"LabelPageVirtual7ch1", &F::PageVirtual7p1Label},
      {L"Main", L"LabelPageLED", &F::PageLEDLabel},
      {L"Main", L"LabelPageENC", &F::PageENCLabel},
      {L"Main", L"LabelPageVMEffect", &F::PageVMEffectLabel},
      {L"Main", L"LabelPageLEDGPIO", &F::LabelPageLEDGPIO},
      {L"Main", L"LabelSync", &F::SyncLabel},
      {L"Main", L"LabelSetting", &F::SettingLabel},
      {L"Main", L"LabelFeatures", &F::FeaturesLabel},
      {L"Main", L"LabelCompanyName", &F::CompanyNameLabel},
      {L"Main", L"DeviceInLabel", &F::DeviceInLabel},
      {L"Main", L"DeviceOutLabel", &F::DeviceOutLabel},
      {L"EQ", L"LabelEQEnable", &F::EQEQENLabel},
      {L"EQ", L"LableEQ3DEnable", &F::EQ3DENLabel},
      {L"EQ", L"LabelEQReset", &F::EQResetLabel},
      {L"EQ", L"LabelEQS1", &F::EQS1Label},
      {L"EQ", L"LabelEQS2", &F::EQS2Label},
      {L"EQ", L"LabelEQS3", &F::EQS3Label},
      {L"EQ", L"LabelEQS4", &F::EQS4Label},
      {L"EQ", L"LabelEQ60Hz", &F::EQ60HzLabel},
      {L"EQ", L"LabelEQ300Hz", &F::EQ300HzLabel},
      {L"EQ", L"LabelEQ1200Hz", &F::EQ1200HzLabel},
      {L"EQ", L"LabelEQ3600Hz", &F::EQ3600HzLabel},
      {L"EQ", L"LabelEQ12000Hz", &F::EQ12000HzLabel},
      {L"3D", L"Label3DEnable", &F::D33DENLabel},
      {L"3D", L"Label3DFBM", &F::D3FBMLabel},
      {L"3D", L"Label3DReset", &F::D3ResetLabel},
      {L"3D", L"Label3DLeftChannel", &F::D3LChannelLabel},
      {L"3D", L"Label3DRightChannel", &F::D3RChannelLabel},
      {L"3D", L"Label3DConnection", &F::D3ConnectLabel},
      {L"Effect", L"LabelEffectNothing", &F::EffectNonLabel},
      {L"Effect", L"LabelEffectTheater", &F::EffectTheaterLabel},
      {L"Effect", L"LabelEffectBathroom", &F::EffectBathroomLabel},
      {L"Effect", L"LabelEffectLivingroom", &F::EffectLivingroomLabel},
      {L"Effect", L"LabelEffectStoneGallery", &F::EffectStoneGalleryLabel},
      {L"Mic", L"LabelMicBoost", &F::MicBoostLabel},
      {L"Mic", L"LabelMicMute", &F::MicMuteLabel},
      {L"Mic", L"LabelMicGain", &F::MicGainLabel},
      {L"Mic", L"LabelMicMonitor", &F::MicMonitorLabel},
      {L"Virtual7ch1", L"Label7ch1Enable", &F::VirtualENLabel},
      {L"Virtual7ch1", L"LabelVirtualClockwise", &F::VirtualClockwiseLabel},
      {L"Virtual7ch1", L"LabelVirtualCounterclockwise", &F::VirtualCounterclockwiseLabel},
      {L"Virtual7ch1", L"LabelVirtualNarrow", &F::VirtualNarrowLabel},
      {L"Virtual7ch1", L"LabelVirtualEnlarge", &F::VirtualEnlargeLabel},
      {L"Virtual7ch1", L"Label7ch1Reset", &F::VirtualResetLabel},
      {L"LED", L"ColorPulsatingLabel", &F::ColorPulsatingLabel},
      {L"LED", L"ColorBreatheLabel", &F::ColorBreatheLabel},
      {L"LED", L"ColorRainbowLabel", &F::ColorRainbowLabel},
      {L"LED", L"ColorSelectLabel", &F::ColorSelectLabel},
      {L"LED", L"ColorEffectLabel", &F::ColorEffectLabel},
      {L"LED", L"ColorLEDOffLabel", &F::ColorLEDOffLabel},
      {L"LED", L"ColorSingleLabel", &F::ColorSingleLabel},
      {L"LED", L"ColorSlowLabel", &F::ColorSlowLabel},
      {L"LED", L"ColorFastLabel", &F::ColorFastLabel},
      {L"ENC", L"ENCFunctionLabel", &F::ENCFunctionLabel},
      {L"VoiceMagic", L"VMEffectNoneLabel", &F::VMEffectNoneLabel},
      {L"VoiceMagic", L"VMEffect1Label", &F::VMEffect1Label},
      {L"VoiceMagic", L"VMEffect2Label", &F::VMEffect2Label},
      {L"VoiceMagic", L"VMEffect3Label", &F::VMEffect3Label},
      {L"VoiceMagic", L"VMEffect4Label", &F::VMEffect4Label},
      {L"VoiceMagic", L"VMFunctionLabel", &F::VMFunctionLabel},
      {L"LED", L"LEDOffLabel", &F::LEDOffLabel},
      {L"LED", L"LEDSingleLabel", &F::LEDSingleLabel},
      {L"LED", L"LEDBlinkLabel", &F::LEDBlinkLabel},
      {L"LED", L"LEDBreatheLabel", &F::LEDBreatheLabel},
      {L"LED", L"LEDMultiBreatheLabel", &F::LEDMultiBreatheLabel},
      {L"LED", L"LEDRainbowLabel", &F::LEDRainbowLabel},
      {L"LED", L"LEDRingLabel", &F::LEDRingLabel},
      {L"LED", L"LEDEffectSetDefaultLabel", &F::LEDEffectSetDefaultLabel},
      {L"LED", L"LEDEffectSaveLabel", &F::LEDEffectSaveLabel},
      {L"LED", L"LEDSAEffectSaveLabel", &F::LEDSAEffectSaveLabel},
      {L"LED", L"LEDSlowLabel", &F::LEDSlowLabel},
      {L"LED", L"LEDFastLabel", &F::LEDFastLabel},
      {L"LED", L"LEDCurrentLabel", &F::LEDCurrentLabel},
      {L"LED", L"LEDStartLabel", &F::LEDStartLabel},
  };
  // Each section once, its keys together.
  std::vector<std::pair<std::wstring, std::wstring>> sections;
  // The [LED] rows stand in two groups with other sections between them, so the keys are gathered
  // per section to write each header once.
  for (const Case& c : cases) {
    auto at = std::find_if(sections.begin(), sections.end(), [&c](const auto& s) { return s.first == c.section; });
    // insert may move the vector's storage, so the iterator it returns replaces the old one before
    // the keys are appended.
    if (at == sections.end()) at = sections.insert(sections.end(), {c.section, L""});
    at->second += std::wstring(c.key) + L"=" + c.key + L"\n";
  }
  std::wstring body;
  for (const auto& [section, keys] : sections) body += L"[" + section + L"]\n" + keys;
  LoadLanguage(L"one", body);
  form->m_nEQPreset = 0;  // the preset label keeps its own text
  form->ApplyMainWindowTexts();
  for (const Case& c : cases) {
    EXPECT_EQ(std::wstring(c.key), (form.get()->*c.label)->Caption()) << testsupport::Narrow(c.key);
    // Having its key in the file is enough to show a label; no feature is switched on here.
    EXPECT_TRUE((form.get()->*c.label)->Visible()) << testsupport::Narrow(c.key);
  }
}
