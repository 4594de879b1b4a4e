// The environment effects page on the default skin: what the user sees at a
// button's place, what a press there selects and what the driver is asked for.
#include <string>

#include "SoundPageFixture.h"
#include "tests/support/MainWindowSetup.h"
#include "tests/support/MouseDriver.h"
#include "ui/Graphics.h"

namespace soundtest {
namespace {

using EffectsTest = SoundPageTest<>;

constexpr int kEffectButtonUp[5] = {97, 99, 105, 103, 101};  // effects 1-5, Down follows
constexpr int kEffectPicNonImage = 111;
constexpr int kLabelEffectNothing = 39;

// The visible effect button drawn at (x, y): the last created wins, as it is drawn on top.
ui::TImage* EffectButtonAt(TAudioMainForm& form, int x, int y) {
  for (int i = form.ComponentCount() - 1; i >= 0; --i) {
    auto* image = dynamic_cast<ui::TImage*>(form.Component(i));
    if (image == nullptr || !image->Visible() || image->Tag() < 16 || image->Tag() > 20) continue;
    if (x >= image->Left() && x < image->Left() + image->Width() && y >= image->Top() &&
        y < image->Top() + image->Height())
      return image;
  }
  return nullptr;
}

std::shared_ptr<const ui::TGraphicData> Drawn(TAudioMainForm& form, int record) {
  return ui::LoadGraphic(form.SkinFolderPath(form.m_tcSkin, true) + form.m_ImageRecords[record].FileName);
}

TEST_F(EffectsTest, WhatIsSeenPressedAndSentAgree) {
  LoadDefaultSkin(2);
  form_->SetDefaultEffect();
  form_->ShowEffectButtons(form_->m_nCurrentEffect);
  const char* const rooms[5] = {"none", "theater", "bathroom", "living room", "stone gallery"};
  for (int effect = 1; effect <= 5; ++effect) {
    SCOPED_TRACE(rooms[effect - 1]);
    // The place where the skin draws this room's button.
    const SkinImageRecord& up = form_->m_ImageRecords[kEffectButtonUp[effect - 1]];
    ui::TImage* button = EffectButtonAt(*form_, up.Left + up.Width / 2, up.Top + up.Height / 2);
    ASSERT_NE(nullptr, button);
    const int shown = kEffectButtonUp[effect - 1] + (effect == form_->m_nCurrentEffect ? 1 : 0);
    EXPECT_EQ(Drawn(*form_, shown), button->Picture().Graphic()) << "its own picture shows";

    const uint32_t applied = static_cast<uint32_t>(vdev().Feature("ApplyCount"));
    form_->SelectEffect(button->Tag());
    EXPECT_EQ(effect, form_->m_nCurrentEffect);
    EXPECT_EQ(effect - 1, vdev().Feature("EnvironmentEffect"));
    EXPECT_EQ(applied + 1, static_cast<uint32_t>(vdev().Feature("ApplyCount")));
    EXPECT_EQ(Drawn(*form_, kEffectButtonUp[effect - 1] + 1), button->Picture().Graphic()) << "pressed: Down";
    EXPECT_EQ(Drawn(*form_, kEffectPicNonImage + effect - 1), form_->EffectPicImage->Picture().Graphic());
    ui::TLabel* label = form_->FindLabelByTag(button->Tag());
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(form_->m_LabelRecords[kLabelEffectNothing + effect - 1].ColorDown, label->Font().Color());
    // Every other button shows Up.
    for (int other = 1; other <= 5; ++other) {
      if (other == effect) continue;
      const SkinImageRecord& r = form_->m_ImageRecords[kEffectButtonUp[other - 1]];
      ui::TImage* o = EffectButtonAt(*form_, r.Left + r.Width / 2, r.Top + r.Height / 2);
      ASSERT_NE(nullptr, o);
      EXPECT_EQ(Drawn(*form_, kEffectButtonUp[other - 1]), o->Picture().Graphic()) << "effect " << other;
    }
  }
  // The picture as a user reaches the page: by the Effect tab.
  testsupport::MouseDriver mouse(*form_);
  mouse.Click(*form_->PageEffectImage);
  ASSERT_EQ(2, form_->m_nCurrentPage);
  EXPECT_EQ("", testsupport::DeviceLampsFault(*form_));
  CreateDirectoryW((testsupport::ProgramFolder() + L"..\\screenshots").c_str(), nullptr);
  form_->RenderClient().SaveToPng(testsupport::ProgramFolder() + L"..\\screenshots\\effects-stone-gallery.png");
}

TEST_F(EffectsTest, PressingTheSelectedEffectSendsItAgain) {
  LoadDefaultSkin(2);
  form_->SelectEffect(17);
  const int32_t applied = vdev().Feature("ApplyCount");
  form_->SelectEffect(17);
  EXPECT_EQ(1, vdev().Feature("EnvironmentEffect"));
  EXPECT_EQ(applied + 1, vdev().Feature("ApplyCount"));
}

TEST_F(EffectsTest, NoEffectShowsEveryButtonUpAndKeepsTheRoom) {
  LoadDefaultSkin(2);
  form_->SelectEffect(19);
  const auto room = form_->EffectPicImage->Picture().Graphic();
  form_->ShowEffectButtons(0);
  for (int effect = 1; effect <= 5; ++effect) {
    ui::TImage* button = form_->FindImageByTag(15 + effect);
    EXPECT_EQ(Drawn(*form_, kEffectButtonUp[effect - 1]), button->Picture().Graphic()) << "effect " << effect;
  }
  EXPECT_EQ(room, form_->EffectPicImage->Picture().Graphic());
}

TEST_F(EffectsTest, AProfilesEffectOutsideTheRangeIsSentAsNone) {
  struct {
    int effect, sent;
  } const cases[] = {{1, 1}, {5, 5}, {0, 1}, {6, 1}, {-1, 1}, {0x7FFFFFFF, 1}};
  for (const auto& c : cases) {
    form_->SendEnvironmentEffect(c.effect == 5 ? 1 : 5);  // a different room before
    EXPECT_EQ(c.sent, form_->SendEnvironmentEffect(c.effect)) << c.effect;
    EXPECT_EQ(c.sent - 1, vdev().Feature("EnvironmentEffect")) << c.effect;
  }
}

}  // namespace
}  // namespace soundtest

#include "tests/panel/main/MainWindowFixture.h"
#include "ui/Menus.h"

namespace mainwindow_test {
namespace {

// The effects page clicked with the mouse on the shown window.
class EffectsByMouseTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(registers_test::kVid, registers_test::kPid));
  }
};

TEST_F(EffectsByMouseTest, EachRoomIsClickedWhereItIsDrawn) {
  mouse->Click(*form->PageEffectLabel);
  ASSERT_EQ(2, form->m_nCurrentPage);
  constexpr int kUp[5] = {97, 99, 105, 103, 101};
  for (int effect = 1; effect <= 5; ++effect) {
    const SkinImageRecord& up = form->m_ImageRecords[kUp[effect - 1]];
    const POINT at = {up.Left + up.Width / 2, up.Top + up.Height / 2};
    mouse->Press(at);
    mouse->Release(at);
    EXPECT_EQ(effect, form->m_nCurrentEffect);
    EXPECT_EQ(effect - 1, vdev().Feature("EnvironmentEffect")) << "effect " << effect;
    EXPECT_TRUE(Shows(form->FindImageByTag(15 + effect), kUp[effect - 1] + 1)) << "effect " << effect;
  }
  EXPECT_TRUE(boxes.empty());
}

// The chosen room's picture, none's included, shows on the effects page and
// leaves with it: on the equalizer page it would cover the bands.
TEST_F(EffectsByMouseTest, TheRoomPictureShowsOnTheEffectsPageAlone) {
  constexpr int kUp[5] = {97, 99, 105, 103, 101};
  constexpr int kRoom = 111;  // the room pictures of effects 1-5 follow
  for (const int effect : {1, 3, 5, 2, 4}) {
    SCOPED_TRACE(effect);
    mouse->Click(*form->PageEffectLabel);
    ASSERT_EQ(2, form->m_nCurrentPage);
    const SkinImageRecord& up = form->m_ImageRecords[kUp[effect - 1]];
    const POINT at = {up.Left + up.Width / 2, up.Top + up.Height / 2};
    mouse->Press(at);
    mouse->Release(at);
    ASSERT_EQ(effect, form->m_nCurrentEffect);
    EXPECT_TRUE(form->EffectPicImage->Visible());
    EXPECT_TRUE(Shows(form->EffectPicImage, kRoom + effect - 1));
    mouse->Click(*form->PageEQLabel);
    ASSERT_EQ(1, form->m_nCurrentPage);
    EXPECT_FALSE(form->EffectPicImage->Visible()) << "on the equalizer page";
    mouse->Click(*form->PageEffectLabel);
    EXPECT_TRUE(form->EffectPicImage->Visible()) << "back on the effects page";
    mouse->Click(*form->PageMicLabel);
    EXPECT_FALSE(form->EffectPicImage->Visible()) << "on the microphone page";
  }
}

// After a change to a skin whose room buttons are taller than their labels,
// each button is pressed on its own picture, above its label: the room drawn
// there is the room selected and sent.
TEST_F(EffectsByMouseTest, AfterASkinChangeEachRoomIsPressedWhereItIsDrawn) {
  mouse->Click(*form->PageEffectLabel);
  ASSERT_EQ(2, form->m_nCurrentPage);

  testsupport::TempFolder program(L"skinchange");
  const std::string keys[5] = {"EffectButtonNon", "EffectButtonTheater", "EffectButtonBathroom",
                               "EffectButtonLivingroom", "EffectButtonStoneGallery"};
  std::string ini = "[Main]\r\nMainFormImage=Main.bmp,0,0,800,520\r\n[Effect]\r\n";
  ASSERT_TRUE(testsupport::WriteFile(program / L"Skin\\Tall\\Main.bmp", testsupport::SolidBitmap(800, 520, 0x202020)));
  for (int effect = 1; effect <= 5; ++effect) {
    // Each 100 x 100 button holds its label (100 x 36 at y 120) and more.
    const std::string left = std::to_string(228 + 108 * (effect - 1));
    for (const std::string state : {"Up", "Down"}) {
      const std::string file = keys[effect - 1] + state + ".bmp";
      const uint32_t colour = (state == "Up" ? 0x400000u : 0xC00000u) + 0x20u * effect;
      ASSERT_TRUE(testsupport::WriteFile(program / (L"Skin\\Tall\\" + std::wstring(file.begin(), file.end())),
                                         testsupport::SolidBitmap(100, 100, colour)));
      ini += keys[effect - 1] + "Image" + state + "=" + file + "," + left + ",100,100,100\r\n";
    }
  }
  ASSERT_TRUE(testsupport::WriteFile(program / L"Skin\\Tall\\SkinSetting.ini", ini));
  ChooseOnlySkin(program.Path());
  ASSERT_STREQ(L"Tall", form->m_tcSkin);

  constexpr int kUp[5] = {97, 99, 105, 103, 101};
  for (int effect = 5; effect >= 1; --effect) {
    SCOPED_TRACE(effect);
    const SkinImageRecord& up = form->m_ImageRecords[kUp[effect - 1]];
    ASSERT_EQ(100, up.Height);
    const POINT at = {up.Left + up.Width / 2, up.Top + 8};  // above the label
    mouse->Press(at);
    mouse->Release(at);
    EXPECT_EQ(effect, form->m_nCurrentEffect);
    EXPECT_EQ(effect - 1, vdev().Feature("EnvironmentEffect"));
    ui::TImage* pressed = form->FindImageByTag(15 + effect);
    EXPECT_EQ(up.Left, pressed->Left()) << "the button of the room stands at the room's place";
    EXPECT_TRUE(Shows(pressed, kUp[effect - 1] + 1));
  }
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace mainwindow_test
