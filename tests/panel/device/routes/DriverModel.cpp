/*
 * Lets tests inspect and steer the device model behind a driver's link. The constructor opens the
 * link and waits for the bus to come up; after that the methods send one fixed-size command and
 * read one fixed-size answer through Command. CallsOf and ClearCallLog first wait in Settle,
 * because closes reach the log late, while Count reads the log as it stands. RunRootDevice stands
 * apart and needs no model: it runs a program and hands back its exit code.
 */
#include "tests/panel/device/routes/DriverModel.h"

#include <cstring>

#include "panel/device/HidRegisters.h"
#include "standins/kestin-device/KestinBusCommand.h"
#include "standins/kestin-device/KestinDeviceHook.h"

namespace drivertest {
namespace {

// At a Wine start the bus starts the devices it keeps on the plug-and-play
// manager's thread, and the HID class driver's own device, which carries the
// HID interface, a moment after: waits (until the time is up) for the bus to
// have started its children and, where a HID face is plugged, for the
// device's HID interface to be listed.
void AwaitBusDevices(DWORD start, DWORD timeoutMs) {
  HANDLE bus = INVALID_HANDLE_VALUE;
  for (;;) {
    bus = CreateFileW(KESTIN_BUS_LINK, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    // The time is checked after the attempt, so even a timeout of 0 tries once. The unsigned
    // difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32 ms.
    if (bus != INVALID_HANDLE_VALUE || GetTickCount() - start >= timeoutMs) break;
    Sleep(50);
  }
  // Giving up is silent here and below: the model's own handle stays open, and the caller is not
  // told that the bus was not ready.
  if (bus == INVALID_HANDLE_VALUE) return;
  for (;;) {
    KestinBusCommand query{kBusQuery, 0};
    KestinBusState state{};
    DWORD returned = 0;
    // A failed query or an answer of another size ends the wait at once; only a valid answer that
    // is not yet settled is asked for again.
    if (!DeviceIoControl(bus, KESTIN_BUS_IOCTL, &query, sizeof query, &state, sizeof state, &returned, nullptr) ||
        returned != sizeof state) {
      break;
    }
    bool hidPlugged = false;
    for (uint32_t faces : state.faces) hidPlugged |= (faces & KESTIN_BUS_HID) != 0;
    if (state.settled && !hidPlugged) break;
    if (state.settled) {
      // The handle serves only as proof that the interface is listed, so it is closed straight
      // away, null included.
      device::HidHandle hid = FindHidDevice(0x1D6F, 0x72A4);
      CloseHidDevice(hid);
      if (hid != nullptr) break;
    }
    if (GetTickCount() - start >= timeoutMs) break;
    Sleep(50);
  }
  CloseHandle(bus);
}

}  // namespace

// Does not throw when the link never opens: handle_ then stays INVALID_HANDLE_VALUE.
DriverModel::DriverModel(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    handle_ = CreateFileW(KESTIN_MODEL_LINK, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE || GetTickCount() - start >= timeoutMs) break;
    Sleep(50);
  }
  // Passing on the same start makes both waits share one time limit: with 5000 ms, a link that
  // opens after 2000 leaves the bus about 3000.
  if (handle_ != INVALID_HANDLE_VALUE) AwaitBusDevices(start, timeoutMs);
}

DriverModel::~DriverModel() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

// Returns 0 on success and 1 on failure, where values is left untouched. On success the whole
// answer array is copied, so values must have room for all of it, whatever the operation uses; the
// callers pass 12 words.
int DriverModel::Command(uint32_t op, int32_t count, const char* name, uint32_t* values, int32_t length) {
  KestinModelCommand command = {};
  command.op = op;
  command.count = count;
  command.length = length;
  // Copies at most one byte less than the field into a zeroed struct, so a name that is too long
  // is cut but still terminated.
  if (name != nullptr) strncpy(command.name, name, sizeof command.name - 1);
  KestinModelAnswer answer = {};
  DWORD returned = 0;
  if (!DeviceIoControl(handle_, KESTIN_MODEL_IOCTL, &command, sizeof command, &answer, sizeof answer, &returned,
                       nullptr) ||
      returned != sizeof answer) {
    return 1;
  }
  if (values != nullptr) std::memcpy(values, answer.values, sizeof answer.values);
  return 0;
}

int DriverModel::Reset() { return Command(kModelReset, 0, nullptr); }
// A failed command also gives 0, so 0 alone does not prove that there was no call.
uint32_t DriverModel::Count(const char* operation) {
  uint32_t values[12] = {};
  return Command(kModelCallCount, 0, operation, values) == 0 ? values[0] : 0;
}

// Wine hands a handle's close request to the driver after CloseHandle has
// returned: wait until every open the log holds has its close.
void DriverModel::Settle() {
  // The wait gives up without an error after 60000 ms. If both counts fail, 0 < 0 ends it at once.
  const DWORD start = GetTickCount();
  while (Count("Control.Close") < Count("Control.Open") && GetTickCount() - start < 60000) Sleep(1);
}

int DriverModel::ClearCallLog() {
  // Without this wait a late close would land in the emptied log without its open.
  Settle();
  return Command(kModelClearCallLog, 0, nullptr);
}
int DriverModel::FailNext(const char* operation, int count) { return Command(kModelFailNext, count, operation); }
int DriverModel::ControlAnswersNoData(int count) { return Command(kModelControlNoData, count, nullptr); }
int DriverModel::SetDriverInstalled(bool installed) { return Command(kModelDriverInstalled, installed, nullptr); }
int DriverModel::Unplug() { return Command(kModelPlugged, 0, nullptr); }
int DriverModel::Plug() { return Command(kModelPlugged, 1, nullptr); }
int DriverModel::AnswerInputReportsShort(int count, int length) {
  return Command(kModelShortInput, count, nullptr, nullptr, length);
}

// The pin travels in the command's count and the level in its length.
int DriverModel::SetGpioInput(uint8_t pin, uint8_t level) {
  return Command(kModelGpioInput, pin, nullptr, nullptr, level);
}

// On failure mode and latch are set to 0, which can look like a real state: check the result
// first.
int DriverModel::Pin(uint8_t pin, uint8_t& mode, uint8_t& latch) {
  uint32_t values[12] = {};
  const int result = Command(kModelGpioPin, pin, nullptr, values);
  mode = static_cast<uint8_t>(values[0]);
  latch = static_cast<uint8_t>(values[1]);
  return result;
}

std::string DriverModel::PendingCommit() {
  uint32_t values[12] = {};
  if (Command(kModelPendingCommit, 0, nullptr, values) != 0) return "?";
  // Word 0 is a flag and the other 11 words are text. Those 44 bytes go into a zeroed buffer of
  // 48, so the text is terminated even when it fills them all. A set flag without text gives "?",
  // as a failed command does.
  char text[sizeof values] = {};
  std::memcpy(text, values + 1, sizeof values - sizeof values[0]);
  if (values[0] != 0 && text[0] == 0) return "?";
  return text;
}

int32_t DriverModel::Virtual7ch1On() {
  uint32_t values[12] = {};
  return Command(kModelSoundFeatures, 0, nullptr, values) == 0 ? static_cast<int32_t>(values[0]) : -1;
}

float DriverModel::Virtual7ch1Scalar() {
  uint32_t values[12] = {};
  float scalar = -1;
  // The word holds the bits of a float, so they are copied and not converted: 0x3F800000 becomes
  // 1.0, where a cast would give 1065353216.
  if (Command(kModelSoundFeatures, 0, nullptr, values) == 0) std::memcpy(&scalar, &values[1], sizeof scalar);
  return scalar;
}

std::vector<controlcases::Call> DriverModel::CallsOf(const std::string& operation) {
  std::vector<controlcases::Call> calls;
  uint32_t values[12] = {};
  Settle();
  const uint32_t count = Count(operation.c_str());
  for (uint32_t i = 0; i < count; ++i) {
    // Word 0 must be 1 for a valid entry, and the arguments follow it. At the first entry that
    // cannot be read the loop stops, and the calls gathered so far are returned.
    if (Command(kModelCallArgs, static_cast<int32_t>(i), operation.c_str(), values) != 0 || values[0] != 1) break;
    controlcases::Call call;
    std::memcpy(call.args, values + 1, sizeof call.args);
    calls.push_back(call);
  }
  return calls;
}

int32_t DriverModel::Feature(const char* name) {
  uint32_t values[12] = {};
  if (Command(kModelFeatures, 0, nullptr, values) != 0) return -1;
  const std::string feature = name;
  if (feature == "EnvironmentEffect") return static_cast<int32_t>(values[0]);
  if (feature == "AppliedValue") return static_cast<int32_t>(values[1]);
  if (feature == "ApplyCount") return static_cast<int32_t>(values[2]);
  const std::string param = "ExtensionParam";
  // Takes the name plus exactly one digit from 0 to 7: "ExtensionParam3" has 14 + 1 characters and
  // reads values[6]. Other names give -1, as a failed command does.
  if (feature.size() == param.size() + 1 && feature.compare(0, param.size(), param) == 0) {
    const int index = feature.back() - '0';
    if (index >= 0 && index < 8) return static_cast<int32_t>(values[3 + index]);
  }
  return -1;
}

int RunRootDevice(const std::wstring& arguments) {
  std::wstring command = L"\"" CALDER_DRIVERS_DIR L"\\RootDevice.exe\" " + arguments;
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return -1;
  }
  // RootDevice.exe gives Wine a minute of its own for what it waits for: wait
  // well past that, and end a command that still has not come back.
  DWORD code = static_cast<DWORD>(-1);
  // code stays -1 unless the process ends in time, so a timeout returns the same -1 as a failed
  // start.
  if (WaitForSingleObject(process.hProcess, 300000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace drivertest
