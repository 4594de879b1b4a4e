// The LED effect page of the main window (LED page mode 4): seven effect
// pictures, up to eleven preview shapes that show and edit the effect's
// colours, the speed slider, the current/start target pictures, save and
// set-default. Every action goes to the ring-LED controller inside a
// bracket of register 0x100 followed by the commit report.
#include <cstdlib>

#include "panel/lighting/LEDProtocol.h"
#include "panel/lighting/ULEDColorForm.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/LanguageIni.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Skin picture records of the page.
constexpr int kLEDBarImage = 261, kLEDSliderDownImage = 262;
// Records 241 to 244 hold a down and an up look for each of the two target pictures. The down look
// marks the target being edited, so whichever handler sets one picture down sets the other one up.
constexpr int kCurrentEffectCheckDown = 241, kCurrentEffectCheckUp = 242;
constexpr int kStartEffectCheckDown = 243, kStartEffectCheckUp = 244;
constexpr int kSetDefaultUp = 264, kSaveUp = 265, kSetDefaultDown = 267, kSaveDown = 268;
// Language records of the page's labels.
constexpr int kLEDOffLabel = 80;  // then Single, Blink, Breathe, MultiBreathe, Rainbow, Ring
constexpr int kLEDEffectSetDefaultLabel = 108, kLEDEffectSaveLabel = 109, kLEDEffectSaveOKLabel = 111;
constexpr int kLEDSlowLabel = 114, kLEDFastLabel = 115, kLEDCurrentLabel = 116, kLEDStartLabel = 117;
// These tags tell the save and set-default pictures apart in the shared mouse handlers. A label
// works as its picture when it carries the same tag, because the label handlers find the picture
// through FindImageByTag.
constexpr int kTagSave = 411, kTagSetDefault = 413;
// The preview shapes are expected to carry the tags 481 to 491. OnLEDShapeMouseDown subtracts 480
// to get a colour number from 1 to 11, so a change here must be made there too.
constexpr int kFirstShapeTag = 481;
constexpr ui::TColor kHighlightPen = 0xF0CAA6;

// The seven effect pictures in page order, with their effect type and skin records.
struct EffectPicture {
  // Matched by value, since the place in the table is no guide to the type: 6 stands before 5, and
  // 7 has no picture.
  int type;
  // A pointer to member, so the table can be a compile-time constant; this->*picture.image then
  // finds the control in the form.
  ui::TImage* TAudioMainForm::*image;
  // Indexes into m_ImageRecords: downRecord is the look of the checked effect, upRecord the look
  // of the others. The lower number is not always the up look, as multi-breathe has 236 up and 235
  // down.
  int upRecord, downRecord;
};
// The order is also that of the label arrays, whose records run from 80 to 86, and of the effect
// numbers that LEDSAEffectSaveImageClick translates into types.
constexpr EffectPicture kEffectPictures[7] = {
    {1, &TAudioMainForm::LEDOffCheckImage, 227, 228},
    {2, &TAudioMainForm::LEDSingleCheckImage, 229, 230},
    {3, &TAudioMainForm::LEDBlinkCheckImage, 231, 232},
    {4, &TAudioMainForm::LEDBreatheCheckImage, 233, 234},
    {6, &TAudioMainForm::LEDMultiBreatheCheckImage, 236, 235},
    {5, &TAudioMainForm::LEDRainbowCheckImage, 237, 238},
    {8, &TAudioMainForm::LEDRingCheckImage, 240, 239},
};

// The press and release handlers ask this before they change a button's look, so a record without
// a file leaves the picture and its label as they are.
bool NamesFile(const SkinImageRecord& record) { return record.FileName[0] != L'\0'; }

// The start effect just written to the LED memory is the one the controller
// knows from now on (the start target's default restores it), as the device
// will read it back: the effect of its start code.
void RememberStartEffect(CRingLED& led, int type) {
  // Goes from type to start code and back. Type 6 has start code 4, which reads back as 6; a type
  // without a start code of its own, such as 7, becomes code 0 and is remembered as off. The old
  // value is the starting point because EffectOfStartCode leaves its output alone when it fails.
  int stored = led.m_btStartEffectType;
  if (ledproto::EffectOfStartCode(ledproto::StartCodeOfEffect(type), stored))
    led.m_btStartEffectType = static_cast<uint8_t>(stored);
}

// Preview shapes shown for an effect; -1: the shapes stay as they are.
int ShapeCountOf(int effect, int ringCount) {
  // Effects 5 and 6 have seven colours, one for each of their colour registers, while the ring's
  // number is passed in. Type 7 falls to the default, and callers then skip ShowLEDShapes because
  // the result is negative.
  switch (effect) {
    case 1: return 0;
    case 2: case 3: case 4: return 1;
    case 5: case 6: return 7;
    case 8: return ringCount;
    default: return -1;
  }
}

}  // namespace

// ---------------------------------------------------------------- display

bool TAudioMainForm::LEDLightingRefused(bool showBox) {
  // Refuses on one combination alone, the first flag 1 and the second 0. Handlers call this before
  // they touch the page or the device, and pass false where a box would be a nuisance or a repeat,
  // as during a drag.
  if (!(m_bSupportIndepENCVMRGB == 1 && m_bSupportIndepRGB == 0)) return false;
  if (showBox) ShowWarningBox(LANG_LABEL_WARNING1);
  return true;
}

// Moves the selection back to the first shape, hides all eleven and then shows the first count of
// them. The old highlight has to be removed before m_nSelectedLEDShape is overwritten, as that tag
// is the sole record of which shape has it.
void TAudioMainForm::ShowLEDShapes(int count) {
  if (ui::TShape* previous = FindShapeByTag(m_nSelectedLEDShape)) {
    previous->Pen().SetColor(0);
    previous->Pen().SetWidth(1);
  }
  if (ui::TShape* first = FindShapeByTag(kFirstShapeTag)) {
    first->Pen().SetColor(kHighlightPen);
    first->Pen().SetWidth(3);
  }
  m_nSelectedLEDShape = kFirstShapeTag;
  for (int i = 0; i < 11; ++i)
    if (m_pLEDShapes[i] != nullptr) m_pLEDShapes[i]->SetVisible(false);
  // The selection has been reset and the shapes hidden by now, so a call on another page still
  // leaves a defined state.
  if (count == 0 || m_nCurrentPage != 6) return;
  // Accepts 1 and 6 to 11 and treats other counts as none: 7 shows m_pLEDShapes[0] to [6], while 4
  // or 12 shows nothing. This also keeps the loop inside the array of eleven.
  const int shown = (count == 1 || (count >= 6 && count <= 11)) ? count : 0;
  for (int i = 0; i < shown; ++i)
    if (m_pLEDShapes[i] != nullptr) m_pLEDShapes[i]->SetVisible(true);
}

// Updates the effect labels and, in page mode 4, the preview shapes. It reads m_nLEDEffect and
// LEDTarget, so callers set those first.
void TAudioMainForm::ShowLEDEffectLabels() {
  ui::TLabel* const labels[7] = {LEDOffLabel, LEDSingleLabel, LEDBlinkLabel, LEDBreatheLabel,
                                 LEDMultiBreatheLabel, LEDRainbowLabel, LEDRingLabel};
  // Page 1 is passed in place of the current page for items that should not appear; the speed bar
  // code does the same.
  const int page = m_iLEDPageMode == 4 ? m_nCurrentPage : 1;
  for (int i = 0; i < 7; ++i) ShowLabelOnPage(m_LabelRecords[kLEDOffLabel + i], labels[i], page);
  if (m_iLEDPageMode != 4) return;
  // The start target has no colours to edit here, so its shapes are hidden whatever effect is
  // chosen.
  if (m_RingLED.LEDTarget == 2) {
    ShowLEDShapes(0);
    return;
  }
  const int count = ShapeCountOf(m_nLEDEffect, m_nLEDRingColorCount);
  if (count >= 0) ShowLEDShapes(count);
}

void TAudioMainForm::ShowLEDEffectLabels(int, int, int, int) { ShowLEDEffectLabels(); }

void TAudioMainForm::ShowLEDTargetImages() {
  ShowImageOnPage(m_ImageRecords[kCurrentEffectCheckDown], LEDCurrentEffectCheckImage, m_nCurrentPage);
  ApplySkinImage(m_ImageRecords[kCurrentEffectCheckDown], LEDCurrentEffectCheckImage);
  ShowImageOnPage(m_ImageRecords[kStartEffectCheckUp], LEDStartEffectCheckImage, m_nCurrentPage);
  ApplySkinImage(m_ImageRecords[kStartEffectCheckUp], LEDStartEffectCheckImage);
}

// Gives the picture of the matching type its down look and the others their up look, so one call
// also unchecks the former choice. With type 5 the rainbow picture gets record 238 and
// multi-breathe gets 236. This changes pictures alone; m_nLEDEffect and the device are left to the
// caller.
void TAudioMainForm::SetLEDEffectChecked(int type) {
  const int page = m_iLEDPageMode == 4 ? m_nCurrentPage : 1;
  for (const EffectPicture& picture : kEffectPictures) {
    const SkinImageRecord& record = m_ImageRecords[picture.type == type ? picture.downRecord : picture.upRecord];
    ApplySkinImage(record, this->*picture.image);
    ShowImageOnPage(record, this->*picture.image, page);
  }
}

void TAudioMainForm::SetLEDOffChecked() { SetLEDEffectChecked(1); }
void TAudioMainForm::SetLEDSingleChecked() { SetLEDEffectChecked(2); }
void TAudioMainForm::SetLEDBlinkChecked() { SetLEDEffectChecked(3); }
void TAudioMainForm::SetLEDBreatheChecked() { SetLEDEffectChecked(4); }
void TAudioMainForm::SetLEDRainbowChecked() { SetLEDEffectChecked(5); }
void TAudioMainForm::SetLEDMultiBreatheChecked() { SetLEDEffectChecked(6); }
void TAudioMainForm::SetLEDRingChecked() { SetLEDEffectChecked(8); }

void TAudioMainForm::SelectLEDEffectImages() {
  // Takes the controller object's effect, not the page's m_nLEDEffect. For 7 or a value outside 1
  // to 8 the pictures keep their present look, since there is none to check.
  const int effect = m_RingLED.m_nCurEffect;
  if (effect >= 1 && effect <= 8 && effect != 7) SetLEDEffectChecked(effect);
}

// Rebuilds the page from the present state. The shapes come first, then the target pictures, the
// checked effect and the labels; the speed bar and the knob position are left to ShowLEDSpeedBar
// and SetLEDSliderPosition.
void TAudioMainForm::ShowLEDEffectPage() {
  const int count = ShapeCountOf(m_nLEDEffect, m_nLEDRingColorCount);
  if (count >= 0) ShowLEDShapes(count);
  if (m_nCurrentPage != 6) ShowLEDShapes(0);
  if (m_RingLED.LEDTarget == 2) ShowLEDShapes(0);
  // Calling the click handler is enough to restore the start target's look. It sends nothing on
  // this path, because its device write runs just when LEDTarget is 1.
  if (m_RingLED.LEDTarget == 1) ShowLEDTargetImages();
  else LEDStartEffectCheckImageClick(this);
  SelectLEDEffectImages();
  const int speedLabelPage = m_RingLED.LEDTarget == 1 ? m_nCurrentPage : 1;
  ShowLabelOnPage(m_LabelRecords[kLEDSlowLabel], LEDSlowLabel, speedLabelPage);
  ShowLabelOnPage(m_LabelRecords[kLEDFastLabel], LEDFastLabel, speedLabelPage);
  const int page = m_iLEDPageMode == 4 ? m_nCurrentPage : 1;
  for (const EffectPicture& picture : kEffectPictures)
    ShowImageOnPage(m_ImageRecords[picture.upRecord], this->*picture.image, page);
  ShowImageOnPage(m_ImageRecords[kCurrentEffectCheckUp], LEDCurrentEffectCheckImage, page);
  ShowImageOnPage(m_ImageRecords[kStartEffectCheckUp], LEDStartEffectCheckImage, page);
  ui::TLabel* const labels[7] = {LEDOffLabel, LEDSingleLabel, LEDBlinkLabel, LEDBreatheLabel,
                                 LEDMultiBreatheLabel, LEDRainbowLabel, LEDRingLabel};
  for (int i = 0; i < 7; ++i) ShowLabelOnPage(m_LabelRecords[kLEDOffLabel + i], labels[i], page);
  ShowLabelOnPage(m_LabelRecords[kLEDCurrentLabel], LEDCurrentLabel, page);
  ShowLabelOnPage(m_LabelRecords[kLEDStartLabel], LEDStartLabel, page);
}

void TAudioMainForm::ShowLEDSpeedBar() {
  // The bar and knob are held back for the start target, while the labels below need LEDTarget to
  // be exactly 1.
  const int barPage = m_RingLED.LEDTarget == 2 ? 1 : m_nCurrentPage;
  ShowImageOnPage(m_ImageRecords[kLEDBarImage], LEDBarImage, barPage);
  ShowImageOnPage(m_ImageRecords[kLEDSliderDownImage], LEDSliderDownImage, barPage);
  const int labelPage = m_RingLED.LEDTarget == 1 ? m_nCurrentPage : 1;
  ShowLabelOnPage(m_LabelRecords[kLEDSlowLabel], LEDSlowLabel, labelPage);
  ShowLabelOnPage(m_LabelRecords[kLEDFastLabel], LEDFastLabel, labelPage);
  if (m_nLEDEffect < 3) {  // off and single colour have no speed
    ShowImageOnPage(m_ImageRecords[kLEDBarImage], LEDBarImage, 1);
    ShowImageOnPage(m_ImageRecords[kLEDSliderDownImage], LEDSliderDownImage, 1);
    ShowLabelOnPage(m_LabelRecords[kLEDSlowLabel], LEDSlowLabel, 1);
    ShowLabelOnPage(m_LabelRecords[kLEDFastLabel], LEDFastLabel, 1);
  }
}

// Places the knob from the speed stored for the current effect. It changes the picture's position
// and sends nothing to the device.
void TAudioMainForm::SetLEDSliderPosition() {
  if (LEDBarImage == nullptr || LEDSliderDownImage == nullptr) return;
  const CRingLED& led = m_RingLED;
  // The breathe speed is the starting value, so it serves effect 4 and also the effects without a
  // case below, such as off and single colour, whose knob ShowLEDSpeedBar does not show.
  int speed = led.m_nBreatheSpeed;
  switch (m_nLEDEffect) {
    case 3: speed = led.m_nBlinkSpeed; break;
    case 5: speed = led.m_nRainbowSpeed; break;
    case 6: speed = led.m_nMultiBreatheSpeed; break;
    case 7: speed = led.m_nSingleRandomSpeed; break;
    case 8: speed = led.m_nRingSpeed; break;
    default: break;
  }
  // The knob's left edge can move by the bar's width less its own. With a travel of 200 and a
  // slider value of 51 the offset is 51 * 200 / 255 = 40. The knob then stands 40 pixels from the
  // bar's left edge, or 160 when m_iFastSpeedRightSide is 1 and the scale is mirrored.
  const int travel = LEDBarImage->Width() - LEDSliderDownImage->Width();
  const int offset = led.ConvertSpeedValueToSlider(speed) * travel / 255;
  LEDSliderDownImage->SetLeft(m_iFastSpeedRightSide == 1 ? LEDBarImage->Left() + travel - offset
                                                         : LEDBarImage->Left() + offset);
}

// ---------------------------------------------------------------- effects

void TAudioMainForm::LEDEffectFunction(int type) {
  // Common path of the effect choices. For the current target the new effect goes to the
  // controller at once; for the start target it is just kept in m_nLEDEffect until the save button
  // writes it.
  if (LEDLightingRefused(true)) return;
  // The old effect must be kept before it is overwritten, as EffectSetting_SetCurEffect is given
  // both. Choosing the same effect twice makes the two equal.
  m_nPrevLEDEffect = m_nLEDEffect;
  m_nLEDEffect = type;
  if (m_RingLED.LEDTarget == 1) {
    ClearRegister100Bit0(1);
    m_RingLED.EffectSetting_SetCurEffect(m_nPrevLEDEffect, type, 1, 1);
    ClearRegister100Bit0(0);
    SendHIDCommit();
  }
  // These calls read m_nLEDEffect and so must follow its assignment. The bar is shown or hidden
  // before the knob is placed on it.
  ShowLEDEffectLabels();
  RefreshLEDPreview();
  ShowLEDSpeedBar();
  SetLEDSliderPosition();
}

void TAudioMainForm::LEDOffFunction() { LEDEffectFunction(1); }
void TAudioMainForm::LEDSingleFunction() { LEDEffectFunction(2); }
void TAudioMainForm::LEDBlinkFunction() { LEDEffectFunction(3); }
void TAudioMainForm::LEDBreatheFunction() {
  OutputDebugStringW(L"^^^ [TAudioMainForm::LEDBreatheFunction] ^^^");
  LEDEffectFunction(4);
}
void TAudioMainForm::LEDRainbowFunction() { LEDEffectFunction(5); }
void TAudioMainForm::LEDMultiBreatheFunction() { LEDEffectFunction(6); }
void TAudioMainForm::LEDRingFunction() { LEDEffectFunction(8); }

// Entry point of the seven effect pictures. An inactive device or refused lighting ends it before
// a picture changes, so the checked picture stays as it was.
void TAudioMainForm::LEDCheckImageClick(int type) {
  if (m_bDeviceActive == 0) {
    ShowWarningBox(LANG_LABEL_WARNING);
    return;
  }
  if (LEDLightingRefused(true)) return;
  SetLEDEffectChecked(type);
  // Lets the new check mark be painted before the device writes begin. Other waiting events are
  // handled here too, so handlers of this form may run before the effect is set.
  ui::Application->ProcessMessages();
  if (type == 4) LEDBreatheFunction();
  else LEDEffectFunction(type);
}

void TAudioMainForm::LEDOffCheckImageClick(ui::TObject*) {
  LEDCheckImageClick(1);
  m_RingLED.ChangeCurEffect(1);
}
void TAudioMainForm::LEDSingleCheckImageClick(ui::TObject*) { LEDCheckImageClick(2); }
void TAudioMainForm::LEDBlinkCheckImageClick(ui::TObject*) { LEDCheckImageClick(3); }
void TAudioMainForm::LEDBreatheCheckImageClick(ui::TObject*) { LEDCheckImageClick(4); }
void TAudioMainForm::LEDMultiBreatheCheckImageClick(ui::TObject*) { LEDCheckImageClick(6); }
void TAudioMainForm::LEDRainbowCheckImageClick(ui::TObject*) { LEDCheckImageClick(5); }
void TAudioMainForm::LEDRingCheckImageClick(ui::TObject*) { LEDCheckImageClick(8); }

// ---------------------------------------------------------------- targets

void TAudioMainForm::LEDCurrentEffectCheckImageClick(ui::TObject*) {
  // Refusal is silent here unless m_bShowLEDWarning is set.
  if (LEDLightingRefused(false)) {
    if (m_bShowLEDWarning != 0) ShowWarningBox(LANG_LABEL_WARNING);
    return;
  }
  ShowImageOnPage(m_ImageRecords[kCurrentEffectCheckDown], LEDCurrentEffectCheckImage, m_nCurrentPage);
  ApplySkinImage(m_ImageRecords[kCurrentEffectCheckDown], LEDCurrentEffectCheckImage);
  ShowImageOnPage(m_ImageRecords[kStartEffectCheckUp], LEDStartEffectCheckImage, m_nCurrentPage);
  ApplySkinImage(m_ImageRecords[kStartEffectCheckUp], LEDStartEffectCheckImage);
  // Coming back from the start target, the effect now chosen on the page is made the running one.
  // If the current target was already active, nothing is sent and the click just redraws the page.
  if (m_RingLED.LEDTarget == 2) {
    ClearRegister100Bit0(1);
    m_RingLED.EffectSetting_SetCurEffect(m_nPrevLEDEffect, m_nLEDEffect, 1, 0);
    ClearRegister100Bit0(0);
    SendHIDCommit();
  }
  // Must be set before the calls below, which choose shapes, bar and labels by the target.
  m_RingLED.LEDTarget = 1;
  RefreshLEDPreview();
  ShowLEDEffectLabels();
  ShowLEDSpeedBar();
  // The knob shows the speed of the effect that now runs, which the start
  // target's choices may have changed.
  SetLEDSliderPosition();
}

void TAudioMainForm::LEDStartEffectCheckImageClick(ui::TObject*) {
  if (LEDLightingRefused(true)) return;
  ShowImageOnPage(m_ImageRecords[kCurrentEffectCheckUp], LEDCurrentEffectCheckImage, m_nCurrentPage);
  ApplySkinImage(m_ImageRecords[kCurrentEffectCheckUp], LEDCurrentEffectCheckImage);
  ShowImageOnPage(m_ImageRecords[kStartEffectCheckDown], LEDStartEffectCheckImage, m_nCurrentPage);
  ApplySkinImage(m_ImageRecords[kStartEffectCheckDown], LEDStartEffectCheckImage);
  if (m_RingLED.LEDTarget == 1) {
    // Unsaved edits of the live effect are taken back; no mode is sent.
    ClearRegister100Bit0(1);
    m_RingLED.EffectSetting_SetCurEffect(m_nPrevLEDEffect, m_nLEDEffect, 0, 1);
    ClearRegister100Bit0(0);
    SendHIDCommit();
  }
  // Set after the test above, which needs the old target, and before the two calls below, which
  // hide the shapes and the speed bar for target 2.
  m_RingLED.LEDTarget = 2;
  ShowLEDEffectLabels();
  ShowLEDSpeedBar();
}

// ---------------------------------------------------------------- colours

void TAudioMainForm::OnLEDShapeMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  // Selects the pressed shape, lets the user pick a colour and sends it as one colour of the
  // current effect. The selection moves before the dialog opens, so it stays on this shape even if
  // no colour is picked.
  auto* shape = dynamic_cast<ui::TShape*>(Sender);
  if (shape == nullptr) return;
  if (LEDLightingRefused(true)) return;
  if (ui::TShape* previous = FindShapeByTag(m_nSelectedLEDShape)) {
    previous->Pen().SetColor(0);
    previous->Pen().SetWidth(1);
  }
  m_nSelectedLEDShape = shape->Tag();
  shape->Pen().SetColor(kHighlightPen);
  shape->Pen().SetWidth(3);
  if (LEDColorForm == nullptr) return;
  LEDColorForm->ShowModal();
  const int picked = LEDColorForm->m_clrResult;
  // -1 means that no colour was chosen; shape, stored colour and device stay as they were.
  if (picked == -1) return;
  const int device = LEDColorToDeviceColor(picked);
  // Colours are numbered from 1 for the controller but stored from 0. Tag 483 gives n = 3, which
  // uses m_pLEDShapes[2] and m_clrLEDRing[2]. The range test protects both arrays from a shape
  // with another tag.
  const int n = shape->Tag() - 480;
  if (n < 1 || n > 11) return;
  // The shape is painted with the on-screen colour, while the ring array and the controller get
  // the converted one. The two must not be mixed up, as the palette can give them different
  // values.
  if (m_pLEDShapes[n - 1] != nullptr) m_pLEDShapes[n - 1]->Brush().SetColor(picked);
  m_clrLEDRing[n - 1] = device;
  ClearRegister100Bit0(1);
  m_RingLED.EffectSetting_SetColor(m_nLEDEffect, n, device);
  ClearRegister100Bit0(0);
  SendHIDCommit();
}

// ---------------------------------------------------------------- speed slider

// The cursor of a knob event on the screen (the event's place, which is where
// the cursor was when the message was made).
void TAudioMainForm::LEDSliderImageMouseDown(ui::TObject*, ui::TMouseButton Button, ui::TShiftState, int X, int Y) {
  if (LEDLightingRefused(true)) return;
  if (Button != ui::mbLeft || LEDBarImage == nullptr || LEDSliderDownImage == nullptr) return;
  // The bar and knob sizes are recorded at the press, and the move handler works from these values
  // for the whole drag.
  m_nLEDBarLeft = LEDBarImage->Left();
  m_nLEDBarWidth = LEDBarImage->Width();
  m_nLEDKnobWidth = LEDSliderDownImage->Width();
  // Kept in screen coordinates because the knob moves with the mouse; a point relative to the knob
  // would shift with every step.
  m_ptDragStart = LEDSliderDownImage->ClientToScreen(POINT{X, Y});
  ui::TWinControl* parent = LEDSliderDownImage->Parent();
  if (parent == nullptr) return;
  // The drag starts just when the parent finds a control under the cursor. Both flags are set
  // last, so an early return leaves no drag under way.
  m_pDragControl = parent->ControlAtPos(parent->ScreenToClient(m_ptDragStart), true, false);
  if (m_pDragControl == nullptr) return;
  m_nDragTop = LEDSliderDownImage->Top();
  m_nDragLeft = LEDSliderDownImage->Left();
  m_bDragging = 1;
  m_bLEDSliderDragging = 1;
}

void TAudioMainForm::LEDSliderImageMouseMove(ui::TObject*, ui::TShiftState, int X, int Y) {
  if (LEDLightingRefused(false)) return;
  if (m_bLEDSliderDragging != 1 || LEDSliderDownImage == nullptr) return;
  const POINT cursor = LEDSliderDownImage->ClientToScreen(POINT{X, Y});
  const int travel = m_nLEDBarWidth - m_nLEDKnobWidth;
  // Counted from the place of the press, not from the last move, so clamping and rounding do not
  // add up during a drag. After the cursor has gone past an end, the knob moves again once the
  // cursor is back within the range.
  int x = m_nDragLeft + (cursor.x - m_ptDragStart.x);
  if (x > m_nLEDBarLeft + travel) x = m_nLEDBarLeft + travel;
  if (x < m_nLEDBarLeft) x = m_nLEDBarLeft;
  // The 3 pixels are added to the picture alone. x keeps the clamped position, so the percentage
  // below does not include them.
  LEDSliderDownImage->SetLeft(x == m_nLEDBarLeft ? x : x + 3);
  m_nLEDKnobLeft = LEDSliderDownImage->Left();
  // A track not wider than its knob has no travel: the knob stays at the slow end.
  int percent = travel > 0 ? std::abs(x - m_nLEDBarLeft) * 100 / travel : 0;
  if (percent < 1) percent = 1;
  if (percent > 100) percent = 100;
  m_nLEDMultiBreathePercent = percent;
  // With a travel of 200 and the knob 50 pixels in, percent is 25 and speed is 25 * 255 / 100 =
  // 63.
  int speed = percent * 255 / 100;
  if (speed < 1) speed = 1;
  if (speed > 255) speed = 255;
  // Mirrors the value in the same sense as SetLEDSliderPosition mirrors the place, so 63 becomes
  // 192. The right end would give 0 and is raised to 1, which keeps m_nLEDSliderSpeed within 1 to
  // 255.
  if (m_iFastSpeedRightSide == 1) {
    m_nLEDSliderSpeed = 255 - speed;
    if (m_nLEDSliderSpeed == 0) m_nLEDSliderSpeed = 1;
  } else {
    m_nLEDSliderSpeed = speed;
  }
  // Sent on every move of the drag, so the light follows the knob and the release has no speed
  // left to send.
  ClearRegister100Bit0(1);
  m_RingLED.EffectSetting_SetSpeed(m_nLEDSliderSpeed);
  ClearRegister100Bit0(0);
  SendHIDCommit();
}

void TAudioMainForm::LEDSliderImageMouseUp(ui::TObject*, ui::TMouseButton Button, ui::TShiftState, int, int) {
  if (LEDLightingRefused(false)) return;
  // A release without a drag sends nothing. After a drag the bracket is opened and closed with no
  // setting inside, followed by a last commit.
  if (Button != ui::mbLeft || m_bLEDSliderDragging != 1) return;
  m_bLEDSliderDragging = 0;
  m_bDragging = 0;
  ClearRegister100Bit0(1);
  ClearRegister100Bit0(0);
  SendHIDCommit();
}

// ---------------------------------------------------------------- save and defaults

void TAudioMainForm::OnLEDImageMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  auto* image = dynamic_cast<ui::TImage*>(Sender);
  if (image == nullptr) return;
  if (LEDLightingRefused(true)) return;
  switch (image->Tag()) {
    case kTagSave:
      if (NamesFile(m_ImageRecords[kSaveDown])) {
        ApplySkinImage(m_ImageRecords[kSaveDown], image);
        ColourLabelByState(kLEDEffectSaveLabel, LEDEffectSaveLabel, true);
      }
      ClearRegister100Bit0(1);
      // For the start target the chosen effect is written as start effect and remembered before
      // SaveEEPROM runs. For the current target SaveEEPROM alone does the saving. Both stay inside
      // one bracket.
      if (m_RingLED.LEDTarget == 2) {
        m_RingLED.WriteSTARTEffectToEEPROM(m_nLEDEffect);
        RememberStartEffect(m_RingLED, m_nLEDEffect);
      }
      m_RingLED.SaveEEPROM();
      m_RingLED.ClearExectItemVector();
      ClearRegister100Bit0(0);
      SendHIDCommit();
      break;
    case kTagSetDefault:
      if (NamesFile(m_ImageRecords[kSetDefaultDown])) {
        ApplySkinImage(m_ImageRecords[kSetDefaultDown], image);
        ColourLabelByState(kLEDEffectSetDefaultLabel, LEDEffectSetDefaultLabel, true);
      }
      break;
    default:
      break;
  }
}

void TAudioMainForm::OnLEDImageMouseUp(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  auto* image = dynamic_cast<ui::TImage*>(Sender);
  if (image == nullptr) return;
  if (LEDLightingRefused(true)) return;
  // The confirmation depends on the skin as well: it is shown if the save button's up record names
  // a file.
  if (image->Tag() == kTagSave && NamesFile(m_ImageRecords[kSaveUp])) {
    ApplySkinImage(m_ImageRecords[kSaveUp], image);
    ColourLabelByState(kLEDEffectSaveLabel, LEDEffectSaveLabel, false);
    ui::Application->MessageBox(m_LabelRecords[kLEDEffectSaveOKLabel].Text, m_AppFolderPath.InstallAppTitle, MB_OK);
  } else if (image->Tag() == kTagSetDefault && NamesFile(m_ImageRecords[kSetDefaultUp])) {
    ApplySkinImage(m_ImageRecords[kSetDefaultUp], image);
    ColourLabelByState(kLEDEffectSetDefaultLabel, LEDEffectSetDefaultLabel, false);
  }
}

void TAudioMainForm::OnLEDLabelMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                         int Y) {
  auto* label = dynamic_cast<ui::TLabel*>(Sender);
  if (label == nullptr) return;
  if (LEDLightingRefused(true)) return;
  // The picture is passed as sender, because the picture handler casts it to TImage and chooses
  // the action by its tag. A label with no matching picture does nothing.
  if (ui::TImage* image = FindImageByTag(label->Tag())) OnLEDImageMouseDown(image, Button, Shift, X, Y);
}

void TAudioMainForm::OnLEDLabelMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                       int Y) {
  auto* label = dynamic_cast<ui::TLabel*>(Sender);
  if (label == nullptr) return;
  if (LEDLightingRefused(false)) return;
  if (ui::TImage* image = FindImageByTag(label->Tag())) OnLEDImageMouseUp(image, Button, Shift, X, Y);
}

void TAudioMainForm::LEDEffectSaveImageClick(ui::TObject*) {}  // the save happens on mouse down

// Empty because a press on the label has already gone through OnLEDLabelMouseDown to the picture's
// save.
void TAudioMainForm::LEDEffectSaveLabelClick(ui::TObject*) {}

void TAudioMainForm::LEDEffectSetDefaultImageClick(ui::TObject*) {
  // The press has already shown the refusal; the click then changes nothing.
  if (LEDLightingRefused(false)) return;
  // For the current target the default applies to the effect on the page; colours and knob are
  // then refreshed to show the restored values.
  if (m_RingLED.LEDTarget == 1) {
    ClearRegister100Bit0(1);
    m_RingLED.EffectSetting_SetDefault(m_nLEDEffect);
    ClearRegister100Bit0(0);
    SendHIDCommit();
    RefreshLEDPreview();
    SetLEDSliderPosition();
    return;
  }
  // For the start target the default is the start effect last known to be stored, which becomes
  // the page's choice again. If that value has no picture, as with 7 or 0, ring is checked and
  // used.
  int type = m_RingLED.m_btStartEffectType;
  if (type >= 1 && type <= 8 && type != 7) {
    SetLEDEffectChecked(type);
    m_nPrevLEDEffect = m_nLEDEffect;
    m_nLEDEffect = type;
  } else {
    SetLEDRingChecked();
    type = 8;
  }
  ClearRegister100Bit0(1);
  m_RingLED.EffectSetting_SetDefault(type);
  ClearRegister100Bit0(0);
  SendHIDCommit();
  m_RingLED.ClearExectItemVector();
}

void TAudioMainForm::LEDEffectSetDefaultLabelClick(ui::TObject* Sender) {
  if (LEDLightingRefused(true)) return;
  LEDEffectSetDefaultImageClick(Sender);
}

void TAudioMainForm::LEDSAEffectSaveLabelClick(ui::TObject* Sender) {
  if (LEDLightingRefused(true)) return;
  LEDSAEffectSaveImageClick(Sender);
}

void TAudioMainForm::LEDSAEffectSaveImageClick(ui::TObject*) {
  if (LEDLightingRefused(true)) return;
  // It saves the start effect chosen in LED page mode 5; in any other mode
  // there is no such choice and nothing is stored.
  if (m_iLEDPageMode != 5) return;
  // The choice is numbered by place on the page, where multi-breathe is fifth, rainbow sixth and
  // ring seventh; as types these are 6, 5 and 8. The else branches matter, since separate tests
  // would turn 5 into 6 and straight back into 5.
  int type = m_nSAEffectIndex;
  if (type == 5) type = 6;
  else if (type == 6) type = 5;
  else if (type == 7) type = 8;
  ClearRegister100Bit0(1);
  m_RingLED.WriteSTARTEffectToEEPROM(type);
  RememberStartEffect(m_RingLED, type);
  m_RingLED.SaveEEPROM();
  ClearRegister100Bit0(0);
  SendHIDCommit();
}

void TAudioMainForm::LEDTitleClick(ui::TObject*) {
  if (LEDLightingRefused(true)) return;
  // In mode 5 ShowLEDEffectLabels passes page 1 for the seven labels and returns before it reaches
  // the shapes.
  if (m_iLEDPageMode == 5) ShowLEDEffectLabels();
}

void TAudioMainForm::OnLEDSATitleClick(ui::TObject*) { LEDLightingRefused(true); }

void TAudioMainForm::LEDSABlinkImageClick(ui::TObject*) {
  // Just records the choice; LEDSAEffectSaveImageClick writes it to the device. Number 3 is blink
  // both as place and as type, so it needs no translation.
  if (m_iLEDPageMode == 5) m_nSAEffectIndex = 3;
}

// ---------------------------------------------------------------- binding

void TAudioMainForm::BindLEDEffectPageHandlers() {
  using Click = void (TAudioMainForm::*)(ui::TObject*);
  // Pairs each clickable picture with its handler. Controls may be null, and the loop below skips
  // those.
  const struct {
    ui::TImage* image;
    Click click;
  } checks[] = {
      {LEDOffCheckImage, &TAudioMainForm::LEDOffCheckImageClick},
      {LEDSingleCheckImage, &TAudioMainForm::LEDSingleCheckImageClick},
      {LEDBlinkCheckImage, &TAudioMainForm::LEDBlinkCheckImageClick},
      {LEDBreatheCheckImage, &TAudioMainForm::LEDBreatheCheckImageClick},
      {LEDMultiBreatheCheckImage, &TAudioMainForm::LEDMultiBreatheCheckImageClick},
      {LEDRainbowCheckImage, &TAudioMainForm::LEDRainbowCheckImageClick},
      {LEDRingCheckImage, &TAudioMainForm::LEDRingCheckImageClick},
      {LEDCurrentEffectCheckImage, &TAudioMainForm::LEDCurrentEffectCheckImageClick},
      {LEDStartEffectCheckImage, &TAudioMainForm::LEDStartEffectCheckImageClick},
      {LEDEffectSaveImage, &TAudioMainForm::LEDEffectSaveImageClick},
      {LEDEffectSetDefaultImage, &TAudioMainForm::LEDEffectSetDefaultImageClick},
  };
  for (const auto& check : checks) {
    if (check.image == nullptr) continue;
    // The local copy lets the lambda hold the handler by value, as checks is gone once this method
    // returns. The lambdas also keep this, so the form must outlive their use.
    const Click click = check.click;
    check.image->OnClick = [this, click](ui::TObject* s) { (this->*click)(s); };
  }
  // One set of handlers serves both buttons, as the sender's tag tells them apart.
  const auto imageDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLEDImageMouseDown(s, b, sh, x, y);
  };
  const auto imageUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLEDImageMouseUp(s, b, sh, x, y);
  };
  const auto labelDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLEDLabelMouseDown(s, b, sh, x, y);
  };
  const auto labelUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLEDLabelMouseUp(s, b, sh, x, y);
  };
  for (ui::TImage* image : {LEDEffectSaveImage, LEDEffectSetDefaultImage}) {
    if (image == nullptr) continue;
    image->OnMouseDown = imageDown;
    image->OnMouseUp = imageUp;
  }
  for (ui::TLabel* label : {LEDEffectSaveLabel, LEDEffectSetDefaultLabel}) {
    if (label == nullptr) continue;
    label->OnMouseDown = labelDown;
    label->OnMouseUp = labelUp;
  }
  if (LEDEffectSaveLabel != nullptr)
    LEDEffectSaveLabel->OnClick = [this](ui::TObject* s) { LEDEffectSaveLabelClick(s); };
  if (LEDEffectSetDefaultLabel != nullptr)
    LEDEffectSetDefaultLabel->OnClick = [this](ui::TObject* s) { LEDEffectSetDefaultLabelClick(s); };
  if (LEDSAEffectSaveLabel != nullptr)
    LEDSAEffectSaveLabel->OnClick = [this](ui::TObject* s) { LEDSAEffectSaveLabelClick(s); };
  if (LEDSliderDownImage != nullptr) {
    LEDSliderDownImage->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      LEDSliderImageMouseDown(s, b, sh, x, y);
    };
    LEDSliderDownImage->OnMouseMove = [this](ui::TObject* s, ui::TShiftState sh, int x, int y) {
      LEDSliderImageMouseMove(s, sh, x, y);
    };
    LEDSliderDownImage->OnMouseUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      LEDSliderImageMouseUp(s, b, sh, x, y);
    };
  }
  ui::TShape* const shapes[11] = {LED01Shape, LED02Shape, LED03Shape, LED04Shape, LED05Shape, LED06Shape,
                                  LED07Shape, LED08Shape, LED09Shape, LED10Shape, LED11Shape};
  for (ui::TShape* shape : shapes) {
    if (shape == nullptr) continue;
    // One handler serves all eleven shapes and finds the colour by tag, so a shape's tag must
    // agree with its place in m_pLEDShapes.
    shape->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      OnLEDShapeMouseDown(s, b, sh, x, y);
    };
  }
}
