// Binding the SDK library: the result for each kind of library, the debug line
// naming a missing entry point, the error box of a failed load, and the table
// left behind in every case.
#include "panel/device/SdkBinding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/DebugOutputCapture.h"
#include "tests/panel/device/SdkLibraryFiles.h"
#include "tests/support/VirtualDeviceControl.h"
#include "ui/MessageBox.h"

namespace {

// Captures every message box; the binding's tests never show one.
class SdkBinding : public testing::Test {
 protected:
  void SetUp() override {
    ui::SetMessageBoxHook([this](const ui::MessageBoxCall& call) {
      boxes_.push_back(call);
      return IDOK;
    });
  }
  void TearDown() override {
    ui::SetMessageBoxHook(nullptr);
    if (g_hSDKLibrary != nullptr) {
      FreeLibrary(g_hSDKLibrary);
      g_hSDKLibrary = nullptr;
    }
  }

  static int BoundCount() {
    int bound = 0;
    for (int p = 1; p <= kDLLQXEntryPointCount; ++p) bound += DLLQX_EntryPointAddress(p) != nullptr;
    return bound;
  }

  // Every pointer holds what the loaded library exports under its name.
  static void ExpectTableOf(HMODULE library) {
    ASSERT_NE(nullptr, library);
    for (int p = 1; p <= kDLLQXEntryPointCount; ++p) {
      const FARPROC expected = GetProcAddress(library, DLLQX_EntryPointName(p));
      ASSERT_NE(nullptr, expected) << DLLQX_EntryPointName(p);
      ASSERT_EQ(expected, DLLQX_EntryPointAddress(p)) << "position " << p;
    }
  }

  std::vector<ui::MessageBoxCall> boxes_;
};

TEST_F(SdkBinding, TableNamesTheEntryPointsInBindingOrder) {
  // The stand-in library's own list of its names, in its order.
  std::ifstream file("SdkEntryPoints.txt");
  ASSERT_TRUE(file.good()) << "SdkEntryPoints.txt beside the tests";
  std::vector<std::string> names;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("DLLQX_", 0) == 0) names.push_back(line);
  }
  ASSERT_EQ(static_cast<size_t>(kDLLQXEntryPointCount), names.size());
  for (int p = 1; p <= kDLLQXEntryPointCount; ++p) {
    ASSERT_NE(nullptr, DLLQX_EntryPointName(p)) << "position " << p;
    EXPECT_EQ(names[p - 1], DLLQX_EntryPointName(p)) << "position " << p;
  }
  EXPECT_EQ(nullptr, DLLQX_EntryPointName(0));
  EXPECT_EQ(nullptr, DLLQX_EntryPointName(275));
  EXPECT_EQ(nullptr, DLLQX_EntryPointAddress(275));
}

TEST_F(SdkBinding, ResultAndDebugLineForEachLibrary) {
  const struct {
    const char* what;
    std::wstring file;
    int result;
    const wchar_t* debugLine;  // the one line written, or none
  } cases[] = {
      {"all 274 exported", SdkLibraryFile(SdkLibraryVariant::kComplete), 0, nullptr},
      {"without DLLQX_GetAP_VersionW", SdkLibraryFile(SdkLibraryVariant::kWithout1), 2, nullptr},
      {"without DLLQX_GetDLL_VersionW", SdkLibraryFile(SdkLibraryVariant::kWithout2), 3, nullptr},
      {"without DLLQX_SetCheckDeviceId", SdkLibraryFile(SdkLibraryVariant::kWithout3), 4,
       L"***** DLLQX_SetCheckDeviceId *****\n"},
      {"without the last entry point", SdkLibraryFile(SdkLibraryVariant::kWithout274), 275,
       L"***** DLLQX_UART_SetOnUartReceiveCallback_ById *****\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(c.file.c_str()))
        << "stand-in library missing";
    std::vector<std::wstring> lines;
    int result;
    {
      testsupport::DebugOutputCapture capture;
      result = Open_DLLQX_UsbAudio72xx(c.file.c_str());
      lines = capture.Lines();
    }
    EXPECT_EQ(c.result, result);
    if (c.debugLine != nullptr) {
      ASSERT_EQ(1u, lines.size());
      EXPECT_EQ(c.debugLine, lines[0]);
    } else {
      EXPECT_TRUE(lines.empty()) << lines.size() << " debug lines";
    }
    EXPECT_TRUE(boxes_.empty());
    // The library stays loaded; the table is whole or empty, never partial.
    EXPECT_NE(nullptr, g_hSDKLibrary);
    EXPECT_EQ(c.result == 0 ? kDLLQXEntryPointCount : 0, BoundCount());
    if (c.result == 0) ExpectTableOf(g_hSDKLibrary);
  }
}

TEST_F(SdkBinding, MissingLibraryShowsTheLoadErrorAndReturns1) {
  const std::wstring file = testsupport::ProgramFolder() + L"NoSuchLibrary72xx.dll";
  EXPECT_EQ(1, Open_DLLQX_UsbAudio72xx(file.c_str()));
  EXPECT_EQ(nullptr, g_hSDKLibrary);
  EXPECT_EQ(0, BoundCount());
  ASSERT_EQ(1u, boxes_.size());
  EXPECT_EQ(nullptr, boxes_[0].owner);
  EXPECT_EQ(L"Error", boxes_[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_OK), boxes_[0].flags);
  // "error %d: %s" with the load error (module not found) and the system's text for it.
  const std::wstring prefix = L"error " + std::to_wstring(ERROR_MOD_NOT_FOUND) + L": ";
  EXPECT_EQ(prefix, boxes_[0].text.substr(0, prefix.size())) << std::string(
      boxes_[0].text.begin(), boxes_[0].text.end());
  EXPECT_GT(boxes_[0].text.size(), prefix.size()) << "no system text";
}

TEST_F(SdkBinding, ErrorBoxShowsTheCodeEvenWithoutASystemText) {
  SetLastError(0x2000ABCD);  // a customer code: the system has no text for it
  ShowLastErrorMessage();
  ASSERT_EQ(1u, boxes_.size());
  EXPECT_EQ(L"error 536914893: ", boxes_[0].text);
  EXPECT_EQ(L"Error", boxes_[0].caption);
}

TEST_F(SdkBinding, SecondBindingReleasesTheFirstLibrary) {
  const std::wstring file = SdkLibraryFile(SdkLibraryVariant::kComplete);
  ASSERT_EQ(0, Open_DLLQX_UsbAudio72xx(file.c_str()));
  ASSERT_EQ(0, Open_DLLQX_UsbAudio72xx(file.c_str()));
  ExpectTableOf(g_hSDKLibrary);
  // One reference is left: the first load was released before the second.
  HMODULE library = g_hSDKLibrary;
  g_hSDKLibrary = nullptr;
  FreeLibrary(library);
  HMODULE still = nullptr;
  EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, file.c_str(), &still))
      << "the library is still loaded";
  ASSERT_EQ(0, Open_DLLQX_UsbAudio72xx(file.c_str()));
}

TEST_F(SdkBinding, FailedRebindingLeavesNoPointerIntoTheReleasedLibrary) {
  const std::wstring complete = SdkLibraryFile(SdkLibraryVariant::kComplete);
  const std::wstring missing = testsupport::ProgramFolder() + L"NoSuchLibrary72xx.dll";
  const struct {
    const char* what;
    std::wstring file;
    int result;
  } rebinds[] = {
      {"library that lacks an entry point", SdkLibraryFile(SdkLibraryVariant::kWithout274), 275},
      {"library that does not load", missing, 1},
  };
  for (const auto& r : rebinds) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(0, Open_DLLQX_UsbAudio72xx(complete.c_str()));
    ASSERT_EQ(kDLLQXEntryPointCount, BoundCount());
    EXPECT_EQ(r.result, Open_DLLQX_UsbAudio72xx(r.file.c_str()));
    EXPECT_EQ(0, BoundCount());
  }
}

}  // namespace

// The callee-pops convention exists only in 32-bit code: a 64-bit caller
// restores its own stack, whatever the callee declares.
#if defined(__i386__)
namespace {

// Calls fn with count 32-bit arguments (args[0] first) and reports how far the
// stack pointer moved over the call: 0 when the callee removed exactly what
// was pushed, as the Windows API calling convention requires.
extern "C" int CallMeasuringStack(FARPROC fn, const uint32_t* args, int count, int* moved);
asm(".text\n"
    ".globl _CallMeasuringStack\n"
    "_CallMeasuringStack:\n"
    "  push %ebp\n  mov %esp, %ebp\n  push %ebx\n  push %esi\n  push %edi\n"
    "  mov 8(%ebp), %eax\n  mov 12(%ebp), %esi\n  mov 16(%ebp), %ecx\n"
    "  mov %esp, %edi\n"
    "1:\n  test %ecx, %ecx\n  jz 2f\n  dec %ecx\n  push (%esi,%ecx,4)\n  jmp 1b\n"
    "2:\n  call *%eax\n"
    "  mov %esp, %ecx\n  sub %edi, %ecx\n  mov 20(%ebp), %edx\n  mov %ecx, (%edx)\n"
    "  mov %edi, %esp\n  pop %edi\n  pop %esi\n  pop %ebx\n  pop %ebp\n  ret\n");

// Zeroed room for whatever an entry point writes through a pointer argument.
alignas(16) unsigned char g_Scratch[4096];

template <class T>
uint32_t ArgumentOf() {
  if constexpr (std::is_pointer_v<T> && !std::is_function_v<std::remove_pointer_t<T>>) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_Scratch));
  } else {
    return 0;  // numbers, floats and callbacks: zero
  }
}

template <class... Args>
std::vector<uint32_t> ArgumentsOf(int(WINAPI*)(Args...)) {
  static_assert(((sizeof(Args) <= 4) && ...), "every argument takes one stack slot");
  return {ArgumentOf<Args>()...};
}

struct EntryPointArguments {
  int position;
  std::vector<uint32_t> arguments;
};

#define DLLQX_ARGUMENT_ROW(position, name, args) {position, ArgumentsOf(static_cast<PFN_##name>(nullptr))},
const std::vector<EntryPointArguments> kArguments = {DLLQX_ENTRY_POINTS(DLLQX_ARGUMENT_ROW)};
#undef DLLQX_ARGUMENT_ROW

}  // namespace

// Every entry point of the stand-in library takes the arguments the binding
// declares and removes them from the stack itself; one that takes fewer or
// more would unbalance the caller's stack on its first call.
TEST_F(SdkBinding, EveryEntryPointTakesTheDeclaredArguments) {
  ASSERT_EQ(0, Open_DLLQX_UsbAudio72xx(SdkLibraryFile(SdkLibraryVariant::kComplete).c_str()));
  ASSERT_EQ(static_cast<size_t>(kDLLQXEntryPointCount), kArguments.size());
  for (const EntryPointArguments& row : kArguments) {
    std::fill(std::begin(g_Scratch), std::end(g_Scratch), 0);
    int moved = -1;
    CallMeasuringStack(DLLQX_EntryPointAddress(row.position), row.arguments.data(),
                       static_cast<int>(row.arguments.size()), &moved);
    EXPECT_EQ(0, moved) << DLLQX_EntryPointName(row.position) << " with " << row.arguments.size()
                        << " arguments";
  }
  testsupport::VirtualDeviceControl::Get().Reset();
}
#endif  // __i386__
