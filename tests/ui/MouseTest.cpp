// Hit-testing of windowless controls, mouse capture between press and release,
// and overridable message dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Bottom to top: Back (0,0 100x100), Button (20,20 40x40), Cover (30,30 10x10,
// disabled), Hidden (0,0 200x150, invisible).
class MouseTest : public testing::Test {
 protected:
  void SetUp() override {
    back = Add(L"Back", {0, 0, 100, 100});
    button = Add(L"Button", {20, 20, 60, 60});
    cover = Add(L"Cover", {30, 30, 40, 40});
    cover->SetEnabled(false);
    hidden = Add(L"Hidden", {0, 0, 200, 150});
    hidden->SetVisible(false);
    form.OnMouseDown = [this](ui::TObject*, ui::TMouseButton, ui::TShiftState, int x, int y) {
      log.push_back(L"Form down " + std::to_wstring(x) + L"," + std::to_wstring(y));
    };
  }

  ui::TImage* Add(const std::wstring& name, RECT r) {
    auto* image = new ui::TImage(&form);
    image->SetName(name);
    image->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    image->SetParent(&form);
    image->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState, int x, int y) {
      log.push_back(Name(s) + L" down" + (b == ui::mbRight ? L"R " : L" ") + std::to_wstring(x) +
                    L"," + std::to_wstring(y));
    };
    image->OnMouseUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState, int x, int y) {
      log.push_back(Name(s) + L" up" + (b == ui::mbRight ? L"R " : L" ") + std::to_wstring(x) +
                    L"," + std::to_wstring(y));
    };
    image->OnMouseMove = [this](ui::TObject* s, ui::TShiftState, int x, int y) {
      log.push_back(Name(s) + L" move " + std::to_wstring(x) + L"," + std::to_wstring(y));
    };
    image->OnClick = [this](ui::TObject* s) { log.push_back(Name(s) + L" click"); };
    return image;
  }

  static std::wstring Name(ui::TObject* sender) {
    return static_cast<ui::TComponent*>(sender)->Name();
  }

  void Send(UINT msg, int x, int y, WPARAM keys = 0) {
    SendMessageW(form.Handle(), msg, keys, MAKELPARAM(x, y));
  }

  uitest::HiddenForm form;
  ui::TImage *back, *button, *cover, *hidden;
  std::vector<std::wstring> log;
};

TEST_F(MouseTest, ControlAtPosTakesTheTopmostVisibleControl) {
  struct Case {
    POINT p;
    bool allowDisabled;
    const wchar_t* expected;  // nullptr: none
  } cases[] = {
      {{25, 25}, false, L"Button"},
      {{35, 35}, false, L"Button"},  // the disabled cover is passed over
      {{35, 35}, true, L"Cover"},    // unless disabled ones count
      {{59, 59}, true, L"Button"},   // right and bottom edges are outside
      {{60, 60}, true, L"Back"},
      {{150, 120}, true, nullptr},   // only the hidden control is there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " disabled " << c.allowDisabled);
    ui::TControl* hit = form.ControlAtPos(c.p, c.allowDisabled);
    EXPECT_EQ(hit ? hit->Name() : L"(none)", c.expected ? c.expected : L"(none)");
  }
}

TEST_F(MouseTest, PressCapturesUntilReleaseAndClickNeedsTheReleaseInside) {
  // Press on the disabled cover: the enabled picture below it gets the press,
  // in its own coordinates, and keeps the mouse until the release.
  Send(WM_LBUTTONDOWN, 35, 35, MK_LBUTTON);
  EXPECT_EQ(form.Handle(), GetCapture()) << "the press takes the mouse";
  Send(WM_MOUSEMOVE, 90, 90, MK_LBUTTON);
  Send(WM_LBUTTONUP, 90, 90);
  EXPECT_EQ(nullptr, GetCapture()) << "the release gives the mouse back to the other windows";
  // A second press released inside clicks, before the release event.
  Send(WM_LBUTTONDOWN, 25, 25, MK_LBUTTON);
  Send(WM_LBUTTONUP, 26, 27);
  // After the release the mouse goes to what is under it again.
  Send(WM_MOUSEMOVE, 90, 90);
  // Right button: no capture; no click.
  Send(WM_RBUTTONDOWN, 25, 25, MK_RBUTTON);
  Send(WM_RBUTTONUP, 90, 90);
  // The form's own background.
  Send(WM_LBUTTONDOWN, 150, 120, MK_LBUTTON);
  Send(WM_LBUTTONUP, 150, 120);
  // The mouse taken away between press and release (a box or menu took it):
  // the release is no click.
  Send(WM_LBUTTONDOWN, 25, 25, MK_LBUTTON);
  ReleaseCapture();
  Send(WM_LBUTTONUP, 26, 27);
  const std::vector<std::wstring> expected = {
      L"Button down 15,15", L"Button move 70,70", L"Button up 70,70",
      L"Button down 5,5",   L"Button click",      L"Button up 6,7",
      L"Back move 90,90",   L"Button downR 5,5",  L"Back upR 90,90",
      L"Form down 150,120", L"Button down 5,5",   L"Button up 6,7",
  };
  EXPECT_EQ(log, expected);
}

TEST_F(MouseTest, CapturedControlDeletedMidwayGetsNoMoreEvents) {
  Send(WM_LBUTTONDOWN, 25, 25, MK_LBUTTON);
  delete button;
  Send(WM_MOUSEMOVE, 50, 50, MK_LBUTTON);  // the cover is disabled: back gets it
  Send(WM_LBUTTONUP, 50, 50);
  const std::vector<std::wstring> expected = {L"Button down 5,5", L"Back move 50,50",
                                              L"Back up 50,50"};
  EXPECT_EQ(log, expected);
}

class RoutingForm : public uitest::HiddenForm {
 public:
  static constexpr UINT kOwnMessage = WM_APP + 40;
  std::vector<UINT> seenByWndProc;
  int ownMessages = 0;
  void WndProc(ui::TMessage& message) override {
    if (message.Msg == kOwnMessage) seenByWndProc.push_back(message.Msg);
    HiddenForm::WndProc(message);
  }
  void Dispatch(ui::TMessage& message) override {
    if (message.Msg == kOwnMessage) {
      ++ownMessages;
      message.Result = 1234;
      return;
    }
    HiddenForm::Dispatch(message);
  }
};

// A point of a control taken to the screen and back is where it was, for a
// drawn control on the form and for the form itself.
TEST_F(MouseTest, ScreenToClientUndoesClientToScreen) {
  form.Show();
  SetWindowPos(form.Handle(), nullptr, 37, 53, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  POINT origin = {0, 0};
  ::ClientToScreen(form.Handle(), &origin);
  for (const ui::TControl* control : {static_cast<const ui::TControl*>(&form), static_cast<const ui::TControl*>(button)}) {
    const POINT at = {3, 4};
    const POINT screen = control->ClientToScreen(at);
    const int left = control == &form ? 0 : button->Left(), top = control == &form ? 0 : button->Top();
    EXPECT_EQ(origin.x + left + 3, screen.x);
    EXPECT_EQ(origin.y + top + 4, screen.y);
    const POINT back = control->ScreenToClient(screen);
    EXPECT_EQ(3, back.x);
    EXPECT_EQ(4, back.y);
  }
}

TEST(Dispatch, SubclassSeesMessagesBeforeTheInheritedHandling) {
  RoutingForm form;
  // Without a window (Perform) and through the window procedure.
  EXPECT_EQ(form.Perform(RoutingForm::kOwnMessage, 0, 0), 1234);
  EXPECT_FALSE(form.HandleAllocated());
  EXPECT_EQ(SendMessageW(form.Handle(), RoutingForm::kOwnMessage, 0, 0), 1234);
  EXPECT_EQ(form.ownMessages, 2);
  EXPECT_EQ(form.seenByWndProc.size(), 2u);
  // Everything else still reaches the inherited handling (WM_CLOSE hides).
  form.Show();
  SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
}

}  // namespace
