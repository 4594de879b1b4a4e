// The equalizer page's device side: the four presets in the configuration
// image, the slider scale, the chip's equalizer registers over HID, the SDK
// library's equalizer switch and the preset buttons.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "config/IniDocument.h"
#include "config/ProfileIni.h"
#include "panel/device/ConfigImage.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"

namespace {

// Tag of the equalizer enable button.
constexpr int kTagEQEnable = 7;
// The largest band gain: 12 bits reach the device.
constexpr int kMaxEQGain = 0xFFF;
// Skin records of the preset buttons: EQS1ImageUp at 33, its Down record at
// 34, and so on for presets 2-4; the labels take the colours of LabelEQS1.
constexpr int kPresetImageUp = 33;
constexpr int kPresetLabelRecord = 24;

int SdkSetEQ(int on) { return fnDLLQX_SetEQ_OnOff_ById ? fnDLLQX_SetEQ_OnOff_ById(on, 0) : 1; }
// Without the library's function, state is left as the caller set it, which is why SetEQOnOff
// starts its state at 0.
int SdkIsEQ(int& state) { return fnDLLQX_IsEQ_Enable_ById ? fnDLLQX_IsEQ_Enable_ById(&state, 0) : 1; }

// Flat means exactly 1024 in all five bands; one band at 1023 is enough to make it false.
bool AllFlat(const EQSettings& eq) {
  for (int band = 0; band < 5; ++band) {
    if (eq.wGain[band] != 1024) return false;
  }
  return true;
}

// Slider offset from the top of its travel for a gain (the top is 2559, the
// middle 1024, the bottom 512).
int EQGainToSliderPos(uint16_t gain, int range) {
  // A gain beyond the sliders' own (a profile's or the device's) stands the
  // thumb at the end of its travel, not off the window.
  uint16_t g = std::clamp<uint16_t>(gain, 512, 2559);
  // The upper half is squeezed to a third, so that both halves span 512 steps: 2559 becomes (2559
  // - 1023) / 3 + 1024 = 1536, while 1024 and below stay as they are.
  if (g > 1024) g = static_cast<uint16_t>((g - 1023) / 3 + 1024);
  const uint16_t above = static_cast<uint16_t>(g - 512);
  // Offsets count down from the top, hence the subtraction. With a range of 100, gain 1024 gives
  // 100 - 512 * 100 / 1024 = 50, gain 512 gives 100 and gain 2559 gives 0.
  return range - static_cast<int>((static_cast<long long>(above) * range) / 1024);
}

// Slider offset to gain: the middle of the travel is 1024, the bottom 512,
// and the upper half rises three times as fast up to 2559 at the top.
uint16_t EQSliderPosToGain(int pos, int range) {
  // A range of zero skips the division and counts as the top of the travel.
  const int d = range > 0 ? pos * 1024 / range : 0;
  uint16_t g = static_cast<uint16_t>(1536 - d);
  // With a range of 100, position 25 gives d = 256 and g = 1280, which stretches to 3 * 256 + 1023
  // = 1791; EQGainToSliderPos turns 1791 back into 25.
  if (g > 1024) g = static_cast<uint16_t>(3 * (g - 1024) + 1023);
  return g;
}

}  // namespace

// Fills the image with 0xFF first, so bytes that no later step writes stay 0xFF, then packs the
// same default gains into all four preset records. The slider range must be set before this call,
// as the thumbs are put at half of it.
int TAudioMainForm::InitConfigImage() {
  for (uint8_t& byte : m_ConfigImage.btData) byte = 0xFF;
  LoadDefaultDeviceSettings(m_DefaultSettings, m_ConfigImage);
  CopyDefaultEQ(m_DefaultSettings, m_EQSettings);
  for (int index = 0; index < 4; ++index) {
    PackEQPresetRecord(EQPresetOffset(index), m_EQSettings, m_ConfigImage);
  }
  for (auto& preset : m_nEQSliderPos) {
    for (int& pos : preset) pos = m_nEQSliderRange / 2;
  }
  m_bEQEnable = 0;
  return 0;
}

// Fields 0-4 are gains from 0 to 4095, field 5 is the enable flag, 0 or 1. The value is written
// only when the text passes, so a caller can preload it with what should stand after a refusal:
// "4096" as a gain changes nothing.
bool TAudioMainForm::EQPresetField(const wchar_t* text, int i, int* value) {
  int number = 0;
  if (text == nullptr || !ui::TryStrToInt(text, number)) return false;
  if (i < 5 ? (number < 0 || number > kMaxEQGain) : (number != 0 && number != 1)) return false;
  *value = number;
  return true;
}

// Takes the six fields of a preset line into preset a, then leaves preset b loaded and shown. Both
// indexes count from 0, while WriteEQPreset counts from 1, hence the + 1.
void TAudioMainForm::ApplyEQPresetString(wchar_t (*fields)[128], int a, int b) {
  if (fields == nullptr) return;
  // A field out of its range leaves the value it would have replaced, as a
  // profile load refuses such a line: an enable of 40 would otherwise be
  // saved into all four preset lines, and the next load refuse them all.
  for (int band = 0; band < 5; ++band) {
    int gain = m_EQSettings.wGain[band];
    EQPresetField(fields[band], band, &gain);
    m_EQSettings.wGain[band] = static_cast<uint16_t>(gain);
  }
  // Packed before anything else, because WriteEQPreset and RefreshEQPreset both unpack the image
  // over m_EQSettings and would lose the new gains.
  EncodeEQPreset(a);
  EQPresetField(fields[5], 5, &m_bEQEnable);
  if (m_bEQEnable != 0) WriteEQPreset(a + 1);
  RefreshEQPreset(a);
  if (m_bEQEnable != 0) SetEQOnOff(m_bEQEnable);
  if (m_bEQEnable != 0) WriteEQPreset(b + 1);
  RefreshEQPreset(b);
}

// Packs the current m_EQSettings into the record of a preset counted from 0. Only the fourth
// preset carries the flag 1.
int TAudioMainForm::EncodeEQPreset(int index) {
  if (index < 0 || index > 3) return 1;
  m_EQSettings.bPresetFlag = index == 3 ? 1 : 0;
  return PackEQPresetRecord(EQPresetOffset(index), m_EQSettings, m_ConfigImage) == 0 ? 0 : 1;
}

// Loads preset 1-4 from the image into m_EQSettings and sends it to the chip. Returns 0 when done,
// 1 for a bad preset, a failed unpack or no device, 2 for a failed register write, 3 for a failed
// report and 5 for a flat preset, which is not sent. The gains are in m_EQSettings even when the
// device is missing.
int TAudioMainForm::WriteEQPreset(int preset) {
  m_bEQFlat = 0;
  if (preset < 1 || preset > 4) return 1;
  if (UnpackEQPresetRecord(EQPresetOffset(preset - 1), m_EQSettings, m_ConfigImage) != 0) return 1;
  if (AllFlat(m_EQSettings)) {
    // SetEQOnOff reads this flag to choose its flat branch, so it has to run after this method.
    m_bEQFlat = 1;
    return 5;
  }
  ScopedHidDevice hid(m_wVID, m_wPID);
  if (hid.get() == nullptr) return 1;
  // Without sync, or while a profile is being saved, the registers are left alone and only the
  // zero report goes out.
  if (m_bSync == 1 && m_bSavingProfile == 0 && WriteEQRegisters(hid.get(), m_EQSettings) != 0) {
    return 2;
  }
  return SendHidZeroReport(hid.get()) == 0 ? 0 : 3;
}

// Unpacks the preset into m_EQSettings, replacing what was there, and moves the five sliders, bars
// and labels to it. Changes that have not been packed yet are lost here.
int TAudioMainForm::ShowEQPreset(int index) {
  if (index < 0 || index > 3) return 1;
  if (UnpackEQPresetRecord(EQPresetOffset(index), m_EQSettings, m_ConfigImage) != 0) return 1;
  ui::TImage* const sliders[5] = {EQ60HzSliderImage, EQ300HzSliderImage, EQ1200HzSliderImage,
                                  EQ3600HzSliderImage, EQ12000HzSliderImage};
  ui::TImage* const lowerBars[5] = {EQ60HzBarDownImage, EQ300HzBarDownImage, EQ1200HzBarDownImage,
                                    EQ3600HzBarDownImage, EQ12000HzBarDownImage};
  ui::TLabel* const values[5] = {EQ60HzValueLabel, EQ300HzValueLabel, EQ1200HzValueLabel,
                                 EQ3600HzValueLabel, EQ12000HzValueLabel};
  for (int band = 0; band < 5; ++band) {
    const uint16_t gain = m_EQSettings.wGain[band];
    const int pos = EQGainToSliderPos(gain, m_nEQSliderRange);
    m_nEQSliderPos[index][band] = pos;
    if (sliders[band] != nullptr) {
      sliders[band]->SetTop(pos + m_nEQSliderTop);
      if (lowerBars[band] != nullptr) {
        lowerBars[band]->SetAutoSize(false);
        // The bar keeps its own top and reaches down to the lower edge of the slider, so the
        // slider must be moved first.
        lowerBars[band]->SetHeight(sliders[band]->Top() + sliders[band]->Height() -
                                   lowerBars[band]->Top());
      }
    }
    if (values[band] != nullptr) {
      wchar_t text[16];
      // Shown in hexadecimal: the middle gain 1024 reads 400 and the top gain 2559 reads 9ff.
      swprintf(text, 16, L"%x", static_cast<unsigned>(gain));
      values[band]->SetCaption(text);
    }
  }
  return 0;
}

int TAudioMainForm::RefreshEQPreset(int index) {
  ShowEQPreset(index);
  if (m_bDeviceActive != 0) {
    int state = m_bEQEnable ? 0 : 1;  // the change inverts it into m_bEQEnable
    TwoStatusButtonChange(kTagEQEnable, &state);
  }
  return 0;
}

// Takes the preset counted from 1; a number outside 1-4 shows all four as not selected and leaves
// the caption of SXLabel.
void TAudioMainForm::ShowEQPresetButtons(int preset) {
  ui::TImage* const images[4] = {EQS1Image, EQS2Image, EQS3Image, EQS4Image};
  ui::TLabel* const labels[4] = {EQS1Label, EQS2Label, EQS3Label, EQS4Label};
  for (int i = 0; i < 4; ++i) {
    const bool selected = i + 1 == preset;
    // Up and Down records alternate: the second preset uses 35 when not selected and 36 when
    // selected.
    ApplySkinImage(m_ImageRecords[kPresetImageUp + 2 * i + (selected ? 1 : 0)], images[i]);
    ColourLabelByState(kPresetLabelRecord, labels[i], selected);
  }
  if (preset >= 1 && preset <= 4 && SXLabel != nullptr && labels[preset - 1] != nullptr) {
    SXLabel->SetCaption(labels[preset - 1]->Caption());
  }
}

// Tags 29-33 stand for bands 0-4. The gain is read from where the slider stands and kept in
// m_EQSettings; only write == 1 touches the registers. Returns 1 for a bad tag or no device, 2 and
// 4 for failed low and high writes, 3 for a failed read, 5 for a failed report.
int TAudioMainForm::SetEQBandFromSlider(int tag, int write) {
  if (tag < 29 || tag > 33) return 1;
  const int band = tag - 29;
  ui::TImage* const sliders[5] = {EQ60HzSliderImage, EQ300HzSliderImage, EQ1200HzSliderImage,
                                  EQ3600HzSliderImage, EQ12000HzSliderImage};
  m_bEQFlat = 0;
  const int pos = sliders[band] != nullptr ? sliders[band]->Top() - m_nEQSliderTop : 0;
  const uint16_t gain = EQSliderPosToGain(pos, m_nEQSliderRange);
  m_EQSettings.wGain[band] = gain;
  if (gain == 1024) m_bEQFlat = 1;

  ScopedHidDevice hid(m_wVID, m_wPID);
  if (hid.get() == nullptr) return 1;
  if (write == 1) {
    if (m_bEQEnable != 0) SetEQOnOff(m_bEQEnable);
    const uint16_t low = static_cast<uint16_t>(HIDREG_EQ_GAIN1 + 2 * band);
    // Held over the read and the writes below, so that no other holder of the lock can change the
    // shared byte of the last band in between.
    auto lock = LockHidRegisters();
    if (m_bEQEnable != 0 && HidWriteRegister(hid.get(), low, static_cast<uint8_t>(gain & 0xFF)) != 0) return 2;
    uint8_t high = static_cast<uint8_t>((gain >> 8) & 0x0F);
    if (tag == 33) {
      uint8_t flags = 0;
      if (HidReadRegister(hid.get(), HIDREG_EQ_GAIN5_HIGH, flags) != 0) return 3;
      // The last band's high byte also carries four bits that are not gain, and they must survive.
      // Gain 2559 (0x9FF) over a read value of 0xA3 writes 0xA9.
      high = static_cast<uint8_t>((flags & 0xF0) | high);
    }
    if (m_bEQEnable != 0 && HidWriteRegister(hid.get(), static_cast<uint16_t>(low + 1), high) != 0) return 4;
  }
  return SendHidZeroReport(hid.get()) == 0 ? 0 : 5;
}

// The argument goes to the SDK switch only; m_bEQEnable decides the GPIO, the enable bit and the
// band registers. Relies on m_bEQFlat and m_EQSettings being up to date, so load the preset first.
void TAudioMainForm::SetEQOnOff(int on) {
  if (m_bDeviceActive == 0) return;
  SetEQEnableBit(1);
  if (m_bEQFlat == 1) {
    const int result = SdkSetEQ(0);
    if (result != 0) {
      wchar_t line[96];
      swprintf(line, 96, L"***** DLLQX_SetEQ_OnOff_ById(0), ret = %d *****\n", result);
      OutputDebugStringW(line);
    }
    if (m_bEQEnable == 0) {
      SetEQGpioOff();
      SetEQEnableBit(0);
    } else {
      WriteEQBandRegisters(0);
      SetEQGpioOn();
    }
  } else {
    SdkSetEQ(on);
    int state = 0;
    SdkIsEQ(state);
    // One more try when the state read back differs; a failed read-back leaves 0 and so repeats a
    // switch-on.
    if (state != on) SdkSetEQ(on);
    if (m_bEQEnable == 0) {
      SetEQGpioOff();
      SetEQEnableBit(0);
    } else {
      SetEQEnableBit(1);
      WriteEQBandRegisters(0);
      SetEQGpioOn();
    }
  }
  SendHIDCommit();
}

// Any value but 1 switches off and leaves the band registers as they are. The error codes are
// offset so that each step has its own: 1 no device, 2-4 while switching on, 5-6 while switching
// off, 8 for the final report.
int TAudioMainForm::WriteEQEnableAndBands(int on) {
  ScopedHidDevice hid(m_wVID, m_wPID);
  if (hid.get() == nullptr) return 1;
  if (on == 1) {
    const int changed = ChangeHidRegisterBits(hid.get(), HIDREG_FUNCTION, kFunctionEQEnable, true);
    if (changed != 0) return changed + 1;  // 2 read, 3 write
    if (WriteEQRegisters(hid.get(), m_EQSettings) != 0) return 4;
  } else {
    const int changed = ChangeHidRegisterBits(hid.get(), HIDREG_FUNCTION, kFunctionEQEnable, false);
    if (changed != 0) return changed + 4;  // 5 read, 6 write
  }
  return SendHidZeroReport(hid.get()) == 0 ? 0 : 8;
}

// Restores the selected preset from DefaultProfile.ini or from the built-in defaults, then shows
// it and sends it. Returns 1 when the defaults cannot be copied, 2 without a valid preset or when
// packing fails, 3 without a device and 4 when the registers cannot be written.
int TAudioMainForm::ResetEQ() {
  if (m_nDefaultIni != 0) {
    const std::wstring path = UserFolderFile(L"DefaultProfile.ini");
    if (m_bDeviceActive == 0) m_bSync = 0;
    if (m_nEQPreset >= 1 && m_nEQPreset <= 4) {
      // Read as a profile load reads the same file.
      const wchar_t keys[4][3] = {L"S1", L"S2", L"S3", L"S4"};
      IniDocument defaults;
      defaults.LoadLenient(path);
      std::wstring value;
      defaults.Get(L"EQ", keys[m_nEQPreset - 1], &value);
      wchar_t fields[6][128] = {};
      SplitCommaList(value.c_str(), fields);
      ApplyEQPresetString(fields, m_nEQPreset - 1, m_nEQPreset - 1);
    }
  } else if (CopyDefaultEQ(m_DefaultSettings, m_EQSettings) != 0) {
    return 1;
  }
  if (m_nEQPreset < 1 || m_nEQPreset > 4 ||
      PackEQPresetRecord(EQPresetOffset(m_nEQPreset - 1), m_EQSettings, m_ConfigImage) != 0) {
    return 2;
  }
  RefreshEQPreset(m_nEQPreset - 1);
  ScopedHidDevice hid(m_wVID, m_wPID);
  if (hid.get() == nullptr) return 3;
  if (m_bSync == 1) {
    // Works from the slider positions, so it has to follow RefreshEQPreset, which places the
    // sliders.
    for (int tag = 29; tag <= 33; ++tag) SetEQBandFromSlider(tag, m_bSync);
    if (WriteEQRegisters(hid.get(), m_EQSettings) != 0) return 4;
  }
  Set3DOnOff(m_b3DEnable);
  return 0;
}

// Switches the chip's equalizer off but leaves m_bEQEnable as it was, so the setting itself is not
// changed by the exit.
void TAudioMainForm::EQOffAtExit(int) {
  if (m_bDeviceActive == 0) return;
  if (m_bEQEnable == 1) {
    SetEQEnableBit(0);
    SetEQGpioOff();
  }
  SendHIDCommit();
}

// The order matters: WriteEQPreset loads the gains and the flat flag that SetEQOnOff uses at the
// end.
void TAudioMainForm::SelectEQPreset(int preset) {
  m_nEQPreset = preset;
  ShowEQPresetButtons(preset);
  if (m_bEQEnable != 0) WriteEQPreset(preset);
  RefreshEQPreset(preset - 1);
  if (m_bEQEnable != 0) SetEQOnOff(m_bEQEnable);
}

void TAudioMainForm::EQResetImageClick(ui::TObject*) {
  if (m_bEQEnable == 0) return;
  ResetEQ();
  if (m_bDeviceActive != 0) SendHIDCommit();
}

void TAudioMainForm::EQResetLabelClick(ui::TObject* Sender) { EQResetImageClick(Sender); }
