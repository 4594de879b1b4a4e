// The LED controller's protocol and the ring-LED controller over the virtual
// device: commands on both transports, the write pattern with its pause and
// retry, the register bracket, the queue of effect records and the worker.
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "panel/device/HidRegisters.h"
#include "panel/lighting/LEDPalette.h"
#include "panel/lighting/LEDProtocol.h"
#include "panel/lighting/RingLED.h"
#include "tests/panel/lighting/LightingFixture.h"
#include "tests/support/DebugOutputCapture.h"

namespace lighting_test {
namespace {

// Drives the ring-LED controller and compares the device calls it causes, written as short text
// traces, with expected strings. The first tests check plain conversions and code tables without
// the device; the rest share a fixture that builds a new controller per test and empties the call
// log. Most tests follow one path: set fields or registers, clear the log, call a method, then
// read the trace, the members and the record queue. Trace() leaves out the accesses to register
// 0x100, while Trace(true) shows them as "[" and "]". The last tests involve the background
// worker, and those that expect its command wait until no speed is pending.
constexpr uint16_t kVid = 0x1D6F, kPid = 0x72A4;

// Matches a whole line exactly, so the expected text must carry its bracketed prefix and its
// ending; part of a line is not enough.
bool HasLine(testsupport::DebugOutputCapture& capture, const std::wstring& line) {
  for (const std::wstring& l : capture.Lines())
    if (l == line) return true;
  return false;
}

TEST(LEDSpeed, ConversionsAtTheirEdges) {
  // Each input goes through both conversions, once as a slider position and once as a speed. For
  // example, 20 read as a slider gives speed 39, and 20 read as a speed gives slider 0.
  struct Case {
    int in, limit, slider;
  } const cases[] = {
      {-1, 1, 1},        {0, 1, 1},       {1, 21, 1},      {2, 22, 1},     {19, 38, 1},      {20, 39, 0},
      {21, 40, 1},       {128, 138, 117}, {163, 171, 155}, {254, 255, 253}, {255, 255, 255}, {256, 255, 255},
      {0x7FFFFFFF, 255, 255},
  };
  CRingLED led;
  for (const Case& c : cases) {
    EXPECT_EQ(c.limit, led.ConvertLimitSpeedValue(c.in)) << "slider " << c.in;
    EXPECT_EQ(c.slider, led.ConvertSpeedValueToSlider(c.in)) << "speed " << c.in;
  }
  // These are the nonzero speeds a new controller starts with, and they must survive the trip to
  // the slider and back: 163 becomes slider 155, which gives 163 again. Not every speed does so:
  // 20 becomes slider 0, which comes back as 1.
  for (int speed : {58, 64, 81, 163, 183})
    EXPECT_EQ(speed, led.ConvertLimitSpeedValue(led.ConvertSpeedValueToSlider(speed))) << speed;
}

// The two directions are not exact inverses. Types 5 and 6 cross over (type 5 is code 5, type 6 is
// code 4), and type 7 is written as 0, which reads back as type 1.
TEST(LEDCodes, StartAndCurrentEffectCodes) {
  // Effect type -> start code written; 7 and unknown types are stored as off.
  const int written[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 5}, {6, 4}, {7, 0}, {8, 6}, {0, 0}, {9, 0}};
  for (const auto& w : written) EXPECT_EQ(w[1], ledproto::StartCodeOfEffect(w[0])) << "type " << w[0];
  // Start code read back -> effect type; -1: left as it was.
  const int read[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {5, 5}, {6, 8}, {7, -1}, {251, -1}, {255, -1}};
  for (const auto& r : read) {
    // 42 is no effect type in the table, so finding it afterwards proves that an unknown code left
    // the output parameter alone.
    int type = 42;
    EXPECT_EQ(r[1] != -1, ledproto::EffectOfStartCode(r[0], type)) << "code " << r[0];
    EXPECT_EQ(r[1] == -1 ? 42 : r[1], type) << "code " << r[0];
  }
  const int current[][2] = {{0xA1, 1}, {0xA2, 2}, {0xA6, 6}, {0xAB, 8}, {0xA7, -1}, {0x00, -1}, {0xFF, -1}};
  for (const auto& c : current) {
    int type = 42;
    ledproto::EffectOfCurrentValue(c[0], type);
    EXPECT_EQ(c[1] == -1 ? 42 : c[1], type) << "value " << c[0];
  }
}

// Owns one controller per test over the virtual device, so members that a test overwrites do not
// leak into the next one.
class RingLEDTest : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before a controller is built on a device that did not come up.
    if (IsSkipped() || HasFatalFailure()) return;
    led_ = std::make_unique<CRingLED>();
    // Indexed by effect type: types 2 to 4 have one colour, 5 to 7 have seven and 8 has eleven.
    // The colour list senders take their counts from here.
    const int counts[9] = {0, 0, 1, 1, 1, 7, 7, 7, 11};
    std::copy(counts, counts + 9, led_->m_nColorCount);
    // Cleared last, so that calls made while the controller was being built do not show up in a
    // test's first trace.
    vdev().ClearCallLog();
  }
  void TearDown() override {
    // The controller goes before the base class takes down the fixture, because its destruction
    // joins the worker, which could otherwise still be calling the device.
    led_.reset();
    VirtualDeviceTest::TearDown();
  }
  std::unique_ptr<CRingLED> led_;
};

TEST_F(RingLEDTest, NewControllerState) {
  EXPECT_EQ(1, led_->m_nCurEffect);
  EXPECT_EQ(8, led_->m_btStartEffectType);
  EXPECT_EQ(8, led_->m_nEEPROMCurrentEffect);
  // Listed by effect type from 3 to 8, which is why the failure message adds 3 to the index.
  const int speeds[6] = {163, 183, 64, 58, 0, 81};
  const int actual[6] = {led_->m_nBlinkSpeed, led_->m_nBreatheSpeed, led_->m_nRainbowSpeed,
                         led_->m_nMultiBreatheSpeed, led_->m_nSingleRandomSpeed, led_->m_nRingSpeed};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(speeds[i], actual[i]) << "type " << i + 3;
  EXPECT_NE(nullptr, g_hRingLEDThread);
  EXPECT_FALSE(led_->SpeedPending());
  EXPECT_EQ("", Trace(true)) << "the worker waits for a speed";
}

TEST_F(RingLEDTest, CommandsOnBothTransports) {
  using Action = std::function<void(CRingLED&)>;
  // In the traces M is a mode call with type and speed, S a single colour, C one colour of a set
  // and W a register write in hexadecimal. An x after the letter marks the HID slave path. Blink
  // speed 163 thus shows as "M3,163" in a mode call and as "WA3=A3" in a register write.
  struct Case {
    const char* what;
    Action action;
    const char* byId;
    const char* byHidSlave;
  } const cases[] = {
      {"off", [](CRingLED& l) { l.EffectSetting_LEDOff(); }, "M1,1", "Mx1,1"},
      {"single mode", [](CRingLED& l) { l.EffectSetting_SingleColorMode(); }, "M2,0", "Mx2,0"},
      {"blink mode", [](CRingLED& l) { l.EffectSetting_BlinkingMode(); }, "M3,163", "Mx3,163"},
      {"breathe mode", [](CRingLED& l) { l.EffectSetting_BreatheMode(); }, "M4,183", "Mx4,183"},
      {"multi breathe mode", [](CRingLED& l) { l.EffectSetting_MultiBreatheMode(); }, "M6,58", "Mx6,58"},
      {"single random mode", [](CRingLED& l) { l.EffectSetting_SingleRandomMode(); }, "M7,0", "Mx7,0"},
      {"single colour", [](CRingLED& l) { l.EffectSetting_SingleColorColor(); }, "S2:FF1400", "Sx2:FF1400"},
      {"blink colour", [](CRingLED& l) { l.EffectSetting_BlinkColor(); }, "S3:FF1400", "Sx3:FF1400"},
      {"breathe colour", [](CRingLED& l) { l.EffectSetting_BreatheColor(); }, "S4:FF1400", "Sx4:FF1400"},
      {"single random colours", [](CRingLED& l) { l.EffectSetting_SingleRandomColor(); },
       "C1:FF0000 C2:FF3200 C3:E46E00 C4:64FF00 C5:45FF78 C6:45B4FF C7:FF00A0",
       "Cx1:FF0000 Cx2:FF3200 Cx3:E46E00 Cx4:64FF00 Cx5:45FF78 Cx6:45B4FF Cx7:FF00A0"},
      // Register writers go by address whatever the transport flag says.
      {"single colour registers", [](CRingLED& l) { l.EffectSetting_SingleColorColorNew(); },
       "W27=FF W28=14 W29=00", "W27=FF W28=14 W29=00"},
      {"blink colour registers", [](CRingLED& l) { l.EffectSetting_BlinkColorNew(); },
       "W2A=FF W2B=14 W2C=00", "W2A=FF W2B=14 W2C=00"},
      {"blink speed", [](CRingLED& l) { l.EffectSetting_BlinkingModeNew(); }, "WA3=A3", "WA3=A3"},
      {"breathe speed", [](CRingLED& l) { l.EffectSetting_BreatheModeNew(); }, "WA4=B7", "WA4=B7"},
      {"rainbow speed", [](CRingLED& l) { l.EffectSetting_RainbowModeNew(); }, "WA5=40", "WA5=40"},
      {"multi breathe speed", [](CRingLED& l) { l.EffectSetting_MultiBreatheModeNew(); }, "WA6=3A", "WA6=3A"},
      {"single random speed", [](CRingLED& l) { l.EffectSetting_SingleRandomModeNew(); }, "WA7=00", "WA7=00"},
      {"ring speed", [](CRingLED& l) { l.EffectSetting_RingMode(); }, "WAB=51", "WAB=51"},
      {"multi breathe colours", [](CRingLED& l) { l.EffectSetting_MultiBreatheColor(); },
       "W11=FF W12=00 W13=00 W14=FF W15=32 W16=00 W17=E4 W18=6E W19=00 W1A=64 W1B=FF W1C=00 "
       "W1D=45 W1E=FF W1F=78 W21=45 W22=B4 W23=FF W24=FF W25=00 W26=A0",
       nullptr},
  };
  for (const Case& c : cases) {
    for (int byId : {1, 0}) {
      const char* expected = byId ? c.byId : c.byHidSlave;
      // A null expectation means that this path is not checked for the command; comparing the
      // trace with a null string would be undefined.
      if (expected == nullptr) continue;
      led_->m_bById = byId;
      vdev().ClearCallLog();
      c.action(*led_);
      EXPECT_EQ(expected, Trace()) << c.what << (byId ? " by address" : " by the HID slave path");
      for (const LoggedCall& call : LedCalls()) {
        EXPECT_EQ(50u, call.timeout) << c.what << " " << call.operation;
        EXPECT_EQ(0u, call.reportId) << c.what << " " << call.operation;
      }
    }
  }
  // Reads the device's own state rather than the log: 0x2B holds the middle byte of FF1400, so the
  // logged write really took effect.
  EXPECT_EQ(0x14, vdev().I2C(0x3A, 0x2B)) << "the blink colour reached the controller";
}

TEST_F(RingLEDTest, EachWriteIsFollowedByItsPause) {
  led_->EffectSetting_RainbowColorNew();
  const std::vector<LoggedCall> writes = vdev().CallsOf("DLLQX_Write_I2C_ById");
  // Seven colours of three bytes each give 21 writes. The size is asserted first so that the loop
  // below cannot pass on an empty log.
  ASSERT_EQ(21u, writes.size());
  for (size_t i = 1; i < writes.size(); ++i)
    EXPECT_GE(writes[i].timeMs - writes[i - 1].timeMs, 10u) << "write " << i;
}

TEST_F(RingLEDTest, ColourCountsOfTheListSenders) {
  // Each colour costs three writes, and the count is held between 0 and the eleven ring LEDs: 12
  // and 1000 both give 33 writes, -1 gives none.
  struct Case {
    int count;
    size_t writes;
  } const cases[] = {{-1, 0}, {0, 0}, {1, 3}, {11, 33}, {12, 33}, {1000, 33}};
  for (const Case& c : cases) {
    led_->m_nColorCount[8] = c.count;
    vdev().ClearCallLog();
    led_->EffectSetting_RingColor();
    EXPECT_EQ(c.writes, vdev().CallsOf("DLLQX_Write_I2C_ById").size()) << "ring count " << c.count;
  }
  // The limit belongs to the effect: rainbow stops at seven colours, so a count of 12 still gives
  // 21 writes.
  led_->m_nColorCount[5] = 12;
  vdev().ClearCallLog();
  led_->EffectSetting_RainbowColorNew();
  EXPECT_EQ(21u, vdev().CallsOf("DLLQX_Write_I2C_ById").size()) << "rainbow count 12";
}

TEST_F(RingLEDTest, WritePatternRetriesOnce) {
  // In these traces "[" is a read of 0x100 and "]04" a write of 04 to it. Closing the bracket
  // reads again before writing, hence the second "[". In the last row both reads fail: the speed
  // is still sent, but 0x100 is not written.
  struct Case {
    const char* what;
    const char* fail;
    int count;
    std::function<void(CRingLED&)> action;
    const char* trace;
    const wchar_t* line;
  } const cases[] = {
      {"first write fails", "DLLQX_Write_I2C_ById", 1, [](CRingLED& l) { l.EffectSetting_BreatheModeNew(); },
       "[ WA4=B7 WA4=B7 [ ]04", L"[CRingLED][EffectSetting_BreatheModeNew]fnDLLQX_Write_I2C_ById (fail.)"},
      {"both writes fail, the next byte follows", "DLLQX_Write_I2C_ById", 2,
       [](CRingLED& l) { l.EffectSetting_SingleColorColorNew(); }, "[ W27=FF W27=FF W28=14 W29=00 [ ]04", nullptr},
      {"mode call fails", "DLLQX_SetRGB_Mode_ById", 1, [](CRingLED& l) { l.EffectSetting_BreatheMode(); },
       "[ M4,183 M4,183 [ ]04", L"[CRingLED][EffectSetting_BreatheMode]fnDLLQX_SetRGB_Mode_ById (fail.)"},
      {"reading 0x100 fails: no write of it", "DLLQX_Read_Register_ById", 2,
       [](CRingLED& l) { l.EffectSetting_BreatheModeNew(); }, "[ WA4=B7 [",
       L"[LEDCommandThread] UsbAudio_GetRegisetData fail (0x100)"},
  };
  for (const Case& c : cases) {
    // The reset comes before the failures are armed, and each row gets its own capture, so a row
    // is judged by its own failure and its own debug lines.
    vdev().Reset();
    vdev().FailNext(c.fail, c.count);
    testsupport::DebugOutputCapture capture;
    c.action(*led_);
    EXPECT_EQ(c.trace, Trace(true)) << c.what;
    if (c.line != nullptr) {
      EXPECT_TRUE(HasLine(capture, c.line)) << c.what;
    }
  }
  // The table above shows that the command is repeated; this repeats the first failure to check
  // when, with the same 10 ms spacing as between ordinary writes.
  vdev().Reset();
  vdev().FailNext("DLLQX_Write_I2C_ById", 1);
  led_->EffectSetting_BreatheModeNew();
  const std::vector<LoggedCall> retried = vdev().CallsOf("DLLQX_Write_I2C_ById");
  ASSERT_EQ(2u, retried.size());
  EXPECT_GE(retried[1].timeMs - retried[0].timeMs, 10u) << "the retry follows the pause";
}

TEST_F(RingLEDTest, BracketClearsOnlyBitZeroOnClosing) {
  for (uint8_t before : {0x05, 0x04, 0x85}) {
    vdev().SetRegister(0x100, before);
    vdev().ClearCallLog();
    led_->SetHIDRegFunctionBIT(1);
    EXPECT_EQ("[", Trace(true)) << "opening with 0x100 = " << int(before);
    led_->SetHIDRegFunctionBIT(0);
    // Only bit 0 may change: 0x85 becomes 0x84 with its top bit kept, and 0x04 stays 0x04.
    EXPECT_EQ(before & ~1, vdev().Register(0x100)) << int(before);
  }
  vdev().ClearCallLog();
  led_->SetHIDRegFunctionBIT(2);
  EXPECT_EQ("[", Trace(true)) << "other flags only read";
}

// A bracket's write of 0x100 held on the device while the user-interface
// thread tries to switch the equalizer bit over HID: the bracket holds the
// register lock through its read and write, so the switch cannot come between
// them and write back the bit the bracket read before it.
TEST_F(RingLEDTest, BracketHoldsTheRegisterLock) {
  vdev().SetRegister(0x100, 0x01);  // equalizer off
  // release() hands over the mutex without unlocking it, so the next line has to unlock it; what
  // remains is a plain pointer for trying the lock later.
  std::recursive_mutex* registers = LockHidRegisters().release();
  registers->unlock();
  ASSERT_EQ(0, vdev().HoldNext("DLLQX_Write_Register_ById"));
  std::thread worker([this] { led_->SetHIDRegFunctionBIT(0); });
  const bool held = vdev().WaitHeld();
  bool switchedWhileHeld = false;
  // It must be try_lock: the worker keeps the mutex until ReleaseHeld, which this same thread
  // calls further down, so a blocking lock would never return.
  if (held && registers->try_lock()) {
    switchedWhileHeld = SetEQEnableBitTo(kVid, kPid, 1) == 0;
    registers->unlock();
  }
  // The worker is released and joined before the next ASSERT, since a fatal assertion returns from
  // the test and destroying a thread that is still joinable ends the process.
  vdev().ReleaseHeld();
  worker.join();
  ASSERT_TRUE(held) << "the bracket has read 0x100 and is held in its write";
  EXPECT_FALSE(switchedWhileHeld) << "the switch came between the bracket's read and write";
  if (!switchedWhileHeld) {
    EXPECT_EQ(0, SetEQEnableBitTo(kVid, kPid, 1));
  }
  // The bracket turns 0x01 into 0x00 and the switch then sets 0x04. Had the switch come between
  // the read and the write, the bracket would have written 0x00 over it and lost the equalizer
  // bit.
  EXPECT_EQ(0x04, vdev().Register(0x100)) << "equalizer bit kept, bracket bit cleared";
  EXPECT_EQ(0, vdev().HeldRanOut());
}

TEST_F(RingLEDTest, SelectionWithoutEditsSendsOnlyTheMode) {
  led_->EffectSetting_SetCurEffect(1, 4, 1, 1);
  vdev().ClearCallLog();
  led_->EffectSetting_SetCurEffect(4, 4, 1, 1);
  EXPECT_EQ("M4,183", Trace());
  // The second selection leaves one record, not two, so choosing an effect starts the queue
  // afresh. The record keeps the speed as a slider position, not as the value sent.
  ASSERT_EQ(1u, led_->m_vecExectItem.size());
  EXPECT_EQ(4, led_->m_vecExectItem[0].nEffectType);
  EXPECT_EQ(led_->ConvertSpeedValueToSlider(183), led_->m_vecExectItem[0].nSpeed);
}

TEST_F(RingLEDTest, SelectingAnotherEffectTakesBackUnsavedEdits) {
  led_->EffectSetting_SetCurEffect(1, 5, 1, 1);
  EXPECT_EQ("WA5=40", Trace());
  const int before = led_->m_clrRainbow[1];
  // LEDs count from 1, so LED 2 is index 1 of the colour array. The edit adds a second record
  // behind that of the selection.
  led_->EffectSetting_SetColor(5, 2, 0x00FF00);
  EXPECT_EQ(0x00FF00, led_->m_clrRainbow[1]);
  EXPECT_EQ(2u, led_->m_vecExectItem.size());
  vdev().ClearCallLog();
  led_->EffectSetting_SetCurEffect(5, 3, 1, 1);
  const std::string rainbow =
      "W31=FF W32=00 W33=00 W34=FF W35=32 W36=00 W37=E4 W38=6E W39=00 W3A=64 W3B=FF W3C=00 "
      "W3D=45 W3E=FF W3F=78 W41=45 W42=B4 W43=FF W44=FF W45=00 W46=A0";
  // The order matters: the old effect's speed first, then the new mode, then the old effect's full
  // colour set as it was before the edit.
  EXPECT_EQ("WA5=40 M3,163 " + rainbow, Trace());
  EXPECT_EQ(before, led_->m_clrRainbow[1]);
  EXPECT_EQ(3, led_->m_nCurEffect);
  ASSERT_EQ(1u, led_->m_vecExectItem.size());
  EXPECT_EQ(3, led_->m_vecExectItem[0].nEffectType);
}

// Every effect with colours: an unsaved colour of one LED is taken back when
// another effect is chosen, in the controller and at the device.
TEST_F(RingLEDTest, EveryEffectsUnsavedColourIsTakenBack) {
  // All six bytes differ, so any one of them tells which colour was sent. Red is the low byte:
  // 0x3A2B1C goes out as 1C, 2B, 3A.
  constexpr int kSaved = 0x3A2B1C, kEdited = 0x6D5E4F;
  // Exactly one of the two member pointers is set in each row. In the register sets a colour takes
  // three addresses and addresses ending in 0 are skipped, so five colours fill a row: multi
  // breathe starts at 11, its fifth colour ends at 1F and its sixth starts at 21.
  const struct Case {
    int type, led;
    int CRingLED::*single;  // the effect's one colour, or
    int (CRingLED::*set)[11];  // its set
    const char* takenBack;  // what the device receives of the saved colour
  } cases[] = {
      {2, 1, &CRingLED::m_clrSingle, nullptr, "W27=1C W28=2B W29=3A"},
      {3, 1, &CRingLED::m_clrBlink, nullptr, "W2A=1C W2B=2B W2C=3A"},
      {4, 1, &CRingLED::m_clrBreathe, nullptr, "W2D=1C W2E=2B W2F=3A"},
      {5, 4, nullptr, &CRingLED::m_clrRainbow, "W3A=1C W3B=2B W3C=3A"},
      {6, 6, nullptr, &CRingLED::m_clrMultiBreathe, "W21=1C W22=2B W23=3A"},
      {7, 2, nullptr, &CRingLED::m_clrMultiBreathe, "C2:1C2B3A"},
      {8, 3, nullptr, &CRingLED::m_clrRing, "W57=1C W58=2B W59=3A"},
      {8, 11, nullptr, &CRingLED::m_clrRing, "W71=1C W72=2B W73=3A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("effect " + std::to_string(c.type) + ", LED " + std::to_string(c.led));
    int& colour = c.single != nullptr ? (*led_).*c.single : ((*led_).*c.set)[c.led - 1];
    // Planted before the effect is selected, so that it counts as the saved state to which the
    // later change must return.
    colour = kSaved;
    led_->EffectSetting_SetCurEffect(1, c.type, 1, 1);
    led_->EffectSetting_SetColor(c.type, c.led, kEdited);
    ASSERT_EQ(kEdited, colour);
    vdev().ClearCallLog();
    led_->EffectSetting_SetCurEffect(c.type, 1, 1, 1);
    EXPECT_EQ(kSaved, colour);
    const std::string trace = Trace();
    EXPECT_NE(std::string::npos, trace.find(c.takenBack)) << trace;
    // 4F is the edited colour's red byte. The two searches cover both forms: a register write and
    // a command carrying the whole colour.
    EXPECT_EQ(std::string::npos, trace.find("=4F")) << "nothing of the edited colour: " << trace;
    EXPECT_EQ(std::string::npos, trace.find(":4F5E6D")) << "nothing of the edited colour: " << trace;
    EXPECT_EQ(1, led_->m_nCurEffect);
  }
}

TEST_F(RingLEDTest, ColourEditsAndDefaults) {
  led_->EffectSetting_SetColor(1, 1, 0x123456);
  EXPECT_EQ("", Trace(true)) << "off has no colour";
  EXPECT_TRUE(led_->m_vecExectItem.empty());

  led_->EffectSetting_SetColor(5, 8, 0x123456);
  // An LED number past the set sends no colour, yet the bracket still runs, the effect becomes
  // current and a record is queued with its first colour at -1.
  EXPECT_EQ("[ [ ]04", Trace(true)) << "rainbow has no colour 8";
  EXPECT_EQ(5, led_->m_nCurEffect);
  ASSERT_EQ(1u, led_->m_vecExectItem.size());
  EXPECT_EQ(0, led_->m_vecExectItem[0].nSpeed);
  EXPECT_EQ(-1, led_->m_vecExectItem[0].clrColors[0]);

  // A colour found in neither palette table is sent as it is.
  vdev().ClearCallLog();
  led_->EffectSetting_SetColor(2, 1, 0x563412);
  EXPECT_EQ("S2:123456", Trace());

  led_->m_nDefaultBreatheSpeed = 100;
  led_->m_clrBreathe = 0x123456;
  vdev().ClearCallLog();
  led_->EffectSetting_SetDefault(4);
  // The controller keeps the display colour 0x0056FF, while the device receives FF1400, its
  // counterpart in the device table. Speed 100 goes out as hexadecimal 64, after the colours.
  EXPECT_EQ("W2D=FF W2E=14 W2F=00 WA4=64", Trace());
  EXPECT_EQ(0x0056FF, led_->m_clrBreathe);
  EXPECT_TRUE(led_->m_vecExectItem.empty());
  // The other effects with a speed: their default colours, then their default speed.
  led_->m_nDefaultBlinkSpeed = 0x11;
  led_->m_nDefaultRainbowSpeed = 0x22;
  led_->m_nDefaultMultiBreatheSpeed = 0x33;
  led_->m_nDefaultRingSpeed = 0x44;
  const struct {
    int type;
    size_t colourWrites;
    const char* speedWrite;
  } defaults[] = {{3, 3, "WA3=11"}, {5, 21, "WA5=22"}, {6, 21, "WA6=33"}, {8, 33, "WAB=44"}};
  for (const auto& d : defaults) {
    vdev().ClearCallLog();
    led_->EffectSetting_SetDefault(d.type);
    const std::vector<LoggedCall> writes = LedCalls();
    // Being fatal, this check also guarantees that there is a last call for writes.back() below.
    ASSERT_EQ(d.colourWrites + 1, writes.size()) << "type " << d.type;
    EXPECT_EQ(d.speedWrite, TraceOf(writes.back(), false)) << "type " << d.type;
  }

  led_->EffectSetting_SetCurEffect(1, 7, 0, 0);
  vdev().ClearCallLog();
  // Type 7 has no default to send: the device sees nothing, not even the register bracket.
  led_->EffectSetting_SetDefault(7);
  EXPECT_EQ("", Trace(true));
  EXPECT_TRUE(led_->m_vecExectItem.empty());
}

// Set-default takes each effect's colours from their palette positions.
TEST_F(RingLEDTest, DefaultColoursComeFromTheirPalettePositions) {
  int display[LED_PALETTE_COLOURS], device[LED_PALETTE_COLOURS];
  for (int i = 0; i < LED_PALETTE_COLOURS; ++i) {
    // Every position gets its own value, so a wrong position cannot pass by chance; position 7,
    // for instance, holds 0x162636.
    display[i] = 0x102030 + i * 0x010101;  // position p: 0x102030 + (p - 1) * 0x010101
    device[i] = g_DeviceColour[i].load();
  }
  int saved[LED_PALETTE_COLOURS];
  // The palette tables are global, so the display colours are kept here and put back at the end.
  // The checks in between are non-fatal, so that the restoring line is reached even when one
  // fails.
  for (int i = 0; i < LED_PALETTE_COLOURS; ++i) saved[i] = g_DisplayColour[i].load();
  StorePaletteTables(display, device);
  const auto at = [](int position) { return 0x102030 + (position - 1) * 0x010101; };
  struct Case {
    int type;
    int* colours;
    std::vector<int> positions;
  } const cases[] = {
      {2, &led_->m_clrSingle, {7}},
      {3, &led_->m_clrBlink, {7}},
      {4, &led_->m_clrBreathe, {7}},
      {5, led_->m_clrRainbow, {6, 8, 10, 13, 16, 18, 3}},
      {6, led_->m_clrMultiBreathe, {6, 8, 10, 13, 16, 18, 3}},
      {8, led_->m_clrRing, {6, 8, 10, 12, 14, 16, 18, 1, 3, 5, 5}},
  };
  // A marker value: if filling a colour array ran over into this member, the check after each
  // effect would show it.
  led_->m_nDefaultBreatheSpeed = 0x5A;
  for (const Case& c : cases) {
    led_->EffectSetting_SetDefault(c.type);
    for (size_t i = 0; i < c.positions.size(); ++i)
      EXPECT_EQ(at(c.positions[i]), c.colours[i]) << "type " << c.type << ", colour " << i + 1;
    EXPECT_EQ(0x5A, led_->m_nDefaultBreatheSpeed) << "type " << c.type << ": nothing written past the colours";
  }
  StorePaletteTables(saved, device);
}

// ---- the worker ----

TEST_F(RingLEDTest, WorkerSendsTheSpeedAfterItsSettlingTime) {
  struct Case {
    int effect;
    int byId;  // the transport flag: the worker's mode call is by address either way
    const char* trace;
  } const cases[] = {{8, 1, "WAB=FF Z"}, {3, 1, "M3,255 Z"}, {3, 0, "M3,255 Z"}};
  for (const Case& c : cases) {
    led_->m_nCurEffect = c.effect;
    led_->m_bById = c.byId;
    vdev().ClearCallLog();
    // Taken before the speed is set, so the measured gap cannot come out shorter than the real
    // settling time.
    const uint32_t start = NowMs();
    led_->EffectSetting_SetSpeed(255);
    ASSERT_TRUE(WaitUntil([this] { return !led_->SpeedPending(); })) << "effect " << c.effect;
    EXPECT_EQ(c.trace, Trace()) << "effect " << c.effect;
    const std::vector<LoggedCall> sent = LedCalls();
    ASSERT_EQ(1u, sent.size());
    EXPECT_GE(sent[0].timeMs - start, 500u) << "after the settling time";
  }
  // The worker sent 255, yet the member still holds the starting speed.
  EXPECT_EQ(163, led_->m_nBlinkSpeed) << "the speed member stays until a save";
}

TEST_F(RingLEDTest, ChangesWithinTheSettlingTimeGiveOneCommandWithTheLast) {
  led_->m_nCurEffect = 4;
  const uint32_t first = NowMs();
  for (int slider : {10, 100, 200}) led_->EffectSetting_SetSpeed(slider);
  const uint32_t last = NowMs();
  ASSERT_TRUE(WaitUntil([this] { return !led_->SpeedPending(); }));
  const std::vector<LoggedCall> sent = LedCalls();
  const auto newest = static_cast<uint32_t>(led_->ConvertLimitSpeedValue(200));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(newest, sent.back().args[3]);
  for (const LoggedCall& call : sent) {
    EXPECT_GE(call.timeMs - first, 500u) << "after the settling time";
    // If this thread is held up between the calls, the worker may already have sent an earlier
    // slider value. Only commands from after the last change must therefore carry the newest
    // speed.
    if (call.timeMs >= last) {
      EXPECT_EQ(newest, call.args[3]) << "sent after the last change";
    }
  }
  // Three calls in a row fall within one settling time: one command.
  if (last - first < 500) {
    EXPECT_EQ(1u, sent.size());
  }
}

// The user sets a ring speed and picks blink before the worker sends it: the
// ring speed must not go out as blink's.
TEST_F(RingLEDTest, WorkerNeverSendsOneEffectsSpeedWithAnother) {
  // With both flags 0 the selection itself sends nothing, which is why the trace at the end holds
  // blink's mode call alone.
  led_->EffectSetting_SetCurEffect(1, 8, 0, 0);
  led_->EffectSetting_SetSpeed(200);
  led_->EffectSetting_SetCurEffect(8, 3, 1, 0);
  EXPECT_FALSE(led_->SpeedPending()) << "the ring speed was dropped";
  ASSERT_TRUE(WaitUntil([this] { return !led_->SpeedPending(); }));
  EXPECT_EQ("M3,163", Trace());
}

TEST_F(RingLEDTest, DestroyingTheControllerEndsTheWorker) {
  led_->m_nCurEffect = 8;
  led_->EffectSetting_SetSpeed(200);
  // This comes well within the settling time, so the worker has to be woken and ended with its
  // speed unsent. The later reset in TearDown then finds an empty pointer.
  led_.reset();  // joins the worker, which was settling
  EXPECT_EQ(nullptr, g_hRingLEDThread);
  EXPECT_EQ(nullptr, g_hRingLEDEvent);
  EXPECT_EQ("", Trace(true)) << "the pending speed is dropped";
}

}  // namespace
}  // namespace lighting_test
