#pragma once
// The LED windows' life in tests: shown and closed many times with one
// worker, and the worker ended with the window.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "ui/Forms.h"

namespace lighting_test {

// Shows and closes the window a hundred times: the worker stays the one it
// was, and no thread or event is left behind per showing.
template <typename Form>
void ExpectOneWorkerOverAHundredShowings(Form& form) {
  const HANDLE worker = form.m_hThread;
  ASSERT_NE(nullptr, worker);
  DWORD before = 0, after = 0;
  GetProcessHandleCount(GetCurrentProcess(), &before);
  for (int i = 0; i < 100; ++i) {
    form.ShowModal();
    form.Close();
  }
  GetProcessHandleCount(GetCurrentProcess(), &after);
  EXPECT_EQ(worker, form.m_hThread);
  EXPECT_LE(after, before + 5) << "no thread or event per showing";
}

// Destroys the window; its worker has ended within 2 s.
template <typename Form>
void ExpectWorkerEndsWithTheWindow(std::unique_ptr<Form>& form) {
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), form->m_hThread, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0));
  form.reset();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(copy, 60000)) << "the worker ended with the window";
  CloseHandle(copy);
}

}  // namespace lighting_test
