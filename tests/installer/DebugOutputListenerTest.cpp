// The debug output listener the wizard driver, the run script and the start-up
// bench wait on: a line it loses leaves its waiter waiting for the whole limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>

#include "tools/calderctl/ProcessWatch.h"

namespace {

// Waits up to the limit for the listener to have seen the line.
bool SeenWithin(calderctl::DebugOutputListener& listener, const char* line, int seconds = 60) {
  return calderctl::WaitForWindow([&] { return listener.Seen(line) ? GetDesktopWindow() : nullptr; },
                                  seconds) != nullptr;
}

// Names that a writer of debug lines opens.
struct Writer {
  Writer()
      : lock(CreateMutexW(nullptr, FALSE, L"DBWinMutex")),  // made by whichever comes first, as writers do
        bufferReady(OpenEventW(SYNCHRONIZE, FALSE, L"DBWIN_BUFFER_READY")),
        dataReady(OpenEventW(EVENT_MODIFY_STATE, FALSE, L"DBWIN_DATA_READY")),
        mapping(OpenFileMappingW(FILE_MAP_WRITE, FALSE, L"DBWIN_BUFFER")),
        view(mapping ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4096)) : nullptr) {}
  ~Writer() {
    if (view) UnmapViewOfFile(view);
    for (HANDLE h : {mapping, dataReady, bufferReady, lock}) {
      if (h) CloseHandle(h);
    }
  }
  bool Open() const { return lock && bufferReady && dataReady && view; }
  void Fill(const char* text) {
    const DWORD pid = GetCurrentProcessId();
    std::memcpy(view, &pid, sizeof(pid));
    std::strcpy(view + sizeof(pid), text);
  }

  HANDLE lock, bufferReady, dataReady, mapping;
  char* view;
};

// A listener following this process's lines.
class DebugOutputListenerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener.Listening());
    listener.Follow(GetCurrentProcessId());
  }
  calderctl::DebugOutputListener listener;
};

TEST_F(DebugOutputListenerTest, ALineBeingWrittenIsNotWrittenOver) {
  Writer writer;
  ASSERT_TRUE(writer.Open());

  // A writer that takes the buffer and is slow to fill it, as on a loaded
  // machine: meanwhile the buffer must not be offered to the next writer.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(writer.lock, 60000));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(writer.bufferReady, 60000));
  Sleep(1000);  // ten of the listener's rounds
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(writer.bufferReady, 0))
      << "the buffer was offered again while a line was being written into it";
  writer.Fill("slow writer's line");
  SetEvent(writer.dataReady);
  ReleaseMutex(writer.lock);
  OutputDebugStringA("next writer's line");
  EXPECT_TRUE(SeenWithin(listener, "slow writer's line"));
  EXPECT_TRUE(SeenWithin(listener, "next writer's line"));
}

TEST_F(DebugOutputListenerTest, AWriterWaitsForTheWritersLock) {
  // The listener relies on it: no write is under way while it holds the lock.
  Writer writer;
  ASSERT_TRUE(writer.Open());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(writer.lock, 60000));
  std::thread other([] { OutputDebugStringA("line written once the lock is free"); });
  Sleep(400);
  EXPECT_FALSE(listener.Seen("line written once the lock is free"));
  ReleaseMutex(writer.lock);
  other.join();
  EXPECT_TRUE(SeenWithin(listener, "line written once the lock is free"));
}

TEST_F(DebugOutputListenerTest, AWriterThatEndedWithTheBufferStopsNoLaterLine) {
  // A writer ended (a program terminated) after taking the buffer, before
  // filling it: its lock is left abandoned.
  std::thread ended([] {
    Writer writer;
    ASSERT_TRUE(writer.Open());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(writer.lock, 60000));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(writer.bufferReady, 60000));
  });
  ended.join();
  // A later writer may still lose its line to the listener taking the lock
  // back (a writer gives up after 10 s): lines are written until one arrives.
  bool seen = false;
  for (int i = 0; i < 6 && !seen; ++i) {
    OutputDebugStringA("line after the ended writer");
    seen = SeenWithin(listener, "line after the ended writer", 15);
  }
  EXPECT_TRUE(seen) << "no line got through after a writer ended with the buffer";
}

}  // namespace
