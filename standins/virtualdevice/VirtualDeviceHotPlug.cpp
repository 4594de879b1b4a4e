// Hot-plug and leak checks of the model: an unplug at a chosen call, the
// handles still open, and the changes still waiting for their commit report.
#include <cstdio>
#include <cstring>

#include "standins/virtualdevice/ModelText.h"
#include "standins/virtualdevice/VirtualDeviceModel.h"

namespace vdev {

// Counts down calls of one named operation and pulls the device at the nth, and keeps the books a
// leak check reads. Enter drives the countdown through checkUnplugAt, and the resulting changes
// wait until TakeUnplugChanges collects them. Register and GPIO writes gather in a pending list
// that PendingCommit prints.
void VirtualDevice::UnplugAtCall(const char* operation, int n) {
  unplugAtCount_ = 0;
  if (!operation || !*operation || n <= 0) return;
  CopyText(unplugAtOperation_, kOperationChars, operation);
  unplugAtCount_ = n;
}

void VirtualDevice::checkUnplugAt(const char* operation) {
  if (unplugAtCount_ <= 0 || std::strcmp(unplugAtOperation_, operation) != 0) return;
  // With n = 3 the first two matching calls return here and the third unplugs. The count is then
  // 0, so it fires once.
  if (--unplugAtCount_ > 0) return;
  DeviceChange changes[2];
  const int n = Unplug(changes);
  // At most two changes are kept until they are taken; later ones are dropped.
  for (int i = 0; i < n && unplugChangeCount_ < 2; ++i) unplugChanges_[unplugChangeCount_++] = changes[i];
}

// The caller's array needs room for two entries. Taking them empties the store.
int VirtualDevice::TakeUnplugChanges(DeviceChange* changes) {
  const int n = unplugChangeCount_;
  for (int i = 0; i < n; ++i) changes[i] = unplugChanges_[i];
  unplugChangeCount_ = 0;
  return n;
}

// Handles that died with an unplug still count until they are closed.
int VirtualDevice::OpenHandleCount() const {
  int n = 0;
  for (const Handle& h : handles_) n += h.used ? 1 : 0;
  return n;
}

// A negative reg records GPIO pins alone. A register already waiting is not added twice, and one
// beyond the list's capacity is left out.
void VirtualDevice::changeWaitsForCommit(int reg, int gpioMask) {
  pendingGpio_ |= static_cast<uint32_t>(gpioMask);
  if (reg < 0) return;
  for (int i = 0; i < pendingRegCount_; ++i) {
    if (pendingRegs_[i] == reg) return;
  }
  if (pendingRegCount_ < kMaxPendingRegs) pendingRegs_[pendingRegCount_++] = static_cast<uint16_t>(reg);
}

int VirtualDevice::PendingCommit(char* text, int chars) const {
  int count = 0;
  // The longest register item, " reg 0xFFFF", takes 11 characters and a pin item such as " gpio 9"
  // takes 7, so the text fits with its terminator.
  char line[kMaxPendingRegs * 12 + kGpioCount * 8 + 1] = {};
  size_t used = 0;
  for (int i = 0; i < pendingRegCount_; ++i, ++count) {
    used += std::snprintf(line + used, sizeof line - used, "%sreg 0x%X", used ? " " : "", pendingRegs_[i]);
  }
  for (int pin = 0; pin < kGpioCount; ++pin) {
    if (!(pendingGpio_ & (1u << pin))) continue;
    ++count;
    used += std::snprintf(line + used, sizeof line - used, "%sgpio %d", used ? " " : "", pin);
  }
  if (text && chars > 0) {
    std::strncpy(text, line, static_cast<size_t>(chars) - 1);
    text[chars - 1] = '\0';
  }
  return count;
}

}  // namespace vdev
