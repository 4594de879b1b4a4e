#pragma once
// Captures what this process writes with OutputDebugStringW while no debugger
// is attached: the call raises a printing exception that a vectored handler
// sees first and passes on. Windows raises the wide form (then, unhandled, the
// narrow one as well); Wine raises the narrow form only.
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace testsupport {

class DebugOutputCapture {
 public:
  DebugOutputCapture() {
    std::lock_guard<std::mutex> lock(Lock());
    Active() = this;
    handler_ = AddVectoredExceptionHandler(1, &DebugOutputCapture::Handler);
  }
  ~DebugOutputCapture() {
    RemoveVectoredExceptionHandler(handler_);
    std::lock_guard<std::mutex> lock(Lock());
    Active() = nullptr;
  }
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

  std::vector<std::wstring> Lines() {
    std::lock_guard<std::mutex> lock(Lock());
    return lines_;
  }
  // The same lines in the system code page.
  std::vector<std::string> NarrowLines() {
    std::vector<std::string> lines;
    for (const std::wstring& line : Lines()) lines.push_back(Narrow(line));
    return lines;
  }

 private:
  static constexpr DWORD kPrintNarrow = 0x40010006;  // DBG_PRINTEXCEPTION_C
  static constexpr DWORD kPrintWide = 0x4001000A;    // DBG_PRINTEXCEPTION_WIDE_C

  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static DebugOutputCapture*& Active() {
    static DebugOutputCapture* active = nullptr;
    return active;
  }

  static LONG CALLBACK Handler(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != kPrintNarrow && record->ExceptionCode != kPrintWide) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    if (record->NumberParameters < 2 || record->ExceptionInformation[1] == 0) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    std::wstring text;
    if (record->ExceptionCode == kPrintWide) {
      text = reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
    } else {
      for (const char* p = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
           *p != '\0'; ++p) {
        text += static_cast<wchar_t>(static_cast<unsigned char>(*p));
      }
    }
    std::lock_guard<std::mutex> lock(Lock());
    DebugOutputCapture* self = Active();
    if (self == nullptr) return EXCEPTION_CONTINUE_SEARCH;
    const bool repeatOfWide = record->ExceptionCode == kPrintNarrow && self->lastWasWide_ &&
                              !self->lines_.empty() && self->lines_.back() == text;
    if (!repeatOfWide) self->lines_.push_back(text);
    self->lastWasWide_ = record->ExceptionCode == kPrintWide;
    return EXCEPTION_CONTINUE_SEARCH;
  }

  PVOID handler_ = nullptr;
  std::vector<std::wstring> lines_;
  bool lastWasWide_ = false;
};

}  // namespace testsupport
