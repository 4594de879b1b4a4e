#pragma once
// The wave route: the system's default recording device (WAVE_MAPPER) with
// the buffers it fills, and the default playback device. Production side: the
// waveIn and waveOut functions. Virtual side: the virtual device's capture
// source, whose level a test sets, filling each queued buffer in its own time
// (the buffer's length at the format's byte rate) and handing it back as the
// system does (MM_WIM_DATA posted to the window, or the event set), and a
// playback sink that counts the bytes it is given.
//
// Every operation returns the MMRESULT of its call (0 done). The virtual side
// answers MMSYSERR_BADDEVICEID when there is no recording device,
// MMSYSERR_INVALHANDLE for a handle it did not open, MMSYSERR_NODRIVER for a
// buffer added after its device went away and WAVERR_STILLPLAYING for a close
// with buffers still queued, as the system does.
#include <windows.h>
#include <mmsystem.h>

#include <memory>

namespace device {

class WaveRoute {
 public:
  virtual ~WaveRoute() = default;

  // ---- recording ----
  // Opens the default recording device in the format. A window gets
  // MM_WIM_DATA (wParam the handle, lParam the buffer's header) for each
  // buffer handed back; otherwise a non-null event is set for each.
  virtual UINT InOpen(HWAVEIN* handle, const WAVEFORMATEX& format, HWND window, HANDLE event) = 0;
  virtual UINT InPrepare(HWAVEIN handle, WAVEHDR* header) = 0;
  virtual UINT InUnprepare(HWAVEIN handle, WAVEHDR* header) = 0;
  virtual UINT InAddBuffer(HWAVEIN handle, WAVEHDR* header) = 0;
  virtual UINT InStart(HWAVEIN handle) = 0;
  virtual UINT InStop(HWAVEIN handle) = 0;
  // Hands every queued buffer back (marked done) and stops.
  virtual UINT InReset(HWAVEIN handle) = 0;
  virtual UINT InClose(HWAVEIN handle) = 0;

  // ---- playback ----
  // Opens the default playback device in the format; a non-null event is set
  // for each buffer played.
  virtual UINT OutOpen(HWAVEOUT* handle, const WAVEFORMATEX& format, HANDLE event) = 0;
  virtual UINT OutPrepare(HWAVEOUT handle, WAVEHDR* header) = 0;
  virtual UINT OutUnprepare(HWAVEOUT handle, WAVEHDR* header) = 0;
  virtual UINT OutWrite(HWAVEOUT handle, WAVEHDR* header) = 0;
  virtual UINT OutReset(HWAVEOUT handle) = 0;
  virtual UINT OutClose(HWAVEOUT handle) = 0;
};

// The selected side (CALDER_VIRTUAL_DEVICE, as the other routes); created on
// first use, live until the process ends.
WaveRoute& Wave();

std::unique_ptr<WaveRoute> CreateWin32WaveRoute();
std::unique_ptr<WaveRoute> CreateVirtualWaveRoute();

}  // namespace device
