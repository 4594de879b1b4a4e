// TEMPORARY PLACEHOLDER: the installer carries this program in the control
// panel's place only while the build has no control panel program. The build
// switches to the real program by itself once that target exists; delete this
// folder then.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  OutputDebugStringW(L"Control panel placeholder: the real control panel is not built yet\n");
  return 0;
}
