// Test helper: the program a test registers for the ".msu" file type (the
// system has no handler for it here). Records the command line it got under
// HKEY_CURRENT_USER "Software\MsuHandler", value "CommandLine", and ends.
#include <windows.h>

#include "standins/common/RecordCommandLine.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  return RecordCommandLine(L"Software\\MsuHandler", L"CommandLine") ? 0 : 1;
}
