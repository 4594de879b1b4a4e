// The device model hosted in the stand-in driver. The model lives in static
// storage (no allocation, no start-up code: it is constructed in place when
// the driver starts).
#include "standins/kestin-device/DeviceModelHost.h"

#include <cstring>
#include <new>

#include "standins/virtualdevice/VirtualDeviceModel.h"

namespace {

alignas(vdev::VirtualDevice) unsigned char g_storage[sizeof(vdev::VirtualDevice)];
vdev::VirtualDevice* g_model = nullptr;
bool g_driverInstalled = true;  // as last told to the model
uint32_t g_hid = 0;             // the model's handle on its own HID interface
int32_t g_shortInputs = 0;      // input reports still to be answered short
uint32_t g_shortLength = 0;     // with this many data bytes
constexpr uint32_t kReportData = vdev::kHidReportLength - 1;

const wchar_t kOwnPath[] = L"\\\\.\\Class#KestinLink&1D6F&72A4";

// The calls of one operation still in the log: their count, and the
// arguments of call number wanted (0 = the oldest) in args when there is one.
uint32_t CallsOf(const char* name, int32_t wanted, uint32_t* args) {
  uint32_t count = 0;
  vdev::CallLogEntry entry;
  for (uint32_t i = g_model->FirstKeptCall(); i < g_model->CallCount(); ++i) {
    if (!g_model->Call(i, entry) || std::strcmp(entry.operation, name) != 0) continue;
    if (args != nullptr && static_cast<int32_t>(count) == wanted) {
      args[0] = 1;
      std::memcpy(args + 1, entry.args, sizeof entry.args);
    }
    ++count;
  }
  return count;
}

// The model's handle on its own HID interface, opened again when a reset,
// an unplug or an identity change ended the last one. A handle of 0 (the
// device not there) fails every report with the model's not-present result.
uint32_t HidHandle() {
  uint16_t vendorId = 0, productId = 0, version = 0;
  if (g_hid != 0 && g_model->HidAttributes(g_hid, vendorId, productId, version) == vdev::kOk) return g_hid;
  if (g_hid != 0) g_model->HidClose(g_hid);
  g_hid = 0;
  const int count = g_model->HidInterfaceCount();
  for (int i = 0; i < count; ++i) {
    vdev::HidInterfaceEntry entry;
    if (g_model->HidInterface(i, entry) && entry.isDevice) {
      g_model->HidOpen(entry.path, g_hid);
      break;
    }
  }
  return g_hid;
}

int HidOutput(const uint8_t* data, uint32_t length) {
  if (length != kReportData) return vdev::kBadArgument;
  uint8_t report[vdev::kHidReportLength] = {};
  std::memcpy(report + 1, data, kReportData);
  const uint32_t hid = HidHandle();
  // Logged as the virtual device logs it: the report's first four data bytes,
  // little-endian, as the third argument.
  const uint32_t head = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
  if (g_model->Enter("Hid.SetOutputReport", hid, length + 1, head, 0, 0, 0)) return vdev::kInjected;
  return g_model->HidSetOutputReport(hid, report, sizeof report);
}

// An input report; an armed short answer hands back only its first bytes.
int HidInput(uint8_t* data, uint32_t& length) {
  if (length != kReportData) return vdev::kBadArgument;
  uint8_t report[vdev::kHidReportLength] = {};
  const uint32_t hid = HidHandle();
  if (g_model->Enter("Hid.GetInputReport", hid, length + 1, 0, 0, 0, 0)) return vdev::kInjected;
  const int result = g_model->HidGetInputReport(hid, report, sizeof report);
  if (result != vdev::kOk) return result;
  if (g_shortInputs > 0) {
    --g_shortInputs;
    length = g_shortLength;
  }
  std::memcpy(data, report + 1, length);
  return vdev::kOk;
}

void SetPlugged(bool plugged) {
  vdev::DeviceChange changes[2];
  if (plugged) {
    g_model->Plug(true, changes);
  } else {
    g_model->Unplug(changes);
  }
}

}  // namespace

extern "C" {

void DeviceModelStart(void) { g_model = new (g_storage) vdev::VirtualDevice(); }

void DeviceModelStop(void) {
  if (g_model != nullptr) g_model->~VirtualDevice();
  g_model = nullptr;
}

int DeviceModelControlOpen(uint32_t* token) {
  *token = 0;
  if (g_model->Enter("Control.Open", 0, 0, 0, 0, 0, 0)) return vdev::kInjected;
  return g_model->ControlOpen(kOwnPath, *token);
}

void DeviceModelControlClose(uint32_t token) {
  g_model->Enter("Control.Close", token, 0, 0, 0, 0, 0);
  g_model->ControlClose(token);
}

int DeviceModelControlRequest(uint32_t token, uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize,
                              uint32_t* returned) {
  *returned = 0;
  if (g_model->Enter("Control.IoControl", token, code, inSize, outSize, 0, 0)) return vdev::kInjected;
  return g_model->ControlRequest(token, code, inSize ? buffer : nullptr, inSize, outSize ? buffer : nullptr,
                                 outSize, *returned);
}

void DeviceModelHidRequest(KestinHidRequest* request) {
  uint32_t length = request->length;
  request->length = 0;
  switch (request->op) {
    case kHidOutputReport:
      request->result = HidOutput(request->data, length);
      if (request->result == vdev::kOk) request->length = length;
      return;
    case kHidInputReport:
      request->result = HidInput(request->data, length);
      if (request->result == vdev::kOk) request->length = length;
      return;
    case kHidPlugged:
      SetPlugged(length != 0);
      request->result = vdev::kOk;
      return;
    default:
      request->result = vdev::kBadArgument;
      return;
  }
}

int DeviceModelControlPresent(void) { return g_model->Plugged() && g_driverInstalled; }

int DeviceModelCommand(const KestinModelCommand* command, KestinModelAnswer* answer) {
  std::memset(answer, 0, sizeof *answer);
  switch (command->op) {
    case kModelReset:
      g_model->Reset();
      g_driverInstalled = true;
      g_shortInputs = 0;
      return 0;
    case kModelClearCallLog:
      g_model->ClearCallLog();
      return 0;
    case kModelFailNext:
      g_model->FailNext(command->name, command->count);
      return 0;
    case kModelControlNoData:
      g_model->ControlAnswersNoData(command->count);
      return 0;
    case kModelCallCount:
      answer->values[0] = CallsOf(command->name, -1, nullptr);
      return 0;
    case kModelCallArgs:
      CallsOf(command->name, command->count, answer->values);
      return 0;
    case kModelFeatures: {
      vdev::FeatureState state;
      g_model->GetFeatures(state);
      answer->values[0] = state.environmentEffect;
      answer->values[1] = state.appliedValue;
      answer->values[2] = state.applyCount;
      for (int i = 0; i < 8; ++i) answer->values[3 + i] = state.extensionParams[i];
      return 0;
    }
    case kModelDriverInstalled:
      g_driverInstalled = command->count != 0;
      g_model->SetDriverInstalled(g_driverInstalled);
      return 0;
    case kModelPlugged:
      SetPlugged(command->count != 0);
      return 0;
    case kModelGpioInput:
      return g_model->SetGpioInput(static_cast<uint8_t>(command->count), static_cast<uint8_t>(command->length));
    case kModelGpioPin: {
      uint8_t mode = 0, latch = 0, input = 0;
      const int result = g_model->PeekGpio(static_cast<uint8_t>(command->count), mode, latch, input);
      answer->values[0] = mode;
      answer->values[1] = latch;
      answer->values[2] = input;
      return result;
    }
    case kModelPendingCommit: {
      char* text = reinterpret_cast<char*>(answer->values + 1);
      answer->values[0] = static_cast<uint32_t>(g_model->PendingCommit(text, sizeof answer->values - sizeof(uint32_t)));
      return 0;
    }
    case kModelSoundFeatures: {
      vdev::FeatureState state;
      g_model->GetFeatures(state);
      answer->values[0] = static_cast<uint32_t>(state.virtual7ch1On);
      std::memcpy(&answer->values[1], &state.virtual7ch1Scalar, sizeof(uint32_t));
      return 0;
    }
    case kModelShortInput:
      if (command->length < 0 || command->length >= static_cast<int32_t>(kReportData)) return vdev::kBadArgument;
      g_shortInputs = command->count;
      g_shortLength = static_cast<uint32_t>(command->length);
      return 0;
    default:
      return vdev::kBadArgument;
  }
}

}  // extern "C"

vdev::VirtualDevice& HostedDeviceModel() { return *g_model; }
