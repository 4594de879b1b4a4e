// The microphone page's read-back: the capture volume on its slider, bar and
// value label, and the boost and mute buttons, through the device's Core
// Audio endpoint (Vista and later) or its mixer line.
#include <windows.h>

#include <cstdio>

#include "panel/device/AudioEndpoint.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

constexpr uint8_t kOSKindCoreAudio = 6;
constexpr int kTagMicBoost = 21;
constexpr int kTagMicMute = 22;

}  // namespace

int TAudioMainForm::RefreshMic() {
  ShowMicVolume();
  ShowMicBoostMute();
  return 0;
}

int TAudioMainForm::ShowMicVolume() {
  const bool coreAudio = m_byOSKind == kOSKindCoreAudio;
  int volume = 0;
  if (coreAudio) {
    if (m_pAudioEndpoint == nullptr) m_pAudioEndpoint = FindAudioEndpoint(m_wVID, m_wPID);
    if (m_pAudioEndpoint == nullptr) {
      m_bEndpointFound = 0;
      return 1;
    }
    m_bEndpointFound = 1;
    uint32_t percent = 0;
    if (GetEndpointVolumeStep(m_pAudioEndpoint, percent) != 0) return 2;  // endpoint kept
    volume = static_cast<int>(percent);
  } else {
    uint32_t value = 0;
    int32_t minimum = 0, maximum = 0;
    if (MixerLineControl(kMixerGetVolume, value, minimum, maximum, m_wVID, m_wPID) != 1) return 1;
    // A control without a range has no volume to show.
    if (maximum == minimum) return 1;
    volume = static_cast<int>(static_cast<double>(value) /
                              (static_cast<double>(maximum) - static_cast<double>(minimum)) * 100.0);
  }

  m_nMicVolume = volume;
  if (MicValueLabel != nullptr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%d", volume);
    MicValueLabel->SetCaption(text);
  }

  // A vertical slider has 100 % at the top; a horizontal one is reversed, 0 % at the left.
  const int range = m_nMicSliderRange;
  const int first = m_nMicSliderMin;
  const int fromFull = range - volume * range / 100;
  const int offset = m_bMicSliderReversed == 1 ? range - fromFull : fromFull;
  if (MicBarDownImage != nullptr) MicBarDownImage->SetAutoSize(false);
  if (MicSliderImage != nullptr) {
    if (m_bMicSliderHorizontal != 0) {
      MicSliderImage->SetLeft(first + fromFull);
      if (MicBarDownImage != nullptr)
        MicBarDownImage->SetWidth(MicSliderImage->Left() + MicSliderImage->Width() - MicBarDownImage->Left());
      MicSliderImage->SetLeft(first + offset);
    } else {
      MicSliderImage->SetTop(first + offset);
      if (MicBarDownImage != nullptr)
        MicBarDownImage->SetHeight(MicSliderImage->Top() + MicSliderImage->Height() - MicBarDownImage->Top());
    }
  }
  if (coreAudio) ReleaseAudioEndpoint(m_pAudioEndpoint);
  return 0;
}

int TAudioMainForm::ShowMicBoostMute() {
  // The button shows the member's state: the change inverts a copy of its inverse.
  auto show = [this](int tag, int state) {
    int inverse = state != 0 ? 0 : 1;
    TwoStatusButtonChange(tag, &inverse);
  };
  if (m_byOSKind == kOSKindCoreAudio) {
    if (m_pAudioEndpoint == nullptr) m_pAudioEndpoint = FindAudioEndpoint(m_wVID, m_wPID);
    if (m_pAudioEndpoint == nullptr) {
      m_bEndpointFound = 0;
      return 1;
    }
    m_bEndpointFound = 1;
    BOOL boost = m_bMicBoost != 0 ? TRUE : FALSE;
    if (GetEndpointAutoGain(m_pAudioEndpoint, boost) != 0) return 2;
    m_bMicBoost = boost != FALSE ? 1 : 0;
    show(kTagMicBoost, m_bMicBoost);
    BOOL mute = m_bMicMute != 0 ? TRUE : FALSE;
    if (GetEndpointMute(m_pAudioEndpoint, mute) != 0) return 3;
    m_bMicMute = mute != FALSE ? 1 : 0;
    show(kTagMicMute, m_bMicMute);
    ReleaseAudioEndpoint(m_pAudioEndpoint);
    return 0;
  }
  uint32_t value = 0;
  int32_t minimum = 0, maximum = 0;
  if (MixerLineControl(kMixerGetBoost, value, minimum, maximum, m_wVID, m_wPID) != 1) return 1;
  m_bMicBoost = value != 0 ? 1 : 0;
  show(kTagMicBoost, m_bMicBoost);
  value = 0;
  if (MixerLineControl(kMixerGetMute, value, minimum, maximum, m_wVID, m_wPID) != 1) return 2;
  m_bMicMute = value != 0 ? 1 : 0;
  show(kTagMicMute, m_bMicMute);
  return 0;
}
