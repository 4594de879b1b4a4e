// The virtual side of the wave route. Recording reads the virtual device's
// capture source (VirtualDevice72xx.dll): one worker thread of the route's,
// started at the first open and parked while no input records, fills each
// recording input's oldest queued buffer once that buffer's time has passed
// and hands it back as the system does. An open or a close therefore starts
// or joins no thread (the level meter opens and closes its input on every
// switch to and from its page); the worker ends with the route. Playback
// counts what it is given with the device. Opens and buffer deliveries are
// logged with the device ("Wave.InOpen", "Wave.OutOpen", "Wave.CaptureRead",
// "Wave.PlaybackWrite") so that tests can make them fail; a playback's close
// is logged too ("Wave.OutClose"), so that a test sees an output left open.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "panel/device/routes/VirtualDeviceLibrary.h"
#include "panel/device/routes/WaveRoute.h"

namespace device {
namespace {

extern "C" {
typedef int(__cdecl* EnterFn)(const char*, uint32_t, uint32_t, uint32_t, uint32_t);
typedef int(__cdecl* CaptureReadFn)(uint8_t*, uint32_t);
typedef int(__cdecl* CapturePresentFn)(int*);
typedef int(__cdecl* PlaybackWriteFn)(uint32_t);
}

// Logs the call with the device; false when the device fails it on purpose
// or the library is missing.
bool Enter(const char* operation, uint32_t arg = 0) {
  static const auto enter = VirtualDeviceFunction<EnterFn>("VDev_SdkEnter");
  return enter != nullptr && enter(operation, arg, 0, 0, 0) == 0;
}

bool CapturePresent() {
  static const auto present = VirtualDeviceFunction<CapturePresentFn>("VDev_CapturePresent");
  int value = 0;
  return present != nullptr && present(&value) == 0 && value != 0;
}

using Clock = std::chrono::steady_clock;

struct Input {
  HWAVEIN handle = nullptr;
  HWND window = nullptr;
  HANDLE event = nullptr;
  uint32_t bytesPerSecond = 8000;
  std::deque<WAVEHDR*> queue;
  bool recording = false;
  bool lost = false;  // the recording device went away
  // When the front buffer is full: set while recording with a buffer queued.
  std::optional<Clock::time_point> due;
};

class VirtualWaveRoute : public WaveRoute {
 public:
  ~VirtualWaveRoute() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  UINT InOpen(HWAVEIN* handle, const WAVEFORMATEX& format, HWND window, HANDLE event) override {
    if (handle == nullptr) return MMSYSERR_INVALPARAM;
    if (!Enter("Wave.InOpen")) return MMSYSERR_ERROR;
    if (!CapturePresent()) return MMSYSERR_BADDEVICEID;
    auto input = std::make_unique<Input>();
    Input* in = input.get();
    std::lock_guard<std::mutex> lock(mutex_);
    in->handle = reinterpret_cast<HWAVEIN>(static_cast<uintptr_t>(nextHandle_ += 4));
    in->window = window;
    in->event = event;
    in->bytesPerSecond = format.nAvgBytesPerSec != 0 ? format.nAvgBytesPerSec : 8000;
    if (!worker_.joinable()) worker_ = std::thread([this] { Record(); });
    inputs_[in->handle] = std::move(input);
    *handle = in->handle;
    return MMSYSERR_NOERROR;
  }

  UINT InPrepare(HWAVEIN handle, WAVEHDR* header) override {
    return Flags(handle, header, WHDR_PREPARED, 0);
  }
  UINT InUnprepare(HWAVEIN handle, WAVEHDR* header) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Input* in = Find(handle);
    if (in == nullptr || header == nullptr) return MMSYSERR_INVALHANDLE;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
  }
  UINT InAddBuffer(HWAVEIN handle, WAVEHDR* header) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Input* in = Find(handle);
    if (in == nullptr || header == nullptr) return MMSYSERR_INVALHANDLE;
    if (in->lost) return MMSYSERR_NODRIVER;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->dwBytesRecorded = 0;
    in->queue.push_back(header);
    Arm(*in);
    return MMSYSERR_NOERROR;
  }
  UINT InStart(HWAVEIN handle) override { return SetRecording(handle, true); }
  UINT InStop(HWAVEIN handle) override { return SetRecording(handle, false); }
  UINT InReset(HWAVEIN handle) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Input* in = Find(handle);
    if (in == nullptr) return MMSYSERR_INVALHANDLE;
    in->recording = false;
    in->due.reset();
    while (!in->queue.empty()) {
      WAVEHDR* header = in->queue.front();
      in->queue.pop_front();
      HandBack(*in, header);
    }
    return MMSYSERR_NOERROR;
  }
  UINT InClose(HWAVEIN handle) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = inputs_.find(handle);
    if (it == inputs_.end()) return MMSYSERR_INVALHANDLE;
    if (!it->second->queue.empty()) return WAVERR_STILLPLAYING;
    // The worker touches an input only under the lock: once erased it is gone for it.
    inputs_.erase(it);
    return MMSYSERR_NOERROR;
  }

  UINT OutOpen(HWAVEOUT* handle, const WAVEFORMATEX& format, HANDLE event) override {
    if (handle == nullptr) return MMSYSERR_INVALPARAM;
    if (!Enter("Wave.OutOpen")) return MMSYSERR_ERROR;
    std::lock_guard<std::mutex> lock(mutex_);
    *handle = reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(nextHandle_ += 4));
    outputs_[*handle] = event;
    return MMSYSERR_NOERROR;
  }
  UINT OutPrepare(HWAVEOUT handle, WAVEHDR* header) override { return OutFlags(handle, header, WHDR_PREPARED, 0); }
  UINT OutUnprepare(HWAVEOUT handle, WAVEHDR* header) override { return OutFlags(handle, header, 0, WHDR_PREPARED); }
  UINT OutWrite(HWAVEOUT handle, WAVEHDR* header) override {
    static const auto write = VirtualDeviceFunction<PlaybackWriteFn>("VDev_PlaybackWrite");
    HANDLE event = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = outputs_.find(handle);
      if (it == outputs_.end() || header == nullptr) return MMSYSERR_INVALHANDLE;
      if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
      event = it->second;
    }
    if (write == nullptr || write(header->dwBufferLength) != 0) return MMSYSERR_ERROR;
    header->dwFlags |= WHDR_DONE;  // played at once
    if (event != nullptr) SetEvent(event);
    return MMSYSERR_NOERROR;
  }
  UINT OutReset(HWAVEOUT handle) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return outputs_.count(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
  }
  UINT OutClose(HWAVEOUT handle) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!outputs_.erase(handle)) return MMSYSERR_INVALHANDLE;
    }
    Enter("Wave.OutClose");  // logged only: a close is never failed on purpose
    return MMSYSERR_NOERROR;
  }

 private:
  Input* Find(HWAVEIN handle) {
    auto it = inputs_.find(handle);
    return it == inputs_.end() ? nullptr : it->second.get();
  }
  UINT Flags(HWAVEIN handle, WAVEHDR* header, DWORD set, DWORD clear) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Find(handle) == nullptr || header == nullptr) return MMSYSERR_INVALHANDLE;
    header->dwFlags = (header->dwFlags | set) & ~clear;
    return MMSYSERR_NOERROR;
  }
  UINT OutFlags(HWAVEOUT handle, WAVEHDR* header, DWORD set, DWORD clear) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!outputs_.count(handle) || header == nullptr) return MMSYSERR_INVALHANDLE;
    header->dwFlags = (header->dwFlags | set) & ~clear;
    return MMSYSERR_NOERROR;
  }
  UINT SetRecording(HWAVEIN handle, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    Input* in = Find(handle);
    if (in == nullptr) return MMSYSERR_INVALHANDLE;
    in->recording = on;
    if (on) Arm(*in);
    else in->due.reset();
    return MMSYSERR_NOERROR;
  }
  // Times the front buffer from now when the input records and has none
  // timed, and wakes the worker for it (the lock is held).
  void Arm(Input& in) {
    if (!in.recording || in.queue.empty() || in.due) return;
    const uint64_t ms = std::max<uint64_t>(1, uint64_t{in.queue.front()->dwBufferLength} * 1000 / in.bytesPerSecond);
    in.due = Clock::now() + std::chrono::milliseconds(ms);
    changed_.notify_all();
  }
  // Marks the buffer done and tells its owner (the lock is held).
  static void HandBack(Input& in, WAVEHDR* header) {
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (in.window != nullptr)
      PostMessageW(in.window, MM_WIM_DATA, reinterpret_cast<WPARAM>(in.handle), reinterpret_cast<LPARAM>(header));
    else if (in.event != nullptr)
      SetEvent(in.event);
  }

  // The route's worker: fills each recording input's front buffer when its
  // time has come, and sleeps until the next one is due (or, with none
  // timed, until an input is armed or the route ends).
  void Record() {
    static const auto read = VirtualDeviceFunction<CaptureReadFn>("VDev_CaptureRead");
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      const Clock::time_point now = Clock::now();
      std::optional<Clock::time_point> next;
      for (auto& entry : inputs_) {
        Input& in = *entry.second;
        if (!in.due) continue;
        if (*in.due > now) {
          next = next ? std::min(*next, *in.due) : *in.due;
          continue;
        }
        in.due.reset();
        WAVEHDR* header = in.queue.front();
        in.queue.pop_front();
        const int result = read != nullptr
                               ? read(reinterpret_cast<uint8_t*>(header->lpData), header->dwBufferLength)
                               : 1;
        if (result == 1) {
          // The recording device went away: every buffer comes back empty.
          in.lost = true;
          in.recording = false;
          header->dwBytesRecorded = 0;
          HandBack(in, header);
          while (!in.queue.empty()) {
            HandBack(in, in.queue.front());
            in.queue.pop_front();
          }
          continue;
        }
        header->dwBytesRecorded = result == 0 ? header->dwBufferLength : 0;
        HandBack(in, header);
        Arm(in);
        if (in.due) next = next ? std::min(*next, *in.due) : *in.due;
      }
      if (next) changed_.wait_until(lock, *next);
      else changed_.wait(lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;  // an input armed, or the route ending
  bool stopping_ = false;
  std::thread worker_;  // started at the first open, ended with the route
  std::map<HWAVEIN, std::unique_ptr<Input>> inputs_;
  std::map<HWAVEOUT, HANDLE> outputs_;
  uintptr_t nextHandle_ = 0x5A100;
};

}  // namespace

std::unique_ptr<WaveRoute> CreateVirtualWaveRoute() { return std::make_unique<VirtualWaveRoute>(); }

}  // namespace device
