// The main window's register, equalizer, 3D and read-back operations on a
// window that is built but not shown, over the virtual device.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"
#include "tests/panel/device/MainFormRegisterCases.h"
#include "tests/panel/device/RegistersFixture.h"

namespace registers_test {
namespace {

// These tests build the main window without showing it, call its operations directly and compare
// the outcome in three places: the window's own fields, its configuration image and the registers,
// pins and call log of the virtual device. SetUp gives the window the device's IDs and a slider
// range before it fills the image, since the operations depend on these. Image presets are counted
// from 0, while WriteEQPreset, ShowEQPresetButtons and m_nEQPreset count from 1. TearDown also
// checks that no change is left without its commit report, unless a test has cleared
// expectCommitted_.
class MainFormTest : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so this one has to stop
    // by itself before it touches the device.
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, BindSdkLibrary()) << "the SDK library does not bind";
    form_ = std::make_unique<TAudioMainForm>(nullptr);
    form_->m_wVID = kVid;
    form_->m_wPID = kPid;
    // With a range of 120 the middle of the travel is 60, which stands for the flat gain of 1024.
    // The slider positions expected throughout the tests rest on this number.
    form_->m_nEQSliderRange = 120;
    form_->InitConfigImage();
    form_->InitFBM();
    // Whatever the set-up sent is dropped from the log, so a test sees only the calls it causes
    // itself.
    vdev().ClearCallLog();
  }
  // The window is destroyed before the base class takes the device down. form_ is still null when
  // SetUp stopped early, hence the check.
  void TearDown() override {
    // The operations end their register and pin changes with the commit report.
    if (form_ && expectCommitted_) {
      EXPECT_EQ("", vdev().PendingCommit()) << "changes left without their commit report";
    }
    form_.reset();
    VirtualDeviceTest::TearDown();
  }
  // Both flags are needed for a full write: an inactive device makes SetEQOnOff send nothing, and
  // with sync off WriteEQPreset sends only its commit report.
  void Activate() {
    form_->m_bDeviceActive = 1;
    form_->m_bSync = 1;
  }
  // Reads the preset from the configuration image rather than from m_EQSettings, so it shows what
  // was really encoded. The index runs from 0 to 3.
  EQSettings Preset(int index) {
    EQSettings eq{};
    EXPECT_EQ(0, UnpackEQPresetRecord(EQPresetOffset(index), eq, form_->m_ConfigImage));
    return eq;
  }
  // Each band takes two registers, the low byte first and the upper four bits in the low nibble of
  // the next. For 0x9FF in band 4 that is 0xFF in 0x126 and 9 in 0x127. The high nibble is masked
  // out because it can carry flags, as in 0x129.
  void ExpectBandRegisters(const uint16_t (&gains)[5]) {
    for (int b = 0; b < 5; ++b) {
      EXPECT_EQ(gains[b] & 0xFF, vdev().Register(0x120 + 2 * b)) << "band " << b + 1;
      EXPECT_EQ((gains[b] >> 8) & 0x0F, vdev().Register(0x121 + 2 * b) & 0x0F) << "band " << b + 1;
    }
  }
  std::unique_ptr<TAudioMainForm> form_;
  // False where a test stops an operation midway or calls one that leaves
  // the commit to its caller.
  bool expectCommitted_ = true;
};

TEST_F(MainFormTest, RegisterMembersUseTheWindowsDevice) {
  // The expectations are shared with runs against another HID driver. The model is what ties them
  // to the virtual device's registers here.
  registercases::VirtualRegisterModel model;
  registercases::ExpectRegisterMembersUseTheWindowsDevice(model, *form_);
}

// Holds the thread that selects a register, once its selection has reached
// the device, until the test releases it (or, as a safety net, two minutes
// have passed): a report sent meanwhile without the register lock then lands
// between the selection and its write on every run; one that waits for the
// lock comes after the write.
class SelectionHoldingRoute final : public FailingHidRoute {
 public:
  // Both events are manual-reset: once set they stay set until Rearm, so a release that comes
  // before the wait is not lost.
  SelectionHoldingRoute()
      : selected_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), released_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~SelectionHoldingRoute() override {
    CloseHandle(selected_);
    CloseHandle(released_);
  }
  // Before the round: nothing selected or released yet.
  void Rearm() {
    ResetEvent(selected_);
    ResetEvent(released_);
  }
  // The calling thread's next selection is held.
  void HoldThisThread() { holder_ = GetCurrentThreadId(); }
  bool WaitSelected() { return WaitForSingleObject(selected_, 60000) == WAIT_OBJECT_0; }
  void Release() { SetEvent(released_); }
  bool RanOut() const { return ranOut_; }
  int SetOutputReport(device::HidHandle handle, const uint8_t* report, size_t length) override {
    // The length is tested first because the command is in the fifth byte, and a shorter report
    // has none to read.
    const bool selection = GetCurrentThreadId() == holder_ && length >= 5 && report[4] == kHidCmdSelectRegister;
    // The report is passed on before the thread is held, so the device already has its register
    // selected while the other thread tries to commit.
    const int result = FailingHidRoute::SetOutputReport(handle, report, length);
    if (selection) {
      // Clearing the holder limits the hold to one selection. The write that follows from the same
      // thread goes straight through.
      holder_ = 0;
      SetEvent(selected_);
      if (WaitForSingleObject(released_, 120000) != WAIT_OBJECT_0) ranOut_ = true;
    }
    return result;
  }

 private:
  HANDLE selected_, released_;
  std::atomic<DWORD> holder_{0};
  std::atomic<bool> ranOut_{false};
};

// The commit report goes out under the register lock on both of its paths,
// the main window's own (which the LED worker uses after every pass) and the
// plain one: it never comes between another thread's selection and its write.
TEST_F(MainFormTest, TheCommitWaitsForASelectedRegistersWrite) {
  const struct {
    const char* what;
    std::function<void(TAudioMainForm&)> commit;
  } cases[] = {
      {"the main window's commit", [](TAudioMainForm& f) { f.SendHIDCommit(); }},
      {"the commit report on an open handle",
       [](TAudioMainForm&) {
         ScopedHidDevice hid(kVid, kPid);
         SendHidZeroReport(hid.get());
       }},
  };
  SelectionHoldingRoute route;
  SetRegisterRouteForTesting(&route);
  const Report select = Bytes(SelectRegisterReport(0x300)), write = Bytes(WriteRegisterReport(0x5A));
  const Report commit = Bytes(CommitReport());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vdev().ClearCallLog();
    route.Rearm();
    // The writer stops inside HidWriteRegister, between its two reports, and so keeps the register
    // lock until the route releases it.
    std::thread writer([&route] {
      ScopedHidDevice hid(kVid, kPid);
      route.HoldThisThread();
      HidWriteRegister(hid.get(), 0x300, 0x5A);
    });
    const bool selected = route.WaitSelected();
    if (selected) {
      // The commit is started during the hold and must not return before the release. If it did,
      // it would have gone out without waiting for the lock.
      EXPECT_FALSE(
          testsupport::ActWhileHeld([&] { c.commit(*form_); }, 2000, [&route] { route.Release(); }).returnedWhileHeld)
          << "the commit waits for the selected register's write";
    }
    // Repeating the release does no harm, and it is needed when the selection was never seen: a
    // writer arriving late would otherwise sit out the two minutes.
    route.Release();
    // The join comes before the ASSERT, which may leave the test. Destroying a thread that is
    // still joinable would end the process.
    writer.join();
    ASSERT_TRUE(selected) << "the writer never selected its register";
    EXPECT_FALSE(route.RanOut()) << "the selection was let go by the safety limit";
    // The log gives the final proof of order: selection, write, then commit, with nothing in
    // between.
    EXPECT_EQ((std::vector<Report>{select, write, commit}), SentReports());
  }
}

TEST_F(MainFormTest, ImageAtConstruction) {
  for (int index = 0; index < 4; ++index) {
    const EQSettings eq = Preset(index);
    for (int b = 0; b < 5; ++b) EXPECT_EQ(1024, eq.wGain[b]);
    EXPECT_EQ(1, eq.bEQOff);
  }
  // The middle of the 120 steps matches the flat gain of 1024 found in each preset above.
  for (const auto& preset : form_->m_nEQSliderPos) {
    for (int pos : preset) EXPECT_EQ(60, pos);
  }
  EXPECT_EQ(0, form_->m_bEQEnable);
  EXPECT_EQ(1, form_->m_bFBM);
  D3Settings fromTemplate{};
  ASSERT_EQ(0, Default3DSettings(fromTemplate));
  EXPECT_EQ(0, std::memcmp(&fromTemplate, &form_->m_3DSettings, sizeof fromTemplate))
      << "the image's 3D bytes are the template's";
}

// A flat curve is refused with result 5 and not even committed. Any other curve ends in one commit
// report, but its registers are written only with sync on and no profile being saved.
TEST_F(MainFormTest, WritingAPreset) {
  struct Case {
    const char* what;
    uint16_t gain1;
    int sync, saving;
    int result;
    bool registersWritten;
    uint32_t commits;
  } const cases[] = {
      {"flat curve: nothing sent", 1024, 1, 0, 5, false, 0},
      {"written and committed", 0x600, 1, 0, 0, true, 1},
      {"sync off: commit only", 0x600, 0, 0, 0, false, 1},
      {"profile being saved: commit only", 0x600, 1, 1, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset puts the registers and the commit counter back for each row. Register 0x121 then
    // holds 0x04, the upper bits of 1024, so a row that writes no registers must leave it at that.
    ASSERT_EQ(0, vdev().Reset());
    form_->m_EQSettings.wGain[0] = c.gain1;
    // Index 1 in the image is the preset that WriteEQPreset knows as 2.
    ASSERT_EQ(0, form_->EncodeEQPreset(1));
    form_->m_bSync = c.sync;
    form_->m_bSavingProfile = c.saving;
    EXPECT_EQ(c.result, form_->WriteEQPreset(2));
    EXPECT_EQ(c.result == 5 ? 1 : 0, form_->m_bEQFlat);
    // The gain 0x600 has 6 as its upper part, so a written band 1 shows 0x06 here.
    EXPECT_EQ(c.registersWritten ? 0x06 : 0x04, vdev().Register(0x121));
    EXPECT_EQ(c.commits, vdev().Counter("CommitReports"));
  }
  // Numbers on both sides of 1 to 4 are turned away with 1.
  EXPECT_EQ(1, form_->WriteEQPreset(0));
  EXPECT_EQ(1, form_->WriteEQPreset(5));
}

TEST_F(MainFormTest, EncodingMarksTheFourthPreset) {
  for (int index = 0; index < 4; ++index) {
    ASSERT_EQ(0, form_->EncodeEQPreset(index));
    EXPECT_EQ(index == 3 ? 1 : 0, form_->m_EQSettings.bPresetFlag);
    // The flag is the top bit of the last of the record's 16 bytes. It must be absent from the
    // first three presets, even though all four are encoded from the same m_EQSettings.
    EXPECT_EQ(index == 3 ? 0x80 : 0x00, form_->m_ConfigImage[EQPresetOffset(index) + 15]);
  }
  EXPECT_EQ(1, form_->EncodeEQPreset(4));
  EXPECT_EQ(1, form_->EncodeEQPreset(-1));
}

TEST_F(MainFormTest, PresetStringIntoAPreset) {
  // Gains are accepted in hexadecimal and in decimal, so 1536 becomes 0x600. The sixth field is
  // the equalizer's on/off state.
  wchar_t fields[6][128] = {L"0x200", L"0x400", L"1536", L"0x9FF", L"not a number", L"0"};
  // The fifth field is no number, so band 5 has to keep the gain already in m_EQSettings. 0x456 is
  // an unusual value that makes this visible.
  form_->m_EQSettings.wGain[4] = 0x456;
  form_->ApplyEQPresetString(fields, 2, 2);
  const EQSettings eq = Preset(2);
  const uint16_t expected[5] = {0x200, 0x400, 0x600, 0x9FF, 0x456};
  for (int b = 0; b < 5; ++b) EXPECT_EQ(expected[b], eq.wGain[b]) << "band " << b + 1;
  EXPECT_EQ(0, form_->m_bEQEnable);
  EXPECT_EQ(120, form_->m_nEQSliderPos[2][0]) << "512 is the bottom of the travel";
  EXPECT_EQ(60, form_->m_nEQSliderPos[2][1]);
  EXPECT_EQ(0, form_->m_nEQSliderPos[2][3]) << "2559 is the top";
  EXPECT_TRUE(vdev().CallsOf("Hid.SetOutputReport").empty()) << "disabled: nothing is written";
}

// Stored gains 0, 1024, 2048, 4095, 1024 of preset 1, equalizer and 3D on.
constexpr uint8_t kStored[8] = {0x00, 0x00, 0x40, 0x00, 0xF8, 0xFF, 0x00, 0x14};

TEST_F(MainFormTest, ReadBackHandsTheStoredPresetOver) {
  // The gains are packed as 12-bit numbers, low part first. Bytes 0x00, 0x40 yield 1024 for band
  // 2, taking the upper nibble of the first and all of the second; 0xF8, 0xFF likewise yield 4095
  // for band 4. The last byte, 0x14, holds band 5's upper bits in its low nibble and the flags in
  // its high one.
  for (uint8_t i = 0; i < 8; ++i) ASSERT_EQ(0, vdev().SetI2C(0x51, i, kStored[i]));
  // 0x01 at 0x8D marks the stored gains as valid, and 0x10 at 0x8E selects the first preset.
  ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8D, 0x01));
  ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8E, 0x10));
  Activate();
  ASSERT_EQ(0, form_->ReadEQData());
  // A stored gain is halved and raised by 512: 2048 becomes 1536 or 0x600, and 4095 becomes 2559
  // or 0x9FF.
  const uint16_t handed[5] = {0x200, 0x400, 0x600, 0x9FF, 0x400};
  const EQSettings eq = Preset(0);
  for (int b = 0; b < 5; ++b) EXPECT_EQ(handed[b], eq.wGain[b]) << "band " << b + 1;
  EXPECT_EQ(1, form_->m_bEQEnable);
  EXPECT_EQ(1, form_->m_bEEPROM3DFlag);
  EXPECT_EQ(0, form_->m_bEQFlat);
  ExpectBandRegisters(handed);
  EXPECT_EQ(1, vdev().Feature("EqOn")) << "the equalizer was switched on";
}

// Flags of 0x00 or 0xFF mean no stored preset: the window keeps its own
// equalizer and 3D state, and switches the equalizer on, as a flat curve,
// when it had it on.
TEST_F(MainFormTest, ReadBackWithoutStoredPreset) {
  struct Case {
    uint8_t flags;
    int eqBefore, storedFlagBefore;
  } const cases[] = {{0xFF, 0, 0}, {0xFF, 1, 1}, {0x00, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int{c.flags} << ", equalizer on before " << c.eqBefore);
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_EQ(0, vdev().SetI2C(0x51, 0x07, c.flags));
    ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8E, 0x10));
    Activate();
    form_->m_bEQEnable = c.eqBefore;
    form_->m_bEEPROM3DFlag = c.storedFlagBefore;
    EXPECT_EQ(2, form_->ReadEQData());
    EXPECT_EQ(1, form_->m_bEQFlat);
    EXPECT_EQ(c.eqBefore, form_->m_bEQEnable);
    EXPECT_EQ(c.storedFlagBefore, form_->m_bEEPROM3DFlag);
    // Only what SyncEQFromDevice sends is to be counted, not the traffic of the read-back before
    // it.
    vdev().ClearCallLog();
    EXPECT_EQ(0, form_->SyncEQFromDevice());
    if (c.eqBefore == 0) {
      EXPECT_TRUE(vdev().CallsOf("Hid.SetOutputReport").empty()) << "disabled: the equalizer is not switched";
    } else {
      // Flat: switched on as the flat curve, its bands written.
      EXPECT_FALSE(vdev().CallsOf("Hid.SetOutputReport").empty()) << "enabled: the equalizer is switched";
    }
  }
}

// A preset whose gains were never stored reads as flat, also with the
// equalizer off (no preset is written then to tell it).
TEST_F(MainFormTest, ReadBackOfUnstoredGainsIsFlat) {
  // In 0x94 the bit 0x80 turns the equalizer off and 0x10 turns 3D on. The low nibble, 4, belongs
  // to band 5's gain.
  ASSERT_EQ(0, vdev().SetI2C(0x51, 0x07, 0x94));  // equalizer off, 3D on
  ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8D, 0x00));
  ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8E, 0x10));
  Activate();
  // Starts from the opposite state, so the flat mark can only come from the read-back.
  form_->m_bEQFlat = 0;
  ASSERT_EQ(0, form_->ReadEQData());
  EXPECT_EQ(1, form_->m_bEQFlat);
  EXPECT_EQ(0, form_->m_bEQEnable);
  EXPECT_EQ(1, form_->m_bEEPROM3DFlag);
}

// 3D ends up on when either the device or the stored preset has it on; otherwise the window's own
// state decides. The device's answer is kept apart in m_bDevice3DEnable, and the result is sent
// back to the device.
TEST_F(MainFormTest, ThreeDStateTakenOver) {
  struct Case {
    const char* what;
    int device3D, storedFlag, before, after;
    int failedQueries = 0;
  } const cases[] = {
      {"the device reports 3D on", 1, 0, 0, 1},
      {"the stored preset has 3D on", 0, 1, 0, 1},
      {"neither: the window's state stays", 0, 0, 1, 1},
      {"neither, off stays off", 0, 0, 0, 0},
      {"the first query fails: the second one tells", 1, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, vdev().Reset());
    // Bit 0x80 of register 0x100 is what makes the device report 3D as on.
    ASSERT_EQ(0, vdev().SetRegister(0x100, c.device3D ? 0x80 : 0x00));
    ASSERT_EQ(0, vdev().SetRegister(0x18A, 0x00));
    Activate();
    form_->m_bEEPROM3DFlag = c.storedFlag;
    form_->m_b3DEnable = c.before;
    // Cleared so that the check below proves the sync switches it on, in the rows that end with 3D
    // off too.
    form_->m_bFBM = 0;
    if (c.failedQueries > 0) {
      // One failure hits only the first query. The device's state must still be found by asking
      // again.
      ASSERT_EQ(0, vdev().FailNext("DLLQX_Is3D_Enable_ById", c.failedQueries));
    }
    EXPECT_EQ(0, form_->Sync3DFromDevice());
    EXPECT_EQ(c.device3D, form_->m_bDevice3DEnable);
    EXPECT_EQ(c.after, form_->m_b3DEnable);
    EXPECT_EQ(1, form_->m_bFBM);
    EXPECT_EQ(c.after, vdev().Feature("3DOn"));
    if (c.after) {
      EXPECT_EQ(0x41, vdev().Register(0x18A)) << "3D mode and FBM";
      EXPECT_EQ(0xA3, vdev().Register(0x18B));
      EXPECT_EQ(0xA3, vdev().Register(0x18C));
    } else {
      // Only the 3D mode bit is checked here, since the other bits of the register may be set for
      // reasons of their own.
      EXPECT_EQ(0x00, vdev().Register(0x18A) & 0x40);
    }
  }
}

TEST_F(MainFormTest, ThreeDEnableRaisesTheNibblesOfA) {
  registercases::VirtualRegisterModel model;
  registercases::ExpectThreeDEnableRaisesTheNibblesOfA(model, *form_);
}

TEST_F(MainFormTest, StepCodes) {
  expectCommitted_ = false;  // failing steps end operations before their commit
  registercases::ExpectMainWindowStepCodes(*form_);
}

TEST_F(MainFormTest, SliderScale) {
  // Each half of the travel has its own scale: 1535 gain units over the upper 60 steps and 512
  // over the lower 60. Top 59 is one step above the middle, 1024 + 25.58, so 1050; top 90 is 1024
  // - 256 = 768.
  struct Case {
    int top;
    uint16_t gain;
    int flat;
  } const cases[] = {{0, 2559, 0}, {30, 1791, 0}, {59, 1050, 0}, {60, 1024, 1}, {90, 768, 0}, {120, 512, 0}};
  form_->m_bEQEnable = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    form_->EQ300HzSliderImage->SetTop(c.top);
    // The number 30 stands for the second band, whose gain is wGain[1]. The other bands stay at
    // 1024, so the curve is flat only while this slider is at 60.
    EXPECT_EQ(0, form_->SetEQBandFromSlider(30, 0));
    EXPECT_EQ(c.gain, form_->m_EQSettings.wGain[1]);
    EXPECT_EQ(c.flat, form_->m_bEQFlat);
    // The gain goes through the image and back to a slider position. Rounding must not shift it:
    // 1050 has to return to 59.
    ASSERT_EQ(0, form_->EncodeEQPreset(0));
    ASSERT_EQ(0, form_->ShowEQPreset(0));
    EXPECT_EQ(c.top, form_->EQ300HzSliderImage->Top()) << "shown again at the same place";
  }
  // 28 and 34 lie just outside the band sliders and are refused.
  EXPECT_EQ(1, form_->SetEQBandFromSlider(28, 0));
  EXPECT_EQ(1, form_->SetEQBandFromSlider(34, 0));
}

TEST_F(MainFormTest, MovingTheLastBandKeepsTheFlagNibble) {
  registercases::VirtualRegisterModel model;
  registercases::ExpectMovingTheLastBandKeepsTheFlagNibble(model, *form_);
}

// For a flat curve the SDK's equalizer is switched off even though SetEQOnOff was asked to switch
// it on. The band registers are still written, so they match the curve.
TEST_F(MainFormTest, FlatCurveSwitchesTheSdkEqualizerOff) {
  Activate();
  form_->m_bEQEnable = 1;
  for (int flat : {1, 0}) {
    SCOPED_TRACE(flat);
    vdev().ClearCallLog();
    form_->m_bEQFlat = flat;
    form_->SetEQOnOff(1);
    const auto switches = vdev().CallsOf("DLLQX_SetEQ_OnOff_ById");
    ASSERT_FALSE(switches.empty());
    // The first switching call is the one that counts here; later calls are not examined.
    EXPECT_EQ(flat ? 0u : 1u, switches.front().args[0]);
    bool bandsWritten = false;
    // This report carries register 0x120, low byte first, so finding it shows that band 1 was
    // addressed.
    for (const Report& report : SentReports()) bandsWritten = bandsWritten || report == Report{0, 0x60, 0x20, 0x01, 0x10};
    EXPECT_TRUE(bandsWritten) << "the band registers are written all the same";
  }
  form_->m_bDeviceActive = 0;
  vdev().ClearCallLog();
  form_->SetEQOnOff(1);
  EXPECT_TRUE(vdev().Calls().empty()) << "nothing while the device is inactive";
}

// Number 0 stands for pin 9, while 3 is used as the pin itself. With m_iEQGpio at 0 the pin must
// not be touched.
TEST_F(MainFormTest, EQIndicatorPin) {
  expectCommitted_ = false;  // the pin alone: its callers send the commit
  struct Case {
    int eqGpio, number;
    uint8_t pin;
    bool driven;
  } const cases[] = {{1, 0, 9, true}, {1, 3, 3, true}, {0, 3, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "EQGpio " << c.eqGpio << ", number " << c.number);
    ASSERT_EQ(0, vdev().Reset());
    form_->m_iEQGpio = c.eqGpio;
    form_->m_iEQGpioNumber = c.number;
    form_->SetEQGpioOn();
    EXPECT_EQ(c.driven ? 1 : 0, vdev().Gpio(c.pin).mode);
    EXPECT_EQ(c.driven ? 1 : 0, vdev().Gpio(c.pin).latch);
    form_->SetEQGpioOff();
    EXPECT_EQ(0, vdev().Gpio(c.pin).latch);
  }
  ASSERT_EQ(0, vdev().Reset());
  form_->m_iEQGpio = 1;
  form_->m_iEQGpioNumber = 0;
  // Only one call fails, so the latch can be set only if the call is made again.
  ASSERT_EQ(0, vdev().FailNext("DLLQX_SetGpioEx_ById", 1));
  form_->SetEQGpioOn();
  EXPECT_EQ(1, vdev().Gpio(9).latch) << "a failed call is repeated once";
}

TEST_F(MainFormTest, ThreeDLevelsFromTheSliders) {
  Activate();
  form_->m_n3DSliderRange = 120;
  // A level is the distance above 225 divided by 8, rounded: 105 gives 15, 225 gives 0, 165 gives
  // 7.5 and so 8, and 129 gives 12.
  form_->D3LBetaSliderImage->SetTop(105);
  form_->D3LAlphaSliderImage->SetTop(225);
  form_->D3RBetaSliderImage->SetTop(165);
  form_->D3RAlphaSliderImage->SetTop(129);
  ASSERT_EQ(0, form_->SetLeft3D(1));
  EXPECT_EQ(15, form_->m_3DSettings.btLeftBeta);
  EXPECT_EQ(0, form_->m_3DSettings.btLeftAlpha);
  // Alpha is the high nibble and beta the low one, so levels 0 and 15 pack to 0x0F, and 12 and 8
  // to 0xC8 further down.
  EXPECT_EQ(0x0F, vdev().Register(0x18B));
  EXPECT_EQ(0x0F, form_->m_ConfigImage[0xE7]) << "packed into the image";
  // The argument 0 leaves the registers alone: the new levels reach the settings and the image,
  // but not 0x18C.
  ASSERT_EQ(0, form_->SetRight3D(0));
  EXPECT_EQ(8, form_->m_3DSettings.btRightBeta);
  EXPECT_EQ(12, form_->m_3DSettings.btRightAlpha);
  EXPECT_EQ(0xC8, form_->m_ConfigImage[0xE8]);
  EXPECT_EQ(0xA3, vdev().Register(0x18C))
      << "the left move wrote both sides; the right move without write only commits";
}

TEST_F(MainFormTest, TwoStateButtons) {
  int state = 0;
  form_->TwoStatusButtonChange(7, &state);
  EXPECT_EQ(1, state);
  form_->TwoStatusButtonChange(7, &state);
  EXPECT_EQ(0, state);
  state = 5;
  form_->TwoStatusButtonChange(54, &state);
  EXPECT_EQ(0, state) << "anything but 0 becomes 0";
  state = 0;
  form_->TwoStatusButtonChange(28, &state);
  EXPECT_EQ(0, state) << "Tag 28 has no two states";
  // A null state must simply be tolerated; there is nothing to compare afterwards.
  form_->TwoStatusButtonChange(7, nullptr);

  form_->m_bGPIOEnable = 1;  // the virtual 7.1 enable follows the hardware switch
  form_->m_nGPIOOnOff = 1;
  state = 0;
  form_->TwoStatusButtonChange(47, &state);
  // The caller's state is left at 0, since the switch's position goes into m_b7ch1Enable instead
  // of being toggled.
  EXPECT_EQ(0, state);
  EXPECT_EQ(1, form_->m_b7ch1Enable);
  form_->m_nGPIOOnOff = 0;
  form_->TwoStatusButtonChange(47, &state);
  EXPECT_EQ(0, form_->m_b7ch1Enable);
}

TEST_F(MainFormTest, PresetButtons) {
  // Record 24 supplies the colours for all four preset labels.
  form_->m_LabelRecords[24].ColorUp = 0x111111;
  form_->m_LabelRecords[24].ColorDown = 0x222222;
  ui::TLabel* const labels[4] = {form_->EQS1Label, form_->EQS2Label, form_->EQS3Label, form_->EQS4Label};
  for (int i = 0; i < 4; ++i) labels[i]->SetCaption(L"S" + std::to_wstring(i + 1));
  form_->ShowEQPresetButtons(3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i == 2 ? 0x222222 : 0x111111, labels[i]->Font().Color()) << "S" << i + 1;
  EXPECT_EQ(L"S3", form_->SXLabel->Caption());
  // With no matching preset every label goes back to the unpressed colour, but the last caption
  // shown stays.
  form_->ShowEQPresetButtons(7);
  EXPECT_EQ(L"S3", form_->SXLabel->Caption()) << "left for a preset outside 1-4";
  for (ui::TLabel* label : labels) EXPECT_EQ(0x111111, label->Font().Color());
}

TEST_F(MainFormTest, ResetTakesTheCurrentPresetBack) {
  expectCommitted_ = false;  // the reset writes the bands without a commit of its own
  Activate();
  for (int index = 0; index < 4; ++index) {
    // Each preset gets its own gain, 0x500 to 0x503, so a reset that hits the wrong one shows up.
    for (int b = 0; b < 5; ++b) form_->m_EQSettings.wGain[b] = static_cast<uint16_t>(0x500 + index);
    ASSERT_EQ(0, form_->EncodeEQPreset(index));
  }
  // Counted from 1, so the reset concerns index 1 of the image.
  form_->m_nEQPreset = 2;

  // Factory curve.
  EXPECT_EQ(0, form_->ResetEQ());
  EXPECT_EQ(1024, Preset(1).wGain[0]);
  EXPECT_EQ(0x500, Preset(0).wGain[0]) << "the other presets keep theirs";
  EXPECT_EQ(0x503, Preset(3).wGain[0]);
  EXPECT_EQ(0x04, vdev().Register(0x121) & 0x0F);

  // The user's DefaultProfile.ini.
  char temp[MAX_PATH] = {};
  ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
  const std::string appData = std::string(temp) + "regs_appdata";
  CreateDirectoryA(appData.c_str(), nullptr);
  // CreateDirectoryA makes one level at a time, so the outer folder has to exist first.
  CreateDirectoryA((appData + "\\Calder").c_str(), nullptr);
  const std::string file = appData + "\\Calder\\DefaultProfile.ini";
  // The key S2 belongs to the current preset. Its value lists five gains and then the equalizer's
  // on/off state.
  ASSERT_TRUE(WritePrivateProfileStringA("EQ", "S2", "0x300,0x400,0x500,0x600,0x7FF,1", file.c_str()));
  char previous[MAX_PATH] = {};
  // The result is 0 when APPDATA is not set. Passing null later then removes the variable again
  // instead of leaving it empty.
  const DWORD hadAppData = GetEnvironmentVariableA("APPDATA", previous, MAX_PATH);
  SetEnvironmentVariableA("APPDATA", appData.c_str());
  wcscpy(form_->m_tcUserFolder, L"Calder");
  form_->m_nDefaultIni = 1;
  // An EXPECT does not leave the test, so the environment and the temporary files are put back
  // even when this fails.
  EXPECT_EQ(0, form_->ResetEQ());
  SetEnvironmentVariableA("APPDATA", hadAppData ? previous : nullptr);
  DeleteFileA(file.c_str());
  RemoveDirectoryA((appData + "\\Calder").c_str());
  RemoveDirectoryA(appData.c_str());
  const EQSettings eq = Preset(1);
  const uint16_t expected[5] = {0x300, 0x400, 0x500, 0x600, 0x7FF};
  for (int b = 0; b < 5; ++b) EXPECT_EQ(expected[b], eq.wGain[b]) << "band " << b + 1;
  EXPECT_EQ(1, form_->m_bEQEnable);
  // The upper part of 0x7FF, band 5's gain, shows that the profile's curve reached the device as
  // well as the image.
  EXPECT_EQ(0x07, vdev().Register(0x129) & 0x0F);

  form_->m_nEQPreset = 5;
  EXPECT_EQ(2, form_->ResetEQ()) << "no such preset";
}

}  // namespace
}  // namespace registers_test
