// The LED effect page driven by mouse messages, checked at the virtual
// device's LED controller: effect pictures, targets, save, set-default, the
// speed slider, the preview shapes with the colour picker, and the refusals.
#include <string>
#include <utility>

#include "panel/lighting/LEDProtocol.h"
#include "tests/panel/lighting/LEDPageFixture.h"
#include "tests/panel/main/MainTestSupport.h"
#include "ui/Menus.h"

namespace lighting_test {
namespace {

constexpr int kLabelWarning = 57, kLabelWarning1 = 58, kLEDEffectSaveOKLabel = 111;

TEST_F(LEDPageTest, EffectPicturesSelectTheirEffect) {
  struct Case {
    ui::TImage* TAudioMainForm::*picture;
    int downRecord;
    const char* trace;
    int shapes;
    bool speedBar;
  } const cases[] = {
      {&TAudioMainForm::LEDMultiBreatheCheckImage, 235, "M6,58", 7, true},
      {&TAudioMainForm::LEDSingleCheckImage, 230, "M2,0", 1, false},
      {&TAudioMainForm::LEDBlinkCheckImage, 232, "M3,163", 1, true},
      {&TAudioMainForm::LEDBreatheCheckImage, 234, "M4,183", 1, true},
      {&TAudioMainForm::LEDRainbowCheckImage, 238, "WA5=40", 7, true},
      {&TAudioMainForm::LEDRingCheckImage, 239, "WAB=51", 11, true},
      {&TAudioMainForm::LEDOffCheckImage, 228, "M1,1", 0, false},
  };
  for (const Case& c : cases) {
    vdev().ClearCallLog();
    mouse->Click(*(form.get()->*c.picture));
    EXPECT_EQ(c.trace, Trace()) << c.trace;
    EXPECT_TRUE(Shows(form.get()->*c.picture, c.downRecord)) << c.trace;
    EXPECT_EQ(c.shapes, VisibleShapes()) << c.trace;
    EXPECT_EQ(c.speedBar, form->LEDBarImage->Visible()) << c.trace;
    EXPECT_EQ(c.speedBar, form->LEDSliderDownImage->Visible()) << c.trace;
    EXPECT_EQ(c.speedBar, form->LEDSlowLabel->Visible()) << c.trace;
    EXPECT_EQ(c.speedBar, form->LEDFastLabel->Visible()) << c.trace;
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(1, form->m_RingLED.m_nCurEffect);

  mouse->Click(*form->LEDMultiBreatheCheckImage);
  // The picture as a user reaches the page: by the LED tab.
  mouse->Click(*form->PageLEDImage);
  ASSERT_EQ(6, form->m_nCurrentPage);
  EXPECT_EQ("", testsupport::DeviceLampsFault(*form));
  CreateDirectoryW((testsupport::ProgramFolder() + L"..\\screenshots").c_str(), nullptr);
  EXPECT_TRUE(form->RenderClient().SaveToPng(testsupport::ProgramFolder() + L"..\\screenshots\\led-page-mode-4-effect-page.png"));
}

TEST_F(LEDPageTest, StartTargetWaitsForTheSave) {
  mouse->Click(*form->LEDStartEffectCheckImage);
  EXPECT_EQ(2, form->m_RingLED.LEDTarget);
  mouse->Click(*form->LEDBlinkCheckImage);
  EXPECT_EQ("", Trace()) << "nothing is sent before the save";
  EXPECT_FALSE(form->LEDBarImage->Visible());
  EXPECT_FALSE(form->LEDSlowLabel->Visible()) << "no speed for the start effect";
  mouse->Click(*form->LEDEffectSaveImage);
  EXPECT_EQ("WFB=02 WF7=01", Trace());
  EXPECT_EQ(2, vdev().LedEeprom(0xFB));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(form->m_LabelRecords[kLEDEffectSaveOKLabel].Text, boxes[0].text);
  EXPECT_EQ(form->m_AppFolderPath.InstallAppTitle, boxes[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_OK), boxes[0].flags);

  vdev().ClearCallLog();
  mouse->Click(*form->LEDCurrentEffectCheckImage);
  EXPECT_EQ("M3,163", Trace()) << "the page's choice becomes the live effect";
  EXPECT_EQ(1, form->m_RingLED.LEDTarget);
}

TEST_F(LEDPageTest, SetDefaultRestoresTheEffectsColourAndSpeed) {
  form->m_RingLED.m_nDefaultBreatheSpeed = 100;
  mouse->Click(*form->LEDBreatheCheckImage);
  form->m_RingLED.m_clrBreathe = 0x123456;
  vdev().ClearCallLog();
  mouse->Click(*form->LEDEffectSetDefaultImage);
  EXPECT_EQ("W2D=FF W2E=14 W2F=00 WA4=64", Trace());
  EXPECT_EQ(0x0056FF, form->m_RingLED.m_clrBreathe);
}

TEST_F(LEDPageTest, RefusedLightingChangesNothing) {
  // Breathe runs, with a colour and speed of its own that a default would change.
  form->m_RingLED.m_nDefaultBreatheSpeed = 100;
  mouse->Click(*form->LEDBreatheCheckImage);
  form->m_RingLED.m_clrBreathe = 0x123456;
  vdev().ClearCallLog();
  form->m_bSupportIndepENCVMRGB = 1;
  form->m_bSupportIndepRGB = 0;
  mouse->Click(*form->LEDMultiBreatheCheckImage);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(form->m_LabelRecords[kLabelWarning1].Text, boxes[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].flags);
  EXPECT_TRUE(Shows(form->LEDMultiBreatheCheckImage, 236)) << "the picture stays unchecked";

  boxes.clear();
  const POINT from = testsupport::MouseDriver::CentreOf(*form->LEDSliderDownImage);
  mouse->Drag(*form->LEDSliderDownImage, {from.x + 80, from.y}, 4);
  mouse->Click(*form->LEDEffectSetDefaultImage);  // lands on the label over the picture
  // A skin without the label's text: the press lands on the picture itself.
  form->LEDEffectSetDefaultLabel->SetVisible(false);
  mouse->Click(*form->LEDEffectSetDefaultImage);
  EXPECT_FALSE(form->m_RingLED.SpeedPending()) << "no speed for the worker";
  EXPECT_EQ("", Trace()) << "no drag, no default";
  EXPECT_EQ(0x123456, form->m_RingLED.m_clrBreathe) << "breathe keeps its colour";
  EXPECT_EQ(from.x - form->LEDSliderDownImage->Width() / 2, form->LEDSliderDownImage->Left());

  form->m_bSupportIndepENCVMRGB = 0;
  form->m_bDeviceActive = 0;
  boxes.clear();
  mouse->Click(*form->LEDBlinkCheckImage);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(form->m_LabelRecords[kLabelWarning].Text, boxes[0].text);
  EXPECT_EQ("", Trace());
}

// The skin puts the fast end on the right: the right end is device speed 21,
// the left end 254. A drag sends at most one command per settling time, with
// the newest speed.
TEST_F(LEDPageTest, SliderDragSendsTheNewestSpeed) {
  ASSERT_EQ(1, form->m_iFastSpeedRightSide);
  mouse->Click(*form->LEDBreatheCheckImage);
  struct Case {
    int dx;
    const char* last;
  } const cases[] = {{+400, "M4,21"}, {-400, "M4,254"}};
  for (const Case& c : cases) {
    vdev().ClearCallLog();
    const POINT from = testsupport::MouseDriver::CentreOf(*form->LEDSliderDownImage);
    const uint32_t start = NowMs();
    mouse->Drag(*form->LEDSliderDownImage, {from.x + c.dx, from.y}, 8);
    const uint32_t dragged = NowMs() - start;
    ASSERT_TRUE(WaitUntil([this] { return !form->m_RingLED.SpeedPending(); })) << c.last;
    const std::vector<LoggedCall> sent = LedCalls();
    ASSERT_GE(sent.size(), 1u) << c.last;
    EXPECT_LE(sent.size(), 2u + dragged / 500) << c.last << ": one per settling time of the drag, one after it";
    EXPECT_EQ(c.last, TraceOf(sent.back(), false));
    EXPECT_GE(form->LEDSliderDownImage->Left(), form->LEDBarImage->Left());
    EXPECT_LE(form->LEDSliderDownImage->Left() + form->LEDSliderDownImage->Width(),
              form->LEDBarImage->Left() + form->LEDBarImage->Width() + 3);
  }
}

TEST_F(LEDPageTest, SavingWithinTheSettlingTimeStoresTheNewSpeed) {
  mouse->Click(*form->LEDBreatheCheckImage);
  const POINT from = testsupport::MouseDriver::CentreOf(*form->LEDSliderDownImage);
  mouse->Drag(*form->LEDSliderDownImage, {from.x + 400, from.y}, 2);
  mouse->Click(*form->LEDEffectSaveImage);
  EXPECT_EQ(21, vdev().LedEeprom(0xA4));
  EXPECT_EQ(21, form->m_RingLED.m_nBreatheSpeed);
  mouse->Click(*form->LEDBlinkCheckImage);
  mouse->Click(*form->LEDBreatheCheckImage);
  EXPECT_EQ(21, form->m_RingLED.m_nCurSpeed) << "choosing breathe again keeps the saved speed";
}

// The knob shows the chosen effect's speed: slider value over the travel,
// from the slow end, which the skin puts on the left or the right.
TEST_F(LEDPageTest, KnobShowsTheEffectsSpeed) {
  CRingLED& led = form->m_RingLED;
  led.m_nBreatheSpeed = 163;  // slider 155
  led.m_nRingSpeed = 21;      // slider 1
  led.m_nBlinkSpeed = 255;    // slider 255
  struct Case {
    const char* what;
    int effect, fastRight;
    int left;
  } const cases[] = {
      {"breathe, fast on the left", 4, 0, 100 + 155},   {"breathe, fast on the right", 4, 1, 100 + 255 - 155},
      {"ring, fast on the left", 8, 0, 100 + 1},        {"ring, fast on the right", 8, 1, 100 + 255 - 1},
      {"blink, fast on the left", 3, 0, 100 + 255},     {"blink, fast on the right", 3, 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->LEDBarImage->SetBounds(100, form->LEDBarImage->Top(), 275, form->LEDBarImage->Height());
    form->LEDSliderDownImage->SetBounds(0, form->LEDSliderDownImage->Top(), 20, form->LEDSliderDownImage->Height());
    form->m_nLEDEffect = c.effect;
    form->m_iFastSpeedRightSide = c.fastRight;
    form->SetLEDSliderPosition();
    EXPECT_EQ(c.left, form->LEDSliderDownImage->Left());
  }
}

// A ring speed still waits for the controller's worker (held on the device,
// ending its command for the speed before) when the device is unplugged and
// plugged again: the arrival takes the effect from the device, and the ring
// speed, set for another effect, never goes out with it. The worker is let go
// once the arrival has returned or has been quiet on the device for a while
// (it then waits for the worker's command to end, as it should, having
// dropped the speed).
TEST_F(LEDPageTest, SpeedWaitingAtAReplugStaysWithItsEffect) {
  struct Case {
    const char* what;
    int fromMemory;  // m_bLEDFromMCU: the arrival reads the LED memory first
  } const cases[] = {{"the effect read at start-up", 0}, {"the effect read at the arrival", 1}};
  CRingLED& led = form->m_RingLED;
  // The window hears of plugs, as the start-up registers it.
  ASSERT_EQ(device::kRouteOk, device::Notify().Register(form->Handle(), form->m_hDevNotify));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->m_bLEDFromMCU = c.fromMemory;
    led.m_nEEPROMCurrentEffect = 5;  // the memory's: rainbow, as the device's start code 5 gives
    form->LEDRingCheckImageClick(form->LEDRingCheckImage);
    ASSERT_EQ(8, led.m_nCurEffect);
    vdev().ClearCallLog();
    const testsupport::ReleaseHeldAtExit releaseAtExit;
    ASSERT_EQ(0, vdev().HoldNext("DLLQX_SetOutputReport"));
    led.EffectSetting_SetSpeed(100);
    ASSERT_TRUE(vdev().WaitHeld()) << "the worker has sent the first speed";
    led.EffectSetting_SetSpeed(200);
    bool pumped = false;
    const testsupport::HeldAct replug = testsupport::ActWhileHeld(
        [&] {
          pumped = vdev().Unplug() == 0 && vdev().PumpDeviceChanges() && vdev().Plug(true) == 0 &&
                   vdev().PumpDeviceChanges(120000);
        },
        5000);
    ASSERT_TRUE(pumped) << "the removal and the arrival reached the window";
    EXPECT_FALSE(replug.returnedWhileHeld) << "the arrival waits for the worker's command to end";
    EXPECT_FALSE(replug.ranOut) << "the hold's safety limit let the worker go";
    ASSERT_TRUE(WaitUntil([&] { return !led.SpeedPending(); }));
    EXPECT_EQ(5, form->m_nLEDEffect);
    EXPECT_EQ(5, led.m_nCurEffect);
    const std::string trace = Trace();
    EXPECT_EQ(std::string::npos, trace.find("WAB=" + Hex2(led.ConvertLimitSpeedValue(200)))) << trace;
    EXPECT_EQ(0xA5, vdev().I2C(0x3A, 0xA1)) << "the rainbow runs, as the page shows";
  }
}

// The preview shows one LED, seven, or a ring of six to eleven; other counts none.
TEST_F(LEDPageTest, PreviewShapesByCount) {
  const struct {
    int count, shown;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {5, 0}, {6, 6}, {7, 7}, {10, 10}, {11, 11}, {12, 0}};
  for (const auto& c : cases) {
    form->ShowLEDShapes(c.count);
    EXPECT_EQ(c.shown, VisibleShapes()) << "count " << c.count;
  }
}

TEST_F(LEDPageTest, TrackNoWiderThanItsKnob) {
  mouse->Click(*form->LEDBreatheCheckImage);
  form->LEDBarImage->SetWidth(form->LEDSliderDownImage->Width());
  const POINT from = testsupport::MouseDriver::CentreOf(*form->LEDSliderDownImage);
  mouse->Drag(*form->LEDSliderDownImage, {from.x + 50, from.y}, 3);
  EXPECT_EQ(1, form->m_nLEDMultiBreathePercent);
  form->SetLEDSliderPosition();
  EXPECT_EQ(form->LEDBarImage->Left(), form->LEDSliderDownImage->Left());
}

TEST_F(LEDPageTest, ShapeTakesThePickedColour) {
  mouse->Click(*form->LEDRingCheckImage);
  const ui::TShape* palette1 = form->m_pLEDShapes[11];
  const int display = const_cast<ui::TShape*>(palette1)->Brush().Color();
  const int device = form->LEDColorToDeviceColor(display);
  ASSERT_NE(display, device);
  struct Case {
    bool ok;
  } const cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    vdev().ClearCallLog();
    const int before = form->LED03Shape->Brush().Color();
    ui::SetShowModalHook([&](ui::TForm&) {
      PostClick(*picker->ColorSettingGroupBox, *picker->LEDColorShapes[0]);
      PostClick(*picker->ColorSettingGroupBox, c.ok ? static_cast<ui::TControl&>(*picker->LEDOKImage)
                                                    : static_cast<ui::TControl&>(*picker->LEDColorCancelImage));
      testsupport::MouseDriver::Pump();
      return ui::mrOk;
    });
    mouse->Click(*form->LED03Shape);
    EXPECT_EQ(483, form->m_nSelectedLEDShape);
    EXPECT_EQ(3, form->LED03Shape->Pen().Width());
    if (!c.ok) {
      EXPECT_EQ(before, form->LED03Shape->Brush().Color());
      EXPECT_EQ("", Trace()) << "cancelled";
      continue;
    }
    EXPECT_EQ(display, form->LED03Shape->Brush().Color());
    EXPECT_EQ(device, form->m_clrLEDRing[2]);
    const std::string trace = Trace();
    const std::string colour3 = "W57=" + Hex2(device) + " W58=" + Hex2(device >> 8) + " W59=" + Hex2(device >> 16);
    EXPECT_NE(std::string::npos, trace.find(colour3)) << trace;
  }
  // The next reset of the highlight puts it back on the first shape.
  form->ShowLEDShapes(11);
  EXPECT_EQ(1, form->LED03Shape->Pen().Width());
  EXPECT_EQ(481, form->m_nSelectedLEDShape);
}

// The start-effect save label belongs to LED page mode 5; on this page it
// stores nothing (the shipped language file shows the label here).
TEST_F(LEDPageTest, StartEffectSaveLabelActsOnlyInItsOwnMode) {
  vdev().SetLedEeprom(0xFB, 6);
  form->LEDSAEffectSaveLabelClick(form->LEDSAEffectSaveLabel);
  EXPECT_EQ("", Trace());
  EXPECT_EQ(6, vdev().LedEeprom(0xFB));
  form->m_iLEDPageMode = 5;
  form->LEDSABlinkImageClick(form.get());
  form->LEDSAEffectSaveLabelClick(form->LEDSAEffectSaveLabel);
  EXPECT_EQ("WFB=02 WF7=01", Trace());
}

// LED page mode 5's start-effect save: the start effect of its index goes
// to the LED memory and is the controller's start effect from then on, which
// the effect page's start target restores once a profile brings mode 4. In
// mode 4 the label (shown there by a skin that puts it on every page) stores
// nothing: the page has no such choice, and the start effect saved through
// its start target stays.
TEST_F(LEDPageTest, StartEffectSaveLabelStoresItsIndexsEffect) {
  const struct Case {
    int mode, index;
    const char* trace;  // what the save sends
    int startCode;  // 0xFB afterwards
    ui::TImage* TAudioMainForm::*restored;  // the start target's default checks it
    int downRecord;
  } cases[] = {
      {5, 3, "WFB=02 WF7=01", 2, &TAudioMainForm::LEDBlinkCheckImage, 232},
      {5, 5, "WFB=04 WF7=01", 4, &TAudioMainForm::LEDMultiBreatheCheckImage, 235},
      {5, 6, "WFB=05 WF7=01", 5, &TAudioMainForm::LEDRainbowCheckImage, 238},
      {5, 2, "WFB=01 WF7=01", 1, &TAudioMainForm::LEDSingleCheckImage, 230},
      {5, 7, "WFB=06 WF7=01", 6, &TAudioMainForm::LEDRingCheckImage, 239},
      {5, 4, "WFB=03 WF7=01", 3, &TAudioMainForm::LEDBreatheCheckImage, 234},
      {4, 6, "", 3, &TAudioMainForm::LEDBreatheCheckImage, 234},
      {5, 1, "WFB=00 WF7=01", 0, &TAudioMainForm::LEDOffCheckImage, 228},
  };
  // The label as a skin may show it on every page.
  form->m_LabelRecords[110].Page = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", index " + std::to_string(c.index));
    form->m_iLEDPageMode = c.mode;
    form->m_nSAEffectIndex = c.index;
    form->ShowPage(6);
    ASSERT_TRUE(form->LEDSAEffectSaveLabel->Visible());
    vdev().ClearCallLog();
    mouse->Click(*form->LEDSAEffectSaveLabel);
    EXPECT_EQ(c.trace, Trace());
    EXPECT_EQ(c.startCode, vdev().LedEeprom(0xFB));
    // A profile brings mode 4: the start target's default restores the start effect.
    form->m_iLEDPageMode = 4;
    form->ShowPage(6);
    mouse->Click(*form->LEDStartEffectCheckImage);
    mouse->Click(*form->LEDEffectSetDefaultImage);
    EXPECT_TRUE(Shows(form.get()->*c.restored, c.downRecord));
    mouse->Click(*form->LEDCurrentEffectCheckImage);
  }
  EXPECT_TRUE(boxes.empty());
}

// The ring of LEDs a skin draws is the ring the device gets: with the ring
// effect running, the user chooses a skin with seven ring LEDs (from eleven);
// the page shows seven and the ring's default colours go out for seven, not
// eleven.
TEST_F(LEDPageTest, SkinMenuSwitchTakesTheSkinsRingLEDCount) {
  // A program folder with the shipped skin and a copy of it drawing seven
  // ring LEDs, both on this page's mode.
  testsupport::TempFolder program(L"program");
  maintest::CopyTree(testsupport::ProgramFolder() + L"Skin\\", program.Path() + L"Skin\\");
  maintest::CopyTree(testsupport::ProgramFolder() + L"Skin\\", program.Path() + L"Skin\\Seven\\");
  for (const wchar_t* skin : {L"", L"Seven\\"}) {
    const std::wstring file = program.Path() + L"Skin\\" + skin + L"SkinSetting.ini";
    std::string ini = testsupport::ReadFileBytes(file);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"LEDPageMode=1", "LEDPageMode=4"},
                                   {"LEDRingColorCount=11", *skin ? "LEDRingColorCount=7" : "LEDRingColorCount=11"}}) {
      const size_t at = ini.find(from);
      ASSERT_NE(std::string::npos, at) << from;
      ini.replace(at, from.size(), to);
    }
    ASSERT_TRUE(testsupport::WriteFile(file, ini));
  }
  form->m_strProgramPath = program.Path();
  form->m_nSkinCount = form->BuildSkinMenu();
  // The bases of the ring colours written (three registers each).
  const auto ringColoursWritten = [] {
    int written = 0;
    for (const LoggedCall& call : vdev().CallsOf("DLLQX_Write_I2C_ById"))
      for (int i = 0; i < 11; ++i) written += call.args[1] == ledproto::kRingRegisters[i] ? 1 : 0;
    return written;
  };
  const struct {
    const char* what;
    const wchar_t* skin;  // the menu item chosen; null: the start's skin
    int ring;
  } cases[] = {
      {"the shipped skin", nullptr, 11},
      {"the skin with seven ring LEDs", L"Seven", 7},
  };
  mouse->Click(*form->LEDRingCheckImage);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.skin != nullptr) {
      ui::TMenuItem* item = nullptr;
      for (int i = 0; i < form->SkinMenu->Count(); ++i)
        if (ui::StripHotkey(form->SkinMenu->Items(i)->Caption()) == c.skin) item = form->SkinMenu->Items(i);
      ASSERT_NE(nullptr, item) << "the skin's menu item";
      item->Click();
      testsupport::MouseDriver::Pump();
      ASSERT_EQ(4, form->m_iLEDPageMode);
      ASSERT_EQ(6, form->m_nCurrentPage);
    }
    EXPECT_EQ(c.ring, VisibleShapes()) << "the page's ring";
    vdev().ClearCallLog();
    mouse->Click(*form->LEDEffectSetDefaultImage);
    EXPECT_EQ(c.ring, ringColoursWritten()) << Trace();
  }
}

TEST_F(LEDPageTest, SkinWithoutSliderOrPickerRecords) {
  for (int record : {261, 262, 414, 415, 416, 417, 418}) form->m_ImageRecords[record] = SkinImageRecord{};
  mouse->Click(*form->LEDBreatheCheckImage);
  EXPECT_FALSE(form->LEDBarImage->Visible());
  EXPECT_FALSE(form->LEDSliderDownImage->Visible());
  picker->Handle();
  picker->FormShow(picker.get());
  EXPECT_TRUE(picker->LEDOKImage->Visible()) << "shown, empty";
  PostClick(*picker->ColorSettingGroupBox, *picker->LEDColorShapes[1]);
  PostClick(*picker->ColorSettingGroupBox, *picker->LEDOKImage);
  testsupport::ShowModalWithin(*picker, "the OK picture's release, posted before it");
  EXPECT_EQ(form->m_pLEDShapes[12]->Brush().Color(), picker->m_clrResult);
}

}  // namespace
}  // namespace lighting_test
