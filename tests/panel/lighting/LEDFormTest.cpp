// The LED test window over the virtual device: each control to its command
// on both transports, the worker sending the newest speed after its settling
// time, and the window shown and closed many times with one worker.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "panel/lighting/ULEDForm.h"
#include "tests/panel/lighting/LEDWindowTestSupport.h"
#include "tests/panel/lighting/LightingFixture.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/TestFiles.h"

namespace lighting_test {
namespace {

// The window's calls: m<led>:<effect>,<speed> mode, c<led>:<index>:RGB palette
// colour, s<led>:<effect>:RGB effect colour, b<led>:<level> brightness, t7
// step; an x after the letter marks the HID-slave call. With a thread, only
// the calls that thread made.
std::string WindowTrace(uint32_t threadId = 0) {
  std::string trace;
  for (const LoggedCall& c : vdev().Calls()) {
    if (threadId != 0 && c.threadId != threadId) continue;
    const std::string& op = c.operation;
    const uint32_t* a = c.args;
    const bool ex = op.rfind("DLLQX_UsbHidSlave_", 0) == 0;
    const std::string x = ex ? "x" : "";
    std::string t;
    if (op == "DLLQX_SetRGB_Mode") t = 'm' + std::to_string(a[1]) + ":" + std::to_string(a[2]) + "," + std::to_string(a[3]);
    else if (op == "DLLQX_UsbHidSlave_SetRGB_Mode_Ex")
      t = "mx" + std::to_string(a[0]) + ":" + std::to_string(a[1]) + "," + std::to_string(a[2]);
    else if (op == "DLLQX_SetRGB_Color" || op == "DLLQX_UsbHidSlave_SetRGB_Color_Ex")
      t = "c" + x + std::to_string(ex ? a[0] : a[3]) + ":" + std::to_string(a[1]) + ":" + Rgb(a[2]);
    else if (op == "DLLQX_SetRGB_SingleColor" || op == "DLLQX_UsbHidSlave_SetRGB_SingleColor_Ex")
      t = "s" + x + std::to_string(ex ? a[0] : a[3]) + ":" + std::to_string(a[1]) + ":" + Rgb(a[2]);
    else if (op == "DLLQX_SetRGB_Brightness") t = 'b' + std::to_string(a[1]) + ":" + std::to_string(a[2]);
    else if (op == "DLLQX_UsbHidSlave_SetRGB_Brightness_Ex") t = "bx" + std::to_string(a[0]) + ":" + std::to_string(a[1]);
    else if (op == "DLLQX_SetRGB_Step" || op == "DLLQX_UsbHidSlave_SetRGB_Step_Ex") t = "t" + x + std::to_string(ex ? a[0] : a[1]);
    else if (op.find("SetRGB") != std::string::npos) t = "?" + op;
    if (t.empty()) continue;
    if (!trace.empty()) trace += ' ';
    trace += t;
  }
  return trace;
}

class LEDFormTest : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ui::SetDialogHook([this](ui::TCommonDialog& dialog) {
      auto* colour = dynamic_cast<ui::TColorDialog*>(&dialog);
      if (colour == nullptr || !pick) return false;
      colour->SetColor(*pick);
      return true;
    });
    ui::SetShowModalHook([](ui::TForm&) { return ui::mrOk; });
    form = std::make_unique<TLEDForm>(nullptr);
    form->ShowModal();  // the showing's own step command
    vdev().ClearCallLog();
  }
  void TearDown() override {
    form.reset();
    ui::SetDialogHook(nullptr);
    ui::SetShowModalHook(nullptr);
    VirtualDeviceTest::TearDown();
  }

 public:
  void Down(ui::TControl* control, void (TLEDForm::*handler)(ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int)) {
    (form.get()->*handler)(control, ui::mbLeft, {}, 0, 0);
  }
  // Waits until the window's worker has sent what it was woken for.
  void WaitForTheWorker() {
    EXPECT_TRUE(WaitUntil([this] { return !form->m_Worker.Busy(); })) << "the window's worker is idle";
  }
  std::unique_ptr<TLEDForm> form;
  std::optional<ui::TColor> pick;
};

TEST_F(LEDFormTest, ControlsToTheirCommands) {
  struct Case {
    const char* what;
    bool master;
    int led;  // 0 all, 1, 2
    std::function<void(LEDFormTest&)> act;
    std::string trace;
  } const cases[] = {
      {"LED off, master: speed 1", true, 0, [](LEDFormTest& t) { t.Down(t.form->RadioButtonOff, &TLEDForm::RadioButtonOffMouseDown); }, "m0:1,1"},
      {"LED off, slave: speed 0", false, 0, [](LEDFormTest& t) { t.Down(t.form->RadioButtonOff, &TLEDForm::RadioButtonOffMouseDown); }, "mx0:1,0"},
      {"palette colour to LED 1 when all LEDs are chosen", true, 0,
       [](LEDFormTest& t) {
         t.pick = 0x332211;
         t.Down(t.form->Shape3, &TLEDForm::ShapeMouseDown);
         t.form->ButtonSetColorClick(nullptr);
       },
       "c1:3:112233"},
      {"palette colour to LED 2, slave", false, 2,
       [](LEDFormTest& t) {
         t.pick = 0x0000FF;
         t.form->ButtonSetColorClick(nullptr);
       },
       "cx2:1:FF0000"},
      {"palette colour cancelled", true, 0, [](LEDFormTest& t) { t.form->ButtonSetColorClick(nullptr); }, ""},
      {"brightness with all LEDs", true, 0, [](LEDFormTest& t) { t.form->TrackBarBrightness->SetPosition(4); }, "b0:4"},
      {"brightness, slave, LED 1", false, 1, [](LEDFormTest& t) { t.form->TrackBarBrightness->SetPosition(5); }, "bx1:5"},
      {"blinking after LED off: then mode 1, speed 0", true, 0,
       [](LEDFormTest& t) {
         t.form->TrackBarBlinking->SetPosition(77);
         t.Down(t.form->RadioButtonBlinking, &TLEDForm::RadioButtonMouseDown);
       },
       "m0:3,77 m0:1,0"},
      {"blinking after breathe: only blinking", true, 0,
       [](LEDFormTest& t) {
         t.form->m_nSelectedEffect = 4;
         t.form->TrackBarBlinking->SetPosition(78);
         t.Down(t.form->RadioButtonBlinking, &TLEDForm::RadioButtonMouseDown);
       },
       "m0:3,78"},
      {"single colour after LED off", false, 0,
       [](LEDFormTest& t) { t.Down(t.form->RadioButtonOn, &TLEDForm::RadioButtonOnMouseDown); }, "mx0:2,0 mx0:1,0"},
      {"breathe colour to LED 1", true, 0,
       [](LEDFormTest& t) {
         t.pick = 0x00FF00;
         t.Down(t.form->ShapeBreatheColor, &TLEDForm::SingleColorShapeMouseDown);
       },
       "s1:4:00FF00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->RadioButtonMaster->SetChecked(c.master);
    form->RadioButtonSlave->SetChecked(!c.master);
    form->m_nLEDSelect = c.led;
    form->m_nSelectedEffect = 1;
    form->m_nSelectedShape = 1;
    pick.reset();
    vdev().ClearCallLog();
    c.act(*this);
    EXPECT_EQ(c.trace, WindowTrace(GetCurrentThreadId())) << "what the control sent itself";
    WaitForTheWorker();
  }
}

// Each radio button's caption fits beside its check mark in the window's
// font: none is cut short on the screen; the bars beside them line up.
TEST_F(LEDFormTest, RadioCaptionsFitTheirButtons) {
  ui::TRadioButton* const radios[] = {form->RadioButtonOff,     form->RadioButtonOn,           form->RadioButtonBlinking,
                                      form->RadioButtonBreathe, form->RadioButtonRainbow,      form->RadioButtonMultiBreathe,
                                      form->RadioButtonSingleRandom, form->RadioButtonLED1,    form->RadioButtonLED2,
                                      form->RadioButtonAllLED,  form->RadioButtonMaster,       form->RadioButtonSlave};
  const int mark = GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE) * 2;
  for (ui::TRadioButton* radio : radios) {
    const HWND window = radio->Handle();
    HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    const std::wstring caption = radio->Caption();
    SIZE text = {};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    EXPECT_LE(mark + text.cx, radio->Width()) << testing::PrintToString(caption);
  }
  // The five speed bars and the brightness bar stand in one column on the
  // screen, clear of every effect caption.
  const auto screenLeft = [](ui::TTrackBar* bar) {
    RECT r = {};
    GetWindowRect(bar->Handle(), &r);
    return r.left;
  };
  const struct {
    ui::TRadioButton* radio;
    ui::TTrackBar* bar;
  } speedBars[] = {{form->RadioButtonBlinking, form->TrackBarBlinking},
                   {form->RadioButtonBreathe, form->TrackBarBreathe},
                   {form->RadioButtonRainbow, form->TrackBarRainbow},
                   {form->RadioButtonMultiBreathe, form->TrackBarMultiBreathe},
                   {form->RadioButtonSingleRandom, form->TrackBarSingleRandom}};
  const LONG column = screenLeft(form->TrackBarBrightness);
  for (const auto& s : speedBars) {
    EXPECT_EQ(column, screenLeft(s.bar)) << testing::PrintToString(s.radio->Caption());
    EXPECT_LE(s.radio->Left() + s.radio->Width(), s.bar->Left()) << testing::PrintToString(s.radio->Caption());
  }
}

TEST_F(LEDFormTest, ShowsCentredOnTheScreen) {
  form->Show();
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT window = {};
  GetWindowRect(form->Handle(), &window);
  EXPECT_LE(std::abs((window.left + window.right) - (screen.left + screen.right)), 2);
  EXPECT_LE(std::abs((window.top + window.bottom) - (screen.top + screen.bottom)), 2);
  form->Hide();
}

// A failed write-back of the bracket is reported with the window's own line.
TEST_F(LEDFormTest, BracketWriteFailureLine) {
  ASSERT_EQ(0, vdev().FailNext("DLLQX_Write_Register_ById", 1));
  testsupport::DebugOutputCapture capture;
  form->SetHIDRegFunctionBIT(0);
  const std::vector<std::wstring> lines = capture.Lines();
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   L"[TLEDForm::SetHIDRegFunctionBIT] fnDLLQX_Write_Register fail 0x100, bSet = 0"));
}

TEST_F(LEDFormTest, WorkerSendsTheNewestSpeedOfTheSelectedEffect) {
  form->RadioButtonMaster->SetChecked(true);
  form->m_nSelectedEffect = 3;
  // The breathe bar while blinking is selected: nothing.
  form->TrackBarBreathe->SetPosition(40);
  EXPECT_FALSE(form->m_Worker.Busy()) << "not even a wake";
  EXPECT_EQ("", WindowTrace());
  // Three moves within the settling time: one pass with the last speed.
  const uint32_t first = NowMs();
  form->TrackBarBlinking->SetPosition(10);
  form->TrackBarBlinking->SetPosition(20);
  form->TrackBarBlinking->SetPosition(30);
  const uint32_t last = NowMs();
  WaitForTheWorker();
  const std::string trace = WindowTrace();
  EXPECT_NE(std::string::npos, trace.find("m0:3,30")) << trace;
  if (last - first < 500) {  // three moves in a row fall within one settling time
    EXPECT_EQ(0u, trace.find("m0:3,30")) << trace;
    EXPECT_EQ(std::string::npos, trace.find(",10")) << trace;
  }
  // A cancelled breathe colour still selects breathe for the worker, sends nothing.
  vdev().ClearCallLog();
  form->SingleColorShapeMouseDown(form->ShapeBreatheColor, ui::mbLeft, {}, 0, 0);
  EXPECT_EQ(4, form->m_nSelectedEffect);
  EXPECT_EQ("", WindowTrace());
  form->TrackBarBreathe->SetPosition(41);
  WaitForTheWorker();
  EXPECT_EQ("m0:4,41", WindowTrace());
}

TEST_F(LEDFormTest, ShownAHundredTimesWithOneWorker) {
  ASSERT_NO_FATAL_FAILURE(ExpectOneWorkerOverAHundredShowings(*form));
  // The window's worker still answers, and ends with the window.
  form->RadioButtonMaster->SetChecked(true);
  form->m_nSelectedEffect = 5;
  form->TrackBarRainbow->SetPosition(9);
  WaitForTheWorker();
  vdev().ClearCallLog();
  form->TrackBarRainbow->SetPosition(12);
  WaitForTheWorker();
  EXPECT_EQ("m0:5,12", WindowTrace());
  ExpectWorkerEndsWithTheWindow(form);
}

// The window as the screen shows it: its buttons, lists and radio buttons drawn.
TEST_F(LEDFormTest, Screenshot) {
  form->Show();
  std::vector<std::string> blank;
  const ui::TFormImage image = testsupport::CaptureClientFromScreen(form->Handle(), &blank);
  EXPECT_TRUE(blank.empty()) << "not drawn: " << testing::PrintToString(blank);
  const std::wstring folder = testsupport::ProgramFolder() + L"..\\screenshots";
  CreateDirectoryW(folder.c_str(), nullptr);
  EXPECT_TRUE(image.SaveToPng(folder + L"\\led-page-mode-2-led-test-window.png"));
  form->Hide();
}

}  // namespace
}  // namespace lighting_test
