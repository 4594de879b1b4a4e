// The per-device feature maps: the three independent maps' flags, the gates
// they set, and the independent-mode readers.
#include <windows.h>
#include <dbt.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/panel/main/SoundFeatureFixture.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace soundtest {
namespace {

class FeatureMapsTest : public SoundFeatureTest {};

TEST_F(FeatureMapsTest, IndependentMapsGateEachFeature) {
  struct Case {
    const char* what;
    int mode;
    bool enc, vm, rgb;  // listed in the independent maps
    int encRefused, vmRefused, rgbRefused;
  } const cases[] = {
      {"mode 1: ENC and RGB listed, voice not", 1, true, false, true, 0, 1, 0},
      {"mode 1: nothing listed", 1, false, false, false, 1, 1, 1},
      {"mode 1: all listed", 1, true, true, true, 0, 0, 0},
      {"mode 0 ignores the maps for lighting", 0, false, false, false, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFeatureRegistry();
    if (c.enc) SetRegDword(kEncIndepMap, kValueName, 5);
    if (c.vm) SetRegDword(kVMIndepMap, kValueName, 0);
    if (c.rgb) SetRegDword(kRGBIndepMap, kValueName, 0);
    // Another device's values never count.
    SetRegDword(kVMIndepMap, L"VID_1D6F&PID_7201", 0);
    form_ = MakeForm();
    form_->m_bSupportIndepENCVMRGB = c.mode;
    EXPECT_EQ(0, form_->CheckIndepValueMaps());
    EXPECT_EQ(c.enc ? 1 : 0, form_->m_bSupportIndepENC);
    EXPECT_EQ(c.vm ? 1 : 0, form_->m_bSupportIndepVM);
    EXPECT_EQ(c.rgb ? 1 : 0, form_->m_bSupportIndepRGB);

    boxes_.clear();
    form_->ENCFunctionImage->Click();
    EXPECT_EQ(size_t(c.encRefused), boxes_.size()) << "ENC switch";
    boxes_.clear();
    form_->VMEffect1Image->Click();
    EXPECT_EQ(size_t(c.vmRefused), boxes_.size()) << "voice effect button";
    boxes_.clear();
    EXPECT_EQ(c.rgbRefused, form_->CheckIndepRGB());
    EXPECT_EQ(size_t(c.rgbRefused), boxes_.size()) << "lighting";
  }
  // An inactive device leaves the flags as they were.
  form_->m_bDeviceActive = 0;
  form_->m_bSupportIndepENC = 1;
  form_->CheckIndepValueMaps();
  EXPECT_EQ(1, form_->m_bSupportIndepENC);
}

TEST_F(FeatureMapsTest, IndependentReadersFollowTheirMaps) {
  form_->m_bSupportIndepENCVMRGB = 1;
  SetRegDword(kEncMap, kValueName, 3);
  SetRegDword(kEncIndepMap, kValueName, 40);  // out of range: clamped
  SetRegDword(kVMIndepMap, kValueName, 0);
  SetRegDword(kSoftware, L"VoiceMagicEnable", 1);
  SetRegDword(kSoftware, L"VoiceMagicLevel", 19);

  // A first start: the flags are not refreshed yet, yet a listed device gets
  // its features, because loading reads the maps afresh.
  ASSERT_EQ(0, form_->m_bSupportIndepENC);
  ASSERT_EQ(0, form_->m_bSupportIndepVM);
  EXPECT_EQ(0, form_->LoadENCAndVoiceMagic());
  EXPECT_EQ(1, form_->m_bENCSupported);
  EXPECT_EQ(30, form_->m_nENCValue) << "from EncIndepValueMap, not EncValueMap";
  int32_t level = 0;
  std::memcpy(&level, vdev().EncParams().data() + 8, 4);
  EXPECT_EQ(30, level);
  EXPECT_EQ(2, form_->m_nVoiceMagicMode) << "the voice effect is restored";
  EXPECT_EQ(7, vdev().Feature("VoiceMagicLevel"));

  // The device leaves the ENC map: support stays, ENC goes off, whatever
  // the configured switch says.
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software\\EncIndepValueMap",
                     kValueName);
  WriteConfig("[DefaultSet]\r\nEncEnable=1\r\n");
  form_->LoadEncIndepValue();
  EXPECT_EQ(1, form_->m_bENCSupported);
  EXPECT_EQ(0, form_->m_bENCEnable);

  // Not in "VMIndepValueMap": the voice effect is not touched.
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software\\VMIndepValueMap",
                     kValueName);
  form_->CheckIndepValueMaps();
  vdev().ClearCallLog();
  form_->LoadVoiceMagicFromRegistry();
  EXPECT_TRUE(AudioCommands().empty());

  // A level stored by the slider goes to "EncValueMap" in both modes.
  SetRegDword(kEncIndepMap, kValueName, 12);
  form_->LoadENCAndVoiceMagic();
  form_->m_nENCValue = 20;
  form_->ENCSliderImageMouseUp(nullptr, ui::mbLeft, 0, 0, 0);
  EXPECT_EQ(20, RegDword(kEncMap, kValueName));
  EXPECT_EQ(12, RegDword(kEncIndepMap, kValueName));
}

// A device that the 2-second poll finds (no arrival message) is served what
// the independent maps list for it.
TEST_F(FeatureMapsTest, PollReadsTheMapsAfresh) {
  SetRegDword(kEncIndepMap, kValueName, 18);
  SetRegDword(kVMIndepMap, kValueName, 0);
  SetRegDword(kSoftware, L"VoiceMagicEnable", 1);
  SetRegDword(kSoftware, L"VoiceMagicLevel", 9);
  form_->m_AppFolderPath.SourceFolderFullPath = testsupport::ProgramFolder();
  form_->m_bSupportIndepENCVMRGB = 1;
  form_->m_bDeviceActive = 0;
  ASSERT_EQ(0, form_->m_bSupportIndepENC);
  form_->Timer1Timer(nullptr);
  ASSERT_EQ(1, form_->m_bDeviceActive) << "the poll found the device";
  EXPECT_EQ(1, form_->m_bSupportIndepENC);
  EXPECT_EQ(1, form_->m_bSupportIndepVM);
  EXPECT_EQ(18, form_->m_nENCValue);
  int32_t level = 0;
  std::memcpy(&level, vdev().EncParams().data() + 8, 4);
  EXPECT_EQ(18, level);
  EXPECT_EQ(-3, vdev().Feature("VoiceMagicLevel"));
  EXPECT_EQ(1, vdev().Feature("VoiceMagicOn"));
  boxes_.clear();
  form_->ENCFunctionImage->Click();
  EXPECT_TRUE(boxes_.empty()) << "the switch is not refused";
}

// A record of the device's HID interface, as the system sends it at an
// arrival or a removal.
std::vector<unsigned char> HidInterfaceRecord() {
  const GUID hid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  const std::wstring path =
      L"\\\\?\\HID#VID_1D6F&PID_72A4&MI_03#7&1A2B3C4D&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  std::vector<unsigned char> bytes(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + (path.size() + 1) * sizeof(wchar_t), 0);
  auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
  record->dbcc_size = static_cast<DWORD>(bytes.size());
  record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  record->dbcc_classguid = hid;
  std::memcpy(record->dbcc_name, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return bytes;
}

// A start with no device, which then comes with an arrival message: what the
// independent maps list for it is served, whatever the kind of LED page.
TEST_F(FeatureMapsTest, ADeviceArrivingAfterTheStartIsServedItsMaps) {
  const struct {
    const char* what;
    int ledPageMode;
  } pages[] = {
      {"LED page 1", 1},
      {"LED page 3", 3},
      {"LED page 5", 5},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.what);
    SetRegDword(kEncIndepMap, kValueName, 18);
    SetRegDword(kVMIndepMap, kValueName, 0);
    form_ = MakeForm();
    form_->m_AppFolderPath.SourceFolderFullPath = testsupport::ProgramFolder();
    form_->m_bSupportIndepENCVMRGB = 1;
    form_->m_iLEDPageMode = page.ledPageMode;
    form_->m_bDeviceActive = 0;  // none at the start: the flags were never read
    form_->m_bSync = 0;
    ASSERT_EQ(0, form_->LoadENCAndVoiceMagic());
    ASSERT_EQ(0, form_->m_bSupportIndepENC);
    ASSERT_EQ(0, form_->m_bSupportIndepVM);

    std::vector<unsigned char> arrival = HidInterfaceRecord();
    SendMessageW(form_->Handle(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(arrival.data()));
    ASSERT_EQ(1, form_->m_bDeviceActive) << "the device came";
    EXPECT_EQ(1, form_->m_bSupportIndepENC);
    EXPECT_EQ(1, form_->m_bSupportIndepVM);
    EXPECT_EQ(18, form_->m_nENCValue) << "the level of its map";
    boxes_.clear();
    form_->ENCFunctionImage->Click();
    EXPECT_TRUE(boxes_.empty()) << "the noise-cancellation switch is refused";
    boxes_.clear();
    form_->VMEffect1Image->Click();
    EXPECT_TRUE(boxes_.empty()) << "the voice effect button is refused";
    form_.reset();
    ASSERT_EQ(0, vdev().Reset());
  }
}

// Independent mode: noise cancellation comes back as configured after the
// device is unplugged and found again, as it came at the first start.
TEST_F(FeatureMapsTest, IndependentModeTakesTheConfiguredSwitchAfterAReplug) {
  WriteConfig("[DefaultSet]\r\nEncEnable=1\r\n");
  SetRegDword(kEncIndepMap, kValueName, 18);
  form_->m_AppFolderPath.SourceFolderFullPath = testsupport::ProgramFolder();
  form_->m_bSupportIndepENCVMRGB = 1;
  form_->LoadENCAndVoiceMagic();
  EXPECT_EQ(1, form_->m_bENCEnable) << "first start";
  EXPECT_EQ(1, vdev().Feature("EncOn")) << "first start";

  std::vector<unsigned char> removal = HidInterfaceRecord();
  ASSERT_EQ(0, vdev().Unplug());
  form_->DeviceRemoval(reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(removal.data()));
  ASSERT_EQ(0, form_->m_bDeviceActive);
  ASSERT_EQ(0, form_->m_bENCEnable) << "a removal shows the switch off";
  ASSERT_EQ(0, vdev().Plug());
  form_->Timer1Timer(nullptr);
  ASSERT_EQ(1, form_->m_bDeviceActive) << "the poll found the device again";
  EXPECT_EQ(1, form_->m_bENCEnable);
  EXPECT_EQ(1, vdev().Feature("EncOn"));
  EXPECT_EQ(18, form_->m_nENCValue);
}

}  // namespace
}  // namespace soundtest
