// The application loop: message hook, exception box, timers, modal forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "tests/support/HangGuard.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/MessageBox.h"
#include "ui/SysUtils.h"

namespace {

void PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < timeoutMs) {
    ui::Application->ProcessMessages();
    Sleep(1);
  }
}

TEST(Application, HookSeesEveryQueuedMessageAndCanStopIt) {
  uitest::HiddenForm form;
  int dispatched = 0;
  form.OnMouseDown = [&](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { ++dispatched; };
  std::vector<UINT> seen;
  bool swallow = false;
  ui::Application->OnMessage = [&](MSG& msg, bool& handled) {
    if (msg.hwnd == form.HandleIfAllocated() && msg.message == WM_LBUTTONDOWN) {
      seen.push_back(msg.message);
      handled = swallow;
    }
  };
  HWND hwnd = form.Handle();
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ui::Application->ProcessMessages();
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(dispatched, 1);
  swallow = true;
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ui::Application->ProcessMessages();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(dispatched, 1);  // handled: not dispatched
  ui::Application->OnMessage = nullptr;
}

TEST(Application, ExceptionInAHandlerShowsTheBoxAndTheLoopGoesOn) {
  uitest::HiddenForm form;
  form.OnMouseDown = [](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
    ui::StrToInt(L"12abc");
  };
  std::vector<ui::MessageBoxCall> boxes;
  ui::SetMessageBoxHook([&](const ui::MessageBoxCall& call) {
    boxes.push_back(call);
    return IDOK;
  });
  SendMessageW(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  struct Unexpected {};
  form.OnMouseDown = [](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
    throw Unexpected{};
  };
  SendMessageW(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  // A function queued to the loop, as a worker hands its result over.
  ASSERT_TRUE(ui::Application->Queue([] { ui::StrToInt(L"7z"); }));
  ui::Application->ProcessMessages();
  // A function a worker runs on the window's thread and waits for.
  std::atomic<bool> synchronized{false};
  std::thread worker([&synchronized] {
    ui::Application->Synchronize([] { ui::StrToInt(L"8y"); });
    synchronized = true;
  });
  for (const DWORD start = GetTickCount(); !synchronized && GetTickCount() - start < 60000;) {
    ui::Application->ProcessMessages();
    Sleep(2);
  }
  worker.join();
  ui::SetMessageBoxHook(nullptr);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[2].text, L"'7z' is not a valid integer value.");
  EXPECT_EQ(boxes[3].text, L"'8y' is not a valid integer value.");
  EXPECT_EQ(boxes[0].text, L"'12abc' is not a valid integer value.");
  EXPECT_EQ(boxes[0].caption, ui::Application->Title());
  EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(boxes[1].text, L"");  // an exception of no known class: empty message
}

TEST(Application, TimersFireUnderProcessMessagesOnlyWhileEnabled) {
  ui::TTimer fast(nullptr), stopped(nullptr);
  int fastTicks = 0, stoppedTicks = 0;
  fast.SetInterval(10);
  fast.OnTimer = [&](ui::TObject* sender) {
    EXPECT_EQ(sender, &fast);
    ++fastTicks;
  };
  stopped.SetInterval(10);
  stopped.SetEnabled(false);
  stopped.OnTimer = [&](ui::TObject*) { ++stoppedTicks; };
  PumpUntil([&] { return fastTicks >= 3; }, 60000);
  EXPECT_GE(fastTicks, 3);
  EXPECT_EQ(stoppedTicks, 0);
  fast.SetEnabled(false);
  int after = fastTicks;
  PumpUntil([] { return false; }, 60);
  EXPECT_EQ(fastTicks, after);
}

// A timer message waiting in this thread's queue (thread timers post them).
bool TimerMessageWaiting() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE;
}

TEST(Application, TimerWithoutHandlerNeverWakesTheProgram) {
  ui::TTimer timer(nullptr);
  timer.SetInterval(10);
  Sleep(60);
  EXPECT_FALSE(TimerMessageWaiting()) << "enabled, but no handler: no system timer";
  int ticks = 0;
  timer.OnTimer = [&](ui::TObject*) { ++ticks; };
  PumpUntil([&] { return ticks >= 2; }, 60000);
  EXPECT_GE(ticks, 2) << "the handler arms it";
  timer.OnTimer = nullptr;
  PumpUntil([] { return false; }, 30);
  Sleep(60);
  EXPECT_FALSE(TimerMessageWaiting()) << "removing the handler disarms it";
}

// A timer whose handler outlasts its period (as the device poll's search can
// on a busy machine) always has its next tick waiting when the handler
// returns. A pump takes that timer's tick once and returns; one called inside
// the handler takes what else waits and leaves the timer's tick alone.
TEST(Application, APumpTakesASlowTimersTickOnceAndReturns) {
  struct Case {
    const char* what;
    bool pumpInHandler;
  };
  const Case cases[] = {
      {"pumped from the loop", false},
      {"pumped again inside the timer's own handler", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uitest::HiddenForm form;
    int clicks = 0;
    form.OnMouseDown = [&](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { ++clicks; };
    constexpr int kGiveUp = 5;  // ticks in one call: the timer stops, so a pump that never returns fails
    ui::TTimer slow(nullptr);
    int inCall = 0, depth = 0, deepest = 0;
    slow.SetInterval(10);
    slow.OnTimer = [&](ui::TObject*) {
      ++inCall;
      deepest = std::max(deepest, ++depth);
      if (inCall >= kGiveUp) slow.SetEnabled(false);
      Sleep(40);
      if (c.pumpInHandler) {
        const int before = clicks;
        PostMessageW(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ui::Application->ProcessMessages();
        EXPECT_EQ(clicks, before + 1) << "the pump inside the handler takes the click waiting";
      }
      --depth;
    };
    int callsWithATick = 0, mostInACall = 0;
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (callsWithATick < 3 && slow.Enabled() && GetTickCount64() < deadline) {
      MsgWaitForMultipleObjectsEx(0, nullptr, 1000, QS_TIMER, MWMO_INPUTAVAILABLE);
      inCall = 0;
      ui::Application->ProcessMessages();
      if (inCall > 0) ++callsWithATick;
      mostInACall = std::max(mostInACall, inCall);
    }
    EXPECT_EQ(callsWithATick, 3) << "a call with a tick waiting takes it";
    EXPECT_EQ(mostInACall, 1) << "ticks of the timer taken in one call";
    EXPECT_EQ(deepest, 1) << "the handler ran inside itself";
  }
}

TEST(Application, ShowModalRunsUntilAModalResultOrTheHookAnswers) {
  const testsupport::HangGuard guard("the modal showing ended by a timer");
  uitest::HiddenForm form;
  form.SetBorderStyle(ui::bsDialog);
  int shows = 0;
  form.OnShow = [&](ui::TObject*) { ++shows; };
  ui::TTimer closer(nullptr);
  closer.SetInterval(20);
  closer.OnTimer = [&](ui::TObject*) {
    if (form.Modal()) form.SetModalResult(ui::mrOk);
  };
  EXPECT_EQ(form.ShowModal(), ui::mrOk);
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(form.Modal());
  closer.SetEnabled(false);

  ui::SetShowModalHook([](ui::TForm&) { return ui::mrCancel; });
  EXPECT_EQ(form.ShowModal(), ui::mrCancel);
  ui::SetShowModalHook(nullptr);
  EXPECT_EQ(shows, 2);
}

TEST(Application, CreateFormFiresOnCreateAndSynchronizeRunsOnTheUiThread) {
  struct Probe : ui::TForm {
    explicit Probe(ui::TComponent* owner) : TForm(owner) {
      OnCreate = [this](ui::TObject*) { ++created; };
    }
    int created = 0;
  };
  Probe* probe = nullptr;
  ui::TForm* oldMain = ui::Application->MainForm();
  ui::Application->CreateForm(probe);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->created, 1);
  EXPECT_EQ(probe->Owner(), ui::Application);
  ui::Application->SetMainForm(oldMain);

  ui::Application->Handle();
  DWORD uiThread = GetCurrentThreadId();
  DWORD ranOn = 0;
  std::thread worker([&] { ui::Application->Synchronize([&] { ranOn = GetCurrentThreadId(); }); });
  PumpUntil([&] { return ranOn != 0; }, 60000);
  worker.join();
  EXPECT_EQ(ranOn, uiThread);
  delete probe;
}

}  // namespace

// A close the form refuses leaves it shown; a close that frees it takes it out
// of the application's list at the next pump, once, however often it was asked.
TEST(Application, CloseAsksTheFormAndAFreedFormLeavesTheList) {
  struct Closable : ui::TForm {
    Closable(bool& destroyed) : TForm(nullptr), destroyed(destroyed) {
      SetBorderStyle(ui::bsNone);
      SetClientSize(60, 40);
    }
    ~Closable() override { destroyed = true; }
    bool& destroyed;
  };
  ui::Application->Handle();
  bool destroyed = false;
  auto* form = new Closable(destroyed);
  const auto listed = [&] {
    const auto& forms = ui::Application->Forms();
    return std::count(forms.begin(), forms.end(), form);
  };
  ASSERT_EQ(listed(), 1);
  bool allow = false;
  int asked = 0;
  form->OnCloseQuery = [&](ui::TObject*, bool& canClose) { ++asked, canClose = allow; };
  form->OnClose = [](ui::TObject*, ui::TCloseAction& action) { action = ui::caFree; };
  form->Show();
  form->Close();
  ui::Application->ProcessMessages();
  EXPECT_EQ(asked, 1);
  ASSERT_FALSE(destroyed);
  EXPECT_TRUE(form->Visible());

  allow = true;
  form->Close();
  form->Close();
  ui::Application->ProcessMessages();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(listed(), 0);
}

// The application's icon is every form's icon in both sizes (the taskbar and
// Alt+Tab show the large one): a window made after the icon is set has it, and
// a window already made takes a new one when the icon changes, and loses it
// when the icon is removed.
TEST(Application, FormsShowTheApplicationsIconInBothSizes) {
  const auto makeIcon = [] {
    HBITMAP colour = CreateBitmap(16, 16, 1, 32, nullptr), mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO info = {TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
  };
  struct IconReset {
    ~IconReset() { ui::Application->SetIcon(nullptr); }
  } reset;
  uitest::HiddenForm before;
  before.Handle();
  const HICON first = makeIcon(), second = makeIcon();
  ASSERT_TRUE(first && second);
  ui::Application->SetIcon(first);
  uitest::HiddenForm after;
  const auto expectIcon = [&](HICON icon) {
    for (auto [form, what] : {std::pair<ui::TForm*, const char*>{&before, "window made before the icon"},
                              {&after, "window made after the icon"}}) {
      SCOPED_TRACE(what);
      EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(form->Handle(), WM_GETICON, ICON_BIG, 0)), icon);
      EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(form->Handle(), WM_GETICON, ICON_SMALL, 0)), icon);
    }
  };
  expectIcon(first);
  ui::Application->SetIcon(second);
  expectIcon(second);
  ui::Application->SetIcon(nullptr);
  expectIcon(nullptr);
}
