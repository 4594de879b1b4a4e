// The pins the panel drives: the LED switch and LED button over HID reports,
// the EQ indicator and LED pins through the SDK library, the LED GPIO page.
#include <string>
#include <thread>
#include <vector>

#include "tests/panel/device/RegisterCases.h"
#include "tests/panel/device/PanelDeviceFixture.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/MainWindowSetup.h"
#include "ui/ExtCtrls.h"

namespace panel_device_test {
namespace {

using GPIOPins = PanelDeviceTest;

// The GPIO reports the device received: (command byte, levels of GPIO 0-7).
std::vector<std::pair<int, int>> GpioReports() {
  std::vector<std::pair<int, int>> reports;
  for (const auto& call : testsupport::VirtualDeviceControl::Get().CallsOf("Hid.SetOutputReport")) {
    const uint32_t packed = call.args[2];
    const int command = static_cast<int>(packed >> 24);
    if ((packed & 0xFF) == 0x60 && (command == 0x30 || (command & 0xFC) == 0x3C)) {
      reports.emplace_back(command, static_cast<int>((packed >> 8) & 0xFF));
    }
  }
  return reports;
}

TEST_F(GPIOPins, LEDSwitchAndButtonOverHid) {
  using Fail = registercases::FailingHidRoute;
  const struct {
    const char* what;
    int (TAudioMainForm::*operation)(int);
    int argument;
    bool hid;
    Fail::Kind fails;  // the n-th call of this kind fails on its way to the device
    int failAt;
    int result;
    std::vector<std::pair<int, int>> reports;  // GPIO reports, in order
    int commits;
  } cases[] = {
      {"switch off: all ten pins low", &TAudioMainForm::ApplyLEDSwitchGpio, 0, true, Fail::kNone, 0, 0,
       {{0x3C, 0x00}}, 1},
      {"switch on: the levels are only read", &TAudioMainForm::ApplyLEDSwitchGpio, 1, true, Fail::kNone, 0, 0,
       {{0x30, 0x00}}, 1},
      {"button held: GPIO 0 high", &TAudioMainForm::SetLEDButtonGpio, 1, true, Fail::kNone, 0, 0, {{0x3C, 0x01}}, 1},
      {"button released: all low", &TAudioMainForm::SetLEDButtonGpio, 0, true, Fail::kNone, 0, 0, {{0x3C, 0x00}}, 1},
      {"no HID interface: nothing sent", &TAudioMainForm::ApplyLEDSwitchGpio, 0, false, Fail::kNone, 0, 1, {}, 0},
      {"no HID interface: nothing sent", &TAudioMainForm::SetLEDButtonGpio, 1, false, Fail::kNone, 0, 1, {}, 0},
      {"the GPIO write fails: 2, no commit", &TAudioMainForm::SetLEDButtonGpio, 1, true, Fail::kOutput, 1, 2, {}, 0},
      {"the GPIO read fails: 2, no commit", &TAudioMainForm::ApplyLEDSwitchGpio, 1, true, Fail::kInput, 1, 2,
       {{0x30, 0x00}}, 0},
      {"the commit fails: 3", &TAudioMainForm::ApplyLEDSwitchGpio, 0, true, Fail::kOutput, 2, 3, {{0x3C, 0x00}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, vdev().SetHidPresent(c.hid));
    ASSERT_TRUE(vdev().PumpDeviceChanges());
    vdev().ClearCallLog();
    const uint32_t commits = vdev().Counter("CommitReports");
    Fail route;
    route.FailAt(c.fails, c.failAt);
    SetRegisterRouteForTesting(&route);
    EXPECT_EQ(c.result, ((*form_).*c.operation)(c.argument));
    SetRegisterRouteForTesting(nullptr);
    EXPECT_EQ(c.reports, GpioReports());
    EXPECT_EQ(c.commits, static_cast<int>(vdev().Counter("CommitReports") - commits));
    if (c.result != 3) {
      EXPECT_EQ("", vdev().PendingCommit());
    }
    EXPECT_EQ(0, vdev().OpenHandleCount());
  }
}

TEST_F(GPIOPins, SdkPinsByConfiguration) {
  const struct {
    const char* what;
    int eqGpio, eqGpioNumber, ledGpioNumber;
    void (TAudioMainForm::*operation)();
    int pin;  // -1: no SDK call
    int level;
  } cases[] = {
      {"EQ indicator not configured", 0, 3, 0, &TAudioMainForm::SetEQGpioOn, -1, 0},
      {"EQ indicator on pin 3", 1, 3, 0, &TAudioMainForm::SetEQGpioOn, 3, 1},
      {"EQ indicator without a number: pin 9", 1, 0, 0, &TAudioMainForm::SetEQGpioOn, 9, 1},
      {"EQ indicator with a negative number: pin 9", 1, -2, 0, &TAudioMainForm::SetEQGpioOff, 9, 0},
      {"LED pin 0: none", 1, 3, 0, &TAudioMainForm::SetLEDGpioOn, -1, 0},
      {"LED pin 5 off", 0, 0, 5, &TAudioMainForm::SetLEDGpioOff, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vdev().Reset();
    form_->m_iEQGpio = c.eqGpio;
    form_->m_iEQGpioNumber = c.eqGpioNumber;
    form_->m_iLEDGpioNumber = c.ledGpioNumber;
    ((*form_).*c.operation)();
    const auto modes = vdev().CallsOf("DLLQX_SetGpioModeEx_ById");
    const auto levels = vdev().CallsOf("DLLQX_SetGpioEx_ById");
    if (c.pin < 0) {
      EXPECT_TRUE(modes.empty());
      EXPECT_TRUE(levels.empty());
      continue;
    }
    ASSERT_EQ(1u, modes.size());
    ASSERT_EQ(1u, levels.size());
    EXPECT_EQ(1u, modes[0].args[1]) << "the mode asked for is output";
    const testsupport::GpioPin pin = vdev().Gpio(static_cast<uint8_t>(c.pin));
    EXPECT_EQ(1, pin.mode);
    EXPECT_EQ(c.level, pin.latch);
  }

  // A mode set that fails twice is followed by the level write all the same.
  vdev().Reset();
  form_->m_iEQGpio = 1;
  form_->m_iEQGpioNumber = 4;
  vdev().FailNext("DLLQX_SetGpioModeEx_ById", 2);
  form_->SetEQGpioOn();
  EXPECT_EQ(2u, vdev().CallsOf("DLLQX_SetGpioModeEx_ById").size());
  EXPECT_EQ(1, vdev().Gpio(4).latch);
}

// A call the device refuses twice is written out with its second result,
// Off and On each with their own text; one refusal is only repeated.
TEST_F(GPIOPins, RefusedPinCallsAreWrittenOut) {
  const struct {
    const char* what;
    void (TAudioMainForm::*operation)();
    const char* refused;
    int refusals;
    const wchar_t* line;  // nullptr: none
  } cases[] = {
      {"EQ pin off, mode twice", &TAudioMainForm::SetEQGpioOff, "DLLQX_SetGpioModeEx_ById", 2,
       L"***** fnDLLQX_SetGpioModeEx_ById, ret = 6 *****"},
      {"EQ pin on, mode twice", &TAudioMainForm::SetEQGpioOn, "DLLQX_SetGpioModeEx_ById", 2,
       L"***** fnDLLQX_SetGpioModeEx_ById[2], ret = 6 *****"},
      {"EQ pin off, level twice", &TAudioMainForm::SetEQGpioOff, "DLLQX_SetGpioEx_ById", 2,
       L"***** fnDLLQX_SetGpioEx_ById, ret = 6 *****"},
      {"LED pin on, level twice", &TAudioMainForm::SetLEDGpioOn, "DLLQX_SetGpioEx_ById", 2,
       L"***** fnDLLQX_SetGpioEx_ById[2], ret = 6 *****"},
      {"LED pin off, mode once", &TAudioMainForm::SetLEDGpioOff, "DLLQX_SetGpioModeEx_ById", 1, nullptr},
  };
  form_->m_iEQGpio = 1;
  form_->m_iEQGpioNumber = 4;
  form_->m_iLEDGpioNumber = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_EQ(0, vdev().FailNext(c.refused, c.refusals));
    testsupport::DebugOutputCapture capture;
    ((*form_).*c.operation)();
    std::vector<std::wstring> lines;
    for (const std::wstring& line : capture.Lines()) {
      if (line.find(L"fnDLLQX_SetGpio") != std::wstring::npos) lines.push_back(line);
    }
    EXPECT_EQ(c.line ? std::vector<std::wstring>{c.line} : std::vector<std::wstring>{}, lines);
    EXPECT_EQ(2u, vdev().CallsOf(c.refused).size()) << "tried twice";
  }
}

// The LED worker and the window's thread both drive pins: each mode call is
// followed by the level call of the same pin, never by the other thread's.
// The worker's mode call is held at the device while the window drives its
// pin, so the window's call comes while it is under way on every run.
TEST_F(GPIOPins, ModeAndLevelOfAPinStayTogetherAcrossThreads) {
  form_->m_iEQGpio = 1;
  form_->m_iEQGpioNumber = 9;
  form_->m_iLEDGpioNumber = 2;
  const testsupport::ReleaseHeldAtExit releaseAtExit;
  ASSERT_EQ(0, vdev().HoldNext("DLLQX_SetGpioModeEx_ById"));
  std::thread worker([this] { form_->SetEQGpioOn(); });
  const bool held = vdev().WaitHeld();
  if (held) {
    const testsupport::HeldAct acted = testsupport::ActWhileHeld([this] { form_->SetLEDGpioOff(); });
    EXPECT_FALSE(acted.returnedWhileHeld) << "the window's pin waits for the worker's";
    EXPECT_FALSE(acted.ranOut);
  }
  vdev().ReleaseHeld();
  worker.join();
  ASSERT_TRUE(held) << "the worker's mode call reached the device";
  std::vector<std::pair<std::string, uint32_t>> calls;
  for (const auto& call : vdev().Calls()) {
    if (call.operation == "DLLQX_SetGpioModeEx_ById" || call.operation == "DLLQX_SetGpioEx_ById") {
      calls.emplace_back(call.operation, call.args[0]);
    }
  }
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"DLLQX_SetGpioModeEx_ById", 9}, {"DLLQX_SetGpioEx_ById", 9},
      {"DLLQX_SetGpioModeEx_ById", 2}, {"DLLQX_SetGpioEx_ById", 2}};
  EXPECT_EQ(expected, calls);
}

TEST_F(GPIOPins, LEDGPIOPageTogglesThePinAndPicture) {
  // The window as the user meets it, with the default skin's pictures.
  form_ = testsupport::NewDefaultMainWindow(testsupport::ProgramFolder(), kVid, kPid);
  AudioMainForm = form_.get();
  constexpr int kUpImage = 419, kDownImage = 420;
  form_->m_iLEDGpioNumber = 6;
  const struct {
    int stateAfter;
    int level;
    int picture;
  } clicks[] = {{1, 0, kDownImage}, {0, 1, kUpImage}, {1, 0, kDownImage}};
  ASSERT_FALSE(testsupport::ShowsRecord(*form_, kDownImage, form_->PageLEDGPIOImage));
  for (const auto& click : clicks) {
    testsupport::DebugOutputCapture capture;
    form_->OnLabelLEDGPIOPageMouseDown(form_->LabelPageLEDGPIO, ui::mbLeft, 0, 0, 0);
    form_->OnLabelLEDGPIOPageMouseUp(form_->LabelPageLEDGPIO, ui::mbLeft, 0, 0, 0);
    std::vector<std::wstring> lines;
    for (const std::wstring& line : capture.Lines()) {
      if (line.find(L"OnImageLEDGPIOPage") != std::wstring::npos) lines.push_back(line);
    }
    const std::vector<std::wstring> expected = {
        L"[TAudioMainForm::OnImageLEDGPIOPageMouseDown][1]",
        click.stateAfter == 1 ? L"[TAudioMainForm::OnImageLEDGPIOPageMouseDown][2]"
                              : L"[TAudioMainForm::OnImageLEDGPIOPageMouseDown][3]"};
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(click.stateAfter, form_->m_nLEDGpioState);
    EXPECT_EQ(click.level, vdev().Gpio(6).latch);
    EXPECT_TRUE(testsupport::ShowsRecord(*form_, click.picture, form_->PageLEDGPIOImage));
  }
  // Without an LED pin the page still toggles but drives nothing.
  form_->m_iLEDGpioNumber = 0;
  vdev().ClearCallLog();
  form_->OnImageLEDGPIOPageMouseDown(form_->PageLEDGPIOImage, ui::mbLeft, 0, 0, 0);
  EXPECT_EQ(0, form_->m_nLEDGpioState);
  EXPECT_TRUE(testsupport::ShowsRecord(*form_, kUpImage, form_->PageLEDGPIOImage));
  EXPECT_TRUE(vdev().CallsOf("DLLQX_SetGpioEx_ById").empty());
}

}  // namespace
}  // namespace panel_device_test
