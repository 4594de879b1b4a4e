// Compiled for 32-bit Windows only: each of the library's exports removes from
// the stack (its _name@N) exactly the bytes that the binding's declaration of
// the entry point pushes. Each argument takes its size rounded up to 4 bytes.
// A declaration that is not __stdcall matches no StackBytes and fails too.
#include "panel/device/SdkTypes.h"

namespace {

template <class F>
struct StackBytes;
template <class R, class... A>
struct StackBytes<R(WINAPI*)(A...)> {
  static constexpr int value = (0 + ... + static_cast<int>((sizeof(A) + 3) / 4 * 4));
};

// The library's side, read from its symbols.
#define DLLQX_STACK_BYTES(name, bytes) constexpr int kLibraryBytes_##name = bytes;
#include "SdkStackTable.h"
#undef DLLQX_STACK_BYTES

// Every entry point of the binding against it (a name the library lacks does
// not compile either).
#define DLLQX_CHECK_STACK(position, name, args)                                                   \
  static_assert(StackBytes<PFN_##name>::value == kLibraryBytes_##name,                           \
                #name ": the library removes another number of bytes than the binding pushes");
DLLQX_ENTRY_POINTS(DLLQX_CHECK_STACK)
#undef DLLQX_CHECK_STACK

}  // namespace
