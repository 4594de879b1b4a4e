// The equalizer preset stored in the device's configuration memory, read
// back over I2C through the stand-in SDK library.
#include <utility>

#include "panel/device/EqReadBack.h"
#include "tests/panel/device/RegistersFixture.h"

namespace registers_test {
namespace {

// These tests check how the stored equalizer preset is found and decoded: which preset is
// selected, whether its gains are valid, what its flags say and how its gains are converted.
// ReadBackTest puts the bytes into the virtual device's I2C memory, and ReadStoredEQ reads them
// through a function pointer of the SDK binding. SetUp points that at CountingRead, which can fail
// one chosen read, so the retries and error results can be tested step by step. TearDown puts the
// library's function back.
TEST(ReadBack, PresetIndexAndGainMapping) {
  // Only 0x10 to 0x13 name a preset. Everything else, 0x14 just past the end included, falls back
  // to the first.
  const std::pair<uint8_t, int> presets[] = {{0x10, 0}, {0x11, 1}, {0x12, 2}, {0x13, 3},
                                             {0x05, 0}, {0x14, 0}, {0x00, 0}, {0xFF, 0}};
  for (const auto& [selected, index] : presets) EXPECT_EQ(index, StoredPresetIndex(selected)) << +selected;
  // The stored gain is halved without its fraction and raised by 512. So 1 still gives 512, and
  // 4095 gives 2047 + 512 = 2559.
  const std::pair<uint16_t, uint16_t> gains[] = {{0, 0x200}, {1024, 0x400}, {2048, 0x600}, {4095, 0x9FF}, {1, 512}};
  for (const auto& [stored, handed] : gains) EXPECT_EQ(handed, StoredGainToEQ(stored)) << stored;
}

// Fails the n-th I2C read (1-based) and passes the others to the library.
PFN_DLLQX_Read_I2C_ById g_realRead = nullptr;
int g_readCount = 0;
int g_failRead = 0;
int WINAPI CountingRead(uint8_t slave, uint8_t reg, uint8_t* data, int count, int timeout, uint8_t rid) {
  // Counting starts at 1, so 0 in g_failRead never matches and lets every read through. A read
  // failed here does not reach the library and leaves no trace in the device's log.
  if (++g_readCount == g_failRead) return 2;
  return g_realRead(slave, reg, data, count, timeout, rid);
}

class ReadBackTest : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, BindSdkLibrary()) << "the SDK library does not bind";
    // The pointer is filled by the binding, so it can be saved and replaced only after that has
    // succeeded.
    g_realRead = fnDLLQX_Read_I2C_ById;
    fnDLLQX_Read_I2C_ById = CountingRead;
    g_readCount = 0;
    g_failRead = 0;
    vdev().ClearCallLog();
  }
  void TearDown() override {
    if (g_realRead != nullptr) fnDLLQX_Read_I2C_ById = g_realRead;
    VirtualDeviceTest::TearDown();
  }
  // Stores a preset record's first eight bytes for preset k (0-3).
  void StorePreset(int k, const uint8_t (&bytes)[8]) {
    // Records are 16 bytes apart: preset 2 starts at 0x20 and its flags are at 0x27.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(0, vdev().SetI2C(0x51, static_cast<uint8_t>(16 * k + i), bytes[i]));
  }
  // Lists the reads the device logged as pairs of slave and register, in their order, and checks
  // the size and time-out of each.
  std::vector<std::pair<uint8_t, uint8_t>> Reads() {
    std::vector<std::pair<uint8_t, uint8_t>> reads;
    for (const auto& call : vdev().CallsOf("DLLQX_Read_I2C_ById")) {
      reads.emplace_back(static_cast<uint8_t>(call.args[0]), static_cast<uint8_t>(call.args[1]));
      EXPECT_EQ(1u, call.args[2]) << "one byte at a time";
      EXPECT_EQ(100u, call.args[3]) << "time-out";
    }
    return reads;
  }
};

// Stored gains 0, 1024, 2048, 4095, 1024 with 3D on, equalizer on.
constexpr uint8_t kStored[8] = {0x00, 0x00, 0x40, 0x00, 0xF8, 0xFF, 0x00, 0x14};

TEST_F(ReadBackTest, ReadsTheSelectedPreset) {
  ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8D, 0x01));
  ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8E, 0x12));
  StorePreset(2, kStored);
  StoredEQReadBack result;
  ASSERT_EQ(0, ReadStoredEQ(result));
  EXPECT_EQ(2, result.nPresetIndex);
  EXPECT_EQ(1, result.bEQEnable);
  EXPECT_EQ(1, result.b3DFlag);
  const uint16_t expected[5] = {0x200, 0x400, 0x600, 0x9FF, 0x400};
  for (int b = 0; b < 5; ++b) EXPECT_EQ(expected[b], result.wGain[b]) << "band " << b + 1;
  const std::vector<std::pair<uint8_t, uint8_t>> reads = Reads();
  // The flags byte at 0x27 is read on its own first, to decide whether a preset is stored at all,
  // and then again with the record's eight bytes.
  std::vector<std::pair<uint8_t, uint8_t>> wanted = {{0x50, 0x8D}, {0x50, 0x8E}, {0x51, 0x27}};
  for (uint8_t i = 0; i < 8; ++i) wanted.emplace_back(0x51, static_cast<uint8_t>(0x20 + i));
  EXPECT_EQ(wanted, reads);
}

TEST_F(ReadBackTest, FlagsAndSelection) {
  struct Case {
    const char* what;
    uint8_t valid, selected, flags;
    // Without failures, read 1 is the valid flag, 2 the selection, 3 the flags and 4 to 11 the
    // preset's bytes. A failed read 1 or 2 is repeated and the later ones move up by one; a failed
    // flags read ends with result 1.
    int fail;  // the I2C read that fails (0 none)
    // Result 2 has two causes, told apart by noPreset: no preset is stored, or one of its bytes
    // could not be read. In the second case the flags have already been taken over.
    int result, noPreset, flagsRead, enable, flag3D, presetIndex;
    bool storedGains;
  } const cases[] = {
      {"unknown selection reads preset 1", 0x01, 0x05, 0x14, 0, 0, 0, 1, 1, 1, 0, true},
      {"equalizer off", 0x01, 0x10, 0x80, 0, 0, 0, 1, 0, 0, 0, true},
      {"3D on", 0x01, 0x11, 0x10, 0, 0, 0, 1, 1, 1, 1, true},
      {"erased preset", 0x01, 0x10, 0xFF, 0, 2, 1, 0, 0, 0, 0, false},
      {"empty preset", 0x01, 0x13, 0x00, 0, 2, 1, 0, 0, 0, 3, false},
      {"gains not valid: flat", 0x00, 0x10, 0x14, 0, 0, 0, 1, 1, 1, 0, false},
      {"first valid-flag read fails, second counts", 0x01, 0x10, 0x14, 1, 0, 0, 1, 1, 1, 0, true},
      {"selection read fails once", 0x01, 0x11, 0x14, 2, 0, 0, 1, 1, 1, 1, true},
      {"flags read fails", 0x01, 0x10, 0x14, 3, 1, 0, 0, 0, 0, 0, false},
      {"a preset byte fails", 0x01, 0x10, 0x14, 6, 2, 0, 1, 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8D, c.valid));
    ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8E, c.selected));
    uint8_t bytes[8];
    std::copy(std::begin(kStored), std::end(kStored), bytes);
    // The low nibble is part of band 5's gain and is kept. Flags 0x80 therefore give 0x84, and
    // band 5 still reads 1024.
    bytes[7] = static_cast<uint8_t>((kStored[7] & 0x0F) | (c.flags & 0xF0));
    // An empty or erased preset is recognised by the whole byte, so the low nibble must not be
    // mixed in.
    if (c.flags == 0x00 || c.flags == 0xFF) bytes[7] = c.flags;
    StorePreset(c.presetIndex, bytes);
    g_readCount = 0;
    g_failRead = c.fail;
    StoredEQReadBack result;
    EXPECT_EQ(c.result, ReadStoredEQ(result));
    EXPECT_EQ(c.noPreset, result.bNoPreset);
    EXPECT_EQ(c.flagsRead, result.bFlagsRead);
    EXPECT_EQ(c.enable, result.bEQEnable);
    EXPECT_EQ(c.flag3D, result.b3DFlag);
    EXPECT_EQ(c.presetIndex, result.nPresetIndex);
    if (c.result == 0) {
      // Band 1 is stored as 0, which reads as 0x200, while the flat curve has 0x400. Band 5 is
      // 0x400 both ways.
      const uint16_t first = c.storedGains ? 0x200 : 0x400;
      EXPECT_EQ(first, result.wGain[0]);
      EXPECT_EQ(0x400, result.wGain[4]);
    }
  }
}

TEST_F(ReadBackTest, BothValidFlagReadsFailingMeansFlatGains) {
  StorePreset(0, kStored);
  // These failures happen inside the virtual device, which logs the calls, so they count among the
  // four reads below.
  ASSERT_EQ(0, vdev().FailNext("DLLQX_Read_I2C_ById", 2));
  StoredEQReadBack result;
  ASSERT_EQ(0, ReadStoredEQ(result));
  // The stored record is not flat, so 1024 in every band shows that its gains were not used.
  for (uint16_t gain : result.wGain) EXPECT_EQ(1024, gain);
  EXPECT_EQ(4u, Reads().size()) << "two failed reads of 0x8D, then 0x8E and the flags byte only";
}

}  // namespace
}  // namespace registers_test
