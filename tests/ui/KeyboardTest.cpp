// Keys pressed in the layer's forms: in a form with a frame Tab, Enter and
// Escape act as in a dialog; in a borderless one every key goes to the
// focused control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "tests/support/HangGuard.h"
#include "tests/support/KeyPress.h"
#include "ui/Application.h"
#include "ui/StdCtrls.h"

namespace {

// A shown form with, in tab order, a slider (Level, at 5 of 0..10), the
// default button OK, the cancel button Cancel and a group box holding the
// check box Loud.
class KeyForm : public ui::TForm {
 public:
  explicit KeyForm(ui::TFormBorderStyle border) : TForm(nullptr) {
    SetBorderStyle(border);
    SetCaption(L"Keys");
    SetClientSize(320, 120);
    level = new ui::TTrackBar(this);
    level->SetName(L"Level");
    level->SetBounds(10, 10, 150, 45);
    level->SetPosition(5);
    level->SetParent(this);
    ok = Button(L"OK", 10, ui::mrOk);
    ok->SetDefault(true);
    cancel = Button(L"Cancel", 100, ui::mrCancel);
    cancel->SetCancel(true);
    auto* group = new ui::TGroupBox(this);
    group->SetBounds(180, 60, 130, 50);
    group->SetParent(this);
    loud = new ui::TCheckBox(this);
    loud->SetName(L"Loud");
    loud->SetBounds(10, 20, 100, 17);
    loud->SetParent(group);
  }
  ui::TButton* Button(const wchar_t* name, int left, int result) {
    auto* b = new ui::TButton(this);
    b->SetName(name);
    b->SetCaption(name);
    b->SetBounds(left, 80, 75, 25);
    b->SetModalResult(result);
    b->SetParent(this);
    b->OnClick = [this, name](ui::TObject*) { clicks.push_back(name); };
    return b;
  }
  std::wstring FocusedName() const {
    for (ui::TWinControl* c : {static_cast<ui::TWinControl*>(level), static_cast<ui::TWinControl*>(ok),
                               static_cast<ui::TWinControl*>(cancel), static_cast<ui::TWinControl*>(loud)})
      if (c->Focused()) return c->Name();
    return L"<none>";
  }
  ui::TTrackBar* level;
  ui::TButton *ok, *cancel;
  ui::TCheckBox* loud;
  std::vector<std::wstring> clicks;
};

TEST(Keys, AFramedFormActsAsADialogAndABorderlessOneLeavesThemToTheControl) {
  const struct {
    const char* what;
    ui::TFormBorderStyle border;
    const wchar_t* focus;  // where the focus is before the key
    UINT key;
    const wchar_t* focusAfter;
    const wchar_t* clicked;  // the button pressed, or empty
    int level;               // the slider's position after the key
  } cases[] = {
      {"Tab moves to the next control", ui::bsDialog, L"Level", VK_TAB, L"OK", L"", 5},
      {"Tab goes into a group box", ui::bsDialog, L"Cancel", VK_TAB, L"Loud", L"", 5},
      {"Tab from the last control comes round", ui::bsDialog, L"Loud", VK_TAB, L"Level", L"", 5},
      {"Enter presses the default button", ui::bsDialog, L"Level", VK_RETURN, L"Level", L"OK", 5},
      {"Enter presses the focused button", ui::bsDialog, L"Cancel", VK_RETURN, L"Cancel", L"Cancel", 5},
      {"Escape presses the cancel button", ui::bsDialog, L"OK", VK_ESCAPE, L"OK", L"Cancel", 5},
      {"an arrow moves the focused slider", ui::bsDialog, L"Level", VK_RIGHT, L"Level", L"", 6},
      {"a single frame is a dialog too", ui::bsSingle, L"Level", VK_TAB, L"OK", L"", 5},
      {"borderless: Tab stays in the control", ui::bsNone, L"Level", VK_TAB, L"Level", L"", 5},
      {"borderless: Enter presses nothing", ui::bsNone, L"Level", VK_RETURN, L"Level", L"", 5},
      {"borderless: Escape presses nothing", ui::bsNone, L"OK", VK_ESCAPE, L"OK", L"", 5},
      {"borderless: an arrow moves the slider", ui::bsNone, L"Level", VK_LEFT, L"Level", L"", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyForm form(c.border);
    form.Show();
    SetForegroundWindow(form.Handle());
    ui::Application->ProcessMessages();
    static_cast<ui::TWinControl*>(form.FindComponent(c.focus))->SetFocus();
    ASSERT_EQ(form.FocusedName(), c.focus);
    testsupport::PressKey(c.key, form.Handle());
    EXPECT_EQ(form.FocusedName(), c.focusAfter);
    EXPECT_EQ(form.clicks, c.clicked[0] ? std::vector<std::wstring>{c.clicked} : std::vector<std::wstring>{});
    EXPECT_EQ(form.level->Position(), c.level);
  }
}

// A drop-down list chosen from the keyboard, as in the installer's language
// page: an arrow selects the next item and fires OnChange once; the focus
// coming and going (the list's other notifications) leaves the choice as it is.
TEST(Keys, ArrowsChooseInADropDownListAndTheFocusKeepsTheChoice) {
  KeyForm form(ui::bsDialog);
  auto* list = new ui::TComboBox(&form);
  list->SetStyle(ui::csDropDownList);
  list->SetBounds(180, 10, 120, 21);
  list->SetParent(&form);
  for (const wchar_t* item : {L"English", L"Russian", L"SChinese"}) list->Items().Add(item);
  list->SetItemIndex(0);
  std::vector<int> changes;
  list->OnChange = [&](ui::TObject*) { changes.push_back(list->ItemIndex()); };
  form.Show();
  SetForegroundWindow(form.Handle());
  ui::Application->ProcessMessages();
  list->SetFocus();
  ui::Application->ProcessMessages();
  ASSERT_TRUE(list->Focused());
  EXPECT_EQ(0, list->ItemIndex()) << "the focus alone changes nothing";
  EXPECT_TRUE(changes.empty());

  testsupport::PressKey(VK_DOWN, form.Handle());
  EXPECT_EQ(1, list->ItemIndex());
  EXPECT_EQ(L"Russian", list->SelectedText());
  EXPECT_EQ(std::vector<int>{1}, changes) << "one change, with the new item already selected";

  form.level->SetFocus();
  ui::Application->ProcessMessages();
  ASSERT_FALSE(list->Focused());
  EXPECT_EQ(1, list->ItemIndex()) << "the focus leaving keeps the choice";
  EXPECT_EQ(L"Russian", list->SelectedText());
  EXPECT_EQ(std::vector<int>{1}, changes);
}

// A modal dialog ends with Enter on its default button and with Escape on its
// cancel button, as the user pressed them.
TEST(Keys, EnterAndEscapeEndAModalDialog) {
  const struct {
    UINT key;
    int result;
  } cases[] = {{VK_RETURN, ui::mrOk}, {VK_ESCAPE, ui::mrCancel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key == VK_RETURN ? "Enter" : "Escape");
    const testsupport::HangGuard guard(c.key == VK_RETURN ? "the dialog's showing ended by Enter"
                                                          : "the dialog's showing ended by Escape");
    KeyForm form(ui::bsDialog);
    // Inside the modal loop: the key, then (should the key not end the loop)
    // an end that no key gives.
    ui::Application->Queue([&form, key = c.key] {
      form.level->SetFocus();
      testsupport::PostKey(key, form.Handle());
      ui::Application->Queue([&form] {
        if (form.Visible()) form.SetModalResult(ui::mrAbort);
      });
    });
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_FALSE(form.Visible());
    ui::Application->ProcessMessages();
  }
}

}  // namespace
