// The main frame's two-look pictures (the close and minimise pictures, the
// three menu pictures, the page tabs) on a page switch: each shows or hides by
// its own Up record, whatever its Down record names, so a skin that gives
// only one of the two looks keeps or loses the picture on every page alike.
// The pages' two-state buttons show by the record of their state instead.
// The frame's texts show on the page their language record names, and the
// lighting page's two effect buttons on that page alone.
#include <cwchar>

#include "panel/device/routes/NotifyRoute.h"
#include "tests/panel/main/MainWindowFixture.h"

namespace mainwindow_test {
namespace {

struct FramePicture {
  const char* what;
  ui::TImage* TAudioMainForm::*image;
  int upRecord;  // the Down record follows it
};

// Skin records of the frame pictures' Up looks.
const FramePicture kFramePictures[] = {
    {"close", &TAudioMainForm::CloseImage, 1},
    {"minimise", &TAudioMainForm::MinimizeImage, 3},
    {"menu 1", &TAudioMainForm::Menu1Image, 6},
    {"menu 2", &TAudioMainForm::Menu2Image, 8},
    {"menu 3 (About)", &TAudioMainForm::Menu3Image, 10},
    {"equalizer tab", &TAudioMainForm::PageEQImage, 173},
    {"effect tab", &TAudioMainForm::PageEffectImage, 175},
    {"microphone tab", &TAudioMainForm::PageMicImage, 177},
    {"virtual 7.1 tab", &TAudioMainForm::PageVirtual7p1Image, 179},
    {"LED tab", &TAudioMainForm::PageLEDImage, 181},
    {"noise cancellation tab", &TAudioMainForm::PageENCImage, 183},
    {"voice effect tab", &TAudioMainForm::PageVMEffectImage, 185},
    {"LED GPIO tab", &TAudioMainForm::PageLEDGPIOImage, 419},
};

using FramePicturesTest = MainWindowTest;

TEST_F(FramePicturesTest, EachShowsByItsUpRecordAlone) {
  for (const FramePicture& p : kFramePictures) {
    SkinImageRecord& up = form->m_ImageRecords[p.upRecord];
    SkinImageRecord& down = form->m_ImageRecords[p.upRecord + 1];
    const SkinImageRecord upKept = up, downKept = down;
    // A skin with only the Up look, then one with only the Down look, both on
    // every page.
    for (const bool upOnly : {true, false}) {
      wcscpy(up.FileName, upOnly ? L"FrameUp.png" : L"");
      wcscpy(down.FileName, upOnly ? L"" : L"FrameDown.png");
      up.Page = down.Page = 0;
      for (int page = 1; page <= 8; ++page) {
        (form.get()->*p.image)->SetVisible(!upOnly);
        form->ShowPage(page);
        EXPECT_EQ(upOnly, (form.get()->*p.image)->Visible())
            << p.what << " on page " << page << (upOnly ? ": only its Up look named" : ": only its Down look named");
      }
    }
    up = upKept;
    down = downKept;
  }
}

// The two-state buttons of the pages show by the record of their state: a
// skin that names only one of a button's two looks shows the button in that
// state alone.
TEST_F(FramePicturesTest, EachStateButtonShowsByTheRecordOfItsState) {
  const struct {
    const char* what;
    ui::TImage* TAudioMainForm::*image;
    int upRecord;  // the Down record follows it
    int TAudioMainForm::*state;
    int page;
  } buttons[] = {
      {"equalizer switch", &TAudioMainForm::EQEQENImage, 27, &TAudioMainForm::m_bEQEnable, 1},
      {"microphone boost", &TAudioMainForm::MicBoostImage, 127, &TAudioMainForm::m_bMicBoost, 3},
      {"microphone mute", &TAudioMainForm::MicMuteImage, 129, &TAudioMainForm::m_bMicMute, 3},
      {"microphone monitor", &TAudioMainForm::MicMonitorImage, 139, &TAudioMainForm::m_bMicMonitor, 3},
      {"virtual 7.1 switch", &TAudioMainForm::VirtualEnableImage, 147, &TAudioMainForm::m_b7ch1Enable, 4},
      {"clockwise", &TAudioMainForm::VirtualClockwiseImage, 151, &TAudioMainForm::m_bClockwise, 4},
      {"counter-clockwise", &TAudioMainForm::VirtualCounterclockwiseImage, 153,
       &TAudioMainForm::m_bCounterclockwise, 4},
      {"narrow", &TAudioMainForm::VirtualNarrowImage, 155, &TAudioMainForm::m_bNarrow, 4},
      {"enlarge", &TAudioMainForm::VirtualEnlargeImage, 157, &TAudioMainForm::m_bEnlarge, 4},
  };
  for (const auto& b : buttons) {
    SkinImageRecord& up = form->m_ImageRecords[b.upRecord];
    SkinImageRecord& down = form->m_ImageRecords[b.upRecord + 1];
    const SkinImageRecord upKept = up, downKept = down;
    int& state = form.get()->*b.state;
    const int stateKept = state;
    for (const bool upOnly : {true, false}) {
      wcscpy(up.FileName, upOnly ? L"ButtonUp.png" : L"");
      wcscpy(down.FileName, upOnly ? L"" : L"ButtonDown.png");
      for (const int on : {0, 1}) {
        state = on;
        const bool shown = (on == 1) != upOnly;
        (form.get()->*b.image)->SetVisible(!shown);
        form->ShowPage(b.page);
        EXPECT_EQ(shown, (form.get()->*b.image)->Visible())
            << b.what << (on ? " on" : " off") << (upOnly ? ": only its Up look named" : ": only its Down look named");
      }
    }
    state = stateKept;
    up = upKept;
    down = downKept;
  }
}

// The choices of the pages and the frame's LED button, each on a tab click:
// with a skin that leaves out one of a choice's two looks, the choice shows
// only in the state of the look named (chosen: its Down look).
TEST_F(FramePicturesTest, EachChoiceShowsByTheLookOfItsStateOnATabClick) {
  using F = TAudioMainForm;
  const struct {
    const char* what;
    ui::TImage* (*image)(F&);
    int upRecord;  // the Down record follows it
    void (*choose)(F&, bool chosen);
    ui::TLabel* F::*tab;
    int page;
  } choices[] = {
      {"equalizer preset 2", [](F& f) { return f.EQS2Image; }, 35,
       [](F& f, bool on) { f.m_nEQPreset = on ? 2 : 3; }, &F::PageEQLabel, 1},
      {"equalizer preset 4", [](F& f) { return f.EQS4Image; }, 39,
       [](F& f, bool on) { f.m_nEQPreset = on ? 4 : 1; }, &F::PageEQLabel, 1},
      {"room: none", [](F& f) { return f.FindImageByTag(16); }, 97,
       [](F& f, bool on) { f.m_nCurrentEffect = on ? 1 : 2; }, &F::PageEffectLabel, 2},
      {"room: bathroom", [](F& f) { return f.FindImageByTag(18); }, 105,
       [](F& f, bool on) { f.m_nCurrentEffect = on ? 3 : 1; }, &F::PageEffectLabel, 2},
      {"room: stone gallery", [](F& f) { return f.FindImageByTag(20); }, 101,
       [](F& f, bool on) { f.m_nCurrentEffect = on ? 5 : 4; }, &F::PageEffectLabel, 2},
      {"voice effect switch", [](F& f) { return f.VMFunctionImage; }, 224,
       [](F& f, bool on) { f.m_bVoiceMagicEnable = on ? 1 : 0; }, &F::PageVMEffectLabel, 8},
      {"no voice effect", [](F& f) { return f.VMEffectNoneImage; }, 214,
       [](F& f, bool on) { f.m_nVoiceMagicMode = on ? 0 : 2; }, &F::PageVMEffectLabel, 8},
      {"voice effect 3", [](F& f) { return f.VMEffect3Image; }, 220,
       [](F& f, bool on) { f.m_nVoiceMagicMode = on ? 3 : 0; }, &F::PageVMEffectLabel, 8},
      {"LED button", [](F& f) { return f.LEDImage; }, 13, [](F& f, bool on) { f.m_bLEDOn = on ? 1 : 0; },
       &F::PageMicLabel, 3},
  };
  F& f = *form;
  for (const auto& c : choices) {
    SkinImageRecord& up = f.m_ImageRecords[c.upRecord];
    SkinImageRecord& down = f.m_ImageRecords[c.upRecord + 1];
    const SkinImageRecord upKept = up, downKept = down;
    for (const bool upOnly : {true, false}) {
      (upOnly ? down : up).FileName[0] = L'\0';
      for (const bool chosen : {false, true}) {
        c.choose(f, chosen);
        const bool shown = chosen != upOnly;
        c.image(f)->SetVisible(!shown);
        mouse->Click(*(f.*c.tab));
        ASSERT_EQ(c.page, f.m_nCurrentPage) << c.what;
        EXPECT_EQ(shown, c.image(f)->Visible())
            << c.what << (chosen ? " chosen" : " not chosen") << (upOnly ? ": only its Up look named" : ": only its Down look named");
      }
      up = upKept;
      down = downKept;
    }
  }
}

// The device lamps and the device text as the device goes and comes back:
// with a skin (or language file) that gives only the look of one device
// state, the lamp (or text) shows in that state alone.
TEST_F(FramePicturesTest, TheDeviceLampsAndTextShowByTheDeviceState) {
  // The window hears of the device as the start-up has it do.
  const DeviceNotifications notifications(*form);
  ASSERT_TRUE(notifications.Registered());
  using F = TAudioMainForm;
  const struct {
    const char* what;
    ui::TControl* (*control)(F&);
    wchar_t* (*name)(F&, bool active);  // the picture's file or the text of each state's look
  } looks[] = {
      {"device-in lamp", [](F& f) -> ui::TControl* { return f.DeviceInImage; },
       [](F& f, bool active) { return f.m_ImageRecords[active ? 23 : 22].FileName; }},
      {"device-out lamp", [](F& f) -> ui::TControl* { return f.DeviceOutImage; },
       [](F& f, bool active) { return f.m_ImageRecords[active ? 24 : 25].FileName; }},
      {"device text", [](F& f) -> ui::TControl* { return f.DeviceActiveLabel; },
       [](F& f, bool active) { return f.m_LabelRecords[active ? 11 : 13].Text; }},
  };
  F& f = *form;
  for (const auto& l : looks) {
    for (const bool activeOnly : {true, false}) {
      SCOPED_TRACE(testing::Message() << l.what << (activeOnly ? ": only the active look" : ": only the inactive look"));
      wchar_t* left = l.name(f, !activeOnly);
      const std::wstring kept = left;
      left[0] = L'\0';
      ASSERT_EQ(0, vdev().Unplug());
      ASSERT_NO_FATAL_FAILURE(WaitDeviceActive(0));
      EXPECT_EQ(!activeOnly, l.control(f)->Visible()) << "unplugged";
      ASSERT_EQ(0, vdev().Plug());
      ASSERT_NO_FATAL_FAILURE(WaitDeviceActive(1));
      EXPECT_EQ(activeOnly, l.control(f)->Visible()) << "plugged again";
      wcscpy(left, kept.c_str());
    }
  }
}

// The 3D page's one-look pictures each show on their page by their own skin
// record: a skin that leaves one of them out hides that one alone.
TEST_F(FramePicturesTest, EachThreeDPictureShowsByItsOwnRecord) {
  const struct {
    const char* what;
    ui::TImage* TAudioMainForm::*image;
    int record;
  } pictures[] = {
      {"page background", &TAudioMainForm::Back_3DImage, 66},
      {"reset", &TAudioMainForm::D3ResetImage, 71},
      {"left channel", &TAudioMainForm::D3LChannelImage, 73},
      {"right channel", &TAudioMainForm::D3RChannelImage, 74},
      {"connection", &TAudioMainForm::D3ConnectionImage, 75},
      {"alpha coupling (its independent look)", &TAudioMainForm::D3AlphaImage, 77},
      {"beta coupling (its independent look)", &TAudioMainForm::D3BetaImage, 80},
      {"button line 1", &TAudioMainForm::D3ButtonLineImage1, 82},
      {"button line 2", &TAudioMainForm::D3ButtonLineImage2, 83},
      {"left alpha graduation", &TAudioMainForm::D3LAlphaGraduationImage, 84},
      {"left beta graduation", &TAudioMainForm::D3LBetaGraduationImage, 85},
      {"right alpha graduation", &TAudioMainForm::D3RAlphaGraduationImage, 86},
      {"right beta graduation", &TAudioMainForm::D3RBetaGraduationImage, 87},
      {"left alpha bar", &TAudioMainForm::D3LAlphaBarImage, 88},
      {"left beta bar", &TAudioMainForm::D3LBetaBarImage, 89},
      {"right alpha bar", &TAudioMainForm::D3RAlphaBarImage, 90},
      {"right beta bar", &TAudioMainForm::D3RBetaBarImage, 91},
      {"left alpha thumb", &TAudioMainForm::D3LAlphaSliderImage, 92},
      {"left beta thumb", &TAudioMainForm::D3LBetaSliderImage, 93},
      {"right alpha thumb", &TAudioMainForm::D3RAlphaSliderImage, 94},
      {"right beta thumb", &TAudioMainForm::D3RBetaSliderImage, 95},
  };
  form->m_nCurrentPage = 5;
  for (const auto& left : pictures) {
    SkinImageRecord& record = form->m_ImageRecords[left.record];
    const SkinImageRecord kept = record;
    record.FileName[0] = L'\0';
    form->ShowPage(5);
    for (const auto& p : pictures) {
      EXPECT_EQ(&p != &left, (form.get()->*p.image)->Visible())
          << p.what << ", with the skin's " << left.what << " left out";
    }
    record = kept;
  }
}

// The main frame's text labels and their language records, and page texts
// whose record alone decides where they show.
const struct {
  const char* what;
  ui::TLabel* TAudioMainForm::*label;
  int record;
  bool alikeOnEveryPage = false;  // shown on every page or none: only a record page of 0 shows it
} kFrameLabels[] = {
    {"menu 1", &TAudioMainForm::Menu1Label, 0},
    {"menu 2", &TAudioMainForm::Menu2Label, 1},
    {"menu 3 (About)", &TAudioMainForm::Menu3Label, 2},
    {"sync", &TAudioMainForm::SyncLabel, 14},
    {"setting", &TAudioMainForm::SettingLabel, 15},
    {"SX", &TAudioMainForm::SXLabel, 16},
    {"features", &TAudioMainForm::FeaturesLabel, 17},
    {"company name", &TAudioMainForm::CompanyNameLabel, 18},
    {"device in", &TAudioMainForm::DeviceInLabel, 19},
    {"device out", &TAudioMainForm::DeviceOutLabel, 20},
    {"the equalizer page's 3D switch", &TAudioMainForm::EQ3DENLabel, 22},
    {"lighting tab", &TAudioMainForm::PageLEDLabel, 8, true},
    {"equalizer tab", &TAudioMainForm::PageEQLabel, 3},
    {"3D tab", &TAudioMainForm::Page3DLabel, 4},
    {"effect tab", &TAudioMainForm::PageEffectLabel, 5},
    {"microphone tab", &TAudioMainForm::PageMicLabel, 6},
    {"virtual 7.1 tab", &TAudioMainForm::PageVirtual7p1Label, 7},
    {"noise cancellation tab", &TAudioMainForm::PageENCLabel, 9},
    {"voice effect tab", &TAudioMainForm::PageVMEffectLabel, 10},
    {"LED GPIO tab", &TAudioMainForm::LabelPageLEDGPIO, 118},
};

// A language file may give a frame text a page of its own (the record's last
// field): it shows there only (the lighting tab's text then nowhere); with
// page 0 on every page; with no text on none.
TEST_F(FramePicturesTest, EachFrameTextShowsOnThePageItsRecordNames) {
  for (const auto& l : kFrameLabels) {
    SkinLabelRecord& record = form->m_LabelRecords[l.record];
    const SkinLabelRecord kept = record;
    const struct {
      const wchar_t* text;
      int page;
    } looks[] = {{L"Text", 3}, {L"Text", 0}, {L"", 0}};
    for (const auto& look : looks) {
      wcscpy(record.Text, look.text);
      record.Page = look.page;
      for (int page = 1; page <= 8; ++page) {
        (form.get()->*l.label)->SetVisible(page % 2 == 0);
        form->ShowPage(page);
        const bool onItsPage = look.page == 0 || (!l.alikeOnEveryPage && look.page == page);
        EXPECT_EQ(look.text[0] != L'\0' && onItsPage, (form.get()->*l.label)->Visible())
            << l.what << " on page " << page << ", its record's page " << look.page
            << (look.text[0] ? "" : ", no text");
      }
    }
    record = kept;
  }
}

// The lighting page's save and set-default pictures (LED page mode 4) are
// passed their Down record with the lighting page there and page 0
// elsewhere: a Down record naming page 1 or 6 shows them on the lighting page
// in that mode only, one naming page 0 on every page.
TEST_F(FramePicturesTest, TheLightingEffectButtonsShowOnTheLightingPageInEffectModeOnly) {
  const struct {
    const char* what;
    ui::TImage* TAudioMainForm::*image;
    int downRecord;
  } buttons[] = {
      {"LED effect save", &TAudioMainForm::LEDEffectSaveImage, 268},
      {"LED effect set default", &TAudioMainForm::LEDEffectSetDefaultImage, 267},
  };
  for (const auto& b : buttons) {
    SkinImageRecord& down = form->m_ImageRecords[b.downRecord];
    const SkinImageRecord kept = down;
    wcscpy(down.FileName, L"EffectDown.png");
    for (const int recordPage : {0, 1, 6}) {
      down.Page = recordPage;
      for (const int mode : {4, 3}) {
        form->m_iLEDPageMode = mode;
        for (int page = 1; page <= 8; ++page) {
          (form.get()->*b.image)->SetVisible(recordPage != 0);
          form->ShowPage(page);
          const bool effectPage = page == 6 && mode == 4;
          EXPECT_EQ(recordPage == 0 || (effectPage && recordPage == page), (form.get()->*b.image)->Visible())
              << b.what << " on page " << page << " in LED page mode " << mode << ", its Down record's page "
              << recordPage;
        }
      }
    }
    down = kept;
  }
}

}  // namespace
}  // namespace mainwindow_test
