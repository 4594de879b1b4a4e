#pragma once
// The install worker: started by Next with the wizard as its argument, it
// runs the install sequence, waits a moment and posts WM_INSTALL_FINISHED.
#include <windows.h>

DWORD WINAPI InstallThreadProc(LPVOID wizard);

// The text shown after LabelWarning2 when a step fails, by step: the step's
// own code, not its internal result ("(Code = 0x80000001)" for STEP1).
const wchar_t* StepFailureCodeText(int step);
