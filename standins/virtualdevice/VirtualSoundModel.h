#pragma once
// The sound side of the machine around the device, as the microphone page
// meets it: the default recording device (a capture source whose level a test
// sets), the default playback device (a sink that counts what it is given),
// the capture endpoints' property stores and the audio service. Plain data, no
// platform calls; the host keeps it behind the device's lock.
#include <cstdint>

namespace vdev {

// Service states as the service manager reports them.
constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceStopPending = 3;
constexpr uint32_t kServiceRunning = 4;

constexpr int kPropertyEndpoints = 2;     // the other vendor's microphone, then the device's own
constexpr int kPropertyValues = 6;        // values per endpoint
constexpr int kPropertyNameChars = 64;
constexpr int kPropertyDataBytes = 1024;  // longest value the store holds

struct PropertyValue {
  bool used;
  wchar_t name[kPropertyNameChars];
  uint32_t type;  // REG_SZ 1, REG_BINARY 3, REG_DWORD 4
  uint32_t size;
  uint8_t data[kPropertyDataBytes];
};

struct AudioServiceState {
  bool present;
  uint32_t state;
  bool refuseStop;
  uint32_t stopQueries;  // status queries answered "stop pending" after a stop request
  uint32_t pendingLeft;
  uint32_t waitHint;     // ms, reported while stop is pending
  bool startFails;
  uint32_t stops, starts, queries;
};

class VirtualSound {
 public:
  // Power-on: a recording device giving silence, an empty playback count, the
  // two endpoints' stores with their device-path property, the audio service
  // present and running (stops after 2 queries, wait hint 200 ms).
  void Reset();

  // ---- recording and playback ----
  void SetCapture(bool present, uint8_t meanDeviation) {
    capturePresent_ = present;
    captureDeviation_ = meanDeviation;
  }
  bool CapturePresent() const { return capturePresent_; }
  // Fills count unsigned 8-bit samples around 128 whose mean deviation is the level.
  void FillCapture8(uint8_t* samples, uint32_t count) const;
  void AddPlayback(uint32_t bytes) { playbackBytes_ += bytes; }
  uint32_t PlaybackBytes() const { return playbackBytes_; }

  // ---- endpoint property stores ----
  int EndpointCount() const { return kPropertyEndpoints; }
  // The endpoint's key name below the capture key; false for a bad index.
  bool EndpointKey(int index, wchar_t* key, int chars) const;
  // 0 read; 1 absent; 4 bad index or buffer too small (*size then holds the length).
  int ReadValue(int index, const wchar_t* name, uint32_t& type, uint8_t* data, uint32_t& size) const;
  int WriteValue(int index, const wchar_t* name, uint32_t type, const uint8_t* data, uint32_t size);
  int DeleteValue(int index, const wchar_t* name);

  // ---- audio service ----
  AudioServiceState& Service() { return service_; }
  // 0 and the status; counts the query and moves a pending stop on.
  int QueryAudioService(uint32_t& state, uint32_t& waitHint);
  // 0 accepted; 2 refused or not running.
  int StopAudioService();
  // 0 started; 2 failed or already running.
  int StartAudioService();

 private:
  PropertyValue* find(int index, const wchar_t* name);
  const PropertyValue* find(int index, const wchar_t* name) const;

  bool capturePresent_ = true;
  uint8_t captureDeviation_ = 0;
  uint32_t playbackBytes_ = 0;
  PropertyValue values_[kPropertyEndpoints][kPropertyValues] = {};
  AudioServiceState service_ = {};
};

}  // namespace vdev
