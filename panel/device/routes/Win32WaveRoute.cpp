// The production side of the wave route: the waveIn and waveOut functions on
// the default devices (WAVE_MAPPER).
#include "panel/device/routes/WaveRoute.h"

namespace device {
namespace {

// Passes each call to the matching waveIn or waveOut function and returns its result unchanged, so
// 0 (MMSYSERR_NOERROR) is success. The object has no state of its own: the caller owns the handles
// and the WAVEHDR blocks and keeps the order the API needs, which is open, prepare, queue, then
// reset, unprepare and close. Reset comes before unprepare because it hands the queued buffers
// back; a buffer still queued makes unprepare fail with WAVERR_STILLPLAYING.
class Win32WaveRoute : public WaveRoute {
 public:
  UINT InOpen(HWAVEIN* handle, const WAVEFORMATEX& format, HWND window, HANDLE event) override {
    // The window wins when both a window and an event are given. With neither, nothing announces a
    // finished buffer, and the caller has to look at WHDR_DONE in its header.
    if (window != nullptr)
      return waveInOpen(handle, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW);
    if (event != nullptr)
      return waveInOpen(handle, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT);
    return waveInOpen(handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  }
  UINT InPrepare(HWAVEIN handle, WAVEHDR* header) override {
    return waveInPrepareHeader(handle, header, sizeof(WAVEHDR));
  }
  UINT InUnprepare(HWAVEIN handle, WAVEHDR* header) override {
    return waveInUnprepareHeader(handle, header, sizeof(WAVEHDR));
  }
  UINT InAddBuffer(HWAVEIN handle, WAVEHDR* header) override {
    return waveInAddBuffer(handle, header, sizeof(WAVEHDR));
  }
  UINT InStart(HWAVEIN handle) override { return waveInStart(handle); }
  UINT InStop(HWAVEIN handle) override { return waveInStop(handle); }
  UINT InReset(HWAVEIN handle) override { return waveInReset(handle); }
  UINT InClose(HWAVEIN handle) override { return waveInClose(handle); }

  UINT OutOpen(HWAVEOUT* handle, const WAVEFORMATEX& format, HANDLE event) override {
    if (event != nullptr)
      return waveOutOpen(handle, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT);
    return waveOutOpen(handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  }
  UINT OutPrepare(HWAVEOUT handle, WAVEHDR* header) override {
    return waveOutPrepareHeader(handle, header, sizeof(WAVEHDR));
  }
  UINT OutUnprepare(HWAVEOUT handle, WAVEHDR* header) override {
    return waveOutUnprepareHeader(handle, header, sizeof(WAVEHDR));
  }
  UINT OutWrite(HWAVEOUT handle, WAVEHDR* header) override {
    return waveOutWrite(handle, header, sizeof(WAVEHDR));
  }
  UINT OutReset(HWAVEOUT handle) override { return waveOutReset(handle); }
  UINT OutClose(HWAVEOUT handle) override { return waveOutClose(handle); }
};

}  // namespace

std::unique_ptr<WaveRoute> CreateWin32WaveRoute() { return std::make_unique<Win32WaveRoute>(); }

}  // namespace device
