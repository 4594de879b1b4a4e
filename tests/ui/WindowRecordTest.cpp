// The record the scenario tests compare: every control of a window with what
// a user sees of it, then only what changed, so that a fault anywhere on the
// screen shows as a line of its own.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/WindowRecord.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace uitest {
namespace {

// Builds small forms from real controls and compares the text WindowRecord gives for them. The
// first Take describes each control in full, and each later one gives only the differences from
// the Take before, so the steps of a test depend on their order. The first test changes controls
// through their properties, the second changes the Win32 windows directly, and the last checks
// FirstDifference on plain strings.
TEST(WindowRecord, ListsAWindowWholeThenOnlyWhatChanged) {
  HiddenForm form;
  form.SetName(L"Panel");
  auto* label = new ui::TLabel(&form);
  label->SetName(L"Title");
  label->SetParent(&form);
  label->SetAutoSize(false);
  label->SetBounds(4, 5, 60, 14);
  label->SetCaption(L"Volume");
  label->Font().SetColor(0x123456);
  auto* bar = new ui::TTrackBar(&form);
  bar->SetName(L"Level");
  bar->SetParent(&form);
  bar->SetBounds(4, 30, 100, 20);
  bar->SetRange(0, 30);
  bar->SetPosition(7);
  auto* check = new ui::TCheckBox(&form);
  check->SetParent(&form);  // no name: its class stands for it
  check->SetBounds(4, 60, 80, 16);
  auto* shape = new ui::TShape(&form);
  shape->SetName(L"Swatch");
  shape->SetParent(&form);
  shape->SetBounds(120, 30, 10, 10);
  shape->Brush().SetColor(0x00FF00);

  testsupport::WindowRecord record(false);
  // This form is never shown and is handed over by Track; the form in the next test is shown and
  // does without the call.
  record.Track(&form);
  record.OnlyForms({&form});
  const std::string whole = record.Take();
  EXPECT_NE(std::string::npos, whole.find("Panel/Title: TLabel bounds=4,5 60x14 caption=\"Volume\" font=Tahoma/-11/0x123456"))
      << whole;
  EXPECT_NE(std::string::npos, whole.find("Panel/Level: TTrackBar bounds=4,30 100x20 tabstop=yes position=7 range=0..30")) << whole;
  EXPECT_NE(std::string::npos, whole.find("Panel/<TCheckBox>: TCheckBox bounds=4,60 80x16 tabstop=yes checked=no")) << whole;
  EXPECT_NE(std::string::npos, whole.find("Panel/Swatch: TShape bounds=120,30 10x10 shape=rectangle brush=0x00FF00 pen=0x000000/1"))
      << whole;
  // A Take with no change in between must be empty, which proves that the call before it moved the
  // baseline.
  EXPECT_EQ("", record.Take()) << "nothing changed";

  label->SetCaption(L"Gain");
  label->Font().SetColor(0x654321);
  bar->SetPosition(9);
  check->SetChecked(true);
  shape->Hide();
  // One line per control, with its changes joined by commas: caption and font of Title share a
  // line. Properties left alone, such as bounds, do not appear.
  EXPECT_EQ(
      "Panel/Title: caption \"Volume\" -> \"Gain\", font Tahoma/-11/0x123456 -> Tahoma/-11/0x654321\n"
      "Panel/Level: position 7 -> 9\n"
      "Panel/<TCheckBox>: checked no -> yes\n"
      "Panel/Swatch: visible yes -> no\n",
      record.Take());

  delete shape;
  // Swatch was already hidden, yet its removal is still reported: a hidden control stays in the
  // record until it is deleted.
  EXPECT_EQ("- Panel/Swatch\n", record.Take());
}

// What a keyboard user depends on is read from the windows themselves, so a
// window whose style or state differs from the control's properties shows.
TEST(WindowRecord, ReadsEnabledTabStopsTheDefaultButtonAndTheFocusFromTheWindows) {
  ui::TForm form(nullptr);
  form.SetName(L"Keys");
  form.SetBorderStyle(ui::bsDialog);
  form.SetClientSize(300, 120);
  auto* level = new ui::TTrackBar(&form);
  level->SetName(L"Level");
  level->SetParent(&form);
  level->SetBounds(10, 10, 150, 30);
  auto* ok = new ui::TButton(&form);
  ok->SetName(L"OK");
  ok->SetParent(&form);
  ok->SetBounds(10, 80, 75, 25);
  ok->SetDefault(true);
  auto* cancel = new ui::TButton(&form);
  cancel->SetName(L"Cancel");
  cancel->SetParent(&form);
  cancel->SetBounds(100, 80, 75, 25);
  form.Show();
  SetForegroundWindow(form.Handle());
  // Lets the messages from showing and activating the form be handled before the focus is set and
  // the record reads it.
  ui::Application->ProcessMessages();
  // Level comes first in the tab order, so focus on OK can only come from this call.
  ok->SetFocus();

  testsupport::WindowRecord record(false);
  record.OnlyForms({&form});
  const std::string whole = record.Take();
  EXPECT_NE(std::string::npos, whole.find("focus=Keys/OK active=yes tab order=\"Keys/Level, Keys/OK, Keys/Cancel\""))
      << whole;
  EXPECT_NE(std::string::npos, whole.find("Keys/Level: TTrackBar bounds=10,10 150x30 tabstop=yes")) << whole;
  EXPECT_NE(std::string::npos, whole.find("Keys/OK: TButton bounds=10,80 75x25 tabstop=yes default=yes")) << whole;
  // The line break in the sought text proves that nothing follows tabstop=yes, so Cancel is not
  // listed as a default button.
  EXPECT_NE(std::string::npos, whole.find("Keys/Cancel: TButton bounds=100,80 75x25 tabstop=yes\n")) << whole;

  // Each window changed behind its control's back.
  SetWindowLongW(cancel->Handle(), GWL_STYLE, GetWindowLongW(cancel->Handle(), GWL_STYLE) & ~WS_TABSTOP);
  // Changes the button's style in the window only; the SetDefault(true) made earlier is not
  // undone, so "default yes -> no" must come from the window.
  SendMessageW(ok->Handle(), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EnableWindow(level->Handle(), FALSE);
  SetFocus(cancel->Handle());
  // The tab order shrinks from three to one: Level drops out because it is disabled, though it
  // keeps its tab stop, and Cancel because its WS_TABSTOP bit is gone. Cancel can still take the
  // focus, since SetFocus does not look at that bit.
  EXPECT_EQ(
      "Keys: focus Keys/OK -> Keys/Cancel, tab order \"Keys/Level, Keys/OK, Keys/Cancel\" -> \"Keys/OK\"\n"
      "Keys/Level: enabled yes -> no\n"
      "Keys/OK: default yes -> no\n"
      "Keys/Cancel: tabstop yes -> no\n",
      record.Take());
  EnableWindow(form.Handle(), FALSE);
  // With a null window no control has the keyboard focus, which the record writes as "none".
  SetFocus(nullptr);
  EXPECT_EQ("Keys: enabled yes -> no, focus Keys/Cancel -> none\n", record.Take());
}

TEST(WindowRecord, ADifferenceShowsTheFirstLinesThatDiffer) {
  EXPECT_EQ("", testsupport::FirstDifference("a\nb\n", "a\nb\n"));
  EXPECT_EQ(
      "first difference at line 2 (- reviewed record, + this run):\n"
      "  - b\n"
      "  + x\n",
      testsupport::FirstDifference("a\nb\nc\n", "a\nx\nc\n"));
}

}  // namespace
}  // namespace uitest
