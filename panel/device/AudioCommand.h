#pragma once
// Feature commands for noise cancellation (ENC) and voice effects (voice
// magic): fixed 286-byte packets that the SDK library's DLLQX_AudioCommand
// carries to the device; the device's answer comes back in the same packet.
// The same ENC off command is the device probe at arrival and in the poll.
#include <cstddef>
#include <cstdint>

// Feature codes (byte 0).
constexpr uint8_t AUDIO_FEATURE_ENC = 4;          // noise cancellation
constexpr uint8_t AUDIO_FEATURE_VOICE_MAGIC = 7;  // voice effects

// Sub-commands (byte 1).
constexpr uint8_t AUDIO_SUB_SET_ON_OFF = 0;
constexpr uint8_t AUDIO_SUB_SET_COMMAND = 2;
constexpr uint8_t AUDIO_SUB_GET_ALL = 8;

// Returned, with nothing sent, when a size or buffer handed to a packet
// function does not fit the packet.
constexpr int AUDIO_COMMAND_BAD_ARGUMENT = -1;

#pragma pack(push, 1)
// 286 bytes, little-endian, in and out. Every byte a packet function does not
// set is 0.
struct AudioCommandPacket {
  static constexpr size_t kLength = 286;
  static constexpr size_t kDataLength = 284;         // request data, offsets 2 to 285
  static constexpr size_t kFirstReplyOffset = 2;     // answer: offsets 2 to 133
  static constexpr size_t kFirstReplyLength = 132;
  static constexpr size_t kSecondReplyOffset = 134;  // answer: offsets 134 to 285
  static constexpr size_t kSecondReplyLength = 152;

  uint8_t feature;     // AUDIO_FEATURE_...
  uint8_t subCommand;  // AUDIO_SUB_...
  uint8_t data[kDataLength];

  const uint8_t* FirstReply() const { return data; }
  const uint8_t* SecondReply() const { return data + kFirstReplyLength; }
};
#pragma pack(pop)

static_assert(sizeof(AudioCommandPacket) == AudioCommandPacket::kLength);
static_assert(AudioCommandPacket::kFirstReplyLength + AudioCommandPacket::kSecondReplyLength ==
              AudioCommandPacket::kDataLength);

// The data block of the voice magic effect command (feature 7, sub-command 2).
#pragma pack(push, 1)
struct VoiceMagicCommand {
  int32_t enable;  // 0 or 1
  int16_t level;   // -3, 7, -10 or 12 for effects 1 to 4, 0 for none
  uint8_t reserved[4];
};
#pragma pack(pop)
static_assert(sizeof(VoiceMagicCommand) == 10);

// Each returns the result of fnDLLQX_AudioCommand unchanged (0 success, any
// other value the library's failure code), or AUDIO_COMMAND_BAD_ARGUMENT.
// They keep no state, write no log and run on any thread.

// Feature, sub-command and the value as an int32 at offsets 2 to 5.
int NYX_AudioSetOnOff(uint8_t feature, uint8_t subCommand, int32_t value);

// Feature, sub-command and size bytes of data from offset 2; size 0 to 284
// (data may be null only with size 0).
int NYX_AudioSetCommand(uint8_t feature, uint8_t subCommand, const void* data, int size);

// Feature and sub-command only. On result 0 copies firstSize bytes of the
// answer's first reply area (offset 2, at most 132) into first and secondSize
// bytes of its second reply area (offset 134, at most 152) into second; on any
// other result the buffers keep their contents. A buffer may be null only
// with size 0.
int NYX_AudioGetAll(uint8_t feature, uint8_t subCommand, void* first, int firstSize, void* second,
                    int secondSize);
