// Loading a device-ID list of 600 signed entries from a configuration file:
// the list load (one cryptographic context and key for the whole list)
// against checking each entry with a context and key of its own.
//   deviceid_bench [ENTRIES]   (default 600)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchClock.h"
#include "config/DesCrypt.h"
#include "config/DeviceIdMgr.h"
#include "tools/signid/SignId.h"

int wmain(int argc, wchar_t** argv) {
  const int entries = argc > 1 ? std::max(1, _wtoi(argv[1])) : 600;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"deviceid_bench.cfg";

  std::string text = "[USB_VID_PID]\r\n";
  for (int i = 0; i < entries; ++i) {
    wchar_t pattern[64];
    swprintf(pattern, 64, L"USB\\VID_1D6F&PID_%04X&REV_XXXX&MI_00", 0x7000 + i);
    std::wstring entry;
    if (SignDeviceId(pattern, &entry) != 0) {
      std::fprintf(stderr, "deviceid_bench: signing failed\n");
      return 1;
    }
    text += std::to_string(i + 1) + "=" + std::string(entry.begin(), entry.end()) + "\r\n";
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);

  // The list load as the control panel and the installer do it.
  CDeviceIdMgr list;
  double t0 = NowMs();
  const int loaded = list.LoadIdGroupFromConfig(path, L"USB_VID_PID");
  const double listMs = NowMs() - t0;

  // The same entries, each decrypted with a context and key of its own.
  t0 = NowMs();
  int accepted = 0;
  for (const std::wstring& value : list.m_vecIdValues) {
    const size_t comma = value.find(L',');
    const std::string signature(value.begin() + comma + 1, value.end());
    unsigned char plain[256] = {};
    int size = 256;
    if (DecryptConfigValue(signature.data(), static_cast<int>(signature.size()), plain, &size) == 0) ++accepted;
  }
  const double eachMs = NowMs() - t0;
  DeleteFileW(path.c_str());

  std::printf("device-ID list of %d entries (%d accepted, load result %d)\n", entries,
              static_cast<int>(list.m_mapIds.size()), loaded);
  std::printf("  list load, one context for the list   %8.1f ms  (%.3f ms an entry)\n", listMs, listMs / entries);
  std::printf("  a context and key for each entry      %8.1f ms  (%.3f ms an entry, %d decrypted)\n", eachMs,
              eachMs / entries, accepted);
  return 0;
}
