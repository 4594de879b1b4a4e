// Loads a generated 5,000-key AudioConfig.cfg-shaped file with CIniMgr and
// looks up 300 keys, then does the same 300 lookups with
// GetPrivateProfileStringW, and prints both times and their ratio.
// Then a device-ID-shaped list, one section of 6,000 and of 60,000 entries
// read as the device-ID lists read it (every key looked up), against the same
// lookups through GetPrivateProfileStringW: the reader's time grows with the
// entries, the profile function's with their square.
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchWatchdog.h"
#include "config/IniMgr.h"

namespace {

constexpr int kSections = 50;
constexpr int kKeysPerSection = 100;  // 5,000 keys
constexpr int kLookups = 300;
constexpr int kRounds = 5;

// The first ten sections have fixed names and the rest are numbered by their own index, so s = 10
// gives "DeviceIdGroup10". s must not be negative, since it indexes the table directly.
std::wstring SectionName(int s) {
  static const wchar_t* const kNamed[] = {L"Language", L"Skin", L"Install", L"Uninstall",
                                          L"Application", L"DebugLevel", L"Plugin", L"DefaultSet",
                                          L"GPIO", L"GPIOActive"};
  if (s < 10) return kNamed[s];
  return L"DeviceIdGroup" + std::to_wstring(s);
}

// Keys in the ten named sections count from 0 ("Key0"), those in the numbered sections from 1, so
// KeyName(10, 0) is "1".
std::wstring KeyName(int s, int k) {
  return s < 10 ? L"Key" + std::to_wstring(k) : std::to_wstring(k + 1);
}

// Builds the value from s and k alone, so a lookup can be checked by computing it again. Value(10,
// 3) has VID 1D79, PID 7203 and ends in 30. The four digits are a minimum: k = 59999 gives the
// five-digit PID 15C5F, which still fits the buffer.
std::wstring Value(int s, int k) {
  wchar_t v[96];
  swprintf(v, 96, L"USB\\VID_%.4X&PID_%.4X,QmFzZTY0U2lnbmF0dXJl%d", 0x1D6F + s, 0x7200 + k, s * k);
  return v;
}

// CREATE_ALWAYS replaces what stood at the path, so no tail of a longer earlier file remains.
void WriteBytes(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// The first round is kept apart because later ones may find the file already cached. best starts
// at 1e30 so that the first Add replaces it: rounds of 9, 7 and 8 ms give first 9, best 7.
struct Rounds {
  double first = 0, best = 1e30;
  void Add(int round, double ms) {
    if (round == 0) first = ms;
    if (ms < best) best = ms;
  }
};

// One section of `entries` device-ID-shaped entries ("1=USB\\VID_...,signature"),
// every key looked up in order: the reader's rounds (load + lookups) and the
// profile function's rounds (the same lookups). Returns the reader's best
// round in ms, or a negative value after a wrong value.
double ListCase(const std::wstring& path, int entries, int readerRounds, int apiRounds) {
  std::string text = "[USB_VID_PID]\r\n";
  std::vector<std::wstring> keys, values;
  for (int i = 0; i < entries; ++i) {
    keys.push_back(std::to_wstring(i + 1));
    // The section argument runs through 10 to 49 and round again, while the PID grows with i, so
    // no two entries share a value and a mixed-up lookup shows.
    values.push_back(Value(10 + i % 40, i));
    // Narrowing by cast keeps the text intact because keys and values are plain ASCII.
    for (wchar_t w : keys.back() + L"=" + values.back() + L"\r\n") text += static_cast<char>(w);
  }
  WriteBytes(path, text);

  Rounds reader, api;
  bool right = true;
  for (int round = 0; round < readerRounds; ++round) {
    const double t0 = NowMs();
    // A new reader each round makes the load part of the time. The comparison below and the
    // reader's destruction come after the clock is read.
    CIniMgr mgr;
    const int loaded = mgr.LoadFromFile(path);
    std::vector<std::wstring> got;
    got.reserve(keys.size());
    for (const std::wstring& key : keys) got.push_back(mgr.GetIniValue(L"USB_VID_PID", key));
    reader.Add(round, NowMs() - t0);
    // Once false, the flag stays false, so one bad round fails the whole case.
    right = right && loaded == 0 && got == values;
  }
  wchar_t buffer[1024];
  for (int round = 0; round < apiRounds; ++round) {
    const double t0 = NowMs();
    std::vector<std::wstring> got;
    got.reserve(keys.size());
    for (const std::wstring& key : keys) {
      // A missing key yields the empty default, which the comparison with the expected values then
      // catches.
      GetPrivateProfileStringW(L"USB_VID_PID", key.c_str(), L"", buffer, 1024, path.c_str());
      got.push_back(buffer);
    }
    api.Add(round, NowMs() - t0);
    right = right && got == values;
  }
  DeleteFileW(path.c_str());

  wprintf(L"\n%d entries in one section, %u bytes, every key looked up:\n", entries,
          static_cast<unsigned>(text.size()));
  wprintf(L"  CIniMgr load + lookups (%d rounds):   first %9.1f ms, best %9.1f ms (%.2f us an entry)\n",
          readerRounds, reader.first, reader.best, 1000.0 * reader.best / entries);
  wprintf(L"  GetPrivateProfileStringW (%d rounds): first %9.1f ms, best %9.1f ms (%.2f us an entry)\n",
          apiRounds, api.first, api.best, 1000.0 * api.best / entries);
  wprintf(L"  ratio GetPrivateProfileStringW / CIniMgr, best rounds: %.1f\n", api.best / reader.best);
  if (!right) {
    fwprintf(stderr, L"wrong values in the %d-entry list\n", entries);
    return -1;
  }
  return reader.best;
}

}  // namespace

int wmain() {
  BenchWatchdog watchdog("ini_bench", "the 5,000-key file", 300 * 1000);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps runs at the same time out of each other's files.
  const std::wstring folder = std::wstring(temp) + L"ini_bench_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring path = folder + L"\\AudioConfig.cfg";

  std::string text;
  for (int s = 0; s < kSections; ++s) {
    std::wstring block = L"[" + SectionName(s) + L"]\r\n";
    for (int k = 0; k < kKeysPerSection; ++k) block += KeyName(s, k) + L"=" + Value(s, k) + L"\r\n";
    block += L"\r\n";
    for (wchar_t w : block) text += static_cast<char>(w);
  }
  WriteBytes(path, text);

  // The fixed seed repeats the same picks on each run of the program. A pair may be drawn twice,
  // which does no harm as results are compared by position.
  std::mt19937 rng(300);
  std::vector<std::pair<int, int>> picks;
  for (int i = 0; i < kLookups; ++i) picks.emplace_back(rng() % kSections, rng() % kKeysPerSection);

  double mgrFirst = 0, mgrBest = 1e30, apiFirst = 0, apiBest = 1e30;
  int mismatches = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double t0 = NowMs();
    CIniMgr mgr;
    const int loaded = mgr.LoadFromFile(path);
    std::vector<std::wstring> mgrValues;
    for (const auto& [s, k] : picks) mgrValues.push_back(mgr.GetIniValue(SectionName(s), KeyName(s, k)));
    // This reading ends the reader's time and starts the profile function's. Both sides build the
    // section and key names inside their own time.
    const double t1 = NowMs();

    std::vector<std::wstring> apiValues;
    wchar_t buffer[1024];
    for (const auto& [s, k] : picks) {
      GetPrivateProfileStringW(SectionName(s).c_str(), KeyName(s, k).c_str(), L"", buffer, 1024,
                               path.c_str());
      apiValues.push_back(buffer);
    }
    const double t2 = NowMs();

    if (loaded != 0) {
      fwprintf(stderr, L"load failed: %d\n", loaded);
      return 1;
    }
    for (int i = 0; i < kLookups; ++i) {
      // Checking against the generated value too catches a wrong answer that both readers agree
      // on. A lookup counts once per round.
      if (mgrValues[i] != apiValues[i] || mgrValues[i] != Value(picks[i].first, picks[i].second)) ++mismatches;
    }
    const double mgrMs = t1 - t0, apiMs = t2 - t1;
    if (round == 0) mgrFirst = mgrMs, apiFirst = apiMs;
    if (mgrMs < mgrBest) mgrBest = mgrMs;
    if (apiMs < apiBest) apiBest = apiMs;
  }

  DeleteFileW(path.c_str());

  wprintf(L"file: %d sections x %d keys = %d keys, %u bytes; %d lookups; %d rounds\n", kSections,
          kKeysPerSection, kSections * kKeysPerSection, static_cast<unsigned>(text.size()), kLookups,
          kRounds);
  wprintf(L"CIniMgr load + %d lookups:            first %8.3f ms, best %8.3f ms\n", kLookups,
          mgrFirst, mgrBest);
  wprintf(L"GetPrivateProfileStringW x %d:        first %8.3f ms, best %8.3f ms\n", kLookups,
          apiFirst, apiBest);
  wprintf(L"ratio GetPrivateProfileStringW / CIniMgr: first %.2f, best %.2f\n", apiFirst / mgrFirst,
          apiBest / mgrBest);
  wprintf(L"mismatched values: %d\n", mismatches);

  // The device-ID-shaped lists: ten times the entries should take about ten
  // times as long for the reader.
  watchdog.Stage("the 6,000- and 60,000-entry lists", 1200 * 1000);
  // The larger list gets fewer rounds, and a single one for the slow profile function, whose first
  // and best are then the same.
  const double small = ListCase(path, 6000, 9, 3);
  const double large = ListCase(path, 60000, 5, 1);
  // Only an empty folder can be removed, so this follows ListCase's own delete of the file.
  RemoveDirectoryW(folder.c_str());
  if (small < 0 || large < 0) return 2;
  wprintf(L"\nCIniMgr, 60,000 against 6,000 entries: %.1f times the time for 10 times the entries\n",
          large / small);
  // Wrong values in either part exit with 2, a failed load with 1.
  return mismatches == 0 ? 0 : 2;
}
