// The main window's pointer dispatch: every clickable picture and label is
// known by its Tag. The shared picture handlers act on the Tag under the
// device and hardware-switch gates, labels forward to the picture of their
// Tag, the page-tab labels switch pages, and the three look-ups by Tag.
#include <cwchar>

#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/LanguageIni.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Picture records of the buttons that show a Down picture while held.
constexpr int kCloseImageUp = 1, kMinimizeImageUp = 3;
constexpr int kMenu1ImageUp = 6, kMenu2ImageUp = 8, kMenu3ImageUp = 10;
constexpr int kEQResetImageUp = 31, kD3ResetImageUp = 71, kVirtualResetUpImage = 159;
// Label records whose colours those buttons' labels take.
constexpr int kLabelMenu1 = 0, kLabelMenu2 = 1, kLabelMenu3 = 2;
constexpr int kLabelEQReset = 23, kLabel3DReset = 35, kLabel7ch1Reset = 54;

// A press-and-release button: its Tag, Up record (Down = Up + 1) and the
// label record of its colours (-1: no label colour).
struct HeldButton {
  int tag;
  int upRecord;
  int labelRecord;
};
constexpr HeldButton kHeldButtons[] = {
    {0, kCloseImageUp, -1},         {1, kMinimizeImageUp, -1},     {2, kMenu1ImageUp, kLabelMenu1},
    {3, kMenu2ImageUp, kLabelMenu2}, {4, kMenu3ImageUp, kLabelMenu3}, {5, kEQResetImageUp, kLabelEQReset},
    {6, kD3ResetImageUp, kLabel3DReset},
};

const HeldButton* HeldButtonOf(int tag) {
  for (const HeldButton& button : kHeldButtons)
    if (button.tag == tag) return &button;
  return nullptr;
}

// The page tabs: tab index, Tag of picture and label, Up record (Down = Up +
// 1) and the MainLeftImage record shown while the tab is selected. The three
// later tabs name records no skin key fills, so MainLeftImage is hidden.
struct PageTab {
  int index;
  int tag;
  int upRecord;
  int leftRecord;
};
constexpr PageTab kPageTabs[] = {
    {1, 23, 173, 15}, {3, 25, 175, 16}, {4, 26, 177, 17}, {5, 27, 179, 18},
    {204, 226, 185, 19}, {205, 227, 183, 20}, {206, 228, 181, 21},
};
constexpr int kPageVMEffectUpImage = 185, kPageENCUpImage = 183, kPageLEDUpImage = 181;

// Tags of the speaker motions and the virtual 7.1 switches.
constexpr int kTagClockwise = 49, kTagCounterclockwise = 50, kTagNarrow = 52, kTagEnlarge = 53;
constexpr int kTagVirtualEnable = 47, kTag3DEnable = 8;

bool NamesFile(const SkinImageRecord& record) { return record.FileName[0] != L'\0'; }

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

ui::TImage* TAudioMainForm::FindImageByTag(int tag) const { return ui::FindComponentByTag<ui::TImage>(*this, L"TImage", tag); }
ui::TShape* TAudioMainForm::FindShapeByTag(int tag) const { return ui::FindComponentByTag<ui::TShape>(*this, L"TShape", tag); }
ui::TLabel* TAudioMainForm::FindLabelByTag(int tag) const { return ui::FindComponentByTag<ui::TLabel>(*this, L"TLabel", tag); }

void TAudioMainForm::ShowWarningBox(int labelRecord) {
  ui::Application->MessageBox(m_LabelRecords[labelRecord].Text, m_AppFolderPath.InstallAppTitle, MB_ICONWARNING);
}

namespace {

// While the hardware switch holds virtual 7.1, the speaker pictures and the
// enable button take no clicks of the user's own (replayed button clicks
// pass); the reset also while the switch is off.
bool HardwareSwitchHolds(const TAudioMainForm& form, int tag) {
  if (form.m_bGPIOEnable != 1 || form.m_bGPIOAction != 0) return false;
  if (InRange(tag, 39, 47)) return true;
  return tag == 48 && form.m_nGPIOOnOff == 0;
}

}  // namespace

void TAudioMainForm::OnImageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                      int Y) {
  auto* image = dynamic_cast<ui::TImage*>(Sender);
  if (image == nullptr) return;
  const int tag = image->Tag();
  if (HardwareSwitchHolds(*this, tag)) return;

  ui::TLabel* label = nullptr;
  const bool noLabel = tag == 14 || tag == 15 || tag == 28 || tag == 49 || tag == 50;
  if (tag > 1 && !noLabel) {
    label = FindLabelByTag(tag);
    if (m_bDeviceActive == 0 && tag != 4) {
      ShowWarningBox(LANG_LABEL_WARNING);
      return;
    }
  }

  if (const HeldButton* button = HeldButtonOf(tag)) {
    const SkinImageRecord& down = m_ImageRecords[button->upRecord + 1];
    if (NamesFile(down)) ApplySkinImage(down, image);
    ColourLabelByState(button->labelRecord, label, true);
    return;
  }
  int off = 1;  // TwoStatusButtonChange turns this into "off" on the button
  switch (tag) {
    case 7:
      TwoStatusButtonChange(7, &m_bEQEnable);
      EncodeEQPreset(m_nEQPreset - 1);
      SetEQOnOff(m_bEQEnable);
      break;
    case 8:
      TwoStatusButtonChange(kTag3DEnable, &m_b3DEnable);
      if (m_b3DV7ch1MutuallyExclusive == 1 && m_b3DEnable != 0) {
        m_b7ch1Enable = 0;
        if (fnDLLQX_SetVirtual7ch1_OnOff != nullptr) fnDLLQX_SetVirtual7ch1_OnOff(0);
        SendVirtual7ch1(0);
        if (fnDLLQX_SetVirtual7ch1_Scalar != nullptr) fnDLLQX_SetVirtual7ch1_Scalar(m_fV7ch1Scalar);
        // 7.1 is off on the device now: the button shows it off, also while
        // the hardware switch is on (which would set the member back on).
        DrawVirtualEnable(false);
        if (VirtualEnableImage != nullptr) VirtualEnableImage->SetVisible(false);
        if (m_bCounterclockwise == 1) {
          TwoStatusButtonChange(kTagCounterclockwise, &m_bCounterclockwise);
          if (VirtualCounterclockwiseImage != nullptr) VirtualCounterclockwiseImage->SetVisible(false);
        }
        if (m_bClockwise == 1) {
          TwoStatusButtonChange(kTagClockwise, &m_bClockwise);
          if (VirtualClockwiseImage != nullptr) VirtualClockwiseImage->SetVisible(false);
        }
      }
      Set3DOnOff(m_b3DEnable);
      Set3DEnableBit(m_b3DEnable);
      break;
    case 9:
    case 10:
    case 11:
    case 12:
      SelectEQPreset(tag - 8);
      break;
    case 13:
      TwoStatusButtonChange(13, &m_bFBM);
      SetFBM(m_bFBM);
      break;
    case 14:
      CycleD3AlphaBetaImage(14, m_n3DAlphaState);
      break;
    case 15:
      CycleD3AlphaBetaImage(15, m_n3DBetaState);
      break;
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
      SelectEffect(tag);  // effect Tag - 15
      break;
    case 21:
    case 22:
    case 89:
      // The microphone's own operations belong to the window's thread, also
      // when a hardware button presses from another one.
      RunOnWindowThread([this, tag] {
        if (tag == 21) {
          TwoStatusButtonChange(21, &m_bMicBoost);
          SetMicBoost(m_bMicBoost);
        } else if (tag == 22) {
          TwoStatusButtonChange(22, &m_bMicMute);
          SetMicMute(m_bMicMute);
        } else {
          TwoStatusButtonChange(89, &m_bMicMonitor);
          SetMicMonitor(m_bMicMonitor);
        }
      });
      break;
    case 23:
    case 25:
    case 26:
    case 27:
      ShowPageTabs(tag - 22);
      OnLabelPageMouseDown(label, Button, Shift, X, Y);
      break;
    case 226:
    case 227:
      ShowPageTabs(tag == 226 ? 204 : 205);
      ApplySkinImage(m_ImageRecords[(tag == 226 ? kPageVMEffectUpImage : kPageENCUpImage) + 1], image);
      OnLabelPageMouseDown(label, Button, Shift, X, Y);
      break;
    case 228:
      if (m_iLEDPageMode == 1 || m_iLEDPageMode == 4) {
        ShowPageTabs(206);
        ApplySkinImage(m_ImageRecords[kPageLEDUpImage + 1], image);
        OnLabelPageMouseDown(label, Button, Shift, X, Y);
      }
      break;
    case 28:
      if (m_bDeviceActive != 0) TwoStatusButtonChange(28, &m_bSync);
      break;
    case kTagVirtualEnable: {
      // Under the hardware switch a press that turns virtual 7.1 on wins over
      // 3D: 3D gives way first, and is switched off below with the exclusion.
      if (m_bGPIOEnable == 1 && m_nGPIOOnOff != 0 && m_b3DV7ch1MutuallyExclusive == 1) m_b3DEnable = 0;
      TwoStatusButtonChange(kTagVirtualEnable, &m_b7ch1Enable);
      if (m_b3DV7ch1MutuallyExclusive == 1 && m_b7ch1Enable != 0) {
        m_b3DEnable = 0;
        Set3DOnOff(0);
        Set3DEnableBit(0);
        TwoStatusButtonChange(kTag3DEnable, &off);
        if (EQ3DENImage != nullptr) EQ3DENImage->SetVisible(false);
      }
      SpeakerPosition measured[SPEAKER_COUNT] = {};
      Virtual7ch1Block block = {};
      ComputeSpeakerGeometry(measured, &block);
      ApplyVirtual7ch1(&block);
      if (m_b7ch1Enable == 0) {
        if (m_bCounterclockwise == 1) TwoStatusButtonChange(kTagCounterclockwise, &m_bCounterclockwise);
        if (m_bClockwise == 1) TwoStatusButtonChange(kTagClockwise, &m_bClockwise);
      }
      break;
    }
    case 48:
      if (BeeCheckBox == nullptr || !BeeCheckBox->Checked()) {
        const SkinImageRecord& down = m_ImageRecords[kVirtualResetUpImage + 1];
        if (NamesFile(down)) ApplySkinImage(down, image);
        ColourLabelByState(kLabel7ch1Reset, label, true);
      }
      break;
    case kTagClockwise:
    case kTagCounterclockwise: {
      if ((BeeCheckBox != nullptr && BeeCheckBox->Checked()) || m_b7ch1Enable != 1) break;
      const bool clockwise = tag == kTagClockwise;
      TwoStatusButtonChange(tag, clockwise ? &m_bClockwise : &m_bCounterclockwise);
      int* other = clockwise ? &m_bCounterclockwise : &m_bClockwise;
      if (*other == 1) TwoStatusButtonChange(clockwise ? kTagCounterclockwise : kTagClockwise, other);
      if (m_bNarrow == 1) TwoStatusButtonChange(kTagNarrow, &m_bNarrow);
      if (m_bEnlarge == 1) TwoStatusButtonChange(kTagEnlarge, &m_bEnlarge);
      break;
    }
    case kTagNarrow:
    case kTagEnlarge: {
      if (BeeCheckBox != nullptr && BeeCheckBox->Checked()) break;
      const bool narrow = tag == kTagNarrow;
      TwoStatusButtonChange(tag, narrow ? &m_bNarrow : &m_bEnlarge);
      int* other = narrow ? &m_bEnlarge : &m_bNarrow;
      if (*other == 1) TwoStatusButtonChange(narrow ? kTagEnlarge : kTagNarrow, other);
      if (m_bClockwise == 1) TwoStatusButtonChange(kTagClockwise, &m_bClockwise);
      if (m_bCounterclockwise == 1) TwoStatusButtonChange(kTagCounterclockwise, &m_bCounterclockwise);
      break;
    }
    case 51:
      // The LED button line is high while the button is held.
      TwoStatusButtonChange(51, &m_bLEDOn);
      SetLEDButtonGpio(1);
      m_bLEDButtonHeld = true;
      break;
    default:
      break;
  }
}

void TAudioMainForm::OnImageMouseUp(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  auto* image = dynamic_cast<ui::TImage*>(Sender);
  if (image == nullptr) return;
  const int tag = image->Tag();
  if (HardwareSwitchHolds(*this, tag)) return;
  ui::TLabel* label = tag > 1 ? FindLabelByTag(tag) : nullptr;

  switch (tag) {
    case 0:
    case 1:
    case 5:
    case 6: {
      // Up pictures are applied even when empty.
      const HeldButton* button = HeldButtonOf(tag);
      ApplySkinImage(m_ImageRecords[button->upRecord], image);
      ColourLabelByState(button->labelRecord, label, false);
      break;
    }
    case 2:
      ApplySkinImage(m_ImageRecords[kMenu1ImageUp], Menu1Image);
      SaveProfileDialog();
      ColourLabelByState(kLabelMenu1, label, false);
      break;
    case 3:
      ApplySkinImage(m_ImageRecords[kMenu2ImageUp], Menu2Image);
      LoadProfileDialog();
      ColourLabelByState(kLabelMenu2, label, false);
      break;
    case 4:
      ApplySkinImage(m_ImageRecords[kMenu3ImageUp], Menu3Image);
      ColourLabelByState(kLabelMenu3, label, false);
      break;
    case 39: case 40: case 41: case 42: case 43: case 44: case 45: case 46:
      if (Timer != nullptr) Timer->SetEnabled(true);
      break;
    case 48:
      if (BeeCheckBox == nullptr || !BeeCheckBox->Checked()) {
        ApplySkinImage(m_ImageRecords[kVirtualResetUpImage], image);
        ColourLabelByState(kLabel7ch1Reset, label, false);
      }
      break;
    case 51:
      // Back as before the press, whatever the device did meanwhile; a press
      // the inactive device refused changed nothing.
      if (!m_bLEDButtonHeld) break;
      m_bLEDButtonHeld = false;
      TwoStatusButtonChange(51, &m_bLEDOn);
      SetLEDButtonGpio(0);
      break;
    case 226:
      ApplySkinImage(m_ImageRecords[kPageVMEffectUpImage + (m_bDeviceActive == 1 ? 1 : 0)], PageVMEffectImage);
      break;
    case 227:
      ApplySkinImage(m_ImageRecords[kPageENCUpImage + (m_bDeviceActive == 1 ? 1 : 0)], PageENCImage);
      break;
    case 228:
      if (m_iLEDPageMode != 1) ApplySkinImage(m_ImageRecords[kPageLEDUpImage], PageLEDImage);
      else if (m_bDeviceActive == 1) ApplySkinImage(m_ImageRecords[kPageLEDUpImage + 1], PageLEDImage);
      break;
    default:
      break;
  }
  if (tag == 4 && m_bDeviceActive != 0) ShowAboutForm();
}

void TAudioMainForm::OnLabelMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                      int Y) {
  auto* label = dynamic_cast<ui::TLabel*>(Sender);
  if (label == nullptr) return;
  if (ui::TImage* image = FindImageByTag(label->Tag())) OnImageMouseDown(image, Button, Shift, X, Y);
}

void TAudioMainForm::OnLabelMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                    int Y) {
  auto* label = dynamic_cast<ui::TLabel*>(Sender);
  if (label == nullptr) return;
  if (ui::TImage* image = FindImageByTag(label->Tag())) OnImageMouseUp(image, Button, Shift, X, Y);
}

void TAudioMainForm::OnLabelPageMouseDown(ui::TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  auto* sender = dynamic_cast<ui::TLabel*>(Sender);
  if (sender == nullptr) return;
  if (m_bDeviceActive == 0) {
    ShowWarningBox(LANG_LABEL_WARNING);
    return;
  }
  const bool ledPage = m_iLEDPageMode == 1 || m_iLEDPageMode == 4 || m_iLEDPageMode == 5;
  switch (sender->Tag()) {
    case 23: case 24: case 25: case 27: {
      static constexpr int kPages[] = {1, 5, 2, 3, 4};
      m_nCurrentPage = kPages[sender->Tag() - 23];
      ShowPageTabs(sender->Tag() - 22);
      ui::Application->ProcessMessages();
      if (m_hWaveIn != nullptr) StopMicMeter();
      break;
    }
    case 26:
      m_nCurrentPage = 3;
      ShowPageTabs(4);
      ui::Application->ProcessMessages();
      StartMicMeter();
      break;
    case 226:
      m_nCurrentPage = 8;
      ShowPageTabs(204);
      if (m_hWaveIn != nullptr) StopMicMeter();
      ShowVoiceMagic();
      break;
    case 227:
      m_nCurrentPage = 7;
      ShowPageTabs(205);
      if (m_hWaveIn != nullptr) StopMicMeter();
      ShowENC();
      break;
    case 228:
      if (ledPage) {
        m_nCurrentPage = 6;
        ShowPageTabs(206);
        if (m_hWaveIn != nullptr) StopMicMeter();
      }
      break;
    default:
      break;
  }
  ui::Application->ProcessMessages();
  ShowPage(m_nCurrentPage);
  for (int tag : {23, 24, 25, 26, 228}) ColourLabelByState(LANG_LABEL_PAGE_EQ, FindLabelByTag(tag), false);
  ColourLabelByState(LANG_LABEL_PAGE_EQ, sender, true);
}

void TAudioMainForm::ShowPageTabs(int index) {
  for (const PageTab& tab : kPageTabs) {
    const bool selected = tab.index == index;
    ApplySkinImage(m_ImageRecords[tab.upRecord + (selected ? 1 : 0)], FindImageByTag(tab.tag));
    if (selected) ApplySkinImage(m_ImageRecords[tab.leftRecord], MainLeftImage);
    ColourLabelByState(LANG_LABEL_PAGE_EQ, FindLabelByTag(tab.tag), selected);
  }
}

void TAudioMainForm::BindPointerHandlers() {
  const auto down = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnImageMouseDown(s, b, sh, x, y);
  };
  const auto up = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnImageMouseUp(s, b, sh, x, y);
  };
  const auto labelDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLabelMouseDown(s, b, sh, x, y);
  };
  const auto labelUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLabelMouseUp(s, b, sh, x, y);
  };
  const auto pageDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    OnLabelPageMouseDown(s, b, sh, x, y);
  };
  // Buttons and tabs; slider thumbs and bars are the mouse hook's, and the
  // speaker pictures only take the release.
  for (ui::TImage* image :
       {CloseImage, MinimizeImage, Menu1Image, Menu2Image, Menu3Image, EQResetImage, D3ResetImage,
        EQEQENImage, EQ3DENImage, EQS1Image, EQS2Image, EQS3Image, EQS4Image, D3FBMImage, D3AlphaImage,
        D3BetaImage, EffectButtonNonImage, EffectButtonTheaterImage, EffectButtonStoneGalleryImage,
        EffectButtonLivingroomImage, EffectButtonBathroomImage, MicBoostImage, MicMuteImage, MicMonitorImage,
        PageEQImage, Page3DImage, PageEffectImage, PageMicImage, PageVirtual7p1Image, PageVMEffectImage,
        PageENCImage, PageLEDImage, SyncImage, VirtualEnableImage, VirtualResetImage, VirtualClockwiseImage,
        VirtualCounterclockwiseImage, LEDImage, VirtualNarrowImage, VirtualEnlargeImage, DeviceInImage,
        DeviceOutImage}) {
    image->OnMouseDown = down;
    image->OnMouseUp = up;
  }
  for (ui::TImage* speaker : {VirtualLImage, VirtualRImage, VirtualCImage, VirtualSUBImage, VirtualLSImage,
                              VirtualRSImage, VirtualLBImage, VirtualRBImage})
    speaker->OnMouseUp = up;
  for (ui::TLabel* label :
       {Menu1Label, Menu2Label, Menu3Label, EQResetLabel, D3ResetLabel, EQEQENLabel, EQ3DENLabel,
        EQS1Label, EQS2Label, EQS3Label, EQS4Label, D3FBMLabel, EffectNonLabel, EffectTheaterLabel,
        EffectBathroomLabel, EffectLivingroomLabel, EffectStoneGalleryLabel, MicBoostLabel, MicMuteLabel,
        MicMonitorLabel, SyncLabel, VirtualENLabel, VirtualResetLabel, VirtualClockwiseLabel,
        VirtualCounterclockwiseLabel, VirtualNarrowLabel, VirtualEnlargeLabel, DeviceInLabel, DeviceOutLabel}) {
    label->OnMouseDown = labelDown;
    label->OnMouseUp = labelUp;
  }
  for (ui::TLabel* label : {PageEQLabel, Page3DLabel, PageEffectLabel, PageMicLabel, PageVirtual7p1Label,
                            PageVMEffectLabel, PageENCLabel, PageLEDLabel})
    label->OnMouseDown = pageDown;
  // The 3D page's switch, D33DENImage and D33DENLabel, carries no Tag of its
  // own (0, the close button's): a click on either is a click on the 3D
  // switch of Tag 8, with its gates.
  for (ui::TControl* control : {static_cast<ui::TControl*>(D33DENImage), static_cast<ui::TControl*>(D33DENLabel)}) {
    control->OnMouseDown = [this](ui::TObject*, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      OnImageMouseDown(FindImageByTag(kTag3DEnable), b, sh, x, y);
    };
    control->OnMouseUp = [this](ui::TObject*, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      OnImageMouseUp(FindImageByTag(kTag3DEnable), b, sh, x, y);
    };
  }
  EQResetImage->OnClick = [this](ui::TObject* s) { EQResetImageClick(s); };
  EQResetLabel->OnClick = [this](ui::TObject* s) { EQResetLabelClick(s); };
  // The clicks of the 3D reset and virtual 7.1 reset pictures and labels are
  // bound with the sound pages that own them.
}
