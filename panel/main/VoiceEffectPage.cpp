// The voice effect page's display: the on/off switch and the five effect
// buttons with their label colours.
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Skin records: the switch (Up off, Down on) and the effect buttons, none and
// effects 1-4, each Up record followed by its Down record.
constexpr int kVMFunctionUpImage = 224;
constexpr int kVMEffectNoneUpImage = 214;
// Language records whose colours the labels take: none and effects 1-4, then the switch.
constexpr int kVMEffectNoneLabel = 74;
constexpr int kVMFunctionLabel = 79;

}  // namespace

int TAudioMainForm::ShowVoiceMagic() {
  // Each picture keeps the visibility of the page that shows, so that a
  // repaint from another page does not bring these pictures up there.
  ShowStateButton(kVMFunctionUpImage, m_bVoiceMagicEnable != 0, VMFunctionImage, kVMFunctionLabel,
                  VMFunctionLabel);

  ui::TImage* const images[5] = {VMEffectNoneImage, VMEffect1Image, VMEffect2Image, VMEffect3Image,
                                 VMEffect4Image};
  ui::TLabel* const labels[5] = {VMEffectNoneLabel, VMEffect1Label, VMEffect2Label, VMEffect3Label,
                                 VMEffect4Label};
  for (int mode = 0; mode < 5; ++mode) {
    ShowStateButton(kVMEffectNoneUpImage + 2 * mode, m_nVoiceMagicMode == mode, images[mode],
                    kVMEffectNoneLabel + mode, labels[mode]);
  }
  return 0;
}
