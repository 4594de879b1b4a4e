// The test sound of the virtual 7.1 page: a bee circles the listener, the
// eight speakers travel with it as one source, bee.wav plays in a loop and the
// field goes to the device on every 10 ms tick.
#include <windows.h>

#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/MediaPlayer.h"
#include "ui/MessageBox.h"
#include "ui/StdCtrls.h"

namespace {

// The sound, beside the program.
constexpr wchar_t kBeeSound[] = L"bee.wav";

}  // namespace

int TAudioMainForm::ShowBeeImage(int flag) {
  if (BeeImage != nullptr) BeeImage->SetVisible(flag != 0);
  return 0;
}

// Start and stop share the tail of this method: a start saves every speaker's position and gathers
// the speakers on the bee, a stop puts the saved positions back.
void TAudioMainForm::BeeCheckBoxClick(ui::TObject*) {
  if (BeeCheckBox == nullptr || MediaPlayer == nullptr) return;
  const int on = BeeCheckBox->Checked() ? 1 : 0;
  if (on == m_bBeeRunning) return;  // the box put back after a failed start

  // The sound first: when it does not open or play nothing else moves.
  MediaPlayer->SetFileName(m_strProgramPath + kBeeSound);
  if (on) {
    unsigned error = MediaPlayer->Open();
    if (error == 0) {
      error = MediaPlayer->Play();
      if (error != 0) MediaPlayer->Close();
    }
    if (error != 0) {
      ui::ShowMessageBox(HandleIfAllocated(),
                         L"The test sound cannot be played:\n" + MediaPlayer->FileName() + L"\n" +
                             ui::MediaErrorText(error),
                         m_AppFolderPath.InstallAppTitle, MB_OK | MB_ICONWARNING);
      BeeCheckBox->SetChecked(false);
      return;
    }
  } else {
    MediaPlayer->Close();
  }

  // Half the field's radius times 1.6: a radius of 100 puts the bee 80 from the centre.
  const double d = (m_nVirtualRadius / 2) * 1.6;
  ShowBeeImage(on);
  m_BeePos = SpeakerPosition{0.0f, d};
  double beeRadius = d;
  PlaceSpeakerImage(BeeImage, &m_BeePos, &beeRadius, 0);
  // Read after PlaceSpeakerImage, because the speakers take the place the bee's picture has just
  // been given. Without a picture, the point d to the right of the centre is used.
  const int beeLeft = BeeImage != nullptr ? BeeImage->Left() : m_nVirtualCenterX + static_cast<int>(d);
  const int beeTop = BeeImage != nullptr ? BeeImage->Top() : m_nVirtualCenterY;
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    ui::TImage* image = SpeakerImage(k);
    if (on) {
      // Both saves come before the position is overwritten; the other way round, a stop would
      // restore the bee's position.
      if (image != nullptr) m_SpeakerPlaceSaved[k] = POINT{image->Left(), image->Top()};
      m_SpeakerPosSaved[k] = m_SpeakerPos[k];
      m_SpeakerPos[k] = SpeakerPosition{0.0f, d};
    } else {
      m_SpeakerPos[k] = m_SpeakerPosSaved[k];
    }
    if (image != nullptr) {
      image->SetLeft(beeLeft);
      image->SetTop(beeTop);
    }
  }
  // Set only after the loop, because from a start on UserSpeakerPlace answers from the saved
  // places, which must be filled by then.
  m_bBeeRunning = on;
  RotateSpeakersCounterclockwise();
  if (BeeTimer != nullptr) BeeTimer->SetEnabled(on != 0);
  if (BeePlayTimer != nullptr) BeePlayTimer->SetEnabled(on != 0);
}

void TAudioMainForm::BeeTimerTimer(ui::TObject*) {
  double beeRadius = m_BeePos.dRadius;
  PlaceSpeakerImage(BeeImage, &m_BeePos, &beeRadius, 0);
  RotateSpeakersCounterclockwise();
  if (m_bDeviceActive != 0) SendSpeakerField();
}

// The loop is made by polling: a tick that finds the position at the end plays the open file
// again. After a stop the player is closed, so a late tick returns at the first check.
void TAudioMainForm::BeePlayTimerTimer(ui::TObject*) {
  if (MediaPlayer == nullptr || !MediaPlayer->IsOpen()) return;
  if (MediaPlayer->Position() == MediaPlayer->Length()) MediaPlayer->Play();
}

// While the bee runs the pictures have left the user's layout, so the places saved at the start
// are returned. A speaker out of range and one without a picture both give 0,0.
POINT TAudioMainForm::UserSpeakerPlace(int speaker) const {
  if (speaker < 0 || speaker >= SPEAKER_COUNT) return POINT{0, 0};
  if (m_bBeeRunning) return m_SpeakerPlaceSaved[speaker];
  const ui::TImage* image = SpeakerImage(speaker);
  return image != nullptr ? POINT{image->Left(), image->Top()} : POINT{0, 0};
}

// BeeCheckBoxClick does nothing without the player made here. A second call keeps that player and
// assigns the handlers again; missing controls are skipped.
void TAudioMainForm::HookSoundPageEvents() {
  if (MediaPlayer == nullptr) MediaPlayer = new ui::TMediaPlayer(this);
  ArmSpeakerMotionTimer();
  if (BeeTimer != nullptr) BeeTimer->OnTimer = [this](ui::TObject* s) { BeeTimerTimer(s); };
  if (BeePlayTimer != nullptr) BeePlayTimer->OnTimer = [this](ui::TObject* s) { BeePlayTimerTimer(s); };
  if (BeeCheckBox != nullptr) BeeCheckBox->OnClick = [this](ui::TObject* s) { BeeCheckBoxClick(s); };
  if (ListenToDeviceCheckBox != nullptr)
    ListenToDeviceCheckBox->OnClick = [this](ui::TObject* s) { ListenToDeviceCheckBoxClick(s); };
  if (D3ResetImage != nullptr) D3ResetImage->OnClick = [this](ui::TObject* s) { D3ResetImageClick(s); };
  if (D3ResetLabel != nullptr) D3ResetLabel->OnClick = [this](ui::TObject* s) { D3ResetLabelClick(s); };
  if (VirtualResetImage != nullptr) VirtualResetImage->OnClick = [this](ui::TObject* s) { VirtualResetImageClick(s); };
  if (VirtualResetLabel != nullptr) VirtualResetLabel->OnClick = [this](ui::TObject* s) { VirtualResetLabelClick(s); };
}
