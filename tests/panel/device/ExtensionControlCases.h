#pragma once
// The filter-driver control-request cases, run against whatever answers the
// control device: the virtual device's seam, or a driver hosting the same
// device model behind Calder's Win32 routes. Each side supplies its handle on
// the model behind the control device.
#include <cstdint>
#include <string>
#include <vector>

namespace controlcases {

struct Call {
  uint32_t args[4];  // handle, code, input size, output size for "Control.IoControl"
};

class ControlModel {
 public:
  virtual ~ControlModel() = default;
  virtual int Reset() = 0;
  virtual int ClearCallLog() = 0;
  // Calls of "Control.Open", "Control.Close" or "Control.IoControl" since the
  // log was cleared, oldest first.
  virtual std::vector<Call> CallsOf(const std::string& operation) = 0;
  // "EnvironmentEffect", "AppliedValue", "ApplyCount", "ExtensionParam0" to 7.
  virtual int32_t Feature(const char* name) = 0;
  virtual int FailNext(const char* operation, int count) = 0;
  virtual int ControlAnswersNoData(int count) = 0;
  virtual int SetDriverInstalled(bool installed) = 0;
  virtual int Unplug() = 0;
};

// Before any name is kept, every request is 1 and nothing reaches the driver.
// Returns false (checking nothing) when a name was kept already.
bool ExpectNothingSentBeforeAName(ControlModel& model);

// Naming the device whose control device is present (product ID presentPid
// of vendor 1D6F) keeps the name after a test open closed at once; another
// product's name is kept all the same, does not open, and later requests
// fail to open it. Ends with the present device's name kept.
void ExpectNameIsKeptWhetherOrNotItOpens(ControlModel& model, uint16_t presentPid);

// Each request opens the control device, sends its code and sizes, closes;
// the driver acts on it and answers.
void ExpectEachRequestSendsItsCodeAndSizes(ControlModel& model);

// Refused requests give 2, empty answers 3 (or a query value of 0), a driver
// or device that is gone gives 1; values stay as they were.
void ExpectResultsOfRefusedAndEmptyRequests(ControlModel& model);

}  // namespace controlcases
