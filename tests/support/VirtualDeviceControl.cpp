// Loads the virtual device's control exports for tests.
#include "tests/support/VirtualDeviceControl.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {
namespace {

using AnyFn = void (*)();

// Calls an export through the function type the caller names; nothing checks that type against the
// export, so the two must be kept in step by hand. A null pointer gives -1 without a call, and
// output variables then keep the values they were initialised with.
template <class F, class... Args>
int CallInt(void* p, Args... args) {
  return p ? reinterpret_cast<F>(reinterpret_cast<AnyFn>(p))(args...) : -1;
}

}  // namespace

// One object for the whole program, made on first use; the language makes that first use
// thread-safe.
VirtualDeviceControl& VirtualDeviceControl::Get() {
  static VirtualDeviceControl control;
  return control;
}

VirtualDeviceControl::VirtualDeviceControl() {
  module_ = LoadLibraryW(L"VirtualDevice72xx.dll");
  // A library that loads but has no reset export does not count as loaded.
  loaded_ = module_ && proc("VDev_Reset");
}

// Looked up by name at each use. Null, for a missing library or export, is what CallInt turns into
// -1.
void* VirtualDeviceControl::proc(const char* name) const {
  return module_ ? reinterpret_cast<void*>(GetProcAddress(module_, name)) : nullptr;
}

int VirtualDeviceControl::Reset() { return CallInt<int (*)()>(proc("VDev_Reset")); }
int VirtualDeviceControl::Plug(bool withHid) { return CallInt<int (*)(int)>(proc("VDev_Plug"), withHid ? 1 : 0); }
int VirtualDeviceControl::Unplug() { return CallInt<int (*)()>(proc("VDev_Unplug")); }
int VirtualDeviceControl::SetHidPresent(bool present) {
  return CallInt<int (*)(int)>(proc("VDev_SetHidPresent"), present ? 1 : 0);
}

// One export fills both flags, so this and HidPresent make the same call and keep one each. If it
// cannot be made, the flag stays 0 and the answer is false.
bool VirtualDeviceControl::IsPlugged() {
  int plugged = 0, hid = 0;
  CallInt<int (*)(int*, int*)>(proc("VDev_IsPlugged"), &plugged, &hid);
  return plugged != 0;
}

bool VirtualDeviceControl::HidPresent() {
  int plugged = 0, hid = 0;
  CallInt<int (*)(int*, int*)>(proc("VDev_IsPlugged"), &plugged, &hid);
  return hid != 0;
}

int VirtualDeviceControl::SetIdentity(uint16_t vendorId, uint16_t productId, const wchar_t* firstHardwareId) {
  return CallInt<int (*)(uint16_t, uint16_t, const wchar_t*)>(proc("VDev_SetIdentity"), vendorId, productId,
                                                               firstHardwareId);
}
int VirtualDeviceControl::SetDecoys(uint32_t mask) { return CallInt<int (*)(uint32_t)>(proc("VDev_SetDecoys"), mask); }
int VirtualDeviceControl::SetDriverInstalled(bool installed) {
  return CallInt<int (*)(int)>(proc("VDev_SetDriverInstalled"), installed ? 1 : 0);
}
int VirtualDeviceControl::SetReportLengths(uint16_t inputLength, uint16_t outputLength) {
  return CallInt<int (*)(uint16_t, uint16_t)>(proc("VDev_SetReportLengths"), inputLength, outputLength);
}

int VirtualDeviceControl::FailNext(const char* operation, int count) {
  return CallInt<int (*)(const char*, int)>(proc("VDev_FailNext"), operation, count);
}
int VirtualDeviceControl::FailLedEepromAt(uint8_t address, LedEepromFault kind, int count) {
  return CallInt<int (*)(uint8_t, int, int)>(proc("VDev_FailLedEepromAt"), address, static_cast<int>(kind), count);
}
int VirtualDeviceControl::DelayNext(const char* operation, uint32_t ms, int count) {
  return CallInt<int (*)(const char*, uint32_t, int)>(proc("VDev_DelayNext"), operation, ms, count);
}
int VirtualDeviceControl::DelayReportTo(uint16_t reg, uint32_t ms, int count) {
  return CallInt<int (*)(uint16_t, uint32_t, int)>(proc("VDev_DelayReportTo"), reg, ms, count);
}
int VirtualDeviceControl::HoldNext(const char* operation, int count) {
  return CallInt<int (*)(const char*, int)>(proc("VDev_HoldNext"), operation, count);
}
int VirtualDeviceControl::HoldReportTo(uint16_t reg, int count) {
  return CallInt<int (*)(uint16_t, int)>(proc("VDev_HoldReportTo"), reg, count);
}
int VirtualDeviceControl::ReleaseHeld() { return CallInt<int (*)()>(proc("VDev_ReleaseHeld")); }
// Polls every 2 ms until at least count calls are held. The count is looked at before the clock,
// so a timeout of 0 still gets one look.
bool VirtualDeviceControl::WaitHeld(int count, uint32_t timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    int waiting = 0;
    // A failing or missing export ends the wait at once, not after the whole timeout.
    if (CallInt<int (*)(int*, int*)>(proc("VDev_GetHeld"), &waiting, nullptr) != 0) return false;
    if (waiting >= count) return true;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(2);
  }
}
// Null is passed for the count of held calls, which is not wanted here; WaitHeld does the reverse.
int VirtualDeviceControl::HeldRanOut() {
  int ranOut = 0;
  CallInt<int (*)(int*, int*)>(proc("VDev_GetHeld"), nullptr, &ranOut);
  return ranOut;
}
int VirtualDeviceControl::LeaveProbeUnanswered(int count) {
  return CallInt<int (*)(int)>(proc("VDev_LeaveProbeUnanswered"), count);
}
int VirtualDeviceControl::ControlAnswersNoData(int count) {
  return CallInt<int (*)(int)>(proc("VDev_ControlAnswersNoData"), count);
}

// A cursor of 0 asks for everything the log still holds.
std::vector<LoggedCall> VirtualDeviceControl::Calls() {
  uint32_t next = 0;
  return CallsFrom(next);
}

// Returns the entries from next on and moves next to the log's end, so a caller that keeps its
// cursor sees each entry once. If the counts cannot be read, the list is empty and the cursor
// stays put.
std::vector<LoggedCall> VirtualDeviceControl::CallsFrom(uint32_t& next) {
  std::vector<LoggedCall> calls;
  uint32_t total = 0, first = 0;
  if (CallInt<int (*)(uint32_t*, uint32_t*)>(proc("VDev_GetCallCount"), &total, &first) != 0) return calls;
  // A cursor beyond the total means the log has started afresh: with next at 50 and a total of 3,
  // reading begins again at 0.
  if (next > total) next = 0;
  // Entries before first are no longer to be had, so a cursor at 40 with first at 100 jumps to
  // 100.
  if (next < first) next = first;
  // Looked up once, ahead of the loop, instead of for each entry.
  void* get = proc("VDev_GetCallEx");
  for (; next < total; ++next) {
    char name[64] = {};
    LoggedCall call = {};
    uint32_t args[6] = {};
    if (CallInt<int (*)(uint32_t, char*, int, uint32_t*, uint32_t*, uint32_t*)>(get, next, name, 64, args,
                                                                              &call.threadId, &call.timeMs) != 0) {
      // An entry that cannot be read is left out, and the cursor still moves past it.
      continue;
    }
    // The export hands back six values in one array: four arguments, then the timeout, then the
    // report id.
    for (int a = 0; a < 4; ++a) call.args[a] = args[a];
    call.timeout = args[4];
    call.reportId = args[5];
    call.operation = name;
    calls.push_back(call);
  }
  return calls;
}

std::vector<LoggedCall> VirtualDeviceControl::CallsOf(const std::string& operation) {
  std::vector<LoggedCall> calls;
  for (LoggedCall& call : Calls()) {
    if (call.operation == operation) calls.push_back(call);
  }
  return calls;
}

int VirtualDeviceControl::ClearCallLog() { return CallInt<int (*)()>(proc("VDev_ClearCallLog")); }

// A counter that cannot be read gives 0, the same as one that has counted nothing; Register, I2C
// and LedEeprom answer in the same way.
uint32_t VirtualDeviceControl::Counter(const char* name) {
  uint32_t value = 0;
  CallInt<int (*)(const char*, uint32_t*)>(proc("VDev_GetCounter"), name, &value);
  return value;
}

uint8_t VirtualDeviceControl::Register(uint16_t reg) {
  uint8_t value = 0;
  CallInt<int (*)(uint16_t, uint8_t*)>(proc("VDev_ReadRegister"), reg, &value);
  return value;
}
int VirtualDeviceControl::SetRegister(uint16_t reg, uint8_t value) {
  return CallInt<int (*)(uint16_t, uint8_t)>(proc("VDev_WriteRegister"), reg, value);
}

uint8_t VirtualDeviceControl::I2C(uint8_t slave, uint8_t address) {
  uint8_t value = 0;
  CallInt<int (*)(uint8_t, uint8_t, uint8_t*)>(proc("VDev_ReadI2C"), slave, address, &value);
  return value;
}
int VirtualDeviceControl::SetI2C(uint8_t slave, uint8_t address, uint8_t value) {
  return CallInt<int (*)(uint8_t, uint8_t, uint8_t)>(proc("VDev_WriteI2C"), slave, address, value);
}

uint8_t VirtualDeviceControl::LedEeprom(uint8_t address) {
  uint8_t value = 0;
  CallInt<int (*)(uint8_t, uint8_t*)>(proc("VDev_ReadLedEeprom"), address, &value);
  return value;
}
int VirtualDeviceControl::SetLedEeprom(uint8_t address, uint8_t value) {
  return CallInt<int (*)(uint8_t, uint8_t)>(proc("VDev_WriteLedEeprom"), address, value);
}

uint8_t VirtualDeviceControl::LedStep() {
  uint8_t step = 0, brightness = 0;
  CallInt<int (*)(uint8_t*, uint8_t*)>(proc("VDev_GetLedSettings"), &step, &brightness);
  return step;
}
uint8_t VirtualDeviceControl::LedBrightness() {
  uint8_t step = 0, brightness = 0;
  CallInt<int (*)(uint8_t*, uint8_t*)>(proc("VDev_GetLedSettings"), &step, &brightness);
  return brightness;
}

// The structure starts zeroed, so a failed call gives a pin with mode, latch and input all 0.
GpioPin VirtualDeviceControl::Gpio(uint8_t pin) {
  GpioPin p = {};
  CallInt<int (*)(uint8_t, uint8_t*, uint8_t*, uint8_t*)>(proc("VDev_GetGpio"), pin, &p.mode, &p.latch, &p.input);
  return p;
}
int VirtualDeviceControl::SetGpioInput(uint8_t pin, uint8_t level) {
  return CallInt<int (*)(uint8_t, uint8_t)>(proc("VDev_SetGpioInput"), pin, level);
}
int VirtualDeviceControl::QueueButtonReport(const std::array<uint8_t, 5>& report) {
  // Only a pointer is passed; the array type in the signature is what guarantees the five bytes.
  return CallInt<int (*)(const uint8_t*)>(proc("VDev_QueueButtonReport"), report.data());
}
int VirtualDeviceControl::WaitButtonReports(uint32_t timeoutMs) {
  return CallInt<int (*)(uint32_t)>(proc("VDev_WaitButtonReports"), timeoutMs);
}

int32_t VirtualDeviceControl::Feature(const char* name) {
  int32_t value = -1;
  // On failure -1 is returned outright, whatever the call may have left in value. A feature whose
  // real value is -1 looks the same to the caller.
  if (CallInt<int (*)(const char*, int32_t*)>(proc("VDev_GetFeatureValue"), name, &value) != 0) return -1;
  return value;
}
float VirtualDeviceControl::FeatureFloat(const char* name) {
  float value = -1.0f;
  if (CallInt<int (*)(const char*, float*)>(proc("VDev_GetFeatureFloat"), name, &value) != 0) return -1.0f;
  return value;
}
std::array<uint8_t, 16> VirtualDeviceControl::EncParams() {
  std::array<uint8_t, 16> block = {};
  // The export is given no length, so the block's 16 bytes have to match what it writes.
  CallInt<int (*)(uint8_t*)>(proc("VDev_GetEncParams"), block.data());
  return block;
}

uint32_t VirtualDeviceControl::MicrophoneStep() {
  uint32_t step = 0, count = 0;
  // The microphone is taken to be the last capture device: with two devices the index is 1. The
  // mute and gain queries below choose it the same way.
  const int index = CallInt<int (*)()>(proc("VDev_CaptureDeviceCount")) - 1;
  CallInt<int (*)(int, uint32_t*, uint32_t*)>(proc("VDev_EndpointGetVolumeStep"), index, &step, &count);
  return step;
}
bool VirtualDeviceControl::MicrophoneMuted() {
  int muted = 0;
  const int index = CallInt<int (*)()>(proc("VDev_CaptureDeviceCount")) - 1;
  CallInt<int (*)(int, int*)>(proc("VDev_EndpointGetMute"), index, &muted);
  return muted != 0;
}
bool VirtualDeviceControl::MicrophoneAutoGain() {
  int enabled = 0;
  const int index = CallInt<int (*)()>(proc("VDev_CaptureDeviceCount")) - 1;
  CallInt<int (*)(int, int*)>(proc("VDev_EndpointGetAutoGain"), index, &enabled);
  return enabled != 0;
}
int VirtualDeviceControl::SetAutoGainPresent(bool present) {
  return CallInt<int (*)(int)>(proc("VDev_SetAutoGainPresent"), present ? 1 : 0);
}

int VirtualDeviceControl::InjectDeviceChange(bool arrival, const GUID& interfaceClass, const std::wstring& path) {
  return CallInt<int (*)(int, const GUID*, const wchar_t*)>(proc("VDev_InjectDeviceChange"), arrival ? 1 : 0,
                                                             &interfaceClass, path.c_str());
}

// Runs act on the calling thread while a second thread follows the call log. Once the caller's
// thread has logged nothing new for quietMs, the second thread takes act to be stuck on a held
// call and lets go. The result tells whether act came back before that, and whether a hold ran
// out.
HeldAct ActWhileHeld(const std::function<void()>& act, uint32_t quietMs, const std::function<void()>& release) {
  VirtualDeviceControl& device = VirtualDeviceControl::Get();
  const DWORD actor = GetCurrentThreadId();
  std::mutex lock;
  std::condition_variable changed;
  bool done = false, released = false;
  // Lets go at most once, whichever thread gets here first; the flag is guarded by the lock.
  auto letGo = [&] {  // with the lock held
    if (released) return;
    released = true;
    if (release) {
      release();
    } else {
      device.ReleaseHeld();
    }
  };
  uint32_t next = 0;
  // Moves the cursor past older entries, so that they cannot count as activity of the act. From
  // here on only the releasing thread uses the cursor, which is why it needs no lock.
  device.CallsFrom(next);  // the calls before the act
  std::thread releaser([&] {
    // The quiet time runs from the thread's start, so an act that logs no call at all is also
    // released after quietMs.
    DWORD quietSince = GetTickCount();
    std::unique_lock<std::mutex> guard(lock);
    while (!done) {
      // The log is read without the lock, so that a returning act need not wait for it; done is
      // therefore looked at again once the lock is back.
      guard.unlock();
      for (const LoggedCall& call : device.CallsFrom(next)) {
        // Calls from other threads, such as a background poll, do not prolong the wait.
        if (call.threadId == actor) quietSince = GetTickCount();
      }
      guard.lock();
      if (done) break;
      if (GetTickCount() - quietSince >= quietMs) {
        letGo();
        break;
      }
      // Looks again every 10 ms, or sooner when the act's end is notified.
      changed.wait_for(guard, std::chrono::milliseconds(10));
    }
  });
  act();
  HeldAct result;
  {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    // Read under the same lock that letGo needs, so the answer cannot change between the look and
    // the release below.
    result.returnedWhileHeld = !released;
    // Calls held on other threads must go on even when act itself never waited for them.
    letGo();
  }
  changed.notify_all();
  releaser.join();
  // Asked after the join, when no release can still be under way on the other thread.
  result.ranOut = device.HeldRanOut() != 0;
  return result;
}

}  // namespace testsupport
