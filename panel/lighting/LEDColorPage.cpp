// The LED colour page of the main window (LED page mode 1): five choices (LED
// off, single colour, breathe, rainbow, pulsating), their colours and three
// speed knobs, sent to the LED controller through the SDK's RGB calls. The
// LED button opens the page, the LED test window or the ring-LED window by
// the page mode.
#include <windows.h>
#include <process.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include "config/IniDocument.h"
#include "panel/lighting/LEDProtocol.h"
#include "panel/lighting/ULEDForm.h"
#include "panel/lighting/URingLEDForm.h"
#include "panel/main/USBAudioMain.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"

namespace {

// Picture records: Down = Up + 1 for the checks; the knobs' Down records.
constexpr int kPulsatingCheckUp = 187, kBreatheCheckUp = 189, kRainbowCheckUp = 191;
constexpr int kSingleCheckUp = 205, kLEDOffCheckUp = 207;
// A knob's Down record lies three above its Up record (196 and 199), not one as with the checks,
// so both are listed.
constexpr int kPulsatingKnobUp = 196, kBreatheKnobUp = 197, kRainbowKnobUp = 198;
constexpr int kPulsatingKnobDown = 199, kBreatheKnobDown = 200, kRainbowKnobDown = 201;

constexpr ui::TColor kHighlightPen = 0xF0CAA6;

// The fixed colours of the rainbow choice (0x00BBGGRR).
constexpr ui::TColor kRainbowColours[7] = {0xF7F009, 0x09F7A9, 0xF50AF5, 0x09F7A9,
                                           0xF7F009, 0xF50AF5, 0x09F7A9};

// The red is in the low byte of a colour: 0xF7F009 splits into red 0x09, green 0xF0 and blue 0xF7.
uint8_t Red(ui::TColor c) { return static_cast<uint8_t>(c & 0xFF); }
uint8_t Green(ui::TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
uint8_t Blue(ui::TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// A speed goes out as one byte. Without the clamp a stored 300 would be cut to 44, and 256 to 0.
int ClampSpeed(int speed) { return std::clamp(speed, 1, 255); }

// offset * 100 / travel, 1-100; a track not wider than its knob gives 1.
int TravelPercent(int offset, int travel) {
  if (travel <= 0) return 1;
  // Widened before the multiplication so that a large offset cannot overflow. An offset of 45 on a
  // travel of 180 gives 4500 / 180 = 25.
  const int percent = static_cast<int>(static_cast<long long>(offset) * 100 / travel);
  return std::clamp(percent, 1, 100);
}

// Handlers of the form can run inside this call, so members that a caller has read before it may
// have changed when it returns.
void ProcessMessages() {
  if (ui::Application != nullptr) ui::Application->ProcessMessages();
}

}  // namespace

// Wakes the LED worker for one pass. StartMultiColorLED creates it and StopMultiColorLED closes
// it; it is null while there is no worker, so it is tested before it is set.
HANDLE g_hLEDEvent = nullptr;

// ---------------------------------------------------------------- RGB calls

int TAudioMainForm::SendLEDModeCall(int mode, int speed) {
  // Both values are cut to a byte, so callers bring the speed into range first. m_bLEDById picks
  // the call that takes the controller's address or the one that takes none; a result of 0 is
  // success with both.
  const auto m = static_cast<uint8_t>(mode), s = static_cast<uint8_t>(speed);
  int result = 0;
  if (m_bLEDById == 1)
    result = ledproto::CallSdk(fnDLLQX_SetRGB_Mode_ById, m_byLEDMicroAddress, uint8_t{0}, m, s, m_nLEDTimeout,
                               uint8_t{0});
  else
    result = ledproto::CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Mode_Ex, uint8_t{0}, m, s, m_nLEDTimeout);
  // The mode's speed register now holds this page's speed, not one the
  // ring-LED controller's worker left there.
  if (result == 0) m_RingLED.SpeedRegisterRewritten(mode);
  return result;
}

// Sends the colour of one of the seven slots. Slots count from 1 while the colour arrays count
// from 0, so slot 3 takes element 2. The call opens no bracket and does not repeat itself; that is
// up to the caller.
int TAudioMainForm::SendLEDColorCall(int index, ui::TColor colour) {
  const auto i = static_cast<uint8_t>(index);
  if (m_bLEDById == 1)
    return ledproto::CallSdk(fnDLLQX_SetRGB_Color_ById, m_byLEDMicroAddress, uint8_t{1}, i, Red(colour),
                             Green(colour), Blue(colour), m_nLEDTimeout, uint8_t{0});
  return ledproto::CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Color_Ex, uint8_t{1}, i, Red(colour), Green(colour),
                           Blue(colour), m_nLEDTimeout);
}

// Sends the colour that belongs to an effect itself: 2 for single colour, 4 for breathe. Rainbow
// and pulsating use the seven slots of SendLEDColorCall instead.
int TAudioMainForm::SendLEDEffectColorCall(int effect, ui::TColor colour) {
  const auto e = static_cast<uint8_t>(effect);
  if (m_bLEDById == 1)
    return ledproto::CallSdk(fnDLLQX_SetRGB_SingleColor_ById, m_byLEDMicroAddress, uint8_t{1}, e, Red(colour),
                             Green(colour), Blue(colour), m_nLEDTimeout, uint8_t{0});
  return ledproto::CallSdk(fnDLLQX_UsbHidSlave_SetRGB_SingleColor_Ex, uint8_t{1}, e, Red(colour), Green(colour),
                           Blue(colour), m_nLEDTimeout);
}

namespace {
// A call, and once more 10 ms after a failure.
template <typename Call>
void WithOneRepeat(Call call) {
  // The second result is not looked at: the caller carries on and closes its bracket whether or
  // not the command got through.
  if (call() != 0) {
    Sleep(10);
    call();
  }
}
}  // namespace

// The frame for one LED command: ClearRegister100Bit0(1) opens the bracket,
// ClearRegister100Bit0(0) closes it and the commit follows. The closing steps do not depend on the
// result of the call, so a failed command does not leave the bracket open.
void TAudioMainForm::SendLEDCommand(const std::function<int()>& call) {
  ClearRegister100Bit0(1);
  WithOneRepeat(call);
  ClearRegister100Bit0(0);
  SendHIDCommit();
}

void TAudioMainForm::SendColorModeCommand(int mode, int speed) {
  SendLEDCommand([this, mode, speed] { return SendLEDModeCall(mode, speed); });
}

// Rainbow and pulsating: the seven colours and the mode in one bracket.
void TAudioMainForm::SendColorEffectWithColours(int mode, int speed, const ui::TColor* colours) {
  ClearRegister100Bit0(1);
  for (int i = 1; i <= 7; ++i) {
    // By address, each colour is followed by a rest of 8 ms, at least 56 ms for the seven. The
    // other call rests only before it repeats a colour that failed.
    if (m_bLEDById == 1) {
      WithOneRepeat([&] { return SendLEDColorCall(i, colours[i - 1]); });
      Sleep(8);
    } else if (SendLEDColorCall(i, colours[i - 1]) != 0) {
      Sleep(8);
      SendLEDColorCall(i, colours[i - 1]);
    }
  }
  // The mode follows the colours, so the effect is selected when its seven slots have already been
  // sent.
  WithOneRepeat([&] { return SendLEDModeCall(mode, ClampSpeed(speed)); });
  ClearRegister100Bit0(0);
  SendHIDCommit();
  Sleep(10);
}

// ---------------------------------------------------------------- senders

void TAudioMainForm::SendColorSingle() {
  // ShowLEDColorMode calls the three senders in a row; this test, like those in the other two,
  // makes the call do nothing unless its own choice is set.
  if (m_bLEDSingleColor != 1) return;
  // m_nLEDEffect holds the controller's mode number: 1 off, 2 single colour, 4 breathe, 5 rainbow,
  // 6 pulsating. It is not m_iLEDEffectMode, which numbers the page's three effects from 1 to 3.
  m_nLEDEffect = 2;
  SendColorModeCommand(2, 0);
  Sleep(10);
  SendLEDCommand([this] { return SendLEDEffectColorCall(2, m_clrLEDSingle); });
}

void TAudioMainForm::SendColorBreathe() {
  if (m_iLEDEffectMode != 1) return;
  m_nLEDEffect = 4;
  SendColorModeCommand(4, ClampSpeed(m_iLEDBreatheSpeed));
  // The mode and the colour go out in two brackets, each with its own commit, 10 ms apart.
  Sleep(10);
  SendLEDCommand([this] { return SendLEDEffectColorCall(4, m_clrLEDBreathe); });
}

void TAudioMainForm::SendColorRainbowPulsating() {
  // Sends the mode and speed but no colours. The seven slots are filled by
  // SendColorEffectWithColours, which the rainbow and pulsating click handlers call after
  // ShowLEDColorMode.
  if (m_iLEDEffectMode == 2) {
    m_nLEDEffect = 5;
    SendColorModeCommand(5, ClampSpeed(m_iLEDRainbowSpeed));
  } else if (m_iLEDEffectMode == 3) {
    m_nLEDEffect = 6;
    SendColorModeCommand(6, ClampSpeed(m_iLEDMultiBreatheSpeed));
  }
}

void TAudioMainForm::SendColorLEDOff() {
  m_nLEDEffect = 1;
  // Off carries speed 1 when sent by address and 0 otherwise. ShowLEDColorMode and
  // ColorLEDOffCheckImageClick send it with the same values, so a change here belongs there too.
  SendColorModeCommand(1, m_bLEDById == 1 ? 1 : 0);
  Sleep(10);
}

// ---------------------------------------------------------------- pictures

TAudioMainForm::ColorSlider TAudioMainForm::ColorSliderOf(int effect) {
  // The result points into the form: writing through its speed, percent or position changes the
  // member of that effect. The two images can be null, which callers test before use. Numbers
  // other than 1 and 2 give the pulsating knob.
  switch (effect) {
    case 1:
      return {ColorBreatheBarImage, ColorBreatheSliderImage, &m_iLEDBreatheSpeed, &m_nLEDBreathePercent,
              &m_nLEDBreatheSliderPos};
    case 2:
      return {ColorRainbowBarImage, ColorRainbowSliderImage, &m_iLEDRainbowSpeed, &m_nLEDRainbowPercent,
              &m_nLEDRainbowSliderPos};
    default:
      return {ColorPulsatingBarImage, ColorPulsatingSliderImage, &m_iLEDMultiBreatheSpeed,
              &m_nLEDMultiBreathePercent, &m_nLEDMultiBreatheSliderPos};
  }
}

// The check and knob pictures of the three effects for an effect mode (1
// breathe, 2 rainbow, 3 pulsating; any other value: all Up).
void TAudioMainForm::ShowColorEffectPictures(int effectMode) {
  struct Row {
    int mode, checkUp, knobUp, knobDown;
    ui::TImage* check;
    ui::TImage* knob;
  } const rows[] = {
      {1, kBreatheCheckUp, kBreatheKnobUp, kBreatheKnobDown, ColorBreatheCheckImage, ColorBreatheSliderImage},
      {2, kRainbowCheckUp, kRainbowKnobUp, kRainbowKnobDown, ColorRainbowCheckImage, ColorRainbowSliderImage},
      {3, kPulsatingCheckUp, kPulsatingKnobUp, kPulsatingKnobDown, ColorPulsatingCheckImage,
       ColorPulsatingSliderImage},
  };
  // For mode 1 the breathe row shows records 190 and 200, while rainbow gets 191 and 198 and
  // pulsating 187 and 196.
  for (const Row& row : rows) {
    const bool chosen = row.mode == effectMode;
    ApplySkinImage(m_ImageRecords[row.checkUp + (chosen ? 1 : 0)], row.check);
    ApplySkinImage(m_ImageRecords[chosen ? row.knobDown : row.knobUp], row.knob);
  }
}

// Brings the pictures and the controller in line with m_bLEDOff, m_iLEDEffectMode and
// m_bLEDSingleColor, which the click handlers set beforehand. Off beats an effect, and an effect
// beats single colour; the losing members are cleared on the way, so the order of the steps
// decides the outcome.
void TAudioMainForm::ShowLEDColorMode() {
  // Only the colour page and the LED test window's mode send the choice; the
  // ring-LED window, the LED effect page and unknown modes have none.
  if (m_iLEDPageMode != 1 && m_iLEDPageMode != 2) return;
  OutputDebugStringW(L"[TAudioMainForm::ShowLEDColorMode]\n");

  if (m_bLEDOff == 1) {
    ApplySkinImage(m_ImageRecords[kLEDOffCheckUp + 1], ColorLEDOffCheckImage);
    m_nLEDEffect = 1;
    WithOneRepeat([this] { return SendLEDModeCall(1, m_bLEDById == 1 ? 1 : 0); });
    // With both members cleared, the effect pictures below turn Up and the three senders at the
    // end find nothing to send.
    m_iLEDEffectMode = 0;
    m_bLEDSingleColor = 0;
  } else {
    ApplySkinImage(m_ImageRecords[kLEDOffCheckUp], ColorLEDOffCheckImage);
  }
  // Gives the window a chance to paint the new picture before the sends and pauses below hold up
  // its thread.
  ProcessMessages();

  ShowColorEffectPictures(m_iLEDEffectMode);
  // The mode can come straight from the profile, where LoadLEDSettings does not limit it, so the
  // range is tested before it indexes the table. Mode 2, for example, becomes controller mode 5.
  if (m_iLEDEffectMode >= 1 && m_iLEDEffectMode <= 3) {
    static constexpr int kEffectOfMode[4] = {0, 4, 5, 6};
    m_nLEDEffect = kEffectOfMode[m_iLEDEffectMode];
    m_bLEDSingleColor = 0;
  }

  // A saved knob position off its track is shown within it.
  for (int effect = 1; effect <= 3; ++effect) {
    const ColorSlider s = ColorSliderOf(effect);
    if (s.track == nullptr || s.knob == nullptr) continue;
    const int low = s.track->Left();
    // The 3 matches the shift that ColorSliderMove gives a knob off the left stop. A track at 100,
    // 200 wide, with a knob 20 wide allows 100 to 283. The max keeps the upper bound from falling
    // below the lower one, which std::clamp does not allow.
    const int high = std::max(low, s.track->Left() + s.track->Width() - s.knob->Width() + 3);
    s.knob->SetLeft(std::clamp(*s.position, low, high));
  }

  // Drawn this late because the off and effect steps above may have cleared m_bLEDSingleColor.
  ApplySkinImage(m_ImageRecords[kSingleCheckUp + (m_bLEDSingleColor == 1 ? 1 : 0)], ColorSingleCheckImage);

  ProcessMessages();
  Sleep(10);
  // Off has cleared both members and an effect has cleared single colour, so at most one choice is
  // left for these three to send.
  SendColorSingle();
  SendColorBreathe();
  SendColorRainbowPulsating();
  ProcessMessages();
}

// ---------------------------------------------------------------- start and worker

bool TAudioMainForm::ClaimInitMultiColorLED() {
  // The window's thread and the worker both want to send the start-up colours. Testing and
  // clearing the flag under one lock lets the first to ask do it, and the other gets false.
  std::lock_guard<std::mutex> lock(m_LEDInitLock);
  if (m_bInitMultiColorLED != 1) return false;
  m_bInitMultiColorLED = 0;
  return true;
}

void TAudioMainForm::StartMultiColorLED() {
  // Once per window: a second call (a re-entered arrival among them) starts
  // no second worker.
  if (m_iLEDPageMode != 1 || m_bInitMultiColorLED != 1 || m_hLEDThread != nullptr) return;
  OutputDebugStringW(L"[TAudioMainForm::StartMultiColorLED]\n");

  // Auto-reset, so each wake-up uses up the signal. It must exist before the thread starts,
  // because the worker copies the handle as its first step.
  g_hLEDEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (g_hLEDEvent == nullptr) return;
  // Cleared before the thread starts; a stop flag left set would end the new worker at its first
  // wake-up.
  m_bLEDThreadStop = false;
  m_hLEDThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &MultiColorLEDThread, this, 0, nullptr));
  if (m_hLEDThread == nullptr) {
    // Back to null, so that the tests elsewhere see that there is no worker to wake.
    CloseHandle(g_hLEDEvent);
    g_hLEDEvent = nullptr;
    return;
  }

  // During the start-up the pauses below are when its library load runs.
  StartCommonControlsLoad();
  // Sent before the event below is set, while the worker is still waiting for its first pass.
  SendLEDCommand([this] {
    if (m_bLEDById == 1)
      return ledproto::CallSdk(fnDLLQX_SetRGB_Step_ById, m_byLEDMicroAddress, uint8_t{7}, m_nLEDTimeout, uint8_t{0});
    return ledproto::CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Step_Ex, uint8_t{7}, m_nLEDTimeout);
  });

  Sleep(20);
  SetEvent(g_hLEDEvent);
  Sleep(10);
  ProcessMessages();

  // The worker pauses 100 ms after it wakes, so this thread usually gets here first. If it does
  // not, ClaimInitMultiColorLED returns false and the colours are not sent twice.
  if (m_bInitMultiColorLED == 1) {
    // Turns the knob positions into speeds, which the worker's mode commands then carry.
    ReadColorSliderSpeeds();
    if (ClaimInitMultiColorLED()) {
      ClearRegister100Bit0(1);
      // Seven rounds with 30 ms of pauses each keep the window's thread here for at least 210 ms.
      for (int i = 1; i <= 7; ++i) {
        Sleep(20);
        WithOneRepeat([&] { return SendLEDColorCall(i, m_clrLEDColor[i - 1]); });
        Sleep(10);
      }
      ClearRegister100Bit0(0);
      SendHIDCommit();
    }
  }
}

void TAudioMainForm::StopMultiColorLED() {
  if (m_hLEDThread != nullptr) {
    // The flag is set before the event, so the worker finds it when it wakes. A pass already
    // running is finished first, and the wait lasts until the thread has ended.
    m_bLEDThreadStop = true;
    if (g_hLEDEvent != nullptr) SetEvent(g_hLEDEvent);
    WaitForSingleObject(m_hLEDThread, INFINITE);
    CloseHandle(m_hLEDThread);
    m_hLEDThread = nullptr;
  }
  // Closed after the thread has ended, since the worker waits on its own copy of this handle. Both
  // handles are set to null, so a second call does nothing.
  if (g_hLEDEvent != nullptr) {
    CloseHandle(g_hLEDEvent);
    g_hLEDEvent = nullptr;
  }
}

// The worker's thread. Each wake-up runs one pass: the start-up colours if nobody has sent them
// yet, the equalizer pin, then the mode and current speed of the chosen effect. It works on the
// form directly, so StopMultiColorLED has to run before the form goes away.
unsigned __stdcall TAudioMainForm::MultiColorLEDThread(void* argument) {
  auto* form = static_cast<TAudioMainForm*>(argument);
  const HANDLE wake = g_hLEDEvent;  // the worker keeps the event it was started with
  for (;;) {
    WaitForSingleObject(wake, INFINITE);
    if (form->m_bLEDThreadStop) break;
    // Signals that arrive during this pause merge into one further pass, as the event holds a
    // single signal. The second test of the flag spares a stop that comes meanwhile from waiting
    // for a whole pass.
    Sleep(100);
    if (form->m_bLEDThreadStop) break;

    form->ClearRegister100Bit0(1);
    // True for one pass at most after a start; the other passes open the bracket and go straight
    // on to closing it.
    if (form->ClaimInitMultiColorLED()) {
      for (int i = 1; i <= 7; ++i) {
        Sleep(10);
        WithOneRepeat([&] { return form->SendLEDColorCall(i, form->m_clrLEDColor[i - 1]); });
        Sleep(10);
      }
    }
    // A burst ends with the bracket closed and the equalizer pin driven. The
    // pin follows the equalizer's state: read afresh each time, so a switch
    // by the window during the pass is followed, and read, the bracket
    // closed and the pin driven as one step against the window's own
    // changes of the pin, which would otherwise fall between the reading
    // and the driving and be undone by it.
    const auto closeAndDriveEQPin = [form] {
      std::lock_guard<std::recursive_mutex> lock(form->m_EQGpioLock);
      int on = 0;
      form->GetEQEnable(&on);
      form->ClearRegister100Bit0(0);
      if (on == 0) form->SetEQGpioOff();
      else form->SetEQGpioOn();
    };
    closeAndDriveEQPin();
    form->SendHIDCommit();

    // One reading of the effect for the whole pass: the window may choose
    // another effect meanwhile, and a bracket opened for one effect is
    // closed all the same. Off and single colour end the pass here.
    const int effect = std::atomic_ref<int>(form->m_nLEDEffect).load();
    if (effect == 4) {
      form->ClearRegister100Bit0(1);
      WithOneRepeat([form] { return form->SendLEDModeCall(4, ClampSpeed(form->m_iLEDBreatheSpeed)); });
      closeAndDriveEQPin();
      form->SendHIDCommit();
    } else if (effect == 5) {
      form->ClearRegister100Bit0(1);
      WithOneRepeat([form] { return form->SendLEDModeCall(5, ClampSpeed(form->m_iLEDRainbowSpeed)); });
      form->ClearRegister100Bit0(0);
      form->SendHIDCommit();
    } else if (effect == 6) {
      form->ClearRegister100Bit0(1);
      WithOneRepeat([form] { return form->SendLEDModeCall(6, ClampSpeed(form->m_iLEDMultiBreatheSpeed)); });
    }
    // Effect 6 depends on this step, as its branch above leaves the bracket open. Effects 4 and 5
    // have closed theirs already and send the close and the commit a second time.
    if (effect > 2) {
      form->ClearRegister100Bit0(0);
      form->SendHIDCommit();
    }
    // Counts finished passes; one cut short by the stop flag does not count.
    ++form->m_nLEDWorkerPasses;
  }
  return 0;
}

// ---------------------------------------------------------------- knobs

void TAudioMainForm::ReadColorSliderSpeeds() {
  ProcessMessages();
  for (int effect = 1; effect <= 3; ++effect) {
    const ColorSlider s = ColorSliderOf(effect);
    if (s.track == nullptr || s.knob == nullptr) continue;
    // With a track 200 wide and a knob 20 wide the travel is 180. A knob 45 pixels in stands at 25
    // percent, which gives 25 * 255 / 100 = 63, or 255 - 63 = 192 when m_iFastSpeedRightSide is 1.
    const int trackLeft = s.track->Left(), travel = s.track->Width() - s.knob->Width();
    const int left = s.knob->Left();
    const bool fastRight = m_iFastSpeedRightSide == 1;
    int speed;
    // The two ends get their exact values, and the stored percent is left as it was.
    if (left == trackLeft) {
      speed = fastRight ? 255 : 1;
    } else if (left == trackLeft + travel) {
      speed = fastRight ? 1 : 255;
    } else {
      *s.percent = TravelPercent(left - trackLeft, travel);
      speed = *s.percent * 255 / 100;
      if (fastRight) speed = 255 - speed;
      // A knob dragged to the right stop sits 3 pixels past the travel, so it misses the test for
      // the end above. Its percent is clamped to 100, which gives 255, mirrored 0, and is raised
      // to 1 here.
      if (speed == 0) speed = 1;
    }
    *s.speed = ClampSpeed(speed);
  }
}

void TAudioMainForm::ColorSliderDown(int effect, ui::TMouseButton button) {
  if (button != ui::mbLeft) return;
  const ColorSlider s = ColorSliderOf(effect);
  if (s.track == nullptr || s.knob == nullptr) return;
  // The measures are taken once at the press and kept under the effect number, 1 to 3, so the
  // whole drag is reckoned against the same track.
  m_nColorTrackLeft[effect] = s.track->Left();
  m_nColorTrackWidth[effect] = s.track->Width();
  m_nColorKnobWidth[effect] = s.knob->Width();
  GetCursorPos(&m_ptDragStart);
  ui::TWinControl* parent = s.knob->Parent();
  if (parent == nullptr) return;
  // The drag itself works with differences between screen positions. ControlAtPos needs a point
  // within the parent, so a copy is converted and m_ptDragStart stays in screen coordinates.
  POINT p = m_ptDragStart;
  if (parent->HandleAllocated()) ::ScreenToClient(parent->Handle(), &p);
  m_pDragControl = parent->ControlAtPos(p, true, false);
  // Finding no control under the cursor means no drag: m_bDragging stays as it was, and the moves
  // do nothing without it.
  if (m_pDragControl != nullptr) {
    m_nDragTop = s.knob->Top();
    m_nDragLeft = s.knob->Left();
    m_bDragging = 1;
  }
}

void TAudioMainForm::ColorSliderMove(int effect) {
  // Moves also arrive with no button held, so they count only after ColorSliderDown has started a
  // drag.
  if (m_bDragging != 1 || m_pDragControl == nullptr) return;
  const ColorSlider s = ColorSliderOf(effect);
  if (s.knob == nullptr) return;
  POINT cursor;
  GetCursorPos(&cursor);
  const int trackLeft = m_nColorTrackLeft[effect];
  // On a track at 100 with a travel of 180, a knob pressed at 100 and dragged 90 pixels gives x =
  // 190. The knob is put at 193, the percent is 90 * 100 / 180 = 50 and the speed 127, or 128 when
  // mirrored.
  const int travel = m_nColorTrackWidth[effect] - m_nColorKnobWidth[effect];
  const int x = std::clamp(static_cast<int>(cursor.x - m_ptDragStart.x) + m_nDragLeft, trackLeft,
                           trackLeft + std::max(travel, 0));
  // The shift of 3 pixels is for the picture; the percent below is worked out from x without it.
  s.knob->SetLeft(x == trackLeft ? x : x + 3);
  *s.position = s.knob->Left();
  *s.percent = TravelPercent(std::abs(x - trackLeft), travel);
  const int speed = std::clamp(*s.percent * 255 / 100, 1, 255);
  *s.speed = m_iFastSpeedRightSide == 1 ? std::max(255 - speed, 1) : speed;
}

void TAudioMainForm::ColorSliderUp(int effect, ui::TMouseButton button) {
  // A knob of an effect that is not chosen just keeps its new speed. For the chosen one the worker
  // is woken, and the effect's click handler is run as if its check had been pressed, so the new
  // speed is sent at once. The handlers ignore the sender, so null will do.
  if (m_iLEDEffectMode == effect) {
    if (g_hLEDEvent != nullptr) SetEvent(g_hLEDEvent);
    Sleep(10);
    if (effect == 1) ColorBreatheCheckImageClick(nullptr);
    else if (effect == 2) ColorRainbowCheckImageClick(nullptr);
    else ColorPulsatingCheckImageClick(nullptr);
  }
  if (button == ui::mbLeft) m_bDragging = 0;
}

namespace {
// The bare condition for handlers that follow a press, without the warning that CheckIndepRGB
// shows.
bool IndepRGBMissing(const TAudioMainForm& form) {
  return form.m_bSupportIndepENCVMRGB == 1 && form.m_bSupportIndepRGB == 0;
}
}  // namespace

void TAudioMainForm::ColorBreatheSliderImageMouseDown(ui::TObject*, ui::TMouseButton Button, ui::TShiftState, int,
                                                      int) {
  if (Button != ui::mbLeft) return;
  if (CheckIndepRGB() != 0) return;
  ColorSliderDown(1, Button);
}

void TAudioMainForm::ColorBreatheSliderImageMouseMove(ui::TObject*, ui::TShiftState, int, int) {
  if (m_bDragging != 1 || m_pDragControl == nullptr) return;
  if (IndepRGBMissing(*this)) return;  // the press already showed the warning
  ColorSliderMove(1);
}

void TAudioMainForm::ColorBreatheSliderImageMouseUp(ui::TObject*, ui::TMouseButton Button, ui::TShiftState, int,
                                                    int) {
  if (IndepRGBMissing(*this)) return;
  ColorSliderUp(1, Button);
}

void TAudioMainForm::ColorRainbowSliderImageMouseDown(ui::TObject*, ui::TMouseButton Button, ui::TShiftState, int,
                                                      int) {
  // The test for the left button is left to ColorSliderDown, so the check comes first here
  // whichever button was pressed.
  if (CheckIndepRGB() != 0) return;
  ColorSliderDown(2, Button);
}

void TAudioMainForm::ColorRainbowSliderImageMouseMove(ui::TObject*, ui::TShiftState, int, int) {
  // Needs no check of its own: a refused press starts no drag, and ColorSliderMove does nothing
  // without one.
  ColorSliderMove(2);
}

void TAudioMainForm::ColorRainbowSliderImageMouseUp(ui::TObject*, ui::TMouseButton Button, ui::TShiftState, int,
                                                    int) {
  ColorSliderUp(2, Button);
}

void TAudioMainForm::ColorPulsatingSliderImageMouseDown(ui::TObject*, ui::TMouseButton Button, ui::TShiftState,
                                                        int, int) {
  if (Button != ui::mbLeft) return;
  if (CheckIndepRGB() != 0) return;
  ColorSliderDown(3, Button);
}

void TAudioMainForm::ColorPulsatingSliderImageMouseMove(ui::TObject*, ui::TShiftState, int, int) {
  ColorSliderMove(3);
}

void TAudioMainForm::ColorPulsatingSliderImageMouseUp(ui::TObject*, ui::TMouseButton Button, ui::TShiftState, int,
                                                      int) {
  ColorSliderUp(3, Button);
}

// ---------------------------------------------------------------- choices

void TAudioMainForm::ColorLEDOffCheckImageClick(ui::TObject*) {
  if (CheckIndepRGB() != 0) return;
  ApplySkinImage(m_ImageRecords[kLEDOffCheckUp + 1], ColorLEDOffCheckImage);
  m_bLEDOff = 1;
  ShowLEDColorMode();
  // ShowLEDColorMode has sent the off mode outside a bracket, and not at all for page modes other
  // than 1 and 2. Here it goes out inside one and is committed.
  ClearRegister100Bit0(1);
  m_nLEDEffect = 1;
  WithOneRepeat([this] { return SendLEDModeCall(1, m_bLEDById == 1 ? 1 : 0); });
  ClearRegister100Bit0(0);
  SendHIDCommit();
}

void TAudioMainForm::ColorSingleCheckImageClick(ui::TObject*) {
  if (CheckIndepRGB() != 0) return;
  ApplySkinImage(m_ImageRecords[kSingleCheckUp + 1], ColorSingleCheckImage);
  m_bLEDSingleColor = 1;
  m_bLEDOff = 0;
  // Needed before the call below, which would otherwise take a leftover effect as the choice and
  // clear m_bLEDSingleColor again.
  m_iLEDEffectMode = 0;
  ShowLEDColorMode();
}

void TAudioMainForm::ColorBreatheCheckImageClick(ui::TObject*) {
  if (CheckIndepRGB() != 0) return;
  m_iLEDEffectMode = 1;
  // With this still 1, ShowLEDColorMode would switch the LED off and reset the effect mode just
  // set. Single colour needs no clearing here, as that method does it for modes 1 to 3.
  m_bLEDOff = 0;
  ShowLEDColorMode();
  m_nLEDEffect = 4;
  // ShowLEDColorMode returns early for page modes other than 1 and 2; the mode is sent here in
  // those cases too.
  SendColorModeCommand(4, ClampSpeed(m_iLEDBreatheSpeed));
  Sleep(10);
}

void TAudioMainForm::ColorRainbowCheckImageClick(ui::TObject*) {
  if (CheckIndepRGB() != 0) return;
  m_iLEDEffectMode = 2;
  m_bLEDOff = 0;
  ShowLEDColorMode();
  m_nLEDEffect = 5;
  SendColorEffectWithColours(5, m_iLEDRainbowSpeed, kRainbowColours);
}

void TAudioMainForm::ColorPulsatingCheckImageClick(ui::TObject*) {
  if (CheckIndepRGB() != 0) return;
  m_iLEDEffectMode = 3;
  m_bLEDOff = 0;
  ShowLEDColorMode();
  m_nLEDEffect = 6;
  // Rainbow and pulsating share the controller's seven slots. Rainbow fills them with its fixed
  // colours, so this choice has to send the page's own colours again.
  SendColorEffectWithColours(6, m_iLEDMultiBreatheSpeed, m_clrLEDColor);
}

// ---------------------------------------------------------------- colours

void TAudioMainForm::OnShapeMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  // One handler serves the seven slot shapes and the breathe and single shapes; the tag tells them
  // apart.
  auto* shape = dynamic_cast<ui::TShape*>(Sender);
  if (shape == nullptr) return;
  if (CheckIndepRGB() != 0) return;
  // The old highlight goes before the new one is drawn, so pressing the same shape twice leaves it
  // highlighted. The highlight moves even if the dialog is then cancelled.
  if (ui::TShape* previous = FindShapeByTag(m_nSelectedColorShape)) {
    previous->Pen().SetColor(0);
    previous->Pen().SetWidth(1);
  }
  const int tag = shape->Tag();
  m_nSelectedColorShape = tag;
  shape->Pen().SetColor(kHighlightPen);
  shape->Pen().SetWidth(3);

  if (ColorDialog == nullptr || !ColorDialog->Execute(Handle())) return;
  const ui::TColor colour = ColorDialog->Color();
  if (colour == 0) return;  // black counts as no choice

  if (tag >= 151 && tag <= 157) {
    // Tag 153 is slot 3 and element 2 of m_clrLEDColor.
    const int n = tag - 150;
    shape->Brush().SetColor(colour);
    m_clrLEDColor[n - 1] = colour;
    // The colour is stored in either case but sent only while pulsating is chosen, since rainbow
    // keeps its own colours in the same slots.
    if (m_iLEDEffectMode == 3 && SendLEDColorCall(n, colour) != 0) Sleep(10);
  } else if (tag == 183) {
    // The worker goes by this number, so its next pass selects breathe; m_iLEDEffectMode and the
    // check pictures stay as they are.
    m_nLEDEffect = 4;
    if (ColorBreatheShape != nullptr) ColorBreatheShape->Brush().SetColor(colour);
    m_clrLEDBreathe = colour;
    if (SendLEDEffectColorCall(4, colour) != 0) Sleep(m_bLEDById == 1 ? 100 : 10);
  } else if (tag == 184) {
    m_nLEDEffect = 2;
    if (ColorSingleShape != nullptr) ColorSingleShape->Brush().SetColor(colour);
    m_clrLEDSingle = colour;
    WithOneRepeat([&] { return SendLEDEffectColorCall(2, colour); });
  }
}

// ---------------------------------------------------------------- LED button

void TAudioMainForm::PageLEDClick(ui::TObject*) {
  // Mode 1 has no window of its own: the click redraws the page and sends its choice again. The
  // windows of modes 2 and 3 are modal, so the call returns when they are closed.
  switch (m_iLEDPageMode) {
    case 1:
      ShowLEDColorMode();
      break;
    case 2:
      if (LEDForm != nullptr) LEDForm->ShowModal();
      break;
    case 3:
      if (RingLEDForm != nullptr) RingLEDForm->ShowModal();
      break;
    default:
      break;
  }
}

void TAudioMainForm::PageLEDLabelClick(ui::TObject* Sender) { PageLEDClick(Sender); }

void TAudioMainForm::BindLEDColorPage() {
  const auto shapeDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnShapeMouseDown(s, b, sh, x, y);
  };
  // Controls that are null are passed over, here and for the clicks and knobs below, so a form
  // without some of them can still be bound.
  for (ui::TShape* shape : {Color01Shape, Color02Shape, Color03Shape, Color04Shape, Color05Shape, Color06Shape,
                            Color07Shape, ColorBreatheShape, ColorSingleShape})
    if (shape != nullptr) shape->OnMouseDown = shapeDown;
  const auto bindClick = [](ui::TControl* control, ui::TNotifyEvent handler) {
    if (control != nullptr) control->OnClick = std::move(handler);
  };
  bindClick(ColorLEDOffCheckImage, [this](ui::TObject* s) { ColorLEDOffCheckImageClick(s); });
  bindClick(ColorSingleCheckImage, [this](ui::TObject* s) { ColorSingleCheckImageClick(s); });
  bindClick(ColorBreatheCheckImage, [this](ui::TObject* s) { ColorBreatheCheckImageClick(s); });
  bindClick(ColorRainbowCheckImage, [this](ui::TObject* s) { ColorRainbowCheckImageClick(s); });
  bindClick(ColorPulsatingCheckImage, [this](ui::TObject* s) { ColorPulsatingCheckImageClick(s); });
  bindClick(PageLEDImage, [this](ui::TObject* s) { PageLEDClick(s); });
  bindClick(PageLEDLabel, [this](ui::TObject* s) { PageLEDLabelClick(s); });

  using Down = void (TAudioMainForm::*)(ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int);
  using Move = void (TAudioMainForm::*)(ui::TObject*, ui::TShiftState, int, int);
  struct Knob {
    ui::TImage* image;
    Down down;
    Move move;
    // A release has the same parameters as a press, so the Down type serves for both.
    Down up;
  } const knobs[] = {
      {ColorBreatheSliderImage, &TAudioMainForm::ColorBreatheSliderImageMouseDown,
       &TAudioMainForm::ColorBreatheSliderImageMouseMove, &TAudioMainForm::ColorBreatheSliderImageMouseUp},
      {ColorRainbowSliderImage, &TAudioMainForm::ColorRainbowSliderImageMouseDown,
       &TAudioMainForm::ColorRainbowSliderImageMouseMove, &TAudioMainForm::ColorRainbowSliderImageMouseUp},
      {ColorPulsatingSliderImage, &TAudioMainForm::ColorPulsatingSliderImageMouseDown,
       &TAudioMainForm::ColorPulsatingSliderImageMouseMove, &TAudioMainForm::ColorPulsatingSliderImageMouseUp},
  };
  for (const Knob& k : knobs) {
    if (k.image == nullptr) continue;
    // The member pointer is copied into the handler, because the table is local and gone by the
    // time a press arrives.
    k.image->OnMouseDown = [this, f = k.down](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x,
                                              int y) { (this->*f)(s, b, sh, x, y); };
    k.image->OnMouseMove = [this, f = k.move](ui::TObject* s, ui::TShiftState sh, int x, int y) {
      (this->*f)(s, sh, x, y);
    };
    k.image->OnMouseUp = [this, f = k.up](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      (this->*f)(s, b, sh, x, y);
    };
  }
}

// ---------------------------------------------------------------- profile

namespace {

// One [LED] key of the profile, from the document the rest of the profile
// was read from: an empty, missing or non-numeric value leaves the member as
// it was, and only the first 127 characters of a value count. True when the
// member took a value.
bool ReadLEDKey(const IniDocument& profile, const wchar_t* key, int& member) {
  std::wstring text;
  if (!profile.Get(L"LED", key, &text) || text.empty()) return false;
  // The min matters for short values: a plain resize to 127 would pad them with null characters.
  text.resize(std::min<size_t>(text.size(), 127));
  // Parsed into a local, so a value that fails to parse cannot touch the member.
  int value = 0;
  if (!ui::TryStrToInt(text, value)) {
    OutputDebugStringW((std::wstring(L"[LoadLEDSettings] not a number: ") + key + L"\n").c_str());
    return false;
  }
  member = value;
  return true;
}

}  // namespace

void TAudioMainForm::LoadLEDRingColors(const IniDocument& profile) {
  for (int i = 0; i < 11; ++i) {
    // The keys count from 1: LEDRingColor1RGB fills element 0 and LEDRingColor11RGB element 10.
    const std::wstring key = L"LEDRingColor" + std::to_wstring(i + 1) + L"RGB";
    int colour = static_cast<int>(m_clrLEDRing[i]);
    if (ReadLEDKey(profile, key.c_str(), colour)) m_clrLEDRing[i] = static_cast<ui::TColor>(colour);
  }
}

void TAudioMainForm::LoadLEDSettings(const IniDocument& profile) {
  LoadLEDRingColors(profile);
  // The count is held to the 11 colours that LoadLEDRingColors reads.
  if (ReadLEDKey(profile, L"LEDRingColorCount", m_nLEDRingColorCount))
    m_nLEDRingColorCount = std::clamp(m_nLEDRingColorCount, 0, 11);
  ReadLEDKey(profile, L"LEDRingSpeed", m_nSkinLEDRingSpeed);
  ReadLEDKey(profile, L"LEDPageMode", m_iLEDPageMode);
  if (ReadLEDKey(profile, L"LEDOff", m_bLEDOff))
    ApplySkinImage(m_ImageRecords[kLEDOffCheckUp + (m_bLEDOff == 1 ? 1 : 0)], ColorLEDOffCheckImage);
  if (ReadLEDKey(profile, L"LEDSingleColor", m_bLEDSingleColor))
    ApplySkinImage(m_ImageRecords[kSingleCheckUp + (m_bLEDSingleColor == 1 ? 1 : 0)], ColorSingleCheckImage);
  if (ReadLEDKey(profile, L"LEDEffectMode", m_iLEDEffectMode)) ShowColorEffectPictures(m_iLEDEffectMode);
  // The speeds are stored as read; for breathe, rainbow and pulsating ClampSpeed brings them into
  // 1 to 255 when they are sent.
  ReadLEDKey(profile, L"LEDBreatheSpeed", m_iLEDBreatheSpeed);
  ReadLEDKey(profile, L"LEDBlinkSpeed", m_iLEDBlinkSpeed);
  ReadLEDKey(profile, L"LEDSingleRandomSpeed", m_iLEDSingleRandomSpeed);
  ReadLEDKey(profile, L"LEDRainbowSpeed", m_iLEDRainbowSpeed);
  ReadLEDKey(profile, L"LEDMultiBreatheSpeed", m_iLEDMultiBreatheSpeed);
  // The same key as for m_nSkinLEDRingSpeed above: one value fills both members.
  ReadLEDKey(profile, L"LEDRingSpeed", m_iLEDRingSpeed);
  // The positions are not checked here; ShowLEDColorMode holds them to the track when it places
  // the knobs.
  ReadLEDKey(profile, L"LEDBreatheSliderPos", m_nLEDBreatheSliderPos);
  ReadLEDKey(profile, L"LEDRainbowSliderPos", m_nLEDRainbowSliderPos);
  ReadLEDKey(profile, L"LEDMultiBreatheSliderPos", m_nLEDMultiBreatheSliderPos);

  // Each row ties a key to its member and to the shape that shows the colour, if there is one. The
  // number has the red lowest, so 255 is pure red.
  struct ColourKey {
    const wchar_t* key;
    ui::TColor* member;
    ui::TShape* shape;
  } const colours[] = {
      {L"LEDSingleColorRGB", &m_clrLEDSingle, ColorSingleShape},
      {L"LEDBlinkColorRGB", &m_clrLEDBlink, nullptr},
      {L"LEDBreatheColorRGB", &m_clrLEDBreathe, ColorBreatheShape},
      {L"LEDColor1RGB", &m_clrLEDColor[0], Color01Shape},
      {L"LEDColor2RGB", &m_clrLEDColor[1], Color02Shape},
      {L"LEDColor3RGB", &m_clrLEDColor[2], Color03Shape},
      {L"LEDColor4RGB", &m_clrLEDColor[3], Color04Shape},
      {L"LEDColor5RGB", &m_clrLEDColor[4], Color05Shape},
      {L"LEDColor6RGB", &m_clrLEDColor[5], Color06Shape},
      {L"LEDColor7RGB", &m_clrLEDColor[6], Color07Shape},
  };
  for (const ColourKey& c : colours) {
    int value = static_cast<int>(*c.member);
    // A key without a usable value leaves both the member and the shape's colour alone.
    if (!ReadLEDKey(profile, c.key, value)) continue;
    *c.member = static_cast<ui::TColor>(value);
    if (c.shape != nullptr) c.shape->Brush().SetColor(*c.member);
  }
  ReadLEDKey(profile, L"LEDFastRightSide", m_iFastSpeedRightSide);

  // Loading sends nothing to the controller itself. If the worker is running, it is woken to send
  // the effect with the speeds just read.
  if (m_bDeviceActive == 1 && m_iLEDPageMode == 1 && g_hLEDEvent != nullptr) SetEvent(g_hLEDEvent);
}
