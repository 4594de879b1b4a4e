// The environment effects page: five room buttons, the picture of the chosen
// room, and the filter driver's effect requests.
#include "panel/device/ExtensionControl.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

constexpr int kFirstEffectTag = 16;  // effect e has Tag 15 + e
constexpr int kEffectCount = 5;
// Up picture records of effects 1-5 (the Down record follows each), the room
// pictures and the label records.
constexpr int kEffectButtonUp[kEffectCount] = {97, 99, 105, 103, 101};
constexpr int kEffectPicNonImage = 111;
constexpr int kLabelEffectNothing = 39;

bool IsEffect(int effect) { return effect >= 1 && effect <= kEffectCount; }

}  // namespace

ui::TImage* TAudioMainForm::EffectButtonImage(int effect) const {
  return IsEffect(effect) ? FindImageByTag(kFirstEffectTag + effect - 1) : nullptr;
}

int TAudioMainForm::EffectButtonUpRecord(int effect) {
  return IsEffect(effect) ? kEffectButtonUp[effect - 1] : -1;
}

void TAudioMainForm::ShowEffectButtons(int effect) {
  for (int i = 1; i <= kEffectCount; ++i) {
    ShowStateButton(EffectButtonUpRecord(i), i == effect, EffectButtonImage(i), kLabelEffectNothing + i - 1,
                    FindLabelByTag(kFirstEffectTag + i - 1));
  }
  if (IsEffect(effect)) {
    const SkinImageRecord& room = m_ImageRecords[kEffectPicNonImage + effect - 1];
    ApplySkinImage(room, EffectPicImage);
    ShowImageOnPage(room, EffectPicImage, m_nCurrentPage);
  }
}

int TAudioMainForm::SetDefaultEffect() {
  m_nCurrentEffect = 1;
  return 0;
}

void TAudioMainForm::SelectEffect(int tag) {
  if (tag < kFirstEffectTag || tag >= kFirstEffectTag + kEffectCount) return;
  m_nCurrentEffect = tag - 15;
  ShowEffectButtons(m_nCurrentEffect);
  SendEnvironmentEffect(m_nCurrentEffect);
}

int TAudioMainForm::SendEnvironmentEffect(int effect) {
  // The driver knows effects 0-4 only: anything else is the plain room.
  const int sent = IsEffect(effect) ? effect : 1;
  SetExtensionEffect(static_cast<uint32_t>(sent - 1));
  ApplyExtensionEffect(1);
  return sent;
}
