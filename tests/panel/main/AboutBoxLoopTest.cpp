// The About box through its own modal loop, worked by a real user: opened by
// a click on the main window, closed with Alt+F4; while it is up a click on
// the main window reaches nothing, and the record shows which window takes
// input and where the focus is.
#include <gtest/gtest.h>

#include <memory>

#include "panel/main/USBAudioAboutForm.h"
#include "tests/panel/main/MainWindowRecordFixture.h"
#include "tests/support/RealUser.h"
#include "ui/Application.h"

namespace mainwindow_test {
namespace {

using testsupport::RealUser;

TEST_F(MainWindowRecordTest, AboutBoxThroughItsOwnLoop) {
  testsupport::RecordFile file("panel/main/records/about-box.txt");
  TAudioMainForm& f = *form;
  previousAbout = AboutForm;
  about = std::make_unique<TAboutForm>(nullptr);
  AboutForm = about.get();
  ui::Application->SetMainForm(form.get());
  if (ui::Application->Minimized()) ui::Application->Restore();  // as an earlier test may leave it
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

}  // namespace
}  // namespace mainwindow_test
