// What a user does to the main window beyond the Tag table, through the
// message loop: the close and minimise pictures, dragging the window by its
// background, the tray's restore while a plug-in runs, the tray menu, the
// Close menu's exit broadcast, the About window, what a page switch repaints,
// the reset pictures and the hardware switch's hold on the virtual 7.1 switch
// and the speakers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panel/device/ConfigImage.h"
#include "panel/main/USBAudioAboutForm.h"
#include "tests/panel/main/MainWindowFixture.h"
#include "tests/support/PaintWatch.h"
#include "tests/support/ScreenCapture.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/TrayIcon.h"

namespace mainwindow_test {
namespace {

// Skin records: the close and minimise pictures' Up records (Down follows),
// the virtual 7.1 switch's Up record and the About window's logo.
constexpr int kCloseImageUp = 1, kMinimizeImageUp = 3, kVirtualEnableUp = 147, kAboutLogo = 226;
// Language records of the About window.
constexpr int kLabelMenu3 = 2, kLabelAbout = 55, kLabelWeb = 56;

// A point of the window where a press lands on that control (the first found
// on a 4-pixel grid); {-1, -1} when none.
POINT PointOn(TAudioMainForm& form, const ui::TControl* control) {
  for (int y = 0; y < form.ClientHeight(); y += 4)
    for (int x = 0; x < form.ClientWidth(); x += 4)
      if (form.ControlAtPos(POINT{x, y}, true) == control) return POINT{x, y};
  return POINT{-1, -1};
}

class WindowClicksTest : public MainWindowTest {
 protected:
  void TearDown() override {
    if (ui::Application->MainForm() == form.get()) ui::Application->SetMainForm(nullptr);
    MainWindowTest::TearDown();
  }
  HWND Window() const { return form->Handle(); }
  bool Showing() const { return IsWindowVisible(Window()) && !IsIconic(Window()); }
  void ShowVirtualPage() {
    form->m_nCurrentPage = 4;
    form->ShowPage(4);
  }
};

TEST_F(WindowClicksTest, CloseAndMinimisePicturesShowDownWhileHeldThenAct) {
  struct Case {
    const char* what;
    ui::TImage* TAudioMainForm::*picture;
    int upRecord;
    bool toTray;  // hidden (the tray) rather than minimised
  } const cases[] = {
      {"close: to the tray", &TAudioMainForm::CloseImage, kCloseImageUp, true},
      {"minimise: the window minimised", &TAudioMainForm::MinimizeImage, kMinimizeImageUp, false},
  };
  ui::Application->SetMainForm(form.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Showing());
    ui::TImage* picture = (*form).*c.picture;
    const POINT at = testsupport::MouseDriver::CentreOf(*picture);
    mouse->Press(at);
    EXPECT_TRUE(Shows(picture, c.upRecord + 1)) << "Down while held";
    EXPECT_TRUE(Showing()) << "nothing happens before the release";
    mouse->Release(at);
    EXPECT_TRUE(Shows(picture, c.upRecord));
    EXPECT_TRUE(ui::Application->Minimized());
    if (c.toTray) {
      EXPECT_FALSE(IsWindowVisible(Window()));
    } else {
      EXPECT_TRUE(IsWindowVisible(Window()));
      EXPECT_TRUE(IsIconic(Window()));
    }
    form->CTrayIcon->Restore();
    testsupport::MouseDriver::Pump();
  }
}

TEST_F(WindowClicksTest, PressingTheBackgroundMovesTheWindow) {
  struct Case {
    const char* what;
    std::function<POINT(TAudioMainForm&)> at;
    ui::TMouseButton button;
    int moves;
  } const cases[] = {
      {"the frame picture, left button", [](TAudioMainForm& f) { return PointOn(f, f.MainFormImage); }, ui::mbLeft,
       1},
      {"the logo", [](TAudioMainForm& f) { return PointOn(f, f.LogoImage); }, ui::mbLeft, 1},
      {"the device picture", [](TAudioMainForm& f) { return PointOn(f, f.DeviceActiveImage); }, ui::mbLeft, 1},
      {"the frame picture, right button", [](TAudioMainForm& f) { return PointOn(f, f.MainFormImage); },
       ui::mbRight, 0},
      {"a tab: no move", [](TAudioMainForm& f) { return testsupport::MouseDriver::CentreOf(*f.PageMicImage); },
       ui::mbLeft, 0},
  };
  ASSERT_TRUE(form->LogoImage->Visible());
  ASSERT_TRUE(form->DeviceActiveImage->Visible());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    windowMoves = 0;
    const POINT at = c.at(*form);
    ASSERT_GE(at.x, 0) << "no place of the window shows it";
    mouse->Press(at, c.button);
    mouse->Release(at, c.button);
    EXPECT_EQ(c.moves, windowMoves);
  }
}

TEST_F(WindowClicksTest, TrayRestoreKeepsTheWindowInTheTrayWhileAPluginRuns) {
  ui::Application->SetMainForm(form.get());
  auto* plugin = new ui::TMenuItem(form.get());
  plugin->SetCaption(L"Alpha");
  plugin->SetRadioItem(true);
  form->ModeMenu->Add(plugin);
  form->m_nPluginCount = 1;
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "a plug-in runs" : "no plug-in runs");
    plugin->SetChecked(running);
    mouse->Click(*form->CloseImage);
    ASSERT_FALSE(IsWindowVisible(Window())) << "in the tray";
    form->CTrayIcon->HandleTrayMessage(WM_LBUTTONDBLCLK);
    testsupport::MouseDriver::Pump();
    EXPECT_EQ(!running, IsWindowVisible(Window()) != FALSE);
  }
}

TEST_F(WindowClicksTest, APageSwitchRepaintsOnlyThePageAreaAndTheTwoTabs) {
  UpdateWindow(Window());
  testsupport::PaintWatch watch(Window());
  ASSERT_TRUE(watch.Watching());
  mouse->Click(*form->PageMicImage);
  UpdateWindow(Window());
  const HRGN painted = watch.Painted();
  ASSERT_EQ(3, form->m_nCurrentPage);
  HRGN allowed = CreateRectRgn(0, 0, 0, 0);
  const ui::TControl* const mayChange[] = {form->Back_EQImage,     form->Back_3DImage,  form->Back_EffectImage,
                                           form->Back_MicImage,    form->Back_Virtual7p1Image, form->PageMicImage,
                                           form->PageEQImage,      form->PageMicLabel, form->PageEQLabel,
                                           form->MainLeftImage};
  for (const ui::TControl* c : mayChange) {
    const RECT r = c->BoundsRect();
    HRGN part = CreateRectRgnIndirect(&r);
    CombineRgn(allowed, allowed, part, RGN_OR);
    DeleteObject(part);
  }
  HRGN outside = CreateRectRgn(0, 0, 0, 0);
  RECT box = {};
  EXPECT_NE(NULLREGION, GetRgnBox(painted, &box)) << "the switch repaints";
  EXPECT_EQ(NULLREGION, CombineRgn(outside, painted, allowed, RGN_DIFF));
  GetRgnBox(outside, &box);
  EXPECT_EQ(0, box.right - box.left) << "repainted outside: " << box.left << "," << box.top << " - " << box.right
                                     << "," << box.bottom;
  DeleteObject(outside);
  DeleteObject(allowed);
}

// A page switch repaints only part of the window; what it leaves there is
// what a repaint of the whole window shows, on every page reached by its tab.
TEST_F(WindowClicksTest, EachPageSwitchLeavesWhatARepaintOfTheWholeWindowShows) {
  vdev().FailNext("Wave.InOpen", 1000);  // the microphone page's meter stays still
  UpdateWindow(Window());
  // The tabs the skin shows, then the equalizer page's again.
  std::vector<ui::TImage*> tabs;
  for (ui::TImage* tab : {form->PageMicImage, form->Page3DImage, form->PageEffectImage, form->PageVirtual7p1Image,
                          form->PageVMEffectImage, form->PageENCImage, form->PageLEDImage, form->PageEQImage})
    if (tab->Visible()) tabs.push_back(tab);
  ASSERT_GE(tabs.size(), 4u);
  for (ui::TImage* tab : tabs) {
    SCOPED_TRACE(testing::Message() << "the tab " << std::string(tab->Name().begin(), tab->Name().end()));
    mouse->Click(*tab);
    UpdateWindow(Window());
    const ui::TFormImage switched = testsupport::CopyClientArea(Window());
    InvalidateRect(Window(), nullptr, FALSE);
    UpdateWindow(Window());
    const ui::TFormImage whole = testsupport::CopyClientArea(Window());
    ASSERT_EQ(whole.pixels.size(), switched.pixels.size());
    ASSERT_FALSE(whole.pixels.empty());
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < whole.height; ++y)
      for (int x = 0; x < whole.width; ++x)
        if (whole.Pixel(x, y) != switched.Pixel(x, y) && differ++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(0, differ) << "pixels unlike the whole window's repaint, the first at " << firstX << "," << firstY;
  }
}

// A top-level window of the test that notes when the exit broadcast reaches it
// and whether the main window was still shown then.
struct BroadcastWatch {
  UINT message = 0;
  HWND form = nullptr;
  int seen = 0;
  bool formShownThen = false;
};
BroadcastWatch* g_watch = nullptr;

LRESULT CALLBACK WatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_watch != nullptr && message == g_watch->message && message != 0) {
    ++g_watch->seen;
    g_watch->formShownThen = IsWindowVisible(g_watch->form) != FALSE;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(WindowClicksTest, CloseMenuBroadcastsTheEffectExitBeforeTheWindowCloses) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = &WatchProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"CalderBroadcastWatch";
  RegisterClassW(&windowClass);
  HWND watcher = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
  ASSERT_NE(nullptr, watcher);
  BroadcastWatch watch;
  watch.message = RegisterWindowMessageW(L"WM_AUDIO_EFFECT_EXIT");
  watch.form = Window();
  form->m_uMsgEffectExit = watch.message;
  g_watch = &watch;
  ASSERT_TRUE(IsWindowVisible(Window()));
  form->CloseMenu->Click();
  testsupport::MouseDriver::Pump();
  g_watch = nullptr;
  DestroyWindow(watcher);
  EXPECT_EQ(1, watch.seen);
  EXPECT_TRUE(watch.formShownThen) << "the broadcast goes out before the window closes";
  EXPECT_FALSE(IsWindowVisible(Window())) << "then it closes";
}

// The tray menu as it pops up on the screen: its items read from the menu
// window, then the last one chosen from the keyboard (End, Enter); a menu the
// keys do not reach is closed after a minute.
struct TrayMenuSeen {
  std::vector<std::wstring> items;
  ULONGLONG deadline = 0;
};
TrayMenuSeen* g_trayMenu = nullptr;

void CALLBACK TrayMenuTick(HWND, UINT, UINT_PTR, DWORD) {
  HWND popup = testsupport::MouseDriver::ShownMenuWindow();
  if (g_trayMenu == nullptr || popup == nullptr) return;
  if (!g_trayMenu->items.empty()) {
    if (GetTickCount64() > g_trayMenu->deadline) EndMenu();
    return;
  }
  const HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    g_trayMenu->items.push_back(text);
  }
  PostMessageW(popup, WM_KEYDOWN, VK_END, 0);
  PostMessageW(popup, WM_CHAR, L'\r', 0);
}

TEST_F(WindowClicksTest, TrayIconRightClickPopsUpTheMenuWhoseCloseCloses) {
  ASSERT_TRUE(IsWindowVisible(Window()));
  TrayMenuSeen seen;
  seen.deadline = GetTickCount64() + 60000;
  g_trayMenu = &seen;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &TrayMenuTick);
  // The right button's release on the icon, as the shell reports it; the
  // menu's own loop runs until an item is chosen.
  form->CTrayIcon->HandleTrayMessage(WM_RBUTTONUP);
  KillTimer(nullptr, timer);
  g_trayMenu = nullptr;
  testsupport::MouseDriver::Pump();
  EXPECT_EQ((std::vector<std::wstring>{L"Language", L"Skin", L"Plugin", L"Close"}), seen.items)
      << "the tray menu with the language file's captions";
  EXPECT_FALSE(IsWindowVisible(Window())) << "Close chosen in the tray menu closes the window";
}

// The About window takes its texts and logo from the language and skin at
// each showing. The logo keeps the window's own size (57 x 49, stretched)
// in what the skin's record leaves out: a record with a height and no width
// keeps the window's width; one with no size takes its picture's size.
TEST_F(WindowClicksTest, AboutPictureOpensTheAboutWindowOnlyWithTheDeviceActive) {
  TAboutForm* const previous = AboutForm;
  std::unique_ptr<TAboutForm> about;
  struct Shown {
    std::wstring caption, about, web;
    bool logo = false;
    RECT logoBounds = {};
  };
  std::vector<Shown> shown;
  ui::SetShowModalHook([&](ui::TForm& window) {
    if (&window == AboutForm)
      shown.push_back({window.Caption(), AboutForm->AboutLabel->Caption(), AboutForm->WebLabel->Caption(),
                       Shows(AboutForm->LOGOQXImage, kAboutLogo), AboutForm->LOGOQXImage->BoundsRect()});
    return static_cast<int>(ui::mrOk);
  });
  SkinImageRecord& logo = form->m_ImageRecords[kAboutLogo];
  const SkinImageRecord shipped = logo;
  ASSERT_TRUE(logo.bLeftGiven && logo.bTopGiven && logo.bWidthGiven && logo.bHeightGiven);
  const ui::TGraphicData& picture = *ui::LoadGraphic(form->SkinFolderPath(form->m_tcSkin, true) + logo.FileName);
  const int x = logo.Left, y = logo.Top;
  const struct {
    const char* what;
    int active;
    bool widthGiven, heightGiven;
    RECT logoBounds;
  } cases[] = {
      {"device active", 1, true, true, {x, y, x + shipped.Width, y + shipped.Height}},
      {"no active device", 0, true, true, {}},
      {"a logo record with a height and no width", 1, false, true, {x, y, x + 57, y + shipped.Height}},
      {"a logo record with a width and no height", 1, true, false, {x, y, x + shipped.Width, y + 49}},
      {"a logo record with no size", 1, false, false, {x, y, x + picture.Width(), y + picture.Height()}},
  };
  ASSERT_NE(57, shipped.Width);
  ASSERT_NE(49, shipped.Height);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shown.clear();
    about = std::make_unique<TAboutForm>(nullptr);  // as the start-up makes it
    AboutForm = about.get();
    form->m_bDeviceActive = c.active;
    logo = shipped;
    logo.bWidthGiven = c.widthGiven;
    logo.bHeightGiven = c.heightGiven;
    mouse->Click(*form->Menu3Image);
    if (c.active == 0) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(std::wstring(form->m_LabelRecords[kLabelMenu3].Text), shown[0].caption);
    EXPECT_EQ(std::wstring(form->m_LabelRecords[kLabelAbout].Text), shown[0].about);
    EXPECT_EQ(std::wstring(form->m_LabelRecords[kLabelWeb].Text), shown[0].web);
    EXPECT_TRUE(shown[0].logo);
    const RECT& got = shown[0].logoBounds;
    EXPECT_TRUE(EqualRect(&c.logoBounds, &got)) << "the logo at " << got.left << "," << got.top << " - "
                                                << got.right << "," << got.bottom;
  }
  logo = shipped;
  ui::SetShowModalHook(nullptr);
  AboutForm = previous;
}

// Presses on the pictures of the 3D and virtual 7.1 pages, each on a fresh
// window: the reset pictures' own click events, and what the hardware switch
// holds back while it controls virtual 7.1 (and what it leaves to the user).
struct PressCase {
  const char* what;
  std::function<void(TAudioMainForm&)> arrange;
  std::function<ui::TControl*(TAudioMainForm&)> control;
  std::function<void(MainWindowTest&, TAudioMainForm&)> check;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.what; }

class PagePressTest : public WindowClicksTest, public testing::WithParamInterface<PressCase> {};

TEST_P(PagePressTest, PressThroughTheMessageLoop) {
  const PressCase& c = GetParam();
  c.arrange(*form);
  vdev().ClearCallLog();
  mouse->Click(*c.control(*form));
  c.check(*this, *form);
}

void OnPage(TAudioMainForm& f, int page) {
  f.m_nCurrentPage = page;
  f.ShowPage(page);
}

// The hardware switch controls virtual 7.1; a click of the user's own.
void SwitchHolds(TAudioMainForm& f) {
  OnPage(f, 4);
  f.m_bGPIOEnable = 1;
  f.m_bGPIOAction = 0;
  f.m_nGPIOOnOff = 1;
}

const PressCase kPressCases[] = {
    {"3D reset picture: FBM on again and the factory levels on the device",
     [](TAudioMainForm& f) {
       OnPage(f, 5);
       f.D3ResetLabel->SetVisible(false);  // the press lands on the picture itself
       f.m_bFBM = 0;
       f.SetFBM(0);
       f.D3LAlphaSliderImage->SetTop(105);  // the left pair moved
       f.D3LBetaSliderImage->SetTop(225);
       f.SetLeft3D(1);
     },
     [](TAudioMainForm& f) { return f.D3ResetImage; },
     [](MainWindowTest& t, TAudioMainForm& f) {
       D3Settings factory{};
       ASSERT_EQ(0, Default3DSettings(factory));
       EXPECT_EQ(1, f.m_bFBM);
       EXPECT_EQ(1, t.vdev().Register(0x18A) & 1);
       EXPECT_EQ(factory.btLeftAlpha * 16 + factory.btLeftBeta, t.vdev().Register(0x18B));
     }},
    {"speaker reset picture: the speakers back at their places",
     [](TAudioMainForm& f) {
       OnPage(f, 4);
       f.VirtualResetLabel->SetVisible(false);
       f.VirtualCImage->SetLeft(f.VirtualCImage->Left() + 17);
     },
     [](TAudioMainForm& f) { return f.VirtualResetImage; },
     [](MainWindowTest& t, TAudioMainForm& f) {
       const int left = f.VirtualCImage->Left();
       f.ResetVirtual7ch1();
       EXPECT_EQ(f.VirtualCImage->Left(), left);
       EXPECT_FALSE(t.vdev().Calls().empty()) << "the reset layout is sent";
     }},
    {"virtual 7.1 switch held by the hardware switch: stays off, nothing sent", &SwitchHolds,
     [](TAudioMainForm& f) { return f.VirtualEnableImage; },
     [](MainWindowTest& t, TAudioMainForm& f) {
       EXPECT_EQ(0, f.m_b7ch1Enable);
       EXPECT_TRUE(t.Shows(f.VirtualEnableImage, kVirtualEnableUp));
       EXPECT_TRUE(t.vdev().Calls().empty());
     }},
    {"its label, held the same way", &SwitchHolds, [](TAudioMainForm& f) { return f.VirtualENLabel; },
     [](MainWindowTest& t, TAudioMainForm& f) {
       EXPECT_EQ(0, f.m_b7ch1Enable);
       EXPECT_TRUE(t.vdev().Calls().empty());
     }},
    {"virtual 7.1 switch under the hardware switch, a replayed button click: on",
     [](TAudioMainForm& f) {
       SwitchHolds(f);
       f.m_bGPIOAction = 1;
     },
     [](TAudioMainForm& f) { return f.VirtualEnableImage; },
     [](MainWindowTest& t, TAudioMainForm& f) {
       EXPECT_EQ(1, f.m_b7ch1Enable);
       EXPECT_EQ(1, t.vdev().Feature("Virtual7ch1On"));
     }},
    {"a speaker picture held by the hardware switch: its release leaves the motion timer off",
     [](TAudioMainForm& f) {
       SwitchHolds(f);
       f.Timer->SetEnabled(false);
     },
     [](TAudioMainForm& f) { return f.VirtualLImage; },
     [](MainWindowTest& t, TAudioMainForm& f) {
       EXPECT_FALSE(f.Timer->Enabled());
       EXPECT_TRUE(t.vdev().Calls().empty());
     }},
    {"the hardware switch off holds the speaker reset alone: the equalizer switch turns on",
     [](TAudioMainForm& f) {
       SwitchHolds(f);
       f.m_nGPIOOnOff = 0;
       OnPage(f, 1);
       f.EQEQENLabel->SetVisible(false);  // the press lands on the picture itself
     },
     [](TAudioMainForm& f) { return f.EQEQENImage; },
     [](MainWindowTest& t, TAudioMainForm& f) {
       EXPECT_EQ(1, f.m_bEQEnable);
       EXPECT_EQ(0x04, t.vdev().Register(0x100) & 0x04);
     }},
    {"the hardware switch off: narrow, beside the held pictures, still toggles",
     [](TAudioMainForm& f) {
       SwitchHolds(f);
       f.m_nGPIOOnOff = 0;
     },
     [](TAudioMainForm& f) { return f.VirtualNarrowImage; },
     [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(1, f.m_bNarrow); }},
    {"a speaker picture without the hardware switch: its release starts the motion timer",
     [](TAudioMainForm& f) {
       OnPage(f, 4);
       f.Timer->SetEnabled(false);
     },
     [](TAudioMainForm& f) { return f.VirtualLImage; },
     [](MainWindowTest&, TAudioMainForm& f) { EXPECT_TRUE(f.Timer->Enabled()); }},
};
INSTANTIATE_TEST_SUITE_P(Pages, PagePressTest, testing::ValuesIn(kPressCases));

}  // namespace
}  // namespace mainwindow_test
