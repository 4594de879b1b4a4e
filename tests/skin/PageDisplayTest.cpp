// Page display: which controls a page shows, the speaker pictures on their
// circle, the noise cancellation and voice effect pages' pictures, and the
// repaint after a skin or language switch from the tray menu.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cwchar>
#include <memory>
#include <string>

#include "LangTestSupport.h"
#include "SkinTestSupport.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;
using F = TAudioMainForm;

// Sets just the file name and the page, so every other field keeps what the new form holds. The
// name must fit the record's array, because wcscpy does not check the length.
void SetImage(F& form, int slot, const wchar_t* file, int page) {
  SkinImageRecord& r = form.m_ImageRecords[slot];
  wcscpy(r.FileName, file);
  r.Page = page;
}

// Label counterpart of SetImage: a label's text plays the part that the file name plays for a
// picture. The colours are left alone, and the text must fit the array here too.
void SetLabel(F& form, int entry, const wchar_t* text, int page) {
  SkinLabelRecord& r = form.m_LabelRecords[entry];
  wcscpy(r.Text, text);
  r.Page = page;
}

// ---- Which controls a page shows ----

class ShowPageTest : public testing::Test {
 protected:
  // Also called by hand in StatesAndSpecialControls. The assignment replaces the form and destroys
  // the one before it, but m_folder stays the same, so a file written by an earlier case is still
  // there for the next one.
  void SetUp() override {
    m_form = skintest::NewForm(m_folder.Path());
    F& f = *m_form;
    SetImage(f, 0, L"back.bmp", 0);    // MainFormImage: main frame
    SetImage(f, 173, L"tab.bmp", 0);   // PageEQUpImage
    SetImage(f, 26, L"eq.bmp", 1);     // Back_EQImage
    SetImage(f, 47, L"bar60.bmp", 1);  // EQ60HzBarImage
    // The record is a lower bar of the equalizer but carries page 0, so the table below expects it
    // on all eight pages, unlike the 60 Hz bar with page 1.
    SetImage(f, 61, L"low12k.bmp", 0); // EQ12000HzBarDownImage: a lower bar, on every page
    SetImage(f, 107, L"line.bmp", 2);  // EffectButtonLineImage1
    SetImage(f, 126, L"mic.bmp", 3);   // Back_MicImage
    SetImage(f, 146, L"v71.bmp", 4);   // Back_Virtual7p1Image
    SetImage(f, 211, L"enc.bmp", 7);   // ENCBarImage
    SetImage(f, 215, L"vm.bmp", 8);    // VMEffectNoneDownImage: effect none is chosen
    // The literal text "(null)" has to count as no picture, just like the empty name in the next
    // record. Both carry page 0, so the name alone must keep them hidden.
    SetImage(f, 12, L"(null)", 0);     // LogoImage: no picture
    SetImage(f, 10, L"", 0);           // Menu3ImageUp: no picture
    SetLabel(f, 3, L"EQ", 0);          // LabelPageEQ
    SetLabel(f, 23, L"Reset", 1);      // LabelEQReset
    SetLabel(f, 46, L"Gain", 3);       // LabelMicGain
    SetLabel(f, 35, L"3D reset", 5);   // Label3DReset
    SetLabel(f, 79, L"Voice", 8);      // VMFunctionLabel
    SetLabel(f, 15, L"(null)", 0);     // LabelSetting: no text
  }

  TempFolder m_folder{L"showpage"};
  std::unique_ptr<F> m_form;
};

// Checks the general rule for 18 controls on eight pages: a control is visible when its record
// names something and the record's page is 0 or the page passed to ShowPage.
TEST_F(ShowPageTest, PageZeroAndTheGivenPageShowTheOthersHide) {
  struct Control {
    const char* what;
    std::function<ui::TControl*(F&)> control;
    int recordPage;  // -1: its record names nothing, hidden on every page
  };
  // Turns a member pointer into a function of the form, so the table names a control without being
  // tied to one window. The stated return type lets pictures and labels share the same column as
  // plain controls.
  auto image = [](ui::TImage* F::*m) { return [m](F& f) -> ui::TControl* { return f.*m; }; };
  auto label = [](ui::TLabel* F::*m) { return [m](F& f) -> ui::TControl* { return f.*m; }; };
  const Control controls[] = {
      {"background", image(&F::MainFormImage), 0},
      {"EQ tab", image(&F::PageEQImage), 0},
      {"EQ page background", image(&F::Back_EQImage), 1},
      {"60 Hz bar", image(&F::EQ60HzBarImage), 1},
      {"12 kHz lower bar", image(&F::EQ12000HzBarDownImage), 0},
      {"effect button line", image(&F::EffectButtonLineImage1), 2},
      {"mic page background", image(&F::Back_MicImage), 3},
      {"virtual 7.1 background", image(&F::Back_Virtual7p1Image), 4},
      {"ENC bar", image(&F::ENCBarImage), 7},
      {"voice effect none", image(&F::VMEffectNoneImage), 8},
      {"logo named \"(null)\"", image(&F::LogoImage), -1},
      {"menu 3 without picture", image(&F::Menu3Image), -1},
      {"EQ tab label", label(&F::PageEQLabel), 0},
      {"EQ reset label", label(&F::EQResetLabel), 1},
      {"mic gain label", label(&F::MicGainLabel), 3},
      {"3D reset label", label(&F::D3ResetLabel), 5},
      {"voice switch label", label(&F::VMFunctionLabel), 8},
      {"setting label \"(null)\"", label(&F::SettingLabel), -1},
  };
  // The value -1 matches neither 0 nor a page from 1 to 8, so those rows are expected hidden in
  // every round. The EQ reset label, with page 1, is expected in round 1 and hidden in rounds 2 to
  // 8.
  for (int page = 1; page <= 8; ++page) {
    // Start from the opposite of what is expected, so that each control is set.
    for (const Control& c : controls) {
      c.control(*m_form)->SetVisible(!(c.recordPage == 0 || c.recordPage == page));
    }
    EXPECT_EQ(0, m_form->ShowPage(page));
    for (const Control& c : controls) {
      const bool expected = c.recordPage == 0 || c.recordPage == page;
      EXPECT_EQ(expected, c.control(*m_form)->Visible()) << "page " << page << ": " << c.what;
    }
  }
}

// Covers controls for which a page number is not enough: a switch state, a configuration entry or
// the LED page mode also decides. Each case prepares a fresh form, shows one page and looks at the
// visibility of the controls it names.
TEST_F(ShowPageTest, StatesAndSpecialControls) {
  // The path is joined without a separator, so Path() must end with one. The arrange functions
  // capture this string and bee by reference; both outlive the table.
  const std::wstring config = m_folder.Path() + L"AudioConfig.cfg";
  const std::string bee = "[Version]\r\nBee=1\r\n";
  struct Case {
    const char* what;
    // Runs after SetUp and before ShowPage. Where hiding is expected it often makes the control
    // visible first, so that a ShowPage which leaves the control untouched fails the case.
    std::function<void(F&)> arrange;
    int page;
    std::function<bool(F&)> visible;
    bool expected;
  };
  // Two-state controls are tested by filling one record of the pair. With slot 28 named, EQ on
  // picks it and the switch shows; EQ off picks the empty partner and it hides. The effect picture
  // differs: with effect 0 ShowPage must leave it alone, so it stays visible on page 1 although
  // its record says page 2.
  const Case cases[] = {
      {"EQ switch shows by its Down record while EQ is on",
       [](F& f) { SetImage(f, 28, L"on.bmp", 1); f.m_bEQEnable = 1; }, 1,
       [](F& f) { return f.EQEQENImage->Visible(); }, true},
      {"EQ switch hides when off and its Up record is empty",
       [](F& f) { SetImage(f, 28, L"on.bmp", 1); f.m_bEQEnable = 0; }, 1,
       [](F& f) { return f.EQEQENImage->Visible(); }, false},
      {"device picture: active record while active",
       [](F& f) { SetImage(f, 23, L"in.bmp", 0); f.m_bDeviceActive = 1; }, 3,
       [](F& f) { return f.DeviceInImage->Visible(); }, true},
      {"device picture: inactive record while inactive",
       [](F& f) { SetImage(f, 23, L"in.bmp", 0); f.m_bDeviceActive = 0; }, 3,
       [](F& f) { return f.DeviceInImage->Visible(); }, false},
      {"microphone monitor shows by its Down record while the monitor is on, the mute off",
       [](F& f) { SetImage(f, 140, L"on.bmp", 3); f.m_bMicMonitor = 1; f.m_bMicMute = 0; }, 3,
       [](F& f) { return f.MicMonitorImage->Visible(); }, true},
      {"microphone monitor hides by its empty Up record while the monitor is off, the mute on",
       [](F& f) { SetImage(f, 140, L"on.bmp", 3); f.m_bMicMonitor = 0; f.m_bMicMute = 1; f.MicMonitorImage->SetVisible(true); }, 3,
       [](F& f) { return f.MicMonitorImage->Visible(); }, false},
      {"without an effect the effect picture keeps its visibility",
       [](F& f) { SetImage(f, 111, L"pic.bmp", 2); f.m_nCurrentEffect = 0; f.EffectPicImage->SetVisible(true); }, 1,
       [](F& f) { return f.EffectPicImage->Visible(); }, true},
      {"3D pictures stay off the other pages",
       [](F& f) { SetImage(f, 71, L"reset.bmp", 5); f.D3ResetImage->SetVisible(true); }, 1,
       [](F& f) { return f.D3ResetImage->Visible(); }, false},
      {"3D pictures show on the 3D page",
       [](F& f) { SetImage(f, 71, L"reset.bmp", 5); f.D3ResetImage->SetVisible(true); }, 5,
       [](F& f) { return f.D3ResetImage->Visible(); }, true},
      {"the 3D page's 3D switch shows by its Down record while 3D is on",
       [](F& f) { SetImage(f, 68, L"on.bmp", 5); f.m_b3DEnable = 1; }, 5,
       [](F& f) { return f.D33DENImage->Visible(); }, true},
      {"the 3D page's 3D switch hides by its empty Up record while 3D is off",
       [](F& f) { SetImage(f, 68, L"on.bmp", 5); f.m_b3DEnable = 0; f.D33DENImage->SetVisible(true); }, 5,
       [](F& f) { return f.D33DENImage->Visible(); }, false},
      {"the LED tab label does not follow the page",
       [](F& f) { SetLabel(f, 8, L"LED", 6); }, 6,
       [](F& f) { return f.PageLEDLabel->Visible(); }, false},
      {"test-sound box hidden on page 4 without Bee",
       [&](F& f) { DeleteFileW(config.c_str()); f.BeeCheckBox->SetVisible(true); }, 4,
       [](F& f) { return f.BeeCheckBox->Visible(); }, false},
      {"test-sound box shown on page 4 with Bee = 1",
       [&](F&) { WriteFile(config, bee); }, 4,
       [](F& f) { return f.BeeCheckBox->Visible(); }, true},
      {"test-sound box hidden on other pages with Bee = 1",
       [&](F& f) { WriteFile(config, bee); f.BeeCheckBox->SetVisible(true); }, 3,
       [](F& f) { return f.BeeCheckBox->Visible(); }, false},
      {"colour shapes show on the colour page",
       [](F& f) { f.m_iLEDPageMode = 1; }, 6,
       [](F& f) { return f.Color01Shape->Visible() && f.ColorSingleShape->Visible(); }, true},
      {"colour shapes hide with the ring-LED window",
       [](F& f) { f.m_iLEDPageMode = 3; f.Color01Shape->SetVisible(true); }, 6,
       [](F& f) { return f.Color01Shape->Visible(); }, false},
      {"colour page pictures hide with the LED window",
       [](F& f) { SetImage(f, 261, L"bar.bmp", 6); f.m_iLEDPageMode = 2; }, 6,
       [](F& f) { return f.LEDBarImage->Visible(); }, false},
      {"LED effect page: the speed bar shows on the lighting page for an effect with a speed",
       [](F& f) { SetImage(f, 261, L"bar.bmp", 6); f.m_iLEDPageMode = 4; f.m_nCurrentPage = 6; f.m_nLEDEffect = 5; }, 6,
       [](F& f) { return f.LEDBarImage->Visible(); }, true},
      {"ENC switch shows by its Up record",
       [](F& f) { SetImage(f, 210, L"on.bmp", 7); f.m_bENCEnable = 1; }, 7,
       [](F& f) { return f.ENCFunctionImage->Visible(); }, false},
      {"start-effect save label hidden on the equalizer page",
       [](F& f) { SetLabel(f, 110, L"Save start effect", 6); f.LEDSAEffectSaveLabel->SetVisible(true); }, 1,
       [](F& f) { return f.LEDSAEffectSaveLabel->Visible(); }, false},
      {"start-effect save label hidden on the colour page",
       [](F& f) { SetLabel(f, 110, L"Save start effect", 6); f.m_iLEDPageMode = 1; }, 6,
       [](F& f) { return f.LEDSAEffectSaveLabel->Visible(); }, false},
      {"start-effect save label shown on the lighting page in its own mode",
       [](F& f) { SetLabel(f, 110, L"Save start effect", 6); f.m_iLEDPageMode = 5; }, 6,
       [](F& f) { return f.LEDSAEffectSaveLabel->Visible(); }, true},
  };
  for (const Case& c : cases) {
    // The framework has already called SetUp once for the test; calling it again drops the states
    // and records of the case before. The configuration file survives this, which is why the case
    // without Bee deletes it first.
    SetUp();  // a fresh window for each case
    c.arrange(*m_form);
    // The page is passed as an argument and m_nCurrentPage is left alone, except in the lighting
    // effect case, which sets it to 6 itself.
    m_form->ShowPage(c.page);
    EXPECT_EQ(c.expected, c.visible(*m_form)) << c.what;
  }
}

// ---- Speaker pictures on their circle ----

TEST(PlaceSpeakerImageTest, PositionAndAngleStep) {
  struct Case {
    const char* what;
    int cx, cy;
    float angle;
    double radius;
    int mode;
    int left, top;
    float angleAfter;
  };
  // One degree in radians, pi / 180. The two angles below are pi / 4 and 3 * pi / 4, that is 45
  // and 135 degrees.
  const float degree = 0.0174532925f;
  const float quarter = 0.7853981625f, threeQuarters = 2.3561944875f;
  // At 45 degrees and radius 88 both offsets are 62.23. Left is 622.23, cut to 622; top is 188.77,
  // cut to 188. Cutting the offset before subtracting would give 189, so the fraction must be
  // dropped from the finished sum. Around centre (0, 0) the sum -62.23 becomes -62, where rounding
  // down would give -63.
  const Case cases[] = {
      {"right of the centre", 560, 251, 0.0f, 100.0, 2, 660, 251, 0.0f},
      {"upper right, truncated", 560, 251, quarter, 88.0, 2, 622, 188, quarter},
      {"upper left truncates toward zero, not down", 0, 0, threeQuarters, 88.0, 2, -62, -62,
       threeQuarters},
      {"mode 1 places, then adds one degree", 560, 251, 0.0f, 50.0, 1, 610, 251, degree},
      {"mode 0 places, then subtracts one degree", 560, 251, quarter, 88.0, 0, 622, 188,
       quarter - degree},
      {"other modes leave the angle", 560, 251, quarter, 88.0, 7, 622, 188, quarter},
  };
  for (const Case& c : cases) {
    // A new form per case, so a position left by the case before cannot make a check pass.
    TAudioMainForm form(nullptr);
    form.m_nVirtualCenterX = c.cx;
    form.m_nVirtualCenterY = c.cy;
    // The stored radius 40 differs from each radius in the table, so a placement that used it
    // would land on other coordinates.
    SpeakerPosition pos = {c.angle, 40.0};
    double radius = c.radius;
    // Position and radius go in by pointer. The angle is meant to change in modes 0 and 1, so the
    // checks below also make sure that nothing else behind the pointers does.
    form.PlaceSpeakerImage(form.VirtualLImage, &pos, &radius, c.mode);
    EXPECT_EQ(c.left, form.VirtualLImage->Left()) << c.what;
    EXPECT_EQ(c.top, form.VirtualLImage->Top()) << c.what;
    // The picture stands where the old angle puts it; the step shows up in pos alone. In mode 1 an
    // angle of 0 gives left 610 and top 251, and one degree is stored afterwards.
    EXPECT_FLOAT_EQ(c.angleAfter, pos.fAngle) << c.what;
    EXPECT_EQ(c.radius, radius) << c.what;  // only read
    EXPECT_EQ(40.0, pos.dRadius) << c.what;  // the stored radius is not the one used
  }
}

// ---- Noise cancellation and voice effect pages ----

// Every record names a picture and carries its slot as Left, so a picture's
// Left tells which record it shows.
class FeaturePageTest : public testing::Test {
 protected:
  void SetUp() override {
    m_form = skintest::NewForm(m_folder.Path());
    // Fills all slots rather than just the ones under test, so that a wrong slot shows up as a
    // wrong Left instead of as an unchanged control.
    for (int slot = 0; slot < SKIN_IMAGE_RECORD_COUNT; ++slot) {
      SkinImageRecord& r = m_form->m_ImageRecords[slot];
      wcscpy(r.FileName, L"missing.bmp");  // not loaded: the control keeps its picture
      r.Left = slot;
      // Left is stored together with its flag, which marks the value as given by the skin.
      r.bLeftGiven = 1;
      // Slots 209 to 213 belong to the noise cancellation page, and the voice effect slots from
      // 214 up get page 8. The slots below 209 also get 8, which no test here looks at.
      r.Page = slot >= 209 && slot <= 213 ? 7 : 8;
    }
    // Gives each label entry two colours of its own, so one colour tells both the entry and the
    // state. Entry 74 gets 0x14A for Up and 0x24A for Down; the Up range ends at 0x14F, well clear
    // of the Down range.
    for (int entry = 72; entry <= 79; ++entry) {
      m_form->m_LabelRecords[entry].ColorUp = 0x100 + entry;
      m_form->m_LabelRecords[entry].ColorDown = 0x200 + entry;
    }
  }

  TempFolder m_folder{L"featurepage"};
  std::unique_ptr<F> m_form;
};

// Checks that ShowENC carries the switch, the level and the slider length over to the controls,
// and that the current page affects the visibility of the switch but not its contents.
TEST_F(FeaturePageTest, ENCSwitchLevelAndSlider) {
  struct Case {
    const char* what;
    int enable, level, length, page;
    int pictureRecord;
    ui::TColor labelColour;
    int sliderTop;  // slider top 40
    bool visible;
  };
  // The level runs from 0 to 30, with 30 at the slider top: top = 40 + (30 - level) * length / 30.
  // Level 15 on length 120 gives 40 + 60 = 100. Level 7 on length 100 gives 116.67, cut to 116;
  // cutting 7 * 100 / 30 to 23 first and taking it from 140 would give 117.
  const Case cases[] = {
      {"off, level 30 at the top", 0, 30, 120, 7, 209, 0x100 + 72, 40, true},
      {"on, level 15 half-way", 1, 15, 120, 7, 210, 0x200 + 72, 100, true},
      {"level 0 at the bottom", 1, 0, 120, 7, 210, 0x200 + 72, 160, true},
      {"level 7 of 100 truncates", 0, 7, 100, 7, 209, 0x100 + 72, 116, true},
      {"on another page the switch stays hidden", 1, 15, 120, 1, 210, 0x200 + 72, 100, false},
  };
  for (const Case& c : cases) {
    // One form serves all the cases, so each round sets every input again; nothing may depend on
    // the round before.
    m_form->m_bENCEnable = c.enable;
    m_form->m_nENCValue = c.level;
    m_form->m_nENCSliderTop = 40;
    m_form->m_nENCSliderLength = c.length;
    m_form->m_nCurrentPage = c.page;
    EXPECT_EQ(0, m_form->ShowENC());
    // Holds for the case on page 1 too: the hidden switch still takes over record 210, so it is up
    // to date when its page is shown.
    EXPECT_EQ(c.pictureRecord, m_form->ENCFunctionImage->Left()) << c.what;
    EXPECT_EQ(c.visible, m_form->ENCFunctionImage->Visible()) << c.what;
    EXPECT_EQ(c.labelColour, m_form->ENCFunctionLabel->Font().Color()) << c.what;
    EXPECT_EQ(std::to_wstring(c.level), m_form->ENCValueLabel->Caption()) << c.what;
    EXPECT_EQ(c.sliderTop, m_form->ENCSliderImage->Top()) << c.what;
  }
}

// Goes through both switch states and all five effects. The effect pictures and labels must follow
// the mode alone, so they are expected to be the same with the function off and on.
TEST_F(FeaturePageTest, VoiceEffectChosenEffectDownOthersUp) {
  F& f = *m_form;
  // The index is the value of m_nVoiceMagicMode, with the picture for no effect at 0. The label
  // array below has to keep the same order.
  ui::TImage* const images[5] = {f.VMEffectNoneImage, f.VMEffect1Image, f.VMEffect2Image,
                                 f.VMEffect3Image, f.VMEffect4Image};
  ui::TLabel* const labels[5] = {f.VMEffectNoneLabel, f.VMEffect1Label, f.VMEffect2Label,
                                 f.VMEffect3Label, f.VMEffect4Label};
  for (int enable = 0; enable <= 1; ++enable) {
    for (int mode = 0; mode <= 4; ++mode) {
      f.m_bVoiceMagicEnable = enable;
      f.m_nVoiceMagicMode = mode;
      f.m_nCurrentPage = 8;
      EXPECT_EQ(0, f.ShowVoiceMagic());
      // The function switch has its own pair of records, 224 for off and 225 for on, and label
      // entry 79 for its colour.
      EXPECT_EQ(enable ? 225 : 224, f.VMFunctionImage->Left()) << "enable " << enable;
      EXPECT_EQ(enable ? 0x200 + 79 : 0x100 + 79, f.VMFunctionLabel->Font().Color());
      for (int i = 0; i < 5; ++i) {
        const bool chosen = i == mode;
        // Records come in pairs from 214, Up before Down. Effect 2 therefore uses 218, or 219 when
        // chosen; its label entry is 74 + 2 = 76.
        EXPECT_EQ(214 + 2 * i + (chosen ? 1 : 0), images[i]->Left()) << "mode " << mode << ", effect " << i;
        EXPECT_EQ(chosen ? 0x200 + 74 + i : 0x100 + 74 + i, labels[i]->Font().Color())
            << "mode " << mode << ", effect " << i;
        EXPECT_TRUE(images[i]->Visible());
      }
    }
  }
  // A repaint from another page does not bring the voice effect pictures up there.
  f.m_nCurrentPage = 1;
  // The last round left all five effect pictures visible with mode 4 on page 8, so this call has
  // to hide them actively for the checks below to hold.
  f.ShowVoiceMagic();
  for (ui::TImage* image : images) EXPECT_FALSE(image->Visible());
  EXPECT_FALSE(f.VMFunctionImage->Visible());
}

// ---- Switching from the tray menu ----

// A program folder with two skins of different speaker circles and two
// languages, and an APPDATA of its own.
class MenuSwitchTest : public testing::Test {
 protected:
  // Files and environment come first and the form after them, because building the menus and
  // loading the skin read the folders prepared here. The form ends up with the Small skin and the
  // language en.
  void SetUp() override {
    // Zero-filled, so the saved value is an empty string when the variable does not exist and the
    // call writes nothing.
    wchar_t saved[1024] = {};
    GetEnvironmentVariableW(L"APPDATA", saved, 1024);
    m_savedAppData = saved;
    std::wstring data = m_appData.Path();
    // Removes the trailing separator that Path() ends with.
    data.pop_back();
    SetEnvironmentVariableW(L"APPDATA", data.c_str());

    const std::wstring root = m_program.Path();
    WriteFile(root + L"AudioConfig.cfg",
              "[Skin]\r\nRegionCut=0\r\n[MultiLanguageFolderMap]\r\nen=English\r\nfr=French\r\n");
    struct Skin {
      const wchar_t* folder;
      // The centre's column and row, then the radius of the speaker circle, in the form of the
      // VirtualCenter entry. The radii 220 and 110 make the scale factor exactly 2.
      const char* centre;
    } const skins[] = {{L"Big", "400,300,220"}, {L"Small", "560,251,110"}};
    for (const Skin& s : skins) {
      const std::wstring folder = root + L"Skin\\" + s.folder + L"\\";
      WriteFile(folder + L"p.bmp", skintest::Bitmap(4, 4, 0x336699));
      // Each skin names pictures for the main frame and for pages 1, 4 and 8, so the skin switch
      // test can check that just those of page 4 and the main frame stay up.
      WriteFile(folder + L"SkinSetting.ini",
                skintest::Ini({{"Main", {"MainFormImage=p.bmp"}},
                               {"EQ", {"Back_EQImage=p.bmp"}},
                               {"Virtual7ch1",
                                {"Back_Virtual7p1Image=p.bmp", "VirtualLImage=p.bmp",
                                 std::string("VirtualCenter=") + s.centre}},
                               {"VoiceMagic", {"VMFunctionUpImage=p.bmp"}}}));
    }
    // The folder names are the keys of the map in AudioConfig.cfg. Both languages have the same
    // texts, so the label test depends on visibility and not on wording.
    for (const wchar_t* language : {L"en", L"fr"}) {
      const std::wstring folder = root + L"Language\\" + language + L"\\";
      WriteFile(folder + L"Language.ini",
                "[Main]\r\nLabelPageEQ=EQ\r\n[EQ]\r\nLabelEQReset=Reset\r\n"
                "[Mic]\r\nLabelMicGain=Gain\r\n[3D]\r\nLabel3DReset=Reset 3D\r\n");
    }

    m_form = skintest::NewForm(root);
    wcscpy(m_form->m_tcSkin, L"Small");
    wcscpy(m_form->m_tcLanguage, L"en");
    // The counts are stored by hand from what the builders return; the tests check them before
    // clicking a menu item.
    m_form->m_nSkinCount = m_form->BuildSkinMenu();
    m_form->m_nLanguageCount = m_form->BuildLanguageMenu();
    m_form->LoadSkinSetting(m_form->m_tcSkin);
    m_form->ApplySkin();
  }
  void TearDown() override {
    // The form goes first, while APPDATA still points to the temporary folder. With the order
    // reversed, anything its destruction does there would reach the user's own folder.
    m_form.reset();
    SetEnvironmentVariableW(L"APPDATA", m_savedAppData.c_str());
  }

  testsupport::TempFolder m_program;
  testsupport::TempFolder m_appData;
  std::wstring m_savedAppData;
  std::unique_ptr<F> m_form;
};

// Clicks the other skin in the menu and follows its circle: the speakers must move to the new
// centre and out by 220 / 110, while their stored positions stay as they were.
TEST_F(MenuSwitchTest, SkinSwitchScalesTheSpeakersAndRepaintsThePage) {
  F& f = *m_form;
  ASSERT_EQ(2, f.m_nSkinCount);
  ASSERT_EQ(110, f.m_nVirtualRadius);
  // Each speaker at its own angle, the radii spread round the old circle.
  ui::TImage* const speakers[SPEAKER_COUNT] = {f.VirtualLImage,  f.VirtualRImage,  f.VirtualCImage,
                                               f.VirtualSUBImage, f.VirtualLSImage, f.VirtualRSImage,
                                               f.VirtualLBImage,  f.VirtualRBImage};
  // The angles run from 0.3 to 5.55, within one turn, and the radii from 40 to 92.5, inside the
  // old circle of 110. As no two speakers share a place, a mixed-up index shows.
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    f.m_SpeakerPos[k].fAngle = 0.3f + 0.75f * k;
    f.m_SpeakerPos[k].dRadius = 40.0 + 7.5 * k;
  }
  f.m_nCurrentPage = 4;

  f.SkinMenu->Items(0)->Click();  // "Big": centre (400, 300), radius 220
  ASSERT_STREQ(L"Big", f.m_tcSkin);
  // The default radius has to stay at 110 although the new skin's circle has 220, as it is the
  // base that the stored radii are scaled from.
  ASSERT_EQ(110, f.m_nVirtualDefaultRadius);
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    // Written as the same float expression as above, so it matches the stored angle exactly and
    // the cut to whole pixels cannot differ by a rounding error in the angle.
    const double angle = 0.3f + 0.75f * k;
    const double radius = (40.0 + 7.5 * k) * 2.0;
    // Speaker 0 has angle 0.3 and stored radius 40, so it is drawn at radius 80: left is 400 +
    // 76.43, cut to 476, and top is 300 - 23.64, cut to 276.
    EXPECT_EQ(static_cast<int>(400 + std::cos(angle) * radius), speakers[k]->Left()) << "speaker " << k;
    EXPECT_EQ(static_cast<int>(300 - std::sin(angle) * radius), speakers[k]->Top()) << "speaker " << k;
    // The doubled radius is used for drawing and not written back.
    EXPECT_EQ(40.0 + 7.5 * k, f.m_SpeakerPos[k].dRadius) << "speaker " << k;
    EXPECT_FLOAT_EQ(0.3f + 0.75f * k, f.m_SpeakerPos[k].fAngle) << "speaker " << k;
  }
  // The skin pass showed every named picture; the repaint keeps the current page's.
  EXPECT_TRUE(f.Back_Virtual7p1Image->Visible());
  EXPECT_TRUE(f.MainFormImage->Visible());
  // The new skin names this page 1 picture and the page 8 switch below, so both would be visible
  // if the click ended with the skin pass.
  EXPECT_FALSE(f.Back_EQImage->Visible());
  EXPECT_FALSE(f.VMFunctionImage->Visible());
}

// Checks one label each of pages 1, 3 and 5 after a click in the language menu; all three have a
// text in both languages, so the page alone must decide.
TEST_F(MenuSwitchTest, LanguageSwitchLeavesOnlyTheCurrentPagesLabels) {
  F& f = *m_form;
  ASSERT_EQ(2, f.m_nLanguageCount);
  struct Case {
    int page;
    bool eqReset, micGain, reset3D;
  };
  const Case cases[] = {{1, true, false, false}, {3, false, true, false}, {5, false, false, true}};
  for (const Case& c : cases) {
    f.m_nCurrentPage = c.page;
    // Item 0 is clicked for pages 1 and 5 and item 1 for page 3, so the second and third clicks
    // each choose another language than the click before.
    f.LanguageMenu->Items(c.page == 3 ? 1 : 0)->Click();
    // The tab label belongs to page 0 and has to survive the repaint on each page.
    EXPECT_TRUE(f.PageEQLabel->Visible()) << "page " << c.page;
    EXPECT_EQ(c.eqReset, f.EQResetLabel->Visible()) << "page " << c.page;
    EXPECT_EQ(c.micGain, f.MicGainLabel->Visible()) << "page " << c.page;
    EXPECT_EQ(c.reset3D, f.D3ResetLabel->Visible()) << "page " << c.page;
  }
}

}  // namespace
