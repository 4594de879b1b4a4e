// Window regions, menus, the folder list, the tray icon and threads.
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "tests/support/ColorDialogUser.h"
#include "tests/support/ImportHook.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/MediaPlayer.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"
#include "ui/Threads.h"
#include "ui/TrayIcon.h"

namespace {

TEST(Region, AppliedToTheWindowBeforeAndAfterItsHandle) {
  uitest::HiddenForm early;
  early.SetWindowRgn(CreateEllipticRgn(0, 0, 200, 150));
  EXPECT_FALSE(early.HandleAllocated());
  uitest::HiddenForm late;
  late.Handle();
  late.SetWindowRgn(CreateEllipticRgn(0, 0, 200, 150));
  for (ui::TForm* form : {static_cast<ui::TForm*>(&early), static_cast<ui::TForm*>(&late)}) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(form->Handle(), region), ERROR);
    EXPECT_TRUE(PtInRegion(region, 100, 75));
    EXPECT_FALSE(PtInRegion(region, 2, 2));  // the ellipse cuts the corner
    DeleteObject(region);
  }
  late.SetWindowRgn(nullptr);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(late.Handle(), region), ERROR);
  EXPECT_EQ(late.WindowRgnCopy(), nullptr);
  DeleteObject(region);
}

// A form's window stands among other programs' windows as a user expects:
// above them only when the form is made to stay on top, and with a taskbar
// button of its own only as the main form (or when there is no main form yet,
// as while the main form is being built).
TEST(FormWindow, OnTopOnlyWhenAskedAndOnTheTaskbarAsTheMainForm) {
  struct MainFormBack {
    ui::TForm* form = ui::Application->MainForm();
    ~MainFormBack() { ui::Application->SetMainForm(form); }
  } back;
  ui::Application->SetMainForm(nullptr);
  uitest::HiddenForm first;
  first.Handle();
  uitest::HiddenForm main, other, onTop;
  ui::Application->SetMainForm(&main);
  onTop.SetFormStyle(ui::fsStayOnTop);
  const struct {
    ui::TForm* form;
    bool topmost, taskbar;
    const char* what;
  } cases[] = {
      {&main, false, true, "the main form"},
      {&other, false, false, "another form"},
      {&onTop, true, false, "another form, made to stay on top"},
      {&first, false, true, "a form made while there is no main form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LONG ex = GetWindowLongW(c.form->Handle(), GWL_EXSTYLE);
    EXPECT_EQ((ex & WS_EX_TOPMOST) != 0, c.topmost);
    EXPECT_EQ((ex & WS_EX_APPWINDOW) != 0, c.taskbar);
    EXPECT_EQ(GetWindow(c.form->Handle(), GW_OWNER), ui::Application->Handle());
  }
}

// A screen-centred form is placed for its first show: made at its place when
// its window is made before that show (not moved there when it shows), placed
// again at the show when its bounds changed meanwhile, and never again later.
TEST(FormWindow, ScreenCentredFormIsMadeAtItsPlaceAndPlacedOnce) {
  class CountingForm : public uitest::HiddenForm {
   public:
    int moves = 0;  // position changes its window was told of
    void WndProc(ui::TMessage& message) override {
      if (message.Msg == WM_WINDOWPOSCHANGED &&
          !(reinterpret_cast<const WINDOWPOS*>(message.LParam)->flags & SWP_NOMOVE))
        ++moves;
      uitest::HiddenForm::WndProc(message);
    }
  };
  const auto centred = [](int width, int height) {
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    return RECT{x, y, x + width, y + height};
  };
  const auto windowRect = [](ui::TForm& form) {
    RECT r;
    GetWindowRect(form.Handle(), &r);
    return r;
  };
  const struct {
    const char* what;
    void (*meanwhile)(ui::TForm&);  // between the window made and its first show
    int width, height;  // its size when shown
    int movesAtShow;
  } cases[] = {
      {"shown as made", [](ui::TForm&) {}, 200, 150, 0},
      {"resized before it shows", [](ui::TForm& f) { f.SetClientSize(300, 120); }, 300, 120, 1},
      {"moved before it shows", [](ui::TForm& f) { f.SetBounds(5, 7, f.Width(), f.Height()); }, 200, 150, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CountingForm form;
    form.SetPosition(ui::poScreenCenter);
    form.Handle();
    RECT made = windowRect(form);
    const RECT expectedMade = centred(200, 150);
    EXPECT_TRUE(EqualRect(&made, &expectedMade)) << made.left << "," << made.top;
    c.meanwhile(form);
    form.moves = 0;
    form.Show();
    EXPECT_EQ(form.moves, c.movesAtShow);
    RECT shown = windowRect(form);
    const RECT expectedShown = centred(c.width, c.height);
    EXPECT_TRUE(EqualRect(&shown, &expectedShown)) << shown.left << "," << shown.top;
    // Moved while shown, it stays there when it shows again.
    form.SetBounds(11, 13, form.Width(), form.Height());
    form.Hide();
    form.Show();
    EXPECT_EQ(form.Left(), 11);
    EXPECT_EQ(form.Top(), 13);
    RECT again = windowRect(form);
    EXPECT_EQ(again.left, 11);
    EXPECT_EQ(again.top, 13);
    form.Hide();
  }
}

// A form whose window the system refuses (here: a window class nobody
// registered) says so when it is shown, plainly or as a modal window, instead
// of leaving its program running with nothing on the screen; a modal one
// leaves the other windows as they were.
TEST(FormWindow, AFormWhoseWindowCannotBeMadeSaysSoWhenShown) {
  class RefusedForm : public uitest::HiddenForm {
   protected:
    void CreateParamsFor(CreateParams& params) override {
      uitest::HiddenForm::CreateParamsFor(params);
      params.className = L"NoWindowClassOfThatName";
    }
  };
  uitest::HiddenForm other;
  other.Show();
  const struct {
    const char* how;
    void (*show)(ui::TForm&);
  } cases[] = {
      {"shown", [](ui::TForm& f) { f.Show(); }},
      {"shown as a modal window", [](ui::TForm& f) { f.ShowModal(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    RefusedForm form;
    form.SetCaption(L"Setup");
    std::wstring message;
    try {
      c.show(form);
    } catch (const ui::Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message.rfind(L"The window \"Setup\" could not be made: ", 0), 0u) << std::string(message.begin(), message.end());
    EXPECT_GT(message.size(), std::wstring(L"The window \"Setup\" could not be made: ").size()) << "the system's reason";
    EXPECT_FALSE(form.Visible());
    EXPECT_TRUE(IsWindowEnabled(other.Handle()));
  }
  other.Hide();
}

// A hidden child whose window waits: not made with its parent's, but when it
// shows, when its handle is asked for, or by the parent's CreateLateHandles,
// each with the state it was given meanwhile and under its parent.
TEST(LateHandle, MadeWhenShownAskedForOrCreatedLate) {
  uitest::HiddenForm form;
  auto child = [&](bool late, bool visible) {
    auto* box = new ui::TCheckBox(&form);
    box->SetVisible(visible);
    box->SetHandleLate(late);
    box->SetParent(&form);
    return box;
  };
  ui::TCheckBox* ordinary = child(false, false);
  ui::TCheckBox* shownLate = child(true, true);
  ui::TCheckBox* toShow = child(true, false);
  ui::TCheckBox* toAsk = child(true, false);
  ui::TCheckBox* toCreate = child(true, false);
  toCreate->SetChecked(true);
  toCreate->SetEnabled(false);

  const HWND window = form.Handle();
  EXPECT_TRUE(ordinary->HandleAllocated());
  EXPECT_TRUE(shownLate->HandleAllocated()) << "a late child that shows is made with its parent";
  for (ui::TCheckBox* late : {toShow, toAsk, toCreate}) EXPECT_FALSE(late->HandleAllocated());

  toShow->SetVisible(true);
  ASSERT_TRUE(toShow->HandleAllocated());
  EXPECT_TRUE(GetWindowLongW(toShow->HandleIfAllocated(), GWL_STYLE) & WS_VISIBLE);
  const HWND asked = toAsk->Handle();
  ASSERT_NE(nullptr, asked);
  EXPECT_FALSE(GetWindowLongW(asked, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(toCreate->HandleAllocated());

  form.CreateLateHandles();
  const HWND created = toCreate->HandleIfAllocated();
  ASSERT_NE(nullptr, created);
  EXPECT_EQ(BST_CHECKED, SendMessageW(created, BM_GETCHECK, 0, 0));
  EXPECT_FALSE(IsWindowEnabled(created));
  EXPECT_FALSE(GetWindowLongW(created, GWL_STYLE) & WS_VISIBLE);
  for (ui::TCheckBox* late : {toShow, toAsk, toCreate}) EXPECT_EQ(window, GetParent(late->HandleIfAllocated()));
}

// Aligned controls follow their parent's size, whether the user resizes the
// window or the program gives it a new size: each side alone, the fill
// alone, and all five sharing the window (sides in the order top, bottom,
// left, right; the fill takes what is left), also with the window made
// taller or wider only (the form starts with a client area of 200 x 150).
TEST(Align, ControlsFollowTheirParentWhenItIsResized) {
  struct Placed {
    ui::TAlign align;
    RECT after;  // in the new client area
  };
  const struct {
    const char* what;
    SIZE client;                   // the new client area
    std::vector<Placed> controls;  // each made 30 x 20 at (5, 5)
  } cases[] = {
      {"top", {320, 240}, {{ui::alTop, {0, 0, 320, 20}}}},
      {"bottom", {320, 240}, {{ui::alBottom, {0, 220, 320, 240}}}},
      {"left", {320, 240}, {{ui::alLeft, {0, 0, 30, 240}}}},
      {"right", {320, 240}, {{ui::alRight, {290, 0, 320, 240}}}},
      {"fill", {320, 240}, {{ui::alClient, {0, 0, 320, 240}}}},
      {"all five",
       {320, 240},
       {{ui::alClient, {30, 20, 290, 220}},
        {ui::alRight, {290, 20, 320, 220}},
        {ui::alLeft, {0, 20, 30, 220}},
        {ui::alBottom, {0, 220, 320, 240}},
        {ui::alTop, {0, 0, 320, 20}}}},
      {"all five, taller only",
       {200, 240},
       {{ui::alClient, {30, 20, 170, 220}},
        {ui::alRight, {170, 20, 200, 220}},
        {ui::alLeft, {0, 20, 30, 220}},
        {ui::alBottom, {0, 220, 200, 240}},
        {ui::alTop, {0, 0, 200, 20}}}},
      {"all five, wider only",
       {320, 150},
       {{ui::alClient, {30, 20, 290, 130}},
        {ui::alTop, {0, 0, 320, 20}},
        {ui::alLeft, {0, 20, 30, 130}},
        {ui::alBottom, {0, 130, 320, 150}},
        {ui::alRight, {290, 20, 320, 130}}}},
  };
  for (const bool byTheProgram : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (byTheProgram ? ", sized by the program" : ", sized by the user"));
      uitest::HiddenForm form;  // 200 x 150
      form.Show();
      std::vector<ui::TControl*> controls;
      for (const Placed& p : c.controls) {
        // A picture (drawn by the form) and a windowed box, alike.
        ui::TControl* control = controls.size() % 2 ? static_cast<ui::TControl*>(new ui::TGroupBox(&form))
                                                    : static_cast<ui::TControl*>(new ui::TImage(&form));
        control->SetBounds(5, 5, 30, 20);
        control->SetParent(&form);
        control->SetAlign(p.align);
        controls.push_back(control);
      }
      if (byTheProgram) {
        form.SetClientSize(c.client.cx, c.client.cy);
      } else {
        SetWindowPos(form.Handle(), nullptr, 0, 0, c.client.cx, c.client.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      RECT window;
      GetClientRect(form.Handle(), &window);
      EXPECT_EQ(c.client.cx, window.right) << "the window's width";
      EXPECT_EQ(c.client.cy, window.bottom) << "the window's height";
      ASSERT_EQ(c.client.cx, form.ClientWidth());
      ASSERT_EQ(c.client.cy, form.ClientHeight());
      for (size_t i = 0; i < controls.size(); ++i) {
        const RECT want = c.controls[i].after, got = controls[i]->BoundsRect();
        EXPECT_TRUE(EqualRect(&want, &got))
            << "control " << i << " at " << got.left << "," << got.top << " - " << got.right << "," << got.bottom
            << ", not " << want.left << "," << want.top << " - " << want.right << "," << want.bottom;
        if (i % 2) {
          HWND hwnd = static_cast<ui::TWinControl*>(controls[i])->Handle();
          RECT shown;
          GetWindowRect(hwnd, &shown);
          MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&shown), 2);
          EXPECT_TRUE(EqualRect(&want, &shown)) << "the window of control " << i << " is where it is";
        }
      }
    }
  }
}

TEST(Menu, RadioAndCheckedItemsBuiltAtRunTime) {
  uitest::HiddenForm form;
  ui::TPopupMenu menu(&form);
  auto* skins = new ui::TMenuItem(&form);
  skins->SetCaption(L"Skin");
  menu.Items()->Add(skins);
  std::vector<std::wstring> clicked;
  for (const wchar_t* name : {L"Black", L"Blue", L"Re&d"}) {
    auto* item = new ui::TMenuItem(&form);
    item->SetCaption(name);
    item->SetRadioItem(true);
    item->SetAutoCheck(true);
    item->SetTag(skins->Count());
    item->OnClick = [&clicked](ui::TObject* s) {
      clicked.push_back(static_cast<ui::TMenuItem*>(s)->Caption());
    };
    skins->Add(item);
  }
  auto* close = new ui::TMenuItem(&form);
  close->SetCaption(L"Close");
  menu.Items()->Add(close);

  skins->Items(0)->SetChecked(true);
  skins->Items(2)->Click();  // a radio item checked by its click unchecks the others
  EXPECT_FALSE(skins->Items(0)->Checked());
  EXPECT_TRUE(skins->Items(2)->Checked());
  EXPECT_EQ(clicked, std::vector<std::wstring>{L"Re&d"});
  EXPECT_EQ(skins->Find(L"Red"), skins->Items(2));
  EXPECT_EQ(skins->Find(L"Red")->Tag(), 2);
  close->SetChecked(true);  // not a radio item: the skins keep theirs
  EXPECT_TRUE(skins->Items(2)->Checked());

  // The Win32 menu shows the same states; its command ids lead back to the items.
  UINT next = 1;
  HMENU built = menu.Items()->BuildMenu(next);
  HMENU sub = GetSubMenu(built, 0);
  ASSERT_TRUE(sub);
  EXPECT_EQ(GetMenuItemCount(sub), 3);
  EXPECT_TRUE(GetMenuState(sub, 2, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(sub, 0, MF_BYPOSITION) & MF_CHECKED);
  // Enabled items can be chosen: none is greyed.
  EXPECT_FALSE(GetMenuState(built, 0, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
  EXPECT_FALSE(GetMenuState(sub, 1, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
  EXPECT_FALSE(GetMenuState(built, 1, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
  UINT id = GetMenuItemID(sub, 1);
  EXPECT_EQ(menu.Items()->FindCommand(id), skins->Items(1));
  DestroyMenu(built);

  // Rebuilt with the skin submenu hidden, the ids start again: the id Close
  // gets now was a skin item's before, and must lead to Close only.
  skins->SetVisible(false);
  next = 1;
  built = menu.Items()->BuildMenu(next);
  ASSERT_EQ(GetMenuItemCount(built), 1);
  EXPECT_EQ(menu.Items()->FindCommand(GetMenuItemID(built, 0)), close);
  DestroyMenu(built);
  skins->SetVisible(true);

  delete skins->Items(1);  // deleting an item takes it out of its menu
  EXPECT_EQ(skins->Count(), 2);
}

TEST(Menu, StripHotkeyDropsEachMarkAndKeepsWhatFollows) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"&Skin", L"Skin"}, {L"A&&B", L"A&B"}, {L"&&&x", L"&x"}, {L"end&", L"end"}, {L"", L""}};
  for (const auto& c : cases) EXPECT_EQ(ui::StripHotkey(c.first), c.second) << c.first;
}

TEST(DirectoryListBox, ListsPathEntriesThenSubFoldersSortedWithoutCase) {
  uitest::TempFolder dir;
  for (const wchar_t* name : {L"b", L"English", L"a"}) CreateDirectoryW((dir / name).c_str(), nullptr);
  CloseHandle(CreateFileW((dir / L"file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  uitest::HiddenForm form;
  ui::TDirectoryListBox list(&form);
  list.SetDirectory(dir.Path());
  EXPECT_EQ(list.Directory(), dir.Folder());
  int n = list.Items().Count();
  ASSERT_GE(n, 5);
  EXPECT_EQ(list.GetItemPath(0).size(), 3u);  // the drive, "X:\"
  EXPECT_EQ(list.GetItemPath(n - 4), dir.Folder());
  EXPECT_EQ(list.Items()[n - 3], L"a");
  EXPECT_EQ(list.Items()[n - 2], L"b");
  EXPECT_EQ(list.Items()[n - 1], L"English");
  EXPECT_EQ(list.GetItemPath(n - 1), dir / L"English");
  EXPECT_EQ(list.GetItemPath(n), L"");

  list.SetDirectory(dir / L"missing");  // path entries only
  EXPECT_EQ(list.GetItemPath(list.Items().Count() - 1), dir / L"missing");
}

// What the shell was handed, call by call: the action, the tip, whether the
// tip was marked as given.
struct TrayCall {
  DWORD action;
  std::wstring tip;
  bool tipGiven;
  bool operator==(const TrayCall& o) const { return action == o.action && tip == o.tip && tipGiven == o.tipGiven; }
};
std::vector<TrayCall> g_trayCalls;
testsupport::ImportHook* g_trayHook = nullptr;
BOOL WINAPI SeenNotifyIcon(DWORD action, PNOTIFYICONDATAW data) {
  g_trayCalls.push_back({action, data->szTip, (data->uFlags & NIF_TIP) != 0});
  return g_trayHook->Original<decltype(Shell_NotifyIconW)>()(action, data);
}

TEST(TrayIcon, AddsModifiesDeletesAndRestoresOnDoubleClick) {
  testsupport::ImportHook hook("shell32.dll", "Shell_NotifyIconW", &SeenNotifyIcon);
  ASSERT_TRUE(hook.Active());
  g_trayHook = &hook;
  g_trayCalls.clear();
  ui::TImageList icons;
  icons.Add(CopyIcon(LoadIconW(nullptr, IDI_APPLICATION)));
  icons.Add(CopyIcon(LoadIconW(nullptr, IDI_INFORMATION)));
  ui::TTrayIcon tray(nullptr);
  tray.SetIcons(&icons);
  tray.SetIconIndex(1);
  tray.SetHint(L"Calder");
  tray.SetVisible(true);
  EXPECT_TRUE(tray.Added());
  tray.SetHint(L"Calder 7.1");
  EXPECT_EQ(tray.CurrentIcon(), icons.Icon(1));
  int restores = 0, clicks = 0;
  tray.OnRestore = [&](ui::TObject*) { ++restores; };
  tray.OnClick = [&](ui::TObject*) { ++clicks; };
  tray.HandleTrayMessage(WM_LBUTTONDBLCLK);
  tray.SetRestoreOnDblClick(false);
  tray.HandleTrayMessage(WM_LBUTTONDBLCLK);
  tray.HandleTrayMessage(WM_LBUTTONUP);
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(clicks, 1);
  tray.SetVisible(false);
  EXPECT_FALSE(tray.Added());
  // The shell got the tip with the icon and again when it changed.
  ASSERT_GE(g_trayCalls.size(), 3u);
  EXPECT_EQ(g_trayCalls[0], (TrayCall{NIM_ADD, L"Calder", true}));
  EXPECT_EQ(g_trayCalls[1], (TrayCall{NIM_MODIFY, L"Calder 7.1", true}));
  EXPECT_EQ(g_trayCalls.back().action, static_cast<DWORD>(NIM_DELETE));
  g_trayHook = nullptr;
}

// The add waits for the shell's answer on a thread of its own: the caller
// goes on while the shell holds the add, and asking whether the icon is there
// waits for the add, taking what the shell sends to the icon's window
// meanwhile.
struct HeldAdd {
  HANDLE entered = nullptr, release = nullptr;
  DWORD thread = 0;
  bool releasedInTime = false, sentTaken = false;
};
HeldAdd g_heldAdd;
BOOL WINAPI HoldNotifyIconAdd(DWORD action, PNOTIFYICONDATAW data) {
  if (action == NIM_ADD) {
    g_heldAdd.thread = GetCurrentThreadId();
    SetEvent(g_heldAdd.entered);
    g_heldAdd.releasedInTime = WaitForSingleObject(g_heldAdd.release, 60000) == WAIT_OBJECT_0;
    DWORD_PTR result = 0;
    g_heldAdd.sentTaken = SendMessageTimeoutW(data->hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result) != 0;
  }
  return g_trayHook->Original<decltype(Shell_NotifyIconW)>()(action, data);
}

TEST(TrayIcon, TheAddRunsOnAThreadOfItsOwnAndAddedWaitsForIt) {
  testsupport::ImportHook hook("shell32.dll", "Shell_NotifyIconW", &HoldNotifyIconAdd);
  ASSERT_TRUE(hook.Active());
  g_trayHook = &hook;
  g_heldAdd = HeldAdd{CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  {
    ui::TImageList icons;
    icons.Add(CopyIcon(LoadIconW(nullptr, IDI_APPLICATION)));
    ui::TTrayIcon tray(nullptr);
    tray.SetIcons(&icons);
    tray.SetVisible(true);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_heldAdd.entered, 60000)) << "the add reached the shell";
    EXPECT_NE(GetCurrentThreadId(), g_heldAdd.thread) << "the add runs on a thread of its own";
    SetEvent(g_heldAdd.release);
    EXPECT_TRUE(tray.Added());
    EXPECT_TRUE(g_heldAdd.releasedInTime) << "SetVisible returned while the shell held the add";
    EXPECT_TRUE(g_heldAdd.sentTaken) << "the wait for the add took what the shell sent to the icon's window";
    tray.SetVisible(false);
  }
  CloseHandle(g_heldAdd.entered);
  CloseHandle(g_heldAdd.release);
  g_trayHook = nullptr;
}

// A double click on the icon brings the main window to the front when it
// lies behind another window, as after a minimise to the tray.
TEST(TrayIcon, DoubleClickBringsTheMainWindowToTheFront) {
  uitest::HiddenForm main, other;
  main.SetBorderStyle(ui::bsSingle);
  other.SetBorderStyle(ui::bsSingle);
  ui::TForm* mainBefore = ui::Application->MainForm();
  ui::Application->SetMainForm(&main);
  ui::TTrayIcon tray(nullptr);
  tray.SetVisible(true);
  for (const bool minimised : {false, true}) {
    SCOPED_TRACE(minimised ? "minimised to the tray" : "behind another window");
    main.Show();
    if (minimised) tray.Minimize();
    other.Show();
    SetForegroundWindow(other.Handle());
    ui::Application->ProcessMessages();
    ASSERT_EQ(GetForegroundWindow(), other.Handle());
    tray.HandleTrayMessage(WM_LBUTTONDBLCLK);
    ui::Application->ProcessMessages();
    EXPECT_TRUE(IsWindowVisible(main.Handle()));
    EXPECT_EQ(GetForegroundWindow(), main.Handle());
  }
  tray.SetVisible(false);
  ui::Application->SetMainForm(mainBefore);
}

// Going to the tray hides every shown window of the program, not only the
// main one (a second window left on screen would stand there without its
// owner); coming back shows them all again.
TEST(TrayIcon, MinimizeHidesEveryShownWindowAndRestoreShowsThemAgain) {
  uitest::HiddenForm main, second, neverShown;
  main.SetBorderStyle(ui::bsSingle);
  second.SetBorderStyle(ui::bsSingle);
  ui::TForm* mainBefore = ui::Application->MainForm();
  ui::Application->SetMainForm(&main);
  ui::TTrayIcon tray(nullptr);
  tray.SetVisible(true);
  main.Show();
  second.Show();
  ASSERT_NE(nullptr, neverShown.Handle());
  tray.Minimize();
  ui::Application->ProcessMessages();
  EXPECT_TRUE(ui::Application->Minimized());
  EXPECT_FALSE(IsWindowVisible(main.Handle()));
  EXPECT_FALSE(IsWindowVisible(second.Handle())) << "the second window went with the main one";
  tray.Restore();
  ui::Application->ProcessMessages();
  EXPECT_FALSE(ui::Application->Minimized());
  EXPECT_TRUE(IsWindowVisible(main.Handle()));
  EXPECT_TRUE(IsWindowVisible(second.Handle())) << "the second window came back";
  EXPECT_FALSE(IsWindowVisible(neverShown.Handle())) << "a window not shown before stays hidden";
  tray.SetVisible(false);
  ui::Application->SetMainForm(mainBefore);
}

BOOL CALLBACK FindIniNameField(HWND child, LPARAM found) {
  wchar_t text[256] = {};
  SendMessageW(child, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  if (lstrcmpiW(cls, L"Edit") != 0 || !wcsstr(text, L".ini")) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

// The real open and save dialogs (no hook): each opens with the name it was
// given; OK hands back the name the user leaves in it, Cancel returns false and
// keeps the name.
TEST(FileDialog, OpensWithItsFileNameAndReturnsTheChosenOne) {
  uitest::TempFolder dir;
  const struct {
    const char* what;
    bool save, ok;
  } cases[] = {{"save, OK", true, true}, {"save, Cancel", true, false}, {"open, OK", false, true},
               {"open, Cancel", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui::TSaveDialog save(nullptr);
    ui::TOpenDialog open(nullptr);
    ui::TFileDialog& dialog = c.save ? static_cast<ui::TFileDialog&>(save) : open;
    dialog.SetTitle(L"File probe 5417");
    dialog.SetFilter(L"INI (*.ini)|*.ini");
    dialog.SetInitialDir(dir.Folder());
    dialog.SetFileName(L"AudioSetting.ini");
    std::wstring shown;
    std::thread user([&] {
      HWND box = nullptr;
      for (DWORD start = GetTickCount(); !box && GetTickCount() - start < 60000; Sleep(20))
        box = FindWindowW(nullptr, L"File probe 5417");
      if (!box) return;
      // The name box is the dialog's only child showing a ".ini" name.
      HWND field = nullptr;
      for (DWORD start = GetTickCount(); !field && GetTickCount() - start < 60000; Sleep(20)) {
        EnumChildWindows(box, FindIniNameField, reinterpret_cast<LPARAM>(&field));
      }
      if (!field) {
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      wchar_t text[256] = {};
      SendMessageW(field, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
      shown = text;
      SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Chosen.ini"));
      PostMessageW(box, WM_COMMAND, c.ok ? IDOK : IDCANCEL, 0);
    });
    const bool chose = dialog.Execute(nullptr);
    user.join();
    EXPECT_EQ(shown, L"AudioSetting.ini");
    EXPECT_EQ(chose, c.ok);
    EXPECT_EQ(dialog.FileName(), c.ok ? dir / L"Chosen.ini" : std::wstring(L"AudioSetting.ini"));
  }
}

// The real colour dialog (no hook): it opens with the dialog's colour; OK
// hands back the colour the user chose, Cancel returns false and keeps the
// colour.
TEST(ColorDialog, OpensWithItsColourAndOnlyOkChanges) {
  const struct {
    const char* what;
    std::optional<COLORREF> choice;  // none: Cancel
    bool chose;
    ui::TColor color;  // the dialog's colour afterwards
  } cases[] = {
      {"Cancel", std::nullopt, false, static_cast<ui::TColor>(RGB(200, 100, 50))},
      {"OK", RGB(12, 34, 56), true, static_cast<ui::TColor>(RGB(12, 34, 56))},
  };
  uitest::HiddenForm owner;
  owner.SetBorderStyle(ui::bsSingle);
  owner.Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui::TColorDialog dialog(nullptr);
    dialog.SetColor(static_cast<ui::TColor>(RGB(200, 100, 50)));
    testsupport::ColorDialogUser user(c.choice);
    const bool chose = dialog.Execute(owner.Handle());
    user.Finish();
    ASSERT_TRUE(user.Found()) << "no colour dialog showed";
    EXPECT_EQ(user.Opened(), RGB(200, 100, 50));
    EXPECT_EQ(chose, c.chose);
    EXPECT_EQ(dialog.Color(), c.color);
  }
}

// A sound played to its end plays again from its start: Play at the end
// goes back to the start first (the system's own player, no test driver).
TEST(MediaPlayer, PlayAtTheEndStartsAgainFromTheStart) {
  uitest::TempFolder dir;
  // Half a second of 8-bit mono sound at 8000 samples a second.
  const uint32_t samples = 4000;
  std::string wav = "RIFF";
  auto add32 = [&wav](uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>(v >> (8 * i)); };
  auto add16 = [&wav](uint16_t v) { wav += static_cast<char>(v & 0xFF), wav += static_cast<char>(v >> 8); };
  add32(36 + samples);
  wav += "WAVEfmt ";
  add32(16), add16(1), add16(1), add32(8000), add32(8000), add16(1), add16(8);
  wav += "data";
  add32(samples);
  for (uint32_t i = 0; i < samples; ++i) wav += static_cast<char>(i % 32 < 16 ? 0x60 : 0xA0);
  ASSERT_TRUE(testsupport::WriteFile(dir / L"tone.wav", wav));

  ui::TMediaPlayer player(nullptr);
  player.SetFileName(dir / L"tone.wav");
  ASSERT_EQ(player.Open(), 0u);
  ASSERT_EQ(player.Length(), 500u);
  // Where the last play left it: at the end.
  wchar_t alias[64] = {};
  ASSERT_EQ(mciSendStringW(L"sysinfo all name 1 open", alias, 64, nullptr), 0u);
  ASSERT_EQ(mciSendStringW((std::wstring(L"seek ") + alias + L" to end").c_str(), nullptr, 0, nullptr), 0u);
  ASSERT_EQ(player.Position(), 500u);
  player.Play();
  EXPECT_LT(player.Position(), 500u) << "played from the start, not from the end";
  player.Close();
}

class CountingThread : public ui::TThread {
 public:
  CountingThread() : TThread(true) {}
  ~CountingThread() override { Terminate(), WaitFor(); }
  std::atomic<int> runs{0};

 protected:
  void Execute() override {
    ++runs;
    while (!Terminated()) Sleep(1);
    SetReturnValue(7);
  }
};

TEST(Thread, BodyRunsFromStartUntilTerminated) {
  CountingThread thread;
  Sleep(20);
  EXPECT_EQ(thread.runs, 0);  // made suspended
  thread.Start();
  for (const ULONGLONG end = GetTickCount64() + 60000; thread.runs == 0 && GetTickCount64() < end;) Sleep(1);
  EXPECT_EQ(thread.runs, 1);
  thread.Terminate();
  EXPECT_EQ(thread.WaitFor(), 7);
  EXPECT_TRUE(thread.Finished());
  auto* never = new CountingThread;  // deleted before Start: the body never runs
  delete never;
}

}  // namespace
