// Loads a generated 5,000-key AudioConfig.cfg-shaped file with CIniMgr and
// looks up 300 keys, then does the same 300 lookups with
// GetPrivateProfileStringW, and prints both times and their ratio.
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "config/IniMgr.h"

namespace {

constexpr int kSections = 50;
constexpr int kKeysPerSection = 100;  // 5,000 keys
constexpr int kLookups = 300;
constexpr int kRounds = 5;

std::wstring SectionName(int s) {
  static const wchar_t* const kNamed[] = {L"Language", L"Skin", L"Install", L"Uninstall",
                                          L"Application", L"DebugLevel", L"Plugin", L"DefaultSet",
                                          L"GPIO", L"GPIOActive"};
  if (s < 10) return kNamed[s];
  return L"DeviceIdGroup" + std::to_wstring(s);
}

std::wstring KeyName(int s, int k) {
  return s < 10 ? L"Key" + std::to_wstring(k) : std::to_wstring(k + 1);
}

std::wstring Value(int s, int k) {
  wchar_t v[96];
  swprintf(v, 96, L"USB\\VID_%.4X&PID_%.4X,QmFzZTY0U2lnbmF0dXJl%d", 0x1D6F + s, 0x7200 + k, s * k);
  return v;
}

}  // namespace

int wmain() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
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
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);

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
      if (mgrValues[i] != apiValues[i] || mgrValues[i] != Value(picks[i].first, picks[i].second)) ++mismatches;
    }
    const double mgrMs = t1 - t0, apiMs = t2 - t1;
    if (round == 0) mgrFirst = mgrMs, apiFirst = apiMs;
    if (mgrMs < mgrBest) mgrBest = mgrMs;
    if (apiMs < apiBest) apiBest = apiMs;
  }

  DeleteFileW(path.c_str());
  RemoveDirectoryW(folder.c_str());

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
  return mismatches == 0 ? 0 : 2;
}
