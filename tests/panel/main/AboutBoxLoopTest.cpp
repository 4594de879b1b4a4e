// The About box through its own modal loop, worked by a real user: opened by
// a click on the main window, closed with Alt+F4; while it is up a click on
// the main window reaches nothing, and the record shows which window takes
// input and where the focus is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "panel/main/USBAudioAboutForm.h"
#include "tests/panel/main/MainWindowRecordFixture.h"
#include "tests/support/RealUser.h"
#include "ui/Application.h"
#include "ui/Graphics.h"
#include "ui/StdCtrls.h"

namespace mainwindow_test {
namespace {

using testsupport::RealUser;

TEST_F(MainWindowRecordTest, AboutBoxThroughItsOwnLoop) {
  testsupport::RecordFile file("panel/main/records/about-box.txt");
  TAudioMainForm& f = *form;
  UseOwnAboutBox();
  record.Take();
  RealUser::Play([&](RealUser& user) {
    auto step = [&](const char* what) { user.OnWindowThread([&] { file.Step(what, record.Take()); }); };
    user.Click(*f.Menu3Image);
    step("About clicked: the box up, the main window takes no input");
    user.Click(*f.PageENCImage);
    user.Click(*f.MinimizeImage);
    step("the noise cancellation tab and the minimise picture clicked: nothing");
    user.Keys({VK_MENU, VK_F4});
    step("Alt+F4 closes the box: the main window takes input again");
    user.Click(*f.PageENCImage);
    step("the noise cancellation tab clicked");
  });
}

// Relative luminance of a colour (0 black to 1 white), as contrast is judged.
double Luminance(COLORREF colour) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(colour)) + 0.7152 * channel(GetGValue(colour)) +
         0.0722 * channel(GetBValue(colour));
}

// The About box as the shipped skin and texts make it: the logo keeps to its
// place beside the texts and covers neither of them, and each text reads
// clearly on the box's background.
TEST_F(MainWindowRecordTest, AboutBoxTextsShowClearOfTheLogoAndReadable) {
  TAudioMainForm& f = *form;
  UseOwnAboutBox();
  RealUser::Play([&](RealUser& user) {
    user.Click(*f.Menu3Image);
    user.OnWindowThread([&] {
      ASSERT_TRUE(IsWindowVisible(AboutForm->Handle()));
      const RECT logo = AboutForm->LOGOQXImage->BoundsRect();
      ASSERT_FALSE(IsRectEmpty(&logo)) << "the logo shows";
      for (const ui::TLabel* text : {AboutForm->AboutLabel, AboutForm->WebLabel}) {
        const RECT r = text->BoundsRect();
        RECT both = {};
        EXPECT_FALSE(IntersectRect(&both, &logo, &r))
            << std::string(text->Name().begin(), text->Name().end()) << " lies under the logo from " << both.left
            << "," << both.top << " to " << both.right << "," << both.bottom;
        const double back = Luminance(ui::ColorToRGB(AboutForm->Color()));
        const double fore = Luminance(ui::ColorToRGB(text->Font().Color()));
        const double contrast = (std::max(back, fore) + 0.05) / (std::min(back, fore) + 0.05);
        EXPECT_GE(contrast, 4.5) << std::string(text->Name().begin(), text->Name().end()) << " in colour 0x"
                                 << std::hex << text->Font().Color() << " on 0x"
                                 << ui::ColorToRGB(AboutForm->Color());
      }
    });
    user.Keys({VK_MENU, VK_F4});
  });
}

}  // namespace
}  // namespace mainwindow_test
