// The noise cancellation page's display: the on/off switch, its label colour,
// the level text and the level slider.
#include <cwchar>

#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Skin records of the switch (Up off, then Down on) and the language record
// whose colours its label takes.
constexpr int kENCFunctionUpImage = 209;
constexpr int kENCFunctionLabel = 72;

}  // namespace

int TAudioMainForm::ENCPositionFromLevel(int length, int level) {
  // Level 30 is the top of the slider, level 0 its bottom. Worked out exactly:
  // in single precision a level that fills half the length could land one
  // pixel short of its middle.
  const double fromBottom = static_cast<double>(level) * length / 30.0;
  return static_cast<int>(length - fromBottom);
}

int TAudioMainForm::ShowENC() {
  ShowStateButton(kENCFunctionUpImage, m_bENCEnable != 0, ENCFunctionImage, kENCFunctionLabel,
                  ENCFunctionLabel);
  if (ENCValueLabel != nullptr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%d", m_nENCValue);
    ENCValueLabel->SetCaption(text);
  }
  if (ENCSliderImage != nullptr)
    ENCSliderImage->SetTop(m_nENCSliderTop + ENCPositionFromLevel(m_nENCSliderLength, m_nENCValue));
  return 0;
}
