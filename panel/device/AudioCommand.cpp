// Builds the feature command packets and sends them through the SDK library.
#include "panel/device/AudioCommand.h"

#include <cstring>

#include "panel/device/SdkBinding.h"

namespace {

// Turns a feature, a sub-command and optional data into one zeroed, fixed-size packet and hands it
// to the SDK library. The two setters differ only in how they fill the data area, while
// NYX_AudioGetAll sends it empty and reads the answer from the same packet. Caller buffers are
// checked before anything is sent.
AudioCommandPacket MakePacket(uint8_t feature, uint8_t subCommand) {
  AudioCommandPacket packet{};
  packet.feature = feature;
  packet.subCommand = subCommand;
  return packet;
}

int Send(AudioCommandPacket& packet) {
  // The library takes the length by pointer, so a local variable carries the constant.
  int length = static_cast<int>(AudioCommandPacket::kLength);
  return fnDLLQX_AudioCommand(&packet, &length);
}

bool BufferFits(const void* buffer, int size, size_t limit) {
  if (size < 0 || static_cast<size_t>(size) > limit) return false;
  return size == 0 || buffer != nullptr;
}

}  // namespace

int NYX_AudioSetOnOff(uint8_t feature, uint8_t subCommand, int32_t value) {
  AudioCommandPacket packet = MakePacket(feature, subCommand);
  const uint32_t bits = static_cast<uint32_t>(value);
  // Stores the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01,
  // and -2 becomes FE FF FF FF.
  for (int i = 0; i < 4; ++i) packet.data[i] = static_cast<uint8_t>(bits >> (8 * i));
  return Send(packet);
}

int NYX_AudioSetCommand(uint8_t feature, uint8_t subCommand, const void* data, int size) {
  if (!BufferFits(data, size, AudioCommandPacket::kDataLength)) return AUDIO_COMMAND_BAD_ARGUMENT;
  AudioCommandPacket packet = MakePacket(feature, subCommand);
  if (size > 0) std::memcpy(packet.data, data, static_cast<size_t>(size));
  return Send(packet);
}

int NYX_AudioGetAll(uint8_t feature, uint8_t subCommand, void* first, int firstSize, void* second,
                    int secondSize) {
  if (!BufferFits(first, firstSize, AudioCommandPacket::kFirstReplyLength) ||
      !BufferFits(second, secondSize, AudioCommandPacket::kSecondReplyLength)) {
    return AUDIO_COMMAND_BAD_ARGUMENT;
  }
  AudioCommandPacket packet = MakePacket(feature, subCommand);
  const int result = Send(packet);
  if (result != 0) return result;
  if (firstSize > 0) std::memcpy(first, packet.FirstReply(), static_cast<size_t>(firstSize));
  if (secondSize > 0) std::memcpy(second, packet.SecondReply(), static_cast<size_t>(secondSize));
  return 0;
}
