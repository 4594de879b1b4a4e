// The two-state buttons of the main window: a picture with an Up and a Down
// skin record and a label whose colour follows the state.
#include <cwchar>

#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Picture record slots (Up, Down) and the label record whose colours the
// label takes (-1: the label is left as it is).
struct TwoStateButton {
  int tag;
  int upRecord;
  int downRecord;
  int labelRecord;
};

constexpr TwoStateButton kButtons[] = {
    {7, 27, 28, 21},     // EQEQENImage, LabelEQEnable
    {8, 29, 30, 22},     // EQ3DENImage, LableEQ3DEnable
    {13, 69, 70, 21},    // D3FBMImage, LabelEQEnable
    {21, 127, 128, 44},  // MicBoostImage, LabelMicBoost
    {22, 129, 130, 45},  // MicMuteImage, LabelMicMute
    {49, 151, 152, 50},  // VirtualClockwiseImage, LabelVirtualClockwise
    {50, 153, 154, 51},  // VirtualCounterclockwiseImage, LabelVirtualCounterclockwise
    {51, 13, 14, -1},    // LEDImage
    {52, 155, 156, 52},  // VirtualNarrowImage, LabelVirtualNarrow
    {53, 157, 158, 53},  // VirtualEnlargeImage, LabelVirtualEnlarge
    {54, 22, 23, 19},    // DeviceInImage, DeviceInLabel
    {55, 24, 25, 20},    // DeviceOutImage, DeviceOutLabel
    {89, 139, 140, 48},  // MicMonitorImage, LabelMicMonitor
};

// The 3D page shows the 3D switch (Tag 8) as a pair of its own.
constexpr int kTag3DEnable = 8;
constexpr int kD33DENImageUp = 67, kD33DENImageDown = 68;
constexpr int kLabel3DEnable = 33;

// The virtual 7.1 enable button (Tag 47).
constexpr int kTagVirtualEnable = 47;
constexpr int kVirtualEnableUp = 147, kVirtualEnableDown = 148;
constexpr int kVirtualDisableUp = 149, kVirtualDisableDown = 150;
constexpr int kLabel7ch1Enable = 49;

bool NamesFile(const SkinImageRecord& record) { return record.FileName[0] != L'\0'; }

}  // namespace

void TAudioMainForm::TwoStatusButtonChange(int tag, int* state) {
  if (state == nullptr) return;
  ui::TImage* image = FindImageByTag(tag);
  ui::TLabel* label = FindLabelByTag(tag);

  if (tag == kTagVirtualEnable) {
    if (m_bGPIOEnable == 1) {
      // The enable follows the hardware switch; the flag stays as it is.
      // While 3D is on and excludes virtual 7.1, 7.1 stays off whatever the
      // switch says: every path that turned 3D on has sent 7.1 off, and a
      // press of the enable itself lets 3D give way before it comes here.
      const bool heldOffBy3D = m_b3DV7ch1MutuallyExclusive == 1 && m_b3DEnable != 0;
      m_b7ch1Enable = m_nGPIOOnOff != 0 && !heldOffBy3D ? 1 : 0;
      DrawVirtualEnable(m_b7ch1Enable != 0);
      return;
    }
    const bool down = *state == 0;
    DrawVirtualEnable(down);
    *state = down ? 1 : 0;
    return;
  }

  for (const TwoStateButton& button : kButtons) {
    if (button.tag != tag) continue;
    const bool down = *state == 0;
    const SkinImageRecord& record = m_ImageRecords[down ? button.downRecord : button.upRecord];
    if (NamesFile(record)) ApplySkinImage(record, image);
    ColourLabelByState(button.labelRecord, label, down);
    *state = down ? 1 : 0;
    if (tag == kTag3DEnable) {
      // The switch changes from either page: each picture shows on its own page only.
      if (NamesFile(record)) ShowImageOnPage(record, image, m_nCurrentPage);
      const SkinImageRecord& page3D = m_ImageRecords[down ? kD33DENImageDown : kD33DENImageUp];
      if (NamesFile(page3D)) {
        ApplySkinImage(page3D, D33DENImage);
        ShowImageOnPage(page3D, D33DENImage, m_nCurrentPage);
      }
      ColourLabelByState(kLabel3DEnable, D33DENLabel, down);
    }
    if (tag == 49 || tag == 50 || tag == 52 || tag == 53) ArmSpeakerMotionTimer();  // the motion buttons
    return;
  }
}

void TAudioMainForm::DrawVirtualEnable(bool on) {
  ui::TImage* image = FindImageByTag(kTagVirtualEnable);
  ui::TLabel* label = FindLabelByTag(kTagVirtualEnable);
  if (m_bGPIOEnable == 1) {
    // The hardware switch's own pictures; the label keeps its Up colour.
    ApplySkinImage(m_ImageRecords[on ? kVirtualDisableDown : kVirtualDisableUp], image);
    ColourLabelByState(kLabel7ch1Enable, label, false);
    return;
  }
  const SkinImageRecord& record = m_ImageRecords[on ? kVirtualEnableDown : kVirtualEnableUp];
  if (NamesFile(record)) ApplySkinImage(record, image);
  ColourLabelByState(kLabel7ch1Enable, label, on);
}
