#pragma once
// The ring-LED window: a plain dialog that edits the main window's ring-LED
// controller: the running effect from a list with its speed and the colours
// of up to eleven LEDs, the LED controller's registers stored in its memory,
// and the power-on (start) effect.
#include <windows.h>

#include <string>
#include <vector>

#include "panel/lighting/LEDWindowWorker.h"
#include "panel/lighting/RingLED.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

class TRingLEDForm : public ui::TForm {
 public:
  explicit TRingLEDForm(ui::TComponent* owner);
  ~TRingLEDForm() override;
  const wchar_t* ClassName() const override { return L"TRingLEDForm"; }

  ui::TGroupBox* GroupBox3 = nullptr;
  ui::TComboBox* SAEffectModeComboBox = nullptr;
  ui::TBitBtn* SaveStartEffectBitBtn = nullptr;
  ui::TGroupBox* GroupBox2 = nullptr;
  ui::TComboBox* EffectModeComboBox = nullptr;
  ui::TTrackBar* SpeedTrackBar = nullptr;
  ui::TBitBtn* SelectColorBitBtn = nullptr;
  ui::TShape* Shapes[11] = {};  // Shape1 ... Shape11 (Tags 1-11)
  ui::TBitBtn* WriteToEEPROMBitBtn = nullptr;

  // ---- the window ----
  void FormShow(ui::TObject* Sender);
  void FormClose(ui::TObject* Sender, ui::TCloseAction& Action);
  void SetLEDData();
  void LEDEffectModeChange(ui::TObject* Sender);
  void TrackChange(ui::TObject* Sender);
  void SelectColorBitBtnClick(ui::TObject* Sender);
  void OnShapeMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void WriteToEEPROMBitBtnClick(ui::TObject* Sender);
  void SaveStartEffectBitBtnClick(ui::TObject* Sender);
  // Effect type of a list position (-1 outside the list); the same with the row's text.
  void ReadEffectModebyComboBox(int position, int& type);
  void ReadEffectModeNamebyComboBox(int position, int& type, std::wstring& text);
  // Start code of a start-list position 0-6; other positions leave code as it was.
  void ReadSAEffectModeByComboBoxIndex(int position, int& code);
  void ConvertSpeedValueToSlider(int speed, int& slider);
  void ConvertLimitSpeedValue(int slider, int& speed);
  ui::TShape* FindShapeByTag(int tag) const;
  void MakeExectItem(int type, int speed, int reserved, const int* colours, _Execute_Effect_Param& item);
  void AddExectItem(const _Execute_Effect_Param& item) { m_vecExectItem.push_back(item); }
  void ClearExectItemVector() { m_vecExectItem.clear(); }
  void RecoverEffectData1();
  void RecoverEffectData2();
  // The worker's pass.
  void LEDCommandThread();

  // ---- commands ----
  void SetEffectMode(int type);
  void EffectSetting_LEDOff();
  void EffectSetting_SingleColor();
  void EffectSetting_Blinking();
  void EffectSetting_Breathe();
  void EffectSetting_Rainbow();
  void EffectSetting_MultiBreathe();
  void EffectSetting_SingleRandom();
  void EffectSetting_Ring();
  void EffectSetting_SingleColorColorNew();
  void EffectSetting_BlinkColorNew();
  void EffectSetting_BreatheColorNew();
  void EffectSetting_RainbowColorNew();
  void EffectSetting_MultiBreatheColor();
  void EffectSetting_SingleRandomColor();
  void EffectSetting_RingColor();
  void EffectSetting_BlinkingModeNew();
  void EffectSetting_BreatheModeNew();
  void EffectSetting_RainbowModeNew();
  void EffectSetting_MultiBreatheMode();
  void EffectSetting_MultiBreatheModeNew();
  void EffectSetting_SingleRandomMode();
  void EffectSetting_SingleRandomModeNew();
  void EffectSetting_RingMode();
  void SaveEEPROM();
  void WriteSTARTEFFECTToEEPROM();
  void SetHIDRegFunctionBIT(int flag);
  void DelayTime(int ms);
  void DebugNewWriteI2C(int reg, int data, int count);

  // The controller the window edits: the main window's unless one is set.
  CRingLED* RingLED() const;
  CRingLED* m_pRingLED = nullptr;

  HANDLE m_hThread = nullptr;  // the worker, from the first showing to the window's end
  int m_bById = 1;
  int m_nDelayTime = 8;
  std::vector<_Execute_Effect_Param> m_vecExectItem;
  int m_clrPicked = 0;
  int m_nSelectedShape = 1;
  LEDWindowWorker m_Worker{[this] { LEDCommandThread(); }};

 private:
  // The lists filled, each showing the running effect (or the stored start effect).
  void FillLists();
  // The step command by the window's transport.
  void SendStep();
  void Highlight(ui::TShape* shape, bool on);
  // One register write of the family: write, debug line, pause; once more on failure.
  int WriteRegister(uint8_t reg, uint8_t value, int pause, int retryPause);
  // An SDK call, the pause, and once more with the pause on failure.
  template <typename Call>
  void SdkWithRetry(Call call) {
    const int result = call();
    DelayTime(m_nDelayTime);
    if (result != 0) {
      call();
      DelayTime(m_nDelayTime);
    }
  }
  // A colour triple to base, base + 1, base + 2 with the window's pause.
  void WriteColour(uint8_t base, int colour);
  // A speed register; early: the bracket closes after the first write.
  void WriteSpeed(uint8_t reg, int speed, bool timed, bool early);
  // The palette-colour call for colour i of the multi-breathe set.
  void SendPaletteColour(int index, int colour);
  int SpeedOfType(int type) const;
};

// The one ring-LED window (set when the application creates it).
extern TRingLEDForm* RingLEDForm;
