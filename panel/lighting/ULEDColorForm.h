#pragma once
// The LED colour picker: a small borderless modal window in which the user
// picks one colour of the device's LED palette, either from shapes that copy
// the palette laid out on the main window, or, when the skin lays out no
// shapes, from palette pictures whose screen pixels are read. After the modal
// show, m_clrResult holds the picked display colour, or -1 when the user
// cancelled or closed the window otherwise.
#include "ui/Forms.h"

namespace ui {
class TImage;
class TLabel;
class TShape;
class TGroupBox;
}  // namespace ui

class TLEDColorForm : public ui::TForm {
 public:
  explicit TLEDColorForm(ui::TComponent* owner);
  ~TLEDColorForm() override;
  const wchar_t* ClassName() const override { return L"TLEDColorForm"; }

  // Published components.
  ui::TGroupBox* ColorSettingGroupBox = nullptr;
  ui::TImage* LEDColorImage = nullptr;
  ui::TShape* LEDColorShapes[48] = {};  // LED01ColorShape-LED48ColorShape, Tags 1-48
  ui::TImage* LEDColorImages[48] = {};  // LED01ColorImage-LED48ColorImage, Tags 101-148
  ui::TImage* LEDOKImage = nullptr;
  ui::TLabel* LEDColorOKLabel = nullptr;
  ui::TImage* LEDColorCancelImage = nullptr;
  ui::TLabel* LEDColorCancelLabel = nullptr;

  // Published handlers.
  void FormShow(ui::TObject* Sender);
  void FormMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnBackgrounMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnShapeMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnImageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLEDOKImageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLEDOKImageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLEDOKLabelMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLEDOKLabelMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLEDOKImageClick(ui::TObject* Sender);
  void OnLEDOKLabelClick(ui::TObject* Sender);
  void OnLEDCancelImageClick(ui::TObject* Sender);
  void OnLEDOKCancelClick(ui::TObject* Sender);
  void OnLEDCancelLabelDbClick(ui::TObject* Sender);

  // Own operations.
  ui::TShape* FindShapeByTag(int tag) const;
  ui::TImage* FindImageByTag(int tag) const;
  void ReadCaptureColor();
  void ResetColorImages();
  void LayoutColorImages();
  void ApplyOKCancelSkin();

  int m_clrResult = 0;    // -1: no colour
  int m_clrSelected = 0;  // the selection so far (-1 after a failed pixel read)
  int m_nSelectedShape = 1;

 private:
  // Ends the showing; result is what m_clrResult becomes.
  void closeWith(int result);
  void moveWindow();
  bool m_bClosing = false;  // OK or Cancel is closing the window
};

// The one LED colour picker (set when the application creates it).
extern TLEDColorForm* LEDColorForm;
