#pragma once
// The microphone page's system operations that are not the window's own: the
// listen-to-device setting of the device's capture endpoints, the audio
// service restart and the software monitor.
#include <cstdint>

// The record written to both listen properties, for on (1) or off.
struct ListenPropertyRecord {
  uint16_t wType;      // 0x000B, a boolean
  uint16_t wReserved1;
  uint16_t wReserved2;  // 0x0001
  uint16_t wReserved3;
  uint16_t wValue;     // 0xFFFF on, 0 off
  uint16_t wReserved4;
  uint32_t dwReserved5;
};
static_assert(sizeof(ListenPropertyRecord) == 16);

// Writes the listen-to-device properties of every capture endpoint whose
// device path names "VID_xxxx" and "PID_xxxx" of the IDs (letter case aside).
void SetListenToDeviceProperty(int on, uint16_t vendorId, uint16_t productId);

// Stops the audio service "audiosrv" when it runs, waiting for the stop with
// pauses by its wait hint for at most timeoutMs, and starts it again. 0
// restarted (or started); 1 stop refused; 2 not stopped in time; 3 start
// failed; 4 the service (or its manager) does not open; 5 its status cannot be read.
int RestartAudioService(uint32_t timeoutMs = 30000);

// The software monitor: the default recording device played on the default
// playback device (8 kHz, 16-bit mono) while on; "RecordTest.pcm" in the
// current folder holds what was recorded until it is switched off. Returns at once.
void SoftwareMicMonitor(int on);
// True while the software monitor runs.
bool SoftwareMicMonitorRunning();
