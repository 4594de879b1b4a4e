// The device going and coming through Calder's Win32 routes: the stand-in
// bus's children (the device's audio face and HID interface) unplugged and
// plugged with RootDevice.exe while Wine runs, in the pass of tests that
// unplug the device, which runs last (win32_routes_root_device_tests).
#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panel/device/DeviceLookup.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/SdkBinding.h"
#include "tests/panel/device/RegisterCases.h"
#include "tests/panel/device/DeviceWindow.h"
#include "tests/panel/device/HotPlugCases.h"
#include "tests/panel/device/routes/DriverRegisterModel.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"

namespace {

// Runs RootDevice.exe of the drivers with the arguments, taking the window's
// messages meanwhile (the device-change messages come while the device's
// faces start and go); its exit code, or -1. The window's poll is held
// meanwhile, so that no tick finds the device half plugged or unplugged: a
// poll that was on is on again afterwards, one that was off is as the
// messages left it.
int RootDevice(const std::wstring& arguments) {
  TAudioMainForm* form = AudioMainForm;
  const bool polling = form != nullptr && form->Timer1->Enabled();
  if (polling) form->Timer1->SetEnabled(false);
  std::atomic<int> code{-1};
  std::atomic<bool> done{false};
  std::thread runner([&] {
    code = drivertest::RunRootDevice(arguments);
    done = true;
  });
  while (!done) {
    ui::Application->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  runner.join();
  if (polling) form->Timer1->SetEnabled(true);
  // The tool says why on most of its failing paths; its code tells the rest.
  if (code != 0) std::fprintf(stderr, "RootDevice.exe %ls: exit code %d\n", arguments.c_str(), code.load());
  return code;
}

// Polls the HID interface list until the device is there and answers its
// capabilities (or is gone). The bus's plug returns once the device's faces
// have started; the HID class driver's own device, which carries the
// interface, starts a moment later.
bool WaitForDevice(bool present, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    device::HidHandle handle = FindHidDevice(registercases::kVid, registercases::kPid);
    const bool answers = handle != nullptr && GetHidOutputReportLength(handle) != 0;
    CloseHidDevice(handle);
    if (present ? answers : handle == nullptr) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
}


// A device-change message as a window got it: the event and a copy of the
// interface record.
struct DeviceChange {
  WPARAM event;
  std::vector<unsigned char> record;
  std::wstring Name() const {
    return reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(record.data())->dbcc_name;
  }
  bool operator==(const DeviceChange& other) const { return event == other.event && record == other.record; }
};

// An interface arrival or removal, copied; false for any other message.
bool CopyDeviceChange(UINT message, WPARAM event, LPARAM data, DeviceChange& change) {
  if (message != WM_DEVICECHANGE || (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)) return false;
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  constexpr DWORD kNameAt = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
  if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE || header->dbch_size <= kNameAt) {
    return false;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(header);
  change.event = event;
  change.record.assign(bytes, bytes + header->dbch_size);
  change.record.resize(change.record.size() + sizeof(wchar_t), 0);  // the name ends in the copy
  return true;
}

// Wine hands a device-change message to a window with a time limit of a
// couple of seconds and drops it when the window's thread has not taken it
// by then: on a busy machine the main window's thread can be re-applying an
// arrival that long. What Wine sent is seen here by a window of its own, on a
// thread that does nothing else, beside what reached the main window (a hook
// on its thread); a message the witness got and the main window never did
// was lost on the way, and the test delivers it.
//
// When a loss is certain: Wine hands each device-change message to the
// process's registrations one after the other, from one thread of its own, in
// the order they registered, each with a send that returns only once the
// window's thread has taken the message or Wine has taken it back out of the
// window's queue at the time limit. The witness registers again, with a new
// window, each time the main window registers, so it comes after the main
// window: when the witness has a message, Wine is done with it for the main
// window. Asked on the main window's thread outside any of its messages
// (between rounds of its pump), a message the hook has not seen by then was
// never taken and never will be.
class DeviceChangeWitness {
 public:
  explicit DeviceChangeWitness(HWND watched) : watched_(watched) {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
    renewed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    thread_ = std::thread([this] { Run(); });
    WaitForSingleObject(renewed_, 60000);
  }
  ~DeviceChangeWitness() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
    CloseHandle(renewed_);
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  DeviceChangeWitness(const DeviceChangeWitness&) = delete;
  DeviceChangeWitness& operator=(const DeviceChangeWitness&) = delete;

  bool Watching() {
    std::lock_guard<std::mutex> lock(mutex_);
    return hook_ != nullptr && registered_;
  }

  // The main window has just registered: both records start afresh, and the
  // witness listens from a new window registered after it. Returns once it
  // listens.
  void Restart() {
    PostThreadMessageW(threadId_, kRenew, 0, 0);
    WaitForSingleObject(renewed_, 60000);
  }

  // Waits until the witness got count arrivals since the restart; false when
  // they do not come within timeoutMs.
  bool WaitForArrivals(size_t count, DWORD timeoutMs) {
    for (const DWORD start = GetTickCount();; Sleep(20)) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t arrivals = 0;
        for (const DeviceChange& change : sent_) arrivals += change.event == DBT_DEVICEARRIVAL ? 1 : 0;
        if (arrivals >= count) return true;
      }
      if (GetTickCount() - start >= timeoutMs) return false;
    }
  }

  // What the witness got since the restart and the main window did not, in
  // the order it came; each is then counted as reached. Only on the main
  // window's thread, outside its messages.
  std::vector<DeviceChange> TakeLost() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<DeviceChange> unmatched = reached_;
    std::vector<DeviceChange> lost;
    for (const DeviceChange& change : sent_) {
      bool found = false;
      for (auto it = unmatched.begin(); it != unmatched.end(); ++it) {
        if (*it == change) {
          unmatched.erase(it);
          found = true;
          break;
        }
      }
      if (!found) lost.push_back(change);
    }
    reached_.insert(reached_.end(), lost.begin(), lost.end());
    return lost;
  }

 private:
  static constexpr UINT kRenew = WM_APP + 1;

  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    DeviceChange change;
    if (code == HC_ACTION && current_ != nullptr && message->hwnd == current_->watched_ &&
        CopyDeviceChange(message->message, message->wParam, message->lParam, change)) {
      std::lock_guard<std::mutex> lock(current_->mutex_);
      current_->reached_.push_back(std::move(change));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  // Only the current window's messages count: a message Wine took for an
  // earlier registration may still come to an earlier window.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<DeviceChangeWitness*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    DeviceChange change;
    if (self != nullptr && CopyDeviceChange(message, wParam, lParam, change)) {
      std::lock_guard<std::mutex> lock(self->mutex_);
      if (window == self->window_) self->sent_.push_back(std::move(change));
      return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  void Run() {
    threadId_ = GetCurrentThreadId();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    RegisterClassW(&windowClass);
    Renew(true);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.hwnd == nullptr && message.message == kRenew) {
        Renew(true);
      } else {
        DispatchMessageW(&message);
      }
    }
    Renew(false);
  }

  // The window and its registration go; with listen, a new window registers
  // with both records cleared.
  void Renew(bool listen) {
    if (registration_ != nullptr) device::Notify().Unregister(registration_);
    registration_ = nullptr;
    if (window_ != nullptr) DestroyWindow(window_);
    HWND window = listen ? CreateWindowW(kClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                                         nullptr)
                         : nullptr;
    if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      window_ = window;
      sent_.clear();
      reached_.clear();
    }
    const bool registered = window != nullptr && device::Notify().Register(window, registration_) == device::kRouteOk;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      registered_ = registered;
    }
    SetEvent(renewed_);
  }

  static constexpr const wchar_t* kClass = L"CalderTestDeviceChangeWitness";
  static inline DeviceChangeWitness* current_ = nullptr;
  const HWND watched_;
  HHOOK hook_ = nullptr;
  HANDLE renewed_ = nullptr;
  std::thread thread_;
  DWORD threadId_ = 0;
  // The witness's thread's own, but for window_ (read under the lock).
  device::NotifyHandle registration_ = nullptr;
  std::mutex mutex_;
  HWND window_ = nullptr;
  bool registered_ = false;
  std::vector<DeviceChange> sent_;
  std::vector<DeviceChange> reached_;
};

const std::wstring kPlug = std::wstring(L"plug \"") + CALDER_DRIVERS_DIR + L"\"";
const std::wstring kPlugHid = std::wstring(L"plug-hid \"") + CALDER_DRIVERS_DIR + L"\"";

// The hot-plug cases' handle on the stand-in drivers: the bus is the plug,
// the driver's model device and the test's own HID reports show what the
// device holds. The messages of a plug are dropped by taking the window's
// notification registration away for that plug.
class DriverHotPlugModel final : public hotplugcases::HotPlugModel {
 public:
  DriverHotPlugModel(drivertest::DriverModel& driver, TAudioMainForm& form, device::NotifyHandle& registration)
      : driver_(driver), registers_(driver), form_(form), registration_(registration), witness_(form.Handle()) {}
  ~DriverHotPlugModel() override { Listen(); }
  std::string Cannot(hotplugcases::Need need) override {
    using hotplugcases::Need;
    switch (need) {
      case Need::kReplug:
        return "";
      case Need::kHidAlone:
        return "";
      case Need::kPinState:
        return "";
      case Need::kMicrophone:
        return "Wine lists no audio endpoint of the device";
      case Need::kSdkFeatures:
        return "";
      case Need::kOpenHandles:
        return "the HID class driver does not tell the handles open on the device";
      case Need::kAudioInterface:
        return "";  // the bus's audio face, whenever the device is plugged
    }
    return "unknown need";
  }
  registercases::RegisterModel& Registers() override { return registers_; }
  int ClearCallLog() override { return driver_.ClearCallLog(); }
  // A device still plugged is there already (and no message comes for it).
  // Without its HID interface, only the audio face is plugged; the HID face
  // comes with SetHidPresent.
  int Plug(bool withHid) override {
    if (!dropping_) Listen();
    dropping_ = false;
    if (!withHid) return RootDevice(L"plug-audio");
    if (HidListed()) return 0;
    return RootDevice(kPlug) == 0 && WaitForDevice(true, 60000) ? 0 : 1;
  }
  int Unplug() override {
    Listen();
    return RootDevice(L"unplug");
  }
  // Every message of the next plug, not only count of them: the rows drop
  // the messages of one plug (its audio and its HID arrival).
  int DropDeviceChanges(int) override {
    device::Notify().Unregister(registration_);
    registration_ = nullptr;
    dropping_ = true;
    return 0;
  }
  int SetHidPresent(bool present) override {
    Listen();
    if (!present) return RootDevice(L"unplug-hid");
    return RootDevice(kPlugHid) == 0 && WaitForDevice(true, 60000) ? 0 : 1;
  }
  bool HidListed() override { return WaitForDevice(true, 0); }
  // Wine hands the messages on from a thread of its own: pumps until the
  // window shows the device as the interface list has it, the messages Wine
  // lost delivered on the way.
  bool PumpDeviceChanges() override {
    const int plugged = HidListed() ? 1 : 0;
    return panel_device_test::PumpUntil(
        [&] {
          DeliverLost();
          return form_.m_bDeviceActive == plugged;
        },
        StepTimeoutMs());
  }
  // What the witness has and the main window's hook has not: lost for good
  // (see DeviceChangeWitness).
  int DeliverLost() override {
    if (registration_ == nullptr) return 0;
    const std::vector<DeviceChange> lost = witness_.TakeLost();
    for (const DeviceChange& change : lost) {
      std::printf("  Wine dropped a device-change message the busy window did not take in time; delivered by the "
                  "test: %s %ls\n",
                  change.event == DBT_DEVICEARRIVAL ? "arrival" : "removal", change.Name().c_str());
      std::vector<unsigned char> record = change.record;
      SendMessageW(form_.Handle(), WM_DEVICECHANGE, change.event, reinterpret_cast<LPARAM>(record.data()));
    }
    lostDelivered_ += static_cast<int>(lost.size());
    return static_cast<int>(lost.size());
  }
  uint32_t StepTimeoutMs() override { return 60000; }
  // The messages DeliverLost delivered so far, and whether the witness sees
  // the messages at all.
  int LostDelivered() const { return lostDelivered_; }
  bool Witnessing() { return witness_.Watching(); }
  DeviceChangeWitness& Witness() { return witness_; }
  void Pin(uint8_t pin, uint8_t& mode, uint8_t& latch) override {
    if (driver_.Pin(pin, mode, latch) != 0) mode = latch = 0xFF;
  }
  size_t ControlRequests() override { return driver_.CallsOf("Control.IoControl").size(); }
  int32_t Feature(const char* name) override {
    return std::string(name) == "Virtual7ch1On" ? driver_.Virtual7ch1On() : -1;
  }
  float FeatureFloat(const char* name) override {
    return std::string(name) == "Virtual7ch1Scalar" ? driver_.Virtual7ch1Scalar() : -1;
  }
  int OpenHandleCount() override { return -1; }
  drivertest::DriverRegisterModel& DriverRegisters() { return registers_; }

 private:
  // The window's registration back where a drop took it away.
  void Listen() {
    if (registration_ != nullptr) return;
    device::Notify().Register(form_.Handle(), registration_);
    witness_.Restart();
  }
  drivertest::DriverModel& driver_;
  drivertest::DriverRegisterModel registers_;
  TAudioMainForm& form_;
  device::NotifyHandle& registration_;
  bool dropping_ = false;
  DeviceChangeWitness witness_;
  int lostDelivered_ = 0;
};

class Win32HotPlug : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
    ASSERT_TRUE(driver_.Loaded()) << "the device stand-in driver is not running in this prefix";
    ASSERT_EQ(0, driver_.Reset());
    // The pass of tests that unplug the device shares one Wine session: a
    // test of it that ran before may have left the device unplugged.
    if (!WaitForDevice(true, 0)) {
      ASSERT_EQ(0, drivertest::RunRootDevice(L"unplug"));
      ASSERT_EQ(0, drivertest::RunRootDevice(kPlug));
      ASSERT_TRUE(WaitForDevice(true, 60000)) << "the device plugged again is not there";
    }
    static const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME);
    ASSERT_EQ(0, bound) << "the SDK library does not bind";
    form_ = panel_device_test::MakeDeviceWindow(registercases::kVid, registercases::kPid);
    ASSERT_NE(nullptr, form_->Handle());
    ASSERT_EQ(device::kRouteOk, device::Notify().Register(form_->Handle(), registration_));
    hotplugcases::PrepareWindow(*form_);
  }
  void TearDown() override {
    if (registration_) device::Notify().Unregister(registration_);
    if (form_ && form_->m_hDevice) CloseHidDevice(form_->m_hDevice);
    form_.reset();
    AudioMainForm = nullptr;
  }
  drivertest::DriverModel driver_;
  std::unique_ptr<TAudioMainForm> form_;
  device::NotifyHandle registration_ = nullptr;
};

TEST_F(Win32HotPlug, QuickSuccessionEndsAsTheLastEvent) {
  DriverHotPlugModel model(driver_, *form_, registration_);
  hotplugcases::ExpectQuickSuccessionEndsAsTheLastEvent(model, *form_);
}

// The device plugged when the main window starts: a tick of its poll
// finds the device and applies the settings again; unplugged, the window takes
// the removal (the hot-plug cases). Then, with the device gone: a handle
// opened before fails its reports with the functions' own results (its first
// report fails; its capabilities are gone then, so no report length), the
// interface is no longer found (also where the route kept its path), the main
// window's operations find nothing and send nothing, the control device goes
// with the device; plugged again, it is found and takes writes.
TEST_F(Win32HotPlug, UnplugAndPlugOfTheRootDevice) {
  DriverHotPlugModel model(driver_, *form_, registration_);
  drivertest::DriverRegisterModel& registers = model.DriverRegisters();
  ASSERT_TRUE(registers.Opened());
  device::HidHandle before = FindHidDevice(registercases::kVid, registercases::kPid);
  ASSERT_NE(nullptr, before);
  ASSERT_EQ(0, HidWriteRegister(before, 0x230, 0x11));
  // Start-up names the driver's control device, as the window's start does.
  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(registercases::kVid, registercases::kPid));

  hotplugcases::ExpectPlugAndUnplugThroughTheMessageLoop(model, *form_);

  {
    SCOPED_TRACE("unplugged");
    if (model.HidListed()) {
      ASSERT_EQ(0, model.Unplug()) << "the window's rows ended before their unplug";
    }
    EXPECT_TRUE(WaitForDevice(false, 60000)) << "the HID interface is still listed";
    // The search above failed to open the path where the device was: what
    // the route kept for that path went with it, so even the first report on
    // the old handle asks for the capabilities again and sends nothing (1).
    EXPECT_EQ(1, HidWriteRegister(before, 0x230, 0x11));
    EXPECT_EQ(1, SendHidZeroReport(before));
    uint8_t value = 0;
    EXPECT_EQ(1, HidReadRegister(before, 0x230, value));
    CloseHidDevice(before);

    // The main window's operations (the wire is checked where this side sees it).
    registercases::ExpectNoInterfaceSendsNothing(registers);

    uint32_t parameter = 5;
    EXPECT_EQ(1, NYX_Set_DEVICE_SYMBOLIC_NAME(registercases::kVid, registercases::kPid));
    EXPECT_EQ(1, ExchangeExtensionParameter(0, &parameter));
    EXPECT_EQ(5u, parameter);
  }

  {
    SCOPED_TRACE("plugged again");
    ASSERT_EQ(0, RootDevice(kPlug));
    ASSERT_TRUE(WaitForDevice(true, 60000)) << "the device plugged again does not answer";
    device::HidHandle again = FindHidDevice(registercases::kVid, registercases::kPid);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0, HidWriteRegister(again, 0x230, 0x22));
    uint8_t value = 0;
    EXPECT_EQ(0, HidReadRegister(again, 0x230, value));
    EXPECT_EQ(0x22, value);
    CloseHidDevice(again);
  }
}

// The main window's thread held inside the table's first arrival, in its call
// to the SDK library (as a loaded machine holds it re-applying the settings),
// until the witness has the plug's second arrival: Wine has then given up on
// the main window for it (the witness comes after it), so that message is
// lost, and the table holds all the same, the lost message delivered by the
// test as soon as the window's thread is back. Were the witness's message no
// proof of Wine being done with the main window, the window would take the
// message itself after the hold, and nothing would be delivered; or it would
// take it after the test's delivery too, one arrival too many.
DeviceChangeWitness* heldWitness = nullptr;
HWND heldWindow = nullptr;
bool arrivalTaken = false;
bool held = false;
PFN_DLLQX_SetActive_Device unheldSetActiveDevice = nullptr;

LRESULT CALLBACK NoteArrivals(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && message->hwnd == heldWindow && message->message == WM_DEVICECHANGE &&
      message->wParam == DBT_DEVICEARRIVAL) {
    arrivalTaken = true;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

int WINAPI HeldSetActiveDevice(uint16_t vid, uint16_t pid) {
  if (arrivalTaken && !held) {
    held = true;
    if (!heldWitness->WaitForArrivals(2, 60000)) std::printf("  the plug's second arrival did not come\n");
  }
  return unheldSetActiveDevice(vid, pid);
}

TEST_F(Win32HotPlug, AMessageLostToABusyWindowIsDeliveredByTheTest) {
  DriverHotPlugModel model(driver_, *form_, registration_);
  ASSERT_TRUE(model.Witnessing());
  ASSERT_NE(nullptr, fnDLLQX_SetActive_Device);
  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(registercases::kVid, registercases::kPid));
  heldWitness = &model.Witness();
  heldWindow = form_->Handle();
  arrivalTaken = held = false;
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, NoteArrivals, nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, hook);
  unheldSetActiveDevice = fnDLLQX_SetActive_Device;
  fnDLLQX_SetActive_Device = HeldSetActiveDevice;
  hotplugcases::ExpectPlugAndUnplugThroughTheMessageLoop(model, *form_);
  fnDLLQX_SetActive_Device = unheldSetActiveDevice;
  UnhookWindowsHookEx(hook);
  heldWitness = nullptr;
  EXPECT_TRUE(held) << "no arrival reached the SDK library";
  EXPECT_EQ(1, model.LostDelivered()) << "the message sent while the window was held";
}

}  // namespace
