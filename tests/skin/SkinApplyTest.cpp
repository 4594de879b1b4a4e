// The skin pass: which record each picture shows for the window's state, the
// level meter, unreadable pictures, and the window's outline.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "panel/skin/SkinPictures.h"
#include "tests/support/DebugOutputCapture.h"
#include "ui/SysUtils.h"
#include "ui/ExtCtrls.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

// Every record names the same small picture and carries its slot as Left, so
// a control's Left after the pass tells which record it shows.
class SkinPassTest : public testing::Test {
 protected:
  // gtest runs this before each test and StateChoosesTheRecord calls it again for each row, so it
  // must leave a complete fresh state: files are written over and m_form is replaced.
  void SetUp() override {
    WriteFile(m_folder.Path() + L"Skin\\S\\p.bmp", skintest::Bitmap(4, 4, 0x336699));
    WriteFile(m_folder.Path() + L"Skin\\S\\back.bmp", skintest::Bitmap(300, 200, 0x101010));
    WriteFile(m_folder.Path() + L"AudioConfig.cfg", "[Skin]\r\nRegionCut=0\r\n");
    m_form = skintest::NewForm(m_folder.Path());
    wcscpy(m_form->m_tcSkin, L"S");
    for (int slot = 0; slot < SKIN_IMAGE_RECORD_COUNT; ++slot) {
      SkinImageRecord& r = m_form->m_ImageRecords[slot];
      wcscpy(r.FileName, L"p.bmp");
      r.Left = slot;
      // Without the flag ApplySkinImage leaves the control where it stands (see
      // ApplySkinImageTest), and Left would say nothing about the slot.
      r.bLeftGiven = 1;
    }
    wcscpy(m_form->m_ImageRecords[0].FileName, L"back.bmp");
    for (int slot : {19, 20, 21}) m_form->m_ImageRecords[slot].FileName[0] = L'\0';  // filled by no key
  }

  TempFolder m_folder{L"pass"};
  std::unique_ptr<TAudioMainForm> m_form;
};

// One row of the table: state prepares a fresh form, and after ApplySkin the control must show
// record slot. The control is a pointer to member because each row gets a form of its own.
struct StateCase {
  const char* what;
  std::function<void(TAudioMainForm&)> state;
  ui::TImage* TAudioMainForm::*control;
  int slot;  // -1: hidden
};

// Runs the whole pass once per row and reads the chosen record from the control's Left. With
// m_bLEDOn = 1, for example, the pass is to pick record 14 for LEDImage; SetUp gave that record
// Left 14, so LEDImage->Left() is 14, and 13 would mean the off picture.
TEST_F(SkinPassTest, StateChoosesTheRecord) {
  using F = TAudioMainForm;
  const StateCase cases[] = {
      {"LED off", [](F& f) { f.m_bLEDOn = 0; }, &F::LEDImage, 13},
      {"LED on", [](F& f) { f.m_bLEDOn = 1; }, &F::LEDImage, 14},
      {"EQ on", [](F& f) { f.m_bEQEnable = 1; }, &F::EQEQENImage, 28},
      {"3D on, EQ page", [](F& f) { f.m_b3DEnable = 1; }, &F::EQ3DENImage, 30},
      {"3D on, 3D page", [](F& f) { f.m_b3DEnable = 1; }, &F::D33DENImage, 68},
      {"preset 3: its button down", [](F& f) { f.m_nEQPreset = 3; }, &F::EQS3Image, 38},
      {"preset 3: the others up", [](F& f) { f.m_nEQPreset = 3; }, &F::EQS1Image, 33},
      {"FBM on", [](F& f) { f.m_bFBM = 1; }, &F::D3FBMImage, 70},
      {"alpha -1 independent", [](F& f) { f.m_n3DAlphaState = -1; }, &F::D3AlphaImage, 77},
      {"alpha 2 independent", [](F& f) { f.m_n3DAlphaState = 2; }, &F::D3AlphaImage, 77},
      {"alpha 0 dependent", [](F& f) { f.m_n3DAlphaState = 0; }, &F::D3AlphaImage, 76},
      {"beta 1 inverse", [](F& f) { f.m_n3DBetaState = 1; }, &F::D3BetaImage, 81},
      // The effect buttons go by Tag: the bathroom's (Tag 18) is the form's
      // EffectButtonStoneGalleryImage, the stone gallery's (Tag 20) its
      // EffectButtonBathroomImage.
      {"effect 3: bathroom down, on Tag 18", [](F& f) { f.m_nCurrentEffect = 3; }, &F::EffectButtonStoneGalleryImage,
       106},
      {"effect 3: none up", [](F& f) { f.m_nCurrentEffect = 3; }, &F::EffectButtonNonImage, 97},
      {"effect 3: stone gallery up, on Tag 20", [](F& f) { f.m_nCurrentEffect = 3; }, &F::EffectButtonBathroomImage,
       101},
      {"effect 1: no-effect room", [](F& f) { f.m_nCurrentEffect = 1; }, &F::EffectPicImage, 111},
      {"effect 3: bathroom room", [](F& f) { f.m_nCurrentEffect = 3; }, &F::EffectPicImage, 113},
      {"effect 5: stone gallery down, on Tag 20", [](F& f) { f.m_nCurrentEffect = 5; }, &F::EffectButtonBathroomImage,
       102},
      {"mic boost off", [](F& f) { f.m_bMicBoost = 0; }, &F::MicBoostImage, 127},
      {"mic boost on", [](F& f) { f.m_bMicBoost = 1; }, &F::MicBoostImage, 128},
      {"mic mute", [](F& f) { f.m_bMicMute = 1; }, &F::MicMuteImage, 130},
      {"mic monitor", [](F& f) { f.m_bMicMonitor = 1; }, &F::MicMonitorImage, 140},
      {"7.1 on", [](F& f) { f.m_b7ch1Enable = 1; }, &F::VirtualEnableImage, 148},
      {"narrowing", [](F& f) { f.m_bNarrow = 1; }, &F::VirtualNarrowImage, 156},
      {"enlarging", [](F& f) { f.m_bEnlarge = 1; }, &F::VirtualEnlargeImage, 158},
      {"page 1 tab", [](F& f) { f.m_nCurrentPage = 1; }, &F::PageEQImage, 174},
      {"page 1 left picture", [](F& f) { f.m_nCurrentPage = 1; }, &F::MainLeftImage, 15},
      {"page 4 left picture", [](F& f) { f.m_nCurrentPage = 4; }, &F::MainLeftImage, 18},
      {"page 7 tab", [](F& f) { f.m_nCurrentPage = 7; }, &F::PageENCImage, 184},
      // An earlier page's left picture is showing (a skin chosen on the ENC page).
      {"page 7: left picture hidden",
       [](F& f) {
         f.m_nCurrentPage = 7;
         // Shown beforehand, so that finding it hidden proves the pass hid it.
         f.MainLeftImage->SetVisible(true);
       },
       &F::MainLeftImage, -1},
      {"page 7: EQ tab up", [](F& f) { f.m_nCurrentPage = 7; }, &F::PageEQImage, 173},
      {"ENC shows its normal picture", [](F& f) { f.m_bENCEnable = 1; }, &F::ENCFunctionImage, 209},
      {"voice magic normal picture", [](F& f) { f.m_nVoiceMagicMode = 2; }, &F::VMEffect2Image, 218},
      {"LED effect save normal", [](F& f) {}, &F::LEDEffectSaveImage, 265},
      {"LED multi breathe check up", [](F& f) {}, &F::LEDMultiBreatheCheckImage, 236},
      // The pages' fixed pictures, each on its own record.
      {"equalizer page background", [](F&) {}, &F::Back_EQImage, 26},
      {"3D page background", [](F&) {}, &F::Back_3DImage, 66},
      {"effect page background", [](F&) {}, &F::Back_EffectImage, 96},
      {"microphone page background", [](F&) {}, &F::Back_MicImage, 126},
      {"microphone button line", [](F&) {}, &F::MicButtonLineImage, 131},
      {"microphone picture", [](F&) {}, &F::MicPicImage, 132},
      {"microphone slider", [](F&) {}, &F::MicSliderImage, 137},
      {"virtual 7.1 page background", [](F&) {}, &F::Back_Virtual7p1Image, 146},
      {"speaker field", [](F&) {}, &F::VirtualPicImage, 161},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new form for each row keeps one row's state from reaching the next. The first row repeats
    // what gtest has just done.
    SetUp();
    c.state(*m_form);
    m_form->ApplySkin();
    ui::TImage* image = (*m_form).*c.control;
    if (c.slot < 0) {
      EXPECT_FALSE(image->Visible());
    } else {
      EXPECT_TRUE(image->Visible());
      EXPECT_EQ(c.slot, image->Left());
    }
  }
}

// Sets an alpha state, an effect and a page the pass has no record for. The three pictures chosen
// by them must stay where they are, while the tabs still get a record each: with no tab selected,
// all show their Up picture.
TEST_F(SkinPassTest, UnknownStatesLeaveTheirPicturesAlone) {
  m_form->m_n3DAlphaState = 3;
  m_form->m_nCurrentEffect = 9;
  m_form->m_nCurrentPage = 5;
  // Slots start at 0, so no record carries a negative Left and any move by the pass would show.
  m_form->D3AlphaImage->SetLeft(-7);
  m_form->EffectPicImage->SetLeft(-8);
  m_form->MainLeftImage->SetLeft(-9);
  m_form->ApplySkin();
  EXPECT_EQ(-7, m_form->D3AlphaImage->Left());
  EXPECT_EQ(-8, m_form->EffectPicImage->Left());
  EXPECT_EQ(-9, m_form->MainLeftImage->Left());
  for (ui::TImage* tab : {m_form->PageEQImage, m_form->PageEffectImage, m_form->PageMicImage,
                          m_form->PageVirtual7p1Image, m_form->PageLEDImage, m_form->PageENCImage,
                          m_form->PageVMEffectImage})
    EXPECT_EQ(1, tab->Left() % 2);  // every tab on its Up record (odd slots 173-185)
}

// Record 133 is given a width of 180 and the meter must still come out 0 wide. The window takes
// the 300 x 200 of back.bmp, the picture of slot 0.
TEST_F(SkinPassTest, LevelMeterStartsEmptyAndSizeFollowsTheBackground) {
  m_form->m_ImageRecords[133].Width = 180;
  m_form->m_ImageRecords[133].bWidthGiven = 1;
  m_form->ApplySkin();
  EXPECT_EQ(0, m_form->MicProgressImage->Width());
  EXPECT_EQ(300, m_form->ClientWidth());
  EXPECT_EQ(200, m_form->ClientHeight());
}

TEST_F(SkinPassTest, AnUnreadablePictureDoesNotEndThePass) {
  wcscpy(m_form->m_ImageRecords[1].FileName, L"missing.png");  // CloseImage, early in the pass
  WriteFile(m_folder.Path() + L"Skin\\S\\broken.png", "not a picture");
  wcscpy(m_form->m_ImageRecords[26].FileName, L"broken.png");  // Back_EQImage
  // Gives the control a 4 pixel wide picture to lose; without it, keeping the old picture and
  // having none could not be told apart.
  m_form->CloseImage->Picture().LoadFromFile(m_folder.Path() + L"Skin\\S\\p.bmp");
  m_form->ApplySkin();
  EXPECT_EQ(4, m_form->CloseImage->Picture().Width());  // keeps the picture it had
  EXPECT_EQ(1, m_form->CloseImage->Left());
  EXPECT_EQ(224, m_form->VMFunctionImage->Left());  // the last picture of the pass
  EXPECT_EQ(300, m_form->ClientWidth());  // and the outline step ran
}

// One form serves all three modes, so both shapes are shown again before each pass; otherwise mode
// 4 would find them already hidden by mode 3. Mode 1 must leave them visible.
TEST_F(SkinPassTest, LEDPageModeHidesTheColourShapes) {
  for (int mode : {1, 3, 4}) {
    SCOPED_TRACE(mode);
    m_form->Color01Shape->SetVisible(true);
    m_form->Color10Shape->SetVisible(true);
    m_form->m_iLEDPageMode = mode;
    m_form->ApplySkin();
    EXPECT_EQ(mode == 1, m_form->Color01Shape->Visible());
    EXPECT_EQ(mode == 1, m_form->Color10Shape->Visible());
  }
}

// A huge picture (its header refused before decoding) and a corrupt one in
// the skin folder: each fails alone, is reported, and its control keeps what
// it showed.
TEST_F(SkinPassTest, HugeOrCorruptPicturesFailAlone) {
  // A valid 2 x 2 bitmap whose header is then patched. In the BMP format the width is at offset 18
  // and the height at 22, four bytes each with the lowest first, and the bits per pixel are at 28.
  std::string huge = skintest::Bitmap(2, 2, 0);
  huge[18] = 0;  // 65536 x 16384 pixels of 32 bits: the byte size wraps to 0
  huge[19] = 0;
  huge[20] = 1;
  huge[22] = 0;
  // 0x4000 = 16384 rows. 65536 * 16384 * 4 bytes is 2^32, which 32-bit arithmetic turns into 0, so
  // a size check done in 32 bits would let the picture through.
  huge[23] = 0x40;
  huge[28] = 32;
  WriteFile(m_folder.Path() + L"Skin\\S\\huge.bmp", huge);
  // The eight bytes of the PNG signature, then 40 bytes that form no PNG chunk: the file passes
  // for a PNG by its start and fails further in.
  WriteFile(m_folder.Path() + L"Skin\\S\\corrupt.png", std::string("\x89PNG\r\n\x1a\n") + std::string(40, '\xee'));
  wcscpy(m_form->m_ImageRecords[1].FileName, L"huge.bmp");      // CloseImage
  wcscpy(m_form->m_ImageRecords[26].FileName, L"corrupt.png");  // Back_EQImage
  m_form->CloseImage->Picture().LoadFromFile(m_folder.Path() + L"Skin\\S\\p.bmp");
  testsupport::DebugOutputCapture debug;
  m_form->ApplySkin();
  EXPECT_EQ(4, m_form->CloseImage->Picture().Width());
  // Back_EQImage had no picture before the pass, so what it keeps is an empty one of width 0.
  EXPECT_EQ(0, m_form->Back_EQImage->Picture().Width());
  EXPECT_EQ(4, m_form->EQS1Image->Picture().Width());
  int reported = 0;
  for (const std::wstring& line : debug.Lines())
    if (line.find(L"ApplySkinImage") != std::wstring::npos) ++reported;
  EXPECT_EQ(2, reported);
}

// Any failure on a decoder thread fails that picture alone.
TEST(DecodeSkinPicturesTest, EveryKindOfFailureStaysWithItsPicture) {
  // One object stands for all good results. The shared pointers are compared, not the pixels, so
  // the decoder's own result has to come back.
  const auto picture = std::make_shared<const ui::TGraphicData>(1, 1, std::vector<uint32_t>{0xFF000000u}, false);
  std::vector<std::wstring> files;
  for (int i = 0; i < 40; ++i) files.push_back(std::to_wstring(i));
  const auto decoded = DecodeSkinPictures(files, [&](const std::wstring& file) -> std::shared_ptr<const ui::TGraphicData> {
    // Of each four files one succeeds and three fail in different ways. File 5 gives 5 % 4 = 1 and
    // throws bad_alloc, so decoded[5] must be null while decoded[4] and decoded[8] hold the
    // picture.
    switch (std::stoi(file) % 4) {
      case 1: throw std::bad_alloc();
      case 2: throw ui::EInvalidGraphic(L"corrupt");
      case 3: throw std::runtime_error("other");
      default: return picture;
    }
  });
  ASSERT_EQ(files.size(), decoded.size());
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(i % 4 == 0 ? picture : nullptr, decoded[i]) << i;
}

// Decoding ahead: the pass takes each picture decoded ahead (waiting for one
// still being decoded, never decoding it again) and decodes a file that was
// not among them at once.
TEST(DecodeSkinPicturesTest, PicturesDecodedAheadAreTakenOnceAndOthersDecodedThen) {
  // There is no entry for bad, which throws before the lookup. The names that do reach
  // pictures[file] were put in here, before decoding starts, so the lookup finds them and adds
  // nothing.
  std::map<std::wstring, std::shared_ptr<const ui::TGraphicData>> pictures;
  for (const wchar_t* file : {L"slow", L"a", L"b", L"late"})
    pictures[file] = std::make_shared<const ui::TGraphicData>(1, 1, std::vector<uint32_t>{0xFF000000u}, false);
  // Guards calls, which decodes on different threads write.
  std::mutex lock;
  std::map<std::wstring, int> calls;
  // Both events are manual-reset and start unset: once set they stay set, so it does not matter
  // whether the wait or the SetEvent comes first.
  HANDLE slowStarted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE releaseSlow = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const auto decode = [&](const std::wstring& file) -> std::shared_ptr<const ui::TGraphicData> {
    {
      // The lock is given back before the wait below. Held through it, it would stop the decode of
      // b at the counter, and b is what ends the wait.
      std::lock_guard<std::mutex> guard(lock);
      ++calls[file];
    }
    if (file == L"slow") {
      // Held until the taker decodes the last file ahead: the take starts
      // while this decode still runs.
      SetEvent(slowStarted);
      WaitForSingleObject(releaseSlow, 60000);
    }
    // b is decoded while slow is still held, so this has to happen on another thread than the one
    // decoding slow.
    if (file == L"b") SetEvent(releaseSlow);
    if (file == L"bad") throw ui::EInvalidGraphic(L"corrupt");
    return pictures[file];
  };
  SkinPictureDecode ahead({L"slow", L"a", L"bad", L"b"}, decode, 1);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(slowStarted, 60000));
  // The list asked for has another order than the list decoded ahead, and late is new in it.
  // Results come back in the order asked: late at 0, b at 1, slow at 2, bad at 3, a at 4.
  const auto decoded = ahead.Take({L"late", L"b", L"slow", L"bad", L"a"});
  ASSERT_EQ(5u, decoded.size());
  EXPECT_EQ(pictures[L"late"], decoded[0]);
  EXPECT_EQ(pictures[L"b"], decoded[1]);
  EXPECT_EQ(pictures[L"slow"], decoded[2]);
  EXPECT_EQ(nullptr, decoded[3]);
  EXPECT_EQ(pictures[L"a"], decoded[4]);
  // bad is counted too: its failure is a result, and Take does not try the file a second time.
  for (const wchar_t* file : {L"slow", L"a", L"bad", L"b", L"late"}) EXPECT_EQ(1, calls[file]) << testsupport::Narrow(file);
  CloseHandle(slowStarted);
  CloseHandle(releaseSlow);
}

// Calls ApplyWindowRegion directly, apart from the last test, which goes through the pass. The
// background is 790 x 510 and the window starts at 100 x 100, so the client size afterwards tells
// whether the window took the background's size.
class WindowRegionTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(m_folder.Path() + L"Skin\\R\\back.bmp", skintest::Bitmap(790, 510, 0x202020));
    m_form = skintest::NewForm(m_folder.Path());
    wcscpy(m_form->m_tcSkin, L"R");
    m_form->MainFormImage->Picture().LoadFromFile(m_folder.Path() + L"Skin\\R\\back.bmp");
    m_form->SetBounds(0, 0, 100, 100);
  }
  std::wstring RegionPath() const { return m_folder.Path() + L"Skin\\R\\MainForm_Frame.rgn"; }

  TempFolder m_folder{L"region"};
  std::unique_ptr<TAudioMainForm> m_form;
};

// Two rectangles: the full 800 width down to row 250, then x from 10 to 790 down to row 500. Point
// (5, 100) lies in the first, (5, 300) is left of the second, and (400, 499) is in its last row,
// since the right and bottom edges are exclusive.
TEST_F(WindowRegionTest, RegionFileCutsTheWindow) {
  WriteFile(RegionPath(), skintest::RegionData({{0, 0, 800, 250}, {10, 250, 790, 500}}, {0, 0, 800, 500}));
  m_form->ApplyWindowRegion(RegionPath());
  HRGN region = m_form->WindowRgnCopy();
  ASSERT_NE(nullptr, region);
  EXPECT_TRUE(PtInRegion(region, 5, 100));
  EXPECT_FALSE(PtInRegion(region, 5, 300));
  EXPECT_TRUE(PtInRegion(region, 400, 499));
  DeleteObject(region);
  EXPECT_EQ(790, m_form->ClientWidth());  // then the background's size
  EXPECT_EQ(510, m_form->ClientHeight());
}

// A region file that is no region, or cannot be read, takes the earlier
// skin's outline away and leaves the window its size.
TEST_F(WindowRegionTest, ShortOrMalformedFilesRemoveTheRegion) {
  // A sound file of one rectangle, 32 bytes of header and 16 of RECT. 1000 rectangles would need
  // 16000 bytes after the header, and dwSize has to be 32.
  const std::string good = skintest::RegionData({{0, 0, 10, 10}}, {0, 0, 10, 10});
  std::string manyRects = good;
  reinterpret_cast<RGNDATAHEADER*>(manyRects.data())->nCount = 1000;  // more than the file holds
  std::string wrongSize = good;
  reinterpret_cast<RGNDATAHEADER*>(wrongSize.data())->dwSize = 99;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"shorter than the header", good.substr(0, 20)},
      {"count beyond the file", manyRects},
      {"header size wrong", wrongSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HRGN earlier = CreateRectRgn(0, 0, 50, 50);
    m_form->SetWindowRgn(earlier, false);
    WriteFile(RegionPath(), c.bytes);
    m_form->ApplyWindowRegion(RegionPath());
    EXPECT_EQ(nullptr, m_form->WindowRgnCopy());
    EXPECT_EQ(100, m_form->ClientWidth());
    EXPECT_EQ(100, m_form->ClientHeight());
  }
  m_form->SetWindowRgn(CreateRectRgn(0, 0, 50, 50), false);
  m_form->ApplyWindowRegion(m_folder.Path() + L"Skin\\R\\none.rgn");  // cannot open
  EXPECT_EQ(nullptr, m_form->WindowRgnCopy());
  EXPECT_EQ(100, m_form->ClientWidth());
}

TEST_F(WindowRegionTest, RegionCutInTheConfigurationUsesTheSkinsRegion) {
  WriteFile(m_folder.Path() + L"AudioConfig.cfg", "[Skin]\r\nRegionCut=1\r\n");
  WriteFile(RegionPath(), skintest::RegionData({{0, 0, 800, 500}}, {0, 0, 800, 500}));
  wcscpy(m_form->m_ImageRecords[0].FileName, L"back.bmp");
  m_form->ApplySkin();
  HRGN region = m_form->WindowRgnCopy();
  ASSERT_NE(nullptr, region);
  EXPECT_FALSE(PtInRegion(region, 801, 10));
  DeleteObject(region);
  EXPECT_EQ(790, m_form->ClientWidth());
}

// The ratio of the current radius to the default one: 55 / 110 = 0.5. A default of 0, which the
// first LoadSkinSetting of a window leaves, gives 1.0 in place of a division by zero.
TEST(SkinRadiusRatioTest, OldSkinWithoutRadius) {
  TAudioMainForm form(nullptr);
  form.m_nVirtualRadius = 55;
  form.m_nVirtualDefaultRadius = 110;
  EXPECT_DOUBLE_EQ(0.5, form.SkinRadiusRatio());
  form.m_nVirtualDefaultRadius = 0;
  EXPECT_DOUBLE_EQ(1.0, form.SkinRadiusRatio());
}

}  // namespace

namespace {

// Applies one record again and again to the same label, so each check rests on what the calls
// before left in both the label and the record. The last argument picks the colour: 1 for ColorUp,
// 0 for ColorDown.
TEST(ApplySkinLabelTest, TextColourFontAndBounds) {
  TAudioMainForm form(nullptr);
  form.m_byOSKind = 6;
  ui::TLabel* label = form.SyncLabel;
  label->Font().SetColor(0x123456);
  label->Font().SetName(L"Tahoma");
  label->SetBounds(7, 8, 20, 10);

  SkinLabelRecord r = {};
  wcscpy(r.Text, L"Sync");
  form.m_nFontSize = -1;
  form.ApplySkinLabel(r, label, 1);  // text only, no global font values
  EXPECT_TRUE(label->Visible());
  EXPECT_EQ(L"Sync", label->Caption());
  EXPECT_EQ(0x123456, label->Font().Color());
  EXPECT_EQ(L"Tahoma", label->Font().Name());
  EXPECT_EQ(7, label->Left());

  r.ColorUp = 0xFF;
  r.bColorUpGiven = 1;
  form.ApplySkinLabel(r, label, 1);
  EXPECT_EQ(0xFF, label->Font().Color());
  form.ApplySkinLabel(r, label, 0);  // selected, no ColorDown and no global one: unchanged
  EXPECT_EQ(0xFF, label->Font().Color());

  // Global colours fill the record's missing colours in place.
  form.m_clrFontUp = 0x00AA00;
  form.m_clrFontDown = 0x0000AA;
  form.ApplySkinLabel(r, label, 0);
  EXPECT_EQ(0x0000AA, label->Font().Color());
  EXPECT_EQ(0x0000AA, r.ColorDown);
  // The colour is filled in but the flag stays 0, so the record still tells a borrowed colour from
  // one the skin gave.
  EXPECT_EQ(0, r.bColorDownGiven);
  EXPECT_EQ(0xFF, r.ColorUp);  // a given colour is kept

  // Font from the globals, sized by the screen's factor; bounds where given.
  wcscpy(form.m_tcFontName, L"Arial");
  form.m_nFontSize = 10;
  r.Left = 30;
  r.bLeftGiven = 1;
  form.ApplySkinLabel(r, label, 1);
  EXPECT_EQ(L"Arial", label->Font().Name());
  EXPECT_EQ(SkinScaledFontSize(10, ui::ScreenPixelsPerInch(), 6), label->Font().Size());
  EXPECT_EQ(30, label->Left());
  EXPECT_EQ(8, label->Top());
  // A size the skin gives stands, in either direction.
  r.Top = 31;
  r.Width = 44;
  r.Height = 17;
  r.bTopGiven = r.bWidthGiven = r.bHeightGiven = 1;
  form.ApplySkinLabel(r, label, 1);
  EXPECT_EQ(30, label->Left());
  EXPECT_EQ(31, label->Top());
  EXPECT_EQ(44, label->Width());
  EXPECT_EQ(17, label->Height());

  // An empty text and the literal (null) both hide the label, and it is shown again before each so
  // that the second is tested too.
  for (const wchar_t* hidden : {L"", L"(null)"}) {
    wcscpy(r.Text, hidden);
    label->SetVisible(true);
    form.ApplySkinLabel(r, label, 1);
    EXPECT_FALSE(label->Visible());
  }
  wcscpy(r.Text, L" ");
  form.ApplySkinLabel(r, label, 1);
  EXPECT_TRUE(label->Visible());
  EXPECT_EQ(L" ", label->Caption());
}

TEST(ApplySkinImageTest, BoundsAndAutoSize) {
  TempFolder folder(L"image");
  WriteFile(folder.Path() + L"Skin\\I\\p.bmp", skintest::Bitmap(12, 9, 0xFF0000));
  auto form = skintest::NewForm(folder.Path());
  wcscpy(form->m_tcSkin, L"I");
  ui::TImage* image = form->LogoImage;
  image->SetBounds(1, 2, 3, 4);

  SkinImageRecord r = {};
  wcscpy(r.FileName, L"p.bmp");
  form->ApplySkinImage(r, image);  // nothing given: the picture's own size
  EXPECT_TRUE(image->Visible());
  EXPECT_TRUE(image->AutoSize());
  EXPECT_EQ(12, image->Width());
  EXPECT_EQ(1, image->Left());

  // One given dimension is enough to turn AutoSize off. The height is then the 9 the first call
  // left, not the 4 from SetBounds.
  r.Width = 30;
  r.bWidthGiven = 1;  // width given, height not: no AutoSize, height unchanged
  form->ApplySkinImage(r, image);
  EXPECT_FALSE(image->AutoSize());
  EXPECT_EQ(30, image->Width());
  EXPECT_EQ(9, image->Height());

  r.FileName[0] = L'\0';  // no picture: hidden, still moved
  r.Left = 5;
  r.bLeftGiven = 1;
  form->ApplySkinImage(r, image);
  EXPECT_FALSE(image->Visible());
  EXPECT_EQ(5, image->Left());
}

}  // namespace
