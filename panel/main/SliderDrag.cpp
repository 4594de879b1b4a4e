// Slider dragging of the main window: the thumbs are plain pictures moved
// along their bars by an application-wide mouse hook. A press on a thumb
// starts a drag, a press on a bar makes its thumb jump there, every move of a
// drag applies the value, and a release anywhere ends it.
#include <windows.h>
#include <windowsx.h>

#include <cstdint>
#include <cwchar>

#include "panel/lighting/ULEDForm.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/LanguageIni.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"

namespace {

enum SliderDragKind { kDragNone = 0, kDragEQ = 1, kDragMic = 2, kDragSpeaker = 3, kDrag3D = 4, kDragENC = 5 };

// The thumbs that start a drag, by name.
struct Thumb {
  const wchar_t* name;
  int kind;
};
constexpr Thumb kThumbs[] = {
    {L"EQ60HzSliderImage", kDragEQ},   {L"EQ300HzSliderImage", kDragEQ},   {L"EQ1200HzSliderImage", kDragEQ},
    {L"EQ3600HzSliderImage", kDragEQ}, {L"EQ12000HzSliderImage", kDragEQ}, {L"D3LBetaSliderImage", kDrag3D},
    {L"D3LAlphaSliderImage", kDrag3D}, {L"D3RAlphaSliderImage", kDrag3D}, {L"D3RBetaSliderImage", kDrag3D},
    {L"MicSliderImage", kDragMic},     {L"ENCSliderImage", kDragENC},      {L"VirtualCImage", kDragSpeaker},
    {L"VirtualSUBImage", kDragSpeaker}, {L"VirtualLSImage", kDragSpeaker}, {L"VirtualRSImage", kDragSpeaker},
    {L"VirtualLImage", kDragSpeaker},  {L"VirtualRImage", kDragSpeaker},  {L"VirtualLBImage", kDragSpeaker},
    {L"VirtualRBImage", kDragSpeaker},
};

// The bars whose press makes a thumb jump: the thumb's Tag is the bar's minus
// the offset.
struct Bar {
  const wchar_t* name;
  int thumbOffset;
};
constexpr Bar kBars[] = {
    {L"EQ60HzBarImage", 100},     {L"EQ300HzBarImage", 100},     {L"EQ1200HzBarImage", 100},
    {L"EQ3600HzBarImage", 100},   {L"EQ12000HzBarImage", 100},   {L"EQ60HzBarDownImage", 200},
    {L"EQ300HzBarDownImage", 200}, {L"EQ1200HzBarDownImage", 200}, {L"EQ3600HzBarDownImage", 200},
    {L"EQ12000HzBarDownImage", 200}, {L"MicBarImage", 100},      {L"MicBarDownImage", 200},
    {L"ENCBarImage", 100},
};

int ThumbKind(const std::wstring& name) {
  for (const Thumb& thumb : kThumbs)
    if (name == thumb.name) return thumb.kind;
  return kDragNone;
}

const Bar* BarOf(const std::wstring& name) {
  for (const Bar& bar : kBars)
    if (name == bar.name) return &bar;
  return nullptr;
}

// value held to first ... first + length; a skin's negative length is none.
int ClampToTravel(int value, int first, int length) {
  if (value > first + (length > 0 ? length : 0)) value = first + (length > 0 ? length : 0);
  if (value < first) value = first;
  return value;
}

// The share of the travel above pos, scaled to scale; 0 for a travel of no length.
int TravelValue(int first, int length, int pos, int scale) {
  if (length <= 0) return 0;
  return (first + length - pos) * scale / length;
}

// An equalizer thumb to a new top on its travel: the band's gain to the
// device, the position kept for the current preset, the preset re-encoded and
// shown again.
void MoveEQThumb(TAudioMainForm& form, ui::TControl& thumb, int top) {
  thumb.SetTop(ClampToTravel(top, form.m_nEQSliderTop, form.m_nEQSliderRange));
  form.SetEQBandFromSlider(thumb.Tag(), form.m_bSync);
  if (form.m_nEQPreset < 1 || form.m_nEQPreset > 4) return;
  form.m_nEQSliderPos[form.m_nEQPreset - 1][thumb.Tag() - 29] = thumb.Top() - form.m_nEQSliderTop;
  form.EncodeEQPreset(form.m_nEQPreset - 1);
  form.RefreshEQPreset(form.m_nEQPreset - 1);
}

// How the microphone's reversed skins turn the share of the travel into the
// volume: a bar press takes 100 minus the volume, a drag the share of the
// travel below the thumb.
enum MicReversal { kNotReversed, kBarReversed, kDragReversed };

// The microphone thumb to left or top (by the skin's direction) on its
// travel; the volume 0-100 that place gives.
int MoveMicThumb(TAudioMainForm& form, ui::TControl& thumb, int left, int top, MicReversal reversal) {
  const int first = form.m_nMicSliderMin, length = form.m_nMicSliderRange;
  const bool horizontal = form.m_bMicSliderHorizontal != 0;
  const int pos = ClampToTravel(horizontal ? left : top, first, length);
  if (horizontal) thumb.SetLeft(pos);
  else thumb.SetTop(pos);
  if (reversal == kDragReversed) return length > 0 ? (length - (first + length - pos)) * 100 / length : 0;
  const int volume = TravelValue(first, length, pos, 100);
  return reversal == kBarReversed ? 100 - volume : volume;
}

bool IsEQ(const std::wstring& name) { return name.rfind(L"EQ", 0) == 0; }
bool IsENC(const std::wstring& name) { return name.rfind(L"ENC", 0) == 0; }

}  // namespace

void TAudioMainForm::SliderMouseHook(const MSG& msg) {
  if (msg.message != WM_LBUTTONDOWN && msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) return;
  // The LED test window, while shown, takes the mouse.
  if (LEDForm != nullptr && LEDForm->Visible()) return;
  POINT cursor = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  if (msg.hwnd != nullptr) ::ClientToScreen(msg.hwnd, &cursor);
  switch (msg.message) {
    case WM_LBUTTONDOWN:
      // Only a press on this window's own face: the About window, a dialog
      // or a box moves no slider.
      if (msg.hwnd != nullptr && msg.hwnd == HandleIfAllocated()) SliderButtonDown(cursor);
      break;
    case WM_MOUSEMOVE:
      SliderDrag(cursor);
      break;
    default:
      SliderButtonUp();
      break;
  }
}

void TAudioMainForm::SliderButtonDown(POINT cursor) {
  m_ptDragStart = cursor;
  const POINT p = ScreenToClient(cursor);
  m_pDragControl = ControlAtPos(p, true, false);
  if (m_pDragControl == nullptr) return;
  const std::wstring& name = m_pDragControl->Name();
  const int kind = ThumbKind(name);
  const Bar* bar = BarOf(name);
  if (kind == kDragNone && bar == nullptr) return;

  if (m_bDeviceActive == 0) {
    ShowWarningBox(LANG_LABEL_WARNING);
    if (IsEQ(name)) ui::Application->ProcessMessages();
    return;
  }
  if (IsENC(name) && ENCRefused()) {
    // The thumb's own press handler follows in the same press: one box.
    ShowNotSupportedWarning(true);
    return;
  }
  if (kind != kDragNone) {
    m_bDragging = 1;
    m_nDragLeft = m_pDragControl->Left();
    m_nDragTop = m_pDragControl->Top();
    m_nDragKind = kind;
    return;
  }

  ui::TImage* thumb = FindImageByTag(m_pDragControl->Tag() - bar->thumbOffset);
  if (thumb == nullptr) return;
  const int top = p.y - thumb->Height() / 2;
  if (IsEQ(name)) {
    MoveEQThumb(*this, *thumb, top);
  } else if (IsENC(name)) {
    thumb->SetTop(ClampToTravel(top, m_nENCSliderTop, m_nENCSliderLength));
    m_nENCValue = ENCLevelFromPosition(m_nENCSliderTop, m_nENCSliderTop + m_nENCSliderLength, thumb->Top());
    ShowENC();
  } else {
    // The microphone bar; the lower bar ignores the reversal.
    const bool reversed = bar->thumbOffset == 100 && m_bMicSliderReversed == 1;
    SetMicVolume(static_cast<unsigned>(
        MoveMicThumb(*this, *thumb, p.x - thumb->Width() / 2, top, reversed ? kBarReversed : kNotReversed)));
    ShowMicVolume();
  }
}

void TAudioMainForm::SliderDrag(POINT cursor) {
  if (m_nCurrentPage == 6 || m_bDragging != 1 || m_pDragControl == nullptr) return;
  const int left = m_nDragLeft + (cursor.x - m_ptDragStart.x);
  int top = m_nDragTop + (cursor.y - m_ptDragStart.y);
  ui::TControl* thumb = m_pDragControl;
  switch (m_nDragKind) {
    case kDragEQ:
      MoveEQThumb(*this, *thumb, top);
      break;
    case kDrag3D:
      thumb->SetTop(ClampToTravel(top, 105, 120));
      Pair3DSliders(thumb->Name().c_str(), m_n3DAlphaState, m_n3DBetaState, thumb->Top());
      SetLeft3D(m_bSync);
      SetRight3D(m_bSync);
      On3DSliderChanged();
      break;
    case kDragMic: {
      SetMicVolume(static_cast<unsigned>(
          MoveMicThumb(*this, *thumb, left, top, m_bMicSliderReversed == 1 ? kDragReversed : kNotReversed)));
      ShowMicVolume();
      break;
    }
    case kDragENC:
      if (ENCBarImage != nullptr && ENCSliderImage != nullptr) {
        const double limit = ENCBarImage->Top() + ENCBarImage->Height() - ENCSliderImage->Height() * 1.2;
        if (top > limit) top = static_cast<int>(limit);
        if (top < ENCBarImage->Top() + 10) top = ENCBarImage->Top() + 10;
        thumb->SetTop(top);
      }
      break;
    case kDragSpeaker: {
      if (m_bGPIOAction == 0 && m_nGPIOOnOff == 0) break;  // held off by the hardware switch
      const long long dx = left - m_nVirtualCenterX, dy = top - m_nVirtualCenterY;
      if (dx * dx + dy * dy > static_cast<long long>(m_nVirtualRadius) * m_nVirtualRadius) break;
      if (VirtualPicImage != nullptr) {
        const ui::TImage* frame = VirtualPicImage;
        if (left > frame->Left() + 10 && left + thumb->Width() <= frame->Left() + frame->Width() - 10)
          thumb->SetLeft(left);
        if (top >= frame->Top() + 10 && top + thumb->Height() <= frame->Top() + frame->Height() - 10)
          thumb->SetTop(top);
      }
      if (Timer != nullptr && Timer->Enabled()) {
        Timer->SetEnabled(false);
        m_bSpeakerDragStoppedTimer = 1;
      }
      {
        Virtual7ch1Block block = {};
        ComputeSpeakerGeometry(m_SpeakerPos, &block);
      }
      if (fnDLLQX_SetVirtual7ch1_OnOff != nullptr) fnDLLQX_SetVirtual7ch1_OnOff(m_b7ch1Enable);
      SendVirtual7ch1(m_b7ch1Enable);
      break;
    }
    default:
      break;
  }
}

void TAudioMainForm::SliderButtonUp() {
  // A speaker drag gives the motions their timer back, also when the release
  // itself falls under the hardware switch.
  if (m_bSpeakerDragStoppedTimer != 0 && Timer != nullptr) Timer->SetEnabled(true);
  m_bSpeakerDragStoppedTimer = 0;
  m_bDragging = 0;
  m_pDragControl = nullptr;
}
