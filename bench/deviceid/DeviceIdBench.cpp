// Loading device-ID lists of 600, 6,000 and 60,000 signed entries from a
// configuration file: the list load (one DES key, its round keys made once,
// for the whole list) should grow linearly with the entries; for the 600-entry
// list it is set against checking each entry with a key made for it.
//   deviceid_bench [ENTRIES...]   (default 600 6000 60000)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchWatchdog.h"
#include "config/DesCrypt.h"
#include "config/DeviceIdMgr.h"
#include "tools/signid/SignId.h"

namespace {

// Writes a [USB_VID_PID] list of `entries` signed entries to path; false when signing failed.
bool WriteSignedList(const std::wstring& path, int entries) {
  std::vector<std::wstring> patterns, signedEntries;
  for (int i = 0; i < entries; ++i) {
    wchar_t pattern[64];
    swprintf(pattern, 64, L"USB\\VID_1D6F&PID_%04X&REV_XXXX&MI_00", 0x7000 + i);
    patterns.push_back(pattern);
  }
  if (SignDeviceIds(patterns, &signedEntries) != 0) return false;
  std::string text = "[USB_VID_PID]\r\n";
  for (int i = 0; i < entries; ++i) {
    const std::wstring& entry = signedEntries[i];
    text += std::to_string(i + 1) + "=" + std::string(entry.begin(), entry.end()) + "\r\n";
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  BenchWatchdog watchdog("deviceid_bench", "the lists signed and loaded", 1800 * 1000);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::max(1, _wtoi(argv[i])));
  if (sizes.empty()) sizes = {600, 6000, 60000};
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"deviceid_bench.cfg";

  double firstPerEntry = 0;
  for (size_t n = 0; n < sizes.size(); ++n) {
    const int entries = sizes[n];
    if (!WriteSignedList(path, entries)) {
      std::fprintf(stderr, "deviceid_bench: signing failed\n");
      return 1;
    }

    // The list load as the control panel and the installer do it.
    CDeviceIdMgr list;
    double t0 = NowMs();
    const int loaded = list.LoadIdGroupFromConfig(path, L"USB_VID_PID");
    const double listMs = NowMs() - t0;
    if (n == 0) firstPerEntry = listMs / entries;

    std::printf("device-ID list of %d entries (%d accepted, load result %d)\n", entries,
                static_cast<int>(list.m_mapIds.size()), loaded);
    std::printf("  list load, one key for the list       %8.1f ms  (%.3f ms an entry; %.2f times the first list's)\n",
                listMs, listMs / entries, listMs / entries / firstPerEntry);

    if (n == 0) {
      // The same entries, each decrypted with a key made for it.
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
      std::printf("  a key made for each entry             %8.1f ms  (%.3f ms an entry, %d decrypted)\n", eachMs,
                  eachMs / entries, accepted);
    }
    DeleteFileW(path.c_str());
    if (loaded != 0 || static_cast<int>(list.m_mapIds.size()) != entries) return 2;
  }
  return 0;
}
