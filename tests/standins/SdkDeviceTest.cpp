// The virtual device through the stand-in SDK library's entry points:
// registers, the stored equalizer presets and the LED controller over I2C,
// GPIO, audio commands, virtual 7.1, fault injection, calls from several
// threads and the button-report thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/standins/StandinsTestSupport.h"

namespace standins_test {
namespace {

using ButtonCallback = int(WINAPI*)(WORD, WORD, BYTE*, DWORD, DWORD);

// Each member carries the name of an SDK export without its "DLLQX_" prefix. BindEntries derives
// the export name from the member name, so renaming a member changes which function is looked up.
// The signatures must match the library's, since nothing checks them at run time.
struct Entry {
  int(WINAPI* SetActive_Device)(WORD, WORD);
  int(WINAPI* AudioCommand)(BYTE*, int*);
  int(WINAPI* SetVirtual7ch1_OnOff)(int);
  int(WINAPI* SetVirtual7ch1)(void*);
  int(WINAPI* SetVirtual7ch1_Scalar)(float);
  int(WINAPI* SetEnc_Parameters)(BYTE*);
  int(WINAPI* SetOutputReport)(BYTE*, int);
  int(WINAPI* Write_Register_ById)(WORD, BYTE, BYTE);
  int(WINAPI* Read_Register_ById)(WORD, BYTE*, BYTE);
  int(WINAPI* Write_I2C_ById)(BYTE, BYTE, BYTE*, int, int, BYTE);
  int(WINAPI* Read_I2C_ById)(BYTE, BYTE, BYTE*, int, int, BYTE);
  int(WINAPI* Is3D_Enable_ById)(int*, BYTE);
  int(WINAPI* Set3D_OnOff_ById)(int, BYTE);
  int(WINAPI* SetEQ_OnOff_ById)(int, BYTE);
  int(WINAPI* SetGpioMode_ById)(BYTE*, int, BYTE);
  int(WINAPI* SetGpioModeEx_ById)(BYTE, BYTE, BYTE);
  int(WINAPI* SetGpioEx_ById)(BYTE, BYTE, BYTE);
  int(WINAPI* GetGpioEx_ById)(BYTE, BYTE*, BYTE);
  int(WINAPI* ScanButton_ById)(WORD, WORD, ButtonCallback, int, BYTE);
  int(WINAPI* SetRGB_Mode_ById)(BYTE, BYTE, BYTE, BYTE, int, BYTE);
  int(WINAPI* SetRGB_SingleColor_ById)(BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, int, BYTE);
  int(WINAPI* SetRGB_Color_ById)(BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, int, BYTE);
  int(WINAPI* SetRGB_Step_ById)(BYTE, BYTE, int, BYTE);
  int(WINAPI* UsbHidSlave_SetRGB_Mode_Ex)(BYTE, BYTE, BYTE, int);
  int(WINAPI* UsbHidSlave_SetRGB_Brightness_Ex)(BYTE, BYTE, int);
};

Entry BindEntries() {
  const Sdk& sdk = Sdk::Get();
  Entry e = {};
// One name serves as member, type and export: BIND(AudioCommand) looks up "DLLQX_AudioCommand" and
// takes the pointer type from the member itself. A new entry point therefore needs a member in
// Entry and one BIND line here.
#define BIND(name) e.name = sdk.Bind<decltype(e.name)>("DLLQX_" #name)
  BIND(SetActive_Device);
  BIND(AudioCommand);
  BIND(SetVirtual7ch1_OnOff);
  BIND(SetVirtual7ch1);
  BIND(SetVirtual7ch1_Scalar);
  BIND(SetEnc_Parameters);
  BIND(SetOutputReport);
  BIND(Write_Register_ById);
  BIND(Read_Register_ById);
  BIND(Write_I2C_ById);
  BIND(Read_I2C_ById);
  BIND(Is3D_Enable_ById);
  BIND(Set3D_OnOff_ById);
  BIND(SetEQ_OnOff_ById);
  BIND(SetGpioMode_ById);
  BIND(SetGpioModeEx_ById);
  BIND(SetGpioEx_ById);
  BIND(GetGpioEx_ById);
  BIND(ScanButton_ById);
  BIND(SetRGB_Mode_ById);
  BIND(SetRGB_SingleColor_ById);
  BIND(SetRGB_Color_ById);
  BIND(SetRGB_Step_ById);
  BIND(UsbHidSlave_SetRGB_Mode_Ex);
  BIND(UsbHidSlave_SetRGB_Brightness_Ex);
#undef BIND
  return e;
}

// Binds the entry points afresh for each test. Tests act through sdk, as the control panel would,
// and set up or inspect the virtual hardware through the inherited device.
class SdkDevice : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be checked here
    // before the library is used.
    if (IsSkipped()) return;
    sdk = BindEntries();
    ASSERT_TRUE(sdk.SetActive_Device && sdk.UsbHidSlave_SetRGB_Brightness_Ex);
  }
  // Transfers a single byte. The result is the SDK's return code, 0 on success, and the byte read
  // arrives in value.
  int ReadI2C(BYTE slave, BYTE reg, BYTE& value) { return sdk.Read_I2C_ById(slave, reg, &value, 1, 100, 0); }
  int WriteI2C(BYTE slave, BYTE reg, BYTE value) { return sdk.Write_I2C_ById(slave, reg, &value, 1, 50, 0); }
  Entry sdk = {};
};

TEST_F(SdkDevice, RegistersWriteAndReadBack) {
  EXPECT_EQ(0, sdk.Write_Register_ById(0x200, 0x11, 0));
  EXPECT_EQ(0x11, device.Register(0x200));
  device.SetRegister(0x230, 0x5A);
  BYTE value = 0;
  EXPECT_EQ(0, sdk.Read_Register_ById(0x230, &value, 0));
  EXPECT_EQ(0x5A, value);

  // The refused write carries a new value, 0x22, so the register still holding 0x11 shows that
  // nothing got through.
  EXPECT_NE(0, sdk.Write_Register_ById(0x200, 0x22, 1)) << "report ID 1 names no device";
  EXPECT_EQ(0x11, device.Register(0x200));

  // The EQ and 3D switches are bits 2 and 7 of register 0x100, read back through the SDK.
  device.SetRegister(0x100, 0x01);
  EXPECT_EQ(0, sdk.Set3D_OnOff_ById(1, 0));
  EXPECT_EQ(0, sdk.SetEQ_OnOff_ById(1, 0));
  // Both switches are added to what was there: 0x01 | 0x80 (3D) | 0x04 (EQ) = 0x85. Switching 3D
  // off again below clears bit 7 alone and leaves 0x05.
  EXPECT_EQ(0x85, device.Register(0x100));
  int on = 0;
  EXPECT_EQ(0, sdk.Is3D_Enable_ById(&on, 0));
  EXPECT_EQ(1, on);
  EXPECT_EQ(0, sdk.Set3D_OnOff_ById(0, 0));
  EXPECT_EQ(0, sdk.Is3D_Enable_ById(&on, 0));
  EXPECT_EQ(0, on);
  EXPECT_EQ(0x05, device.Register(0x100)) << "the other bits stay";

  device.SetHidPresent(false);
  EXPECT_NE(0, sdk.Write_Register_ById(0x200, 0x33, 0)) << "no HID interface, no register access";
  // The device control still reads registers with the HID interface gone, which lets the test see
  // that the write had no effect.
  EXPECT_EQ(0x11, device.Register(0x200));
}

TEST_F(SdkDevice, StoredEqualizerPresetsOverI2C) {
  BYTE value = 0;
  ASSERT_EQ(0, ReadI2C(0x50, 0x8D, value));
  EXPECT_EQ(1, value & 1) << "stored gains valid";
  ASSERT_EQ(0, ReadI2C(0x50, 0x8E, value));
  EXPECT_EQ(0x10, value) << "preset 1 selected";

  // Preset 4 (0x51/0x30-0x3F): gains 768, 1024, 1280, 1024, 768 and 3D on.
  BYTE record[16] = {};
  ASSERT_EQ(0, sdk.Read_I2C_ById(0x51, 0x30, record, 16, 100, 0));
  // Gains are 12 bits wide, two packed into three bytes: the first takes a whole byte plus the low
  // nibble of the next, the second takes that byte's high nibble plus the third byte. For 768 and
  // 1024 the bytes are 0x00, 0x03, 0x40: 0x00 | 3 << 8 = 0x300 = 768, and 0 | 0x40 << 4 = 0x400 =
  // 1024.
  const int gains[5] = {record[0] | ((record[1] & 0x0F) << 8), (record[1] >> 4) | (record[2] << 4),
                        record[3] | ((record[4] & 0x0F) << 8), (record[4] >> 4) | (record[5] << 4),
                        record[6] | ((record[7] & 0x0F) << 8)};
  EXPECT_EQ(768, gains[0]);
  EXPECT_EQ(1024, gains[1]);
  EXPECT_EQ(1280, gains[2]);
  EXPECT_EQ(1024, gains[3]);
  EXPECT_EQ(768, gains[4]);
  // The fifth gain uses only the low nibble of byte 7, and the high nibble holds the 3D switch.
  // With gain 768 and 3D on the byte is 0x13.
  EXPECT_EQ(0x10, record[7] & 0xF0);
  ASSERT_EQ(0, ReadI2C(0x51, 0x07, value));
  EXPECT_TRUE(value != 0x00 && value != 0xFF) << "preset 1 is stored";

  // A stored preset written by a test is what the next read sees; the memory
  // keeps it across an unplug, the chip's registers do not.
  ASSERT_EQ(0, WriteI2C(0x50, 0x8E, 0x12));
  // Gives the register a value other than its power-up 0x88, so that the check after replugging
  // can tell a reset from a register that was never touched.
  device.SetRegister(0x18B, 0x12);
  device.Unplug();
  EXPECT_NE(0, ReadI2C(0x50, 0x8E, value)) << "unplugged";
  device.Plug();
  ASSERT_EQ(0, ReadI2C(0x50, 0x8E, value));
  EXPECT_EQ(0x12, value);
  EXPECT_EQ(0x88, device.Register(0x18B)) << "registers power up again";

  EXPECT_NE(0, ReadI2C(0x52, 0x00, value)) << "nobody answers at 0x52";
  EXPECT_NE(0, sdk.Read_I2C_ById(0x50, 0x00, &value, 0, 100, 0)) << "count 0";
}

TEST_F(SdkDevice, LedControllerRegistersAndEeprom) {
  struct Case {
    const char* what;
    BYTE reg, value;
    // checkReg differs from reg where a write has a side effect: setting the rainbow speed in 0xA5
    // also puts 0xA5 into 0xA1, the register that names the current effect.
    BYTE checkReg, expect;  // register of the LED controller read afterwards
  };
  const Case cases[] = {
      {"single colour red", 0x27, 0x12, 0x27, 0x12},
      {"multi-breathe speed", 0xA6, 163, 0xA6, 163},
      {"rainbow speed selects the rainbow", 0xA5, 90, 0xA1, 0xA5},
      {"ring speed selects the ring", 0xAB, 70, 0xA1, 0xAB},
      {"start effect", 0xFB, 6, 0xFB, 6},
  };
  // The rows run on one controller without a reset between them, and their order matters. They
  // leave 0x27 at 0x12, the ring as current effect and start code 6, which the EEPROM checks below
  // rely on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, WriteI2C(0x3A, c.reg, c.value));
    EXPECT_EQ(c.expect, device.I2C(0x3A, c.checkReg));
  }

  // The EEPROM pointer: write an address to 0xE1, read the byte there from 0xE1.
  BYTE value = 0;
  ASSERT_EQ(0, WriteI2C(0x3A, 0xE1, 0xA3));
  ASSERT_EQ(0, ReadI2C(0x3A, 0xE1, value));
  EXPECT_EQ(58, value) << "factory blink speed";
  // The loop already wrote 6 to register 0xFB, so this shows that register writes stay out of the
  // EEPROM until 0xF7 is written.
  EXPECT_NE(6, device.LedEeprom(0xFB)) << "nothing stored yet";
  ASSERT_EQ(0, WriteI2C(0x3A, 0xF7, 1));
  EXPECT_EQ(6, device.LedEeprom(0xFB)) << "0xF7 = 1 stores the registers";
  EXPECT_EQ(0x12, device.LedEeprom(0x27));
  EXPECT_EQ(0xAB, device.LedEeprom(0xA1)) << "the current effect is stored with the rest";
  device.Unplug();
  device.Plug();
  EXPECT_EQ(0xAB, device.I2C(0x3A, 0xA1)) << "after a power cycle the stored start effect 6 (ring) runs";
  EXPECT_EQ(0x12, device.I2C(0x3A, 0x27)) << "registers come back from the EEPROM";

  // The SDK's LED commands, by address and over the HID slave path.
  EXPECT_EQ(0, sdk.SetRGB_Mode_ById(0x3A, 1, 4, 64, 50, 0));
  // Effect type 4 is named by code 0xA4 in 0xA1, and the speed of 64 goes to the register with
  // that same number, 0xA4.
  EXPECT_EQ(0xA4, device.I2C(0x3A, 0xA1));
  EXPECT_EQ(64, device.I2C(0x3A, 0xA4));
  EXPECT_EQ(0, sdk.SetRGB_SingleColor_ById(0x3A, 1, 3, 0x12, 0x34, 0x56, 50, 0));
  // The three colour bytes land in consecutive registers, red first. Type 3 uses 0x2A to 0x2C,
  // apart from the 0x27 written earlier.
  EXPECT_EQ(0x12, device.I2C(0x3A, 0x2A));
  EXPECT_EQ(0x34, device.I2C(0x3A, 0x2B));
  EXPECT_EQ(0x56, device.I2C(0x3A, 0x2C));
  EXPECT_EQ(0, sdk.SetRGB_Color_ById(0x3A, 1, 6, 0x01, 0x02, 0x03, 50, 0));
  EXPECT_EQ(0x01, device.I2C(0x3A, 0x21)) << "palette colour 6 starts at 0x21";
  EXPECT_EQ(0, sdk.SetRGB_Step_ById(0x3A, 7, 50, 0));
  EXPECT_EQ(7, device.LedStep());
  EXPECT_EQ(0, sdk.UsbHidSlave_SetRGB_Mode_Ex(1, 8, 81, 50));
  // Type 8 is the ring, with code 0xAB. The previous effect was 0xA4, so the change must come from
  // this call over the HID slave path.
  EXPECT_EQ(0xAB, device.I2C(0x3A, 0xA1));
  EXPECT_EQ(0, sdk.UsbHidSlave_SetRGB_Brightness_Ex(1, 3, 50));
  EXPECT_EQ(3, device.LedBrightness());

  // Each of these calls breaks one rule while the rest of its arguments are acceptable, so a
  // failure here points at one particular check.
  EXPECT_NE(0, sdk.SetRGB_Mode_ById(0x3B, 1, 4, 64, 50, 0)) << "wrong slave address";
  EXPECT_NE(0, sdk.SetRGB_Mode_ById(0x3A, 1, 9, 64, 50, 0)) << "no effect type 9";
  EXPECT_NE(0, sdk.SetRGB_SingleColor_ById(0x3A, 1, 5, 1, 2, 3, 50, 0)) << "rainbow has no single colour";
  EXPECT_NE(0, sdk.SetRGB_Color_ById(0x3A, 1, 8, 1, 2, 3, 50, 0)) << "palette colours are 1-7";
}

// At power-up the LED controller runs the effect its stored start code names;
// a code it does not know runs "off".
TEST_F(SdkDevice, LedControllerPowersUpOnTheStoredStartEffect) {
  // The codes do not follow the register numbers throughout: 4 gives 0xA6 and 5 gives 0xA5.
  // Unknown codes such as 7 and 0xFB end on 0xA1, the same as code 0.
  const struct {
    BYTE startCode, currentEffect;
  } cases[] = {{0, 0xA1}, {1, 0xA2}, {2, 0xA3}, {3, 0xA4}, {4, 0xA6}, {5, 0xA5}, {6, 0xAB}, {7, 0xA1}, {0xFB, 0xA1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "start code " << int{c.startCode});
    // Writes the EEPROM directly, past the controller's registers. The code is only looked at on
    // power-up, hence the unplug and plug before the effect is read.
    ASSERT_EQ(0, device.SetLedEeprom(0xFB, c.startCode));
    device.Unplug();
    device.Plug();
    EXPECT_EQ(c.currentEffect, device.I2C(0x3A, 0xA1));
  }
}

TEST_F(SdkDevice, GpioModesAndLevels) {
  // Mode 0 is input, so the zeroed array turns all ten pins into inputs.
  BYTE modes[10] = {};
  ASSERT_EQ(0, sdk.SetGpioMode_ById(modes, 10, 0));
  device.SetGpioInput(3, 0);
  // Starts at a value no pin can have, so a call that reports success without filling in level
  // would fail the check.
  BYTE level = 9;
  ASSERT_EQ(0, sdk.GetGpioEx_ById(3, &level, 0));
  EXPECT_EQ(0, level) << "an input reads its external level";

  // Pin 9 is the highest valid pin, so this also covers the upper end of the range. It must be
  // made an output first for the read to return the latch.
  ASSERT_EQ(0, sdk.SetGpioModeEx_ById(9, 1, 0));
  ASSERT_EQ(0, sdk.SetGpioEx_ById(9, 1, 0));
  ASSERT_EQ(0, sdk.GetGpioEx_ById(9, &level, 0));
  EXPECT_EQ(1, level) << "an output reads its latch";
  const testsupport::GpioPin pin = device.Gpio(9);
  EXPECT_EQ(1, pin.mode);
  EXPECT_EQ(1, pin.latch);

  EXPECT_NE(0, sdk.SetGpioEx_ById(10, 1, 0)) << "pins are 0-9";
  EXPECT_NE(0, sdk.SetGpioModeEx_ById(2, 2, 0)) << "modes are 0 and 1";
  EXPECT_NE(0, sdk.GetGpioEx_ById(3, &level, 2)) << "report ID 2";
}

// A packet as the control panel builds it: feature, sub-command, data from byte 2.
std::array<BYTE, 286> Packet(BYTE feature, BYTE sub, std::vector<BYTE> data = {}) {
  std::array<BYTE, 286> packet = {};
  packet[0] = feature;
  packet[1] = sub;
  std::memcpy(packet.data() + 2, data.data(), data.size());
  return packet;
}

TEST_F(SdkDevice, AudioCommandsAndTheProbe) {
  int length = 286;
  auto probe = Packet(4, 0, {0, 0, 0, 0});
  EXPECT_EQ(0, sdk.AudioCommand(probe.data(), &length)) << "the device answers the probe";

  device.LeaveProbeUnanswered(2);
  for (int i = 0; i < 2; ++i) {
    // The packet is built anew for each try because a command may write its reply into the same
    // buffer, as the read of all settings does further down.
    probe = Packet(4, 0, {0, 0, 0, 0});
    EXPECT_NE(0, sdk.AudioCommand(probe.data(), &length)) << "try " << i;
  }
  probe = Packet(4, 0, {0, 0, 0, 0});
  EXPECT_EQ(0, sdk.AudioCommand(probe.data(), &length)) << "answered after two silences";

  // Uses the same feature and sub-command as the probe. Only the first data byte differs: 1
  // switches ENC on.
  auto on = Packet(4, 0, {1, 0, 0, 0});
  ASSERT_EQ(0, sdk.AudioCommand(on.data(), &length));
  EXPECT_EQ(1, device.Feature("EncOn"));

  BYTE params[16] = {1, 2, 3, 4, 5, 6, 7, 8, 22, 0, 0, 0, 9, 10, 11, 12};
  ASSERT_EQ(0, sdk.SetEnc_Parameters(params));
  // The level sits at bytes 8 to 11 of the block, low byte first: 22, 0, 0, 0 reads as 22.
  EXPECT_EQ(22, device.Feature("EncLevel"));
  auto getAll = Packet(4, 8);
  ASSERT_EQ(0, sdk.AudioCommand(getAll.data(), &length));
  EXPECT_EQ(1, getAll[2]) << "first reply area: ENC on";
  EXPECT_EQ(0, std::memcmp(params, getAll.data() + 134, 16)) << "second reply area: the parameter block";

  // Voice magic effect 3: enable 1, level -10.
  auto magic = Packet(7, 2, {1, 0, 0, 0, 0xF6, 0xFF, 0, 0, 0, 0});
  ASSERT_EQ(0, sdk.AudioCommand(magic.data(), &length));
  EXPECT_EQ(1, device.Feature("VoiceMagicEnable"));
  EXPECT_EQ(-10, device.Feature("VoiceMagicLevel"));

  // Sends the "on" packet that was accepted before, so the length of 285 is the only thing that
  // can make it fail.
  int shortLength = 285;
  EXPECT_NE(0, sdk.AudioCommand(on.data(), &shortLength)) << "packets are 286 bytes";
  auto unknown = Packet(9, 0, {1, 0, 0, 0});
  EXPECT_NE(0, sdk.AudioCommand(unknown.data(), &length)) << "no feature 9";
  device.SetHidPresent(false);
  probe = Packet(4, 0, {0, 0, 0, 0});
  EXPECT_NE(0, sdk.AudioCommand(probe.data(), &length)) << "no HID interface, no answer";
}

TEST_F(SdkDevice, ActiveDeviceAndVirtual7ch1) {
  EXPECT_EQ(0, sdk.SetActive_Device(0x1D6F, 0x72A4));
  EXPECT_NE(0, sdk.SetActive_Device(0x1D6F, 0x72A5)) << "no such device";
  // Gives the device the product ID that was refused a moment ago, so the same call now succeeds.
  device.SetIdentity(0x1D6F, 0x72A5);
  EXPECT_EQ(0, sdk.SetActive_Device(0x1D6F, 0x72A5)) << "a device presented with other IDs";
  EXPECT_EQ(0x72A5, device.Feature("ActiveProductId"));

  EXPECT_EQ(0, sdk.SetVirtual7ch1_OnOff(1));
  EXPECT_EQ(1, device.Feature("Virtual7ch1On"));
  EXPECT_EQ(0, sdk.SetVirtual7ch1_Scalar(2.5f));
  EXPECT_FLOAT_EQ(2.5f, device.FeatureFloat("Virtual7ch1Scalar"));

  // Laid out as the SDK reads it through a void pointer: 4 + 8 * 4 + 8 * 4 = 68 bytes, without
  // padding. The compiler cannot check the argument at the call, so the size is asserted here.
  struct Block {
    int32_t enable;
    float distance[8];
    float angle[8];
  };
  static_assert(sizeof(Block) == 68, "the speaker field is 68 bytes");
  Block block = {1, {1.7f, 1.0f, 0.5f, 0.0f, 1.2f, 1.2f, 1.5f, 1.5f}, {1.57f, 1.57f, 0, 0, 3.14f, 0, 4.71f, 6.28f}};
  EXPECT_EQ(0, sdk.SetVirtual7ch1(&block));
  EXPECT_EQ(1, device.Feature("Virtual7ch1Blocks"));
  EXPECT_FLOAT_EQ(1.7f, device.FeatureFloat("Distance0"));
  // Distance 0 was accepted at exactly 1.7, so 1.8 lies just beyond the limit. The refused block
  // is not counted, and the counter stays at 1.
  block.distance[3] = 1.8f;
  EXPECT_NE(0, sdk.SetVirtual7ch1(&block)) << "distances above 1.7 are refused";
  EXPECT_EQ(1, device.Feature("Virtual7ch1Blocks"));
}

TEST_F(SdkDevice, FaultInjectionFailsTheNamedCallsOnly) {
  // Arms two failures for this entry point alone. The read between the two writes does not use one
  // up, so writes 1 and 2 fail and the third goes through.
  device.FailNext("DLLQX_Write_Register_ById", 2);
  EXPECT_NE(0, sdk.Write_Register_ById(0x300, 1, 0));
  BYTE value = 0;
  EXPECT_EQ(0, sdk.Read_Register_ById(0x300, &value, 0)) << "other entry points are not armed";
  EXPECT_NE(0, sdk.Write_Register_ById(0x300, 2, 0));
  EXPECT_EQ(0, device.Register(0x300)) << "a failed write leaves the register";
  EXPECT_EQ(0, sdk.Write_Register_ById(0x300, 3, 0));
  EXPECT_EQ(3, device.Register(0x300));

  const auto calls = device.CallsOf("DLLQX_Write_Register_ById");
  ASSERT_EQ(3u, calls.size()) << "failed calls are logged too";
  // Index 2 is the third write, the one that succeeded: args[0] is the register and args[1] the
  // value.
  EXPECT_EQ(0x300u, calls[2].args[0]);
  EXPECT_EQ(3u, calls[2].args[1]);
  EXPECT_EQ(GetCurrentThreadId(), calls[2].threadId);

  BYTE zeros[5] = {};
  EXPECT_EQ(0, sdk.SetOutputReport(zeros, 5));
  EXPECT_EQ(1u, device.Counter("CommitReports"));
  EXPECT_EQ(1u, device.Counter("SdkOutputReports"));
}

// A held call waits at the device, logged but not yet acting, until it is
// released (by the release or a reset); the arming thread's own calls pass
// the hold by and leave it for the other thread.
TEST_F(SdkDevice, HeldCallsWaitForTheirReleaseAndPassTheArmingThread) {
  struct Case {
    const char* what;
    // Returns 0 on success for both ways of letting go. ReleaseHeld returns how many calls it
    // released, and here exactly one must be waiting, so 1 is turned into 0.
    int (*release)(testsupport::VirtualDeviceControl&);
  } const cases[] = {
      {"released", [](testsupport::VirtualDeviceControl& d) { return d.ReleaseHeld() == 1 ? 0 : 1; }},
      {"reset", [](testsupport::VirtualDeviceControl& d) { return d.Reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the registers and the call log left by the previous row. Without it the second row
    // would find 0x22 in 0x301 and more than two logged calls.
    ASSERT_EQ(0, device.Reset());
    ASSERT_EQ(0, device.HoldNext("DLLQX_Write_Register_ById"));
    EXPECT_EQ(0, sdk.Write_Register_ById(0x300, 0x11, 0)) << "the arming thread passes";
    EXPECT_EQ(0x11, device.Register(0x300));
    std::thread other([this] { sdk.Write_Register_ById(0x301, 0x22, 0); });
    // The state during the hold is kept in locals and judged only after the join. A fatal
    // assertion before the join would leave the function with the thread still joinable, and its
    // destructor would end the whole test program. The values also have to be taken before the
    // release, since a reset changes them.
    const bool held = device.WaitHeld();
    const uint8_t whileHeld = device.Register(0x301);
    const size_t logged = device.CallsOf("DLLQX_Write_Register_ById").size();
    EXPECT_EQ(0, c.release(device));
    other.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(0, whileHeld) << "a held write does not act";
    EXPECT_EQ(2u, logged) << "it is logged when it arrives";
    // In the reset row this also shows the order: the write lands after the registers were
    // cleared, so its value survives.
    EXPECT_EQ(0x22, device.Register(0x301)) << "it acts once let go";
    EXPECT_EQ(0, device.HeldRanOut());
  }
}

TEST_F(SdkDevice, TwoThreadsWritingDifferentRegisters) {
  constexpr int kWrites = 2000;
  std::atomic<int> failures{0};
  // Each thread has a register of its own, so a value other than the one just written means that
  // calls got mixed up between threads. Failures are counted in an atomic because both threads add
  // to it.
  auto writer = [&](WORD reg) {
    for (int i = 0; i < kWrites; ++i) {
      if (sdk.Write_Register_ById(reg, static_cast<BYTE>(i), 0) != 0) ++failures;
      BYTE back = 0;
      if (sdk.Read_Register_ById(reg, &back, 0) != 0 || back != static_cast<BYTE>(i)) ++failures;
    }
  };
  std::thread a(writer, 0x400), b(writer, 0x401);
  a.join();
  b.join();
  EXPECT_EQ(0, failures.load()) << "each thread reads back what it wrote";
  // The loop counter is cut to a byte: the last write is 1999, and 1999 - 7 * 256 = 207 is what
  // stays in the register.
  EXPECT_EQ(static_cast<BYTE>(kWrites - 1), device.Register(0x400));
  EXPECT_EQ(static_cast<BYTE>(kWrites - 1), device.Register(0x401));
  const auto calls = device.CallsOf("DLLQX_Write_Register_ById");
  EXPECT_EQ(static_cast<size_t>(2 * kWrites), calls.size()) << "no call lost from the log";
  std::set<uint32_t> threads;
  for (const auto& call : calls) threads.insert(call.threadId);
  EXPECT_EQ(2u, threads.size());
}

// What the button callback saw, on which thread.
struct ButtonLog {
  std::mutex lock;
  std::vector<std::array<BYTE, 5>> reports;
  std::set<DWORD> threads;
  WORD vid = 0, pid = 0;
};
// The callback is a plain function and cannot capture the test's log, so it finds it here. It must
// be set before a scan starts and may be cleared only after the scan has stopped, as RecordButtons
// uses it without a null check.
ButtonLog* g_buttons = nullptr;

int WINAPI RecordButtons(WORD vid, WORD pid, BYTE* report, DWORD, DWORD) {
  std::lock_guard<std::mutex> guard(g_buttons->lock);
  // Copies the five bytes, so the log does not depend on the caller's buffer after the callback
  // returns.
  std::array<BYTE, 5> copy;
  std::memcpy(copy.data(), report, 5);
  g_buttons->reports.push_back(copy);
  g_buttons->threads.insert(GetCurrentThreadId());
  g_buttons->vid = vid;
  g_buttons->pid = pid;
  return 0;
}

TEST_F(SdkDevice, ButtonReportsOnTheDevicesOwnThread) {
  ButtonLog log;
  g_buttons = &log;
  EXPECT_NE(0, sdk.ScanButton_ById(0x1D6F, 0x7201, RecordButtons, 1, 0)) << "not this device's IDs";
  ASSERT_EQ(0, sdk.ScanButton_ById(0x1D6F, 0x72A4, RecordButtons, 1, 0));
  device.SetGpioInput(2, 0);  // pin 2 pressed
  device.SetGpioInput(8, 0);
  device.QueueButtonReport({0x01, 0x00, 0xFF, 0x03, 0x07});
  // Waits before the scan is stopped, so that the reports caused above reach the callback first.
  ASSERT_EQ(0, device.WaitButtonReports());

  ASSERT_EQ(0, sdk.ScanButton_ById(0x1D6F, 0x72A4, nullptr, 0, 0));  // stop
  // This level change would produce a fifth report if the scan were still running.
  device.SetGpioInput(2, 1);
  EXPECT_EQ(0, device.WaitButtonReports());
  g_buttons = nullptr;

  using Report = std::array<BYTE, 5>;
  // Bytes 2 and 3 hold the pin levels, one bit for each pin with 1 for released: pins 0-7 in byte
  // 2, pins 8 and 9 in byte 3. Pin 2 low gives 0xFF - 0x04 = 0xFB, then pin 8 low turns 0x03 into
  // 0x02. The queued report arrives unchanged, whatever the pins are.
  const std::vector<Report> expected = {
      {0, 0, 0xFF, 0x03, 0},  // the levels when the scan starts: all released
      {0, 0, 0xFB, 0x03, 0},  // GPIO 2 low
      {0, 0, 0xFB, 0x02, 0},  // GPIO 8 low
      {0x01, 0x00, 0xFF, 0x03, 0x07},
  };
  // The log is read without its lock from here on, which relies on the scan having stopped.
  EXPECT_EQ(expected, log.reports) << "stopping the scan delivers nothing more";
  EXPECT_EQ(0x1D6F, log.vid);
  EXPECT_EQ(0x72A4, log.pid);
  // All four callbacks came from a single thread, and the next check shows that it is not the
  // test's own.
  ASSERT_EQ(1u, log.threads.size());
  EXPECT_NE(GetCurrentThreadId(), *log.threads.begin());
  EXPECT_EQ(4u, device.Counter("ButtonReports"));
}

}  // namespace
}  // namespace standins_test
