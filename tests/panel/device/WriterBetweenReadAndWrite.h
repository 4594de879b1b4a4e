// A HID route for tests of a read-change-write under the register lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panel/device/HidRegisters.h"
#include "panel/device/routes/HidRoute.h"

namespace registercases {

// At the input report that answers this thread's read of one register, lets
// another thread try its write as far as the register lock allows: the read's
// own hold of the lock is let go for the while, so the other writer is kept
// out only by a hold over the whole read and write. The write gets the handle
// of the read and answers whether it wrote.
class WriterBetweenReadAndWrite final : public device::HidRoute {
 public:
  WriterBetweenReadAndWrite(uint16_t reg, std::function<bool(device::HidHandle)> write)
      : reg_(reg), write_(std::move(write)) {}
  int ListInterfaces(std::vector<std::wstring>& paths) override { return device::Hid().ListInterfaces(paths); }
  int Open(const std::wstring& path, device::HidHandle& handle) override { return device::Hid().Open(path, handle); }
  int GetAttributes(device::HidHandle handle, device::HidAttributes& attributes) override {
    return device::Hid().GetAttributes(handle, attributes);
  }
  int GetCaps(device::HidHandle handle, device::HidCaps& caps) override { return device::Hid().GetCaps(handle, caps); }
  int SetOutputReport(device::HidHandle handle, const uint8_t* report, size_t length) override {
    if (GetCurrentThreadId() == owner_ && length > 4 && report[1] == kHidTargetChip &&
        report[4] == kHidCmdSelectRegister) {
      selected_ = static_cast<uint16_t>(report[2] | report[3] << 8);
    }
    return device::Hid().SetOutputReport(handle, report, length);
  }
  int GetInputReport(device::HidHandle handle, uint8_t* report, size_t length) override {
    const int result = device::Hid().GetInputReport(handle, report, length);
    if (GetCurrentThreadId() == owner_ && !tried_ && selected_ == reg_) {
      tried_ = true;
      std::recursive_mutex* lock = LockHidRegisters().release();  // one hold more of this thread's
      lock->unlock();
      lock->unlock();  // and the read's own
      std::thread other([&] {
        if (!lock->try_lock()) return;
        wroteBetween_ = write_(handle);
        lock->unlock();
      });
      other.join();
      lock->lock();  // the read's hold back
    }
    return result;
  }
  void Close(device::HidHandle handle) override { device::Hid().Close(handle); }

  bool Tried() const { return tried_; }
  bool WroteBetween() const { return wroteBetween_; }

 private:
  const DWORD owner_ = GetCurrentThreadId();
  const uint16_t reg_;
  const std::function<bool(device::HidHandle)> write_;
  uint16_t selected_ = 0;
  bool tried_ = false;
  bool wroteBetween_ = false;
};

}  // namespace registercases
