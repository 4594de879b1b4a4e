// The virtual device's notification thread: takes queued device changes and
// sends each as WM_DEVICECHANGE to every registered window, one at a time.
#define VDEV_BUILDING_DLL 1
#include "standins/virtualdevice/VirtualDeviceNotify.h"

#include <dbt.h>

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "standins/virtualdevice/VirtualDeviceApi.h"

namespace {

// The lock guards all the other fields, which the sending thread shares with its callers.
struct NotifyQueue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<vdev::DeviceChange> queue;
  bool inFlight = false;
  bool thread = false;
  int drop = 0;
};

NotifyQueue& Queue() {
  // Never deleted, because the detached thread may still be using the mutex while static objects
  // are destroyed at exit.
  static NotifyQueue* queue = new NotifyQueue;  // lives as long as the process
  return *queue;
}

void Send(const vdev::DeviceChange& change) {
  HWND windows[vdev::kMaxNotifyWindows];
  const int n = vdev_host::RegisteredWindows(windows, vdev::kMaxNotifyWindows);
  // The record with room for the longest path the model makes.
  union Record {
    DEV_BROADCAST_DEVICEINTERFACE_W record;
    unsigned char bytes[sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + vdev::kTextChars * sizeof(wchar_t)];
  };
  // At most 259 characters plus the terminator, so the copy fits the buffer; the memset supplies
  // the terminating zero.
  const size_t chars = wcsnlen(change.path, vdev::kTextChars - 1) + 1;
  Record buffer;
  std::memset(&buffer, 0, sizeof buffer);
  auto* record = &buffer.record;
  // The name starts at offset 28, so a path of 10 characters gives 28 + 11 * 2 = 50 bytes.
  record->dbcc_size = static_cast<DWORD>(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + chars * sizeof(wchar_t));
  record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  std::memcpy(&record->dbcc_classguid, &change.interfaceClass, sizeof(GUID));
  std::memcpy(record->dbcc_name, change.path, (chars - 1) * sizeof(wchar_t));
  const WPARAM event = change.arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
  for (int i = 0; i < n; ++i) {
    // SendMessageW returns only once the window has handled the message, so a slow window holds up
    // every later change.
    if (IsWindow(windows[i])) SendMessageW(windows[i], WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(record));
  }
}

void NotifyThread() {
  NotifyQueue& q = Queue();
  std::unique_lock<std::mutex> guard(q.lock);
  for (;;) {
    q.changed.wait(guard, [&q] { return !q.queue.empty(); });
    const vdev::DeviceChange change = q.queue.front();
    q.queue.pop_front();
    if (q.drop > 0) {
      --q.drop;
    } else {
      // Set before the lock is released, so that a change already off the queue still counts as
      // pending.
      q.inFlight = true;
      // Sending without the lock lets a window procedure queue changes or ask for the pending
      // count without deadlock.
      guard.unlock();
      Send(change);
      guard.lock();
      q.inFlight = false;
    }
    q.changed.notify_all();
  }
}

}  // namespace

namespace vdev_host {

void QueueDeviceChanges(const vdev::DeviceChange* changes, int count) {
  if (count <= 0) return;
  NotifyQueue& q = Queue();
  std::lock_guard<std::mutex> guard(q.lock);
  for (int i = 0; i < count; ++i) q.queue.push_back(changes[i]);
  // If the start fails, the flag stays false: the changes remain queued and the next non-empty
  // batch tries again.
  if (!q.thread) {
    try {
      std::thread(NotifyThread).detach();
      q.thread = true;
    } catch (...) {
      OutputDebugStringW(L"[VirtualDevice72xx] the notification thread does not start\n");
    }
  }
  q.changed.notify_all();
}

}  // namespace vdev_host

VDEV_API int VDev_DropDeviceChanges(int count) {
  NotifyQueue& q = Queue();
  std::lock_guard<std::mutex> guard(q.lock);
  // Replaces any earlier count, and also applies to changes already queued but not yet taken.
  q.drop = count < 0 ? 0 : count;
  return 0;
}

VDEV_API int VDev_DeviceChangesPending(void) {
  NotifyQueue& q = Queue();
  std::lock_guard<std::mutex> guard(q.lock);
  return static_cast<int>(q.queue.size()) + (q.inFlight ? 1 : 0);
}
