/*
 * Builds the LED test dialog and turns its controls into RGB calls of the SDK. Control tags tie
 * the window together: radio buttons, speed bars and effect colour shapes carry the effect number,
 * palette shapes the colour index, and handlers find partner controls by tag. Device calls stand
 * between SetHIDRegFunctionBIT(1) and SetHIDRegFunctionBIT(0), and Master() chooses the transport
 * anew for each one. Most commands go out directly from the event handlers; a speed change or a
 * newly picked effect colour instead signals the worker, whose pass reads the selected effect,
 * speed and LED from atomics shared with the window.
 */
#include "panel/lighting/ULEDForm.h"

#include <algorithm>
#include <cwchar>

#include "panel/lighting/LEDProtocol.h"
#include "panel/lighting/LEDWindowControls.h"
#include "panel/device/SdkBinding.h"

TLEDForm* LEDForm = nullptr;

namespace {

constexpr ui::TColor kHighlightPen = 0xF0CAA6;
// Goes with the Master calls only; the HID slave calls take no address. FormShow copies it into
// m_btSlaveAddress, which is what the worker's pass sends.
constexpr uint8_t kSlaveAddress = 0x3A;

// A TColor holds red in its lowest byte and blue in the third: 0xF0CAA6 splits into red 0xA6,
// green 0xCA and blue 0xF0. Swapping the shifts would exchange red and blue on the device.
uint8_t Red(ui::TColor c) { return static_cast<uint8_t>(c & 0xFF); }
uint8_t Green(ui::TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
uint8_t Blue(ui::TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// A windowed control with a caption (group box, button, radio button, label).
template <typename T>
T* MakeCaptioned(ui::TComponent* owner, ui::TWinControl* parent, const wchar_t* name, const wchar_t* caption,
                 int left, int top, int width, int height) {
  T* control = MakeLEDWindowControl<T>(owner, parent, name, left, top, width, height);
  control->SetCaption(caption);
  return control;
}

}  // namespace

TLEDForm::TLEDForm(ui::TComponent* owner) : ui::TForm(owner) {
  SetName(L"LEDForm");
  SetCaption(L"LEDForm");
  SetBorderStyle(ui::bsDialog);
  SetPosition(ui::poScreenCenter);
  SetClientSize(517, 548);
  // Matches the position 1 that the speed bars get below, since setting them up raises no change
  // event that would store it. Entries 0 to 2 are not read, because only effects 3 to 7 have a
  // speed.
  for (int t = 3; t <= 7; ++t) m_btSpeed[t] = 1;

  GroupBoxColor = MakeCaptioned<ui::TGroupBox>(this, this, L"GroupBoxColor", L"Color set", 8, 8, 501, 80);
  ui::TShape** palette[7] = {&Shape1, &Shape2, &Shape3, &Shape4, &Shape5, &Shape6, &Shape7};
  const auto shapeDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    ShapeMouseDown(s, b, sh, x, y);
  };
  // The tag i + 1 is both the key for FindShapeByTag and the colour index that ButtonSetColorClick
  // sends. The last shape starts at 16 + 44 * 6 = 280 and ends at 313, left of the button at 340.
  for (int i = 0; i < 7; ++i) {
    const std::wstring name = L"Shape" + std::to_wstring(i + 1);
    *palette[i] = MakeLEDWindowControl<ui::TShape>(this, GroupBoxColor, name.c_str(), 16 + 44 * i, 28, 33, 33);
    (*palette[i])->SetTag(i + 1);
    (*palette[i])->OnMouseDown = shapeDown;
  }
  ButtonSetColor =
      MakeCaptioned<ui::TButton>(this, GroupBoxColor, L"ButtonSetColor", L"Select Color", 340, 32, 120, 27);
  ButtonSetColor->OnClick = [this](ui::TObject* s) { ButtonSetColorClick(s); };

  GroupBoxEffect = MakeCaptioned<ui::TGroupBox>(this, this, L"GroupBoxEffect", L"Effect setting", 8, 96, 501, 250);
  // The order of the rows matters: a row's position plus one becomes the button's tag, and that
  // tag is the effect number sent to the SDK. "LED Off" is therefore 1 and "Single Random" 7.
  // Moving a row would also part the button from its speed bar and colour shape, whose tags are
  // written out below.
  struct Effect {
    ui::TRadioButton** radio;
    const wchar_t* name;
    const wchar_t* caption;
  } const effects[] = {
      {&RadioButtonOff, L"RadioButtonOff", L"LED Off"},
      {&RadioButtonOn, L"RadioButtonOn", L"Single color"},
      {&RadioButtonBlinking, L"RadioButtonBlinking", L"Blinking"},
      {&RadioButtonBreathe, L"RadioButtonBreathe", L"Breathe"},
      {&RadioButtonRainbow, L"RadioButtonRainbow", L"Rainbow"},
      {&RadioButtonMultiBreathe, L"RadioButtonMultiBreathe", L"Multi Breathe"},
      {&RadioButtonSingleRandom, L"RadioButtonSingleRandom", L"Single Random"},
  };
  for (int i = 0; i < 7; ++i) {
    // "Single Random" is wider than the others: its button is widened so that
    // the caption is not cut short.
    const int width = effects[i].radio == &RadioButtonSingleRandom ? 104 : 92;
    *effects[i].radio = MakeCaptioned<ui::TRadioButton>(this, GroupBoxEffect, effects[i].name, effects[i].caption,
                                                        16, 24 + 31 * i, width, 22);
    (*effects[i].radio)->SetTag(i + 1);
  }
  RadioButtonOff->SetChecked(true);
  RadioButtonOff->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    RadioButtonOffMouseDown(s, b, sh, x, y);
  };
  RadioButtonOn->OnClick = [this](ui::TObject* s) { RadioButtonOnClick(s); };
  RadioButtonOn->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    RadioButtonOnMouseDown(s, b, sh, x, y);
  };
  // These five effects have a speed bar, so they share one handler that takes the effect from the
  // sender's tag. "LED Off" and "Single color" have no bar and get handlers of their own.
  for (ui::TRadioButton* radio :
       {RadioButtonBlinking, RadioButtonBreathe, RadioButtonRainbow, RadioButtonMultiBreathe, RadioButtonSingleRandom}) {
    radio->OnClick = [this](ui::TObject* s) { RadioButtonClick(s); };
    radio->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      RadioButtonMouseDown(s, b, sh, x, y);
    };
  }
  // Each tag equals the effect number of the radio button the bar belongs to, and is also the
  // bar's index into m_btSpeed.
  struct Bar {
    ui::TTrackBar** bar;
    const wchar_t* name;
    int tag;
  } const bars[] = {{&TrackBarBlinking, L"TrackBarBlinking", 3},
                    {&TrackBarBreathe, L"TrackBarBreathe", 4},
                    {&TrackBarRainbow, L"TrackBarRainbow", 5},
                    {&TrackBarMultiBreathe, L"TrackBarMultiBreathe", 6},
                    {&TrackBarSingleRandom, L"TrackBarSingleRandom", 7}};
  // OnChange is attached last, so that setting the range and position here does not reach
  // TrackBarEffectChange. The shared top and left are provisional; FormShow puts each bar beside
  // its radio button.
  for (const Bar& b : bars) {
    *b.bar = MakeLEDWindowControl<ui::TTrackBar>(this, GroupBoxEffect, b.name, 112, 24, 240, 26);
    (*b.bar)->SetTag(b.tag);
    (*b.bar)->SetRange(1, 255);
    (*b.bar)->SetPosition(1);
    (*b.bar)->OnChange = [this](ui::TObject* s) { TrackBarEffectChange(s); };
  }
  // The tags are the effect number plus 100. Palette shapes already use 1 to 7 and FindShapeByTag
  // searches the same class, so a plain 3 here would be ambiguous.
  struct EffectShape {
    ui::TShape** shape;
    const wchar_t* name;
    int tag;
  } const effectShapes[] = {{&ShapeSingleColor, L"ShapeSingleColor", 102},
                            {&ShapeBlinkingColor, L"ShapeBlinkingColor", 103},
                            {&ShapeBreatheColor, L"ShapeBreatheColor", 104}};
  for (const EffectShape& e : effectShapes) {
    *e.shape = MakeLEDWindowControl<ui::TShape>(this, GroupBoxEffect, e.name, 376, 24, 22, 22);
    (*e.shape)->SetTag(e.tag);
    (*e.shape)->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      SingleColorShapeMouseDown(s, b, sh, x, y);
    };
  }

  GroupBoxBrightness =
      MakeCaptioned<ui::TGroupBox>(this, this, L"GroupBoxBrightness", L"Brightness", 8, 354, 501, 64);
  LabelBrightness =
      MakeCaptioned<ui::TLabel>(this, GroupBoxBrightness, L"LabelBrightness", L"Brightness :", 16, 30, 80, 18);
  TrackBarBrightness = MakeLEDWindowControl<ui::TTrackBar>(this, GroupBoxBrightness, L"TrackBarBrightness", 112, 22, 240, 30);
  TrackBarBrightness->SetRange(1, 6);
  TrackBarBrightness->SetPosition(1);
  // Attached after the range and position are set, because the handler sends a brightness command
  // at once and would otherwise do so from the constructor.
  TrackBarBrightness->OnChange = [this](ui::TObject* s) { TrackBarBrightnessChange(s); };

  GroupBoxLEDNumber = MakeCaptioned<ui::TGroupBox>(this, this, L"GroupBoxLEDNumber", L"LED Number", 8, 426, 250, 60);
  RadioButtonLED1 = MakeCaptioned<ui::TRadioButton>(this, GroupBoxLEDNumber, L"RadioButtonLED1", L"LED1", 16, 26, 64, 22);
  RadioButtonLED2 = MakeCaptioned<ui::TRadioButton>(this, GroupBoxLEDNumber, L"RadioButtonLED2", L"LED2", 88, 26, 64, 22);
  RadioButtonAllLED =
      MakeCaptioned<ui::TRadioButton>(this, GroupBoxLEDNumber, L"RadioButtonAllLED", L"LED All", 160, 26, 80, 22);
  // Agrees with the initial m_nLEDSelect of 0, which stands for all LEDs. The choice is only
  // stored on a click and takes effect with the next command.
  RadioButtonAllLED->SetChecked(true);
  RadioButtonLED1->OnClick = [this](ui::TObject* s) { RadioButtonLED1Click(s); };
  RadioButtonLED2->OnClick = [this](ui::TObject* s) { RadioButtonLED2Click(s); };
  RadioButtonAllLED->OnClick = [this](ui::TObject* s) { RadioButtonAllLEDClick(s); };

  GroupBoxMS = MakeCaptioned<ui::TGroupBox>(this, this, L"GroupBoxMS", L"Master / Slave", 266, 426, 243, 60);
  RadioButtonMaster = MakeCaptioned<ui::TRadioButton>(this, GroupBoxMS, L"RadioButtonMaster", L"Master", 16, 26, 80, 22);
  RadioButtonSlave = MakeCaptioned<ui::TRadioButton>(this, GroupBoxMS, L"RadioButtonSlave", L"Slave", 120, 26, 80, 22);
  // Master() reads this button for every command, so changing the transport needs no further step
  // and sends nothing by itself.
  RadioButtonMaster->SetChecked(true);

  ButtonClose = MakeCaptioned<ui::TButton>(this, this, L"ButtonClose", L"Close", 420, 502, 89, 30);
  ButtonClose->OnClick = [this](ui::TObject* s) { ButtonCloseClick(s); };
  ColorDialog = new ui::TColorDialog(this);
  ColorDialog->SetName(L"ColorDialog");

  OnShow = [this](ui::TObject* s) { FormShow(s); };
  OnClose = [this](ui::TObject* s, ui::TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](ui::TObject* s) { FormDestroy(s); };
}

TLEDForm::~TLEDForm() {
  m_Worker.Stop();  // before the members its passes read
  BeforeDestruction();
  // Cleared only when it points at this window, so destroying another instance leaves the global
  // pointer intact.
  if (LEDForm == this) LEDForm = nullptr;
}

// The class name is part of the search because tags repeat across classes: 3 is a palette shape, a
// speed bar and a radio button at once. Callers test the result for null.
ui::TShape* TLEDForm::FindShapeByTag(int tag) const {
  return ui::FindComponentByTag<ui::TShape>(*this, L"TShape", tag);
}

ui::TTrackBar* TLEDForm::FindTrackBarByTag(int tag) const {
  return ui::FindComponentByTag<ui::TTrackBar>(*this, L"TTrackBar", tag);
}

ui::TRadioButton* TLEDForm::FindRadioButtonByTag(int tag) const {
  return ui::FindComponentByTag<ui::TRadioButton>(*this, L"TRadioButton", tag);
}

// Callers pass 1 before their SDK calls and 0 after them, and an early return between the two
// would leave the bracket open. The failure text is prepared on each call, whether needed or not.
// wsprintfW does not check the buffer's size; with the longest int the text takes 87 characters
// including the terminator, so a longer message needs a larger array.
void TLEDForm::SetHIDRegFunctionBIT(int flag) {
  wchar_t failLine[96];
  wsprintfW(failLine, L"[TLEDForm::SetHIDRegFunctionBIT] fnDLLQX_Write_Register fail 0x100, bSet = %d", flag);
  ledproto::LEDRegisterBracket(flag, failLine);
}

// Sends without opening the bracket, which is the caller's duty. The LED choice goes out
// unchanged, 0 included, and the casts to a byte fit the speed bars' range of 1 to 255.
void TLEDForm::SendMode(int effect, int speed) {
  const auto led = static_cast<uint8_t>(m_nLEDSelect.load());
  const auto e = static_cast<uint8_t>(effect), s = static_cast<uint8_t>(speed);
  if (Master())
    ledproto::CallSdk(fnDLLQX_SetRGB_Mode, kSlaveAddress, led, e, s, m_nTimeOut);
  else
    ledproto::CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Mode_Ex, led, e, s, m_nTimeOut);
}

// The caller's colour is written only when the dialog is accepted, so handlers can return on false
// before painting a shape or sending anything.
bool TLEDForm::PickColour(ui::TColor& colour) {
  if (ColorDialog == nullptr || !ColorDialog->Execute(Handle())) return false;
  colour = ColorDialog->Color();
  return true;
}

// Runs at every showing, not just the first. It resets the selection, makes sure the worker runs,
// sends the step setting and lays out the bars. The speed bars and m_btSpeed are not reset and
// keep their values from the last showing.
void TLEDForm::FormShow(ui::TObject*) {
  m_btSlaveAddress = kSlaveAddress;
  // The selection starts again at the first shape and "LED Off": the shape
  // and the effect a user chose at the last showing no longer show as chosen.
  if (ui::TShape* previous = FindShapeByTag(m_nSelectedShape)) {
    previous->Pen().SetColor(0);
    previous->Pen().SetWidth(1);
  }
  m_nSelectedShape = 1;
  m_nSelectedEffect = 1;
  RadioButtonOff->SetChecked(true);
  Shape1->Pen().SetColor(kHighlightPen);
  Shape1->Pen().SetWidth(2);

  // One worker for the window's life, started by the first showing.
  m_Worker.Start();
  m_hThread = m_Worker.Thread();

  SetHIDRegFunctionBIT(1);
  if (Master())
    ledproto::CallSdk(fnDLLQX_SetRGB_Step, kSlaveAddress, uint8_t{7}, m_nTimeOut);
  else
    ledproto::CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Step_Ex, uint8_t{7}, m_nTimeOut);
  SetHIDRegFunctionBIT(0);

  // The speed bars stand in one column right of the widest effect caption,
  // the brightness bar with them.
  int column = 96;
  for (int tag = 3; tag <= 7; ++tag) {
    if (ui::TRadioButton* radio = FindRadioButtonByTag(tag)) column = std::max(column, radio->Width() + 4);
  }
  for (int tag = 3; tag <= 7; ++tag) {
    ui::TTrackBar* bar = FindTrackBarByTag(tag);
    ui::TRadioButton* radio = FindRadioButtonByTag(tag);
    if (bar == nullptr || radio == nullptr) continue;
    bar->SetTop(radio->Top());
    bar->SetLeft(radio->Left() + column);
  }
  TrackBarBrightness->SetLeft(LabelBrightness->Left() + column);
  const struct {
    ui::TShape* shape;
    ui::TRadioButton* radio;
  } colourShapes[] = {{ShapeSingleColor, RadioButtonOn},
                      {ShapeBlinkingColor, RadioButtonBlinking},
                      {ShapeBreatheColor, RadioButtonBreathe}};
  // The fixed offset puts the shapes at 16 + 360 = 376. A bar that begins at 124 and is 240 wide
  // ends at 364, so 12 pixels stay free; a wider caption column would use up that gap.
  for (const auto& c : colourShapes) {
    c.shape->SetTop(c.radio->Top());
    c.shape->SetLeft(c.radio->Left() + 360);
  }
}

void TLEDForm::FormClose(ui::TObject*, ui::TCloseAction&) {
  // The worker stays for the next showing; it ends with the window.
}

void TLEDForm::FormDestroy(ui::TObject*) {}

// Only moves the selection and sends nothing; ButtonSetColorClick later uses the stored tag. The
// old highlight is removed before the new one is drawn, so a click on the shape already selected
// leaves it highlighted.
void TLEDForm::ShapeMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  auto* shape = dynamic_cast<ui::TShape*>(Sender);
  if (shape == nullptr) return;
  if (ui::TShape* previous = FindShapeByTag(m_nSelectedShape)) {
    previous->Pen().SetColor(0);
    previous->Pen().SetWidth(1);
  }
  m_nSelectedShape = shape->Tag();
  shape->Pen().SetColor(kHighlightPen);
  shape->Pen().SetWidth(2);
}

void TLEDForm::ButtonSetColorClick(ui::TObject*) {
  ui::TColor colour = 0;
  if (!PickColour(colour)) return;
  if (ui::TShape* shape = FindShapeByTag(m_nSelectedShape)) shape->Brush().SetColor(colour);
  const int select = m_nLEDSelect;
  // The colour calls send LED 1 when all LEDs are chosen, while the mode and brightness calls pass
  // the 0 through: a choice of 0 becomes 1 here, and 2 stays 2.
  const auto led = static_cast<uint8_t>(select == 0 ? 1 : select);
  const auto index = static_cast<uint8_t>(m_nSelectedShape);
  SetHIDRegFunctionBIT(1);
  if (Master())
    ledproto::CallSdk(fnDLLQX_SetRGB_Color, kSlaveAddress, led, index, Red(colour), Green(colour), Blue(colour),
                      m_nTimeOut);
  else
    ledproto::CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Color_Ex, led, index, Red(colour), Green(colour), Blue(colour),
                      m_nTimeOut);
  SetHIDRegFunctionBIT(0);
}

void TLEDForm::SingleColorShapeMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  auto* shape = dynamic_cast<ui::TShape*>(Sender);
  if (shape == nullptr) return;
  // Undoes the offset given in the constructor: tag 103 is effect 3, Blinking.
  const int effect = shape->Tag() - 100;
  m_nSelectedEffect = effect;
  ui::TColor colour = 0;
  if (!PickColour(colour)) return;
  shape->Brush().SetColor(colour);
  const int select = m_nLEDSelect;
  const auto led = static_cast<uint8_t>(select == 0 ? 1 : select);
  const auto e = static_cast<uint8_t>(effect);
  SetHIDRegFunctionBIT(1);
  if (Master())
    ledproto::CallSdk(fnDLLQX_SetRGB_SingleColor, kSlaveAddress, led, e, Red(colour), Green(colour), Blue(colour),
                      m_nTimeOut);
  else
    ledproto::CallSdk(fnDLLQX_UsbHidSlave_SetRGB_SingleColor_Ex, led, e, Red(colour), Green(colour), Blue(colour),
                      m_nTimeOut);
  SetHIDRegFunctionBIT(0);
  // The colour call carries no speed and does not go through SendMode, so the worker is asked to
  // send the mode. It reads m_nSelectedEffect, which was set above.
  m_Worker.Signal();
  if (ui::TRadioButton* radio = FindRadioButtonByTag(effect)) radio->SetChecked(true);
}

void TLEDForm::RadioButtonOffMouseDown(ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
  m_nSelectedEffect = 1;
  SetHIDRegFunctionBIT(1);
  SendMode(1, Master() ? 1 : 0);
  SetHIDRegFunctionBIT(0);
}

void TLEDForm::RadioButtonOnMouseDown(ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
  const int previous = m_nSelectedEffect.exchange(2);
  SetHIDRegFunctionBIT(1);
  // Effect 2 has no speed bar, so its speed is 0, the same value the worker's pass uses for it.
  SendMode(2, 0);
  Sleep(500);
  if (previous == 1) SendMode(1, 0);
  SetHIDRegFunctionBIT(0);
}

void TLEDForm::RadioButtonMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  auto* radio = dynamic_cast<ui::TRadioButton*>(Sender);
  if (radio == nullptr) return;
  const int tag = radio->Tag();
  const int previous = m_nSelectedEffect.exchange(tag);
  ui::TTrackBar* bar = FindTrackBarByTag(tag);
  SetHIDRegFunctionBIT(1);
  // The speed comes straight from the bar and not from m_btSpeed, because TrackBarEffectChange
  // ignores a bar moved while another effect was selected. Without a bar the speed is 1, the
  // lowest position.
  SendMode(tag, bar != nullptr ? bar->Position() : 1);
  SetHIDRegFunctionBIT(0);
  Sleep(500);
  if (previous == 1) {
    SetHIDRegFunctionBIT(1);
    SendMode(1, 0);
    SetHIDRegFunctionBIT(0);
  }
}

void TLEDForm::TrackBarEffectChange(ui::TObject* Sender) {
  auto* bar = dynamic_cast<ui::TTrackBar*>(Sender);
  if (bar == nullptr) return;
  const int tag = bar->Tag();
  // The range test keeps the index inside the eight entries of m_btSpeed. A bar whose effect is
  // not selected changes nothing on the device.
  if (tag < 3 || tag > 7 || tag != m_nSelectedEffect) return;
  // Stored before the signal, so that the pass it triggers finds the new speed. The pass reads the
  // newest value rather than a queued one.
  m_btSpeed[tag] = static_cast<uint8_t>(bar->Position());
  m_Worker.Signal();
}

// Unlike the speed bars, this sends directly from the handler, without the worker, on each change.
// The level is the bar's position, 1 to 6.
void TLEDForm::TrackBarBrightnessChange(ui::TObject*) {
  const auto led = static_cast<uint8_t>(m_nLEDSelect.load());
  const auto level = static_cast<uint8_t>(TrackBarBrightness->Position());
  SetHIDRegFunctionBIT(1);
  if (Master())
    ledproto::CallSdk(fnDLLQX_SetRGB_Brightness, kSlaveAddress, led, level, m_nTimeOut);
  else
    ledproto::CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Brightness_Ex, led, level, m_nTimeOut);
  SetHIDRegFunctionBIT(0);
}

void TLEDForm::LEDCommandThread() {
  // Read once into a local, so that the range test, the speed's index and the command all use the
  // same effect even if the user picks another one meanwhile.
  const int effect = m_nSelectedEffect;
  // With effect 5 selected and m_btSpeed[5] at 40, the pass sends mode 5 at speed 40; effects 1
  // and 2 go out with speed 0.
  const int speed = effect > 2 && effect < 8 ? m_btSpeed[effect].load() : 0;
  const auto led = static_cast<uint8_t>(m_nLEDSelect.load());
  SetHIDRegFunctionBIT(1);
  // The transport is read on the worker; the choice is a plain check box state.
  if (Master())
    ledproto::CallSdk(fnDLLQX_SetRGB_Mode, m_btSlaveAddress.load(), led, static_cast<uint8_t>(effect),
                      static_cast<uint8_t>(speed), m_nTimeOut);
  else
    ledproto::CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Mode_Ex, led, static_cast<uint8_t>(effect),
                      static_cast<uint8_t>(speed), m_nTimeOut);
  SetHIDRegFunctionBIT(0);
}
