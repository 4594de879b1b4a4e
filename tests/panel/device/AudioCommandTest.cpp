// Audio command packets: the bytes each packet function hands the SDK library,
// what it copies back, and the sizes it refuses.
#include "panel/device/AudioCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "panel/device/SdkBinding.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stands in for the library's DLLQX_AudioCommand: records each packet and
// length it receives, then writes a reply pattern (byte i = i) into the packet
// whatever its result, so that a copy made after a failure would show.
class FakeAudioCommand : public testing::Test {
 protected:
  // The packet functions reach the library through this global pointer, so swapping it reroutes
  // them without loading the library. The old value is kept because the pointer outlives the test.
  void SetUp() override {
    saved_ = fnDLLQX_AudioCommand;
    fnDLLQX_AudioCommand = &FakeAudioCommand::Call;
    active_ = this;
  }
  void TearDown() override {
    fnDLLQX_AudioCommand = saved_;
    active_ = nullptr;
  }

  // The library's signature has no room for a context argument, so this static function finds the
  // running test through active_. It must copy the packet before writing the reply, since both
  // share the same memory and the recorded bytes would otherwise be the pattern.
  static int WINAPI Call(AudioCommandPacket* packet, int* length) {
    FakeAudioCommand* self = active_;
    const auto* bytes = reinterpret_cast<const uint8_t*>(packet);
    self->packets_.emplace_back(bytes, bytes + sizeof *packet);
    self->lengths_.push_back(*length);
    auto* out = reinterpret_cast<uint8_t*>(packet);
    for (size_t i = 0; i < sizeof *packet; ++i) out[i] = static_cast<uint8_t>(i);
    return self->result_;
  }

  // Zeros after the head can be left out: {0x04, 0x00} stands for those two bytes and 284 zeros.
  // The head must not exceed kLength, as the copy does no bounds check.
  static Bytes Packet(std::initializer_list<uint8_t> head) {
    Bytes packet(AudioCommandPacket::kLength, 0);
    std::copy(head.begin(), head.end(), packet.begin());
    return packet;
  }

  // Set only between SetUp and TearDown; Call dereferences it unchecked, so one test at a time can
  // use the fake.
  static inline FakeAudioCommand* active_ = nullptr;
  PFN_DLLQX_AudioCommand saved_ = nullptr;
  std::vector<Bytes> packets_;
  std::vector<int> lengths_;
  // What the fake returns. Zero counts as success and lets NYX_AudioGetAll copy the reply.
  int result_ = 0;
};

struct PacketCase {
  const char* what;
  std::function<int()> send;
  Bytes expected;
};

TEST_F(FakeAudioCommand, EachCommandSendsOneZeroFilledPacketOf286Bytes) {
  Bytes full(AudioCommandPacket::kDataLength);
  // The cast wraps the values after 0xFF: index 95 holds 0xFF and index 96 holds 0x00.
  for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>(0xA0 + i);
  Bytes fullPacket = Packet({7, 2});
  std::copy(full.begin(), full.end(), fullPacket.begin() + 2);

  VoiceMagicCommand effect3{};
  effect3.enable = 1;
  // A negative level shows the width and byte order: -10 becomes F6 FF at data offset 4, which is
  // packet offset 6.
  effect3.level = -10;

  const PacketCase cases[] = {
      {"ENC on", [] { return NYX_AudioSetOnOff(AUDIO_FEATURE_ENC, AUDIO_SUB_SET_ON_OFF, 1); },
       Packet({0x04, 0x00, 0x01, 0x00, 0x00, 0x00})},
      {"ENC off, also the device probe",
       [] { return NYX_AudioSetOnOff(AUDIO_FEATURE_ENC, AUDIO_SUB_SET_ON_OFF, 0); },
       Packet({0x04, 0x00})},
      {"voice magic on",
       [] { return NYX_AudioSetOnOff(AUDIO_FEATURE_VOICE_MAGIC, AUDIO_SUB_SET_ON_OFF, 1); },
       Packet({0x07, 0x00, 0x01})},
      {"value is a little-endian int32",
       [] { return NYX_AudioSetOnOff(AUDIO_FEATURE_ENC, AUDIO_SUB_SET_ON_OFF, -2); },
       Packet({0x04, 0x00, 0xFE, 0xFF, 0xFF, 0xFF})},
      {"voice magic effect 3 while on",
       [&] {
         return NYX_AudioSetCommand(AUDIO_FEATURE_VOICE_MAGIC, AUDIO_SUB_SET_COMMAND, &effect3,
                                    sizeof effect3);
       },
       Packet({0x07, 0x02, 0x01, 0x00, 0x00, 0x00, 0xF6, 0xFF})},
      {"set command with no data", [] { return NYX_AudioSetCommand(7, 2, nullptr, 0); },
       Packet({0x07, 0x02})},
      {"set command filling all 284 data bytes",
       [&] { return NYX_AudioSetCommand(7, 2, full.data(), static_cast<int>(full.size())); },
       fullPacket},
      {"get-all carries feature and sub-command only",
       [] {
         uint8_t a[8], b[16];
         return NYX_AudioGetAll(AUDIO_FEATURE_ENC, AUDIO_SUB_GET_ALL, a, 8, b, 16);
       },
       Packet({0x04, 0x08})},
  };
  // The cases share one fixture, so the records are cleared each time. Comparing whole packets
  // also catches stray bytes behind the head, and the assertion on the count guards the index 0
  // reads.
  for (const PacketCase& c : cases) {
    SCOPED_TRACE(c.what);
    packets_.clear();
    lengths_.clear();
    EXPECT_EQ(0, c.send());
    ASSERT_EQ(1u, packets_.size());
    EXPECT_EQ(c.expected, packets_[0]);
    EXPECT_EQ(286, lengths_[0]);
  }
}

TEST_F(FakeAudioCommand, LibraryResultComesBackUnchanged) {
  for (int libraryResult : {1, 5, -7}) {
    SCOPED_TRACE(libraryResult);
    result_ = libraryResult;
    uint8_t data[10] = {};
    uint8_t a[8], b[16];
    EXPECT_EQ(libraryResult, NYX_AudioSetOnOff(4, 0, 0));
    EXPECT_EQ(libraryResult, NYX_AudioSetCommand(7, 2, data, sizeof data));
    EXPECT_EQ(libraryResult, NYX_AudioGetAll(4, 8, a, 8, b, 16));
  }
}

TEST_F(FakeAudioCommand, GetAllCopiesTheAskedBytesOfBothReplyAreas) {
  struct Sizes {
    int first, second;
  };
  // The pairs are an ordinary request, the largest sizes that fit, and each area left out in turn.
  // The first area starts at packet offset 2 and holds 132 bytes; the second starts at 134 and
  // holds 152, ending at 286.
  for (Sizes s : {Sizes{8, 16}, Sizes{132, 152}, Sizes{0, 16}, Sizes{8, 0}}) {
    SCOPED_TRACE(std::to_string(s.first) + "/" + std::to_string(s.second));
    std::array<uint8_t, 140> first;
    std::array<uint8_t, 160> second;
    first.fill(0xEE);
    second.fill(0xEE);
    ASSERT_EQ(0, NYX_AudioGetAll(4, 8, first.data(), s.first, second.data(), s.second));
    for (int i = 0; i < static_cast<int>(first.size()); ++i) {
      EXPECT_EQ(i < s.first ? 2 + i : 0xEE, first[i]) << "first reply byte " << i;
    }
    for (int i = 0; i < static_cast<int>(second.size()); ++i) {
      // The reply pattern wraps in a byte, hence the cast: at i = 122 the offset is 256 and the
      // expected value 0. Bytes from s.second on must keep the fill.
      EXPECT_EQ(i < s.second ? static_cast<uint8_t>(134 + i) : 0xEE, second[i])
          << "second reply byte " << i;
    }
  }
}

TEST_F(FakeAudioCommand, FailedGetAllLeavesBothBuffersUntouched) {
  // The fake still writes its pattern, so a wrong copy would put 2 to 9 in the first buffer and
  // 134 to 149 in the second, none of which equals the fills 0x5A and 0xA5.
  result_ = 9;
  std::array<uint8_t, 8> first;
  std::array<uint8_t, 16> second;
  first.fill(0x5A);
  second.fill(0xA5);
  EXPECT_EQ(9, NYX_AudioGetAll(4, 8, first.data(), 8, second.data(), 16));
  for (uint8_t b : first) EXPECT_EQ(0x5A, b);
  for (uint8_t b : second) EXPECT_EQ(0xA5, b);
}

TEST_F(FakeAudioCommand, SizesBeyondThePacketAreRefusedBeforeAnythingIsSent) {
  uint8_t big[400] = {};
  // Both buffers are larger than the refused sizes, so a wrongly accepted 133 or 153 shows up as
  // changed bytes, not as an overrun.
  std::array<uint8_t, 200> first;
  std::array<uint8_t, 200> second;
  const struct {
    const char* what;
    std::function<int()> send;
  } cases[] = {
      {"data of 285 bytes", [&] { return NYX_AudioSetCommand(7, 2, big, 285); }},
      {"negative data size", [&] { return NYX_AudioSetCommand(7, 2, big, -1); }},
      {"null data with a size", [] { return NYX_AudioSetCommand(7, 2, nullptr, 4); }},
      {"first reply of 133 bytes",
       [&] { return NYX_AudioGetAll(4, 8, first.data(), 133, second.data(), 16); }},
      {"second reply of 153 bytes",
       [&] { return NYX_AudioGetAll(4, 8, first.data(), 8, second.data(), 153); }},
      {"negative reply size",
       [&] { return NYX_AudioGetAll(4, 8, first.data(), -8, second.data(), 16); }},
      {"null reply buffer with a size",
       [&] { return NYX_AudioGetAll(4, 8, first.data(), 8, nullptr, 16); }},
  };
  // packets_ is not cleared between cases because it must stay empty throughout. When only one
  // size or pointer is bad, the other buffer must stay untouched as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    first.fill(0x33);
    second.fill(0x44);
    EXPECT_EQ(AUDIO_COMMAND_BAD_ARGUMENT, c.send());
    EXPECT_TRUE(packets_.empty());
    for (uint8_t b : first) EXPECT_EQ(0x33, b);
    for (uint8_t b : second) EXPECT_EQ(0x44, b);
  }
}

}  // namespace
