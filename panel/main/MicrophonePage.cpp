// The microphone page: capture volume, boost, mute and monitor through the
// device's Core Audio endpoint (Vista and later) or its mixer line, the input
// level meter, the listen-to-device setting with the audio service restart,
// and the software monitor.
#include "panel/main/MicrophonePage.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panel/device/AudioEndpoint.h"
#include "panel/device/routes/EndpointPropertyRoute.h"
#include "panel/device/SdkBinding.h"
#include "panel/device/routes/ServiceRoute.h"
#include "panel/device/routes/WaveRoute.h"
#include "panel/main/USBAudioMain.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Chooses the path in every method below: this value uses the Core Audio endpoint, any other the
// mixer line.
constexpr uint8_t kOSKindCoreAudio = 6;
constexpr int kTagMicBoost = 21;
constexpr int kTagMicMute = 22;

// The level meter: 8-bit mono at 8 kHz, two buffers of 50 ms.
constexpr DWORD kMeterBufferBytes = 400;

// The monitor's chip registers.
constexpr uint16_t HIDREG_MONITOR_ROUTE = 0x200;
constexpr uint16_t HIDREG_MONITOR = 0x230;

// Property names in the form "{format id},property id". The text stored under this one is searched
// for the VID and PID of the device.
const wchar_t kDevicePathProperty[] = L"{233164c8-1b2c-4c7d-bc68-b671687a2567},1";
// SetListenToDeviceProperty writes the same record to both.
const wchar_t* const kListenProperties[2] = {L"{24dbb0fc-9311-4b3d-9cf0-18ff155639d4},1",
                                             L"{24dbb0fc-9311-4b3d-9cf0-18ff155639d4},4"};

// An SDK register call, repeated once at once when it fails.
template <typename Call>
void TwiceOnFailure(Call call) {
  // The result of the second call is dropped, so callers never learn of a lasting failure. The
  // call must bear being repeated.
  if (call() != 0) call();
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

}  // namespace

// ---- endpoint use ----

bool TAudioMainForm::UseAudioEndpoint(bool trackFound) {
  // Looks the endpoint up only when none is held. After true the caller has to release it,
  // normally through EndpointDone. trackFound decides whether m_bEndpointFound follows the
  // outcome; SetMicVolume passes false and leaves it alone.
  if (m_pAudioEndpoint == nullptr) m_pAudioEndpoint = FindAudioEndpoint(m_wVID, m_wPID);
  if (m_pAudioEndpoint == nullptr) {
    if (trackFound) m_bEndpointFound = 0;
    return false;
  }
  if (trackFound) m_bEndpointFound = 1;
  return true;
}

namespace {

// Ends one endpoint operation: the endpoint is released whether the calls
// worked or not, so that a failed one is looked up afresh next time.
int EndpointDone(IMMDevice*& endpoint, int result) {
  ReleaseAudioEndpoint(endpoint);
  return result;
}

}  // namespace

// ---- read-back ----

int TAudioMainForm::ResetMic() {
  // Clears the remembered states and the level bar only; the device keeps its settings.
  m_bMicBoost = 0;
  m_bMicMute = 0;
  if (MicProgressImage != nullptr) MicProgressImage->SetWidth(0);
  return 0;
}

int TAudioMainForm::RefreshMic() {
  ShowMicVolume();
  ShowMicBoostMute();
  return 0;
}

// Reads the volume as a percentage, then updates the label, the slider and its bar. Returns 1 when
// the endpoint or mixer control cannot be used and 2 when the endpoint's volume cannot be read;
// the controls then stay as they were.
int TAudioMainForm::ShowMicVolume() {
  const bool coreAudio = m_byOSKind == kOSKindCoreAudio;
  int volume = 0;
  if (coreAudio) {
    if (!UseAudioEndpoint(true)) return 1;
    uint32_t percent = 0;
    if (GetEndpointVolumeStep(m_pAudioEndpoint, percent) != 0) return EndpointDone(m_pAudioEndpoint, 2);
    volume = static_cast<int>(percent);
  } else {
    uint32_t value = 0;
    int32_t minimum = 0, maximum = 0;
    if (MixerLineControl(kMixerGetVolume, value, minimum, maximum, m_wVID, m_wPID) != 1) return 1;
    // A control without a range has no volume to show.
    if (maximum == minimum) return 1;
    volume = static_cast<int>(static_cast<double>(value) /
                              (static_cast<double>(maximum) - static_cast<double>(minimum)) * 100.0);
  }

  m_nMicVolume = volume;
  if (MicValueLabel != nullptr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%d", volume);
    MicValueLabel->SetCaption(text);
  }

  // A vertical slider has 100 % at the top; a horizontal one is reversed, 0 % at the left.
  const int range = m_nMicSliderRange;
  const int first = m_nMicSliderMin;
  // Distance from the 100 % end: a range of 200 at 75 % gives 200 - 150 = 50.
  const int fromFull = range - volume * range / 100;
  // Mirrored for a reversed slider, so the same 75 % lands at 200 - 50 = 150.
  const int offset = m_bMicSliderReversed == 1 ? range - fromFull : fromFull;
  if (MicBarDownImage != nullptr) MicBarDownImage->SetAutoSize(false);
  if (MicSliderImage != nullptr) {
    if (m_bMicSliderHorizontal != 0) {
      // The slider is moved twice: the bar's width is measured while it stands at fromFull, then
      // it goes to its final place. The two places differ only for a reversed slider, so swapping
      // the steps would change the bar there.
      MicSliderImage->SetLeft(first + fromFull);
      if (MicBarDownImage != nullptr)
        MicBarDownImage->SetWidth(MicSliderImage->Left() + MicSliderImage->Width() - MicBarDownImage->Left());
      MicSliderImage->SetLeft(first + offset);
    } else {
      MicSliderImage->SetTop(first + offset);
      if (MicBarDownImage != nullptr)
        MicBarDownImage->SetHeight(MicSliderImage->Top() + MicSliderImage->Height() - MicBarDownImage->Top());
    }
  }
  // Only the Core Audio path holds an endpoint.
  if (coreAudio) ReleaseAudioEndpoint(m_pAudioEndpoint);
  return 0;
}

// Reads boost first and then mute, showing each as soon as it is known, so a failed mute read
// still leaves the boost up to date. The codes differ by path: Core Audio gives 2 for boost and 3
// for mute, the mixer 1 and 2.
int TAudioMainForm::ShowMicBoostMute() {
  // The button shows the member's state: the change inverts a copy of its inverse.
  auto show = [this](int tag, int state) {
    int inverse = state != 0 ? 0 : 1;
    TwoStatusButtonChange(tag, &inverse);
  };
  if (m_byOSKind == kOSKindCoreAudio) {
    if (!UseAudioEndpoint(true)) return 1;
    // Starts from the remembered state, so a getter that writes nothing changes nothing.
    BOOL boost = m_bMicBoost != 0 ? TRUE : FALSE;
    if (GetEndpointAutoGain(m_pAudioEndpoint, boost) != 0) return EndpointDone(m_pAudioEndpoint, 2);
    m_bMicBoost = boost != FALSE ? 1 : 0;
    show(kTagMicBoost, m_bMicBoost);
    BOOL mute = m_bMicMute != 0 ? TRUE : FALSE;
    if (GetEndpointMute(m_pAudioEndpoint, mute) != 0) return EndpointDone(m_pAudioEndpoint, 3);
    m_bMicMute = mute != FALSE ? 1 : 0;
    show(kTagMicMute, m_bMicMute);
    return EndpointDone(m_pAudioEndpoint, 0);
  }
  uint32_t value = 0;
  int32_t minimum = 0, maximum = 0;
  if (MixerLineControl(kMixerGetBoost, value, minimum, maximum, m_wVID, m_wPID) != 1) return 1;
  m_bMicBoost = value != 0 ? 1 : 0;
  show(kTagMicBoost, m_bMicBoost);
  value = 0;
  if (MixerLineControl(kMixerGetMute, value, minimum, maximum, m_wVID, m_wPID) != 1) return 2;
  m_bMicMute = value != 0 ? 1 : 0;
  show(kTagMicMute, m_bMicMute);
  return 0;
}

// ---- volume, mute, boost ----

namespace {

// One mixer request; 0 done, 1 failed.
int Mixer(int request, uint32_t& value, uint16_t vid, uint16_t pid) {
  // The request returns a range too, which these callers do not need.
  int32_t minimum = 0, maximum = 0;
  return MixerLineControl(request, value, minimum, maximum, vid, pid) == 1 ? 0 : 1;
}

}  // namespace

// Values over 100 count as 100. Returns 0 when done, 1 when the endpoint is missing or the mixer
// request fails, and 2 when the endpoint refuses the volume.
int TAudioMainForm::SetMicVolume(unsigned percent) {
  if (percent > 100) percent = 100;
  if (m_byOSKind != kOSKindCoreAudio) {
    // Scales percent to 16 bits with integers, rounding down: 50 gives 32767 and 100 gives 65535.
    // The product stays far below the 32-bit limit thanks to the cap above.
    uint32_t value = percent * 65535u / 100u;
    return Mixer(kMixerSetVolume, value, m_wVID, m_wPID);
  }
  if (!UseAudioEndpoint(false)) return 1;
  // The volume is set while the arguments are evaluated, so the release inside EndpointDone comes
  // after it.
  return EndpointDone(m_pAudioEndpoint, SetEndpointVolume(m_pAudioEndpoint, percent) != 0 ? 2 : 0);
}

int TAudioMainForm::SetMicMute(int on) {
  if (m_byOSKind != kOSKindCoreAudio) {
    uint32_t value = static_cast<uint32_t>(on);
    return Mixer(kMixerSetMute, value, m_wVID, m_wPID);
  }
  if (!UseAudioEndpoint(true)) return 1;
  // Up to three tries; the device sometimes ignores the first.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Stops at the first success; a failure is reported only after the third try.
    if (SetEndpointMute(m_pAudioEndpoint, on != 0 ? TRUE : FALSE) == 0) return EndpointDone(m_pAudioEndpoint, 0);
  }
  return EndpointDone(m_pAudioEndpoint, 2);
}

// On the mixer path this returns 0 without writing to out, so the caller must give the variable a
// value beforehand. A failed endpoint read leaves it unchanged too.
int TAudioMainForm::GetMicMute(int* out) {
  if (m_byOSKind != kOSKindCoreAudio) return 0;  // the mixer path reads nothing
  if (!UseAudioEndpoint(true)) return 1;
  BOOL muted = FALSE;
  int result = 0;
  // Reads three times in a row; only the last answer and its result count.
  for (int read = 0; read < 3; ++read) result = GetEndpointMute(m_pAudioEndpoint, muted);
  if (result == 0 && out != nullptr) *out = muted != FALSE ? 1 : 0;
  return EndpointDone(m_pAudioEndpoint, result);
}

int TAudioMainForm::SetMicBoost(int on) {
  if (m_byOSKind != kOSKindCoreAudio) {
    uint32_t value = static_cast<uint32_t>(on);
    return Mixer(kMixerSetBoost, value, m_wVID, m_wPID);
  }
  if (!UseAudioEndpoint(true)) return 1;
  return EndpointDone(m_pAudioEndpoint,
                      SetEndpointAutoGain(m_pAudioEndpoint, on != 0 ? TRUE : FALSE) != 0 ? 2 : 0);
}

int TAudioMainForm::GetMicBoost(int* out) {
  if (m_byOSKind != kOSKindCoreAudio) {
    uint32_t value = 0;
    if (Mixer(kMixerGetBoost, value, m_wVID, m_wPID) != 0) return 1;
    // The mixer's number is passed on as it is, while the Core Audio path below gives 0 or 1; test
    // for non-zero.
    if (out != nullptr) *out = static_cast<int>(value);
    return 0;
  }
  if (!UseAudioEndpoint(true)) return 1;
  BOOL enabled = FALSE;
  int result = 0;
  for (int read = 0; read < 3; ++read) result = GetEndpointAutoGain(m_pAudioEndpoint, enabled);
  if (result == 0 && out != nullptr) *out = enabled != FALSE ? 1 : 0;
  return EndpointDone(m_pAudioEndpoint, result);
}

// Runs the operation at once on the window's own thread and otherwise hands it to the
// application's queue. It may therefore run after this method has returned, so it must not refer
// to the caller's local variables.
void TAudioMainForm::RunOnWindowThread(std::function<void()> operation) {
  if (!operation) return;
  if (GetCurrentThreadId() == m_dwWindowThreadId) {
    operation();
    return;
  }
  ui::Application->Queue(std::move(operation));
}

// ---- monitor ----

int TAudioMainForm::SetMicMonitor(int isMonitor) {
  wchar_t line[96];
  std::swprintf(line, 96, L"[SetMicMonitor][1]IsMonitor = %.4X, m_nMonitor = %d", isMonitor, m_nMonitor);
  OutputDebugStringW(line);
  // Only 1 switches on; any other number switches off.
  const int on = isMonitor == 1 ? 1 : 0;
  switch (m_nMonitor) {
    case 2:
      SoftwareMicMonitor(on);
      break;
    case 1:
      SetListenToDeviceProperty(on, m_wVID, m_wPID);
      break;
    // Sets the chip's registers through the SDK library and then the listen setting as well. A
    // missing library function counts as a failure and is passed over.
    case 3: {
      uint8_t route = 0;
      TwiceOnFailure([&] {
        return fnDLLQX_Read_Register_ById ? fnDLLQX_Read_Register_ById(HIDREG_MONITOR_ROUTE, &route, 0) : 1;
      });
      TwiceOnFailure([&] {
        return fnDLLQX_Write_Register_ById ? fnDLLQX_Write_Register_ById(HIDREG_MONITOR_ROUTE, 4, 0) : 1;
      });
      const uint8_t value = on ? 0x20 : 0;
      TwiceOnFailure([&] {
        return fnDLLQX_Write_Register_ById ? fnDLLQX_Write_Register_ById(HIDREG_MONITOR, value, 0) : 1;
      });
      SetListenToDeviceProperty(on, m_wVID, m_wPID);
      break;
    }
    default:
      // An unknown method still switches the listen setting both ways.
      SetListenToDeviceProperty(on, m_wVID, m_wPID);
      break;
  }
  // Sent after every method, whatever came of it; the return value is 0 in all cases.
  const uint8_t commit[5] = {0, 0, 0, 0, 0};
  if (fnDLLQX_SetOutputReport != nullptr) fnDLLQX_SetOutputReport(commit, 5);
  return 0;
}

// Writes the listen setting to each capture endpoint whose device path names this VID and PID. An
// endpoint without a readable path is skipped and the rest are still handled. The audio service is
// not restarted here; ListenToDeviceCheckBoxClick does that itself.
void SetListenToDeviceProperty(int on, uint16_t vendorId, uint16_t productId) {
  device::EndpointPropertyRoute& store = device::EndpointProperties();
  std::vector<std::wstring> endpoints;
  if (store.ListCaptureEndpoints(endpoints) != 0) return;
  wchar_t vid[16], pid[16];
  // Four upper-case hex digits, so 0x12AB is looked for as VID_12AB; the path is put in upper case
  // below because find distinguishes case.
  std::swprintf(vid, 16, L"VID_%04X", vendorId);
  std::swprintf(pid, 16, L"PID_%04X", productId);
  ListenPropertyRecord record = {};
  record.wType = 0x000B;
  record.wReserved2 = 0x0001;
  // On is stored with all 16 bits set, not as 1.
  record.wValue = on == 1 ? 0xFFFF : 0x0000;
  for (const std::wstring& endpoint : endpoints) {
    std::wstring path;
    if (store.ReadText(endpoint, kDevicePathProperty, path) != 0) continue;
    path = Upper(path);
    if (path.find(vid) == std::wstring::npos || path.find(pid) == std::wstring::npos) continue;
    for (const wchar_t* property : kListenProperties) {
      store.WriteBinary(endpoint, property, reinterpret_cast<const uint8_t*>(&record), sizeof record);
    }
  }
}

// Stops the Windows audio service if it runs and starts it again. Returns 0 when done, 1 when it
// refused to stop, 2 when the stop was not confirmed in time, 3 when the start failed, 4 when it
// could not be opened and 5 when its state could not be read. Blocks the calling thread
// throughout.
int RestartAudioService(uint32_t timeoutMs) {
  device::ServiceRoute& services = device::Services();
  device::ServiceHandle service = 0;
  if (services.Open(L"audiosrv", service) != 0) return 4;
  uint32_t state = 0, waitHint = 0;
  if (services.Query(service, state, waitHint) != 0) {
    services.Close(service);
    return 5;
  }
  int result = 0;
  const bool wasRunning = state == device::kServiceRunning;
  if (wasRunning) {
    if (services.Stop(service) != 0) {
      result = 1;  // still running: nothing to start again
    } else {
      // Waits in pauses of a tenth of the wait hint (10 ms to 1 s), as long
      // as the time allowed.
      result = 2;
      uint32_t waited = 0;
      while (services.Query(service, state, waitHint) == 0) {
        if (state == device::kServiceStopped) {
          result = 0;
          break;
        }
        // Checked before each pause, so the wait can run over by one: with 500 ms allowed and a
        // hint of 2000, the pauses are 200 ms and the wait ends at 600.
        if (waited >= timeoutMs) break;
        DWORD pause = waitHint / 10;
        if (pause < 10) pause = 10;
        if (pause > 1000) pause = 1000;
        Sleep(pause);
        waited += pause;
      }
    }
  }
  // Started again whenever it was stopped here or was not running, also
  // after a stop that took too long.
  if (result != 1 && services.Start(service) != 0 && result == 0) result = 3;
  services.Close(service);
  return result;
}

// Writes the setting, then restarts the audio service. The window waits for all of it, and
// failures are not reported.
void TAudioMainForm::ListenToDeviceCheckBoxClick(ui::TObject*) {
  const int on = ListenToDeviceCheckBox != nullptr && ListenToDeviceCheckBox->Checked() ? 1 : 0;
  SetListenToDeviceProperty(on, m_wVID, m_wPID);
  RestartAudioService();
  Sleep(300);
}

// ---- level meter ----

void TAudioMainForm::StartMicMeter() {
  if (m_hWaveIn != nullptr) return;  // already running: its input stays the one
  m_MeterFormat = WAVEFORMATEX{};
  m_MeterFormat.wFormatTag = WAVE_FORMAT_PCM;
  m_MeterFormat.nChannels = 1;
  m_MeterFormat.nSamplesPerSec = 8000;
  m_MeterFormat.nAvgBytesPerSec = 8000;
  m_MeterFormat.nBlockAlign = 1;
  m_MeterFormat.wBitsPerSample = 8;
  m_MeterFormat.cbSize = 0;
  device::WaveRoute& wave = device::Wave();
  HWAVEIN input = nullptr;
  // Filled buffers are announced to this window as MM_WIM_DATA, which Dispatch gives to
  // OnWaveInData.
  if (wave.InOpen(&input, m_MeterFormat, Handle(), nullptr) != MMSYSERR_NOERROR) return;
  m_hWaveIn = input;
  for (int i = 0; i < 2; ++i) {
    // The driver writes into these buffers, so they must stay in place until StopMicMeter has
    // unprepared them.
    m_pMeterBuffer[i] = new uint8_t[kMeterBufferBytes]();
    m_pMeterHeader[i] = new WAVEHDR{};
    m_pMeterHeader[i]->lpData = reinterpret_cast<LPSTR>(m_pMeterBuffer[i]);
    m_pMeterHeader[i]->dwBufferLength = kMeterBufferBytes;
    m_pMeterHeader[i]->dwLoops = 1;
    wave.InPrepare(m_hWaveIn, m_pMeterHeader[i]);
  }
  // Both are queued before the start, so one can fill while the other is being measured.
  for (WAVEHDR* header : m_pMeterHeader) wave.InAddBuffer(m_hWaveIn, header);
  wave.InStart(m_hWaveIn);
}

// Can be called when the meter never started: it then finds only null pointers. The order is
// fixed, as the driver must give the buffers back before they are freed.
int TAudioMainForm::StopMicMeter() {
  device::WaveRoute& wave = device::Wave();
  if (m_hWaveIn != nullptr) {
    wave.InStop(m_hWaveIn);
    // The reset returns all queued buffers; a buffer still queued cannot be unprepared.
    wave.InReset(m_hWaveIn);
    for (WAVEHDR* header : m_pMeterHeader)
      if (header != nullptr) wave.InUnprepare(m_hWaveIn, header);
    wave.InClose(m_hWaveIn);
    // From here on OnWaveInData ignores messages that are still waiting in the queue.
    m_hWaveIn = nullptr;
  }
  for (int i = 0; i < 2; ++i) {
    delete[] m_pMeterBuffer[i];
    m_pMeterBuffer[i] = nullptr;
    delete m_pMeterHeader[i];
    m_pMeterHeader[i] = nullptr;
  }
  return 0;
}

void TAudioMainForm::OnWaveInData(ui::TMessage& message) {
  // Only the meter's own input and buffers: a late buffer of a stopped or
  // earlier input is not looked at.
  auto* header = reinterpret_cast<WAVEHDR*>(message.LParam);
  if (m_hWaveIn == nullptr || reinterpret_cast<HWAVEIN>(message.WParam) != m_hWaveIn) return;
  if (header == nullptr || (header != m_pMeterHeader[0] && header != m_pMeterHeader[1])) return;

  uint32_t sum = 0;
  if (header->dwBytesRecorded > 0) {
    const auto* samples = reinterpret_cast<const uint8_t*>(header->lpData);
    // Silence is 128 in 8-bit samples, so this adds up the distance from it. The largest sum is
    // 400 * 128 = 51200.
    for (DWORD i = 0; i < kMeterBufferBytes; ++i) sum += samples[i] >= 128 ? samples[i] - 128 : 128 - samples[i];
  }
  const uint32_t length = static_cast<uint32_t>(m_nMicProgressLength);
  // Twice the bar's length times the mean distance, divided by 128: a length of 160 and a mean of
  // 32 give 10240 >> 7 = 80. A mean below 1 is cut to 0.
  m_nMicLevel = static_cast<int>((2u * length * (sum / kMeterBufferBytes)) >> 7);
  if (MicProgressImage != nullptr) {
    // The bar grows in steps of 4 from 10 and stops at its full length. Level 5 ends at 26; with a
    // length of 160, level 80 ends at 158.
    for (int j = 0; j < m_nMicLevel && 4 * j + 10 <= m_nMicProgressLength; ++j) MicProgressImage->SetWidth(4 * j + 10);
    if (m_nMicLevel == 0) MicProgressImage->SetWidth(0);
  }
  // Queued again only after it has been read; without this the meter would stop after two buffers.
  device::Wave().InAddBuffer(m_hWaveIn, header);
}

// ---- software monitor ----

namespace {

// The monitor's one process-wide state: the recording goes through a ring of
// small buffers, each played as it comes back and kept in RecordTest.pcm.
class SoftwareMonitor {
 public:
  // Ends the worker before the members go; destroying a std::thread that has not been joined would
  // terminate the program.
  ~SoftwareMonitor() { Switch(false); }

  // Asking for the state it is already in does nothing. If Start fails, running_ stays false, so
  // the next request to switch on tries again.
  void Switch(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (on && !running_) Start();
    else if (!on && running_) Stop();
  }
  bool Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
  }

 private:
  static constexpr int kBuffers = 4;
  static constexpr DWORD kBufferBytes = 1600;  // 100 ms of 16-bit mono at 8 kHz

  void Start() {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 16000;
    device::WaveRoute& wave = device::Wave();
    // An auto-reset event: each wait that succeeds clears it, so the worker does not have to.
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event_ == nullptr) return;
    if (wave.InOpen(&input_, format, nullptr, event_) != MMSYSERR_NOERROR) {
      input_ = nullptr;
      CloseHandle(event_);
      event_ = nullptr;
      return;
    }
    // Playback is optional: without an output the recording still goes to the file and Play does
    // nothing.
    if (wave.OutOpen(&output_, format, nullptr) != MMSYSERR_NOERROR) output_ = nullptr;
    file_ = _wfopen(L"RecordTest.pcm", L"wb");
    for (int i = 0; i < kBuffers; ++i) {
      inHeaders_[i] = WAVEHDR{};
      inHeaders_[i].lpData = reinterpret_cast<LPSTR>(inData_[i]);
      inHeaders_[i].dwBufferLength = kBufferBytes;
      inHeaders_[i].dwLoops = 1;
      wave.InPrepare(input_, &inHeaders_[i]);
      wave.InAddBuffer(input_, &inHeaders_[i]);
      outHeaders_[i] = WAVEHDR{};
      outHeaders_[i].lpData = reinterpret_cast<LPSTR>(outData_[i]);
      outHeaders_[i].dwBufferLength = kBufferBytes;
      outHeaders_[i].dwFlags = WHDR_DONE;  // free
    }
    // Cleared before the worker exists, since a flag left from an earlier Stop would end it at
    // once.
    stop_ = false;
    wave.InStart(input_);
    worker_ = std::thread([this] { Pump(); });
    running_ = true;
  }

  // The worker goes first, so that nobody else touches the headers, the file or the devices while
  // they are closed. It runs with mutex_ held, which cannot block the join because the worker
  // never takes that lock.
  void Stop() {
    stop_ = true;
    // Wakes the worker now instead of at the end of its 100 ms wait.
    SetEvent(event_);
    worker_.join();
    device::WaveRoute& wave = device::Wave();
    wave.InStop(input_);
    wave.InReset(input_);
    for (WAVEHDR& header : inHeaders_) wave.InUnprepare(input_, &header);
    wave.InClose(input_);
    input_ = nullptr;
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (output_ != nullptr) {
      wave.OutReset(output_);
      for (WAVEHDR& header : outHeaders_)
        if (header.dwFlags & WHDR_PREPARED) wave.OutUnprepare(output_, &header);
      wave.OutClose(output_);
      output_ = nullptr;
    }
    // The recording is temporary and goes with the monitor; the file has been closed above, as
    // Windows needs for the deletion.
    DeleteFileW(L"RecordTest.pcm");
    CloseHandle(event_);
    event_ = nullptr;
    running_ = false;
  }

  // The worker: each recorded buffer to the file and the playback device, then queued again.
  void Pump() {
    device::WaveRoute& wave = device::Wave();
    while (!stop_) {
      // Several finished buffers can share one signal, so all headers are checked after each wake.
      // The time limit makes the worker look at stop_ and the headers even without a signal.
      WaitForSingleObject(event_, 100);
      for (WAVEHDR& header : inHeaders_) {
        if (stop_ || !(header.dwFlags & WHDR_DONE)) continue;
        if (header.dwBytesRecorded > 0) {
          if (file_ != nullptr) std::fwrite(header.lpData, 1, header.dwBytesRecorded, file_);
          Play(header);
        }
        // Cleared before queueing, so that the next pass does not take the old recording for a new
        // one.
        header.dwFlags &= ~WHDR_DONE;
        wave.InAddBuffer(input_, &header);
      }
    }
  }

  // Copies the recording into the first free output buffer. When all four are still playing, this
  // piece is not heard, though it is already in the file; waiting here would hold up the
  // recording.
  void Play(const WAVEHDR& recorded) {
    if (output_ == nullptr) return;
    device::WaveRoute& wave = device::Wave();
    for (int i = 0; i < kBuffers; ++i) {
      WAVEHDR& out = outHeaders_[i];
      if (!(out.dwFlags & WHDR_DONE)) continue;  // still playing
      // A used buffer must be unprepared before its length changes; one that was never played has
      // no WHDR_PREPARED and skips this.
      if (out.dwFlags & WHDR_PREPARED) wave.OutUnprepare(output_, &out);
      std::memcpy(outData_[i], recorded.lpData, recorded.dwBytesRecorded);
      out.dwBufferLength = recorded.dwBytesRecorded;
      // Clearing WHDR_DONE marks the buffer as taken until the driver sets the flag again at the
      // end of playback.
      out.dwFlags = 0;
      wave.OutPrepare(output_, &out);
      wave.OutWrite(output_, &out);
      return;
    }
  }

  std::mutex mutex_;
  bool running_ = false;
  // Atomic because Stop sets it while the worker reads it without the lock.
  std::atomic<bool> stop_{false};
  HANDLE event_ = nullptr;
  HWAVEIN input_ = nullptr;
  HWAVEOUT output_ = nullptr;
  FILE* file_ = nullptr;
  WAVEHDR inHeaders_[kBuffers] = {};
  WAVEHDR outHeaders_[kBuffers] = {};
  uint8_t inData_[kBuffers][kBufferBytes] = {};
  uint8_t outData_[kBuffers][kBufferBytes] = {};
  std::thread worker_;
};

SoftwareMonitor& TheSoftwareMonitor() {
  // Created on first use and destroyed at program exit, where its destructor ends a monitor that
  // is still running.
  static SoftwareMonitor monitor;
  return monitor;
}

}  // namespace

// Only 1 switches on, as in SetMicMonitor. There is one monitor for the whole process, so all
// callers share it.
void SoftwareMicMonitor(int on) { TheSoftwareMonitor().Switch(on == 1); }

bool SoftwareMicMonitorRunning() { return TheSoftwareMonitor().Running(); }
