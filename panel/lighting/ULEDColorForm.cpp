// The LED colour picker: its controls, the palette copied from the main
// window or laid out from the skin's pictures, the selection, OK and Cancel.
#include "panel/lighting/ULEDColorForm.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "panel/lighting/LEDProtocol.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/LEDColorSkin.h"
#include "panel/skin/LanguageIni.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

// The destructor clears this pointer, but only when it still names the form being destroyed, so a
// newer form is not lost.
TLEDColorForm* LEDColorForm = nullptr;

namespace {

// Tags are how the handlers and lookups find controls: shapes use 1 to 48, pictures 101 to 148,
// and the background and buttons 201 to 203. The ranges must stay apart, as OnImageMouseDown works
// out the picture number from the tag. A button's picture and label share a tag, which works
// because lookups also go by class.
constexpr int kTagBackground = 201, kTagOK = 202, kTagCancel = 203;
constexpr int kImageTagBase = 100;
// Skin picture records of the OK and Cancel pictures.
constexpr int kOKImageUp = LED_OK_UP_IMAGE_SLOT, kOKImageDown = LED_OK_UP_IMAGE_SLOT + 1,
              kCancelImageUp = LED_OK_UP_IMAGE_SLOT + 2, kCancelImageDown = LED_OK_UP_IMAGE_SLOT + 3;
constexpr ui::TColor kHighlightPen = 0xF0CAA6;

// An empty file name means the skin brings no such picture; callers then leave the present one in
// place.
bool NamesFile(const SkinImageRecord& record) { return record.FileName[0] != L'\0'; }

std::wstring Numbered(const wchar_t* prefix, int nn, const wchar_t* suffix) {
  return LEDPaletteKey(prefix, nn, suffix);
}

}  // namespace

// Builds the controls with fixed default positions. FormShow later replaces the colour and skin
// parts with the main window's layout, so the bounds given here matter where the skin supplies
// nothing.
TLEDColorForm::TLEDColorForm(ui::TComponent* owner) : ui::TForm(owner) {
  using namespace std::placeholders;
  SetName(L"LEDColorForm");
  SetCaption(L"LED_Color");
  SetBorderStyle(ui::bsNone);
  SetBorderIcons(0);
  SetPosition(ui::poMainFormCenter);
  SetClientSize(260, 282);
  OnShow = [this](ui::TObject* s) { FormShow(s); };
  OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    FormMouseDown(s, b, sh, x, y);
  };
  // A showing ended other than by OK or Cancel (the system's close command)
  // picks no colour.
  OnClose = [this](ui::TObject*, ui::TCloseAction&) {
    if (!m_bClosing) m_clrResult = -1;
    // Cleared for the next showing; left set, a later system close would keep the previous result
    // instead of reporting no colour.
    m_bClosing = false;
  };
  const auto imageDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnImageMouseDown(s, b, sh, x, y);
  };

  ColorSettingGroupBox = new ui::TGroupBox(this);
  ColorSettingGroupBox->SetName(L"ColorSettingGroupBox");
  ColorSettingGroupBox->SetCaption(L"Color Setting");
  ColorSettingGroupBox->SetParent(this);
  ColorSettingGroupBox->SetBounds(0, 0, 260, 282);
  // The box shares the handler of the colour pictures. It is given no tag, and tag 0 is the case
  // in which that handler moves the window.
  ColorSettingGroupBox->OnMouseDown = imageDown;
  ui::TWinControl* box = ColorSettingGroupBox;

  LEDColorImage = new ui::TImage(this);
  LEDColorImage->SetName(L"LEDColorImage");
  LEDColorImage->SetTag(kTagBackground);
  LEDColorImage->SetParent(box);
  LEDColorImage->SetBounds(0, 0, 260, 282);
  LEDColorImage->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnBackgrounMouseDown(s, b, sh, x, y);
  };

  for (int nn = 1; nn <= 48; ++nn) {
    // Default grid of eight columns and six rows, 26 pixels apart. Shape 10 falls in column 1, row
    // 1, at left 42 and top 55; shape 48 ends up at 198, 159.
    const int column = (nn - 1) % 8, row = (nn - 1) / 8;
    auto* shape = new ui::TShape(this);
    shape->SetName(Numbered(L"LED", nn, L"ColorShape"));
    shape->SetTag(nn);
    shape->SetParent(box);
    shape->SetBounds(16 + 26 * column, 29 + 26 * row, 20, 20);
    shape->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      OnShapeMouseDown(s, b, sh, x, y);
    };
    LEDColorShapes[nn - 1] = shape;
  }
  for (int nn = 1; nn <= 48; ++nn) {
    auto* image = new ui::TImage(this);
    image->SetName(Numbered(L"LED", nn, L"ColorImage"));
    image->SetTag(kImageTagBase + nn);
    image->SetParent(box);
    image->SetTransparent(true);
    // The pictures start hidden and without bounds. LayoutColorImages places and shows them, and
    // only when the palette is made of pictures rather than shapes.
    image->SetVisible(false);
    image->OnMouseDown = imageDown;
    LEDColorImages[nn - 1] = image;
  }

  LEDOKImage = new ui::TImage(this);
  LEDOKImage->SetName(L"LEDOKImage");
  LEDOKImage->SetTag(kTagOK);
  LEDOKImage->SetParent(box);
  LEDOKImage->SetBounds(40, 236, 80, 28);
  LEDOKImage->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLEDOKImageMouseDown(s, b, sh, x, y);
  };
  LEDOKImage->OnMouseUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLEDOKImageMouseUp(s, b, sh, x, y);
  };
  // OK acts on mouse-up and its click handlers are empty, while Cancel acts on the click.
  LEDOKImage->OnClick = [this](ui::TObject* s) { OnLEDOKImageClick(s); };
  LEDColorOKLabel = new ui::TLabel(this);
  LEDColorOKLabel->SetName(L"LEDColorOKLabel");
  LEDColorOKLabel->SetTag(kTagOK);
  LEDColorOKLabel->SetParent(box);
  LEDColorOKLabel->SetTransparent(true);
  LEDColorOKLabel->SetBounds(60, 242, 40, 16);
  LEDColorOKLabel->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLEDOKLabelMouseDown(s, b, sh, x, y);
  };
  LEDColorOKLabel->OnMouseUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLEDOKLabelMouseUp(s, b, sh, x, y);
  };
  LEDColorOKLabel->OnClick = [this](ui::TObject* s) { OnLEDOKLabelClick(s); };

  LEDColorCancelImage = new ui::TImage(this);
  LEDColorCancelImage->SetName(L"LEDColorCancelImage");
  LEDColorCancelImage->SetTag(kTagCancel);
  LEDColorCancelImage->SetParent(box);
  LEDColorCancelImage->SetBounds(140, 236, 80, 28);
  LEDColorCancelImage->OnClick = [this](ui::TObject* s) { OnLEDCancelImageClick(s); };
  LEDColorCancelLabel = new ui::TLabel(this);
  LEDColorCancelLabel->SetName(L"LEDColorCancelLabel");
  LEDColorCancelLabel->SetTag(kTagCancel);
  LEDColorCancelLabel->SetParent(box);
  LEDColorCancelLabel->SetTransparent(true);
  LEDColorCancelLabel->SetBounds(155, 242, 50, 16);
  LEDColorCancelLabel->OnClick = [this](ui::TObject* s) { OnLEDOKCancelClick(s); };
  LEDColorCancelLabel->OnDblClick = [this](ui::TObject* s) { OnLEDCancelLabelDbClick(s); };
}

TLEDColorForm::~TLEDColorForm() {
  if (LEDColorForm == this) LEDColorForm = nullptr;
}

// ---------------------------------------------------------------- showing

void TLEDColorForm::FormShow(ui::TObject*) {
  OutputDebugStringW(L"[TLEDColorForm::FormShow]");
  TAudioMainForm* main = AudioMainForm;
  if (main == nullptr) return;
  for (int nn = 1; nn <= 48; ++nn) {
    ui::TShape* own = FindShapeByTag(nn);
    // The main window keeps the palette's shapes from index 11 on: shape 1 copies entry 11 and
    // shape 48 copies entry 58. If either side is missing, that shape keeps what it had.
    const ui::TShape* layout = main->m_pLEDShapes[10 + nn];
    if (own == nullptr || layout == nullptr) continue;
    own->SetBounds(layout->Left(), layout->Top(), layout->Width(), layout->Height());
    own->SetShape(const_cast<ui::TShape*>(layout)->Shape());
    // This copied brush colour is what a click on the shape returns, so the choice follows the
    // main window's palette as it was when the picker was shown.
    own->Brush().SetColor(const_cast<ui::TShape*>(layout)->Brush().Color());
    own->SetVisible(layout->Visible());
  }
  LayoutColorImages();
  ApplyOKCancelSkin();
}

void TLEDColorForm::LayoutColorImages() {
  TAudioMainForm* main = AudioMainForm;
  // The palette has two forms. With a shape colour count above 0 the coloured shapes are used and
  // the pictures are left alone; otherwise the skin's pictures are laid out.
  if (main == nullptr || main->m_nLEDShapeColorCount > 0) return;
  for (int nn = 1; nn <= 48; ++nn) {
    ui::TImage* image = FindImageByTag(kImageTagBase + nn);
    main->ApplySkinImage(main->m_ImageRecords[LED_COLOR_IMAGE_SLOT + nn], image);
    // Pictures beyond the skin's count are hidden: with a count of 24, tags 101 to 124 show and
    // 125 to 148 do not.
    if (image != nullptr) image->SetVisible(nn <= main->m_nLEDImageColorCount);
  }
}

// Runs at each showing, so both buttons start with their released picture however the last showing
// ended.
void TLEDColorForm::ApplyOKCancelSkin() {
  TAudioMainForm* main = AudioMainForm;
  if (main == nullptr) return;
  main->ApplySkinLabel(main->m_LabelRecords[LANG_LABEL_LED_COLOR_OK], LEDColorOKLabel, 1);
  main->ApplySkinLabel(main->m_LabelRecords[LANG_LABEL_LED_COLOR_CANCEL], LEDColorCancelLabel, 1);
  main->ApplySkinImage(main->m_ImageRecords[LED_COLOR_BACK_IMAGE_SLOT], LEDColorImage);
  main->ApplySkinImage(main->m_ImageRecords[kOKImageUp], LEDOKImage);
  main->ApplySkinImage(main->m_ImageRecords[kCancelImageUp], LEDColorCancelImage);
  LEDColorImage->SetVisible(true);
  LEDOKImage->SetVisible(true);
  LEDColorCancelImage->SetVisible(true);
  // A skin whose background is larger than the window lays the picker out
  // on it: the window grows to show the whole background.
  const int width = std::max(260, LEDColorImage->Left() + LEDColorImage->Width());
  // The base size is the lower limit in each direction separately: a background at 0, 0 of 300 by
  // 200 gives a window of 300 by 282. Since the size is worked out from the base and not from the
  // present window, a smaller background later shrinks it again.
  const int height = std::max(282, LEDColorImage->Top() + LEDColorImage->Height());
  if (width != ClientWidth() || height != ClientHeight()) {
    SetClientSize(width, height);
    // The group box has to grow with the window, because the background, palette and buttons are
    // its children and would be cut off at its edge.
    ColorSettingGroupBox->SetBounds(0, 0, width, height);
  }
}

// ---------------------------------------------------------------- selection

void TLEDColorForm::ReadCaptureColor() {
  // Takes the colour from the screen pixel under the cursor, so it returns what is displayed at
  // that moment. Callers therefore sample before they change a picture or a border.
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  HDC screen = GetDC(nullptr);
  const COLORREF pixel = screen != nullptr ? GetPixel(screen, cursor.x, cursor.y) : CLR_INVALID;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  const int value = static_cast<int>(pixel);
  ledproto::LEDDebugLine(L"[TLEDColorForm::ReadCaptureColor][1] ColorPixel = 0x%08X", value);
  // A failed read gives CLR_INVALID, which as an int is -1, the same value that stands for no
  // colour. It is stored like any other value, so OK would then report no colour.
  if (value == -1) OutputDebugStringW(L"[TLEDColorForm::ReadCaptureColor]Invalid");
  m_clrSelected = value;
  Sleep(20);
}

void TLEDColorForm::OnShapeMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  auto* clicked = dynamic_cast<ui::TShape*>(Sender);
  if (clicked == nullptr) return;
  ReadCaptureColor();
  // The earlier choice gets its thin black border back before the new one is marked, so one shape
  // at a time is highlighted. Clicking the same shape again resets it and marks it once more.
  if (ui::TShape* previous = FindShapeByTag(m_nSelectedShape)) {
    previous->Pen().SetColor(0);
    previous->Pen().SetWidth(1);
  }
  m_nSelectedShape = clicked->Tag();
  clicked->Pen().SetColor(kHighlightPen);
  clicked->Pen().SetWidth(2);
  // Replaces the sampled pixel with the shape's exact brush colour, so a click on the border or a
  // failed screen read does not alter the choice.
  m_clrSelected = clicked->Brush().Color();
}

// Puts the normal picture back on all 48 images, which removes the mark from the one chosen
// before. The stored colour and the visibility set by LayoutColorImages are not touched here.
void TLEDColorForm::ResetColorImages() {
  TAudioMainForm* main = AudioMainForm;
  if (main == nullptr) return;
  for (int nn = 1; nn <= 48; ++nn)
    main->ApplySkinImage(main->m_ImageRecords[LED_COLOR_IMAGE_SLOT + nn], FindImageByTag(kImageTagBase + nn));
}

void TLEDColorForm::OnImageMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  auto* clicked = dynamic_cast<ui::TControl*>(Sender);
  if (clicked == nullptr) return;
  // Must come before the pictures are reset and the marked one is applied; afterwards the pixel
  // could belong to the changed picture instead of the colour that was clicked.
  ReadCaptureColor();
  TAudioMainForm* main = AudioMainForm;
  if (main != nullptr && main->m_nLEDShapeColorCount == 0) ResetColorImages();
  // Picture 105 gives number 5. The group box, with tag 0, gives -100 and fails the range check
  // below. That check also makes the cast to TImage valid, as only the pictures carry tags 101 to
  // 148.
  const int nn = clicked->Tag() - kImageTagBase;
  if (main != nullptr && nn >= 1 && nn <= 48 && NamesFile(main->m_ImageRecords[LED_COLOR_IMAGE_SLOT + nn])) {
    main->ApplySkinImage(main->m_ImageRecords[LED_COLOR_ON_IMAGE_SLOT + nn], static_cast<ui::TImage*>(clicked));
  }
  if (clicked->Tag() == 0) moveWindow();
}

// ---------------------------------------------------------------- OK and Cancel

void TLEDColorForm::OnLEDOKImageMouseDown(ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
  TAudioMainForm* main = AudioMainForm;
  if (main == nullptr) return;
  if (NamesFile(main->m_ImageRecords[kOKImageDown]))
    main->ApplySkinImage(main->m_ImageRecords[kOKImageDown], FindImageByTag(kTagOK));
  // Takes the mark off the chosen picture, but m_clrSelected keeps its colour for the mouse-up
  // that follows.
  if (main->m_nLEDShapeColorCount == 0) ResetColorImages();
}

void TLEDColorForm::OnLEDOKImageMouseUp(ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
  TAudioMainForm* main = AudioMainForm;
  if (main != nullptr && NamesFile(main->m_ImageRecords[kOKImageUp]))
    main->ApplySkinImage(main->m_ImageRecords[kOKImageUp], FindImageByTag(kTagOK));
  // This is where OK takes effect, even when the main window is gone and no picture can be
  // changed.
  closeWith(m_clrSelected);
}

// The label lies over the middle of the OK picture and receives the mouse there itself, so it
// passes both button events on to the picture's handlers.
void TLEDColorForm::OnLEDOKLabelMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift,
                                          int X, int Y) {
  OnLEDOKImageMouseDown(Sender, Button, Shift, X, Y);
}

void TLEDColorForm::OnLEDOKLabelMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                        int Y) {
  OnLEDOKImageMouseUp(Sender, Button, Shift, X, Y);
}

// Deliberately does nothing: the mouse-up has already closed the window with the colour, and
// closing here as well would do it twice.
void TLEDColorForm::OnLEDOKImageClick(ui::TObject*) {}

void TLEDColorForm::OnLEDOKLabelClick(ui::TObject*) {}

void TLEDColorForm::OnLEDCancelImageClick(ui::TObject*) {
  TAudioMainForm* main = AudioMainForm;
  if (main != nullptr) {
    ui::TImage* cancel = FindImageByTag(kTagCancel);
    if (NamesFile(main->m_ImageRecords[kCancelImageDown]))
      main->ApplySkinImage(main->m_ImageRecords[kCancelImageDown], cancel);
    // The pressed picture is followed at once by the released one, so the button is left in its
    // released state for the next showing.
    if (NamesFile(main->m_ImageRecords[kCancelImageUp]))
      main->ApplySkinImage(main->m_ImageRecords[kCancelImageUp], cancel);
    if (main->m_nLEDShapeColorCount == 0) ResetColorImages();
  }
  // -1 tells the caller that no colour was picked, whatever had been selected before.
  closeWith(-1);
}

void TLEDColorForm::OnLEDOKCancelClick(ui::TObject* Sender) { OnLEDCancelImageClick(Sender); }

void TLEDColorForm::OnLEDCancelLabelDbClick(ui::TObject*) {
  OutputDebugStringW(L"[TLEDColorForm::OnLEDCancelLabelDbClick]");
}

// The result and the flag must both be set before Close: the OnClose handler replaces the result
// with -1 when it finds the flag unset.
void TLEDColorForm::closeWith(int result) {
  m_clrResult = result;
  m_bClosing = true;
  Close();
}

// ---------------------------------------------------------------- moving

void TLEDColorForm::FormMouseDown(ui::TObject*, ui::TMouseButton Button, ui::TShiftState, int, int) {
  // The bare form moves with the left button only, whereas the background picture's handler moves
  // the window for any button.
  if (Button == ui::mbLeft) moveWindow();
}

void TLEDColorForm::OnBackgrounMouseDown(ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
  moveWindow();
}

void TLEDColorForm::moveWindow() {
  BeginMoveByMouse();
  ui::Application->ProcessMessages();
}

// Looks up by class and tag together, so a shape never stands in for a picture. The result can be
// null, for instance before any shape has been selected, and callers that use it directly have to
// test it.
ui::TShape* TLEDColorForm::FindShapeByTag(int tag) const { return ui::FindComponentByTag<ui::TShape>(*this, L"TShape", tag); }

ui::TImage* TLEDColorForm::FindImageByTag(int tag) const { return ui::FindComponentByTag<ui::TImage>(*this, L"TImage", tag); }
