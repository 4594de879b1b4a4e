// Loading a skin folder's SkinSetting.ini into the picture records and the
// layout, LED and bevel members.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "config/ProfileIni.h"
#include "panel/skin/SkinIni.h"
#include "ui/ExtCtrls.h"
#include "ui/SysUtils.h"

namespace {

using skintest::Ini;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Picture keys of the fixture: value "<key>.png,<slot>,<slot>" so that a
// record's Left tells which key filled it.
struct KeySlot {
  const char* section;
  const char* key;
  int slot;
  // Not simply the page of the section: EQ60HzBarDownImage in [EQ] and MicBarDownImage in [Mic]
  // must carry page 0, while their neighbours carry 1 and 3.
  int page;  // page the record must carry
};

// A sample of the keys, with some that are easy to mix up: D3AlphaIndepImage is slot 77 and
// D3AlphaDepImage 76, and the stone gallery's Down picture is 102 while the bathroom's Up picture
// is 105. The pass picks its records by these same slots.
const KeySlot kFixtureKeys[] = {
    {"Main", "MainFormImage", 0, 0},           {"Main", "CloseImageDown", 2, 0},
    {"Main", "LedImageDown", 14, 0},           {"Main", "PageLEDGPIODownImage", 420, 0},
    {"Main", "MainLeftImage4", 18, 0},         {"Main", "DeviceUnActiveDownImage", 25, 0},
    {"Main", "PageEQDownImage", 174, 0},       {"Main", "PageVMEffectUpImage", 185, 0},
    {"EQ", "Back_EQImage", 26, 1},             {"EQ", "EQS4ImageDown", 40, 1},
    {"EQ", "EQ12000HzSliderImage", 56, 1},     {"EQ", "EQ60HzBarDownImage", 57, 0},
    {"3D", "D3AlphaIndepImage", 77, 5},        {"3D", "D3AlphaDepImage", 76, 5},
    {"3D", "D3RBetaSliderImage", 95, 5},
    {"Effect", "EffectButtonBathroomImageUp", 105, 2}, {"Effect", "EffectButtonStoneGalleryImageDown", 102, 2},
    {"Effect", "EffectPicStoneGalleryImage", 115, 2},
    {"Mic", "MicMonitorImageDown", 140, 3},    {"Mic", "MicBarDownImage", 141, 0},
    {"Mic", "MicProgressMinImage", 145, 3},
    {"Virtual7ch1", "VirtualNarrowUpImage", 155, 4}, {"Virtual7ch1", "VirtualSUBImage", 169, 4},
    {"About", "LogoImage", 226, 0},
    {"LED", "LEDMultiBreatheCheckUpImage", 236, 6}, {"LED", "LEDRainbowCheckDownImage", 238, 6},
    {"LED", "ColorPulsatingSliderDownImage", 199, 6}, {"LED", "LEDEffectSetDefaultDownImage", 267, 6},
    {"ENC", "ENCValueImage", 213, 7},          {"VoiceMagic", "VMFunctionDownImage", 225, 8},
};

// Builds the text of a SkinSetting.ini: one line for each row of kFixtureKeys, then the number
// keys. Their values are set apart from the defaults, such as 210 against 200 for the EQ slider,
// so that a key not read shows up.
std::string FixtureIni(const std::vector<std::string>& extraEQ = {}) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  // Appends to the section if it is already there and opens it otherwise. Keys can thus be added
  // in any order and each section still appears once in the text, in the order of first use.
  auto add = [&](const std::string& section, const std::string& line) {
    for (auto& s : sections)
      if (s.first == section) {
        s.second.push_back(line);
        return;
      }
    sections.push_back({section, {line}});
  };
  for (const KeySlot& k : kFixtureKeys)
    add(k.section, std::string(k.key) + "=" + k.key + ".png," + std::to_string(k.slot) + "," +
                       std::to_string(k.slot));
  add("Main", "BevelLine=1");
  add("Main", "BevelLine2=1");
  add("Main", "BevelLine3=0");
  add("EQ", "EQSlider=210,130");
  for (const std::string& line : extraEQ) add("EQ", line);
  // The bar picture is given 200 wide and 20 high, and the fixture test expects the slider to be
  // horizontal.
  add("Mic", "MicBarImage=bar.png,1,2,200,20");
  // Numbers may be hex: $40 here is 64, and 0x64 in ENCSlider is 100.
  add("Mic", "MicSlider=300,$40");
  add("Mic", "MicProgressLength=150");
  add("Virtual7ch1", "VirtualCenter=600,300,120");
  add("ENC", "ENCSlider=140,0x64");
  add("LED", "LEDRingSpeed=120");
  add("LED", "LEDPageMode=4");
  add("LED", "LEDRingColorCount=7");
  add("LED", "LEDShapeColorCount=10");
  add("LED", "LEDBlinkSpeed=1");
  add("LED", "LEDBreatheSpeed=2");
  add("LED", "LEDMultiBreatheSpeed=3");
  add("LED", "LEDRainbowSpeed=4");
  add("LED", "LEDImageColorCount=5");
  add("LED", "LEDFastRightSide=1");
  // Left, top, width, height and the shape's kind. The kinds used here come out as 9 circle, 6
  // square, 2 ellipse, 3 rectangle and 4 rounded rectangle.
  add("LED", "Color03Shape=10,20,30,40,9");
  add("LED", "Color04Shape=11,21,31,41,6");
  add("LED", "LED02Shape=5,6,7,8,2");
  add("LED", "ColorSingleShape=50,60,20,20,3");
  add("LED", "ColorBreatheShape=70,80,24,26,4");
  return Ini(sections);
}

// Loads a whole skin over a form that already holds other values, so the test shows both what the
// file fills and what the load resets.
TEST(SkinSettingTest, FixtureSkinFillsSlotsAndLayoutNumbers) {
  TempFolder folder(L"whole");
  WriteFile(folder.Path() + L"Skin\\Blue\\SkinSetting.ini", FixtureIni());
  auto form = skintest::NewForm(folder.Path());
  // Off, so that no coordinate is shifted and each record's Left is still its slot.
  form->m_nOldVersion = 0;
  // LoadSkinSetting moves this into m_nVirtualDefaultRadius before it stores the new radius of
  // 120, so 77 must turn up there.
  form->m_nVirtualRadius = 77;  // the radius of the skin before
  form->m_ImageRecords[300].Left = 5;  // LED palette slots are cleared too
  form->m_clrLEDBreathe = 0x345678;    // a user's colour: the load puts the default back
  form->ColorBreatheShape->Brush().SetColor(0x654321);
  form->ColorBreatheShape->Pen().SetColor(0x0F0F0F);
  form->LoadSkinSetting(L"Blue");

  for (const KeySlot& k : kFixtureKeys) {
    SCOPED_TRACE(k.key);
    const SkinImageRecord& r = form->m_ImageRecords[k.slot];
    EXPECT_EQ(std::wstring(k.key, k.key + strlen(k.key)) + L".png", r.FileName);
    EXPECT_EQ(k.slot, r.Left);
    EXPECT_EQ(k.page, r.Page);
  }
  EXPECT_STREQ(L"", form->m_ImageRecords[1].FileName);  // a key the skin does not give
  EXPECT_EQ(0, form->m_ImageRecords[1].Page);
  EXPECT_EQ(1, form->m_ImageRecords[35].Page);  // a missing [EQ] key: empty record, section page
  EXPECT_EQ(0, form->m_ImageRecords[300].Left);

  EXPECT_EQ(210, form->m_nEQSliderTop);
  EXPECT_EQ(130, form->m_nEQSliderRange);
  // EQSlider sets this too: the 3D sliders take the same range, 130 here and 120 by default.
  EXPECT_EQ(130, form->m_n3DSliderRange);
  EXPECT_EQ(300, form->m_nMicSliderMin);
  EXPECT_EQ(64, form->m_nMicSliderRange);
  EXPECT_EQ(150, form->m_nMicProgressLength);
  EXPECT_EQ(1, form->m_bMicSliderHorizontal);
  EXPECT_EQ(1, form->m_bMicSliderReversed);
  EXPECT_EQ(600, form->m_nVirtualCenterX);
  EXPECT_EQ(300, form->m_nVirtualCenterY);
  EXPECT_EQ(120, form->m_nVirtualRadius);
  EXPECT_EQ(77, form->m_nVirtualDefaultRadius);
  EXPECT_EQ(140, form->m_nENCSliderTop);
  EXPECT_EQ(100, form->m_nENCSliderLength);
  EXPECT_EQ(120, form->m_nSkinLEDRingSpeed);
  // LEDRingSpeed fills both ring speeds. Without the key they part: m_nSkinRingSpeed is 81 and
  // m_nSkinLEDRingSpeed 0.
  EXPECT_EQ(120, form->m_nSkinRingSpeed);
  EXPECT_EQ(4, form->m_iLEDPageMode);
  EXPECT_EQ(7, form->m_nLEDRingColorCount);
  EXPECT_EQ(10, form->m_nLEDShapeColorCount);
  EXPECT_EQ(1, form->m_nSkinBlinkSpeed);
  EXPECT_EQ(2, form->m_nSkinBreatheSpeed);
  EXPECT_EQ(3, form->m_nSkinMultiBreatheSpeed);
  EXPECT_EQ(4, form->m_nSkinRainbowSpeed);
  EXPECT_EQ(5, form->m_nLEDImageColorCount);
  EXPECT_EQ(1, form->m_iFastSpeedRightSide);

  // BevelLine 1: 2-4 shown; BevelLine2 1 with BevelLine3 0: only Bevel5 of 5-7.
  EXPECT_TRUE(form->Bevel2->Visible());
  EXPECT_TRUE(form->Bevel4->Visible());
  EXPECT_TRUE(form->Bevel5->Visible());
  EXPECT_FALSE(form->Bevel6->Visible());
  EXPECT_FALSE(form->Bevel7->Visible());

  // Shapes: kind 9 is a circle, 6 a square; brushes take the default LED colours.
  EXPECT_EQ(ui::stCircle, form->Color03Shape->Shape());
  EXPECT_EQ(30, form->Color03Shape->Width());
  // The file gives a shape its place and kind, not its colour. Color03Shape takes the third
  // default colour, green; TColor holds blue, green and red from the high byte down, so 0x0000FF
  // is red.
  EXPECT_EQ(0x008000, form->Color03Shape->Brush().Color());
  EXPECT_EQ(ui::stSquare, form->Color04Shape->Shape());
  EXPECT_EQ(ui::stEllipse, form->LED02Shape->Shape());
  EXPECT_EQ(0x0000FF, form->LED02Shape->Brush().Color());
  EXPECT_EQ(ui::stRectangle, form->ColorSingleShape->Shape());
  EXPECT_EQ(70, form->ColorBreatheShape->Left());
  EXPECT_EQ(80, form->ColorBreatheShape->Top());
  EXPECT_EQ(24, form->ColorBreatheShape->Width());
  EXPECT_EQ(26, form->ColorBreatheShape->Height());
  EXPECT_EQ(ui::stRoundRect, form->ColorBreatheShape->Shape());
  EXPECT_EQ(0x0000FF, form->ColorBreatheShape->Brush().Color());
  EXPECT_EQ(0, form->ColorBreatheShape->Pen().Color());
  EXPECT_EQ(0, form->Color03Shape->Pen().Color());
  EXPECT_EQ(0x000080, form->m_clrLEDRing[10]);
}

// A skin folder without SkinSetting.ini is no error: the load empties the picture records and
// gives defaults. It then runs a second time on the same window, where some members keep or hand
// on earlier values.
TEST(SkinSettingTest, MissingFileGivesTheDefaults) {
  TempFolder folder(L"missing");
  for (int oldVersion : {0, 1}) {
    SCOPED_TRACE(oldVersion);
    auto form = skintest::NewForm(folder.Path());
    form->m_nOldVersion = oldVersion;
    // Colours set before the load are lost, each of them.
    ui::TShape* const colourShapes[7] = {form->Color01Shape, form->Color02Shape, form->Color03Shape,
                                         form->Color04Shape, form->Color05Shape, form->Color06Shape,
                                         form->Color07Shape};
    for (int i = 0; i < 7; ++i) {
      // A value of its own for each index, none of them a default, so that one colour skipped or
      // put in the wrong place is noticed.
      form->m_clrLEDColor[i] = 0x123450 + i;
      colourShapes[i]->Brush().SetColor(0x654320 + i);
    }
    for (int i = 0; i < 11; ++i) form->m_clrLEDRing[i] = 0x223340 + i;
    form->m_clrLEDSingle = 0x111111;
    form->m_clrLEDBreathe = 0x222222;
    form->m_clrLEDBlink = 0x333333;
    form->LoadSkinSetting(L"None");
    for (int slot = 0; slot < SKIN_IMAGE_RECORD_COUNT; ++slot)
      ASSERT_STREQ(L"", form->m_ImageRecords[slot].FileName) << slot;
    // Slider positions do move with the old layout, by 104 down: 200 becomes 304, and 208 becomes
    // 312 for the microphone.
    EXPECT_EQ(oldVersion ? 304 : 200, form->m_nEQSliderTop);
    EXPECT_EQ(120, form->m_nEQSliderRange);
    EXPECT_EQ(120, form->m_n3DSliderRange);
    EXPECT_EQ(oldVersion ? 312 : 208, form->m_nMicSliderMin);
    EXPECT_EQ(120, form->m_nMicSliderRange);
    EXPECT_EQ(203, form->m_nMicProgressLength);
    EXPECT_EQ(560, form->m_nVirtualCenterX);  // no shift for the default
    EXPECT_EQ(251, form->m_nVirtualCenterY);
    EXPECT_EQ(110, form->m_nVirtualRadius);
    EXPECT_EQ(0, form->m_nVirtualDefaultRadius);  // first load of a window
    EXPECT_EQ(0, form->m_nENCSliderTop);
    EXPECT_FALSE(form->Bevel2->Visible());
    EXPECT_FALSE(form->Bevel7->Visible());
    EXPECT_EQ(11, form->m_nLEDRingColorCount);
    EXPECT_EQ(48, form->m_nLEDShapeColorCount);
    EXPECT_EQ(0, form->m_nLEDImageColorCount);
    EXPECT_EQ(163, form->m_nSkinBlinkSpeed);
    EXPECT_EQ(183, form->m_nSkinBreatheSpeed);
    EXPECT_EQ(58, form->m_nSkinMultiBreatheSpeed);
    EXPECT_EQ(64, form->m_nSkinRainbowSpeed);
    EXPECT_EQ(81, form->m_nSkinRingSpeed);
    EXPECT_EQ(0, form->m_nSkinLEDRingSpeed);
    EXPECT_EQ(0, form->m_iLEDPageMode);
    // Red, yellow, green, blue, magenta, purple, lime; the ring adds aqua,
    // teal, navy and maroon.
    const ui::TColor ledColours[7] = {0x0000FF, 0x00FFFF, 0x008000, 0xFF0000, 0xFF00FF, 0x800080, 0x00FF00};
    const ui::TColor ringColours[11] = {0x0000FF, 0x00FFFF, 0x008000, 0xFF0000, 0xFF00FF, 0x800080,
                                        0x00FF00, 0xFFFF00, 0x808000, 0x800000, 0x000080};
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(ledColours[i], form->m_clrLEDColor[i]) << "LED colour " << i;
      EXPECT_EQ(ledColours[i], colourShapes[i]->Brush().Color()) << "Color0" << i + 1 << "Shape";
    }
    for (int i = 0; i < 11; ++i) EXPECT_EQ(ringColours[i], form->m_clrLEDRing[i]) << "ring colour " << i;
    EXPECT_EQ(0x0000FF, form->m_clrLEDSingle);
    EXPECT_EQ(0x0000FF, form->m_clrLEDBreathe);
    EXPECT_EQ(0x0000FF, form->m_clrLEDBlink);

    // A window that had a skin before: an empty ENCSlider keeps its numbers,
    // and an empty VirtualCenter hands the radius in force to the default
    // radius before it takes 110.
    form->m_nENCSliderTop = 40;
    form->m_nENCSliderLength = 90;
    form->m_nVirtualRadius = 77;
    // Unlike 77, so the check can tell that the default radius took the radius in force and did
    // not keep its own 55.
    form->m_nVirtualDefaultRadius = 55;
    form->LoadSkinSetting(L"None");
    EXPECT_EQ(40, form->m_nENCSliderTop);
    EXPECT_EQ(90, form->m_nENCSliderLength);
    EXPECT_EQ(77, form->m_nVirtualDefaultRadius);
    EXPECT_EQ(110, form->m_nVirtualRadius);
  }
}

// Bevel2-4 follow BevelLine; Bevel5-7 follow BevelLine2, except that a
// BevelLine2 of exactly 1 lets BevelLine3 (1 when empty) decide Bevel6 and
// Bevel7. nullptr: the key is not in the file.
TEST(SkinSettingTest, BevelLinesFollowTheThreeBevelKeys) {
  // The rows cover missing, empty and odd values. BevelLine2 of 1 with BevelLine3 of 0 shows
  // Bevel5 alone; a BevelLine2 of 2 ignores the same 0 and shows all three. A non-zero BevelLine
  // counts as on, 2 and -1 included, and an empty one as 0.
  struct Case {
    const char* line;
    const char* line2;
    const char* line3;
    bool visible[6];  // Bevel2 .. Bevel7
  } const cases[] = {
      {nullptr, nullptr, nullptr, {false, false, false, false, false, false}},
      {"1", "1", nullptr, {true, true, true, true, true, true}},
      {"1", "1", "", {true, true, true, true, true, true}},
      {"2", "1", "0", {true, true, true, true, false, false}},
      {"0", "1", "7", {false, false, false, true, true, true}},
      {"0", "2", "0", {false, false, false, true, true, true}},
      {"-1", "0", "1", {true, true, true, false, false, false}},
      {"", "", "0", {false, false, false, false, false, false}},
  };
  TempFolder folder(L"bevels");
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "BevelLine " << (c.line ? c.line : "missing") << ", BevelLine2 "
                                    << (c.line2 ? c.line2 : "missing") << ", BevelLine3 "
                                    << (c.line3 ? c.line3 : "missing"));
    std::vector<std::string> lines;
    if (c.line) lines.push_back(std::string("BevelLine=") + c.line);
    if (c.line2) lines.push_back(std::string("BevelLine2=") + c.line2);
    if (c.line3) lines.push_back(std::string("BevelLine3=") + c.line3);
    // A skin folder for each row, Bevel1 to Bevel8, so that no row reads the settings of another.
    const std::wstring skin = L"Bevel" + std::to_wstring(++row);
    WriteFile(folder.Path() + L"Skin\\" + skin + L"\\SkinSetting.ini", Ini({{"Main", lines}}));
    auto form = skintest::NewForm(folder.Path());
    ui::TBevel* const bevels[6] = {form->Bevel2, form->Bevel3, form->Bevel4,
                                   form->Bevel5, form->Bevel6, form->Bevel7};
    for (int i = 0; i < 6; ++i) bevels[i]->SetVisible(!c.visible[i]);  // each one must be set
    form->LoadSkinSetting(skin.c_str());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.visible[i], bevels[i]->Visible()) << "Bevel" << i + 2;
  }
}

// The old layout adds 392 across and 104 down: the centre 600,300 becomes 992,404, the slider top
// 100 becomes 204 and the picture at 10,20 goes to 402,124. The radius is a length and stays 120.
TEST(SkinSettingTest, OldLayoutShiftsPageNumbers) {
  TempFolder folder(L"old");
  WriteFile(folder.Path() + L"Skin\\Old\\SkinSetting.ini",
            Ini({{"Virtual7ch1", {"VirtualCenter=600,300,120", "VirtualLImage=l.png,10,20"}},
                 {"EQ", {"EQSlider=100,50"}},
                 {"Main", {"MainFormImage=m.png,10,20"}}}));
  auto form = skintest::NewForm(folder.Path());
  form->m_nOldVersion = 1;
  form->LoadSkinSetting(L"Old");
  EXPECT_EQ(992, form->m_nVirtualCenterX);
  EXPECT_EQ(404, form->m_nVirtualCenterY);
  EXPECT_EQ(120, form->m_nVirtualRadius);
  EXPECT_EQ(204, form->m_nEQSliderTop);
  EXPECT_EQ(402, form->m_ImageRecords[163].Left);
  EXPECT_EQ(124, form->m_ImageRecords[163].Top);
  EXPECT_EQ(10, form->m_ImageRecords[0].Left);  // [Main] is page 0: no shift
}

// Two files are in play. Pictures come from the file in the resolution folder, the LED pictures
// included, while LED numbers and shapes come from the skin's base file, so the 9 and the shape
// given in the sized file have no effect.
TEST(SkinSettingTest, ResolutionFolderHoldsPicturesBaseFolderTheLEDNumbers) {
  TempFolder folder(L"resolution");
  WriteFile(folder.Path() + L"Skin\\1366x768\\Wide\\SkinSetting.ini",
            Ini({{"Main", {"MainFormImage=wide.png"}},
                 {"LED", {"LEDBlinkSpeed=9", "LEDBarImage=bar.png", "Color01Shape=1,2,3,4,6"}}}));
  WriteFile(folder.Path() + L"Skin\\Wide\\SkinSetting.ini",
            Ini({{"Main", {"MainFormImage=base.png"}}, {"LED", {"LEDBlinkSpeed=7"}}}));
  auto form = skintest::NewForm(folder.Path());
  // Ends in a backslash because it goes into the path as it is, between the Skin folder and the
  // skin's name.
  wcscpy(form->m_tcResolutionFolder, L"1366x768\\");
  form->Color01Shape->SetBounds(40, 41, 42, 43);
  form->LoadSkinSetting(L"Wide");
  EXPECT_STREQ(L"wide.png", form->m_ImageRecords[0].FileName);
  EXPECT_STREQ(L"bar.png", form->m_ImageRecords[261].FileName);
  EXPECT_EQ(7, form->m_nSkinBlinkSpeed);  // from the base file
  EXPECT_EQ(40, form->Color01Shape->Left());  // the base file has no shape: bounds kept
  EXPECT_EQ(0x0000FF, form->Color01Shape->Brush().Color());  // colour still set
}

// Both keys write slot 227. LEDOffCheckUpImage is parsed after LEDButtonImage, so its name wins
// where both are given, and the order of the two reads must stay.
TEST(SkinSettingTest, LEDButtonImageStandsInForAMissingLEDOffPicture) {
  TempFolder folder(L"ledbutton");
  WriteFile(folder.Path() + L"Skin\\A\\SkinSetting.ini", Ini({{"LED", {"LEDButtonImage=button.png,1,2"}}}));
  WriteFile(folder.Path() + L"Skin\\B\\SkinSetting.ini",
            Ini({{"LED", {"LEDButtonImage=button.png,1,2", "LEDOffCheckUpImage=off.png"}}}));
  auto form = skintest::NewForm(folder.Path());
  form->LoadSkinSetting(L"A");
  EXPECT_STREQ(L"button.png", form->m_ImageRecords[227].FileName);
  form->LoadSkinSetting(L"B");
  EXPECT_STREQ(L"off.png", form->m_ImageRecords[227].FileName);
  EXPECT_EQ(1, form->m_ImageRecords[227].Left);  // the empty bounds keep the earlier key's
}

// The start-up reads the picture records ahead, to decode their pictures
// early: it reads every record as the load does.
TEST(SkinSettingTest, PictureRecordsReadAheadAreThoseTheLoadReads) {
  TempFolder folder(L"ahead");
  WriteFile(folder.Path() + L"Skin\\Blue\\SkinSetting.ini", FixtureIni());
  struct Case {
    const char* what;
    std::wstring program;
    const wchar_t* skin;
    int oldVersion;
    const wchar_t* resolutionFolder = L"";
  };
  // The skin's settings for the screen's size name pictures of their own.
  WriteFile(folder.Path() + L"Skin\\1366x768\\Blue\\SkinSetting.ini",
            Ini({{"Main", {"MainFormImage=sized.png"}}}));
  const Case cases[] = {
      {"fixture", folder.Path(), L"Blue", 0},
      {"fixture, old version", folder.Path(), L"Blue", 1},
      {"fixture with a resolution folder", folder.Path(), L"Blue", 0, L"1366x768\\"},
      {"the shipped skin", testsupport::ProgramFolder(), L"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = skintest::NewForm(c.program);
    // Set before both reads: the records read ahead carry the shift too, so a change of version or
    // folder between the two would make them differ.
    form->m_nOldVersion = c.oldVersion;
    wcscpy(form->m_tcResolutionFolder, c.resolutionFolder);
    std::vector<SkinImageRecord> ahead(SKIN_IMAGE_RECORD_COUNT);
    // The filler makes a byte that was not written differ from the zeros of a cleared record.
    std::memset(ahead.data(), 0x5A, ahead.size() * sizeof(SkinImageRecord));  // all of it is written
    form->ReadSkinPictureRecords(c.skin, ahead.data());
    form->LoadSkinSetting(c.skin);
    // Guards against a hollow pass, in which both reads found nothing and agree on empty records.
    EXPECT_NE(L'\0', form->m_ImageRecords[0].FileName[0]) << "the skin names a background";
    if (*c.resolutionFolder != L'\0') {
      EXPECT_STREQ(L"sized.png", form->m_ImageRecords[0].FileName);
    }
    // Compares raw bytes, so what stands behind a name's terminator counts too; both reads have to
    // clear a record before they fill it.
    for (int slot = 0; slot < SKIN_IMAGE_RECORD_COUNT; ++slot)
      EXPECT_EQ(0, std::memcmp(&ahead[slot], &form->m_ImageRecords[slot], sizeof(SkinImageRecord))) << slot;
  }
}

// EQSlider is read after Back_EQImage and before [3D]. The exception leaves LoadSkinSetting, so
// slot 26 is filled and slot 66 empty; nothing is rolled back.
TEST(SkinSettingTest, ConversionErrorEndsTheLoadAtThatKey) {
  TempFolder folder(L"error");
  WriteFile(folder.Path() + L"Skin\\Bad\\SkinSetting.ini",
            Ini({{"EQ", {"Back_EQImage=eq.png", "EQSlider=top,120"}}, {"3D", {"Back_3DImage=3d.png"}}}));
  auto form = skintest::NewForm(folder.Path());
  // Unlike the 120 in the file. The range stays 33, as the conversion fails at the first field,
  // before the range is stored.
  form->m_nEQSliderRange = 33;
  try {
    form->LoadSkinSetting(L"Bad");
    ADD_FAILURE() << "no conversion error";
  } catch (const ui::EConvertError& e) {
    EXPECT_EQ(L"'top' is not a valid integer value", e.Message());
  }
  EXPECT_STREQ(L"eq.png", form->m_ImageRecords[26].FileName);
  EXPECT_STREQ(L"", form->m_ImageRecords[66].FileName);
  EXPECT_EQ(33, form->m_nEQSliderRange);
}

// A value with fewer fields than its key takes keeps the default of each field
// it leaves out.
TEST(SkinSettingTest, ShortValuesKeepTheDefaultsOfTheFieldsLeftOut) {
  TempFolder folder(L"short");
  WriteFile(folder.Path() + L"Skin\\S\\SkinSetting.ini",
            Ini({{"EQ", {"EQSlider=190"}}, {"Mic", {"MicSlider=250"}}, {"Virtual7ch1", {"VirtualCenter=600,300"}}}));
  auto form = skintest::NewForm(folder.Path());
  // With the old layout the positions would be shifted and the plain numbers below would not
  // match.
  form->m_nOldVersion = 0;
  form->LoadSkinSetting(L"S");
  EXPECT_EQ(190, form->m_nEQSliderTop);
  EXPECT_EQ(120, form->m_nEQSliderRange);
  EXPECT_EQ(250, form->m_nMicSliderMin);
  EXPECT_EQ(120, form->m_nMicSliderRange);
  EXPECT_EQ(600, form->m_nVirtualCenterX);
  EXPECT_EQ(300, form->m_nVirtualCenterY);
  EXPECT_EQ(110, form->m_nVirtualRadius);
}

// Both values carry 40 fields more than needed. The radius, the third number, and the height, the
// fourth, must still be read right, and the extra 9999s must not end up in the page. The checked
// numbers are ones the old layout does not shift.
TEST(SkinSettingTest, ValuesWithMoreFieldsThanTheLoaderAreCut) {
  TempFolder folder(L"fields");
  std::string many = "VirtualCenter=1,2,3";
  for (int i = 0; i < 40; ++i) many += ",junk";
  std::string picture = "MainFormImage=m.png,1,2,3,4,0";
  for (int i = 0; i < 40; ++i) picture += ",9999";
  WriteFile(folder.Path() + L"Skin\\F\\SkinSetting.ini",
            Ini({{"Main", {picture}}, {"Virtual7ch1", {many}}}));
  auto form = skintest::NewForm(folder.Path());
  form->LoadSkinSetting(L"F");
  EXPECT_EQ(3, form->m_nVirtualRadius);
  EXPECT_EQ(4, form->m_ImageRecords[0].Height);
  EXPECT_EQ(0, form->m_ImageRecords[0].Page);
}

// Cyrillic, Chinese and Greek letters in the program's folder, Hebrew and Arabic in the skin's
// name: a path turned into a legacy code page on the way would lose some of them, and the load
// would fall back on the defaults.
TEST(SkinSettingTest, WidePathsReachFoldersOutsideTheCodePage) {
  TempFolder folder(L"wide");
  const std::wstring program = folder.Path() + L"\x0416\x4E2D\x03A9\\";
  WriteFile(program + L"Skin\\\x05D0\x0628\\SkinSetting.ini",
            Ini({{"EQ", {"EQSlider=222,111"}}}));
  auto form = skintest::NewForm(program);
  form->LoadSkinSetting(L"\x05D0\x0628");
  EXPECT_EQ(222, form->m_nEQSliderTop);
  EXPECT_EQ(111, form->m_nEQSliderRange);
}

}  // namespace

namespace {

// The skin loader answers keys from the file read once; it must give what a
// read of each key through the private-profile reader gives.
TEST(SkinIniFileTest, AnswersAsTheProfileReader) {
  TempFolder folder(L"inifile");
  const std::wstring path = folder.Path() + L"SkinSetting.ini";
  // Longer than the 256 character buffers, so both readers have to cut it, and at the same place.
  const std::string longValue(300, 'v');
  WriteFile(path, "; comment line\r\n[Main]\r\nPlain=a.png,1,2\r\n  Spaced  =  b.png , 3  \r\n"
                  "Quoted=\"c.png,4\"\r\nHalfQuoted=\"d.png\",5\r\nSingle='a.png,1'\r\n"
                  "Mixed='m.png\"\r\nLoneQuote='\r\nTwoQuotes=''\r\nInner=x'y'\r\n"
                  "SpacedQuotes=  ' s.png '  \r\nMIXEDcase=e.png\r\nDup=first\r\n"
                  "Dup=second\r\nEmpty=\r\nLong=" + longValue + "\r\n;Hidden=x\r\nNoEquals\r\n"
                  "[main]\r\nSecondSection=z\r\n[EQ]\r\nPlain=eq.png\r\n");
  IniFileReader file(path);
  // The keys go through the cases in which the profile reader has rules of its own: blanks around
  // names and values, quotes in pairs and alone, other letter case, a key given twice, a line
  // without an equals sign, and a section that appears again as [main].
  const wchar_t* keys[][2] = {
      {L"Main", L"Plain"},     {L"Main", L"Spaced"},      {L"Main", L"Quoted"},
      {L"Main", L"HalfQuoted"}, {L"MAIN", L"mixedCASE"},  {L"Main", L"Dup"},
      {L"Main", L"Single"},    {L"Main", L"Mixed"},       {L"Main", L"LoneQuote"},
      {L"Main", L"TwoQuotes"}, {L"Main", L"Inner"},       {L"Main", L"SpacedQuotes"},
      {L"Main", L"Empty"},     {L"Main", L"Long"},
      {L"Main", L"NoEquals"},  {L"Main", L"Missing"},     {L"EQ", L"Plain"},
      {L"None", L"Plain"},     {L"main", L"SecondSection"},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(testing::Message() << "[" << std::wstring(key[0]) << "] " << std::wstring(key[1]));
    wchar_t expected[256], actual[256];
    // The expected answer comes from the profile reader itself, not from constants, so the test
    // holds IniFileReader to its behaviour even where that is odd.
    ReadIniString(path, key[0], key[1], expected, 256);
    file.Read(key[0], key[1], actual, 256);
    EXPECT_EQ(std::wstring(expected), std::wstring(actual));
  }
  // A file that cannot be opened gives empty values, as a key that is not there does.
  wchar_t missing[256];
  IniFileReader(folder.Path() + L"none.ini").Read(L"Main", L"Plain", missing, 256);
  EXPECT_STREQ(L"", missing);
  wchar_t single[256];
  // One fixed value, because the loop above compares the two readers just with each other: a pair
  // of single quotes is taken off and the comma kept.
  file.Read(L"Main", L"Single", single, 256);
  EXPECT_STREQ(L"a.png,1", single);
}

// A section longer than one read of 32,766 characters (the system's reader
// then cuts it) is read whole: its keys answer as the profile reader answers
// each, the last ones included.
TEST(SkinIniFileTest, SectionLongerThanOneReadAnswersAsTheProfileReader) {
  TempFolder folder(L"inifile");
  const std::wstring path = folder.Path() + L"SkinSetting.ini";
  std::string text = "[Main]\r\n";
  // An entry is about 97 characters, so some 38,000 stand before Key398: the last two keys of the
  // list below lie well beyond the first 32,766.
  const int keys = 400;  // about 40,000 characters of entries
  for (int n = 0; n < keys; ++n) {
    text += "Key" + std::to_string(n) + "=p" + std::to_string(n) + ".png," + std::string(80, static_cast<char>('a' + n % 26)) +
            "\r\n";
  }
  // The same key name in the next section: Key1 of [Main] must still answer with p1.png.
  text += "[EQ]\r\nKey1=eq.png\r\n";
  WriteFile(path, text);
  IniFileReader file(path);
  for (int n : {0, 1, 200, 325, 326, 398, 399}) {
    const std::wstring key = L"Key" + std::to_wstring(n);
    SCOPED_TRACE(testing::Message() << "Key" << n);
    wchar_t expected[256], actual[256];
    ReadIniString(path, L"Main", key.c_str(), expected, 256);
    file.Read(L"Main", key.c_str(), actual, 256);
    // Without this, two empty answers would count as agreement.
    EXPECT_NE(L'\0', expected[0]);
    EXPECT_EQ(std::wstring(expected), std::wstring(actual));
  }
}

// The screen's area must be larger than the folder's, not equal. 1921 x 1080 is above 1920 x 1080
// and gets that folder; 1920 x 1080 itself gets the next smaller one, 1366x768. 800 x 600 =
// 480,000 is under 960 x 540 = 518,400 and gets none.
TEST(ResolutionFolderTest, StrictAreaThresholds) {
  const struct {
    int width, height;
    const wchar_t* folder;
  } cases[] = {
      {2560, 1440, L"1920x1080\\"}, {1921, 1080, L"1920x1080\\"}, {1920, 1080, L"1366x768\\"},
      {1367, 768, L"1366x768\\"},   {1366, 768, L"960x540\\"},    {961, 540, L"960x540\\"},
      {960, 540, L""},              {800, 600, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_STREQ(c.folder, ResolutionFolderForScreen(c.width, c.height));
  }
}

// ChooseResolutionFolder does not try a smaller size: the skin has a 960x540 folder, but 1920 x
// 1080 asks for 1366x768 and ends with none.
TEST(ResolutionFolderTest, FolderWithoutTheSkinIsNotUsed) {
  TempFolder folder(L"resfolder");
  WriteFile(folder.Path() + L"Skin\\960x540\\Blue\\SkinSetting.ini", "[Main]\r\n");
  auto form = skintest::NewForm(folder.Path());
  wcscpy(form->m_tcSkin, L"Blue");
  form->ChooseResolutionFolder(961, 540);
  EXPECT_STREQ(L"960x540\\", form->m_tcResolutionFolder);
  form->ChooseResolutionFolder(1920, 1080);  // no 1366x768\Blue: the skin root's own folder
  EXPECT_STREQ(L"", form->m_tcResolutionFolder);
}

}  // namespace

// The resolution folder is the screen's only where the skin has its settings
// there; a skin with no folder for any size gets none, as does one whose
// folders are all for other sizes. Given sizes stand in for the screen's.
TEST(SkinSettingTest, ResolutionFolderIsTheScreensWhereTheSkinHasOne) {
  // Worked out from the real screen, as the rows with 0, 0 leave the size to
  // ChooseResolutionFolder.
  const std::wstring screen =
      ResolutionFolderForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  ASSERT_NE(screen, L"") << "the test screen is too small for any resolution folder";
  const std::wstring other = screen == L"960x540\\" ? L"1366x768\\" : L"960x540\\";
  struct Case {
    const char* name;
    std::vector<std::wstring> folders;  // resolution folders holding the skin's settings
    int width, height;                  // 0, 0: the screen's
    std::wstring expected;
  } cases[] = {
      {"no resolution folder", {}, 0, 0, L""},
      {"one for this screen", {screen}, 0, 0, screen},
      {"every size", {L"1920x1080\\", L"1366x768\\", L"960x540\\"}, 0, 0, screen},
      {"only for another size", {other}, 0, 0, L""},
      {"a given size with its folder", {L"1920x1080\\"}, 1920, 1200, L"1920x1080\\"},
      {"a given size without its folder", {L"1920x1080\\"}, 1366, 800, L""},
      {"a given size too small for any", {L"960x540\\"}, 640, 480, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder(L"resolution-choice");
    // The base settings are there in each row, so an empty result means the skin root's own
    // folder.
    WriteFile(folder.Path() + L"Skin\\Plain\\SkinSetting.ini", Ini({{"Main", {"MainFormImage=base.png"}}}));
    for (const std::wstring& sized : c.folders)
      WriteFile(folder.Path() + L"Skin\\" + sized + L"Plain\\SkinSetting.ini",
                Ini({{"Main", {"MainFormImage=sized.png"}}}));
    auto form = skintest::NewForm(folder.Path());
    wcscpy(form->m_tcSkin, L"Plain");
    // A left-over value that must be replaced, by an empty string too where no folder fits.
    wcscpy(form->m_tcResolutionFolder, L"stale\\");
    // 640 x 480 stays under the smallest area, so its row gets none though a 960x540 folder
    // exists; 1366 x 800 asks for 1366x768 and does not settle for 1920x1080.
    form->ChooseResolutionFolder(c.width, c.height);
    EXPECT_EQ(std::wstring(form->m_tcResolutionFolder), c.expected);
  }
}
