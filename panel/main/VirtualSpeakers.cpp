// The virtual 7.1 speaker field's pictures on their circle around the
// listener centre.
#include <cmath>

#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"

namespace {

// One degree, the step of a rotation.
constexpr float kOneDegree = 0.0174532925f;

}  // namespace

void TAudioMainForm::PlaceSpeakerImage(ui::TImage* image, SpeakerPosition* pos, double* radius,
                                       int mode) {
  if (pos == nullptr || radius == nullptr) return;
  // The angle counts counter-clockwise from the right of the centre, up positive.
  const double angle = pos->fAngle;
  if (image != nullptr) {
    image->SetLeft(static_cast<int>(m_nVirtualCenterX + std::cos(angle) * *radius));
    image->SetTop(static_cast<int>(m_nVirtualCenterY - std::sin(angle) * *radius));
  }
  // The picture shows the angle before the step.
  if (mode == 1) pos->fAngle += kOneDegree;
  else if (mode == 0) pos->fAngle -= kOneDegree;
}
