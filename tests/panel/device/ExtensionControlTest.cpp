// Filter-driver control requests against the virtual device's control device:
// the name kept, what each request sends, and the results 0 to 3.
#include "panel/device/ExtensionControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "panel/device/routes/DeviceRoutes.h"
#include "tests/panel/device/ExtensionControlCases.h"
#include "tests/panel/device/VirtualDeviceEnvironment.h"

namespace {

using ExtensionControl = VirtualDeviceTest;

// The control-request cases against the virtual device's seam.
class VirtualControlModel final : public controlcases::ControlModel {
 public:
  explicit VirtualControlModel(testsupport::VirtualDeviceControl& d) : d_(d) {}
  int Reset() override { return d_.Reset(); }
  int ClearCallLog() override { return d_.ClearCallLog(); }
  // Copies the arguments of each logged call into the shared cases' own Call type, in log order,
  // so the cases need not know the virtual device's types. Nothing but the arguments is carried
  // over.
  std::vector<controlcases::Call> CallsOf(const std::string& operation) override {
    std::vector<controlcases::Call> calls;
    for (const auto& logged : d_.CallsOf(operation)) {
      controlcases::Call call;
      // The source array sets the length, so Call's args must hold at least as many elements as
      // the logged ones.
      std::copy(std::begin(logged.args), std::end(logged.args), call.args);
      calls.push_back(call);
    }
    return calls;
  }
  int32_t Feature(const char* name) override { return d_.Feature(name); }
  int FailNext(const char* operation, int count) override { return d_.FailNext(operation, count); }
  int ControlAnswersNoData(int count) override { return d_.ControlAnswersNoData(count); }
  int SetDriverInstalled(bool installed) override { return d_.SetDriverInstalled(installed); }
  int Unplug() override { return d_.Unplug(); }

 private:
  // Held by reference and not owned: the device control must outlive the model, which each test
  // keeps as a local.
  testsupport::VirtualDeviceControl& d_;
};

// Runs in a process of its own (a test of its own in CTest): no name has been
// kept yet.
TEST_F(ExtensionControl, RequestsBeforeAnyNameSendNothing) {
  // Ends the test before a model is made unless the virtual device is in use.
  ASSERT_TRUE(device::UsingVirtualDevice());
  VirtualControlModel model(device());
  EXPECT_TRUE(controlcases::ExpectNothingSentBeforeAName(model))
      << "a name was kept by an earlier test of this process: run this test alone";
}

// Needs no device, as the path follows from the two ids alone. Short ids are padded with zeros and
// letters raised: 0x00ef gives 00EF.
TEST(ExtensionControlName, FourUpperCaseDigitsPerId) {
  const struct {
    uint16_t vid, pid;
    const wchar_t* path;
  } cases[] = {
      {0x1D6F, 0x72A4, L"\\\\.\\Class#KestinLink&1D6F&72A4"},
      {0x1D6F, 0x0001, L"\\\\.\\Class#KestinLink&1D6F&0001"},
      {0xabcd, 0x00ef, L"\\\\.\\Class#KestinLink&ABCD&00EF"},
      {0x0000, 0xFFFF, L"\\\\.\\Class#KestinLink&0000&FFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.path, KestinControlDevice(c.vid, c.pid));
}

TEST_F(ExtensionControl, NameIsKeptWhetherOrNotItOpens) {
  // Set before the case runs; the same product id, 0x0001, is handed to the case below, so the two
  // must stay equal.
  ASSERT_EQ(0, device().SetIdentity(0x1D6F, 0x0001));
  VirtualControlModel model(device());
  controlcases::ExpectNameIsKeptWhetherOrNotItOpens(model, 0x0001);
}

TEST_F(ExtensionControl, EachRequestSendsItsCodeAndSizesOnAHandleOfItsOwn) {
  // The model keeps no state beyond its reference, so a new one in each test starts from whatever
  // the device control holds.
  VirtualControlModel model(device());
  controlcases::ExpectEachRequestSendsItsCodeAndSizes(model);
}

TEST_F(ExtensionControl, ResultsOfRefusedAndEmptyRequests) {
  VirtualControlModel model(device());
  controlcases::ExpectResultsOfRefusedAndEmptyRequests(model);
}

}  // namespace
