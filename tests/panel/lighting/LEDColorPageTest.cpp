// The main window's LED colour page over the virtual device: each choice to
// its RGB calls, the worker's pass for each effect and the equalizer pin, the
// one-time colour pass, the brackets of every burst, the races between the
// worker and the window (each forced on every run), the knobs' speeds, the
// colour shapes, the profile's [LED] keys with bad values, and the worker's
// life from start to the window's end across an unplug and re-plug.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/IniDocument.h"
#include "panel/main/USBAudioMain.h"
#include "tests/panel/lighting/LightingFixture.h"
#include "tests/support/MainWindowSetup.h"
#include "tests/support/MouseDriver.h"
#include "tests/support/TestFiles.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/MessageBox.h"

namespace lighting_test {
namespace {

constexpr uint16_t kVid = 0x1D6F, kPid = 0x72A4;
// The page's colours (0x00BBGGRR), each sent as R G B.
constexpr ui::TColor kSingle = 0x5A3C1E;   // S2:1E3C5A
constexpr ui::TColor kBreathe = 0x2B7DC4;  // S4:C47D2B
constexpr ui::TColor kColours[7] = {0x0A1B2C, 0x1C2D3E, 0x2E3F40, 0x405162, 0x526374, 0x647586, 0x768798};

void PumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    ui::Application->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

class ColorPage : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ui::SetMessageBoxHook([this](const ui::MessageBoxCall&) {
      ++boxes;
      return IDOK;
    });
    ui::SetDialogHook([this](ui::TCommonDialog& dialog) {
      auto* colour = dynamic_cast<ui::TColorDialog*>(&dialog);
      if (colour == nullptr || !pick) return false;
      colour->SetColor(*pick);
      return true;
    });
    form = testsupport::NewDefaultMainWindow(testsupport::ProgramFolder(), kVid, kPid);
    AudioMainForm = form.get();
    TAudioMainForm& f = *form;
    ASSERT_EQ(1, f.m_iLEDPageMode) << "the default skin's LED page mode";
    // Colours whose three channels differ, so that a swap of two shows.
    f.m_clrLEDSingle = kSingle;
    f.m_clrLEDBreathe = kBreathe;
    f.m_iLEDBreatheSpeed = 30;
    f.m_iLEDRainbowSpeed = 40;
    f.m_iLEDMultiBreatheSpeed = 50;
    for (int i = 0; i < 7; ++i) f.m_clrLEDColor[i] = kColours[i];
    vdev().ClearCallLog();
  }
  void TearDown() override {
    form.reset();
    AudioMainForm = nullptr;
    ui::SetMessageBoxHook(nullptr);
    ui::SetDialogHook(nullptr);
    VirtualDeviceTest::TearDown();
  }

  // Whether the picture shows the file of a skin record.
  bool Shows(const ui::TImage* image, int record) const {
    const SkinImageRecord& r = form->m_ImageRecords[record];
    if (r.FileName[0] == L'\0') return false;
    return image->Picture().Graphic() == ui::LoadGraphic(form->SkinFolderPath(form->m_tcSkin, true) + r.FileName);
  }

  // Starts the worker and waits for its first pass (the start's colour pass
  // is over when StartMultiColorLED returns). The worker's first call on the
  // device (the HID open of its bracket, before it looks at the colour pass)
  // waits there until the start has returned, so that the start claims the
  // pass on every run, however late a busy machine lets it come to it after
  // waking the worker.
  void StartWorker() {
    const int passes = form->m_nLEDWorkerPasses;
    ASSERT_EQ(0, vdev().HoldNext("Hid.Open"));
    form->StartMultiColorLED();
    ASSERT_NE(nullptr, form->m_hLEDThread);
    ASSERT_NE(nullptr, g_hLEDEvent);
    const bool held = vdev().WaitHeld();
    vdev().ReleaseHeld();
    ASSERT_TRUE(held) << "the worker's HID open";
    ASSERT_TRUE(WaitUntil([&] { return form->m_nLEDWorkerPasses > passes; })) << "the worker's first pass";
    // The start read the speeds from the knobs; the tests' own again.
    form->m_iLEDBreatheSpeed = 30;
    form->m_iLEDRainbowSpeed = 40;
    form->m_iLEDMultiBreatheSpeed = 50;
  }
  uint32_t WorkerId() const { return GetThreadId(form->m_hLEDThread); }

  // Wakes the worker; with a hold, its next call of that operation (or, for
  // "Hid.SetOutputReport", its next report writing the register) is held on
  // the device while whileHeld runs on the window's thread, and let go after
  // it. Returns the worker's LED traffic of the pass, with brackets.
  std::string WorkerPass(const char* hold = nullptr, const std::function<void()>& whileHeld = {},
                         uint16_t reportRegister = 0) {
    vdev().ClearCallLog();
    const int passes = form->m_nLEDWorkerPasses;
    const bool report = hold != nullptr && std::string(hold) == "Hid.SetOutputReport";
    if (report) {
      EXPECT_EQ(0, vdev().HoldReportTo(reportRegister));
    } else if (hold != nullptr) {
      EXPECT_EQ(0, vdev().HoldNext(hold));
    }
    SetEvent(g_hLEDEvent);
    if (hold != nullptr) {
      const uint32_t worker = WorkerId();
      const bool held = WaitForCall([&](const LoggedCall& c) {
        if (c.operation != hold || c.threadId != worker) return false;
        // A register write report: marker 0x60, command 0x20, second argument 1.
        return !report || (c.args[2] & 0xFF0000FFu) == 0x20000060u;
      }) && vdev().WaitHeld();
      EXPECT_TRUE(held) << "the worker reached " << hold;
      if (held) {
        EXPECT_FALSE(testsupport::ActWhileHeld(whileHeld).ranOut) << "the hold's safety limit let the worker go";
      }
      vdev().ReleaseHeld();
    }
    EXPECT_TRUE(WaitUntil([&] { return form->m_nLEDWorkerPasses > passes; })) << "the pass ended";
    const std::string pass = TraceOfThread(WorkerId());
    EXPECT_EQ(0, OpenBrackets(pass)) << "every bracket of the pass is closed: " << pass;
    return pass;
  }
  // The LED calls of a pass, without the brackets.
  std::string WorkerCalls() {
    std::string calls;
    for (const LoggedCall& c : LedCalls()) {
      if (c.threadId != WorkerId()) continue;
      calls.append(calls.empty() ? "" : " ").append(TraceOf(c, false));
    }
    return calls;
  }

  std::unique_ptr<TAudioMainForm> form;
  std::optional<ui::TColor> pick;  // the colour dialog's answer; none: cancelled
  int boxes = 0;
};

TEST_F(ColorPage, EachChoiceSendsItsEffectAndMovesTheState) {
  struct Case {
    const char* what;
    int byId;
    void (TAudioMainForm::*click)(ui::TObject*);
    std::string trace;
    int off, single, effectMode, ledEffect;
    int chosenCheckDown;  // Down record of the check picture that shows the choice
  } const cases[] = {
      {"LED off", 1, &TAudioMainForm::ColorLEDOffCheckImageClick, "M1,1 M1,1", 1, 0, 0, 1, 208},
      {"LED off, HID-slave calls", 0, &TAudioMainForm::ColorLEDOffCheckImageClick, "Mx1,0 Mx1,0", 1, 0, 0, 1, 208},
      {"single colour", 1, &TAudioMainForm::ColorSingleCheckImageClick, "M2,0 S2:1E3C5A", 0, 1, 0, 2, 206},
      {"single colour, HID-slave calls", 0, &TAudioMainForm::ColorSingleCheckImageClick, "Mx2,0 Sx2:1E3C5A", 0, 1,
       0, 2, 206},
      {"breathe", 1, &TAudioMainForm::ColorBreatheCheckImageClick, "M4,30 S4:C47D2B M4,30", 0, 0, 1, 4, 190},
      {"rainbow: the fixed colours", 1, &TAudioMainForm::ColorRainbowCheckImageClick,
       "M5,40 C1:09F0F7 C2:A9F709 C3:F50AF5 C4:A9F709 C5:09F0F7 C6:F50AF5 C7:A9F709 M5,40", 0, 0, 2, 5, 192},
      {"pulsating: the page's seven colours", 1, &TAudioMainForm::ColorPulsatingCheckImageClick,
       "M6,50 C1:2C1B0A C2:3E2D1C C3:403F2E C4:625140 C5:746352 C6:867564 C7:988776 M6,50", 0, 0, 3, 6, 188},
      {"pulsating, HID-slave calls", 0, &TAudioMainForm::ColorPulsatingCheckImageClick,
       "Mx6,50 Cx1:2C1B0A Cx2:3E2D1C Cx3:403F2E Cx4:625140 Cx5:746352 Cx6:867564 Cx7:988776 Mx6,50", 0, 0, 3, 6,
       188},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAudioMainForm& f = *form;
    f.m_bLEDById = c.byId;
    // Start from another choice, so that each row shows what it clears.
    f.m_bLEDOff = c.off ? 0 : 1;
    f.m_bLEDSingleColor = 1;
    f.m_iLEDEffectMode = c.effectMode == 0 ? 2 : 0;
    vdev().ClearCallLog();
    (f.*c.click)(nullptr);
    EXPECT_EQ(c.trace, Trace());
    EXPECT_EQ(c.off, f.m_bLEDOff);
    EXPECT_EQ(c.single, f.m_bLEDSingleColor);
    EXPECT_EQ(c.effectMode, f.m_iLEDEffectMode);
    EXPECT_EQ(c.ledEffect, f.m_nLEDEffect);
    const struct {
      ui::TImage* image;
      int down;
    } checks[] = {{f.ColorLEDOffCheckImage, 208}, {f.ColorSingleCheckImage, 206}, {f.ColorBreatheCheckImage, 190},
                  {f.ColorRainbowCheckImage, 192}, {f.ColorPulsatingCheckImage, 188}};
    for (const auto& check : checks)
      EXPECT_EQ(check.down == c.chosenCheckDown, Shows(check.image, check.down)) << "record " << check.down;
  }
  EXPECT_EQ(0, boxes);
}

TEST_F(ColorPage, WithoutItsRGBEntryTheDeviceGetsOnlyTheWarning) {
  form->m_bSupportIndepENCVMRGB = 1;
  form->m_bSupportIndepRGB = 0;
  form->ColorRainbowCheckImageClick(nullptr);
  form->ColorPulsatingSliderImageMouseDown(form->ColorPulsatingSliderImage, ui::mbLeft, {}, 0, 0);
  EXPECT_EQ("", Trace());
  EXPECT_EQ(2, boxes);
  EXPECT_EQ(0, form->m_iLEDEffectMode);
}

TEST_F(ColorPage, WorkerPassForEachEffectAndTheEqualizerPin) {
  TAudioMainForm& f = *form;
  f.m_iEQGpio = 1;
  f.m_iEQGpioNumber = 9;
  ASSERT_NO_FATAL_FAILURE(StartWorker());
  struct Case {
    int ledEffect;
    int eq;
    std::string trace;
  } const cases[] = {
      {1, 1, ""}, {2, 0, ""}, {4, 1, "M4,30"}, {5, 0, "M5,40"}, {6, 1, "M6,50"},
      // codes of the LED effect page: no mode of this page
      {3, 0, ""}, {7, 1, ""}, {8, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("effect " + std::to_string(c.ledEffect));
    f.m_nLEDEffect = c.ledEffect;
    f.m_bEQEnable = c.eq;
    WorkerPass();
    EXPECT_EQ(c.trace, WorkerCalls());
    EXPECT_EQ(c.eq, vdev().Gpio(9).latch) << "equalizer pin";
  }
  // Speeds out of range from a profile go out clamped.
  f.m_nLEDEffect = 5;
  f.m_iLEDRainbowSpeed = 0;
  WorkerPass();
  EXPECT_EQ("M5,1", WorkerCalls());
  f.m_iLEDRainbowSpeed = 256;
  WorkerPass();
  EXPECT_EQ("M5,255", WorkerCalls());
}

// The window chooses single colour while the worker is held in its
// pulsating mode call: the pass still closes the bracket it opened for it.
TEST_F(ColorPage, EffectChosenDuringAPassLeavesNoBracketOpen) {
  ASSERT_NO_FATAL_FAILURE(StartWorker());
  form->m_nLEDEffect = 6;
  WorkerPass("DLLQX_SetRGB_Mode_ById", [this] { form->m_nLEDEffect = 2; });
  EXPECT_EQ("M6,50", WorkerCalls());
}

// The levels the worker drove the equalizer pin to in its last pass, in order.
std::string WorkerPinLevels(uint32_t worker) {
  std::string levels;
  for (const LoggedCall& c : vdev().CallsOf("DLLQX_SetGpioEx_ById"))
    if (c.threadId == worker && c.args[0] == 9) levels += std::to_string(c.args[1]);
  return levels;
}

// The window switches the equalizer off while the worker is held in its
// breathe mode call: the pin the pass drives afterwards follows the switch,
// whether or not the window drove the pin itself.
TEST_F(ColorPage, EqualizerSwitchedDuringAPassKeepsThePinAsSwitched) {
  TAudioMainForm& f = *form;
  f.m_iEQGpio = 1;
  f.m_iEQGpioNumber = 9;
  ASSERT_NO_FATAL_FAILURE(StartWorker());
  struct Case {
    const char* what;
    bool windowDrives;
  } const cases[] = {{"the window drives the pin too", true}, {"only the state changes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.m_nLEDEffect = 4;
    f.m_bEQEnable = 1;
    WorkerPass("DLLQX_SetRGB_Mode_ById", [&f, &c] {
      f.m_bEQEnable = 0;
      if (c.windowDrives) f.SetEQGpioOff();
    });
    EXPECT_EQ("10", WorkerPinLevels(WorkerId())) << "on after the colours, off after the breathe mode";
    EXPECT_EQ(0, vdev().Gpio(9).latch) << "the equalizer is off";
  }
}

// The worker has read the equalizer on and is held in the report that closes
// its bracket, before it drives the pin; the window switches the equalizer
// off and drives the pin meanwhile: the pin ends as the window left it, not
// as the worker read it.
TEST_F(ColorPage, EqualizerSwitchedBetweenTheWorkersReadAndDriveEndsAsSwitched) {
  TAudioMainForm& f = *form;
  f.m_iEQGpio = 1;
  f.m_iEQGpioNumber = 9;
  ASSERT_NO_FATAL_FAILURE(StartWorker());
  f.m_nLEDEffect = 1;
  f.m_bEQEnable = 1;
  WorkerPass("Hid.SetOutputReport", [&f] {
    f.m_bEQEnable = 0;
    f.SetEQGpioOff();
  }, 0x100);
  EXPECT_EQ(0, vdev().Gpio(9).latch) << "the equalizer is off";
}

// The ring-LED controller's worker left a speed in an effect's speed
// register; then this page's worker sends the effect with the page's own
// speed. The controller's save keeps the effect's speed as it was: the
// speed its worker left is gone from the device.
TEST_F(ColorPage, PageModeCallsReplaceASpeedTheControllerLeft) {
  ASSERT_NO_FATAL_FAILURE(StartWorker());
  CRingLED& led = form->m_RingLED;
  struct Case {
    const char* what;
    int effect;
    int CRingLED::*member;
    uint8_t reg;
    int pageSpeed;  // the fixture's knob speed of the effect
  } const cases[] = {
      {"breathe", 4, &CRingLED::m_nBreatheSpeed, 0xA4, 30},
      {"rainbow", 5, &CRingLED::m_nRainbowSpeed, 0xA5, 40},
      {"multi breathe", 6, &CRingLED::m_nMultiBreatheSpeed, 0xA6, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int own = led.*c.member;
    const int left = led.ConvertLimitSpeedValue(200);
    ASSERT_NE(own, left);
    led.ChangeCurEffect(c.effect);
    led.EffectSetting_SetSpeed(200);
    ASSERT_TRUE(WaitUntil([&led] { return !led.SpeedPending(); }));
    ASSERT_EQ(left, vdev().I2C(0x3A, c.reg)) << "the controller's worker left its speed";
    form->m_nLEDEffect = c.effect;
    WorkerPass();
    ASSERT_EQ(c.pageSpeed, vdev().I2C(0x3A, c.reg)) << "the page's speed";
    led.SaveEEPROM();
    EXPECT_EQ(c.pageSpeed, vdev().LedEeprom(c.reg));
    EXPECT_EQ(own, led.*c.member);
  }
}

TEST_F(ColorPage, TheSevenColoursGoOutOnceAndOneWorkerRuns) {
  ASSERT_NO_FATAL_FAILURE(StartWorker());
  std::string colours;
  for (const LoggedCall& call : LedCalls())
    if (call.operation == "DLLQX_SetRGB_Color_ById") colours += std::to_string(call.args[1]);
  EXPECT_EQ("1234567", colours);
  EXPECT_EQ(7, vdev().LedStep());
  EXPECT_EQ(0, form->m_bInitMultiColorLED);
  // The start's step command and colour pass each close the bracket they open.
  const std::string start = TraceOfThread(GetCurrentThreadId());
  EXPECT_NE(std::string::npos, start.find("C7:")) << start;
  EXPECT_EQ(0, OpenBrackets(start)) << start;

  const HANDLE worker = form->m_hLEDThread;
  vdev().ClearCallLog();
  form->StartMultiColorLED();
  EXPECT_EQ(worker, form->m_hLEDThread);
  EXPECT_EQ("", Trace());
}

// A form whose freeing posts kHoldStart to this thread: released before the
// start, it is freed at the end of the start's first message processing, and
// its message is handled by the next one, that of the start's knob reading,
// which comes after the start's look at the unclaimed colour pass.
constexpr UINT kHoldStart = WM_APP + 23;
struct PostsWhenFreed : ui::TForm {
  PostsWhenFreed() : ui::TForm(nullptr) {}
  ~PostsWhenFreed() override { PostThreadMessageW(GetCurrentThreadId(), kHoldStart, 0, 0); }
};

// The worker claims the one-time colour pass while the start is held between
// its look at the claim and its own claim: the colours go out once, by the
// worker. The worker's first call on the device waits there until the start
// is held, so that it cannot claim the pass before the start has looked.
TEST_F(ColorPage, ColourPassClaimedByTheWorkerMeanwhileGoesOutOnce) {
  const ui::TMessageEvent before = ui::Application->OnMessage;
  bool held = false;
  ui::Application->OnMessage = [&](MSG& msg, bool& handled) {
    if (msg.message != kHoldStart) {
      if (before) before(msg, handled);
      return;
    }
    handled = true;
    held = true;
    const bool workerHeld = vdev().WaitHeld();
    vdev().ReleaseHeld();
    EXPECT_TRUE(workerHeld) << "the worker's HID open";
    const uint32_t worker = WorkerId();
    EXPECT_TRUE(WaitForCall([worker](const LoggedCall& c) {
      return c.operation == "DLLQX_SetRGB_Color_ById" && c.threadId == worker;
    })) << "the worker claimed the colour pass";
  };
  (new PostsWhenFreed)->Release();
  const int passes = form->m_nLEDWorkerPasses;
  ASSERT_EQ(0, vdev().HoldNext("Hid.Open"));
  form->StartMultiColorLED();
  ui::Application->OnMessage = before;
  ASSERT_TRUE(held) << "the start was held in its knob reading";
  ASSERT_TRUE(WaitUntil([&] { return form->m_nLEDWorkerPasses > passes; })) << "the worker's first pass";
  std::string byWorker, byStart;
  for (const LoggedCall& call : vdev().CallsOf("DLLQX_SetRGB_Color_ById"))
    (call.threadId == WorkerId() ? byWorker : byStart) += std::to_string(call.args[1]);
  EXPECT_EQ("1234567", byWorker);
  EXPECT_EQ("", byStart);
  EXPECT_EQ(0, OpenBrackets(TraceOfThread(WorkerId())));
  EXPECT_EQ(0, OpenBrackets(TraceOfThread(GetCurrentThreadId())));
}

TEST_F(ColorPage, NoWorkerOutsideTheColourPageMode) {
  form->m_iLEDPageMode = 4;
  form->StartMultiColorLED();
  EXPECT_EQ(nullptr, form->m_hLEDThread);
  EXPECT_EQ("", Trace());
  EXPECT_EQ(1, form->m_bInitMultiColorLED) << "a later mode 1 still gets its worker";
}

// The start reads each knob's speed from its place (a fresh install pulses
// at the speed its knob shows): every case moves one knob, the other two
// stay where the skin put them and keep their own speeds.
TEST_F(ColorPage, KnobSpeedsFromTheirPlaceOnTheTrack) {
  TAudioMainForm& f = *form;
  struct Knob {
    const char* name;
    ui::TImage* track;
    ui::TImage* knob;
    int TAudioMainForm::*speed;
  } const knobs[] = {
      {"breathe", f.ColorBreatheBarImage, f.ColorBreatheSliderImage, &TAudioMainForm::m_iLEDBreatheSpeed},
      {"rainbow", f.ColorRainbowBarImage, f.ColorRainbowSliderImage, &TAudioMainForm::m_iLEDRainbowSpeed},
      {"pulsating", f.ColorPulsatingBarImage, f.ColorPulsatingSliderImage, &TAudioMainForm::m_iLEDMultiBreatheSpeed},
  };
  struct Case {
    const char* what;
    int knob;  // index in knobs
    int trackWidth, knobWidth, knobLeft, fastRight;
    int speed;
  } const cases[] = {
      {"left end", 0, 200, 20, 100, 0, 1},
      {"left end, fast on the right", 1, 200, 20, 100, 1, 255},
      {"right limit", 2, 200, 20, 280, 0, 255},
      {"right limit, fast on the right", 0, 200, 20, 280, 1, 1},
      {"3 pixels past the limit, as a drag leaves it", 1, 200, 20, 283, 0, 255},
      {"3 pixels past the limit, fast on the right", 2, 200, 20, 283, 1, 1},
      {"middle", 0, 200, 20, 190, 0, 127},
      {"middle", 1, 200, 20, 190, 0, 127},
      {"middle", 2, 200, 20, 190, 0, 127},
      {"middle, fast on the right", 2, 200, 20, 190, 1, 128},
      {"a quarter", 2, 200, 20, 145, 0, 63},
      {"three quarters, fast on the right", 1, 200, 20, 235, 1, 64},
      {"track as wide as the knob", 0, 20, 20, 105, 0, 2},
      {"track narrower than the knob", 2, 10, 20, 95, 0, 2},
  };
  struct Place {
    int trackLeft, trackWidth, knobLeft, knobWidth;
  } skin[3];
  for (int k = 0; k < 3; ++k)
    skin[k] = {knobs[k].track->Left(), knobs[k].track->Width(), knobs[k].knob->Left(), knobs[k].knob->Width()};
  for (const Case& c : cases) {
    const Knob& moved = knobs[c.knob];
    SCOPED_TRACE(std::string(moved.name) + ": " + c.what);
    for (int k = 0; k < 3; ++k) {
      knobs[k].track->SetBounds(skin[k].trackLeft, knobs[k].track->Top(), skin[k].trackWidth,
                                knobs[k].track->Height());
      knobs[k].knob->SetBounds(skin[k].knobLeft, knobs[k].knob->Top(), skin[k].knobWidth, knobs[k].knob->Height());
    }
    // The other two knobs: a quarter of their track from the left end.
    int others[3] = {};
    for (int k = 0; k < 3; ++k) {
      if (k == c.knob) continue;
      const int travel = skin[k].trackWidth - skin[k].knobWidth;
      ASSERT_GT(travel, 8) << knobs[k].name << "'s track in the skin";
      knobs[k].knob->SetLeft(skin[k].trackLeft + travel / 4);
      const int percent = std::max(1, (travel / 4) * 100 / travel);
      others[k] = c.fastRight == 1 ? 255 - percent * 255 / 100 : std::max(1, percent * 255 / 100);
    }
    moved.track->SetBounds(100, moved.track->Top(), c.trackWidth, moved.track->Height());
    moved.knob->SetBounds(c.knobLeft, moved.knob->Top(), c.knobWidth, moved.knob->Height());
    f.m_iLEDBreatheSpeed = f.m_iLEDRainbowSpeed = f.m_iLEDMultiBreatheSpeed = 77;
    f.m_iFastSpeedRightSide = c.fastRight;
    f.ReadColorSliderSpeeds();
    EXPECT_EQ(c.speed, f.*moved.speed);
    for (int k = 0; k < 3; ++k) {
      if (k == c.knob) continue;
      EXPECT_EQ(others[k], f.*knobs[k].speed) << knobs[k].name << " knob, not moved";
    }
  }
}

// Each of the three knobs: a drag sets its speed from where it leaves the
// knob; releasing the knob of the chosen effect sends that effect again with
// the new speed and ends the drag, so that the pointer moving on afterwards
// moves nothing.
TEST_F(ColorPage, DraggingAKnobSetsItsSpeed) {
  TAudioMainForm& f = *form;
  using Move = void (TAudioMainForm::*)(ui::TObject*, ui::TShiftState, int, int);
  using Up = void (TAudioMainForm::*)(ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int);
  struct Knob {
    const char* name;
    int effect;  // 1 breathe, 2 rainbow, 3 pulsating
    ui::TImage* track;
    ui::TImage* knob;
    Move move;
    Up up;
    int TAudioMainForm::*speed;
    int TAudioMainForm::*position;
    std::string resent;  // what the release sends first, at speed 99
  } const knobs[] = {
      {"breathe", 1, f.ColorBreatheBarImage, f.ColorBreatheSliderImage, &TAudioMainForm::ColorBreatheSliderImageMouseMove,
       &TAudioMainForm::ColorBreatheSliderImageMouseUp, &TAudioMainForm::m_iLEDBreatheSpeed,
       &TAudioMainForm::m_nLEDBreatheSliderPos, "M4,99 S4:"},
      {"rainbow", 2, f.ColorRainbowBarImage, f.ColorRainbowSliderImage, &TAudioMainForm::ColorRainbowSliderImageMouseMove,
       &TAudioMainForm::ColorRainbowSliderImageMouseUp, &TAudioMainForm::m_iLEDRainbowSpeed,
       &TAudioMainForm::m_nLEDRainbowSliderPos, "M5,99 C1:"},
      {"pulsating", 3, f.ColorPulsatingBarImage, f.ColorPulsatingSliderImage,
       &TAudioMainForm::ColorPulsatingSliderImageMouseMove, &TAudioMainForm::ColorPulsatingSliderImageMouseUp,
       &TAudioMainForm::m_iLEDMultiBreatheSpeed, &TAudioMainForm::m_nLEDMultiBreatheSliderPos, "M6,99 C1:"},
  };
  struct Case {
    const char* what;
    int knob;
    int trackWidth, dx, fastRight;
    int left, speed;
  } const cases[] = {
      {"to the left end", 1, 200, -500, 0, 100, 2},
      {"to the left end, fast on the right", 0, 200, -500, 1, 100, 253},
      {"to the right end: 3 pixels past the limit", 2, 200, 500, 0, 283, 255},
      {"to the right end, fast on the right", 1, 200, 500, 1, 283, 1},
      {"half way", 0, 200, 90, 0, 193, 127},
      {"half way", 1, 200, 90, 0, 193, 127},
      {"half way", 2, 200, 90, 0, 193, 127},
      {"on a track as wide as the knob", 2, 20, 40, 0, 100, 2},
  };
  const auto startDrag = [&f](const Knob& k, int trackWidth, int dx) {
    k.track->SetBounds(100, k.track->Top(), trackWidth, k.track->Height());
    k.knob->SetBounds(100, k.knob->Top(), 20, k.knob->Height());
    f.m_nColorTrackLeft[k.effect] = 100;
    f.m_nColorTrackWidth[k.effect] = trackWidth;
    f.m_nColorKnobWidth[k.effect] = 20;
    POINT cursor;
    GetCursorPos(&cursor);
    f.m_ptDragStart = {cursor.x - dx, cursor.y};
    f.m_nDragLeft = 100;
    f.m_pDragControl = k.knob;
    f.m_bDragging = 1;
  };
  for (const Case& c : cases) {
    const Knob& k = knobs[c.knob];
    SCOPED_TRACE(std::string(k.name) + ": " + c.what);
    f.m_iFastSpeedRightSide = c.fastRight;
    startDrag(k, c.trackWidth, c.dx);
    (f.*k.move)(k.knob, {}, 0, 0);
    EXPECT_EQ(c.left, k.knob->Left());
    EXPECT_EQ(c.left, f.*k.position);
    EXPECT_EQ(c.speed, f.*k.speed);
  }
  f.m_iFastSpeedRightSide = 0;
  for (const Knob& k : knobs) {
    SCOPED_TRACE(std::string(k.name) + ": released");
    startDrag(k, 200, 90);
    (f.*k.move)(k.knob, {}, 0, 0);
    f.m_iLEDEffectMode = k.effect;
    f.*k.speed = 99;
    vdev().ClearCallLog();
    (f.*k.up)(k.knob, ui::mbLeft, {}, 0, 0);
    EXPECT_EQ(0, f.m_bDragging);
    const std::string trace = Trace();
    EXPECT_EQ(0u, trace.find(k.resent)) << trace;
    // The pointer moves on with no button held: nothing follows it.
    f.m_ptDragStart.x -= 60;
    vdev().ClearCallLog();
    (f.*k.move)(k.knob, {}, 0, 0);
    EXPECT_EQ(193, k.knob->Left());
    EXPECT_EQ(99, f.*k.speed);
    EXPECT_EQ("", Trace());
  }
  // The knob of an effect not chosen: the release sends nothing.
  f.m_iLEDEffectMode = 2;
  startDrag(knobs[0], 200, 90);
  vdev().ClearCallLog();
  (f.*knobs[0].up)(knobs[0].knob, ui::mbLeft, {}, 0, 0);
  EXPECT_EQ(0, f.m_bDragging);
  EXPECT_EQ("", Trace());
}

// Releasing the running effect's knob wakes the worker: its pass sends the
// mode at the knob's new speed inside a closed bracket and drives the
// equalizer pin; the knob of another effect wakes nothing.
TEST_F(ColorPage, ReleasingTheRunningEffectsKnobWakesTheWorker) {
  TAudioMainForm& f = *form;
  f.m_iEQGpio = 1;
  f.m_iEQGpioNumber = 9;
  ASSERT_NO_FATAL_FAILURE(StartWorker());
  using Up = void (TAudioMainForm::*)(ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int);
  struct Case {
    const char* what;
    int effectMode, ledEffect;  // the running effect
    ui::TImage* knob;
    Up up;
    int TAudioMainForm::*speed;
    int eq;
    std::string pass;  // the worker's LED calls; "": no pass
  } const cases[] = {
      {"breathe", 1, 4, f.ColorBreatheSliderImage, &TAudioMainForm::ColorBreatheSliderImageMouseUp,
       &TAudioMainForm::m_iLEDBreatheSpeed, 1, "M4,99"},
      {"rainbow", 2, 5, f.ColorRainbowSliderImage, &TAudioMainForm::ColorRainbowSliderImageMouseUp,
       &TAudioMainForm::m_iLEDRainbowSpeed, 0, "M5,98"},
      {"pulsating", 3, 6, f.ColorPulsatingSliderImage, &TAudioMainForm::ColorPulsatingSliderImageMouseUp,
       &TAudioMainForm::m_iLEDMultiBreatheSpeed, 1, "M6,97"},
      {"the breathe knob while pulsating runs", 3, 6, f.ColorBreatheSliderImage,
       &TAudioMainForm::ColorBreatheSliderImageMouseUp, &TAudioMainForm::m_iLEDBreatheSpeed, 0, ""},
  };
  int speed = 99;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.m_iLEDEffectMode = c.effectMode;
    f.m_nLEDEffect = c.ledEffect;
    f.m_bEQEnable = c.eq;
    f.*c.speed = speed--;
    f.m_pDragControl = c.knob;
    f.m_bDragging = 1;
    vdev().ClearCallLog();
    const int passes = f.m_nLEDWorkerPasses;
    (f.*c.up)(c.knob, ui::mbLeft, {}, 0, 0);
    EXPECT_EQ(0, f.m_bDragging);
    if (c.pass.empty()) {
      Sleep(300);  // a pass would have begun by now
      EXPECT_EQ(passes, f.m_nLEDWorkerPasses) << "the worker stays asleep";
      EXPECT_EQ("", Trace());
      continue;
    }
    ASSERT_TRUE(WaitUntil([&] { return f.m_nLEDWorkerPasses > passes; }, 20000))
        << "the worker's pass after the release did not come within 20 s";
    EXPECT_EQ(c.pass, WorkerCalls());
    const std::string pass = TraceOfThread(WorkerId());
    EXPECT_EQ(0u, pass.find('[')) << "the pass opens its bracket first: " << pass;
    EXPECT_EQ(0, OpenBrackets(pass)) << pass;
    EXPECT_EQ(c.eq, vdev().Gpio(9).latch) << "the equalizer pin";
  }
}

TEST_F(ColorPage, ColourShapes) {
  struct Case {
    const char* what;
    int tag, effectMode;
    std::optional<ui::TColor> pick;
    std::string trace;
    int ledEffect;
  } const cases[] = {
      {"colour 3 while pulsating: sent at once", 153, 3, 0x563412, "C3:123456", 1},
      {"colour 3 while breathe: kept for later", 153, 1, 0x563412, "", 1},
      {"dialog cancelled", 153, 3, std::nullopt, "", 1},
      {"black chosen", 153, 3, 0, "", 1},
      {"breathe colour while rainbow is chosen", 183, 2, 0xABCDEF, "S4:EFCDAB", 4},
      {"single colour", 184, 0, 0x4080C0, "S2:C08040", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAudioMainForm& f = *form;
    f.m_nLEDEffect = 1;
    f.m_iLEDEffectMode = c.effectMode;
    f.m_clrLEDColor[2] = kColours[2];
    f.m_clrLEDBreathe = kBreathe;
    f.m_clrLEDSingle = kSingle;
    pick = c.pick;
    ui::TShape* shape = f.FindShapeByTag(c.tag);
    ASSERT_NE(nullptr, shape);
    vdev().ClearCallLog();
    f.OnShapeMouseDown(shape, ui::mbLeft, {}, 0, 0);
    EXPECT_EQ(c.trace, Trace());
    EXPECT_EQ(c.ledEffect, f.m_nLEDEffect);
    EXPECT_EQ(c.tag, f.m_nSelectedColorShape);
    EXPECT_EQ(3, shape->Pen().Width());
    const bool taken = c.pick.has_value() && *c.pick != 0;
    const ui::TColor stored = c.tag == 153 ? f.m_clrLEDColor[2] : c.tag == 183 ? f.m_clrLEDBreathe : f.m_clrLEDSingle;
    const ui::TColor before = c.tag == 153 ? kColours[2] : c.tag == 183 ? kBreathe : kSingle;
    EXPECT_EQ(taken ? *c.pick : before, stored);
  }
}

TEST_F(ColorPage, ProfileValuesAndTheirBadForms) {
  TAudioMainForm& f = *form;
  f.ColorBreatheBarImage->SetBounds(100, f.ColorBreatheBarImage->Top(), 200, f.ColorBreatheBarImage->Height());
  f.ColorBreatheSliderImage->SetBounds(100, f.ColorBreatheSliderImage->Top(), 20,
                                       f.ColorBreatheSliderImage->Height());
  struct Case {
    const char* what;
    std::string keys;
    std::string trace;  // what ShowLEDColorMode sends afterwards
    std::function<void(TAudioMainForm&)> check;
  } const cases[] = {
      {"LED off wins over an effect mode", "LEDOff=1\nLEDEffectMode=2\n", "M1,1",
       [this](TAudioMainForm& g) {
         EXPECT_EQ(0, g.m_iLEDEffectMode);
         EXPECT_FALSE(Shows(g.ColorRainbowCheckImage, 192));
         EXPECT_TRUE(Shows(g.ColorLEDOffCheckImage, 208));
       }},
      {"breathe with speed 0 and the knob left of its track", "LEDOff=0\nLEDEffectMode=1\nLEDBreatheSpeed=0\n"
       "LEDBreatheSliderPos=-50\nLEDBreatheColorRGB=255\n", "M4,1 S4:FF0000",
       [](TAudioMainForm& g) {
         EXPECT_EQ(100, g.ColorBreatheSliderImage->Left());
         EXPECT_EQ(255u, g.ColorBreatheShape->Brush().Color());
       }},
      {"speed 256 and the knob far right of its track", "LEDOff=0\nLEDEffectMode=1\nLEDBreatheSpeed=256\n"
       "LEDBreatheSliderPos=9999\n", "M4,255 S4:FF0000",
       [](TAudioMainForm& g) {
         ui::TImage* knob = g.ColorBreatheSliderImage;
         EXPECT_EQ(100 + 200 - knob->Width() + 3, knob->Left()) << "3 pixels past the limit, as a drag leaves it";
       }},
      {"a speed in text is ignored", "LEDOff=0\nLEDEffectMode=1\nLEDBreatheSpeed=fast\n", "M4,30 S4:FF0000",
       [](TAudioMainForm& g) { EXPECT_EQ(30, g.m_iLEDBreatheSpeed); }},
      {"effect mode 7: nothing chosen, nothing sent", "LEDOff=0\nLEDSingleColor=0\nLEDEffectMode=7\n", "",
       [this](TAudioMainForm& g) {
         EXPECT_FALSE(Shows(g.ColorBreatheCheckImage, 190));
         EXPECT_FALSE(Shows(g.ColorRainbowCheckImage, 192));
         EXPECT_FALSE(Shows(g.ColorPulsatingCheckImage, 188));
       }},
      {"ring colour count 12", "LEDRingColorCount=12\nLEDOff=1\n", "M1,1",
       [](TAudioMainForm& g) { EXPECT_EQ(11, g.m_nLEDRingColorCount); }},
      {"ring colour count -1", "LEDRingColorCount=-1\nLEDOff=1\n", "M1,1",
       [](TAudioMainForm& g) { EXPECT_EQ(0, g.m_nLEDRingColorCount); }},
      {"blink colour changes no shape", "LEDOff=1\nLEDSingleColorRGB=16\nLEDBlinkColorRGB=65280\n", "M1,1",
       [](TAudioMainForm& g) {
         EXPECT_EQ(65280u, g.m_clrLEDBlink);
         EXPECT_EQ(16u, g.ColorSingleShape->Brush().Color());
       }},
      {"LED page mode 9: the page sends nothing", "LEDPageMode=9\nLEDOff=1\n", "",
       [](TAudioMainForm& g) { EXPECT_EQ(9, g.m_iLEDPageMode); }},
  };
  testsupport::TempFolder folder;
  const std::wstring path = folder.Path() + L"profile.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.m_iLEDPageMode = 1;
    f.m_iLEDBreatheSpeed = 30;
    f.m_clrLEDBreathe = 0x0000FF;
    testsupport::WriteFile(path, "[LED]\n" + c.keys);
    IniDocument profile;
    ASSERT_EQ(0, profile.LoadLenient(path));
    f.LoadLEDSettings(profile);
    vdev().ClearCallLog();
    f.ShowLEDColorMode();
    EXPECT_EQ(c.trace, Trace());
    c.check(f);
  }
}

TEST_F(ColorPage, PageLEDClickByMode) {
  TAudioMainForm& f = *form;
  f.m_iLEDEffectMode = 1;
  const struct {
    int mode;
    std::string trace;
  } cases[] = {{1, "M4,30 S4:C47D2B"}, {4, ""}, {0, ""}, {9, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    f.m_iLEDPageMode = c.mode;
    vdev().ClearCallLog();
    f.PageLEDClick(f.PageLEDImage);
    EXPECT_EQ(c.trace, Trace());
  }
}

TEST_F(ColorPage, WorkerOutlivesAnUnplugAndEndsWithTheWindow) {
  TAudioMainForm& f = *form;
  ASSERT_NO_FATAL_FAILURE(StartWorker());
  const HANDLE event = g_hLEDEvent;
  HANDLE worker = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), f.m_hLEDThread, GetCurrentProcess(), &worker, SYNCHRONIZE,
                              FALSE, 0));

  ASSERT_EQ(0, vdev().Unplug());
  ASSERT_TRUE(vdev().PumpDeviceChanges());
  PumpFor(200);
  EXPECT_NE(nullptr, f.m_hLEDThread) << "the worker stays while the device is away";
  EXPECT_EQ(event, g_hLEDEvent);
  ASSERT_EQ(0, vdev().Plug(true));
  ASSERT_TRUE(vdev().PumpDeviceChanges());
  PumpFor(300);
  EXPECT_EQ(event, g_hLEDEvent) << "no second worker";

  f.m_nLEDEffect = 5;
  WorkerPass();
  EXPECT_EQ("M5,40", WorkerCalls()) << "the worker still answers";

  f.m_bStartUpComplete = 1;
  f.m_iLEDEffectMode = 0;
  vdev().ClearCallLog();
  form.reset();
  AudioMainForm = nullptr;
  const std::string trace = Trace();
  EXPECT_NE(std::string::npos, trace.find("M1,1")) << "the LED-off at exit: " << trace;
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker, 60000)) << "the worker ended with the window";
  CloseHandle(worker);
  EXPECT_EQ(nullptr, g_hLEDEvent);
}

TEST_F(ColorPage, ScreenshotOfThePage) {
  TAudioMainForm& f = *form;
  // Reached as a user does: by the LED tab, then a choice on the page.
  testsupport::MouseDriver mouse(f);
  mouse.Click(*f.PageLEDImage);
  ASSERT_EQ(6, f.m_nCurrentPage);
  f.ColorBreatheCheckImageClick(nullptr);
  const std::wstring folder = testsupport::ProgramFolder() + L"..\\screenshots";
  CreateDirectoryW(folder.c_str(), nullptr);
  EXPECT_EQ("", testsupport::DeviceLampsFault(f));
  EXPECT_TRUE(f.RenderClient().SaveToPng(folder + L"\\led-page-mode-1-colour-page.png"));
}

}  // namespace
}  // namespace lighting_test
