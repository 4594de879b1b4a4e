// Component ownership, names, tags and class names.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

#include <string>
#include <vector>

namespace {

TEST(Components, OwnerListsFindsByNameAndDeletesWhatItOwns) {
  auto* form = new uitest::HiddenForm;
  auto* image = new ui::TImage(form);
  image->SetName(L"CloseImage");
  image->SetTag(0);
  auto* label = new ui::TLabel(form);
  label->SetName(L"Menu1Label");
  label->SetTag(2);
  auto* shape = new ui::TShape(form);
  shape->SetName(L"LED01Shape");
  shape->SetTag(481);
  auto* timer = new ui::TTimer(form);
  timer->SetName(L"Timer1");

  ASSERT_EQ(form->ComponentCount(), 4);
  EXPECT_EQ(form->Component(0), image);  // creation order
  EXPECT_EQ(form->Component(3), timer);
  EXPECT_EQ(form->Component(4), nullptr);
  EXPECT_EQ(form->Component(-1), nullptr);
  EXPECT_EQ(form->FindComponent(L"Menu1Label"), label);
  EXPECT_EQ(form->FindComponent(L"menu1label"), nullptr);  // exact
  EXPECT_EQ(form->FindComponent(L""), nullptr);
  EXPECT_EQ(form->FindComponent(L"LED01Shape")->Tag(), 481);

  const std::wstring classes[] = {L"TImage", L"TLabel", L"TShape", L"TTimer"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form->Component(i)->ClassName(), classes[i]);

  // Deleting a component takes it out of its owner's list.
  delete label;
  EXPECT_EQ(form->ComponentCount(), 3);
  EXPECT_EQ(form->FindComponent(L"Menu1Label"), nullptr);
  delete form;  // deletes the image, shape and timer (a leak checker would see them otherwise)
}

TEST(Components, ParentDeletesItsChildrenAndZOrderFollowsParenting) {
  uitest::HiddenForm form;
  auto* group = new ui::TGroupBox(&form);
  group->SetParent(&form);
  auto* inner = new ui::TLabel(&form);  // owned by the form, placed in the group
  inner->SetParent(group);
  auto* a = new ui::TImage(&form);
  a->SetParent(&form);
  ASSERT_EQ(form.ControlCount(), 2);
  EXPECT_EQ(form.Control(0), group);
  EXPECT_EQ(form.Control(1), a);
  a->SendToBack();
  EXPECT_EQ(form.Control(0), a);
  EXPECT_EQ(group->ControlCount(), 1);
  int before = form.ComponentCount();
  delete group;  // takes its child with it, both leave the owner's list
  EXPECT_EQ(form.ComponentCount(), before - 2);
  EXPECT_EQ(form.ControlCount(), 1);
}

TEST(Components, PropertiesHoldWithoutAWindow) {
  ui::TForm form(nullptr);
  ui::TCheckBox box(nullptr);
  box.SetParent(&form);
  box.SetBounds(5, 6, 70, 20);
  box.SetCaption(L"Bee");
  box.SetVisible(false);
  box.SetEnabled(false);
  box.SetHint(L"test sound");
  EXPECT_FALSE(form.HandleAllocated());
  EXPECT_FALSE(box.HandleAllocated());
  EXPECT_EQ(box.Left(), 5);
  EXPECT_EQ(box.Top(), 6);
  EXPECT_EQ(box.Width(), 70);
  EXPECT_EQ(box.Height(), 20);
  EXPECT_EQ(box.Caption(), L"Bee");
  EXPECT_FALSE(box.Visible());
  EXPECT_FALSE(box.Enabled());
  EXPECT_EQ(box.Hint(), L"test sound");
  // Once the form gets its window, the child's window carries the same state.
  HWND hwnd = box.Handle();
  ASSERT_TRUE(hwnd);
  EXPECT_TRUE(form.HandleAllocated());
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  wchar_t text[16] = {};
  GetWindowTextW(hwnd, text, 16);
  EXPECT_STREQ(text, L"Bee");
  box.SetParent(nullptr);
}

TEST(Components, CheckAndRadioStatesAndTheirClickEvents) {
  uitest::HiddenForm form;
  auto* r1 = new ui::TRadioButton(&form);
  auto* r2 = new ui::TRadioButton(&form);
  auto* other = new ui::TGroupBox(&form);
  auto* r3 = new ui::TRadioButton(&form);
  for (auto* r : {r1, r2}) r->SetParent(&form);
  other->SetParent(&form);
  r3->SetParent(other);
  int clicks = 0;
  for (auto* r : {r1, r2, r3}) r->OnClick = [&](ui::TObject*) { ++clicks; };
  r1->SetChecked(true);
  r3->SetChecked(true);  // another parent: r1 stays checked
  EXPECT_TRUE(r1->Checked());
  r2->Click();  // as a user click
  EXPECT_FALSE(r1->Checked());
  EXPECT_TRUE(r2->Checked());
  EXPECT_TRUE(r3->Checked());
  r2->Click();  // already checked: no event
  EXPECT_EQ(clicks, 3);
  r2->SetChecked(false);  // unchecking fires nothing
  EXPECT_EQ(clicks, 3);

  auto* box = new ui::TCheckBox(&form);
  box->SetParent(&form);
  int boxClicks = 0;
  box->OnClick = [&](ui::TObject*) { ++boxClicks; };
  box->SetChecked(true);
  box->SetChecked(true);
  box->Click();
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(boxClicks, 2);
  // The window shows what the object holds.
  HWND hwnd = box->Handle();
  SendMessageW(hwnd, BM_CLICK, 0, 0);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(SendMessageW(hwnd, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(boxClicks, 3);
}

TEST(Components, RadioGroupAndTrackBarAndNotebook) {
  uitest::HiddenForm form;
  auto* group = new ui::TRadioGroup(&form);
  group->SetParent(&form);
  for (const wchar_t* item : {L"None", L"Music", L"Game", L"Movie"}) group->AddItem(item);
  int clicks = 0;
  group->OnClick = [&](ui::TObject*) { ++clicks; };
  group->SetItemIndex(2);
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_TRUE(group->Button(2)->Checked());
  group->Button(0)->Click();
  EXPECT_EQ(group->ItemIndex(), 0);
  EXPECT_FALSE(group->Button(2)->Checked());
  EXPECT_EQ(clicks, 2);
  group->SetItemIndex(9);  // clamped to the last item
  EXPECT_EQ(group->ItemIndex(), 3);

  auto* bar = new ui::TTrackBar(&form);
  bar->SetParent(&form);
  bar->SetRange(1, 255);
  bar->SetPosition(1);
  int changes = 0;
  bar->OnChange = [&](ui::TObject*) { ++changes; };
  bar->SetPosition(300);
  EXPECT_EQ(bar->Position(), 255);
  bar->SetPosition(255);
  EXPECT_EQ(changes, 1);
  // A position moved in the window reaches the object and OnChange.
  HWND hwnd = bar->Handle();
  SendMessageW(hwnd, TBM_SETPOS, TRUE, 40);
  SendMessageW(form.Handle(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 40),
               reinterpret_cast<LPARAM>(hwnd));
  EXPECT_EQ(bar->Position(), 40);
  EXPECT_EQ(changes, 2);

  auto* book = new ui::TNotebook(&form);
  book->SetParent(&form);
  book->AddPage(L"Language");
  book->AddPage(L"InstallPage");
  book->AddPage(L"FinishPage");
  EXPECT_EQ(book->PageIndex(), 0);
  EXPECT_TRUE(book->Page(0)->Visible());
  book->SetActivePage(L"FinishPage");
  EXPECT_EQ(book->PageIndex(), 2);
  EXPECT_FALSE(book->Page(0)->Visible());
  EXPECT_TRUE(book->Page(2)->Visible());
  book->SetPageIndex(7);  // ignored
  EXPECT_EQ(book->ActivePage(), L"FinishPage");
}

}  // namespace

namespace {

TEST(Components, EnterAndEscapeReachTheDefaultAndCancelButtons) {
  uitest::HiddenForm form;
  form.SetBorderStyle(ui::bsDialog);
  auto* group = new ui::TGroupBox(&form);
  group->SetParent(&form);
  auto* next = new ui::TBitBtn(&form);
  next->SetParent(group);
  next->SetDefault(true);
  next->SetModalResult(ui::mrOk);
  auto* cancel = new ui::TBitBtn(&form);
  cancel->SetParent(&form);
  cancel->SetCancel(true);
  std::vector<std::wstring> clicks;
  next->OnClick = [&](ui::TObject*) { clicks.push_back(L"next"); };
  cancel->OnClick = [&](ui::TObject*) { clicks.push_back(L"cancel"); };
  HWND hwnd = form.Handle();
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  next->SetEnabled(false);  // a disabled default button is not pressed
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(clicks, (std::vector<std::wstring>{L"next", L"cancel"}));
  EXPECT_EQ(form.ModalResult(), ui::mrOk);  // the button's result goes to its form
  // A click in the window arrives the same way.
  SendMessageW(cancel->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks.size(), 3u);
}

}  // namespace

namespace {

TEST(Components, OwnerFiresOnDestroyWhileTheDerivedFormStillExists) {
  static std::vector<std::wstring> order;
  order.clear();
  struct PageForm : ui::TForm {
    explicit PageForm(ui::TComponent* owner, std::wstring name) : TForm(owner), label(std::move(name)) {
      OnDestroy = [this](ui::TObject*) { order.push_back(label); };  // reads a derived member
    }
    std::wstring label;
  };
  auto* root = new ui::TComponent(nullptr);
  new PageForm(root, L"first");
  new PageForm(root, L"second");
  delete root;  // the last created goes first
  EXPECT_EQ(order, (std::vector<std::wstring>{L"second", L"first"}));
  (new PageForm(nullptr, L"freed"))->Free();
  EXPECT_EQ(order.back(), L"freed");
}

}  // namespace

namespace {

// A windowed control shows what its properties say once it has a window: a
// new font reaches the window, and a list emptied and filled again holds only
// the new items.
TEST(Components, WindowedControlsFollowTheirFontAndItems) {
  uitest::HiddenForm form;
  auto* list = new ui::TComboBox(&form);
  list->SetParent(&form);
  for (const wchar_t* item : {L"one", L"two", L"three"}) list->Items().Add(item);
  HWND box = list->Handle();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 3);
  list->Items().Clear();
  EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 0);
  list->Items().Add(L"four");
  EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 1);

  list->Font().SetHeight(3 * list->Font().Height());
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)), list->Font().Handle());

  // An index past the last item selects nothing.
  list->SetItemIndex(1);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), CB_ERR);

  // A control placed on a form takes the form's font, drawn or windowed.
  form.Font().SetName(L"Tahoma");
  form.Font().SetHeight(-15);
  auto* label = new ui::TLabel(&form);
  label->SetParent(&form);
  auto* placed = new ui::TComboBox(&form);
  placed->SetParent(&form);
  for (ui::TControl* c : {static_cast<ui::TControl*>(label), static_cast<ui::TControl*>(placed)}) {
    EXPECT_EQ(c->Font().Name(), L"Tahoma");
    EXPECT_EQ(c->Font().Height(), -15);
  }
  LOGFONTW shown = {};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(placed->Handle(), WM_GETFONT, 0, 0)), sizeof(shown), &shown);
  EXPECT_STREQ(shown.lfFaceName, L"Tahoma");
}

// A progress bar's window shows the bar's range and position: those set before
// the window is made, and each one set after.
TEST(Components, AProgressBarsWindowShowsItsRangeAndPosition) {
  uitest::HiddenForm form;
  auto* progress = new ui::TProgressBar(&form);
  progress->SetParent(&form);
  progress->SetMax(200);
  progress->SetPosition(30);
  const HWND bar = progress->Handle();
  ASSERT_NE(bar, nullptr);
  const auto shown = [&] {
    return std::vector<LRESULT>{SendMessageW(bar, PBM_GETRANGE, TRUE, 0), SendMessageW(bar, PBM_GETRANGE, FALSE, 0),
                                SendMessageW(bar, PBM_GETPOS, 0, 0)};
  };
  EXPECT_EQ(shown(), (std::vector<LRESULT>{0, 200, 30})) << "set before the window";
  progress->SetPosition(42);
  EXPECT_EQ(shown(), (std::vector<LRESULT>{0, 200, 42})) << "set";
  progress->SetPosition(250);
  EXPECT_EQ(shown(), (std::vector<LRESULT>{0, 200, 200})) << "set past the end";
  progress->SetMin(20);
  progress->SetMax(100);
  EXPECT_EQ(shown(), (std::vector<LRESULT>{20, 100, 100})) << "a new range";
}

// A drawn control disabled or enabled on a shown form is drawn again in its
// new look (a disabled label's text greys).
TEST(Components, EnablingADrawnControlRepaintsIt) {
  uitest::HiddenForm form;
  auto* label = new ui::TLabel(&form);
  label->SetAutoSize(false);
  label->SetCaption(L"Level");
  label->SetBounds(40, 30, 60, 20);
  label->SetParent(&form);
  form.Show();
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    UpdateWindow(form.Handle());
    ValidateRect(form.Handle(), nullptr);
    label->SetEnabled(enabled);
    RECT update = {};
    ASSERT_TRUE(GetUpdateRect(form.Handle(), &update, FALSE)) << "nothing to draw again";
    EXPECT_TRUE(PtInRect(&update, POINT{45, 35}) && PtInRect(&update, POINT{99, 49}));
  }
}

}  // namespace
