// The colour picker run modally through its own message loop: clicks posted
// before the showing pick, confirm, cancel or close it.
#include <cwchar>
#include <string>
#include <vector>

#include "panel/skin/LEDColorSkin.h"
#include "tests/panel/lighting/LEDPageFixture.h"

namespace lighting_test {
namespace {

class LEDColorFormTest : public LEDPageTest {
 protected:
  // Posts the clicks, then runs one modal showing; the result it leaves.
  int Show(std::initializer_list<const ui::TControl*> clicks, bool systemClose = false) {
    for (const ui::TControl* control : clicks) PostClick(*picker->ColorSettingGroupBox, *control);
    if (systemClose) PostMessageW(picker->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    testsupport::ShowModalWithin(*picker, systemClose ? "the system's close command posted before it"
                                                      : "the release of its last click, posted before it");
    return picker->m_clrResult;
  }
  int Colour(int nn) { return form->m_pLEDShapes[10 + nn]->Brush().Color(); }
  const ui::TShape* Shape(int nn) { return picker->LEDColorShapes[nn - 1]; }
};

TEST_F(LEDColorFormTest, OKCancelAndTheSystemClose) {
  // The palette shapes sit where the main window's layout puts them.
  picker->Handle();
  picker->FormShow(picker.get());
  ASSERT_EQ(form->m_pLEDShapes[17]->Left(), Shape(7)->Left());
  const ui::TControl* ok = picker->LEDOKImage;
  const ui::TControl* cancel = picker->LEDColorCancelImage;

  EXPECT_EQ(0, Show({ok})) << "OK with no choice at the first showing";
  EXPECT_EQ(Colour(3), Show({Shape(3), ok}));
  EXPECT_EQ(-1, Show({Shape(5)}, true)) << "closed by the system after an OK: no colour";
  EXPECT_EQ(-1, Show({Shape(7), cancel}));
  EXPECT_EQ(Colour(7), picker->m_clrSelected) << "cancel keeps the selection";
  EXPECT_EQ(Colour(7), Show({ok})) << "OK alone returns the earlier selection";
}

TEST_F(LEDColorFormTest, HighlightMovesAndStays) {
  picker->Handle();
  picker->FormShow(picker.get());
  Show({Shape(3), Shape(7), picker->LEDOKImage});
  EXPECT_EQ(0, const_cast<ui::TShape*>(Shape(3))->Pen().Color());
  EXPECT_EQ(1, const_cast<ui::TShape*>(Shape(3))->Pen().Width());
  EXPECT_EQ(0xF0CAA6, const_cast<ui::TShape*>(Shape(7))->Pen().Color());
  EXPECT_EQ(2, const_cast<ui::TShape*>(Shape(7))->Pen().Width());
  Show({picker->LEDColorCancelImage});
  EXPECT_EQ(2, const_cast<ui::TShape*>(Shape(7))->Pen().Width()) << "still there at the next showing";
  EXPECT_EQ(7, picker->m_nSelectedShape);
}

TEST_F(LEDColorFormTest, PaletteCountsOfTheSkin) {
  struct Case {
    int shapeCount, imageCount;
    int shapesShown, imagesShown;
  } const cases[] = {{48, 48, 48, 0}, {30, 0, 30, 0}, {0, 20, 0, 20}};
  for (const Case& c : cases) {
    form->m_nLEDShapeColorCount = c.shapeCount;
    form->m_nLEDImageColorCount = c.imageCount;
    form->LayoutLEDColorShapes();
    picker->FormShow(picker.get());
    int shapes = 0, images = 0;
    for (int i = 0; i < 48; ++i) {
      shapes += picker->LEDColorShapes[i]->Visible() ? 1 : 0;
      images += picker->LEDColorImages[i]->Visible() ? 1 : 0;
    }
    EXPECT_EQ(c.shapesShown, shapes) << "shape count " << c.shapeCount;
    EXPECT_EQ(c.imagesShown, images) << "shape count " << c.shapeCount;
  }
}

// The skin's picker background: the window grows to show all of it, in
// either direction alone, and a press on it moves the window and leaves the
// choice alone; a skin with no background picture leaves the window's own
// size, and a press where the background would be does the same.
TEST_F(LEDColorFormTest, BackgroundSizesTheWindowAndAPressOnItMovesIt) {
  SkinImageRecord& back = form->m_ImageRecords[LED_COLOR_BACK_IMAGE_SLOT];
  ASSERT_EQ(std::wstring(L"PickerBack.png"), back.FileName) << "the shipped skin's background, 300 x 250";
  const SkinImageRecord shipped = back;
  struct Case {
    const char* what;
    const wchar_t* file;
    int width, height;  // given by the record; 0: the picture's
    SIZE client;
  } const cases[] = {
      {"the shipped background: wider than the window", L"PickerBack.png", 0, 0, {300, 282}},
      {"a background taller than the window but narrower", L"PickerBack.png", 200, 330, {260, 330}},
      {"a background as wide as the window and taller", L"PickerBack.png", 260, 301, {260, 301}},
      {"no background picture", L"", 0, 0, {260, 282}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    back = shipped;
    wcscpy(back.FileName, c.file);
    back.Width = c.width;
    back.Height = c.height;
    back.bWidthGiven = back.bHeightGiven = c.width != 0;
    picker = std::make_unique<TLEDColorForm>(nullptr);  // as the start-up makes it
    LEDColorForm = picker.get();
    picker->Handle();
    picker->FormShow(picker.get());
    EXPECT_EQ(c.client.cx, picker->ClientWidth());
    EXPECT_EQ(c.client.cy, picker->ClientHeight());
    RECT shown;
    GetClientRect(picker->Handle(), &shown);
    EXPECT_EQ(c.client.cx, shown.right) << "the window's own width";
    EXPECT_EQ(c.client.cy, shown.bottom) << "the window's own height";
    ui::TWinControl& box = *picker->ColorSettingGroupBox;
    EXPECT_EQ(c.client.cx, box.Width());
    EXPECT_EQ(c.client.cy, box.Height());
    // A point of the background that no palette entry or button covers.
    POINT on = {-1, -1};
    for (int y = 8; y < box.Height() - 8 && on.x < 0; y += 4)
      for (int x = 8; x < box.Width() - 8 && on.x < 0; x += 4) {
        const ui::TControl* hit = box.ControlAtPos(POINT{x, y}, true, true);
        if (hit == nullptr || hit == picker->LEDColorImage) on = {x, y};
      }
    ASSERT_GE(on.x, 0) << "no free point on the background";
    // Choose a colour, press the background, then OK.
    PostClick(*picker->ColorSettingGroupBox, *Shape(3));
    testsupport::MouseDriver::PostTo(box.Handle(), WM_LBUTTONDOWN, on, MK_LBUTTON);
    testsupport::MouseDriver::PostTo(box.Handle(), WM_LBUTTONUP, on, 0);
    const int moves = windowMoves;
    EXPECT_EQ(Colour(3), Show({picker->LEDOKImage})) << "OK returns the chosen colour";
    EXPECT_EQ(moves + 1, windowMoves) << "the press moved the window";
  }
  back = shipped;
}

// In the image palette (a skin without palette shapes) a click shows the
// picture's "on" picture and gives the others their normal one back; OK and
// Cancel give every picture its normal picture back, the system's close
// leaves them.
TEST_F(LEDColorFormTest, ImagePaletteShowsTheClickedPicture) {
  form->m_nLEDShapeColorCount = 0;
  form->m_nLEDImageColorCount = 48;
  form->LayoutLEDColorShapes();
  picker->Handle();
  picker->FormShow(picker.get());
  // The pictures are drawn with their key colour left out, over the picker's background.
  for (const ui::TImage* image : picker->LEDColorImages) EXPECT_TRUE(image->Transparent());
  enum Close { kSystem, kOK, kCancel };
  struct Case {
    const char* what;
    std::vector<int> clicked;
    Close close;
    int on;  // the picture that shows its "on" picture afterwards, 0: none
  } const cases[] = {
      {"picture 6 then 5", {6, 5}, kSystem, 5},
      {"the first picture", {1}, kSystem, 1},
      {"the last picture", {48}, kSystem, 48},
      {"picture 47 then the last", {47, 48}, kSystem, 48},
      {"the last then the first", {48, 1}, kSystem, 1},
      {"picture 12, OK", {12}, kOK, 0},
      {"picture 2, Cancel", {2}, kCancel, 0},
  };
  const std::wstring folder = form->SkinFolderPath(form->m_tcSkin, true);
  const auto picture = [&](int record) { return ui::LoadGraphic(folder + form->m_ImageRecords[record].FileName); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int nn : c.clicked) PostClick(*picker->ColorSettingGroupBox, *picker->LEDColorImages[nn - 1]);
    const ui::TControl* closer = c.close == kOK       ? static_cast<const ui::TControl*>(picker->LEDOKImage)
                                 : c.close == kCancel ? static_cast<const ui::TControl*>(picker->LEDColorCancelImage)
                                                      : nullptr;
    if (closer != nullptr) {
      Show({closer});
    } else {
      Show({}, true);
    }
    for (int nn = 1; nn <= 48; ++nn) {
      ui::TImage* image = picker->LEDColorImages[nn - 1];
      ASSERT_TRUE(image->Visible()) << "picture " << nn;
      const int record = nn == c.on ? LED_COLOR_ON_IMAGE_SLOT + nn : LED_COLOR_IMAGE_SLOT + nn;
      EXPECT_EQ(picture(record), image->Picture().Graphic())
          << "picture " << nn << (nn == c.on ? " shows its on picture" : " shows its normal picture");
    }
  }
}

}  // namespace
}  // namespace lighting_test
