// The colour picker run modally through its own message loop: clicks posted
// before the showing pick, confirm, cancel or close it.
#include "tests/panel/lighting/LEDPageFixture.h"

namespace lighting_test {
namespace {

class LEDColorFormTest : public LEDPageTest {
 protected:
  // Posts the clicks, then runs one modal showing; the result it leaves.
  int Show(std::initializer_list<const ui::TControl*> clicks, bool systemClose = false) {
    for (const ui::TControl* control : clicks) PostClick(*picker->ColorSettingGroupBox, *control);
    if (systemClose) PostMessageW(picker->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    picker->ShowModal();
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

// In the image palette a click shows the picture's "on" picture, and the
// others get their normal one back; the choice is the screen pixel.
TEST_F(LEDColorFormTest, ImagePaletteShowsTheClickedPicture) {
  form->m_nLEDShapeColorCount = 0;
  form->m_nLEDImageColorCount = 48;
  form->LayoutLEDColorShapes();
  picker->Handle();
  picker->FormShow(picker.get());
  const ui::TImage* five = picker->LEDColorImages[4];
  const ui::TImage* six = picker->LEDColorImages[5];
  Show({six, five}, true);
  // The pictures are drawn with their key colour left out, over the picker's background.
  for (const ui::TImage* image : picker->LEDColorImages) EXPECT_TRUE(image->Transparent());
  const std::wstring folder = form->SkinFolderPath(form->m_tcSkin, true);
  EXPECT_EQ(ui::LoadGraphic(folder + form->m_ImageRecords[365 + 5].FileName),
            const_cast<ui::TImage*>(five)->Picture().Graphic());
  EXPECT_EQ(ui::LoadGraphic(folder + form->m_ImageRecords[317 + 6].FileName),
            const_cast<ui::TImage*>(six)->Picture().Graphic());
}

}  // namespace
}  // namespace lighting_test
