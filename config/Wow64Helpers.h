#pragma once
// A 32-bit program on 64-bit Windows: switching file-system redirection off
// and back, and the machine's own processor architecture.

// Wow64DisableWow64FsRedirection when kernel32 has it; *oldValue receives the
// state to hand to RevertWow64Redirection. The call's result, or 0 when the
// system lacks the call.
int DisableWow64Redirection(void** oldValue);

// Wow64RevertWow64FsRedirection with the state saved above; its result, or 0
// when the system lacks the call.
int RevertWow64Redirection(void* oldValue);

// True when this process is a 32-bit process on 64-bit Windows (false too
// when the system lacks IsWow64Process or the query fails).
bool RunsUnderWow64();

// 0 with both outputs 0 on an x86 machine or both 1 on an x64 machine;
// 1 for any other architecture, outputs untouched.
int GetNativeOsBitness(int* is64Bit, int* is64BitCopy);
