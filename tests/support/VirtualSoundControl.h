#pragma once
// Tests' handle on the sound around the virtual device: the recording
// device's presence and level, the bytes played, the capture endpoints'
// property stores and the audio service (VirtualDevice72xx.dll, loaded by name).
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct AudioServiceCounts {
  uint32_t stops, starts, queries;
};

class VirtualSoundControl {
 public:
  static VirtualSoundControl& Get();
  bool Loaded() const { return loaded_; }

  // The default recording device and the mean deviation of its samples from 128.
  int SetCapture(bool present, uint8_t meanDeviation);
  uint32_t PlaybackBytes();

  // The endpoints' key names (the other vendor's microphone, then the device's own).
  std::vector<std::wstring> Endpoints();
  // A value of an endpoint's store: false when absent.
  bool ReadProperty(int endpoint, const std::wstring& name, uint32_t& type, std::vector<uint8_t>& data);
  int WriteProperty(int endpoint, const std::wstring& name, uint32_t type, const std::vector<uint8_t>& data);
  int WriteText(int endpoint, const std::wstring& name, const std::wstring& text);
  int DeleteProperty(int endpoint, const std::wstring& name);

  // The audio service: present, state (1 stopped, 4 running), refusing to
  // stop, status queries before a stop completes, wait hint, start failing.
  int SetAudioService(bool present, uint32_t state, bool refuseStop, uint32_t stopQueries, uint32_t waitHint,
                      bool startFails);
  AudioServiceCounts ServiceCounts();

 private:
  VirtualSoundControl();
  void* proc(const char* name) const;
  void* module_ = nullptr;
  bool loaded_ = false;
};

}  // namespace testsupport
