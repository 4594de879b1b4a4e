// The ring-LED window over the virtual device: it opens on what runs, each
// effect change to its registers and calls, the replay of the previous
// effect, the LED shapes, the two Save buttons, the commands' time-outs and
// table bounds, and the window shown a hundred times with one worker.
#include <functional>
#include <memory>
#include <string>

#include "panel/lighting/LEDProtocol.h"
#include "panel/lighting/ULEDColorForm.h"
#include "panel/lighting/URingLEDForm.h"
#include "tests/panel/lighting/LEDWindowTestSupport.h"
#include "tests/panel/lighting/LightingFixture.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/TestFiles.h"

namespace lighting_test {
namespace {

// The registers this thread (the window's) wrote, in order, as "W51 W52 ..."
// (values left out); the controller's worker writes on a thread of its own.
std::string Registers() {
  std::string out;
  for (const LoggedCall& c : vdev().Calls()) {
    if (c.operation != "DLLQX_Write_I2C_ById" || c.threadId != GetCurrentThreadId()) continue;
    if (!out.empty()) out += ' ';
    out += 'W' + Hex2(c.args[1]);
  }
  return out;
}

std::string Span(int first, int last) {
  std::string out;
  for (int r = first; r <= last; ++r) out += (out.empty() ? "W" : " W") + Hex2(r);
  return out;
}

class RingLEDFormTest : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ui::SetShowModalHook([](ui::TForm&) { return ui::mrOk; });
    led = std::make_unique<CRingLED>();
    const int counts[9] = {0, 0, 1, 1, 1, 7, 7, 7, 6};
    std::copy(counts, counts + 9, led->m_nColorCount);
    led->m_nCurEffect = 4;
    led->m_btStartEffectType = 5;
    led->m_nBreatheSpeed = 100;
    led->m_clrBreathe = 0x030201;
    // Colours whose three channels differ, and single, blink and breathe apart.
    led->m_clrSingle = 0x0C0B0A;
    led->m_clrBlink = 0x1D2E3F;
    for (int i = 0; i < 11; ++i) {
      led->m_clrRainbow[i] = 0x302010 + i;
      led->m_clrMultiBreathe[i] = 0x605040 + i;
      led->m_clrRing[i] = 0x908070 + i;
    }
    form = std::make_unique<TRingLEDForm>(nullptr);
    form->m_pRingLED = led.get();
    vdev().ClearCallLog();
  }
  void TearDown() override {
    form.reset();
    led.reset();
    ui::SetShowModalHook(nullptr);
    VirtualDeviceTest::TearDown();
  }
  // Waits for the controller's own worker to send a speed set by the track
  // bar, then clears the log.
  void Settle() {
    ASSERT_TRUE(WaitUntil([this] { return !led->SpeedPending(); })) << "the controller's worker is idle";
    vdev().ClearCallLog();
  }
  void Choose(int position) {
    form->EffectModeComboBox->Select(position);
  }
  // Moves the track bar to the position with the ring running; the
  // controller's worker takes the speed and is held on the device in its
  // write of the ring speed register while act runs on the window's thread,
  // then the worker is let finish. Each act waits for the speed being written,
  // so it is given a while with the write held before the hold ends.
  void WhileTheWorkerWrites(int position, const std::function<void()>& act) {
    vdev().ClearCallLog();
    const testsupport::ReleaseHeldAtExit releaseAtExit;
    ASSERT_EQ(0, vdev().HoldNext("DLLQX_Write_I2C_ById"));
    form->SpeedTrackBar->SetPosition(position);
    const uint32_t self = GetCurrentThreadId();
    ASSERT_TRUE(WaitForCall([&](const LoggedCall& c) {
      return c.operation == "DLLQX_Write_I2C_ById" && c.threadId != self && c.args[1] == 0xAB;
    }) && vdev().WaitHeld()) << "the worker is writing the ring speed";
    const testsupport::HeldAct acted = testsupport::ActWhileHeld(act);
    EXPECT_FALSE(acted.returnedWhileHeld) << "the window waits for the speed being written";
    EXPECT_FALSE(acted.ranOut) << "the write was let go by the hold's safety limit";
    ASSERT_NO_FATAL_FAILURE(Settle());
  }

  std::unique_ptr<CRingLED> led;
  std::unique_ptr<TRingLEDForm> form;
};

TEST_F(RingLEDFormTest, OpensOnTheRunningAndTheStoredEffect) {
  form->ShowModal();
  EXPECT_EQ(3, form->EffectModeComboBox->ItemIndex()) << "breathe";
  EXPECT_EQ(5, form->SAEffectModeComboBox->ItemIndex()) << "rainbow's start code";
  EXPECT_EQ(4, led->m_nCurEffect);
  const std::string trace = Trace();
  EXPECT_EQ(std::string::npos, trace.find("M1,")) << "the LEDs are not switched off: " << trace;
  EXPECT_EQ(7, vdev().LedStep());
  ASSERT_EQ(1u, form->m_vecExectItem.size());
  EXPECT_EQ(4, form->m_vecExectItem[0].nEffectType);
  Settle();

  // A running effect without a row (single random) selects nothing and sends nothing.
  led->m_nCurEffect = 7;
  form->ShowModal();
  EXPECT_FALSE(led->SpeedPending()) << "no speed for the worker either";
  EXPECT_EQ(-1, form->EffectModeComboBox->ItemIndex());
  EXPECT_EQ(7, led->m_nCurEffect);
  EXPECT_EQ(std::string::npos, Trace().find("M")) << Trace();
}

TEST_F(RingLEDFormTest, EffectChangesToRegistersAndCalls) {
  form->ShowModal();
  Settle();
  form->ClearExectItemVector();  // no replay in these rows
  struct Case {
    const char* what;
    int position;
    std::function<void()> prepare;
    std::string registers;
    std::string calls;  // the RGB calls (Trace without register writes)
  } const cases[] = {
      {"rainbow: seven colours, then its speed", 5, [] {}, Span(0x31, 0x33) + " " + Span(0x34, 0x36) + " " +
       Span(0x37, 0x39) + " " + Span(0x3A, 0x3C) + " " + Span(0x3D, 0x3F) + " " + Span(0x41, 0x43) + " " +
       Span(0x44, 0x46) + " WA5", ""},
      {"ring with six LEDs", 6, [] {}, Span(0x51, 0x5F) + " " + Span(0x61, 0x63) + " WAB", ""},
      {"multi breathe: palette colours, then the mode", 4, [this] { led->m_nMultiBreatheSpeed = 90; }, "",
       "C1:405060 C2:415060 C3:425060 C4:435060 C5:445060 C6:455060 C7:465060 M6,90"},
      {"LED off", 0, [] {}, "", "M1,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    form->ClearExectItemVector();
    vdev().ClearCallLog();
    Choose(c.position);
    std::string calls;
    for (const LoggedCall& call : LedCalls()) {
      if (call.threadId != GetCurrentThreadId()) continue;
      const std::string t = TraceOf(call, false);
      if (t[0] == 'W' || t[0] == 'R') continue;
      calls += (calls.empty() ? "" : " ") + t;
    }
    const std::string registers = Registers();
    EXPECT_EQ(c.registers, registers);
    EXPECT_EQ(c.calls, calls);
    Settle();
  }
}

// Choosing an effect shows its LEDs in its own colours: one shape for single
// colour, blink and breathe, seven for rainbow and multi breathe, the ring's
// count for the ring, none for LED off.
TEST_F(RingLEDFormTest, ShapesShowTheChosenEffectsColours) {
  form->ShowModal();
  Settle();
  struct Case {
    const char* what;
    int position;
    int shown;
    std::function<int(int)> colour;  // of shape k (0-based)
  } const cases[] = {
      {"single colour", 1, 1, [](int) { return 0x0C0B0A; }},
      {"blink", 2, 1, [](int) { return 0x1D2E3F; }},
      {"breathe", 3, 1, [](int) { return 0x030201; }},
      {"multi breathe", 4, 7, [](int k) { return 0x605040 + k; }},
      {"rainbow", 5, 7, [](int k) { return 0x302010 + k; }},
      {"ring with six LEDs", 6, 6, [](int k) { return 0x908070 + k; }},
      {"LED off", 0, 0, [](int) { return 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->ClearExectItemVector();
    Choose(c.position);
    for (int k = 0; k < 11; ++k) {
      ui::TShape* shape = form->FindShapeByTag(k + 1);
      ASSERT_NE(nullptr, shape);
      EXPECT_EQ(k < c.shown, shape->Visible()) << "shape " << k + 1;
      if (k < c.shown) {
        EXPECT_EQ(static_cast<ui::TColor>(c.colour(k)), shape->Brush().Color()) << "shape " << k + 1;
      }
    }
    Settle();
  }
}

TEST_F(RingLEDFormTest, ChangingEffectReplaysThePreviousOne) {
  form->ShowModal();  // breathe, queued
  Settle();
  ASSERT_EQ(1u, form->m_vecExectItem.size());
  led->m_clrBreathe = 0x0A0B0C;  // an edit the controller made meanwhile
  Choose(6);  // ring
  const std::string registers = Registers();
  // Breathe's speed first, the ring's colours and speed, breathe's colours last.
  EXPECT_EQ(0u, registers.find("WA4 ")) << registers;
  EXPECT_NE(std::string::npos, registers.find("WAB W2D W2E W2F")) << registers;
  EXPECT_EQ(0x030201, led->m_clrBreathe) << "the queued colour came back";
  EXPECT_EQ(8, form->m_vecExectItem[0].nEffectType);
  EXPECT_EQ(40, led->TimeOut);
  Settle();
}

// Ring runs with nothing queued (just saved); the track bar moves and, before
// the controller's worker has sent that speed, "LED Off" is chosen: the LEDs
// stay off, the ring speed (whose register selects the ring) never goes out.
TEST_F(RingLEDFormTest, EffectChosenWithASpeedPendingDropsThatSpeed) {
  led->m_nCurEffect = 8;
  form->ShowModal();
  ASSERT_NO_FATAL_FAILURE(Settle());
  form->WriteToEEPROMBitBtnClick(nullptr);
  ASSERT_TRUE(form->m_vecExectItem.empty());
  // Left alone, the controller's worker sends the ring speed set on the track bar.
  const int position = form->SpeedTrackBar->Position() - 60;
  form->SpeedTrackBar->SetPosition(position);
  ASSERT_NO_FATAL_FAILURE(Settle());
  EXPECT_EQ(ledproto::LimitSpeedValue(256 - position), vdev().I2C(0x3A, 0xAB));
  EXPECT_EQ(0xAB, vdev().I2C(0x3A, 0xA1));
  form->SpeedTrackBar->SetPosition(position - 60);
  ASSERT_TRUE(led->SpeedPending());
  vdev().ClearCallLog();
  Choose(0);
  EXPECT_EQ(1, led->m_nCurEffect);
  EXPECT_FALSE(led->SpeedPending()) << "the ring's speed went with the ring";
  ASSERT_TRUE(WaitUntil([this] { return !led->SpeedPending(); }));
  EXPECT_EQ("M1,1", Trace());
  EXPECT_EQ(0xA1, vdev().I2C(0x3A, 0xA1)) << "the LEDs are off, as the list shows";
  EXPECT_EQ(0, form->EffectModeComboBox->ItemIndex());
}

// The ring speed moves with nothing queued (just saved), and Save follows:
// at once, while the controller's worker is writing the speed, while it is
// writing an earlier speed the track bar has moved on from, once it has
// written it, or once it has and "LED Off" was chosen since. Each way the
// newest speed is the one the device runs and stores, and choosing Ring
// again afterwards keeps it, on the device and on the track bar.
TEST_F(RingLEDFormTest, SaveStoresTheSpeedJustSetAndKeepsIt) {
  enum When { kAtOnce, kWhileWritten, kMovedOnWhileWritten, kWritten, kWrittenThenOff };
  struct Case {
    const char* what;
    When when;
    int position;
    int writtenFirst = 0;  // the position whose speed the worker writes (kMovedOnWhileWritten)
  } const cases[] = {
      {"saved at once", kAtOnce, 40},
      {"saved while the worker writes the speed", kWhileWritten, 30},
      {"moved on and saved while the worker writes the earlier speed", kMovedOnWhileWritten, 60, 10},
      {"saved after the worker sent the speed", kWritten, 20},
      {"LED Off chosen after the worker sent the speed, then saved", kWrittenThenOff, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    led->m_nRingSpeed = 81;
    led->m_nCurEffect = 8;
    form->ShowModal();
    ASSERT_NO_FATAL_FAILURE(Settle());
    form->WriteToEEPROMBitBtnClick(nullptr);
    ASSERT_TRUE(form->m_vecExectItem.empty());
    const int speed = ledproto::LimitSpeedValue(256 - c.position);
    ASSERT_NE(81, speed);
    if (c.when == kWhileWritten) {
      WhileTheWorkerWrites(c.position, [this] { form->WriteToEEPROMBitBtnClick(nullptr); });
    } else if (c.when == kMovedOnWhileWritten) {
      ASSERT_NE(speed, ledproto::LimitSpeedValue(256 - c.writtenFirst));
      WhileTheWorkerWrites(c.writtenFirst, [&] {
        form->SpeedTrackBar->SetPosition(c.position);
        form->WriteToEEPROMBitBtnClick(nullptr);
      });
    } else {
      form->SpeedTrackBar->SetPosition(c.position);
      if (c.when != kAtOnce) {
        ASSERT_NO_FATAL_FAILURE(Settle());
      }
      if (c.when == kWrittenThenOff) {
        Choose(0);
      }
      form->WriteToEEPROMBitBtnClick(nullptr);
    }
    EXPECT_TRUE(led->m_vecExectItem.empty()) << "stored: the program's close takes none of it back";
    EXPECT_EQ(speed, vdev().I2C(0x3A, 0xAB)) << "the speed the ring runs at";
    EXPECT_EQ(speed, vdev().LedEeprom(0xAB)) << "the speed stored";
    EXPECT_EQ(speed, led->m_nRingSpeed) << "the ring's own speed";
    Choose(0);
    vdev().ClearCallLog();
    Choose(6);
    EXPECT_EQ(speed, vdev().I2C(0x3A, 0xAB)) << "Ring chosen again";
    EXPECT_EQ(256 - ledproto::SpeedValueToSlider(speed), form->SpeedTrackBar->Position());
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(speed, vdev().I2C(0x3A, 0xAB));
  }
}

// "LED Off" is chosen while the controller's worker is writing a ring speed
// (whose register selects the ring): the LEDs end off, as the list shows.
TEST_F(RingLEDFormTest, EffectChosenWhileTheWorkerWritesASpeedComesAfterIt) {
  led->m_nCurEffect = 8;
  form->ShowModal();
  ASSERT_NO_FATAL_FAILURE(Settle());
  form->WriteToEEPROMBitBtnClick(nullptr);
  WhileTheWorkerWrites(30, [this] { Choose(0); });
  EXPECT_EQ(1, led->m_nCurEffect);
  EXPECT_EQ(0, form->EffectModeComboBox->ItemIndex());
  EXPECT_EQ(0xA1, vdev().I2C(0x3A, 0xA1)) << "the LEDs are off";
  EXPECT_EQ(ledproto::LimitSpeedValue(256 - 30), vdev().I2C(0x3A, 0xAB)) << "the speed landed, before the off";
}

TEST_F(RingLEDFormTest, CommandsKeepToTheirTables) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string registers;
    int timeOut;  // the controller's afterwards (99: left as it was)
    std::string values = "";  // the writes with their values, where checked
  } const cases[] = {
      {"blink colour", [this] { form->EffectSetting_BlinkColorNew(); }, Span(0x2A, 0x2C), 40,
       "W2A=3F W2B=2E W2C=1D"},
      {"breathe colour", [this] { form->EffectSetting_BreatheColorNew(); }, Span(0x2D, 0x2F), 40,
       "W2D=01 W2E=02 W2F=03"},
      {"single colour", [this] { form->EffectSetting_SingleColorColorNew(); }, Span(0x27, 0x29), 40,
       "W27=0A W28=0B W29=0C"},
      {"multi-breathe speed to 0xA6", [this] { form->EffectSetting_MultiBreatheModeNew(); }, "WA6", 40},
      {"ring count 12 stops at eleven LEDs",
       [this] {
         led->m_nColorCount[8] = 12;
         form->EffectSetting_RingColor();
       },
       Span(0x51, 0x5F) + " " + Span(0x61, 0x6F) + " " + Span(0x71, 0x73), 99},
      {"ring count -1 writes nothing",
       [this] {
         led->m_nColorCount[8] = -1;
         form->EffectSetting_RingColor();
       },
       "", 99},
      {"rainbow count 11 stops at seven LEDs",
       [this] {
         led->m_nColorCount[5] = 11;
         form->EffectSetting_RainbowColorNew();
       },
       Span(0x31, 0x3F) + " " + Span(0x41, 0x46), 40},
      {"store in the memory", [this] { form->SaveEEPROM(); }, "WF7", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    led->TimeOut = 99;
    vdev().ClearCallLog();
    c.act();
    EXPECT_EQ(c.registers, Registers());
    if (!c.values.empty()) {
      EXPECT_EQ(c.values, Trace());
    }
    if (c.registers != "") {
      EXPECT_EQ(c.timeOut, led->TimeOut);
    }
  }
  // A failed write is repeated once.
  vdev().ClearCallLog();
  ASSERT_EQ(0, vdev().FailNext("DLLQX_Write_I2C_ById", 1));
  form->EffectSetting_BreatheModeNew();
  EXPECT_EQ("WA4 WA4", Registers());
}

// Speeds stored out of the device's range (a profile's, or a memory never
// written) are brought into 1-255 when the window shows.
TEST_F(RingLEDFormTest, ShowingClampsTheStoredSpeeds) {
  struct Case {
    const char* what;
    int CRingLED::*speed;
    int stored, shown;
  } const cases[] = {
      {"blink 0", &CRingLED::m_nBlinkSpeed, 0, 1},
      {"breathe 300", &CRingLED::m_nBreatheSpeed, 300, 255},
      {"rainbow in range", &CRingLED::m_nRainbowSpeed, 128, 128},
      {"multi breathe -5", &CRingLED::m_nMultiBreatheSpeed, -5, 1},
      {"single random 255", &CRingLED::m_nSingleRandomSpeed, 255, 255},
      {"ring 256", &CRingLED::m_nRingSpeed, 256, 255},
  };
  for (const Case& c : cases) led.get()->*c.speed = c.stored;
  form->ShowModal();
  for (const Case& c : cases) EXPECT_EQ(c.shown, led.get()->*c.speed) << c.what;
  EXPECT_EQ(1, form->SpeedTrackBar->Position()) << "breathe, now at 255, at the fast end";
  Settle();
}

// The ring's LED count as the window opens on the running ring: a count of 6
// to 11 stays, anything else becomes 11; the shapes shown and the LEDs
// written follow it.
TEST_F(RingLEDFormTest, OpeningOnTheRingBringsItsCountIntoSixToEleven) {
  const int bases[11] = {0x51, 0x54, 0x57, 0x5A, 0x5D, 0x61, 0x64, 0x67, 0x6A, 0x6D, 0x71};
  struct Case {
    int stored, used;
  } const cases[] = {{5, 11}, {12, 11}, {0, 11}, {-1, 11}, {6, 6}, {7, 7}, {10, 10}, {11, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stored count " + std::to_string(c.stored));
    led->m_nColorCount[8] = c.stored;
    led->m_nCurEffect = 8;
    form->ClearExectItemVector();
    vdev().ClearCallLog();
    form->ShowModal();
    EXPECT_EQ(c.used, led->m_nColorCount[8]);
    std::string ring;
    for (int n = 0; n < c.used; ++n) ring += Span(bases[n], bases[n] + 2) + " ";
    EXPECT_EQ(ring + "WAB", Registers()) << "the ring's LEDs, then its speed";
    int shown = 0;
    for (ui::TShape* shape : form->Shapes) shown += shape->Visible() ? 1 : 0;
    EXPECT_EQ(c.used, shown);
    ASSERT_NO_FATAL_FAILURE(Settle());
  }
}

TEST_F(RingLEDFormTest, LEDShapes) {
  form->ShowModal();
  Settle();
  form->m_clrPicked = 0x332211;
  struct Case {
    const char* what;
    int position, tag;
    std::string trace;  // with register writes
  } const cases[] = {
      {"ring LED 3", 6, 3, "W57=11 W58=22 W59=33"},
      {"ring LED 11", 6, 11, "W71=11 W72=22 W73=33"},
      {"rainbow LED 1", 5, 1, "W31=11 W32=22 W33=33"},
      {"rainbow LED 9 has no register", 5, 9, ""},
      {"rainbow LED 2", 5, 2, "W34=11 W35=22 W36=33"},
      {"single colour", 1, 1, "S2:112233"},
      {"single colour, shape 2", 1, 2, ""},
      {"multi breathe colour 4", 4, 4, "C4:112233"},
      {"no effect chosen", -1, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.position >= 0) Choose(c.position);
    else form->EffectModeComboBox->SetItemIndex(-1);
    Settle();
    ui::TShape* shape = form->FindShapeByTag(c.tag);
    ASSERT_NE(nullptr, shape);
    form->OnShapeMouseDown(shape, ui::mbLeft, {}, 0, 0);
    EXPECT_EQ(c.trace, Trace());
    EXPECT_EQ(c.tag, form->m_nSelectedShape);
    EXPECT_EQ(3, shape->Pen().Width());
    if (c.position == 6) {
      EXPECT_EQ(0x332211, led->m_clrRing[c.tag - 1]) << "the ring keeps the colour";
    }
    if (c.position == 5 && c.tag <= 7) {
      EXPECT_EQ(0x332211, led->m_clrRainbow[c.tag - 1]) << "the rainbow keeps the colour";
    }
    if (c.position == 5 && c.tag == 9) {
      EXPECT_EQ(0x302010 + 8, led->m_clrRainbow[8]) << "no rainbow slot for shape 9";
    }
  }
}

TEST_F(RingLEDFormTest, ColourFromThePicker) {
  auto picker = std::make_unique<TLEDColorForm>(nullptr);
  LEDColorForm = picker.get();
  int answer = -1;
  ui::SetShowModalHook([&answer](ui::TForm& shown) {
    if (auto* p = dynamic_cast<TLEDColorForm*>(&shown)) p->m_clrResult = answer;
    return ui::mrOk;
  });
  form->m_clrPicked = 0x0000FF;
  led->m_clrPicked = 0x0000FF;
  struct Case {
    const char* what;
    int answer, picked;
  } const cases[] = {{"cancelled", -1, 0x0000FF}, {"a colour", 0x123456, 0x123456}, {"black", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer = c.answer;
    form->SelectColorBitBtnClick(nullptr);
    EXPECT_EQ(c.picked, form->m_clrPicked);
    EXPECT_EQ(c.picked, led->m_clrPicked);
  }
  EXPECT_EQ("", Trace()) << "picking sends nothing";
  LEDColorForm = nullptr;
}

TEST_F(RingLEDFormTest, SavingTheStartEffect) {
  form->ShowModal();
  Settle();
  struct Case {
    const char* what;
    int startPosition;
    int queued;  // records in the controller's queue
    std::string registers;
  } const cases[] = {
      {"nothing chosen: nothing written or stored", -1, 0, ""},
      {"ring as start effect", 6, 1, "WFB WF7"},
      {"the controller's replay with two records queued", 3, 2, "WFB W2D W2E W2F WF7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    led->ClearExectItemVector();
    for (int i = 0; i < c.queued; ++i) {
      _Execute_Effect_Param item{};
      const int colours[11] = {0x445566, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
      led->MakeExectItem(4, 100, 0, colours, item);
      led->AddExectItem(item);
    }
    form->SAEffectModeComboBox->SetItemIndex(c.startPosition);
    vdev().ClearCallLog();
    form->SaveStartEffectBitBtnClick(nullptr);
    EXPECT_EQ(c.registers, Registers());
    if (c.startPosition >= 0) {
      EXPECT_EQ(c.startPosition, vdev().I2C(0x3A, 0xFB));
    }
  }
  // The memory save empties the window's queue: the next change replays nothing.
  form->WriteToEEPROMBitBtnClick(nullptr);
  EXPECT_TRUE(form->m_vecExectItem.empty());
}

// A store or start-effect write the device refuses is sent once more: one
// refusal still leaves the memory holding what was saved; after two the
// window gives up (no third try) and the memory keeps what it held.
TEST_F(RingLEDFormTest, ARefusedSaveIsTriedOnceMore) {
  struct Case {
    const char* what;
    bool startEffect;  // the start effect's Save (ring chosen), else the memory's
    int refusals;      // of the first write
    std::string registers;
    bool startStored, speedStored;
  } const cases[] = {
      {"store refused once", false, 1, "WF7 WF7", false, true},
      {"store refused twice", false, 2, "WF7 WF7", false, false},
      {"start effect refused once", true, 1, "WFB WFB WF7", true, true},
      {"start effect refused twice", true, 2, "WFB WFB WF7", false, true},
  };
  form->ShowModal();
  ASSERT_NO_FATAL_FAILURE(Settle());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The memory holds rainbow as the start effect and breathe speed 0x33;
    // the device runs breathe at 0x44.
    ASSERT_EQ(0, vdev().SetLedEeprom(0xFB, 5));
    ASSERT_EQ(0, vdev().SetI2C(0x3A, 0xFB, 5));
    ASSERT_EQ(0, vdev().SetLedEeprom(0xA4, 0x33));
    ASSERT_EQ(0, vdev().SetI2C(0x3A, 0xA4, 0x44));
    form->SAEffectModeComboBox->SetItemIndex(6);
    vdev().ClearCallLog();
    ASSERT_EQ(0, vdev().FailNext("DLLQX_Write_I2C_ById", c.refusals));
    if (c.startEffect) form->SaveStartEffectBitBtnClick(nullptr);
    else form->WriteToEEPROMBitBtnClick(nullptr);
    EXPECT_EQ(c.registers, Registers());
    EXPECT_EQ(c.startStored ? 6 : 5, vdev().LedEeprom(0xFB)) << "the ring as the start effect";
    EXPECT_EQ(c.speedStored ? 0x44 : 0x33, vdev().LedEeprom(0xA4)) << "the breathe speed the device runs";
    EXPECT_TRUE(form->m_vecExectItem.empty()) << "saved or not, nothing is taken back";
  }
}

TEST_F(RingLEDFormTest, ShownAHundredTimesWithOneWorkerAndAnArrivalMeanwhile) {
  form->ShowModal();
  Settle();
  ASSERT_NO_FATAL_FAILURE(ExpectOneWorkerOverAHundredShowings(*form));
  // A device arrival while the window is open refills the lists on what runs.
  form->Show();
  led->m_nCurEffect = 8;
  form->SetLEDData();
  EXPECT_EQ(6, form->EffectModeComboBox->ItemIndex());
  EXPECT_EQ(5, form->SAEffectModeComboBox->ItemIndex());
  const std::wstring folder = testsupport::ProgramFolder() + L"..\\screenshots";
  CreateDirectoryW(folder.c_str(), nullptr);
  Choose(6);
  // The window as the screen shows it: its buttons, lists and radio buttons drawn.
  std::vector<std::string> blank;
  const ui::TFormImage image = testsupport::CaptureClientFromScreen(form->Handle(), &blank);
  EXPECT_TRUE(blank.empty()) << "not drawn: " << testing::PrintToString(blank);
  EXPECT_TRUE(image.SaveToPng(folder + L"\\led-page-mode-3-ring-led-window.png"));
  form->Hide();
  Settle();
  ExpectWorkerEndsWithTheWindow(form);
}

}  // namespace
}  // namespace lighting_test
