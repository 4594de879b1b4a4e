// Slider dragging through the application's message hook: thumbs dragged,
// bars pressed, the limits of each travel, the values and registers each move
// gives, and the presses, moves and releases that must start or move nothing.
#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "panel/lighting/ULEDForm.h"
#include "tests/panel/main/MainWindowRecordFixture.h"

namespace mainwindow_test {
namespace {

using SliderDragTest = MainWindowTest;

// The default skin: EQ travel from Top 250 over 120 pixels.
constexpr int kEQTop = 250, kEQRange = 120;

TEST_F(SliderDragTest, EqualizerThumbsAndBars) {
  struct Case {
    const char* what;
    int band;
    enum { kDrag, kBar, kLowerBar } how;
    int y;  // drag: rows moved; bar: the form row pressed
    int gain;
    int top;
    int startGain = 1024;  // the middle of the travel
  } const cases[] = {
      {"thumb dragged past the top stops there", 0, Case::kDrag, -200, 2559, kEQTop},
      {"thumb dragged past the bottom stops there", 4, Case::kDrag, 200, 512, kEQTop + kEQRange},
      {"thumb dragged a little up", 2, Case::kDrag, -33, 0x74D, kEQTop + 27},
      {"bar pressed above the travel: the top", 1, Case::kBar, 258, 2559, kEQTop},
      {"bar pressed in its middle: the thumb's middle there", 3, Case::kBar, 289, 0x74D, kEQTop + 27},
      // The lower bar reaches from its top down to the thumb: it shows below
      // a thumb in the lower half.
      {"lower bar pressed over a thumb at the bottom", 1, Case::kLowerBar, 330, 0x3BC, kEQTop + 68, 512},
  };
  ui::TImage* const thumbs[5] = {form->EQ60HzSliderImage, form->EQ300HzSliderImage, form->EQ1200HzSliderImage,
                                 form->EQ3600HzSliderImage, form->EQ12000HzSliderImage};
  ui::TImage* const bars[5] = {form->EQ60HzBarImage, form->EQ300HzBarImage, form->EQ1200HzBarImage,
                               form->EQ3600HzBarImage, form->EQ12000HzBarImage};
  ui::TImage* const lowerBars[5] = {form->EQ60HzBarDownImage, form->EQ300HzBarDownImage,
                                    form->EQ1200HzBarDownImage, form->EQ3600HzBarDownImage,
                                    form->EQ12000HzBarDownImage};
  ui::TLabel* const values[5] = {form->EQ60HzValueLabel, form->EQ300HzValueLabel, form->EQ1200HzValueLabel,
                                 form->EQ3600HzValueLabel, form->EQ12000HzValueLabel};
  form->m_bEQEnable = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->m_EQSettings.wGain[c.band] = static_cast<uint16_t>(c.startGain);
    form->EncodeEQPreset(0);
    form->ShowEQPreset(0);
    if (c.how == Case::kDrag) {
      const POINT from = testsupport::MouseDriver::CentreOf(*thumbs[c.band]);
      mouse->Drag(*thumbs[c.band], {from.x, from.y + c.y}, 4);
    } else {
      ui::TImage* bar = c.how == Case::kBar ? bars[c.band] : lowerBars[c.band];
      const POINT at = {bar->Left() + bar->Width() / 2, c.y};
      mouse->Press(at);
      mouse->Release(at);
    }
    EXPECT_EQ(c.top, thumbs[c.band]->Top());
    EXPECT_EQ(c.gain, form->m_EQSettings.wGain[c.band]);
    EXPECT_EQ(c.gain, BandRegister(c.band));
    EXPECT_EQ(c.top - kEQTop, form->m_nEQSliderPos[0][c.band]);
    wchar_t hex[8];
    swprintf(hex, 8, L"%x", c.gain);
    EXPECT_EQ(std::wstring(hex), values[c.band]->Caption());
    EXPECT_EQ(0, form->m_bDragging);
  }
}

// The other sliders of the window on their own pages.
TEST_F(SliderDragTest, ThreeDNoiseCancellationMicrophoneAndSpeakers) {
  // 3D: a level 15 at the top (Top 105) and 0 at the bottom (Top 225); the
  // alpha pair coupled (state 1) moves together.
  form->m_nCurrentPage = 5;
  form->ShowPage(5);
  form->m_n3DAlphaState = 1;
  POINT at = testsupport::MouseDriver::CentreOf(*form->D3LAlphaSliderImage);
  mouse->Drag(*form->D3LAlphaSliderImage, {at.x, at.y - 300});
  EXPECT_EQ(105, form->D3LAlphaSliderImage->Top());
  EXPECT_EQ(15, form->m_3DSettings.btLeftAlpha);
  EXPECT_EQ(105, form->D3RAlphaSliderImage->Top());
  EXPECT_EQ(15, form->m_3DSettings.btRightAlpha);
  at = testsupport::MouseDriver::CentreOf(*form->D3RBetaSliderImage);
  mouse->Drag(*form->D3RBetaSliderImage, {at.x, at.y + 300});
  EXPECT_EQ(225, form->D3RBetaSliderImage->Top());
  EXPECT_EQ(0, form->m_3DSettings.btRightBeta);

  // Noise cancellation: the bar's top is level 30, its foot 0; a drag of the
  // thumb (the hook's move, then the thumb's own) stays on the travel.
  form->m_nCurrentPage = 7;
  form->ShowPage(7);
  const ui::TImage* bar = form->ENCBarImage;
  mouse->Press({bar->Left() + 5, bar->Top() + 2});
  mouse->Release({bar->Left() + 5, bar->Top() + 2});
  EXPECT_EQ(30, form->m_nENCValue);
  EXPECT_EQ(L"30", form->ENCValueLabel->Caption());
  mouse->Press({bar->Left() + 5, bar->Top() + bar->Height() - 2});
  mouse->Release({bar->Left() + 5, bar->Top() + bar->Height() - 2});
  EXPECT_EQ(0, form->m_nENCValue);
  at = testsupport::MouseDriver::CentreOf(*form->ENCSliderImage);
  mouse->Drag(*form->ENCSliderImage, {at.x, at.y - 400});
  EXPECT_EQ(form->m_nENCSliderTop, form->ENCSliderImage->Top());
  EXPECT_EQ(30, form->m_nENCValue);
  at = testsupport::MouseDriver::CentreOf(*form->ENCSliderImage);
  mouse->Drag(*form->ENCSliderImage, {at.x, at.y + 400});
  EXPECT_EQ(form->m_nENCSliderTop + form->m_nENCSliderLength, form->ENCSliderImage->Top());
  EXPECT_EQ(0, form->m_nENCValue);

  // Microphone: a press above the bar puts the thumb at the top of its travel.
  form->m_nCurrentPage = 3;
  form->ShowPage(3);
  mouse->Press({form->MicBarImage->Left() + 5, form->MicBarImage->Top() + 1});
  mouse->Release({form->MicBarImage->Left() + 5, form->MicBarImage->Top() + 1});
  EXPECT_EQ(form->m_nMicSliderMin, form->MicSliderImage->Top());
  EXPECT_EQ(100u, vdev().MicrophoneStep());
  EXPECT_EQ(L"100", form->MicValueLabel->Caption());
  at = testsupport::MouseDriver::CentreOf(*form->MicSliderImage);
  mouse->Drag(*form->MicSliderImage, {at.x, at.y + 60});
  EXPECT_EQ(50u, vdev().MicrophoneStep());

  // Speakers: inside the circle and the field they follow the mouse; past
  // the circle they stay where they were.
  form->m_nCurrentPage = 4;
  form->ShowPage(4);
  ui::TImage* centre = form->VirtualCImage;
  const int left = centre->Left(), top = centre->Top();
  at = testsupport::MouseDriver::CentreOf(*centre);
  mouse->Press(at);
  const int blocks = vdev().Feature("Virtual7ch1Blocks");
  mouse->Move({at.x + 20, at.y + 30});
  EXPECT_EQ(blocks + 1, vdev().Feature("Virtual7ch1Blocks")) << "the field is sent at each move";
  EXPECT_EQ(left + 20, centre->Left());
  EXPECT_EQ(top + 30, centre->Top());
  EXPECT_FALSE(form->Timer->Enabled()) << "the motions wait while a speaker is dragged";
  mouse->Move({at.x + 20, at.y - 300});
  EXPECT_EQ(top + 30, centre->Top());
  mouse->Release({at.x + 20, at.y - 300});
  EXPECT_TRUE(form->Timer->Enabled());
}

// The writes of the 3D registers (0x18A-0x18C) the device received, in order.
std::vector<std::pair<uint16_t, uint8_t>> ThreeDRegisterWrites() {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  uint16_t selected = 0;
  for (const registercases::Report& r : registercases::VirtualRegisterModel().SentReports()) {
    if (r[1] != kHidTargetChip) continue;
    if (r[4] == kHidCmdSelectRegister) selected = static_cast<uint16_t>(r[2] | r[3] << 8);
    if (r[4] == kHidCmdWriteRegister && selected >= HIDREG_3D_MODE && selected <= HIDREG_3D_RIGHT)
      writes.emplace_back(selected, r[2]);
  }
  return writes;
}

// The removal message of a second device's HID interface with the window's
// IDs: the window shows no device (and takes its sync flag off) while its own
// device still answers.
void RemoveTwinDevice(TAudioMainForm& form) {
  wchar_t path[160];
  swprintf(path, 160, L"\\\\?\\HID#VID_%.4X&PID_%.4X&MI_03#8&5E6F7A8B&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
           registers_test::kVid, registers_test::kPid);
  const size_t chars = wcslen(path) + 1;
  std::vector<unsigned char> bytes(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + chars * sizeof(wchar_t), 0);
  auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
  record->dbcc_size = static_cast<DWORD>(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + chars * sizeof(wchar_t));
  record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  record->dbcc_classguid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  std::memcpy(record->dbcc_name, path, chars * sizeof(wchar_t));
  SendMessageW(form.Handle(), WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(bytes.data()));
}

// A 3D thumb dragged: each move takes the levels of both sides into the
// settings and the image and commits them (once for each side). With the sync
// flag on, FBM and both nibble registers are written whichever side moved;
// with it off (a device of the same IDs went away after the press) nothing
// but the commits reaches the device.
TEST_F(SliderDragTest, ThreeDDragWritesTheRegistersOnlyWithSync) {
  using Thumb = ui::TImage* TAudioMainForm::*;
  struct Case {
    const char* what;
    bool sync;
    Thumb thumb;
    int dy;
    uint8_t leftAlpha, leftBeta, rightAlpha, rightBeta;  // the levels after the move
  } const cases[] = {
      {"sync on, left alpha up", true, &TAudioMainForm::D3LAlphaSliderImage, -16, 14, 5, 9, 2},
      {"sync on, right beta down", true, &TAudioMainForm::D3RBetaSliderImage, 8, 12, 5, 9, 1},
      {"sync off, left beta up", false, &TAudioMainForm::D3LBetaSliderImage, -40, 12, 10, 9, 2},
      {"sync off, right alpha down", false, &TAudioMainForm::D3RAlphaSliderImage, 24, 12, 5, 6, 2},
  };
  mouse->Click(*form->Page3DLabel);
  ASSERT_EQ(120, form->m_n3DSliderRange) << "the default skin: eight pixels a level";
  const std::pair<Thumb, int> start[] = {{&TAudioMainForm::D3LAlphaSliderImage, 12},
                                         {&TAudioMainForm::D3LBetaSliderImage, 5},
                                         {&TAudioMainForm::D3RAlphaSliderImage, 9},
                                         {&TAudioMainForm::D3RBetaSliderImage, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->ShowDeviceState(1, -1);
    for (const auto& [thumb, level] : start) ((*form).*thumb)->SetTop(105 + 8 * (15 - level));
    form->m_3DSettings = {0, 1, 12, 5, 9, 2};
    ASSERT_EQ(0, vdev().SetRegister(HIDREG_3D_MODE, 0x40));
    ASSERT_EQ(0, vdev().SetRegister(HIDREG_3D_LEFT, 0x33));
    ASSERT_EQ(0, vdev().SetRegister(HIDREG_3D_RIGHT, 0x44));

    ui::TImage* thumb = (*form).*c.thumb;
    const POINT from = testsupport::MouseDriver::CentreOf(*thumb);
    mouse->Press(from);
    ASSERT_EQ(1, form->m_bDragging);
    if (!c.sync) {
      RemoveTwinDevice(*form);
      ASSERT_EQ(0, form->m_bSync);
    }
    vdev().ClearCallLog();
    const uint32_t commits = vdev().Counter("CommitReports");
    mouse->Move({from.x, from.y + c.dy});
    mouse->Release({from.x, from.y + c.dy});

    const D3Settings& d3 = form->m_3DSettings;
    EXPECT_EQ(c.leftAlpha, d3.btLeftAlpha);
    EXPECT_EQ(c.leftBeta, d3.btLeftBeta);
    EXPECT_EQ(c.rightAlpha, d3.btRightAlpha);
    EXPECT_EQ(c.rightBeta, d3.btRightBeta);
    const uint8_t left = static_cast<uint8_t>(c.leftAlpha << 4 | c.leftBeta);
    const uint8_t right = static_cast<uint8_t>(c.rightAlpha << 4 | c.rightBeta);
    EXPECT_EQ(left, form->m_ConfigImage[0xE7]) << "the image keeps the levels";
    EXPECT_EQ(right, form->m_ConfigImage[0xE8]);
    EXPECT_EQ(commits + 2, vdev().Counter("CommitReports"));
    std::vector<std::pair<uint16_t, uint8_t>> expected;
    if (c.sync) {
      // The left side's write (the right levels as they were), then the right side's.
      expected = {{HIDREG_3D_MODE, 0x41}, {HIDREG_3D_LEFT, left}, {HIDREG_3D_RIGHT, 0x92},
                  {HIDREG_3D_MODE, 0x41}, {HIDREG_3D_LEFT, left}, {HIDREG_3D_RIGHT, right}};
    }
    EXPECT_EQ(expected, ThreeDRegisterWrites());
    EXPECT_EQ(c.sync ? 0x41 : 0x40, vdev().Register(HIDREG_3D_MODE));
    EXPECT_EQ(c.sync ? left : 0x33, vdev().Register(HIDREG_3D_LEFT));
    EXPECT_EQ(c.sync ? right : 0x44, vdev().Register(HIDREG_3D_RIGHT));
  }
}

// A skin whose microphone bar is wider than tall lays the slider on its side,
// 0 % at the left: a press on the bar puts the thumb's middle under the
// pointer, and the volume is the share of the travel left of it.
TEST_F(SliderDragTest, MicrophoneBarOnItsSide) {
  testsupport::TempFolder program(L"micwide");
  const std::string files[][2] = {{"Main.bmp", "MainFormImage=Main.bmp,0,0,800,520"},
                                  {"MicBar.bmp", "MicBarImage=MicBar.bmp,200,300,240,20"},
                                  {"MicSlider.bmp", "MicSliderImage=MicSlider.bmp,200,296,12,28"}};
  const int sizes[][2] = {{800, 520}, {240, 20}, {12, 28}};
  std::string ini = "[Main]\r\n" + files[0][1] + "\r\n[Mic]\r\n" + files[1][1] + "\r\n" + files[2][1] +
                    "\r\nMicSlider=200,228\r\n";
  for (int i = 0; i < 3; ++i) {
    const std::wstring name(files[i][0].begin(), files[i][0].end());
    ASSERT_TRUE(testsupport::WriteFile(program / (L"Skin\\Wide\\" + name),
                                       testsupport::SolidBitmap(sizes[i][0], sizes[i][1], 0x303030u + 0x40u * i)));
  }
  ASSERT_TRUE(testsupport::WriteFile(program / L"Skin\\Wide\\SkinSetting.ini", ini));
  ChooseOnlySkin(program.Path());
  ASSERT_STREQ(L"Wide", form->m_tcSkin);
  ASSERT_EQ(1, form->m_bMicSliderHorizontal);
  form->m_nCurrentPage = 3;
  form->ShowPage(3);
  ASSERT_EQ(0, form->SetMicVolume(0));
  ASSERT_EQ(0, form->ShowMicVolume());
  ASSERT_EQ(200, form->MicSliderImage->Left()) << "0 % at the left";

  struct Case {
    int x;  // the press, from the bar's left
    int left;
    unsigned volume;
  } const cases[] = {{120, 314, 50}, {63, 257, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const POINT at = {200 + c.x, 310};
    mouse->Press(at);
    mouse->Release(at);
    EXPECT_EQ(c.left, form->MicSliderImage->Left());
    EXPECT_EQ(c.volume, vdev().MicrophoneStep());
  }

  // Dragged, the thumb gives the share of the travel left of it, a travel of
  // one pixel its ends, one of no length 0 %.
  ASSERT_EQ(257, form->MicSliderImage->Left());
  struct Drag {
    int range;
    int dx;
    int left;
    unsigned volume;
  } const drags[] = {{228, 114, 371, 75}, {228, -114, 257, 25}, {1, 300, 201, 100}, {1, -300, 200, 0},
                     {0, 300, 200, 0}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(testing::Message() << "range " << d.range << " by " << d.dx);
    form->m_nMicSliderRange = d.range;
    const POINT from = testsupport::MouseDriver::CentreOf(*form->MicSliderImage);
    mouse->Drag(*form->MicSliderImage, {from.x + d.dx, from.y}, 3);
    EXPECT_EQ(d.left, form->MicSliderImage->Left());
    EXPECT_EQ(d.volume, vdev().MicrophoneStep());
  }
}

// A device without noise cancellation: a press on the level's thumb or bar
// warns once (the hook and the thumb's own handler see the same press), and
// nothing moves, is sent or is stored.
TEST_F(SliderDragTest, NoiseCancellationUnsupportedWarnsOncePerPress) {
  mouse->Click(*form->PageENCImage);
  form->m_bENCSupported = 0;
  form->m_bSupportIndepENCVMRGB = 0;
  form->m_nENCValue = 17;
  form->ShowENC();
  const int thumbTop = form->ENCSliderImage->Top();
  const std::wstring warning = form->m_LabelRecords[LANG_LABEL_WARNING1].Text;
  ASSERT_FALSE(warning.empty());
  const ui::TImage* bar = form->ENCBarImage;
  const POINT presses[] = {testsupport::MouseDriver::CentreOf(*form->ENCSliderImage),
                           {bar->Left() + bar->Width() / 2, bar->Top() + bar->Height() - 3}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "the thumb" : "the bar below it");
    const POINT at = presses[i];
    boxes.clear();
    vdev().ClearCallLog();
    Sleep(30);  // a press of its own, not the last one's
    mouse->Press(at);
    mouse->Move({at.x, at.y - 30});
    mouse->Release({at.x, at.y - 30});
    ASSERT_EQ(1u, boxes.size()) << "one press, one box";
    EXPECT_EQ(warning, boxes[0].text);
    EXPECT_EQ(UINT(MB_ICONWARNING), boxes[0].flags & MB_ICONMASK);
    EXPECT_EQ(0, form->m_bDragging);
    EXPECT_EQ(thumbTop, form->ENCSliderImage->Top());
    EXPECT_EQ(17, form->m_nENCValue);
    EXPECT_TRUE(vdev().CallsOf("DLLQX_SetEnc_Parameters").empty());
  }
}

// A speaker picture keeps 10 pixels inside the speaker field, its left edge
// strictly, its other edges up to that margin, and its top-left corner in the
// skin's circle, the circle's edge included; each axis on its own. The device
// gets the direction and distance of the place the picture shows. A skin's
// circle may reach past the field's margins (a radius of 250 here).
TEST_F(SliderDragTest, SpeakerPicturesStayInsideTheFieldAndTheCircle) {
  TAudioMainForm& f = *form;
  mouse->Click(*f.PageVirtual7p1Image);
  ui::TImage* const speaker = f.VirtualLImage;
  const ui::TImage* const field = f.VirtualPicImage;
  const int cx = f.m_nVirtualCenterX, cy = f.m_nVirtualCenterY, skinRadius = f.m_nVirtualRadius;
  ASSERT_EQ(120, skinRadius) << "the default skin's circle";
  const int leftMargin = field->Left() + 10, topMargin = field->Top() + 10;
  const int rightMost = field->Left() + field->Width() - 10 - speaker->Width();
  const int lowest = field->Top() + field->Height() - 10 - speaker->Height();
  struct Case {
    const char* what;
    int radius;
    int left, top;  // where the drag takes the picture's top-left corner
    bool leftTaken, topTaken;
  } const cases[] = {
      {"on the left margin", 250, leftMargin, cy, false, true},
      {"a pixel inside the left margin", 250, leftMargin + 1, cy, true, true},
      {"on the right margin", 250, rightMost, cy, true, true},
      {"past the right margin", 250, rightMost + 1, cy, false, true},
      {"on the top margin", 250, cx, topMargin, true, true},
      {"past the top margin", 250, cx, topMargin - 1, true, false},
      {"on the bottom margin", 250, cx, lowest, true, true},
      {"past the bottom margin", 250, cx, lowest + 1, true, false},
      {"on the circle (72, 96 from its centre)", skinRadius, cx + 72, cy + 96, true, true},
      {"a pixel past the circle", skinRadius, cx + 73, cy + 96, false, false},
  };
  const int startLeft = speaker->Left(), startTop = speaker->Top();  // where the skin puts it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.m_nVirtualRadius = c.radius;
    speaker->SetLeft(startLeft);
    speaker->SetTop(startTop);
    const int blocks = vdev().Feature("Virtual7ch1Blocks");
    const POINT at = testsupport::MouseDriver::CentreOf(*speaker);
    mouse->Press(at);
    mouse->Move({at.x + c.left - startLeft, at.y + c.top - startTop});
    mouse->Release({at.x + c.left - startLeft, at.y + c.top - startTop});
    EXPECT_EQ(c.leftTaken ? c.left : startLeft, speaker->Left());
    EXPECT_EQ(c.topTaken ? c.top : startTop, speaker->Top());
    if (!c.leftTaken && !c.topTaken) {
      EXPECT_EQ(blocks, vdev().Feature("Virtual7ch1Blocks")) << "a move out of the circle sends nothing";
      continue;
    }
    EXPECT_EQ(blocks + 1, vdev().Feature("Virtual7ch1Blocks"));
    const double dx = speaker->Left() - cx, dy = cy - speaker->Top();
    double angle = std::atan2(dy, dx);
    if (angle < 0) angle += 2 * 3.14159265358979;
    const double distance = std::min(1.7, std::sqrt(dx * dx + dy * dy) * 1.7 / c.radius);
    EXPECT_NEAR(angle, vdev().FeatureFloat("Angle0"), 1e-4) << "the left speaker's direction";
    EXPECT_NEAR(distance, vdev().FeatureFloat("Distance0"), 1e-4) << "the left speaker's distance";
  }
}

// With the hardware switch in charge of virtual 7.1, the release on the
// speaker picture is gated; the motion timer still comes back.
TEST_F(SliderDragTest, SpeakerDragInHardwareSwitchModeRestartsTheMotions) {
  form->m_nCurrentPage = 4;
  form->ShowPage(4);
  form->m_bGPIOEnable = 1;
  form->m_bGPIOAction = 0;
  struct Case {
    int onOff;
    bool moves;
  } const cases[] = {{1, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onOff);
    form->m_nGPIOOnOff = c.onOff;
    ui::TImage* speaker = form->VirtualLImage;
    const int left = speaker->Left();
    const POINT at = testsupport::MouseDriver::CentreOf(*speaker);
    mouse->Drag(*speaker, {at.x + 5, at.y});
    EXPECT_EQ(c.moves ? left + 5 : left, speaker->Left());
    EXPECT_TRUE(form->Timer->Enabled());
  }
}

TEST_F(SliderDragTest, PressesThatStartNothing) {
  ui::TImage* thumb = form->EQ1200HzSliderImage;
  const POINT at = testsupport::MouseDriver::CentreOf(*thumb);
  const int top = thumb->Top();
  auto movesThumb = [&] {
    mouse->Move({at.x, at.y - 40});
    const bool moved = thumb->Top() != top;
    mouse->Release({at.x, at.y - 40});
    return moved;
  };

  // The right button.
  mouse->Press(at, ui::mbRight);
  EXPECT_FALSE(movesThumb());
  mouse->Release(at, ui::mbRight);

  // A press on another window of the program at the same place.
  ui::TForm other(nullptr);
  other.SetBounds(form->Left(), form->Top(), 400, 400);
  other.Show();
  testsupport::MouseDriver::PostTo(other.Handle(), WM_LBUTTONDOWN, at, MK_LBUTTON);
  testsupport::MouseDriver::Pump();
  EXPECT_EQ(0, form->m_bDragging);
  EXPECT_FALSE(movesThumb());

  // A press on the main window and the release in another: the drag ends.
  mouse->Press(at);
  EXPECT_EQ(1, form->m_bDragging);
  testsupport::MouseDriver::PostTo(other.Handle(), WM_LBUTTONUP, at, 0);
  testsupport::MouseDriver::Pump();
  EXPECT_EQ(0, form->m_bDragging);
  EXPECT_FALSE(movesThumb());

  // While the LED test window is shown, no slider takes the mouse.
  {
    TLEDForm ledWindow(nullptr);
    LEDForm = &ledWindow;
    ledWindow.Show();
    mouse->Press(at);
    EXPECT_EQ(0, form->m_bDragging);
    EXPECT_FALSE(movesThumb());
    ledWindow.Hide();
    LEDForm = nullptr;
  }

  // The lighting page moves no slider of the sound pages.
  mouse->Press(at);
  form->m_nCurrentPage = 6;
  EXPECT_FALSE(movesThumb());
  form->m_nCurrentPage = 1;

  // Without an active device: one warning for the thumb, nothing moves.
  form->m_bDeviceActive = 0;
  mouse->Press(at);
  EXPECT_EQ(1u, boxes.size());
  EXPECT_FALSE(movesThumb());
  EXPECT_EQ(1024, form->m_EQSettings.wGain[2]);
}

// After a thumb is dragged and let go, or a bar pressed and let go, the
// pointer moving over the control and around it with no button held moves
// nothing, sends nothing to the device and shows nothing new: the whole
// window and the device's log are the same as at the release. (A bar held
// down drags nothing either.)
using SliderReleaseTest = MainWindowRecordTest;

TEST_F(SliderReleaseTest, AMoveAfterTheReleaseMovesAndSendsNothing) {
  TAudioMainForm& f = *form;
  struct Case {
    const char* what;
    ui::TControl* tab;
    ui::TControl* control;
    bool bar;        // pressed at (fx, fy) of its size; otherwise dragged by (dx, dy)
    double fx, fy;   // bar: where it is pressed
    int dx, dy;      // thumb: how far it is dragged
  } const cases[] = {
      {"60 Hz thumb", f.PageEQImage, f.EQ60HzSliderImage, false, 0, 0, 0, -20},
      {"300 Hz thumb", f.PageEQImage, f.EQ300HzSliderImage, false, 0, 0, 0, 30},
      {"1200 Hz thumb", f.PageEQImage, f.EQ1200HzSliderImage, false, 0, 0, 0, -12},
      {"3600 Hz thumb", f.PageEQImage, f.EQ3600HzSliderImage, false, 0, 0, 0, 16},
      {"12000 Hz thumb", f.PageEQImage, f.EQ12000HzSliderImage, false, 0, 0, 0, -25},
      {"1200 Hz bar", f.PageEQImage, f.EQ1200HzBarImage, true, 0.5, 0.05, 0, 0},
      {"300 Hz lower bar", f.PageEQImage, f.EQ300HzBarDownImage, true, 0.5, 0.2, 0, 0},
      {"microphone thumb", f.PageMicImage, f.MicSliderImage, false, 0, 0, 0, 15},
      {"microphone bar", f.PageMicImage, f.MicBarImage, true, 0.5, 0.1, 0, 0},
      {"3D left alpha thumb", f.Page3DLabel, f.D3LAlphaSliderImage, false, 0, 0, 0, 30},
      {"3D left beta thumb", f.Page3DLabel, f.D3LBetaSliderImage, false, 0, 0, 0, 24},
      {"3D right alpha thumb", f.Page3DLabel, f.D3RAlphaSliderImage, false, 0, 0, 0, 18},
      {"3D right beta thumb", f.Page3DLabel, f.D3RBetaSliderImage, false, 0, 0, 0, 40},
      {"noise cancellation thumb", f.PageENCImage, f.ENCSliderImage, false, 0, 0, 0, -20},
      {"noise cancellation bar", f.PageENCImage, f.ENCBarImage, true, 0.5, 0.9, 0, 0},
      {"centre speaker", f.PageVirtual7p1Image, f.VirtualCImage, false, 0, 0, 6, 8},
      {"left speaker", f.PageVirtual7p1Image, f.VirtualLImage, false, 0, 0, -12, 0},
      {"right speaker", f.PageVirtual7p1Image, f.VirtualRImage, false, 0, 0, 10, 4},
      {"left surround speaker", f.PageVirtual7p1Image, f.VirtualLSImage, false, 0, 0, 7, -9},
      {"right surround speaker", f.PageVirtual7p1Image, f.VirtualRSImage, false, 0, 0, -8, 6},
      {"left back speaker", f.PageVirtual7p1Image, f.VirtualLBImage, false, 0, 0, 9, -5},
      {"right back speaker", f.PageVirtual7p1Image, f.VirtualRBImage, false, 0, 0, -6, -7},
      {"subwoofer", f.PageVirtual7p1Image, f.VirtualSUBImage, false, 0, 0, 5, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mouse->Click(*c.tab);
    ASSERT_TRUE(c.control->Visible());
    const POINT from = c.bar ? POINT{c.control->Left() + static_cast<int>(c.control->Width() * c.fx),
                                     c.control->Top() + static_cast<int>(c.control->Height() * c.fy)}
                             : testsupport::MouseDriver::CentreOf(*c.control);
    const POINT to = {from.x + c.dx, from.y + c.dy};
    record.Take();
    if (c.bar) {
      mouse->Press(from);
      ASSERT_NE("", record.Take()) << "the press left the value as it was: the row shows nothing";
      // A bar is no thumb: moving with the button still held drags nothing.
      // (The noise-cancellation thumb, jumped under the pointer, takes the
      // same press for a drag of its own.)
      const POINT held[] = {{from.x, from.y + 20}, {from.x + 10, from.y - 15}};
      for (const POINT& at : held) mouse->Move(at);
      if (c.control != f.ENCBarImage) {
        EXPECT_EQ("", record.Take()) << "moves while the bar is held";
      }
      mouse->Release(held[1]);
      record.Take();
    } else {
      mouse->Drag(*c.control, to, 3);
      ASSERT_NE("", record.Take()) << "the release left the value as it was: the row shows nothing";
    }
    ASSERT_EQ(0, f.m_bDragging);

    // Over the control, where the drag began and ended, on along the drag's
    // way and back the other way, with no button held.
    const POINT now = testsupport::MouseDriver::CentreOf(*c.control);
    const POINT moves[] = {now, to, from, {to.x + c.dx + 3, to.y + c.dy + 30}, {from.x - 25, from.y - 40}, now};
    for (const POINT& at : moves) {
      testsupport::MouseDriver::PostTo(f.Handle(), WM_MOUSEMOVE, at, 0);
      testsupport::MouseDriver::Pump();
    }
    EXPECT_EQ("", record.Take()) << "the moves after the release";
  }
}

// A skin whose travels have no length, or whose knob is as tall as its bar,
// moves the thumbs to the start of the travel and divides by nothing.
TEST_F(SliderDragTest, TravelsOfNoLength) {
  form->m_nEQSliderRange = 0;
  form->m_nENCSliderLength = 0;
  form->m_nMicSliderRange = 0;
  form->m_bEQEnable = 1;
  POINT at = testsupport::MouseDriver::CentreOf(*form->EQ60HzSliderImage);
  mouse->Drag(*form->EQ60HzSliderImage, {at.x, at.y + 50});
  EXPECT_EQ(kEQTop, form->EQ60HzSliderImage->Top());
  mouse->Click(*form->EQ300HzBarImage);
  EXPECT_EQ(kEQTop, form->EQ300HzSliderImage->Top());

  form->m_nCurrentPage = 7;
  form->ShowPage(7);
  mouse->Click(*form->ENCBarImage);
  EXPECT_EQ(0, form->m_nENCValue);
  form->ENCSliderImage->SetHeight(form->ENCBarImage->Height());
  at = testsupport::MouseDriver::CentreOf(*form->ENCSliderImage);
  mouse->Drag(*form->ENCSliderImage, {at.x, at.y + 10});
  EXPECT_EQ(form->m_nENCSliderTop, form->ENCSliderImage->Top());

  form->m_nCurrentPage = 3;
  form->ShowPage(3);
  mouse->Click(*form->MicBarDownImage);
  EXPECT_EQ(form->m_nMicSliderMin, form->MicSliderImage->Top());
}

// A skin's equalizer travel of one pixel still has a top and a bottom: each
// end gives its own gain, to the device and on the value label; a travel of
// no length holds the thumb at the top, the top gain.
TEST_F(SliderDragTest, ShortEqualizerTravelsGiveTheGainOfTheirEnd) {
  const struct {
    const char* what;
    int range;
    int dy;  // rows dragged from the thumb's centre
    int top;
    int gain;
  } cases[] = {
      {"one pixel, dragged down: the bottom", 1, 50, kEQTop + 1, 0x200},
      {"one pixel, dragged up: the top", 1, -50, kEQTop, 0x9FF},
      {"no length, dragged down: the top", 0, 50, kEQTop, 0x9FF},
  };
  form->m_bEQEnable = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form->m_nEQSliderRange = c.range;
    form->m_EQSettings.wGain[1] = 1024;
    form->EncodeEQPreset(0);
    form->ShowEQPreset(0);
    const POINT from = testsupport::MouseDriver::CentreOf(*form->EQ300HzSliderImage);
    mouse->Drag(*form->EQ300HzSliderImage, {from.x, from.y + c.dy}, 4);
    EXPECT_EQ(c.top, form->EQ300HzSliderImage->Top());
    EXPECT_EQ(c.gain, form->m_EQSettings.wGain[1]);
    EXPECT_EQ(c.gain, BandRegister(1));
    wchar_t hex[8];
    swprintf(hex, 8, L"%x", c.gain);
    EXPECT_EQ(std::wstring(hex), form->EQ300HzValueLabel->Caption());
  }
}

// Gains beyond the sliders' own (from a profile or the device) stand the
// thumb at the end of its travel.
TEST_F(SliderDragTest, GainsOutsideTheTravelStayOnIt) {
  const struct {
    uint16_t gain;
    int top;
  } cases[] = {{3000, kEQTop}, {0xFFF, kEQTop}, {100, kEQTop + kEQRange}, {0, kEQTop + kEQRange}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gain);
    form->m_EQSettings.wGain[0] = c.gain;
    form->EncodeEQPreset(0);
    form->ShowEQPreset(0);
    EXPECT_EQ(c.top, form->EQ60HzSliderImage->Top());
    EXPECT_EQ(c.gain, form->m_EQSettings.wGain[0]) << "the gain itself is kept";
  }
}

}  // namespace
}  // namespace mainwindow_test
