// signid PATTERN...: prints one "pattern,signature" line per hardware-ID
// pattern, ready to stand as a value in [USB_VID_PID] or [HID_VID_PID].
#include <cstdio>
#include <string>

#include "tools/signid/SignId.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: signid PATTERN [PATTERN...]\n"
               "  an X in a pattern stands for any character, as in USB\\VID_1D6F&PID_72XX&REV_XXXX&MI_00\n",
               stderr);
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    std::wstring entry;
    const int nResult = SignDeviceId(argv[i], &entry);
    if (nResult == 1) {
      std::fprintf(stderr, "signid: pattern %d is empty, holds a comma, a character outside printable ASCII, "
                           "a blank at either end, or is too long\n", i);
      return 2;
    }
    if (nResult != 0) {
      std::fprintf(stderr, "signid: the encryption failed (%d)\n", nResult);
      return 3;
    }
    const std::string line(entry.begin(), entry.end());
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
