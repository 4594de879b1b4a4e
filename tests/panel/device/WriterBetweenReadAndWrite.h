// Routes for tests of a read-change-write under the register lock: over the
// HID reports and over the SDK library's register read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "panel/device/routes/HidRoute.h"

namespace registercases {

// Called on the thread of a read-change-write right after its read: lets the
// other writer try, on a thread of its own, as far as the register lock
// allows. The read's own holds of the lock (readHolds) are let go for the
// while, so the writer is kept out only by a hold over the whole read and
// write. Whether it wrote.
inline bool LetAnotherWriterTry(int readHolds, const std::function<bool()>& write) {
  std::recursive_mutex* lock = LockHidRegisters().release();  // one hold more of this thread's
  lock->unlock();
  for (int n = 0; n < readHolds; ++n) lock->unlock();
  bool wrote = false;
  std::thread other([&] {
    if (!lock->try_lock()) return;
    wrote = write();
    lock->unlock();
  });
  other.join();
  for (int n = 0; n < readHolds; ++n) lock->lock();  // the read's holds back
  return wrote;
}

// At the input report that answers this thread's read of one register (after
// readsToPass earlier reads of it), lets another thread try its write. The
// write gets the handle of the read and answers whether it wrote.
class WriterBetweenReadAndWrite final : public device::HidRoute {
 public:
  WriterBetweenReadAndWrite(uint16_t reg, std::function<bool(device::HidHandle)> write, int readsToPass = 0)
      : reg_(reg), write_(std::move(write)), readsToPass_(readsToPass) {}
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
    if (GetCurrentThreadId() == owner_ && !tried_ && selected_ == reg_ && readsToPass_-- == 0) {
      tried_ = true;
      // HidReadRegister holds the lock for its select and input reports.
      wroteBetween_ = LetAnotherWriterTry(1, [&] { return write_(handle); });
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
  int readsToPass_;
  uint16_t selected_ = 0;
  bool tried_ = false;
  bool wroteBetween_ = false;
};

// The same over the SDK library's register read, which takes no lock of its
// own: while it lives, this thread's first read of the register through the
// library lets another thread try its write.
class SdkWriterBetweenReadAndWrite final {
 public:
  SdkWriterBetweenReadAndWrite(uint16_t reg, std::function<bool()> write)
      : reg_(reg), write_(std::move(write)), saved_(fnDLLQX_Read_Register_ById) {
    active_ = this;
    fnDLLQX_Read_Register_ById = &Read;
  }
  ~SdkWriterBetweenReadAndWrite() {
    fnDLLQX_Read_Register_ById = saved_;
    active_ = nullptr;
  }
  SdkWriterBetweenReadAndWrite(const SdkWriterBetweenReadAndWrite&) = delete;
  SdkWriterBetweenReadAndWrite& operator=(const SdkWriterBetweenReadAndWrite&) = delete;

  bool Tried() const { return tried_; }
  bool WroteBetween() const { return wroteBetween_; }

 private:
  static int WINAPI Read(uint16_t reg, uint8_t* value, uint8_t rid) {
    SdkWriterBetweenReadAndWrite* self = active_;
    const int result = self->saved_(reg, value, rid);
    if (GetCurrentThreadId() == self->owner_ && !self->tried_ && reg == self->reg_) {
      self->tried_ = true;
      self->wroteBetween_ = LetAnotherWriterTry(0, self->write_);
    }
    return result;
  }

  static inline SdkWriterBetweenReadAndWrite* active_ = nullptr;
  const DWORD owner_ = GetCurrentThreadId();
  const uint16_t reg_;
  const std::function<bool()> write_;
  const PFN_DLLQX_Read_Register_ById saved_;
  bool tried_ = false;
  bool wroteBetween_ = false;
};

}  // namespace registercases
