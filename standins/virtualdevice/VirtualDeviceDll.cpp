// VirtualDevice72xx.dll: hosts the device model behind one lock, gives it the
// clock and the calling thread's identity, runs the button-report thread and
// delivers device-change messages to the registered windows.
#define VDEV_BUILDING_DLL 1
#include <windows.h>
#include <dbt.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "standins/kestin-device/KestinDeviceHook.h"
#include "standins/virtualdevice/VirtualDeviceApi.h"
#include "standins/virtualdevice/ModelText.h"
#include "standins/virtualdevice/SdkCall.h"
#include "standins/virtualdevice/VirtualDeviceModel.h"
#include "standins/virtualdevice/VirtualDeviceNotify.h"

#define VDEV_EXPORT VDEV_API

namespace {

using vdev::VirtualDevice;

// The state shared by the exported calls, the button thread and the held callers. The one mutex
// guards the fields as well as the model, so whoever touches either must hold it, normally through
// a Call.
struct Host {
  std::mutex lock;
  std::condition_variable buttonsChanged;  // a report was queued, or one was delivered
  VirtualDevice* device = nullptr;
  // Set once the thread has started and not cleared again, since the thread does not end.
  bool buttonThread = false;
  // True while a report already taken off the queue is in its callback. An empty queue alone
  // therefore does not mean that delivery is finished.
  bool delivering = false;
  // Goes with tokens index by index; a null window marks the slot as free.
  HWND windows[vdev::kMaxNotifyWindows] = {};
  uint32_t tokens[vdev::kMaxNotifyWindows] = {};
  uint32_t nextToken = 1;
  // Calls waiting at a hold; a release moves the generation on.
  std::condition_variable holdChanged;
  // A waiter remembers this number and waits for it to differ. A release thus frees the calls
  // already waiting, while a call that begins to wait afterwards needs a further release.
  uint32_t holdGeneration = 0;
  int heldWaiting = 0;
  int heldRanOut = 0;
};

// Keeps this library loaded until the process ends.
void PinThisLibrary() {
  HMODULE self = nullptr;
  // The first flag makes Windows take the pointer as an address inside a module instead of a name.
  // The pin flag keeps the module loaded however often FreeLibrary is called.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&PinThisLibrary), &self);
}

Host& TheHost() {
  // The initialiser of a function-level static runs once, even if several threads arrive together.
  // The host is reached by pointer and not deleted, so no destructor destroys the mutex under the
  // detached button thread at exit.
  static Host* host = [] {
    // One device per process: the library stays loaded once used, so its
    // state and its button thread outlive any FreeLibrary of its users.
    PinThisLibrary();
    Host* h = new Host;
    h->device = new VirtualDevice;  // the model's whole state, allocated once
    return h;
  }();
  return *host;
}

// Milliseconds from the performance counter: the tick count's steps (up to
// 16 ms on Windows) are too coarse to check a 10 ms pause.
uint32_t Now() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Multiplying before dividing keeps the milliseconds: 25,000,000 ticks at 10,000,000 per second
  // give 2500. The cast keeps the low 32 bits, so the value wraps after about 49.7 days and times
  // should be compared by unsigned difference.
  return static_cast<uint32_t>(now.QuadPart * 1000 / frequency);
}

// Holds the lock for one call and logs it; tells whether a fault fails it.
class Call {
 public:
  // Logs the operation through Enter with the caller's thread and time, and keeps Enter's verdict
  // for Failed(). Nothing is refused here: an exported function that can be made to fail has to
  // ask Failed() itself. A null operation takes the lock without logging.
  Call(const char* operation, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0)
      : host_(TheHost()), guard_(host_.lock) {
    failed_ = operation && host_.device->Enter(operation, a0, a1, a2, a3, GetCurrentThreadId(), Now());
  }
  // Takes the lock without going through Enter. It serves the test controls, the fetching of
  // single list items, and the second half of calls that were logged before a delay.
  Call() : host_(TheHost()), guard_(host_.lock) {}
  // An unplug armed for this call is announced like any other.
  ~Call() {
    // After Unlock() the model may not be touched, so there is nothing to collect. Otherwise this
    // body runs before guard_ is destroyed, so the model is still locked while the changes are
    // taken and queued.
    if (!guard_.owns_lock()) return;
    vdev::DeviceChange changes[2];
    const int n = host_.device->TakeUnplugChanges(changes);
    if (n > 0) vdev_host::QueueDeviceChanges(changes, n);
  }
  VirtualDevice& operator*() { return *host_.device; }
  VirtualDevice* operator->() { return host_.device; }
  bool Failed() const { return failed_; }
  Host& host() { return host_; }
  void Unlock() { guard_.unlock(); }

 private:
  Host& host_;
  // Has to stay declared after host_, because members are initialised in declaration order and
  // this one locks host_.lock.
  std::unique_lock<std::mutex> guard_;
  bool failed_ = false;
};

// A hold-up owed by a call, waited out by the caller holding nothing: a time,
// or a hold until the tests release it (at most kHoldLimit, then counted).
constexpr auto kHoldLimit = std::chrono::minutes(2);

// Must be called with no Call alive in the same thread. The mutex is not recursive, so a hold
// would lock against itself, and a timed sleep would stall the other users of the model.
void WaitOut(uint32_t delayMs) {
  if (delayMs == 0) return;
  if (delayMs != VDEV_HOLD_UNTIL_RELEASED) {
    Sleep(delayMs);
    return;
  }
  Host& host = TheHost();
  std::unique_lock<std::mutex> guard(host.lock);
  // Read under the lock that ReleaseHeld's callers also hold, so a release cannot slip in between
  // this line and the start of the wait.
  const uint32_t generation = host.holdGeneration;
  ++host.heldWaiting;
  const bool released =
      host.holdChanged.wait_for(guard, kHoldLimit, [&] { return host.holdGeneration != generation; });
  --host.heldWaiting;
  if (!released) ++host.heldRanOut;
}

void ReleaseHeld(Host& host) {
  // The caller must hold host.lock. One step of the generation frees every call now waiting,
  // whichever operation it was held for.
  ++host.holdGeneration;
  host.holdChanged.notify_all();
}

// Hands the changes to the notification thread, which sends them to the
// registered windows on its own.
void Deliver(const vdev::DeviceChange* changes, int count) { vdev_host::QueueDeviceChanges(changes, count); }

// The button-report thread: takes queued reports and hands each to the
// scan's callback with the lock released.
void ButtonThread() {
  Host& host = TheHost();
  std::unique_lock<std::mutex> guard(host.lock);
  for (;;) {
    uint8_t report[vdev::kButtonReportSize];
    vdev::ButtonCallback callback = nullptr;
    uint16_t vendorId = 0, productId = 0;
    // The queue is checked and the wait begun under one lock, so a report queued in between is not
    // missed. Wake-ups meant for other waiters, or spurious ones, simply lead back to this check.
    if (!host.device->TakeButtonReport(report, callback, vendorId, productId)) {
      host.buttonsChanged.wait(guard);
      continue;
    }
    // Set before the lock is dropped; otherwise VDev_WaitButtonReports could see an empty queue
    // and return while the callback is still running.
    host.delivering = true;
    guard.unlock();
    // Runs without the lock so that the callback can itself call exported functions, which take
    // the same mutex. The report buffer is local to this pass of the loop, so the callback must
    // copy what it wants to keep.
    reinterpret_cast<VDevButtonCallback>(callback)(vendorId, productId, report, 0, 0);
    guard.lock();
    host.delivering = false;
    // Counted after the callback has returned, so a test that sees the count go up knows the
    // handler is done with that report.
    host.device->CountButtonReport();
    host.buttonsChanged.notify_all();
  }
}

// Starts the thread on first need; it lives until the process ends.
void WakeButtonThread(Host& host) {
  // The caller holds host.lock, which keeps two callers from both starting a thread. A new thread
  // stops at that lock until the caller lets go, then finds whatever was queued.
  if (!host.buttonThread) {
    // std::thread throws when the system refuses a thread. The exception is stopped here so that
    // it does not leave an exported function; the flag stays false, and the next wake tries again.
    try {
      std::thread(ButtonThread).detach();
      host.buttonThread = true;
    } catch (...) {
      OutputDebugStringW(L"[VirtualDevice72xx] the button-report thread does not start\n");
    }
  }
  host.buttonsChanged.notify_all();
}

// Packs four bytes into one log argument, first byte lowest: 01 02 03 04 becomes 0x04030201. Null
// gives 0, so a call with a null report can still be logged.
uint32_t Pack4(const uint8_t* p) {
  return p ? static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24)) : 0;
}

bool Same(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

}  // namespace

// ---------------------------------------------------------------- tests

VDEV_EXPORT int VDev_Reset(void) {
  Call call;
  call->Reset();
  // Comes after the model's reset but under the same lock, so held calls resume on the reset
  // model. heldWaiting is not cleared, because each waiter takes itself off the count. The
  // registered windows also stay as they are.
  ReleaseHeld(call.host());
  call.host().heldRanOut = 0;
  return 0;
}

VDEV_EXPORT int VDev_Plug(int withHid) {
  // The changes are collected in an inner scope and delivered after it, once the lock is released.
  // Failed() is not asked, so a fault armed for this name does not stop the plug.
  vdev::DeviceChange changes[2];
  int n;
  {
    Call call("Device.Plug", static_cast<uint32_t>(withHid));
    n = call->Plug(withHid != 0, changes);
  }
  Deliver(changes, n);
  return 0;
}

VDEV_EXPORT int VDev_Unplug(void) {
  vdev::DeviceChange changes[2];
  int n;
  {
    Call call("Device.Unplug");
    n = call->Unplug(changes);
  }
  Deliver(changes, n);
  return 0;
}

VDEV_EXPORT int VDev_SetHidPresent(int present) {
  vdev::DeviceChange changes[1];
  int n;
  {
    Call call("Device.SetHidPresent", static_cast<uint32_t>(present));
    // Leaves before n is set and before Deliver, so nothing is announced for a device that is not
    // plugged in.
    if (!call->Plugged()) return vdev::kNotPresent;
    n = call->SetHidPresent(present != 0, changes);
  }
  Deliver(changes, n);
  return 0;
}

VDEV_EXPORT int VDev_IsPlugged(int* plugged, int* hidPresent) {
  Call call;
  if (plugged) *plugged = call->Plugged() ? 1 : 0;
  if (hidPresent) *hidPresent = call->HidPresent() ? 1 : 0;
  return 0;
}

VDEV_EXPORT int VDev_SetIdentity(uint16_t vid, uint16_t pid, const wchar_t* firstHardwareId) {
  Call call;
  return call->SetIdentity(vid, pid, firstHardwareId);
}

VDEV_EXPORT int VDev_SetDecoys(uint32_t mask) {
  Call call;
  call->SetDecoys(mask);
  return 0;
}

VDEV_EXPORT int VDev_SetCaptureDescription(const wchar_t* description) {
  Call call;
  call->SetCaptureDescription(description);
  return 0;
}

VDEV_EXPORT int VDev_SetDriverInstalled(int installed) {
  Call call;
  call->SetDriverInstalled(installed != 0);
  return 0;
}

VDEV_EXPORT int VDev_SetReportLengths(uint16_t inputLength, uint16_t outputLength) {
  Call call;
  call->SetReportLengths(inputLength, outputLength);
  return 0;
}

VDEV_EXPORT int VDev_FailNext(const char* operation, int count) {
  if (!operation) return vdev::kBadArgument;
  // An unlogged Call, so arming a fault neither shows up in the call log nor passes through the
  // Enter that the fault is meant for.
  Call call;
  call->FailNext(operation, count);
  return 0;
}

VDEV_EXPORT int VDev_FailLedEepromAt(uint8_t address, int kind, int count) {
  if (kind != vdev::kLedFailPointerWrite && kind != vdev::kLedFailRead) return vdev::kBadArgument;
  Call call;
  call->FailLedEepromAt(address, kind, count);
  return 0;
}

VDEV_EXPORT int VDev_DelayNext(const char* operation, uint32_t ms, int count) {
  if (!operation) return vdev::kBadArgument;
  Call call;
  call->DelayNext(operation, ms, count);
  return 0;
}

VDEV_EXPORT int VDev_DelayReportTo(uint16_t reg, uint32_t ms, int count) {
  Call call;
  call->DelayReportTo(reg, ms, count);
  return 0;
}

VDEV_EXPORT int VDev_HoldNext(const char* operation, int count) {
  if (!operation) return vdev::kBadArgument;
  Call call;
  // A hold is a delay with a special value that WaitOut recognises. The arming thread's id goes
  // along, which VDev_DelayNext does not pass, and the delayed routes hand their own thread id to
  // TakeDelay for the model to compare.
  call->DelayNext(operation, VDEV_HOLD_UNTIL_RELEASED, count, GetCurrentThreadId());
  return 0;
}

VDEV_EXPORT int VDev_HoldReportTo(uint16_t reg, int count) {
  Call call;
  call->DelayReportTo(reg, VDEV_HOLD_UNTIL_RELEASED, count, GetCurrentThreadId());
  return 0;
}

VDEV_EXPORT int VDev_ReleaseHeld(void) {
  Call call;
  // Read before the release. The waiters can lower the count only after this Call gives up the
  // lock, so the number returned is that of the calls being freed.
  const int waiting = call.host().heldWaiting;
  ReleaseHeld(call.host());
  return waiting;
}

VDEV_EXPORT int VDev_GetHeld(int* waiting, int* ranOut) {
  Call call;
  if (waiting) *waiting = call.host().heldWaiting;
  if (ranOut) *ranOut = call.host().heldRanOut;
  return 0;
}

VDEV_EXPORT int VDev_LeaveProbeUnanswered(int count) {
  Call call;
  call->LeaveProbeUnanswered(count);
  return 0;
}

VDEV_EXPORT int VDev_ControlAnswersNoData(int count) {
  Call call;
  call->ControlAnswersNoData(count);
  return 0;
}

VDEV_EXPORT int VDev_GetCallCount(uint32_t* total, uint32_t* firstKept) {
  Call call;
  if (total) *total = call->CallCount();
  if (firstKept) *firstKept = call->FirstKeptCall();
  return 0;
}

VDEV_EXPORT int VDev_GetCall(uint32_t index, char* operation, int operationChars, uint32_t* args,
                             uint32_t* threadId) {
  Call call;
  vdev::CallLogEntry entry;
  if (!call->Call(index, entry)) return vdev::kNotPresent;
  if (operation && operationChars > 0) {
    // strncpy writes no ending zero when the name fills the space, so the last place is set by
    // hand. With room for 4 characters, Hid.Open comes back as Hid.
    std::strncpy(operation, entry.operation, static_cast<size_t>(operationChars) - 1);
    operation[operationChars - 1] = 0;
  }
  // Copies the whole args array of the entry, so the caller's buffer must be at least that large.
  if (args) std::memcpy(args, entry.args, sizeof entry.args);
  if (threadId) *threadId = entry.threadId;
  return 0;
}

VDEV_EXPORT int VDev_GetCallEx(uint32_t index, char* operation, int operationChars, uint32_t* args,
                               uint32_t* threadId, uint32_t* timeMs) {
  uint32_t thread = 0;
  // VDev_GetCall takes the lock itself, so it has to finish before the Call below is made; the
  // other order would deadlock on the mutex.
  const int result = VDev_GetCall(index, operation, operationChars, args, &thread);
  if (result != 0) return result;
  Call call;
  vdev::CallLogEntry entry;
  // The lock was free for a moment, and the log may have been cleared meanwhile, so the entry is
  // looked up again and may be gone.
  if (!call->Call(index, entry)) return vdev::kNotPresent;
  if (args) {
    // The caller's array needs room for six values here, two more than the operation's own four
    // arguments.
    args[4] = entry.timeout;
    args[5] = entry.reportId;
  }
  if (threadId) *threadId = thread;
  if (timeMs) *timeMs = entry.timeMs;
  return 0;
}

VDEV_EXPORT int VDev_ClearCallLog(void) {
  Call call;
  call->ClearCallLog();
  return 0;
}

VDEV_EXPORT int VDev_GetCounter(const char* name, uint32_t* value) {
  if (!name || !value) return vdev::kBadArgument;
  Call call;
  const vdev::Counters& c = call->GetCounters();
  // The table is filled from the live counters under the lock. Names must match exactly, including
  // case; an unknown one gives kNotPresent and leaves the caller's value alone.
  const struct {
    const char* name;
    uint32_t value;
  } kCounters[] = {{"HidOutputReports", c.hidOutputReports}, {"HidInputReports", c.hidInputReports},
                   {"CommitReports", c.commitReports},       {"SdkOutputReports", c.sdkOutputReports},
                   {"ControlRequests", c.controlRequests},   {"AudioCommands", c.audioCommands},
                   {"ButtonReports", c.buttonReports},       {"I2CWrites", c.i2cWrites},
                   {"I2CReads", c.i2cReads}};
  for (const auto& counter : kCounters) {
    if (Same(name, counter.name)) {
      *value = counter.value;
      return 0;
    }
  }
  return vdev::kNotPresent;
}

VDEV_EXPORT int VDev_ReadRegister(uint16_t reg, uint8_t* value) {
  if (!value) return vdev::kBadArgument;
  Call call;
  *value = call->PeekRegister(reg);
  return 0;
}

VDEV_EXPORT int VDev_WriteRegister(uint16_t reg, uint8_t value) {
  Call call;
  call->PokeRegister(reg, value);
  return 0;
}

VDEV_EXPORT int VDev_ReadI2C(uint8_t slave, uint8_t address, uint8_t* value) {
  if (!value) return vdev::kBadArgument;
  Call call;
  return call->PeekI2C(slave, address, *value);
}

VDEV_EXPORT int VDev_WriteI2C(uint8_t slave, uint8_t address, uint8_t value) {
  Call call;
  return call->PokeI2C(slave, address, value);
}

VDEV_EXPORT int VDev_ReadLedEeprom(uint8_t address, uint8_t* value) {
  if (!value) return vdev::kBadArgument;
  Call call;
  *value = call->Led().PeekEeprom(address);
  return 0;
}

VDEV_EXPORT int VDev_WriteLedEeprom(uint8_t address, uint8_t value) {
  Call call;
  call->Led().PokeEeprom(address, value);
  return 0;
}

VDEV_EXPORT int VDev_GetLedSettings(uint8_t* step, uint8_t* brightness) {
  Call call;
  if (step) *step = call->Led().Step();
  if (brightness) *brightness = call->Led().Brightness();
  return 0;
}

VDEV_EXPORT int VDev_GetGpio(uint8_t pin, uint8_t* mode, uint8_t* latch, uint8_t* input) {
  // Locals let the caller pass null for outputs it does not want. They are handed over even when
  // the pin is refused, as 0 unless the model set them.
  uint8_t m = 0, l = 0, i = 0;
  Call call;
  const int result = call->PeekGpio(pin, m, l, i);
  if (mode) *mode = m;
  if (latch) *latch = l;
  if (input) *input = i;
  return result;
}

VDEV_EXPORT int VDev_SetGpioInput(uint8_t pin, uint8_t level) {
  Call call("Device.SetGpioInput", pin, level);
  const int result = call->SetGpioInput(pin, level);
  // Woken whatever the result was; if no report is waiting, the thread goes back to sleep.
  WakeButtonThread(call.host());
  return result;
}

VDEV_EXPORT int VDev_QueueButtonReport(const uint8_t* report) {
  // The log takes the first four bytes packed into one argument and the fifth in the next, so a
  // report that is not null must have at least five bytes.
  Call call("Device.QueueButtonReport", Pack4(report), report ? report[4] : 0);
  const int result = call->QueueButtonReport(report);
  if (result == 0) WakeButtonThread(call.host());
  return result;
}

VDEV_EXPORT int VDev_WaitButtonReports(uint32_t timeoutMs) {
  Host& host = TheHost();
  // Uses the lock directly, since the wait below has to give it up while sleeping so that the
  // button thread can take reports and finish them.
  std::unique_lock<std::mutex> guard(host.lock);
  const DWORD start = GetTickCount();
  for (;;) {
    // Both parts are needed: the queue can be empty while the last report is still in its
    // callback. Called from inside that callback, this would wait until the timeout, because
    // delivering stays true until the callback returns.
    if (host.device->PendingButtonReports() == 0 && !host.delivering) return 0;
    // Tested after the success check, so a timeout of 0 asks once without waiting. The unsigned
    // difference survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (GetTickCount() - start >= timeoutMs) return vdev::kFailed;
    // Short slices, so that the time limit is noticed even when nobody signals the condition.
    host.buttonsChanged.wait_for(guard, std::chrono::milliseconds(5));
  }
}

VDEV_EXPORT int VDev_GetFeatureValue(const char* name, int32_t* value) {
  if (!name || !value) return vdev::kBadArgument;
  Call call;
  vdev::FeatureState f;
  call->GetFeatures(f);
  // Unsigned fields are cast to the signed result with their bits unchanged, so an AppliedValue of
  // 0xFFFFFFFF is reported as -1.
  const struct {
    const char* name;
    int32_t value;
  } kValues[] = {{"EncOn", f.encOn},
                 {"EncLevel", f.encLevel},
                 {"VoiceMagicOn", f.voiceMagicOn},
                 {"VoiceMagicEnable", f.voiceMagicEnable},
                 {"VoiceMagicLevel", f.voiceMagicLevel},
                 {"Virtual7ch1On", f.virtual7ch1On},
                 {"Virtual7ch1BlockEnable", f.virtual7ch1BlockEnable},
                 {"Virtual7ch1Blocks", static_cast<int32_t>(f.virtual7ch1Blocks)},
                 {"EnvironmentEffect", static_cast<int32_t>(f.environmentEffect)},
                 {"AppliedValue", static_cast<int32_t>(f.appliedValue)},
                 {"ApplyCount", static_cast<int32_t>(f.applyCount)},
                 {"EqOn", f.eqOn},
                 {"3DOn", f.d3On},
                 {"ActiveVendorId", f.activeVendorId},
                 {"ActiveProductId", f.activeProductId}};
  for (const auto& v : kValues) {
    if (Same(name, v.name)) {
      *value = v.value;
      return 0;
    }
  }
  // Accepts one digit from 0 to 7 and nothing after it: ExtensionParam3 reads element 3,
  // ExtensionParam12 is refused at its second digit. The tests run left to right, so a shorter
  // name is not read past its end.
  if (std::strncmp(name, "ExtensionParam", 14) == 0 && name[14] >= '0' && name[14] <= '7' && !name[15]) {
    *value = static_cast<int32_t>(f.extensionParams[name[14] - '0']);
    return 0;
  }
  return vdev::kNotPresent;
}

VDEV_EXPORT int VDev_GetFeatureFloat(const char* name, float* value) {
  if (!name || !value) return vdev::kBadArgument;
  Call call;
  vdev::FeatureState f;
  call->GetFeatures(f);
  if (Same(name, "Virtual7ch1Scalar")) {
    *value = f.virtual7ch1Scalar;
    return 0;
  }
  for (const char* prefix : {"Distance", "Angle"}) {
    const size_t n = std::strlen(prefix);
    // For Angle5 the prefix is 5 characters long, so name[5] is the digit and element 5 is
    // returned. Angle8 and Angle10 fall through to kNotPresent.
    if (std::strncmp(name, prefix, n) == 0 && name[n] >= '0' && name[n] <= '7' && !name[n + 1]) {
      *value = prefix[0] == 'D' ? f.virtual7ch1Distance[name[n] - '0'] : f.virtual7ch1Angle[name[n] - '0'];
      return 0;
    }
  }
  return vdev::kNotPresent;
}

VDEV_EXPORT int VDev_GetEncParams(uint8_t* block) {
  if (!block) return vdev::kBadArgument;
  Call call;
  vdev::FeatureState f;
  call->GetFeatures(f);
  // The caller's block must hold kEncParamSize bytes; no length is passed that could be checked.
  std::memcpy(block, f.encParams, vdev::kEncParamSize);
  return 0;
}

// ---------------------------------------------------------------- enumeration

VDEV_EXPORT int VDev_EnumDeviceCount(void) {
  Call call("Enum.ListPresentDevices");
  // -1 keeps an injected failure apart from 0, an empty list. The listing is logged here once; the
  // items are then fetched through unlogged calls.
  return call.Failed() ? -1 : call->PresentDeviceCount();
}

VDEV_EXPORT int VDev_EnumDevice(int index, GUID* setupClass, wchar_t* hardwareIds, int idChars, wchar_t* instanceId,
                                int instanceChars) {
  Call call;
  vdev::PresentDeviceEntry entry;
  // The list may have changed since it was counted, so an index that was good then can give
  // kNotPresent now.
  if (!call->PresentDevice(index, entry)) return vdev::kNotPresent;
  if (setupClass) std::memcpy(setupClass, &entry.setupClass, sizeof(GUID));
  // A list of strings ends with an extra zero, so even an empty one takes two characters; a
  // smaller buffer is left untouched.
  if (hardwareIds && idChars >= 2) {
    int n = 0;  // copy whole strings only, keeping the list's ending
    while (entry.hardwareIds[n]) {
      const int len = static_cast<int>(wcslen(entry.hardwareIds + n)) + 1;
      // len includes the string's own zero, and the extra 1 keeps room for the zero that ends the
      // list. With AB and CDE and room for 7, AB needs 4 and fits, while CDE would need 3 + 4 + 1
      // = 8 and is left out.
      if (n + len + 1 > idChars) break;
      n += len;
    }
    std::memcpy(hardwareIds, entry.hardwareIds, n * sizeof(wchar_t));
    hardwareIds[n] = 0;
    // With no string copied there is no string zero before the list's own, so the second one is
    // written here.
    if (n == 0 && idChars >= 2) hardwareIds[1] = 0;
  }
  if (instanceId && instanceChars > 0) vdev::CopyText(instanceId, instanceChars, entry.instanceId);
  return 0;
}

VDEV_EXPORT int VDev_InterfaceCount(const GUID* interfaceClass) {
  // A missing class is reported as an empty list, not as the -1 of a failed one, and is not
  // logged.
  if (!interfaceClass) return 0;
  vdev::Guid cls;
  std::memcpy(&cls, interfaceClass, sizeof cls);
  // A log argument has 32 bits, so the class is recorded by its first field alone.
  Call call("Enum.ListInterfaces", cls.data1);
  return call.Failed() ? -1 : call->InterfaceCount(cls);
}

VDEV_EXPORT int VDev_InterfacePath(const GUID* interfaceClass, int index, wchar_t* path, int chars) {
  if (!interfaceClass || !path) return vdev::kBadArgument;
  vdev::Guid cls;
  std::memcpy(&cls, interfaceClass, sizeof cls);
  Call call;
  return call->InterfacePath(cls, index, path, chars) ? 0 : vdev::kNotPresent;
}

// ---------------------------------------------------------------- HID

VDEV_EXPORT int VDev_HidInterfaceCount(void) {
  Call call("Hid.List");
  return call.Failed() ? -1 : call->HidInterfaceCount();
}

VDEV_EXPORT int VDev_HidInterfacePath(int index, wchar_t* path, int chars) {
  if (!path || chars <= 0) return vdev::kBadArgument;
  Call call;
  vdev::HidInterfaceEntry entry;
  if (!call->HidInterface(index, entry)) return vdev::kNotPresent;
  vdev::CopyText(path, chars, entry.path);
  return 0;
}

VDEV_EXPORT int VDev_HidOpen(const wchar_t* path, uint32_t* handle) {
  if (!handle) return vdev::kBadArgument;
  *handle = 0;
  uint32_t delayMs = 0;
  {
    // The call is logged and checked for a fault first, under one lock. Without a delay the open
    // happens in the same scope, so no other call comes between the log entry and its effect.
    Call call("Hid.Open");
    if (call.Failed()) return vdev::kInjected;
    delayMs = call->TakeDelay("Hid.Open", GetCurrentThreadId());
    if (delayMs == 0) return call->HidOpen(path, *handle);
  }
  // Held up after being logged, holding nothing, as a slow device would be.
  WaitOut(delayMs);
  // A second, unlogged Call keeps one open from appearing twice in the log. The device may have
  // gone during the wait, and the open is decided by the state found now.
  Call call;
  return call->HidOpen(path, *handle);
}

VDEV_EXPORT int VDev_HidClose(uint32_t handle) {
  Call call("Hid.Close", handle);
  // Failed() is not asked, so a fault armed for this name does not keep the handle from being
  // closed.
  return call->HidClose(handle);
}

VDEV_EXPORT int VDev_HidGetAttributes(uint32_t handle, uint16_t* vid, uint16_t* pid, uint16_t* version) {
  // Collected in locals so that null outputs can be skipped and the caller's variables stay
  // unchanged on failure.
  uint16_t v = 0, p = 0, r = 0;
  Call call("Hid.GetAttributes", handle);
  if (call.Failed()) return vdev::kInjected;
  const int result = call->HidAttributes(handle, v, p, r);
  if (result == 0) {
    if (vid) *vid = v;
    if (pid) *pid = p;
    if (version) *version = r;
  }
  return result;
}

VDEV_EXPORT int VDev_HidGetCaps(uint32_t handle, uint16_t* usage, uint16_t* usagePage, uint16_t* inputLength,
                                uint16_t* outputLength, uint16_t* featureLength) {
  uint16_t u = 0, up = 0, in = 0, out = 0, feature = 0;
  Call call("Hid.GetCaps", handle);
  if (call.Failed()) return vdev::kInjected;
  const int result = call->HidCaps(handle, u, up, in, out, feature);
  if (result == 0) {
    if (usage) *usage = u;
    if (usagePage) *usagePage = up;
    if (inputLength) *inputLength = in;
    if (outputLength) *outputLength = out;
    if (featureLength) *featureLength = feature;
  }
  return result;
}

VDEV_EXPORT int VDev_HidSetOutputReport(uint32_t handle, const uint8_t* report, uint32_t length) {
  uint32_t delayMs = 0;
  {
    // Byte 0 is the report ID, so the four bytes after it are logged. Reading them takes a length
    // of at least 5; a shorter or null report is logged with 0.
    Call call("Hid.SetOutputReport", handle, length, report && length >= 5 ? Pack4(report + 1) : 0);
    if (call.Failed()) return vdev::kInjected;
    delayMs = call->TakeReportDelay(report, length, GetCurrentThreadId());
    if (delayMs == 0) return call->HidSetOutputReport(handle, report, length);
  }
  // Held up after being logged, holding nothing, as a slow device would be.
  WaitOut(delayMs);
  Call call;
  // The report is read from the caller's buffer again after the wait, so that buffer has to stay
  // valid and unchanged for as long as the call is held.
  return call->HidSetOutputReport(handle, report, length);
}

VDEV_EXPORT int VDev_HidGetInputReport(uint32_t handle, uint8_t* report, uint32_t length) {
  Call call("Hid.GetInputReport", handle, length);
  if (call.Failed()) return vdev::kInjected;
  return call->HidGetInputReport(handle, report, length);
}

// ---------------------------------------------------------------- control device

VDEV_EXPORT int VDev_ControlOpen(const wchar_t* path, uint32_t* handle) {
  if (!handle) return vdev::kBadArgument;
  *handle = 0;
  Call call("Control.Open");
  if (call.Failed()) return vdev::kInjected;
  return call->ControlOpen(path, *handle);
}

VDEV_EXPORT int VDev_ControlClose(uint32_t handle) {
  Call call("Control.Close", handle);
  return call->ControlClose(handle);
}

VDEV_EXPORT int VDev_ControlIoControl(uint32_t handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                                      uint32_t outSize, uint32_t* returned) {
  // Starts at 0 and is handed back on every outcome, so an injected failure also reports that no
  // bytes were returned.
  uint32_t count = 0;
  Call call("Control.IoControl", handle, code, inSize, outSize);
  int result = call.Failed() ? vdev::kInjected : call->ControlRequest(handle, code, in, inSize, out, outSize, count);
  if (returned) *returned = count;
  return result;
}

// ---------------------------------------------------------------- notifications

namespace vdev_host {

int RegisteredWindows(HWND* windows, int capacity) {
  Host& host = TheHost();
  // Copies the list under the lock, so the caller can send messages without holding it. This must
  // not be called while the same thread has a Call alive. Windows beyond the capacity are left
  // out.
  std::lock_guard<std::mutex> guard(host.lock);
  int n = 0;
  for (HWND w : host.windows) {
    if (w && n < capacity) windows[n++] = w;
  }
  return n;
}

}  // namespace vdev_host

VDEV_EXPORT int VDev_UnplugAtCall(const char* operation, int n) {
  // Arms the unplug and nothing more. When a later call sets it off, that Call's destructor picks
  // up the changes and queues them.
  Call call;
  call->UnplugAtCall(operation, n);
  return 0;
}

VDEV_EXPORT int VDev_OpenHandleCount(void) {
  Call call;
  return call->OpenHandleCount();
}

VDEV_EXPORT int VDev_GetPendingCommit(char* text, int chars) {
  Call call;
  return call->PendingCommit(text, chars);
}

VDEV_EXPORT int VDev_NotifyRegister(HWND window, uint32_t* token) {
  if (!token) return vdev::kBadArgument;
  *token = 0;
  // Logged before the window is checked, so a registration with a null window still appears in the
  // log.
  Call call("Notify.Register");
  if (call.Failed()) return vdev::kInjected;
  if (!window) return vdev::kBadArgument;
  Host& host = call.host();
  for (int i = 0; i < vdev::kMaxNotifyWindows; ++i) {
    // Takes the first free slot. A window that is registered already is not looked for, so
    // registering it twice uses two slots with separate tokens; a full table ends in kFailed.
    if (host.windows[i]) continue;
    host.windows[i] = window;
    host.tokens[i] = host.nextToken++;
    *token = host.tokens[i];
    return 0;
  }
  return vdev::kFailed;
}

VDEV_EXPORT int VDev_NotifyUnregister(uint32_t token) {
  Call call("Notify.Unregister", token);
  Host& host = call.host();
  for (int i = 0; i < vdev::kMaxNotifyWindows; ++i) {
    // The window is tested as well because free slots hold token 0, and a caller passing 0 would
    // otherwise match one of them.
    if (host.windows[i] && host.tokens[i] == token) {
      host.windows[i] = nullptr;
      host.tokens[i] = 0;
      return 0;
    }
  }
  return vdev::kNotPresent;
}

VDEV_EXPORT int VDev_InjectDeviceChange(int arrival, const GUID* interfaceClass, const wchar_t* path) {
  if (!interfaceClass || !path) return vdev::kBadArgument;
  // Builds a message without asking the model or taking its lock: the device's state does not
  // change, and the path need not belong to a device that exists.
  vdev::DeviceChange change;
  change.arrival = arrival != 0;
  std::memcpy(&change.interfaceClass, interfaceClass, sizeof(GUID));
  vdev::CopyText(change.path, vdev::kTextChars, path);
  Deliver(&change, 1);
  return 0;
}

// ---------------------------------------------------------------- capture endpoint and mixer

VDEV_EXPORT int VDev_CaptureDeviceCount(void) {
  Call call("Endpoint.ListCaptureDevices");
  return call.Failed() ? -1 : call->CaptureDeviceCount();
}

VDEV_EXPORT int VDev_GetCaptureDevice(int index, wchar_t* interfacePath, int pathChars, wchar_t* description,
                                      int descChars) {
  Call call;
  return call->CaptureDevice(index, interfacePath, pathChars, description, descChars) ? 0 : vdev::kNotPresent;
}

VDEV_EXPORT int VDev_EndpointCount(void) {
  Call call("Endpoint.ListEndpoints");
  return call.Failed() ? -1 : call->EndpointCount();
}

VDEV_EXPORT int VDev_GetEndpoint(int index, wchar_t* id, int idChars, wchar_t* friendlyName, int nameChars) {
  Call call;
  return call->Endpoint(index, id, idChars, friendlyName, nameChars) ? 0 : vdev::kNotPresent;
}

VDEV_EXPORT int VDev_EndpointGetVolumeStep(int index, uint32_t* step, uint32_t* stepCount) {
  if (!step || !stepCount) return vdev::kBadArgument;
  Call call("Endpoint.GetVolumeStep", static_cast<uint32_t>(index));
  return call.Failed() ? vdev::kInjected : call->EndpointVolumeStep(index, *step, *stepCount);
}

VDEV_EXPORT int VDev_EndpointSetVolumeScalar(int index, float scalar) {
  uint32_t bits;
  // The log stores integers, so the float's bit pattern is recorded instead of a rounded value:
  // 0.5 shows as 0x3F000000.
  std::memcpy(&bits, &scalar, sizeof bits);
  Call call("Endpoint.SetVolumeScalar", static_cast<uint32_t>(index), bits);
  return call.Failed() ? vdev::kInjected : call->SetEndpointVolumeScalar(index, scalar);
}

VDEV_EXPORT int VDev_EndpointGetMute(int index, int* muted) {
  if (!muted) return vdev::kBadArgument;
  Call call("Endpoint.GetMute", static_cast<uint32_t>(index));
  return call.Failed() ? vdev::kInjected : call->EndpointMute(index, *muted);
}

VDEV_EXPORT int VDev_EndpointSetMute(int index, int muted) {
  Call call("Endpoint.SetMute", static_cast<uint32_t>(index), static_cast<uint32_t>(muted));
  return call.Failed() ? vdev::kInjected : call->SetEndpointMute(index, muted);
}

VDEV_EXPORT int VDev_EndpointGetAutoGain(int index, int* enabled) {
  if (!enabled) return vdev::kBadArgument;
  Call call("Endpoint.GetAutoGain", static_cast<uint32_t>(index));
  return call.Failed() ? vdev::kInjected : call->EndpointAutoGain(index, *enabled);
}

VDEV_EXPORT int VDev_EndpointSetAutoGain(int index, int enabled) {
  Call call("Endpoint.SetAutoGain", static_cast<uint32_t>(index), static_cast<uint32_t>(enabled));
  return call.Failed() ? vdev::kInjected : call->SetEndpointAutoGain(index, enabled);
}

VDEV_EXPORT int VDev_SetAutoGainPresent(int present) {
  Call call;
  call->SetAutoGainPresent(present != 0);
  return 0;
}

VDEV_EXPORT int VDev_MixerCount(void) {
  Call call("Mixer.List");
  return call.Failed() ? -1 : call->MixerCount();
}

VDEV_EXPORT int VDev_GetMixer(int index, wchar_t* productName, int chars) {
  Call call;
  return call->Mixer(index, productName, chars) ? 0 : vdev::kNotPresent;
}

VDEV_EXPORT int VDev_MixerGetSourceCount(int mixer) {
  Call call;
  return call->MixerSourceCount(mixer);
}

VDEV_EXPORT int VDev_MixerGetLine(int mixer, int line, uint32_t* componentType, wchar_t* name, int chars) {
  uint32_t type = 0;
  Call call("Mixer.GetLine", static_cast<uint32_t>(mixer), static_cast<uint32_t>(line));
  if (call.Failed()) return vdev::kInjected;
  const int result = call->MixerLine(mixer, line, type, name, chars);
  // Given back on failure too, as 0 unless the model set it, unlike the outputs of
  // VDev_MixerGetControl.
  if (componentType) *componentType = type;
  return result;
}

VDEV_EXPORT int VDev_MixerGetControl(int mixer, int line, uint32_t controlType, uint32_t* value, int32_t* minimum,
                                     int32_t* maximum) {
  uint32_t v = 0;
  int32_t lo = 0, hi = 0;
  Call call("Mixer.GetControl", static_cast<uint32_t>(mixer), static_cast<uint32_t>(line), controlType);
  if (call.Failed()) return vdev::kInjected;
  const int result = call->MixerGetControl(mixer, line, controlType, v, lo, hi);
  if (result == 0) {
    if (value) *value = v;
    if (minimum) *minimum = lo;
    if (maximum) *maximum = hi;
  }
  return result;
}

VDEV_EXPORT int VDev_MixerSetControl(int mixer, int line, uint32_t controlType, uint32_t value) {
  Call call("Mixer.SetControl", static_cast<uint32_t>(mixer), static_cast<uint32_t>(line), controlType, value);
  return call.Failed() ? vdev::kInjected : call->MixerSetControl(mixer, line, controlType, value);
}

// ---------------------------------------------------------------- the stand-in SDK library

// Every SDK call is built as one VDevSdkCall and performed in one place: on
// the model here, or, where the device stand-in driver runs and the
// virtual-device setting is off, on the driver's model, so that the SDK sees
// the same device as the HID and control-device routes.

namespace {

// The driver's model device, opened once per process when it is to be used;
// closed when the library goes.
class SdkDriver {
 public:
  SdkDriver() {
    wchar_t value[8] = {};
    const DWORD n = GetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", value, 8);
    // On success the function returns the length without the ending zero, so this matches exactly
    // the text 1; an unset variable or 10 does not. Leaving here keeps the handle invalid, which
    // sends the SDK calls to the model in this process.
    if (n == 1 && value[0] == L'1') return;
    // A driver that cannot be opened leaves the invalid handle value, so the model in this process
    // is used then as well.
    handle_ = CreateFileW(KESTIN_MODEL_LINK, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) {
      OutputDebugStringW(L"[VirtualDevice72xx] SDK calls go to the device stand-in driver\n");
    }
  }
  ~SdkDriver() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  SdkDriver(const SdkDriver&) = delete;
  SdkDriver& operator=(const SdkDriver&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

HANDLE SdkDriverHandle() {
  // The choice between driver and local model is made by the first SDK call and kept; changing the
  // environment variable later has no effect in this process.
  static SdkDriver driver;
  return driver.handle();
}

VDevSdkCall SdkCall(VDevSdkOp op, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0,
                    int32_t a5 = 0) {
  // Zeroed as a whole, so fields that an operation does not fill, such as its data, delay and
  // result, start out as 0.
  VDevSdkCall call = {};
  call.op = op;
  const int32_t args[6] = {a0, a1, a2, a3, a4, a5};
  std::memcpy(call.args, args, sizeof args);
  return call;
}

// The caller's data block (length bytes, as far as the call carries; null
// stays null for the model to refuse).
VDevSdkCall& WithData(VDevSdkCall& call, const void* data, int length) {
  call.hasData = data != nullptr;
  // Data beyond the call's capacity is cut off, and a length of 0 or less copies nothing. The
  // callers with a variable length also put it into the arguments uncut, so the model can judge
  // the real length.
  if (data && length > 0) std::memcpy(call.data, data, length < VDEV_SDK_CALL_DATA ? length : VDEV_SDK_CALL_DATA);
  return call;
}

void TakeData(const VDevSdkCall& call, void* data, int length) {
  // Copies no more than the call can carry; further bytes of the caller's buffer keep what they
  // held.
  if (data && length > 0) std::memcpy(data, call.data, length < VDEV_SDK_CALL_DATA ? length : VDEV_SDK_CALL_DATA);
}

// Performs the call with the caller's thread and clock; a hold-up the model
// asks for is waited out here, holding nothing, as a slow device would be.
// The driver out of reach is the device not present.
int Perform(VDevSdkCall& sdk) {
  // Filled in here because the call may be carried out in the driver, which is to log the identity
  // and clock of this caller.
  sdk.threadId = GetCurrentThreadId();
  sdk.timeMs = Now();
  const HANDLE driver = SdkDriverHandle();
  if (driver != INVALID_HANDLE_VALUE) {
    DWORD returned = 0;
    // One structure is both request and answer. An answer of another size counts as a failure, and
    // the delay is cleared so that a half-written one is not waited out.
    if (!DeviceIoControl(driver, KESTIN_MODEL_SDK_IOCTL, &sdk, sizeof sdk, &sdk, sizeof sdk, &returned, nullptr) ||
        returned != sizeof sdk) {
      sdk.result = vdev::kNotPresent;
      sdk.delayMs = 0;
    }
  } else {
    // The braces end this Call, and with it the lock, before WaitOut, which needs the lock itself
    // for a hold.
    Call call;
    vdev::RunSdkCall(*call, sdk);
  }
  // The wait follows the model's work, whereas the HID routes wait first and act afterwards. A
  // hold asked for by the driver is also kept in this process's Host, so VDev_ReleaseHeld frees it
  // here.
  WaitOut(sdk.delayMs);
  return sdk.result;
}

// Lets a temporary be passed directly. Inside, sdk is a named variable and so binds to the other
// overload; the function does not call itself.
int Perform(VDevSdkCall&& sdk) { return Perform(sdk); }

// A call that returns one integer into *out (left alone on failure).
template <typename T>
int PerformGet(VDevSdkCall&& sdk, T* out) {
  // Refused before the call is performed, so a null output leaves no trace in the model.
  if (!out) return vdev::kBadArgument;
  const int result = Perform(sdk);
  if (result == 0) *out = static_cast<T>(sdk.value);
  return result;
}

}  // namespace

VDEV_EXPORT int VDev_SdkEnterEx(const char* entryPoint, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3,
                                uint32_t timeout, uint32_t reportId) {
  // The casts carry the 32 bits over unchanged: 0xFFFFFFFF travels as -1.
  auto I = [](uint32_t v) { return static_cast<int32_t>(v); };
  VDevSdkCall sdk = SdkCall(kSdkCallEnter, I(a0), I(a1), I(a2), I(a3), I(timeout), I(reportId));
  vdev::CopyText(sdk.entryPoint, VDEV_SDK_CALL_NAME, entryPoint ? entryPoint : "");
  return Perform(sdk);
}

VDEV_EXPORT int VDev_SdkEnter(const char* entryPoint, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  return VDev_SdkEnterEx(entryPoint, a0, a1, a2, a3, 0, 0);
}

VDEV_EXPORT int VDev_SdkSetActiveDevice(uint16_t vid, uint16_t pid) {
  return Perform(SdkCall(kSdkCallSetActiveDevice, vid, pid));
}

VDEV_EXPORT int VDev_SdkAudioCommand(uint8_t* packet, int length) {
  VDevSdkCall sdk = SdkCall(kSdkCallAudioCommand, length);
  // The length travels as an argument next to the data, so the model sees the caller's real value
  // even when fewer bytes were copied.
  const int result = Perform(WithData(sdk, packet, length));
  if (result == 0) TakeData(sdk, packet, length);  // answered in place
  return result;
}

VDEV_EXPORT int VDev_SdkSetEncParameters(const uint8_t* block) {
  VDevSdkCall sdk = SdkCall(kSdkCallSetEncParameters);
  // The size is fixed, so the block must hold that many bytes. A null block is passed on as having
  // no data.
  return Perform(WithData(sdk, block, vdev::kEncParamSize));
}

VDEV_EXPORT int VDev_SdkSetVirtual7ch1OnOff(int enable) { return Perform(SdkCall(kSdkCallSetVirtual7ch1OnOff, enable)); }

VDEV_EXPORT int VDev_SdkSetVirtual7ch1(const uint8_t* block) {
  VDevSdkCall sdk = SdkCall(kSdkCallSetVirtual7ch1);
  return Perform(WithData(sdk, block, vdev::kVirtual7ch1BlockSize));
}

VDEV_EXPORT int VDev_SdkSetVirtual7ch1Scalar(float scalar) {
  int32_t bits;
  // Arguments are integers, so the float crosses as its bit pattern; a numeric cast would turn 0.5
  // into 0.
  std::memcpy(&bits, &scalar, sizeof bits);
  return Perform(SdkCall(kSdkCallSetVirtual7ch1Scalar, bits));
}

VDEV_EXPORT int VDev_SdkSetFunctionBit(uint8_t mask, int on) { return Perform(SdkCall(kSdkCallSetFunctionBit, mask, on)); }

VDEV_EXPORT int VDev_SdkGetFunctionBit(uint8_t mask, int* on) {
  return PerformGet(SdkCall(kSdkCallGetFunctionBit, mask), on);
}

VDEV_EXPORT int VDev_SdkReadRegister(uint16_t reg, uint8_t* value) {
  return PerformGet(SdkCall(kSdkCallReadRegister, reg), value);
}

VDEV_EXPORT int VDev_SdkWriteRegister(uint16_t reg, uint8_t value) {
  return Perform(SdkCall(kSdkCallWriteRegister, reg, value));
}

VDEV_EXPORT int VDev_SdkOutputReport(const uint8_t* data, int length) {
  VDevSdkCall sdk = SdkCall(kSdkCallOutputReport, length);
  return Perform(WithData(sdk, data, length));
}

VDEV_EXPORT int VDev_SdkWriteI2C(uint8_t slave, uint8_t reg, const uint8_t* data, int count) {
  VDevSdkCall sdk = SdkCall(kSdkCallWriteI2C, slave, reg, count);
  return Perform(WithData(sdk, data, count));
}

VDEV_EXPORT int VDev_SdkReadI2C(uint8_t slave, uint8_t reg, uint8_t* data, int count) {
  VDevSdkCall sdk = SdkCall(kSdkCallReadI2C, slave, reg, count);
  // Tells the model whether there is a buffer to answer into; there are no bytes to send with a
  // read.
  sdk.hasData = data != nullptr;
  const int result = Perform(sdk);
  if (result == 0) TakeData(sdk, data, count);
  return result;
}

VDEV_EXPORT int VDev_SdkSetGpioModes(const uint8_t* modes, int count) {
  VDevSdkCall sdk = SdkCall(kSdkCallSetGpioModes, count);
  return Perform(WithData(sdk, modes, count));
}

VDEV_EXPORT int VDev_SdkSetGpioMode(uint8_t pin, uint8_t mode) { return Perform(SdkCall(kSdkCallSetGpioMode, pin, mode)); }

VDEV_EXPORT int VDev_SdkSetGpio(uint8_t pin, uint8_t level) { return Perform(SdkCall(kSdkCallSetGpio, pin, level)); }

VDEV_EXPORT int VDev_SdkGetGpio(uint8_t pin, uint8_t* level) { return PerformGet(SdkCall(kSdkCallGetGpio, pin), level); }

VDEV_EXPORT int VDev_SdkLedMode(int slave, uint8_t effect, uint8_t speed) {
  return Perform(SdkCall(kSdkCallLedMode, slave, effect, speed));
}

VDEV_EXPORT int VDev_SdkLedSingleColour(int slave, uint8_t effect, uint8_t red, uint8_t green, uint8_t blue) {
  return Perform(SdkCall(kSdkCallLedSingleColour, slave, effect, red, green, blue));
}

VDEV_EXPORT int VDev_SdkLedPaletteColour(int slave, uint8_t number, uint8_t red, uint8_t green, uint8_t blue) {
  return Perform(SdkCall(kSdkCallLedPaletteColour, slave, number, red, green, blue));
}

VDEV_EXPORT int VDev_SdkLedStep(int slave, uint8_t step) { return Perform(SdkCall(kSdkCallLedStep, slave, step)); }

VDEV_EXPORT int VDev_SdkLedBrightness(int slave, uint8_t brightness) {
  return Perform(SdkCall(kSdkCallLedBrightness, slave, brightness));
}

// Button reports of a scan on the driver's model: a thread of this library
// takes them from the driver and hands each to the scan's callback, as the
// button-report thread does for the model here. It polls while the scan is
// on and ends when the scan is stopped.
namespace {

struct DriverButtons {
  std::mutex lock;
  bool scanning = false;  // as last asked by this process
  bool polling = false;   // the thread is running
};

DriverButtons& TheDriverButtons() {
  static DriverButtons* buttons = new DriverButtons;  // used by a thread that may outlive static destruction
  return *buttons;
}

void PollDriverButtons() {
  DriverButtons& buttons = TheDriverButtons();
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(buttons.lock);
      // The flag is tested and polling cleared under one lock. A scan restarted at this moment
      // either is seen by this thread or finds polling false and starts a new one, so no scan is
      // left without a thread.
      if (!buttons.scanning) {
        buttons.polling = false;
        return;
      }
    }
    VDevSdkCall take = SdkCall(kSdkCallTakeButtonReport);
    // Covers an empty queue as well as an unreachable driver; both are tried again after 10 ms
    // until the scan is stopped.
    if (Perform(take) != vdev::kOk) {
      Sleep(10);
      continue;
    }
    // The answer reuses the argument fields: the callback's address comes back in halves in 0 and
    // 3, with the vendor and product ids in 1 and 2.
    const auto callback =
        reinterpret_cast<VDevButtonCallback>(static_cast<uintptr_t>(vdev::JoinAddress(take.args[0], take.args[3])));
    // Called without the lock, so the callback may start or stop a scan itself. A report taken
    // just before a stop is still delivered, so the callback has to stay valid for a short time
    // after it.
    if (callback) callback(static_cast<uint16_t>(take.args[1]), static_cast<uint16_t>(take.args[2]), take.data, 0, 0);
  }
}

// Follows a scan started or stopped on the driver's model.
void FollowDriverScan(bool scanning) {
  DriverButtons& buttons = TheDriverButtons();
  std::lock_guard<std::mutex> guard(buttons.lock);
  // Set before the test for a running thread, because that thread reads it on its next pass. A
  // quick stop and start can therefore carry on with the same thread.
  buttons.scanning = scanning;
  if (!scanning || buttons.polling) return;
  // On the driver route TheHost() may not have run yet, so the pin it would make cannot be relied
  // on.
  PinThisLibrary();  // the thread runs code of this library
  try {
    std::thread(PollDriverButtons).detach();
    // Set after the thread has started, but still under the lock. The new thread needs that lock
    // before it can clear the flag, so the two writes cannot happen in the wrong order.
    buttons.polling = true;
  } catch (...) {
    OutputDebugStringW(L"[VirtualDevice72xx] the button-report thread does not start\n");
  }
}

}  // namespace

VDEV_EXPORT int VDev_SdkScanButtons(uint16_t vid, uint16_t pid, VDevButtonCallback callback, int start) {
  int32_t low = 0, high = 0;
  // A pointer may be wider than one 32-bit argument, so it is split in two. In this request the
  // halves are arguments 2 and 4, with start between them.
  vdev::SplitAddress(reinterpret_cast<uintptr_t>(callback), low, high);
  const int result = Perform(SdkCall(kSdkCallScanButtons, vid, pid, low, start, high));
  if (result != 0) return result;
  // A start without a callback counts as no scan: it starts no local thread, and on the driver
  // route it ends the polling.
  const bool scanning = start && callback;
  if (SdkDriverHandle() != INVALID_HANDLE_VALUE) {
    FollowDriverScan(scanning);
  } else if (scanning) {
    Call call;
    // The local thread is woken when a scan starts, so reports queued earlier are looked at right
    // away. A stop needs no signal, since the thread then sleeps on an empty queue.
    WakeButtonThread(call.host());
  }
  return result;
}

// ---- Sound around the device ----

VDEV_EXPORT int VDev_CaptureRead(uint8_t* samples, uint32_t count) {
  if (!samples) return vdev::kBadArgument;
  Call call("Wave.CaptureRead", count);
  // An injected failure is reported before the device's presence is checked, so a test sees its
  // fault even with no capture device.
  if (call.Failed()) return vdev::kInjected;
  if (!call->sound.CapturePresent()) return vdev::kNotPresent;
  call->sound.FillCapture8(samples, count);
  return 0;
}

VDEV_EXPORT int VDev_SetCaptureDevice(int present, uint8_t meanDeviation) {
  Call call;
  call->sound.SetCapture(present != 0, meanDeviation);
  return 0;
}

VDEV_EXPORT int VDev_CapturePresent(int* present) {
  if (!present) return vdev::kBadArgument;
  Call call;
  *present = call->sound.CapturePresent() ? 1 : 0;
  return 0;
}

VDEV_EXPORT int VDev_PlaybackWrite(uint32_t bytes) {
  Call call("Wave.PlaybackWrite", bytes);
  if (call.Failed()) return vdev::kInjected;
  // The call carries the size alone and no samples, so playback is modelled as a number of bytes.
  call->sound.AddPlayback(bytes);
  return 0;
}

VDEV_EXPORT int VDev_PlaybackBytes(uint32_t* bytes) {
  if (!bytes) return vdev::kBadArgument;
  Call call;
  *bytes = call->sound.PlaybackBytes();
  return 0;
}

VDEV_EXPORT int VDev_PropertyEndpointCount(void) {
  Call call;
  return call->sound.EndpointCount();
}

VDEV_EXPORT int VDev_PropertyEndpointKey(int index, wchar_t* key, int chars) {
  Call call;
  return call->sound.EndpointKey(index, key, chars) ? 0 : vdev::kNotPresent;
}

VDEV_EXPORT int VDev_PropertyRead(int index, const wchar_t* name, uint32_t* type, uint8_t* data, uint32_t* size) {
  if (!name || !type || !size) return vdev::kBadArgument;
  Call call("Property.Read", static_cast<uint32_t>(index));
  if (call.Failed()) return vdev::kInjected;
  // size is passed by reference and so serves both ways. data may be null here and is handed on as
  // it is.
  return call->sound.ReadValue(index, name, *type, data, *size);
}

VDEV_EXPORT int VDev_PropertyWrite(int index, const wchar_t* name, uint32_t type, const uint8_t* data, uint32_t size) {
  // Index, type and size are logged; the value's name is not, as the log arguments are numbers.
  Call call("Property.Write", static_cast<uint32_t>(index), type, size);
  if (call.Failed()) return vdev::kInjected;
  return call->sound.WriteValue(index, name, type, data, size);
}

VDEV_EXPORT int VDev_PropertyDelete(int index, const wchar_t* name) {
  Call call;
  return call->sound.DeleteValue(index, name);
}

VDEV_EXPORT int VDev_ServiceOpen(const wchar_t* name) {
  Call call("Service.Open");
  if (call.Failed()) return vdev::kInjected;
  // One service is known, and its name is compared without regard to case. No handle is given out,
  // so the calls below act on that same service.
  return call->sound.Service().present && vdev::EqualNoCase(name, L"audiosrv") ? 0 : vdev::kNotPresent;
}

VDEV_EXPORT int VDev_ServiceQuery(uint32_t* state, uint32_t* waitHint) {
  if (!state || !waitHint) return vdev::kBadArgument;
  Call call("Service.Query");
  if (call.Failed()) return vdev::kInjected;
  return call->sound.QueryAudioService(*state, *waitHint);
}

VDEV_EXPORT int VDev_ServiceStop(void) {
  Call call("Service.Stop");
  if (call.Failed()) return vdev::kInjected;
  return call->sound.StopAudioService();
}

VDEV_EXPORT int VDev_ServiceStart(void) {
  Call call("Service.Start");
  if (call.Failed()) return vdev::kInjected;
  return call->sound.StartAudioService();
}

VDEV_EXPORT int VDev_SetAudioService(int present, uint32_t state, int refuseStop, uint32_t stopQueries,
                                     uint32_t waitHint, int startFails) {
  Call call;
  // A reference into the model, valid to use while this Call holds the lock. The fields set below
  // replace the whole setup, but the counts of stops, starts and queries carry on.
  vdev::AudioServiceState& service = call->sound.Service();
  service.present = present != 0;
  service.state = state;
  service.refuseStop = refuseStop != 0;
  service.stopQueries = stopQueries;
  // The countdown starts full, at the same number as the setting it is taken from.
  service.pendingLeft = stopQueries;
  service.waitHint = waitHint;
  service.startFails = startFails != 0;
  return 0;
}

VDEV_EXPORT int VDev_GetAudioServiceCounts(uint32_t* stops, uint32_t* starts, uint32_t* queries) {
  // All three outputs are required here, unlike VDev_GetHeld, which skips a null one.
  if (!stops || !starts || !queries) return vdev::kBadArgument;
  Call call;
  const vdev::AudioServiceState& service = call->sound.Service();
  *stops = service.stops;
  *starts = service.starts;
  *queries = service.queries;
  return 0;
}
