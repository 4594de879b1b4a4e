// A modal form's own loop as a user meets it, with the real pointer and
// keyboard: the windows under it take no click and no key until it ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RealUser.h"
#include "tests/support/WindowRecord.h"
#include "ui/Application.h"
#include "ui/StdCtrls.h"

namespace {

ui::TButton* NewButton(ui::TForm* form, const wchar_t* name, int left, int top) {
  auto* button = new ui::TButton(form);
  button->SetName(name);
  button->SetCaption(name);
  button->SetBounds(left, top, 75, 25);
  button->SetParent(form);
  return button;
}

// A main window whose Open button shows a dialog modally, and whose Count
// button counts its clicks; the dialog has OK (default) and Cancel.
class Windows {
 public:
  Windows() : main(nullptr), dialog(nullptr) {
    main.SetName(L"Main");
    main.SetBorderStyle(ui::bsSingle);
    main.SetCaption(L"Main");
    main.SetBounds(100, 100, 320, 200);
    open = NewButton(&main, L"Open", 20, 20);
    count = NewButton(&main, L"Count", 120, 20);
    open->OnClick = [this](ui::TObject*) { result = dialog.ShowModal(); };
    count->OnClick = [this](ui::TObject*) { ++counted; };
    dialog.SetName(L"Dialog");
    dialog.SetBorderStyle(ui::bsDialog);
    dialog.SetCaption(L"Dialog");
    dialog.SetBounds(460, 100, 240, 120);
    ok = NewButton(&dialog, L"OK", 20, 50);
    ok->SetDefault(true);
    ok->SetModalResult(ui::mrOk);
    cancel = NewButton(&dialog, L"Cancel", 120, 50);
    cancel->SetCancel(true);
    cancel->SetModalResult(ui::mrCancel);
  }
  ui::TForm main;
  ui::TForm dialog;
  ui::TButton *open, *count, *ok, *cancel;
  int counted = 0;
  int result = ui::mrNone;
};

TEST(ModalLoop, TheWindowsUnderAModalFormTakeNoInputUntilItEnds) {
  const struct {
    const char* what;
    UINT closingKey;  // 0: the Cancel button clicked
    int result;
  } cases[] = {
      {"Enter presses the default OK", VK_RETURN, ui::mrOk},
      {"Escape presses Cancel", VK_ESCAPE, ui::mrCancel},
      {"Cancel clicked", 0, ui::mrCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Windows w;
    w.main.Show();
    SetForegroundWindow(w.main.Handle());
    ui::Application->ProcessMessages();
    testsupport::WindowRecord record(false);
    record.OnlyForms({&w.main, &w.dialog});
    record.Track(&w.dialog);
    std::string whileUp, afterClick, afterClose;
    testsupport::RealUser::Play([&](testsupport::RealUser& user) {
      user.Click(*w.count);
      user.OnWindowThread([&] { record.Take(); });
      user.Click(*w.open);
      user.OnWindowThread([&] { whileUp = record.Take(); });
      user.Click(*w.count);
      user.Click(w.main);  // its background: not even made active
      user.OnWindowThread([&] { afterClick = record.Take(); });
      if (c.closingKey != 0)
        user.Key(c.closingKey);
      else
        user.Click(*w.cancel);
      user.OnWindowThread([&] { afterClose = record.Take(); });
      user.Click(*w.count);
    });
    EXPECT_EQ(w.result, c.result);
    EXPECT_EQ(w.counted, 2) << "the click while the dialog was up reached the main window";
    EXPECT_NE(std::string::npos, whileUp.find("Main: enabled yes -> no")) << whileUp;
    EXPECT_NE(std::string::npos, whileUp.find("Dialog: visible no -> yes")) << whileUp;
    EXPECT_EQ("", afterClick) << "the main window took a click";
    EXPECT_NE(std::string::npos, afterClose.find("Main: enabled no -> yes")) << afterClose;
    EXPECT_NE(std::string::npos, afterClose.find("Dialog: visible yes -> no")) << afterClose;
  }
}

}  // namespace
