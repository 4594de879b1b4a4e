// The language records on the main window: selected and normal colours of the
// page tabs, the texts that other members fill in, the tab strip and the
// tray-menu captions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "panel/main/USBAudioMain.h"
#include "tests/skin/LangTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"

using testsupport::TempFolder;
using langtest::WriteTextFile;

namespace {

constexpr int kUp = 0x111111;
constexpr int kDown = 0x222222;

struct TextsFixture : testing::Test {
  TempFolder program;
  std::unique_ptr<TAudioMainForm> form;

  void SetUp() override {
    form = std::make_unique<TAudioMainForm>(nullptr);
    form->m_strProgramPath = program.Path();
    form->m_AppFolderPath.LanguageFolderName = L"Language";
  }
  // Writes Language\<folder>\Language.ini and loads it into the window.
  void LoadLanguage(const wchar_t* folder, const std::wstring& body) {
    const std::wstring path = program.MakeFolder(std::wstring(L"Language\\") + folder);
    ASSERT_TRUE(WriteTextFile(path + L"Language.ini",
                              L"[GlobalFont]\nColorUp=$111111\nColorDown=$222222\n" + body));
    wcscpy(form->m_tcLanguage, folder);
    form->LoadLanguageIni(form->m_tcLanguage);
  }
};

}  // namespace

// A value that is no number stops the load at its key: the global font
// members after it keep what the earlier language gave them.
TEST_F(TextsFixture, BadGlobalFontValueLeavesTheMembersAfterIt) {
  LoadLanguage(L"one", L"Font=Tahoma\nFontSize=9\n");
  ASSERT_STREQ(L"Tahoma", form->m_tcFontName);
  const std::wstring path = program.MakeFolder(L"Language\\two");
  ASSERT_TRUE(WriteTextFile(path + L"Language.ini",
                            L"[GlobalFont]\nColorUp=$333333\nColorDown=dark\nFont=Arial\nFontSize=12\n"));
  EXPECT_THROW(form->LoadLanguageIni(L"two"), ui::EConvertError);
  EXPECT_EQ(0x333333, form->m_clrFontUp);
  EXPECT_EQ(kDown, form->m_clrFontDown);
  EXPECT_STREQ(L"Tahoma", form->m_tcFontName);
  EXPECT_EQ(9, form->m_nFontSize);
}

namespace {

const wchar_t kTabs[] =
    L"[Main]\nLabelPageEQ=EQ\nLabelPage3D=3D\nLabelPageEffect=Effect\nLabelPageMic=Mic\n"
    L"LabelPageVirtual7ch1=Virtual 7.1\nLabelPageLED=LED\nLabelPageENC=ENC\nLabelPageVMEffect=Voice\n";

}  // namespace

TEST_F(TextsFixture, TheShownPagesTabIsSelected) {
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
  for (int page : {3, 7}) {
    form->m_nCurrentPage = page;
    form->ApplyMainWindowTexts();
    for (const Tab& t : tabs) {
      EXPECT_EQ((form.get()->*t.label)->Font().Color(), t.page == page ? kDown : kUp)
          << "page " << page << ", tab of page " << t.page;
    }
  }
  // The same after a switch to another language.
  std::wstring other = kTabs;
  other.replace(other.find(L"=Mic\n"), 5, L"=Mikrofon\n");
  LoadLanguage(L"two", other);
  form->m_nCurrentPage = 3;
  form->ApplyMainWindowTexts();
  EXPECT_EQ(form->PageMicLabel->Caption(), L"Mikrofon");
  EXPECT_EQ(form->PageMicLabel->Font().Color(), kDown);
  EXPECT_EQ(form->PageEQLabel->Font().Color(), kUp);
}

TEST_F(TextsFixture, MembersFillTheirLabels) {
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
    form->m_nEQPreset = c.preset;
    form->m_bDeviceActive = c.active;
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
  form->ApplyMainWindowTexts();
  EXPECT_EQ(form->EQS4Label->Font().Color(), kDown);
  EXPECT_EQ(form->EQS1Label->Font().Color(), kUp);
}

TEST_F(TextsFixture, TrayMenuCaptions) {
  struct Case {
    const wchar_t* body;
    const wchar_t *language, *skin, *close, *plugin;
  } const cases[] = {
      {L"", L"Language", L"Skin", L"Close", L"Plugin"},
      {L"[Main]\nLabelLanguage=Язык\nLabelPlugin=Плагины\n", L"Язык", L"Skin", L"Close", L"Плагины"},
      {L"[Main]\nLabelSkin=Skins\nLabelClose=Quit\n", L"Language", L"Skins", L"Quit", L"Plugin"},
  };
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
  EXPECT_FALSE(form->Menu1Label->Visible());
}

// The tabs follow each other along their separators; the ENC tab keeps ten
// pixels, the others five. Without Bevel7 the LED tab follows the Virtual 7.1
// tab and the ENC and voice tabs stay where they were.
TEST_F(TextsFixture, TabStrip) {
  LoadLanguage(L"one", kTabs);
  for (bool bevel7 : {true, false}) {
    SCOPED_TRACE(bevel7 ? "Bevel7 shown" : "Bevel7 hidden");
    form->PageEQLabel->SetBounds(40, 70, 30, 16);
    form->PageENCLabel->SetLeft(600);
    form->PageVMEffectLabel->SetLeft(650);
    form->Bevel2->SetVisible(true);
    form->Bevel7->SetVisible(bevel7);
    form->ApplyMainWindowTexts();

    auto right = [](const ui::TControl* c) { return c->Left() + c->Width(); };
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
      EXPECT_EQ(form->PageVMEffectLabel->Left(), right(form->Bevel6) + 5);
      EXPECT_EQ(form->PageLEDLabel->Left(), right(form->Bevel7) + 5);
    } else {
      EXPECT_EQ(form->PageLEDLabel->Left(), right(form->Bevel5) + 5);
      EXPECT_EQ(form->PageENCLabel->Left(), 600);
      EXPECT_EQ(form->PageVMEffectLabel->Left(), 650);
    }
  }
  // No strip without Bevel2.
  form->Bevel2->SetVisible(false);
  form->PageEffectLabel->SetLeft(333);
  form->ApplyMainWindowTexts();
  EXPECT_EQ(form->PageEffectLabel->Left(), 333);
}

// The switches' labels take their texts, and the colour of their feature's
// state: selected while on.
TEST_F(TextsFixture, SwitchLabelsShowTheirTextsAndStates) {
  LoadLanguage(L"one",
               L"[EQ]\nLabelEQEnable=EQ on\nLableEQ3DEnable=3D on\n[3D]\nLabel3DEnable=3D page on\n"
               L"[Mic]\nLabelMicMonitor=Monitor\n[Virtual7ch1]\nLabel7ch1Enable=Virtual 7.1 on\n"
               L"LabelVirtualCounterclockwise=Turn right\nLabelVirtualNarrow=Narrow\n");
  struct Case {
    const char* what;
    ui::TLabel* TAudioMainForm::*label;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int on : {1, 0}) {
      form->m_bEQEnable = form->m_b3DEnable = form->m_bMicMonitor = form->m_b7ch1Enable = 1 - on;
      form->m_bCounterclockwise = form->m_bNarrow = 1 - on;
      form.get()->*c.state = on;
      (form.get()->*c.label)->SetCaption(L"old");
      form->ApplyMainWindowTexts();
      EXPECT_EQ((form.get()->*c.label)->Caption(), c.text);
      EXPECT_EQ((form.get()->*c.label)->Font().Color(), on ? kDown : kUp) << "on " << on;
    }
  }
}
