// The main window's LED shapes: the preview shapes and the palette-layout
// shapes, the preview colours, and the palette of a skin loaded and laid out.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "panel/lighting/LEDPalette.h"
#include "panel/main/USBAudioMain.h"
#include "tests/skin/LangTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/SysUtils.h"

using langtest::Encoding;
using testsupport::TempFolder;
using langtest::WriteTextFile;

namespace {

struct LEDShapesFixture : testing::Test {
  TempFolder program;
  std::unique_ptr<TAudioMainForm> form;

  void SetUp() override {
    form = std::make_unique<TAudioMainForm>(nullptr);
    form->m_strProgramPath = program.Path();
    form->m_AppFolderPath.SkinFolderName = L"Skin";
    form->CreateLEDShapes();
  }
  void TearDown() override {
    form.reset();
    StorePaletteTables(g_BuiltInDisplayColour, g_BuiltInDeviceColour);
  }
  ui::TShape* Palette(int nn) const { return form->m_pLEDShapes[10 + nn]; }
};

}  // namespace

TEST_F(LEDShapesFixture, PreviewShapesAreTheFormsAndPaletteShapesHaveNoParent) {
  ui::TShape* const preview[11] = {form->LED01Shape, form->LED02Shape, form->LED03Shape,
                                   form->LED04Shape, form->LED05Shape, form->LED06Shape,
                                   form->LED07Shape, form->LED08Shape, form->LED09Shape,
                                   form->LED10Shape, form->LED11Shape};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(form->m_pLEDShapes[i], preview[i]) << i;
  std::set<ui::TShape*> distinct;
  for (int nn = 1; nn <= 48; ++nn) {
    ASSERT_NE(Palette(nn), nullptr);
    EXPECT_EQ(Palette(nn)->Parent(), nullptr);
    EXPECT_EQ(Palette(nn)->Owner(), form.get());
    distinct.insert(Palette(nn));
  }
  EXPECT_EQ(distinct.size(), 48u);
}

// Colours read back from the LED controller are device colours; the preview
// shows them as the palette's display colours.
TEST_F(LEDShapesFixture, PreviewShowsTheEffectsDisplayColours) {
  struct Case {
    int effect;
    int shapes;  // preview shapes painted
  } const cases[] = {{2, 1}, {4, 1}, {5, 7}, {6, 7}, {8, 11}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect);
    CRingLED& led = form->m_RingLED;
    led.m_clrSingle = led.m_clrBreathe = 0xE600A0;  // device colour of palette entry 01
    for (int i = 0; i < 11; ++i) led.m_clrRainbow[i] = led.m_clrMultiBreathe[i] = led.m_clrRing[i] = 0x3264FF;
    for (int i = 0; i < 11; ++i) form->m_pLEDShapes[i]->Brush().SetColor(0x123456);
    form->m_nLEDEffect = c.effect;
    form->m_nLEDRingColorCount = 11;
    form->RefreshLEDPreview();

    EXPECT_EQ(led.m_clrSingle, 0xFF006A);
    EXPECT_EQ(led.m_clrRing[10], 0xE5F5FE);  // entry 48
    EXPECT_EQ(led.m_nColorCount[3], 1);
    EXPECT_EQ(led.m_nColorCount[6], 7);
    EXPECT_EQ(led.m_nColorCount[8], 11);
    const int expected = (c.effect == 2 || c.effect == 4) ? 0xFF006A : 0xE5F5FE;
    for (int i = 0; i < 11; ++i) {
      EXPECT_EQ(form->m_pLEDShapes[i]->Brush().Color(), i < c.shapes ? expected : 0x123456) << i;
    }
  }
  // The window's own conversion goes the other way.
  EXPECT_EQ(form->LEDColorToDeviceColor(0xFF006A), 0xE600A0);
}

// The colours and pictures come from the skin under its resolution folder,
// the palette layout from the skin folder itself.
TEST_F(LEDShapesFixture, PaletteFromTheSkinAndLayoutFromItsBaseFolder) {
  const std::wstring base = program.MakeFolder(L"Skin\\Dark");
  const std::wstring sized = program.MakeFolder(L"Skin\\1366x768\\Dark");
  ASSERT_TRUE(WriteTextFile(base + L"SkinSetting.ini",
                            L"[LED]\nLED01ColorShape=10,20,30,30,6,$0000FF\n"
                            L"LED02ColorShape=40,20,30,30,2\nLED11ColorShape=1,1,5,5,1,1\n",
                            Encoding::Ansi));
  ASSERT_TRUE(WriteTextFile(sized + L"SkinSetting.ini",
                            L"[LED]\nLED01ColorShape=0,0,0,0,1,$00FF00\nLED01MapColor=$004000\n"
                            L"LED01ColorImage=p01.png\n",
                            Encoding::Ansi));
  wcscpy(form->m_tcSkin, L"Dark");
  wcscpy(form->m_tcResolutionFolder, L"1366x768\\");
  form->m_nLEDShapeColorCount = 10;
  Palette(2)->Brush().SetColor(0x777777);
  Palette(3)->SetBounds(7, 8, 9, 10);

  form->LoadLEDColorSkin(form->m_tcSkin);
  form->LayoutLEDColorShapes();

  EXPECT_EQ(form->m_DisplayColour[0], 0x00FF00);
  EXPECT_EQ(form->m_DeviceColour[0], 0x004000);
  EXPECT_EQ(form->m_DisplayColour[1], -1);
  EXPECT_EQ(PaletteDisplayToDevice(0x00FF00), 0x004000);
  EXPECT_STREQ(form->m_ImageRecords[318].FileName, L"p01.png");

  EXPECT_EQ(Palette(1)->Left(), 10);
  EXPECT_EQ(Palette(1)->Width(), 30);
  EXPECT_EQ(Palette(1)->Shape(), ui::stSquare);
  EXPECT_EQ(Palette(1)->Brush().Color(), 0x0000FF);
  EXPECT_EQ(Palette(2)->Shape(), ui::stEllipse);
  EXPECT_EQ(Palette(2)->Brush().Color(), 0x777777);  // no colour field: the brush keeps its own
  EXPECT_EQ(Palette(3)->Left(), 7);                   // no key: bounds kept, still shown
  for (int nn = 1; nn <= 48; ++nn) EXPECT_EQ(Palette(nn)->Visible(), nn <= 10) << nn;
}

// A palette that stops at a bad colour leaves the process-wide tables as they
// were: the conversions never see half a palette.
TEST_F(LEDShapesFixture, FailedPaletteLoadKeepsTheTables) {
  const std::wstring folder = program.MakeFolder(L"Skin\\Bad");
  ASSERT_TRUE(WriteTextFile(folder + L"SkinSetting.ini",
                            L"[LED]\nLED01ColorShape=1,1,5,5,1,$00FF00\nLED01MapColor=$004000\n"
                            L"LED02ColorShape=1,1,5,5,1,$00FF00\nLED02MapColor=green\n",
                            Encoding::Ansi));
  EXPECT_THROW(form->LoadLEDColorSkin(L"Bad"), ui::EConvertError);
  EXPECT_EQ(form->m_DisplayColour[0], 0x00FF00);
  for (int i = 0; i < LED_PALETTE_COLOURS; ++i) {
    EXPECT_EQ(g_DisplayColour[i], g_BuiltInDisplayColour[i]);
    EXPECT_EQ(g_DeviceColour[i], g_BuiltInDeviceColour[i]);
  }
}
