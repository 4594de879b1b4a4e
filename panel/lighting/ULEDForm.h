#pragma once
// The LED test window: a plain dialog that drives the LED controller directly
// through the SDK's RGB calls (palette colours, effect and speed, effect
// colours, brightness, LED choice), over the chip's I2C master ("Master") or
// the HID slave calls.
#include <atomic>
#include <cstdint>

#include "panel/lighting/LEDWindowWorker.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

class TLEDForm : public ui::TForm {
 public:
  explicit TLEDForm(ui::TComponent* owner);
  ~TLEDForm() override;
  const wchar_t* ClassName() const override { return L"TLEDForm"; }

  ui::TGroupBox *GroupBoxColor = nullptr, *GroupBoxEffect = nullptr, *GroupBoxBrightness = nullptr;
  ui::TGroupBox *GroupBoxLEDNumber = nullptr, *GroupBoxMS = nullptr;
  ui::TShape *Shape1 = nullptr, *Shape2 = nullptr, *Shape3 = nullptr, *Shape4 = nullptr, *Shape5 = nullptr,
             *Shape6 = nullptr, *Shape7 = nullptr;
  ui::TButton* ButtonSetColor = nullptr;
  ui::TRadioButton *RadioButtonOff = nullptr, *RadioButtonOn = nullptr, *RadioButtonBlinking = nullptr,
                   *RadioButtonBreathe = nullptr, *RadioButtonRainbow = nullptr,
                   *RadioButtonMultiBreathe = nullptr, *RadioButtonSingleRandom = nullptr;
  ui::TTrackBar *TrackBarBlinking = nullptr, *TrackBarBreathe = nullptr, *TrackBarRainbow = nullptr,
                *TrackBarMultiBreathe = nullptr, *TrackBarSingleRandom = nullptr;
  ui::TShape *ShapeSingleColor = nullptr, *ShapeBlinkingColor = nullptr, *ShapeBreatheColor = nullptr;
  ui::TLabel* LabelBrightness = nullptr;
  ui::TTrackBar* TrackBarBrightness = nullptr;
  ui::TRadioButton *RadioButtonLED1 = nullptr, *RadioButtonLED2 = nullptr, *RadioButtonAllLED = nullptr;
  ui::TRadioButton *RadioButtonMaster = nullptr, *RadioButtonSlave = nullptr;
  ui::TButton* ButtonClose = nullptr;
  ui::TColorDialog* ColorDialog = nullptr;

  void FormShow(ui::TObject* Sender);
  void FormClose(ui::TObject* Sender, ui::TCloseAction& Action);
  void FormDestroy(ui::TObject* Sender);
  void ShapeMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void ButtonSetColorClick(ui::TObject* Sender);
  void SingleColorShapeMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void RadioButtonOffMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void RadioButtonOnMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void RadioButtonMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void RadioButtonClick(ui::TObject* Sender) {}
  void RadioButtonOnClick(ui::TObject* Sender) {}
  void TrackBarEffectChange(ui::TObject* Sender);
  void TrackBarBrightnessChange(ui::TObject* Sender);
  void RadioButtonLED1Click(ui::TObject* Sender) { m_nLEDSelect = 1; }
  void RadioButtonLED2Click(ui::TObject* Sender) { m_nLEDSelect = 2; }
  void RadioButtonAllLEDClick(ui::TObject* Sender) { m_nLEDSelect = 0; }
  void ButtonCloseClick(ui::TObject* Sender) { Close(); }

  ui::TShape* FindShapeByTag(int tag) const;
  ui::TTrackBar* FindTrackBarByTag(int tag) const;
  ui::TRadioButton* FindRadioButtonByTag(int tag) const;
  // The window's bracket around each command (register 0x100, bit 0).
  void SetHIDRegFunctionBIT(int flag);
  // The worker's pass: the selected effect with its newest speed.
  void LEDCommandThread();

  int m_nSelectedShape = 1;
  // Shared with the worker.
  std::atomic<int> m_nSelectedEffect{1};
  std::atomic<uint8_t> m_btSpeed[8] = {};
  std::atomic<uint8_t> m_btSlaveAddress{0x3A};
  std::atomic<int> m_nLEDSelect{0};
  int m_nTimeOut = 500;
  HANDLE m_hThread = nullptr;  // the worker, from the first showing to the window's end
  LEDWindowWorker m_Worker{[this] { LEDCommandThread(); }};

 private:
  bool Master() const { return RadioButtonMaster != nullptr && RadioButtonMaster->Checked(); }
  // The mode call by the transport.
  void SendMode(int effect, int speed);
  // The colour dialog; false when cancelled.
  bool PickColour(ui::TColor& colour);
};

// The one LED test window (set when the application creates it).
extern TLEDForm* LEDForm;
