// Uninstaller stand-in: a program with its icon that records the command line
// it was started with under HKEY_CURRENT_USER "Software\Tollan", value
// "LastCommandLine", and ends.
#include <windows.h>

#include "standins/common/RecordCommandLine.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  return RecordCommandLine(L"Software\\Tollan", L"LastCommandLine") ? 0 : 1;
}
