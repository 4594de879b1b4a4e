// The virtual 7.1 speaker field: eight speaker pictures around the listener
// centre, measured into angles and distances and sent to the SDK library; the
// motions (rotate, narrow, enlarge) on the 20 ms timer; the default layout from
// the skin's circle or the per-user defaults file; reset.
#include <windows.h>

#include <cerrno>
#include <cmath>
#include <cwchar>
#include <string>

#include "config/IniDocument.h"
#include "config/ProfileIni.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// One degree, the step of a rotation, and the circle as the field uses them.
constexpr float kOneDegree = 0.0174532925f;
constexpr double kPi = 3.14159265;
constexpr double kTwoPi = 6.2831853;
constexpr float kMaxDistance = 1.7f;

// Motion limits of narrow and enlarge, in pixels whatever the skin's radius.
constexpr double kNarrowLimit = 10;
constexpr double kEnlargeLimit = 111;

constexpr int kTagFirstSpeaker = 39;  // L; the eight speakers have Tags 39-46 in order
constexpr int kTagVirtualEnable = 47;

// Keys of the defaults file, in speaker order.
const wchar_t* const kSpeakerKeys[SPEAKER_COUNT] = {L"L", L"R", L"C", L"SUB", L"LS", L"RS", L"LB", L"RB"};

// The angle of (dx, dy) (up positive) in 0 ... 2 pi, by quadrant.
double SpeakerAngle(double dx, double dy) {
  if (dy >= 0 && dx >= 0) return std::atan2(dy, dx);
  if (dy >= 0) return kPi - std::atan2(dy, -dx);
  if (dx < 0) return std::atan2(-dy, -dx) + kPi;
  return kTwoPi - std::atan2(-dy, dx);
}

// A whole number of the defaults file: digits only (blanks around allowed), 0
// up to limit; false for anything else.
bool ParsePlace(const wchar_t* text, int limit, int& value) {
  if (text == nullptr) return false;
  while (*text == L' ') ++text;
  if (*text < L'0' || *text > L'9') return false;
  wchar_t* end = nullptr;
  errno = 0;
  const long parsed = std::wcstol(text, &end, 10);
  while (*end == L' ') ++end;
  if (errno != 0 || *end != L'\0' || parsed > limit) return false;
  value = static_cast<int>(parsed);
  return true;
}

}  // namespace

ui::TImage* TAudioMainForm::SpeakerImage(int speaker) const {
  ui::TImage* const images[SPEAKER_COUNT] = {VirtualLImage,  VirtualRImage,  VirtualCImage,  VirtualSUBImage,
                                             VirtualLSImage, VirtualRSImage, VirtualLBImage, VirtualRBImage};
  return speaker >= 0 && speaker < SPEAKER_COUNT ? images[speaker] : nullptr;
}

void TAudioMainForm::PlaceSpeakerImage(ui::TImage* image, SpeakerPosition* pos, double* radius,
                                       int mode) {
  if (pos == nullptr || radius == nullptr) return;
  // The angle counts counter-clockwise from the right of the centre, up positive.
  const double angle = pos->fAngle;
  if (image != nullptr) {
    image->SetLeft(static_cast<int>(m_nVirtualCenterX + std::cos(angle) * *radius));
    image->SetTop(static_cast<int>(m_nVirtualCenterY - std::sin(angle) * *radius));
  }
  // The picture shows the angle before the step; the angle stays within one turn.
  float stepped = pos->fAngle;
  if (mode == 1) stepped += kOneDegree;
  else if (mode == 0) stepped -= kOneDegree;
  else return;
  if (stepped >= static_cast<float>(kTwoPi)) stepped -= static_cast<float>(kTwoPi);
  else if (stepped < 0.0f) stepped += static_cast<float>(kTwoPi);
  pos->fAngle = stepped;
}

int TAudioMainForm::ComputeSpeakerGeometry(SpeakerPosition* pos, Virtual7ch1Block* scratch) {
  const int cx = m_nVirtualCenterX, cy = m_nVirtualCenterY;
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    ui::TImage* image = SpeakerImage(k);
    if (image == nullptr) continue;
    if (image->Left() == cx && image->Top() == cy) {
      // On the centre: no direction; the last measure is sent again.
      if (pos != nullptr) pos[k] = SpeakerPosition{0.0f, 0.0};
      continue;
    }
    if (m_nOldVersion != 0 && image->Left() == 664 && image->Top() == 355) {
      image->SetLeft(665);
      image->SetTop(356);
    }
    const double dx = image->Left() - cx;
    const double dy = cy - image->Top();
    const double angle = SpeakerAngle(dx, dy);
    const double radius = std::sqrt(dx * dx + dy * dy);
    if (pos != nullptr) pos[k] = SpeakerPosition{static_cast<float>(angle), radius};
    m_fSpeakerRadius[k] = static_cast<float>(radius);
    m_fSpeakerAngle[k] = static_cast<float>(angle);
    if (scratch != nullptr) {
      scratch->fDistance[k] = static_cast<float>(radius);
      scratch->fAngle[k] = static_cast<float>(angle);
    }
  }
  return 0;
}

int TAudioMainForm::SendVirtual7ch1(int enable) {
  // Without a circle in the skin there is no distance to send.
  if (m_nVirtualRadius <= 0) return 1;
  Virtual7ch1Block block = {};
  block.nEnable = enable;
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    float distance = m_fSpeakerRadius[k] * kMaxDistance / static_cast<float>(m_nVirtualRadius);
    if (distance > kMaxDistance) distance = kMaxDistance;
    if (distance < 0.0f) distance = 0.0f;
    block.fDistance[k] = distance;
    block.fAngle[k] = m_fSpeakerAngle[k];
  }
  if (m_bDeviceActive != 1) return 0;
  if (fnDLLQX_SetVirtual7ch1 == nullptr) return 1;
  return fnDLLQX_SetVirtual7ch1(&block) != 0 ? 1 : 0;
}

int TAudioMainForm::ApplyVirtual7ch1(Virtual7ch1Block*) {
  if (m_bDeviceActive == 0) return 0;
  if (fnDLLQX_SetVirtual7ch1_OnOff != nullptr) fnDLLQX_SetVirtual7ch1_OnOff(m_b7ch1Enable);
  return SendVirtual7ch1(m_b7ch1Enable) != 0 ? 1 : 0;
}

int TAudioMainForm::SendSpeakerField() {
  SpeakerPosition measured[SPEAKER_COUNT] = {};
  Virtual7ch1Block scratch = {};
  ComputeSpeakerGeometry(measured, &scratch);
  return ApplyVirtual7ch1(&scratch);
}

void TAudioMainForm::RotateSpeakersClockwise() {
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    double radius = m_SpeakerPos[k].dRadius;
    PlaceSpeakerImage(SpeakerImage(k), &m_SpeakerPos[k], &radius, 1);
  }
}

void TAudioMainForm::RotateSpeakersCounterclockwise() {
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    double radius = m_SpeakerPos[k].dRadius;
    PlaceSpeakerImage(SpeakerImage(k), &m_SpeakerPos[k], &radius, 0);
  }
}

void TAudioMainForm::NarrowSpeakers() {
  for (const SpeakerPosition& pos : m_SpeakerPos)
    if (pos.dRadius < kNarrowLimit) return;
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    double radius = m_SpeakerPos[k].dRadius - 1;
    m_SpeakerPos[k].dRadius = radius;
    PlaceSpeakerImage(SpeakerImage(k), &m_SpeakerPos[k], &radius, 2);
  }
}

void TAudioMainForm::EnlargeSpeakers() {
  for (const SpeakerPosition& pos : m_SpeakerPos)
    if (pos.dRadius >= kEnlargeLimit) return;
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    double radius = m_SpeakerPos[k].dRadius + 1;
    m_SpeakerPos[k].dRadius = radius;
    PlaceSpeakerImage(SpeakerImage(k), &m_SpeakerPos[k], &radius, 2);
  }
}

void TAudioMainForm::TimerTimer(ui::TObject*) {
  if (m_bDeviceActive == 0) return;
  if (m_bClockwise == 1) RotateSpeakersClockwise();
  else if (m_bCounterclockwise == 1) RotateSpeakersCounterclockwise();
  else if (m_bNarrow == 1) NarrowSpeakers();
  else if (m_bEnlarge == 1) EnlargeSpeakers();
  if (m_bClockwise == 1 || m_bCounterclockwise == 1 || m_bNarrow == 1 || m_bEnlarge == 1) SendSpeakerField();
}

void TAudioMainForm::ArmSpeakerMotionTimer() {
  if (Timer == nullptr) return;
  const bool moving = m_bClockwise == 1 || m_bCounterclockwise == 1 || m_bNarrow == 1 || m_bEnlarge == 1;
  if (moving && !Timer->OnTimer)
    Timer->OnTimer = [this](ui::TObject* s) { TimerTimer(s); };
  else if (!moving && Timer->OnTimer)
    Timer->OnTimer = nullptr;
}

void TAudioMainForm::InitSpeakerLayout() {
  // Without a circle in the skin the pictures stay where the skin put them.
  if (m_nVirtualRadius > 0) {
    const int cx = m_nVirtualCenterX, cy = m_nVirtualCenterY;
    const int h = m_nVirtualRadius / 2;
    const double d = 1.6 * h;
    auto at = [&](int speaker, double angle, double radius) {
      ui::TImage* image = SpeakerImage(speaker);
      if (image == nullptr) return;
      image->SetLeft(static_cast<int>(cx + std::cos(angle) * radius));
      image->SetTop(static_cast<int>(cy - std::sin(angle) * radius));
    };
    auto put = [&](int speaker, double left, double top) {
      ui::TImage* image = SpeakerImage(speaker);
      if (image == nullptr) return;
      image->SetLeft(static_cast<int>(left));
      image->SetTop(static_cast<int>(top));
    };
    put(SPEAKER_C, cx, cy - d);
    put(SPEAKER_LS, cx - d, cy);
    at(SPEAKER_L, 2.3561944875, d);
    at(SPEAKER_LB, 3.9269908125, d);
    at(SPEAKER_RB, 5.4977871375, d);
    at(SPEAKER_R, 0.7853981625, d);
    put(SPEAKER_SUB, cx, cy - h);
    put(SPEAKER_RS, cx + d, cy);
  }
  if (m_nDefaultIni == 0) return;
  // The user's defaults, speaker by speaker; a missing file or key leaves the
  // computed place.
  IniDocument defaults;
  defaults.LoadLenient(UserFolderFile(L"DefaultProfile.ini"));
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    std::wstring value;
    defaults.Get(L"Virtual7ch1", kSpeakerKeys[k], &value);
    wchar_t fields[2][128] = {};
    if (SplitCommaList(value.c_str(), fields) < 2) continue;
    PlaceSpeakerFromProfile(kTagFirstSpeaker + k, fields[0], fields[1], m_b7ch1Enable);
  }
}

void TAudioMainForm::PlaceSpeakerFromProfile(int tag, const wchar_t* x, const wchar_t* y, int enable) {
  ui::TImage* image = SpeakerImage(tag - kTagFirstSpeaker);
  int left = 0, top = 0;
  // A place outside the window is taken for a malformed one.
  if (image != nullptr && ParsePlace(x, ClientWidth(), left) && ParsePlace(y, ClientHeight(), top)) {
    image->SetLeft(left);
    image->SetTop(top);
  }
  ShowVirtualEnable(enable);
}

void TAudioMainForm::ShowVirtualEnable(int enable) {
  int state = enable != 0 ? 0 : 1;  // the change inverts it into the state to show
  TwoStatusButtonChange(kTagVirtualEnable, &state);
}

int TAudioMainForm::ResetVirtual7ch1() {
  InitSpeakerLayout();
  ComputeSpeakerGeometry(m_SpeakerPos, nullptr);
  if (m_bDeviceActive == 0) return 0;
  if (fnDLLQX_SetVirtual7ch1_OnOff != nullptr) fnDLLQX_SetVirtual7ch1_OnOff(m_b7ch1Enable);
  return SendVirtual7ch1(m_b7ch1Enable) != 0 ? 1 : 0;
}

int TAudioMainForm::ResetSpeakers() {
  ResetVirtual7ch1();
  return 0;
}

void TAudioMainForm::VirtualResetImageClick(ui::TObject*) {
  const bool switchAllows = m_nGPIOOnOff != 0 || m_bGPIOEnable != 1;
  const bool beeRunning = BeeCheckBox != nullptr && BeeCheckBox->Checked();
  if (switchAllows && !beeRunning) ResetSpeakers();
}

void TAudioMainForm::VirtualResetLabelClick(ui::TObject* Sender) {
  if (m_nGPIOOnOff != 0 || m_bGPIOEnable != 1) VirtualResetImageClick(Sender);
}
