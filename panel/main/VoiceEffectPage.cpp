// The voice effect page's display: the on/off switch and the five effect
// buttons with their label colours.
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Skin records: the switch (Up off, Down on) and the effect buttons, none and
// effects 1-4, each Up record followed by its Down record.
constexpr int kVMFunctionUpImage = 224;
constexpr int kVMFunctionDownImage = 225;
constexpr int kVMEffectNoneUpImage = 214;
// Language records whose colours the labels take: none and effects 1-4, then the switch.
constexpr int kVMEffectNoneLabel = 74;
constexpr int kVMFunctionLabel = 79;

}  // namespace

int TAudioMainForm::ShowVoiceMagic() {
  // Each picture keeps the visibility of the page that shows, so that a
  // repaint from another page does not bring these pictures up there.
  auto show = [this](const SkinImageRecord& record, ui::TImage* image) {
    ApplySkinImage(record, image);
    ShowImageOnPage(record, image, m_nCurrentPage);
  };
  auto colour = [this](int labelRecord, ui::TLabel* label, bool down) {
    if (label == nullptr) return;
    const SkinLabelRecord& record = m_LabelRecords[labelRecord];
    label->Font().SetColor(down ? record.ColorDown : record.ColorUp);
  };

  const bool on = m_bVoiceMagicEnable != 0;
  show(m_ImageRecords[on ? kVMFunctionDownImage : kVMFunctionUpImage], VMFunctionImage);
  colour(kVMFunctionLabel, VMFunctionLabel, on);

  ui::TImage* const images[5] = {VMEffectNoneImage, VMEffect1Image, VMEffect2Image, VMEffect3Image,
                                 VMEffect4Image};
  ui::TLabel* const labels[5] = {VMEffectNoneLabel, VMEffect1Label, VMEffect2Label, VMEffect3Label,
                                 VMEffect4Label};
  for (int mode = 0; mode < 5; ++mode) {
    const bool chosen = m_nVoiceMagicMode == mode;
    show(m_ImageRecords[kVMEffectNoneUpImage + 2 * mode + (chosen ? 1 : 0)], images[mode]);
    colour(kVMEffectNoneLabel + mode, labels[mode], chosen);
  }
  return 0;
}
