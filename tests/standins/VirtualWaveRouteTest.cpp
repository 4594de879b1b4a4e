// The virtual side of the wave route's recording: buffers come back filled
// from the capture source no sooner than their time, from one worker of the
// route's that outlives each input and ends with the route; the errors the
// system gives for a close with buffers queued and a device gone.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "panel/device/routes/WaveRoute.h"
#include "tests/standins/StandinsTestSupport.h"
#include "tests/support/VirtualSoundControl.h"

namespace standins_test {
namespace {

constexpr DWORD kLimitMs = 60000;  // far above any load: a safety net

// This process's threads.
std::set<DWORD> Threads() {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  CloseHandle(snapshot);
  return ids;
}

// One recording input of the route with its buffers, told by an event.
class Recording {
 public:
  Recording(device::WaveRoute& wave, uint32_t bytesPerSecond, DWORD bufferBytes, int buffers) : wave_(wave) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = bytesPerSecond;
    format.nAvgBytesPerSec = bytesPerSecond;
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    opened = wave.InOpen(&handle, format, nullptr, event);
    for (int i = 0; i < buffers; ++i) {
      data_.emplace_back(bufferBytes, uint8_t{0x11});
      headers_.push_back(std::make_unique<WAVEHDR>());
      headers_.back()->lpData = reinterpret_cast<LPSTR>(data_.back().data());
      headers_.back()->dwBufferLength = bufferBytes;
    }
  }
  ~Recording() {
    if (event != nullptr) CloseHandle(event);
  }
  WAVEHDR& Header(int i) { return *headers_[i]; }
  // Prepares and queues every buffer, then starts.
  void Start() {
    for (auto& header : headers_) {
      ASSERT_EQ(MMSYSERR_NOERROR, wave_.InPrepare(handle, header.get()));
      ASSERT_EQ(MMSYSERR_NOERROR, wave_.InAddBuffer(handle, header.get()));
    }
    ASSERT_EQ(MMSYSERR_NOERROR, wave_.InStart(handle));
  }
  // Stops, takes every buffer back and closes, as the level meter does.
  void Close() {
    EXPECT_EQ(MMSYSERR_NOERROR, wave_.InStop(handle));
    EXPECT_EQ(MMSYSERR_NOERROR, wave_.InReset(handle));
    for (auto& header : headers_) EXPECT_EQ(MMSYSERR_NOERROR, wave_.InUnprepare(handle, header.get()));
    EXPECT_EQ(MMSYSERR_NOERROR, wave_.InClose(handle));
  }
  // Waits for the buffer to come back done.
  bool Done(int i) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    while (!(headers_[i]->dwFlags & WHDR_DONE)) {
      if (std::chrono::steady_clock::now() > limit) return false;
      WaitForSingleObject(event, 100);
    }
    return true;
  }

  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HWAVEIN handle = nullptr;
  UINT opened = MMSYSERR_ERROR;

 private:
  device::WaveRoute& wave_;
  std::vector<std::vector<uint8_t>> data_;
  std::vector<std::unique_ptr<WAVEHDR>> headers_;
};

// The mean deviation of a buffer's samples from 128.
int MeanDeviation(const WAVEHDR& header) {
  const auto* samples = reinterpret_cast<const uint8_t*>(header.lpData);
  uint32_t sum = 0;
  for (DWORD i = 0; i < header.dwBytesRecorded; ++i) sum += std::abs(int{samples[i]} - 128);
  return header.dwBytesRecorded == 0 ? -1 : static_cast<int>(sum / header.dwBytesRecorded);
}

class VirtualWave : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(sound.Loaded());
    ASSERT_EQ(0, sound.SetCapture(true, 23));
  }
  testsupport::VirtualSoundControl& sound = testsupport::VirtualSoundControl::Get();
};

// Two inputs at once, at different rates: each buffer comes back full of the
// source's samples, not before its own time.
TEST_F(VirtualWave, BuffersComeBackFilledAfterTheirTime) {
  auto wave = device::CreateVirtualWaveRoute();
  Recording slow(*wave, 8000, 400, 1);   // 50 ms
  Recording fast(*wave, 16000, 160, 2);  // 10 ms each
  ASSERT_EQ(MMSYSERR_NOERROR, slow.opened);
  ASSERT_EQ(MMSYSERR_NOERROR, fast.opened);
  EXPECT_NE(slow.handle, fast.handle);
  const auto start = std::chrono::steady_clock::now();
  slow.Start();
  fast.Start();
  ASSERT_TRUE(fast.Done(0) && fast.Done(1));
  const double fastMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(slow.Done(0));
  const double slowMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(fastMs, 20 - 1) << "two 10 ms buffers in turn";
  EXPECT_GE(slowMs, 50 - 1);
  for (WAVEHDR* header : {&slow.Header(0), &fast.Header(0), &fast.Header(1)}) {
    EXPECT_EQ(header->dwBufferLength, header->dwBytesRecorded);
    EXPECT_EQ(23, MeanDeviation(*header));
    EXPECT_FALSE(header->dwFlags & WHDR_INQUEUE);
  }
  slow.Close();
  fast.Close();
}

// The meter opens and closes its input on every page switch: the route starts
// one worker at its first open, keeps it between inputs, and ends it when the
// route is destroyed.
TEST_F(VirtualWave, OneWorkerServesEveryOpenAndEndsWithTheRoute) {
  // Whatever the device starts on its first use is running before the count.
  auto other = device::CreateVirtualWaveRoute();
  {
    Recording warm(*other, 8000, 80, 1);
    ASSERT_EQ(MMSYSERR_NOERROR, warm.opened);
    warm.Start();
    ASSERT_TRUE(warm.Done(0));
    warm.Close();
  }
  const std::set<DWORD> before = Threads();

  auto wave = device::CreateVirtualWaveRoute();
  HANDLE worker = nullptr;
  std::set<DWORD> withWorker;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Recording input(*wave, 8000, 80, 2);
    ASSERT_EQ(MMSYSERR_NOERROR, input.opened);
    input.Start();
    ASSERT_TRUE(input.Done(0) && input.Done(1)) << "an open after a close is served";
    EXPECT_EQ(23, MeanDeviation(input.Header(1)));
    const std::set<DWORD> now = Threads();
    if (round == 0) {
      std::vector<DWORD> started;
      for (DWORD id : now)
        if (!before.count(id)) started.push_back(id);
      ASSERT_EQ(1u, started.size()) << "the route's first open starts its worker";
      worker = OpenThread(SYNCHRONIZE, FALSE, started[0]);
      ASSERT_NE(nullptr, worker);
      withWorker = now;
    } else {
      for (DWORD id : now) EXPECT_TRUE(withWorker.count(id)) << "thread " << id << " started by a later open";
    }
    input.Close();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(worker, 0)) << "a close keeps the worker";
  }
  wave.reset();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker, 0)) << "the route's end joins its worker";
  CloseHandle(worker);
}

// What the system answers: a close with buffers queued is refused, a closed
// handle is unknown, and a recording device gone hands every buffer back
// empty and refuses new ones.
TEST_F(VirtualWave, RefusedCloseAndDeviceGone) {
  auto wave = device::CreateVirtualWaveRoute();
  Recording input(*wave, 8000, 400, 2);
  ASSERT_EQ(MMSYSERR_NOERROR, input.opened);
  input.Start();
  EXPECT_EQ(static_cast<UINT>(WAVERR_STILLPLAYING), wave->InClose(input.handle));
  EXPECT_EQ(static_cast<UINT>(WAVERR_STILLPLAYING), wave->InUnprepare(input.handle, &input.Header(1)));

  ASSERT_EQ(0, sound.SetCapture(false, 0));
  ASSERT_TRUE(input.Done(0) && input.Done(1));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(0u, input.Header(i).dwBytesRecorded);
  EXPECT_EQ(static_cast<UINT>(MMSYSERR_NODRIVER), wave->InAddBuffer(input.handle, &input.Header(0)));
  input.Close();
  EXPECT_EQ(static_cast<UINT>(MMSYSERR_INVALHANDLE), wave->InClose(input.handle));

  HWAVEIN refused = nullptr;
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
  EXPECT_EQ(static_cast<UINT>(MMSYSERR_BADDEVICEID), wave->InOpen(&refused, format, nullptr, nullptr));
  ASSERT_EQ(0, sound.SetCapture(true, 23));
}

}  // namespace
}  // namespace standins_test
