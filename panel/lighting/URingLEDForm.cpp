/*
 * Builds the ring-LED dialog and turns its lists, track bar and colour shapes into SDK calls and
 * register writes for the controller that RingLED() returns. Choosing an effect runs
 * LEDEffectModeChange, which lays out the shapes, sends the mode and queues one record of what was
 * applied. On the next change of effect that record is replayed around the switch, its speed
 * before and its colours after. Most device traffic sits between SetHIDRegFunctionBIT(1) and (0),
 * and colours and speeds live in the controller, not in the window. FormShow must have the lists
 * filled before it applies an effect, because the effect is read from the list position.
 */
#include "panel/lighting/URingLEDForm.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "panel/device/SdkBinding.h"
#include "panel/lighting/LEDProtocol.h"
#include "panel/lighting/LEDWindowControls.h"
#include "panel/lighting/ULEDColorForm.h"
#include "panel/main/USBAudioMain.h"

TRingLEDForm* RingLEDForm = nullptr;

using namespace ledproto;

namespace {

constexpr ui::TColor kHighlightPen = 0xF0CAA6;

// The rows of both lists: text, effect type (effect list), start code (start list).
struct EffectRow {
  const wchar_t* text;
  int type;
};
// The row order matters beyond display. FillLists uses a start code directly as a position in the
// start list, and the save handler passes that list's position back as a start code, so moving a
// row would change which start effect is stored. The loops and range checks below also count on
// exactly seven rows.
constexpr EffectRow kEffectRows[7] = {
    {L"LED Off", kEffectOff},          {L"Single Color", kEffectSingle}, {L"Blinking", kEffectBlink},
    {L"Breathe", kEffectBreathe},      {L"MultiBreathe", kEffectMultiBreathe},
    {L"Rainbow", kEffectRainbow},      {L"Ring", kEffectRing},
};
// Left edges for shapes 33 wide, so neighbours stand 6 or 7 apart. The last one ends at 554 + 33 =
// 587, inside the 617 wide group box.
constexpr int kShapeLefts[11] = {163, 202, 241, 280, 319, 359, 398, 437, 476, 515, 554};

// The list position of an effect type; -1 for types without a row (single random).
int PositionOfType(int type) {
  for (int i = 0; i < 7; ++i)
    if (kEffectRows[i].type == type) return i;
  // FillLists passes this straight to SetItemIndex. ReadEffectModebyComboBox turns a position
  // outside the list into type -1 again, and LEDEffectModeChange then applies nothing.
  return -1;
}

void Entry(const wchar_t* name) { LEDDebugLine(L"[TRingLEDForm::%s]", name); }

}  // namespace

TRingLEDForm::TRingLEDForm(ui::TComponent* owner) : ui::TForm(owner) {
  SetName(L"RingLEDForm");
  SetCaption(L"LEDForm");
  SetBorderStyle(ui::bsDialog);
  SetPosition(ui::poScreenCenter);
  SetClientSize(722, 297);
  Font().SetName(L"Consolas");
  Font().SetHeight(-13);

  // Each group box is built before its controls, because they take it as their parent.
  GroupBox3 = MakeLEDWindowControl<ui::TGroupBox>(this, this, L"GroupBox3", 8, 8, 617, 76);
  GroupBox3->SetCaption(L"StartEffectMode");
  SAEffectModeComboBox = MakeLEDWindowControl<ui::TComboBox>(this, GroupBox3, L"SAEffectModeComboBox", 20, 27, 137, 24);
  SAEffectModeComboBox->SetStyle(ui::csDropDownList);
  SaveStartEffectBitBtn = MakeLEDWindowControl<ui::TBitBtn>(this, GroupBox3, L"SaveStartEffectBitBtn", 456, 23, 121, 32);
  SaveStartEffectBitBtn->SetCaption(L"Save");
  SaveStartEffectBitBtn->OnClick = [this](ui::TObject* s) { SaveStartEffectBitBtnClick(s); };

  GroupBox2 = MakeLEDWindowControl<ui::TGroupBox>(this, this, L"GroupBox2", 8, 98, 617, 159);
  GroupBox2->SetCaption(L"Effect Setting");
  EffectModeComboBox = MakeLEDWindowControl<ui::TComboBox>(this, GroupBox2, L"EffectModeComboBox", 20, 17, 137, 24);
  EffectModeComboBox->SetStyle(ui::csDropDownList);
  EffectModeComboBox->OnChange = [this](ui::TObject* s) { LEDEffectModeChange(s); };
  SpeedTrackBar = MakeLEDWindowControl<ui::TTrackBar>(this, GroupBox2, L"SpeedTrackBar", 163, 17, 433, 32);
  SpeedTrackBar->SetRange(1, 255);
  // The position is set before OnChange is attached, so building the window sends no speed to the
  // device.
  SpeedTrackBar->SetPosition(1);
  SpeedTrackBar->OnChange = [this](ui::TObject* s) { TrackChange(s); };
  SelectColorBitBtn = MakeLEDWindowControl<ui::TBitBtn>(this, GroupBox2, L"SelectColorBitBtn", 20, 55, 137, 33);
  SelectColorBitBtn->SetCaption(L"SelectColor");
  SelectColorBitBtn->OnClick = [this](ui::TObject* s) { SelectColorBitBtnClick(s); };
  for (int i = 0; i < 11; ++i) {
    const std::wstring name = L"Shape" + std::to_wstring(i + 1);
    Shapes[i] = MakeLEDWindowControl<ui::TShape>(this, GroupBox2, name.c_str(), kShapeLefts[i], 55, 33, 33);
    // Tags count from 1 while the array counts from 0: tag 3 is Shapes[2], and its colour is
    // element 2 of an effect's set. FindShapeByTag and m_nSelectedShape work with the tag.
    Shapes[i]->SetTag(i + 1);
    Shapes[i]->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      OnShapeMouseDown(s, b, sh, x, y);
    };
  }
  WriteToEEPROMBitBtn = MakeLEDWindowControl<ui::TBitBtn>(this, GroupBox2, L"WriteToEEPROMBitBtn", 456, 111, 123, 32);
  WriteToEEPROMBitBtn->SetCaption(L"Save");
  WriteToEEPROMBitBtn->OnClick = [this](ui::TObject* s) { WriteToEEPROMBitBtnClick(s); };

  OnShow = [this](ui::TObject* s) { FormShow(s); };
  OnClose = [this](ui::TObject* s, ui::TCloseAction& a) { FormClose(s, a); };

  SetHIDRegFunctionBIT(1);
  // Depends on the main window existing already, which holds because wWinMain creates it first. In
  // other page modes the step command waits for FormShow. Here it goes out once, without the
  // second try that SendStep makes.
  if (AudioMainForm != nullptr && AudioMainForm->m_iLEDPageMode == 3 && RingLED() != nullptr) {
    CRingLED& led = *RingLED();
    if (m_bById == 1) CallSdk(fnDLLQX_SetRGB_Step_ById, led.MicroAddress, uint8_t{7}, led.TimeOut, led.ReportId);
    else CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Step_Ex, uint8_t{7}, led.TimeOut);
  }
  SetHIDRegFunctionBIT(0);
}

TRingLEDForm::~TRingLEDForm() {
  m_Worker.Stop();  // before the members its passes read
  BeforeDestruction();
  // Cleared only when it points at this window, so destroying a second instance would not lose the
  // registered one.
  if (RingLEDForm == this) RingLEDForm = nullptr;
}

CRingLED* TRingLEDForm::RingLED() const {
  // A controller set by hand wins over the main window's. With neither present the result is null,
  // so handlers test it before they touch the device.
  if (m_pRingLED != nullptr) return m_pRingLED;
  return AudioMainForm != nullptr ? &AudioMainForm->m_RingLED : nullptr;
}

// ---------------------------------------------------------------- lists and tables

void TRingLEDForm::ReadEffectModebyComboBox(int position, int& type) {
  LEDDebugLine(L"[TRingLEDForm::ReadEffectModebyComboBox]");
  type = position >= 0 && position < 7 ? kEffectRows[position].type : -1;
}

void TRingLEDForm::ReadEffectModeNamebyComboBox(int position, int& type, std::wstring& text) {
  ReadEffectModebyComboBox(position, type);
  text = position >= 0 && position < 7 ? kEffectRows[position].text : L"";
}

void TRingLEDForm::ReadSAEffectModeByComboBoxIndex(int position, int& code) {
  if (position >= 0 && position <= 6) code = position;
}

// Here "slider" is the value kept in the queue and sent as speed, not the track bar's position.
// The two mirror each other around 256: a slider value of 56 is shown at position 200.
void TRingLEDForm::ConvertSpeedValueToSlider(int speed, int& slider) { slider = SpeedValueToSlider(speed); }

void TRingLEDForm::ConvertLimitSpeedValue(int slider, int& speed) {
  LEDDebugLine(L"[TRingLEDForm::ConvertLimitSpeedValue]");
  // Goes the other way from ConvertSpeedValueToSlider: the replay uses it to turn a queued slider
  // value back into a speed.
  speed = LimitSpeedValue(slider);
}

ui::TShape* TRingLEDForm::FindShapeByTag(int tag) const {
  return ui::FindComponentByTag<ui::TShape>(*this, L"TShape", tag);
}

void TRingLEDForm::MakeExectItem(int type, int speed, int reserved, const int* colours,
                                 _Execute_Effect_Param& item) {
  // Without a controller the item stays as the caller made it, so callers should pass an
  // initialised one.
  if (CRingLED* led = RingLED()) led->MakeExectItem(type, speed, reserved, colours, item);
}

void TRingLEDForm::FillLists() {
  CRingLED* led = RingLED();
  for (ui::TComboBox* list : {SAEffectModeComboBox, EffectModeComboBox}) {
    list->Items().Clear();
    for (int i = 0; i < 7; ++i) {
      int type = 0;
      std::wstring text;
      ReadEffectModeNamebyComboBox(i, type, text);
      list->Items().Add(text);
      // The first row is only a fallback, which stays selected when there is no controller to ask.
      list->SetItemIndex(0);
    }
  }
  if (led == nullptr) return;
  // The lists show what runs and what is stored, not the first row.
  int startType = led->m_btStartEffectType;
  int startCode = StartCodeOfEffect(startType);
  SAEffectModeComboBox->SetItemIndex(startCode);
  EffectModeComboBox->SetItemIndex(PositionOfType(led->m_nCurEffect));
}

void TRingLEDForm::SetLEDData() {
  Entry(L"SetLEDData");
  FillLists();
}

void TRingLEDForm::Highlight(ui::TShape* shape, bool on) {
  // Null is accepted so that the result of FindShapeByTag can be passed without a test.
  if (shape == nullptr) return;
  shape->Pen().SetColor(on ? kHighlightPen : 0);
  shape->Pen().SetWidth(on ? 3 : 1);
}

void TRingLEDForm::SendStep() {
  CRingLED* led = RingLED();
  if (led == nullptr) return;
  SetHIDRegFunctionBIT(1);
  // The transport follows the window's own m_bById, not the controller's flag of the same name.
  const auto step = [&] {
    if (m_bById == 1) return CallSdk(fnDLLQX_SetRGB_Step_ById, led->MicroAddress, uint8_t{7}, led->TimeOut, led->ReportId);
    return CallSdk(fnDLLQX_UsbHidSlave_SetRGB_Step_Ex, uint8_t{7}, led->TimeOut);
  };
  // A nonzero result counts as failure and earns one more try after 10 ms. The second result is
  // dropped, so callers learn nothing of a lasting failure. Both tries stay inside the same
  // bracket.
  if (step() != 0) {
    Sleep(10);
    step();
  }
  SetHIDRegFunctionBIT(0);
}

// ---------------------------------------------------------------- showing

void TRingLEDForm::FormShow(ui::TObject*) {
  Entry(L"FormShow");
  CRingLED* led = RingLED();
  if (led == nullptr) return;
  SendStep();
  // Must come before LEDEffectModeChange below, which takes its effect from the list's selection.
  FillLists();
  // One worker for the window's life, started by the first showing.
  m_Worker.Start();
  m_hThread = m_Worker.Thread();
  // This is the controller's flag, which OnShapeMouseDown consults for the single-colour call.
  // SendStep and the constructor look at the window's own flag instead.
  led->m_bById = 1;
  Highlight(FindShapeByTag(m_nSelectedShape), true);
  // A ring has 6 to 11 LEDs. A count outside that, such as an unset 0, becomes 11 so that all
  // shapes can be edited.
  if (led->m_nColorCount[kEffectRing] < 6 || led->m_nColorCount[kEffectRing] > 11)
    led->m_nColorCount[kEffectRing] = 11;
  // Brings the stored speeds into the track bar's range: 0 becomes 1 and 300 becomes 255. The
  // pointer array is indexed by type - kEffectBlink, so its order must match the numbering of the
  // effect constants from blink to ring.
  for (int type = kEffectBlink; type <= kEffectRing; ++type) {
    int* speed[] = {&led->m_nBlinkSpeed, &led->m_nBreatheSpeed, &led->m_nRainbowSpeed,
                    &led->m_nMultiBreatheSpeed, &led->m_nSingleRandomSpeed, &led->m_nRingSpeed};
    int& s = *speed[type - kEffectBlink];
    s = std::clamp(s, 1, 255);
  }
  SetHIDRegFunctionBIT(1);
  // Sends the running effect again. The list was just set from m_nCurEffect, so the type equals
  // the previous one and no replay or half-second wait takes place.
  LEDEffectModeChange(EffectModeComboBox);
  SetHIDRegFunctionBIT(0);
  if (AudioMainForm != nullptr && AudioMainForm->m_iLEDPageMode == 3) SetLEDData();
}

void TRingLEDForm::FormClose(ui::TObject*, ui::TCloseAction&) {
  // The worker stays for the next showing; it ends with the window.
}

// The controller pointer is not tested here; callers must have made sure there is one, as
// LEDEffectModeChange does.
int TRingLEDForm::SpeedOfType(int type) const {
  const CRingLED* led = RingLED();
  switch (type) {
    case kEffectBlink: return led->m_nBlinkSpeed;
    case kEffectBreathe: return led->m_nBreatheSpeed;
    case kEffectRainbow: return led->m_nRainbowSpeed;
    case kEffectMultiBreathe: return led->m_nMultiBreatheSpeed;
    case kEffectSingleRandom: return led->m_nSingleRandomSpeed;
    case kEffectRing: return led->m_nRingSpeed;
    // Off and single colour have no speed.
    default: return 0;
  }
}

void TRingLEDForm::LEDEffectModeChange(ui::TObject*) {
  Entry(L"LEDEffectModeChange");
  CRingLED* led = RingLED();
  if (led == nullptr) return;
  int type = -1;
  ReadEffectModebyComboBox(EffectModeComboBox->ItemIndex(), type);
  // No selection (or an effect without a row): nothing to apply.
  if (type < kEffectOff) return;
  // Read before ChangeCurEffect is told the new type, since the replay test further down compares
  // the two.
  const int previous = led->m_nCurEffect;
  m_nSelectedShape = 1;
  led->ChangeCurEffect(type);

  for (ui::TShape* shape : Shapes) Highlight(shape, false);
  Highlight(Shapes[0], true);

  if (type >= kEffectBlink) {
    led->m_nCurSpeed = SpeedOfType(type);
    int slider = 0;
    ConvertSpeedValueToSlider(led->m_nCurSpeed, slider);
    // The current effect has to be switched before this point, because TrackChange looks at it to
    // decide whether a speed applies. For a slider value of 56 the bar goes to 200, and
    // TrackChange computes 256 - 200 = 56 again and sends it.
    SpeedTrackBar->SetPosition(256 - slider);  // a change runs TrackChange
  }

  // Clamped again because the count indexes arrays of eleven, and FormShow corrects it only at a
  // showing.
  const int ringCount = std::clamp(led->m_nColorCount[kEffectRing], 0, 11);
  // Relies on the effect constants being in ascending order: off shows no shape, single to breathe
  // one, rainbow to single random seven, and ring its own count. With a ring count of 9, shapes 1
  // to 9 are visible and 10 and 11 are hidden.
  const int count = type == kEffectOff ? 0 : type <= kEffectBreathe ? 1 : type <= kEffectSingleRandom ? 7 : ringCount;
  for (int k = 1; k <= 11; ++k) Shapes[k - 1]->SetVisible(k <= count);
  // Single random has no set of its own and shares the multi-breathe colours. For the one-colour
  // effects the pointer is set but not used.
  const int* set = type == kEffectRainbow ? led->m_clrRainbow
                   : type == kEffectRing  ? led->m_clrRing
                                          : led->m_clrMultiBreathe;
  if (type == kEffectSingle) Shapes[0]->Brush().SetColor(led->m_clrSingle);
  else if (type == kEffectBlink) Shapes[0]->Brush().SetColor(led->m_clrBlink);
  else if (type == kEffectBreathe) Shapes[0]->Brush().SetColor(led->m_clrBreathe);
  else if (type >= kEffectRainbow)
    for (int k = 0; k < count; ++k) Shapes[k]->Brush().SetColor(static_cast<ui::TColor>(set[k]));
  SpeedTrackBar->SetVisible(type >= kEffectBlink);
  Invalidate();

  // The queue still holds the effect applied last time, so this must run before the queue is
  // refilled below. Choosing the same effect again skips the replay, and with it the two pauses of
  // 500 ms.
  const bool replay = !m_vecExectItem.empty() && type != previous;
  if (replay) {
    RecoverEffectData1();
    DelayTime(500);
  }
  // The mode switch sits between the two halves of the replay: the old effect's speed goes out
  // before it, its colours after it.
  SetEffectMode(type);
  if (replay) {
    DelayTime(500);
    RecoverEffectData2();
  }

  // Slots left at -1 hold no colour: ten of them for a one-colour effect, all eleven for off. The
  // multi-colour sets are copied whole, even where only seven shapes show, because
  // RecoverEffectData2 copies eleven back.
  int colours[11];
  std::fill(std::begin(colours), std::end(colours), -1);
  if (type == kEffectSingle) colours[0] = led->m_clrSingle;
  else if (type == kEffectBlink) colours[0] = led->m_clrBlink;
  else if (type == kEffectBreathe) colours[0] = led->m_clrBreathe;
  else if (type >= kEffectRainbow) std::copy(set, set + 11, colours);
  // The item keeps the chosen effect's own speed: the replay above may have
  // left another effect's speed in m_nCurSpeed (the multi-breathe colours set it).
  int slider = 0;
  if (type >= kEffectBlink) ConvertSpeedValueToSlider(SpeedOfType(type), slider);
  _Execute_Effect_Param item{};
  MakeExectItem(type, slider, 0, colours, item);
  // Clearing first keeps the queue at one item, so front() in the replay is the effect chosen
  // last.
  ClearExectItemVector();
  AddExectItem(item);
}

void TRingLEDForm::TrackChange(ui::TObject*) {
  CRingLED* led = RingLED();
  if (led == nullptr) return;
  // Moving the bar to the right lowers the value sent: position 1 gives 255 and position 255 gives
  // 1.
  const int slider = 256 - SpeedTrackBar->Position();
  // Off and single colour have no speed, so a change of the bar sends nothing for them.
  if (led->m_nCurEffect < kEffectBlink) return;
  SetHIDRegFunctionBIT(1);
  led->EffectSetting_SetSpeed(slider);
  SetHIDRegFunctionBIT(0);
}

// ---------------------------------------------------------------- replay of the queued effect

void TRingLEDForm::RecoverEffectData1() {
  LEDDebugLine(L"TRingLEDForm::RecoverEffectData1");
  CRingLED* led = RingLED();
  if (led == nullptr || m_vecExectItem.empty()) return;
  const _Execute_Effect_Param item = m_vecExectItem.front();
  int speed = 0;
  // The queue stores the slider value, while the controller's fields hold speeds, hence the
  // conversion.
  ConvertLimitSpeedValue(item.nSpeed, speed);
  // The speed is stored in the controller before the call because the mode commands take no
  // argument. Off and single colour have nothing to restore and fall through to the default.
  switch (item.nEffectType) {
    case kEffectBlink: led->m_nBlinkSpeed = speed; EffectSetting_BlinkingModeNew(); break;
    case kEffectBreathe: led->m_nBreatheSpeed = speed; EffectSetting_BreatheModeNew(); break;
    case kEffectRainbow: led->m_nRainbowSpeed = speed; EffectSetting_RainbowModeNew(); break;
    case kEffectMultiBreathe: led->m_nMultiBreatheSpeed = speed; EffectSetting_MultiBreatheModeNew(); break;
    case kEffectSingleRandom: led->m_nSingleRandomSpeed = speed; EffectSetting_SingleRandomModeNew(); break;
    case kEffectRing: led->m_nRingSpeed = speed; EffectSetting_RingMode(); break;
    default: break;
  }
}

void TRingLEDForm::RecoverEffectData2() {
  LEDDebugLine(L"TRingLEDForm::RecoverEffectData2");
  CRingLED* led = RingLED();
  if (led == nullptr || m_vecExectItem.empty()) return;
  const _Execute_Effect_Param item = m_vecExectItem.front();
  const int* colours = item.clrColors;
  const int type = item.nEffectType;
  // Off carries no colours. Leaving here, before the bracket opens, means the flag is not left
  // set. It also lets the default branch below stand for ring alone.
  if (type < kEffectSingle || type > kEffectRing) return;
  SetHIDRegFunctionBIT(1);
  switch (type) {
    case kEffectSingle: led->m_clrSingle = colours[0]; EffectSetting_SingleColorColorNew(); break;
    case kEffectBlink: led->m_clrBlink = colours[0]; EffectSetting_BlinkColorNew(); break;
    case kEffectBreathe: led->m_clrBreathe = colours[0]; EffectSetting_BreatheColorNew(); break;
    case kEffectRainbow: std::copy(colours, colours + 11, led->m_clrRainbow); EffectSetting_RainbowColorNew(); break;
    case kEffectMultiBreathe:
      std::copy(colours, colours + 11, led->m_clrMultiBreathe);
      EffectSetting_MultiBreatheColor();
      break;
    case kEffectSingleRandom:
      // Restored into the multi-breathe set, which single random shares, so replaying one of the
      // two also changes the colours shown for the other.
      std::copy(colours, colours + 11, led->m_clrMultiBreathe);
      EffectSetting_SingleRandomColor();
      break;
    default: std::copy(colours, colours + 11, led->m_clrRing); EffectSetting_RingColor(); break;
  }
  SetHIDRegFunctionBIT(0);
}

// ---------------------------------------------------------------- colours

void TRingLEDForm::SelectColorBitBtnClick(ui::TObject*) {
  Entry(L"SelectColorBitBtnClick");
  CRingLED* led = RingLED();
  if (LEDColorForm == nullptr || led == nullptr) return;
  LEDColorForm->ShowModal();
  const int result = LEDColorForm->m_clrResult;
  // Cancelling needs a value outside the colours, since 0 is black and a valid choice. The earlier
  // pick then stays in force.
  if (result == -1) return;  // cancelled
  // Nothing is sent yet. The colour reaches the device when a shape is clicked.
  m_clrPicked = result;
  led->m_clrPicked = result;
}

void TRingLEDForm::OnShapeMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  auto* shape = dynamic_cast<ui::TShape*>(Sender);
  CRingLED* led = RingLED();
  if (shape == nullptr || led == nullptr) return;
  // Looked up before m_nSelectedShape is overwritten, otherwise the old shape would keep its
  // highlight.
  ui::TShape* previous = FindShapeByTag(m_nSelectedShape);
  const int tag = shape->Tag();
  m_nSelectedShape = tag;
  led->m_clrPicked = m_clrPicked;
  // Painted even when no effect is selected. Until SelectColor has supplied a colour, the pick is
  // 0 and the shape turns black.
  shape->Brush().SetColor(static_cast<ui::TColor>(m_clrPicked));
  if (previous != shape) Highlight(previous, false);
  Highlight(shape, true);

  int type = -1;
  ReadEffectModebyComboBox(EffectModeComboBox->ItemIndex(), type);
  if (type < kEffectOff) return;  // no effect chosen in the list: nothing stored or sent
  // Stores the pick in the set of the effect shown in the list. The tag limits keep the index
  // inside each set; a tag beyond them stores nothing.
  if (tag == 1 && type == kEffectSingle) led->m_clrSingle = m_clrPicked;
  else if (tag == 1 && type == kEffectBlink) led->m_clrBlink = m_clrPicked;
  else if (tag == 1 && type == kEffectBreathe) led->m_clrBreathe = m_clrPicked;
  else if (tag >= 1 && tag <= 7 && type == kEffectRainbow) led->m_clrRainbow[tag - 1] = m_clrPicked;
  else if (tag >= 1 && tag <= 7 && (type == kEffectMultiBreathe || type == kEffectSingleRandom))
    led->m_clrMultiBreathe[tag - 1] = m_clrPicked;
  else if (tag >= 1 && tag <= 11 && type == kEffectRing) led->m_clrRing[tag - 1] = m_clrPicked;
  led->ChangeCurEffect(type);

  // A tag outside 1 to 11 falls back to the first register, so the table lookups below stay in
  // range.
  const int n = tag >= 1 && tag <= 11 ? tag : 1;
  if (type >= kEffectSingle && type <= kEffectBreathe && tag == 1) {
    const int colour = type == kEffectSingle ? led->m_clrSingle : type == kEffectBlink ? led->m_clrBlink : led->m_clrBreathe;
    // Tries once more on a nonzero result, with the window's pause after each call.
    SdkWithRetry([&] {
      // Red is the low byte of a colour: 0xF0CAA6 splits into red 166, green 202 and blue 240.
      const auto r = static_cast<uint8_t>(colour), g = static_cast<uint8_t>(colour >> 8),
                 b = static_cast<uint8_t>(colour >> 16);
      const auto e = static_cast<uint8_t>(type), index = static_cast<uint8_t>(led->m_nLEDIndex);
      if (led->m_bById == 1)
        return CallSdk(fnDLLQX_SetRGB_SingleColor_ById, led->MicroAddress, index, e, r, g, b, led->TimeOut, led->ReportId);
      return CallSdk(fnDLLQX_UsbHidSlave_SetRGB_SingleColor_Ex, index, e, r, g, b, led->TimeOut);
    });
  } else if ((type == kEffectMultiBreathe || type == kEffectSingleRandom) && tag >= 1 && tag <= 7) {
    SetHIDRegFunctionBIT(1);
    // The palette index counts from 1 like the tag, while the stored colour is at tag - 1.
    led->m_nColorIndex = tag;
    SendPaletteColour(tag, led->m_clrMultiBreathe[tag - 1]);
    SetHIDRegFunctionBIT(0);
  } else if (type == kEffectRainbow && n <= 7) {
    // The rainbow set has seven LEDs: shapes beyond them have no register.
    SetHIDRegFunctionBIT(1);
    WriteColour(kRainbowRegisters[n - 1], led->m_clrPicked);
    SetHIDRegFunctionBIT(0);
  } else if (type == kEffectRing) {
    SetHIDRegFunctionBIT(1);
    // Unlike the rainbow, the ring takes all eleven shapes: tag 11 uses kRingRegisters[10].
    WriteColour(kRingRegisters[n - 1], m_clrPicked);
    SetHIDRegFunctionBIT(0);
  }
}

// ---------------------------------------------------------------- saving

void TRingLEDForm::WriteToEEPROMBitBtnClick(ui::TObject*) {
  Entry(L"WriteToEEPROMBitBtnClick");
  SetHIDRegFunctionBIT(1);
  SaveEEPROM();
  SetHIDRegFunctionBIT(0);
}

void TRingLEDForm::SaveStartEffectBitBtnClick(ui::TObject*) {
  Entry(L"SaveStartEffectBitBtnClick");
  CRingLED* led = RingLED();
  // No start effect chosen: nothing is written or stored.
  if (led == nullptr || SAEffectModeComboBox->ItemIndex() < 0 || SAEffectModeComboBox->ItemIndex() > 6) return;
  WriteSTARTEFFECTToEEPROM();
  // The stored start effect is the one the lists show from now on.
  int stored = led->m_btStartEffectType;
  if (EffectOfStartCode(SAEffectModeComboBox->ItemIndex(), stored)) led->m_btStartEffectType = static_cast<uint8_t>(stored);
  // The controller's colours are replayed only where its own rule does: with
  // more than one record queued; the window's edits are not overwritten.
  if (led->m_vecExectItem.size() > 1) led->RecoverEffectData2();
  // Comes last, after any colours have been replayed to the device.
  SaveEEPROM();
}

// ---------------------------------------------------------------- the worker

void TRingLEDForm::LEDCommandThread() {
  CRingLED* led = RingLED();
  if (led == nullptr) return;
  SetHIDRegFunctionBIT(1);
  // Read once, so both tries send the same effect even if the window changes it in between. The
  // pass takes the effect from the controller and not from the list.
  const int effect = led->m_nCurEffect;
  // Ring has a command of its own; the other effects, off included, go through the general mode
  // call.
  if (effect == kEffectRing) {
    EffectSetting_RingMode();
  } else {
    const auto call = [&] {
      return CallSdk(fnDLLQX_SetRGB_Mode_ById, led->MicroAddress, static_cast<uint8_t>(led->m_nLEDIndex),
                     static_cast<uint8_t>(effect), uint8_t{0}, led->TimeOut, led->ReportId);
    };
    // One more try after 10 ms, as in SendStep, and the second result is again ignored.
    if (call() != 0) {
      Sleep(10);
      call();
    }
  }
  SetHIDRegFunctionBIT(0);
}
