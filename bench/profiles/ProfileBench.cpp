// Saving and loading the last profile as the shut-down and the start-up do,
// against the same keys written and read one by one through the system's
// profile functions: prints the times of both and their ratio.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchWatchdog.h"
#include "config/IniDocument.h"
#include "config/ProfileIni.h"
#include "panel/main/USBAudioMain.h"

namespace {

constexpr int kRounds = 20;

struct Entry {
  std::wstring section, key, value;
};

// The profile's keys in the order a save writes them.
std::vector<Entry> Entries(const IniDocument& profile) {
  std::vector<Entry> entries;
  std::wstring section;
  for (const std::wstring& line : profile.Lines()) {
    if (!line.empty() && line[0] == L'[') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t eq = line.find(L'=');
    if (eq != std::wstring::npos) entries.push_back({section, line.substr(0, eq), line.substr(eq + 1)});
  }
  return entries;
}

struct Timing {
  double first = 0, best = 1e30, total = 0;
  void Add(int round, double ms) {
    if (round == 0) first = ms;
    if (ms < best) best = ms;
    total += ms;
  }
};

}  // namespace

int wmain() {
  BenchWatchdog watchdog("profile_bench", "the whole run", 300 * 1000);
  // The device is the virtual one, with nothing to wait for.
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder =
      std::wstring(temp) + L"profile_bench_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring ours = folder + L"\\LastProfile.ini";
  const std::wstring perKey = folder + L"\\PerKey.ini";

  TAudioMainForm form(nullptr);
  form.InitConfigImage();
  form.m_nCurrentEffect = 3;
  IniDocument composed;
  form.ComposeProfile(&composed, ours);
  const std::vector<Entry> entries = Entries(composed);

  Timing saveOurs, savePerKey, loadOurs, readOurs, readPerKey;
  int mismatches = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Save: the whole profile in one replace, against one system write per key
    // (composing the values is part of both).
    DeleteFileW(perKey.c_str());
    double t0 = NowMs();
    if (form.SaveToINI(ours) != 0) {
      fwprintf(stderr, L"save failed\n");
      return 1;
    }
    double t1 = NowMs();
    IniDocument values;
    form.ComposeProfile(&values, perKey);
    for (const Entry& e : Entries(values)) {
      WriteIniString(perKey, e.section.c_str(), e.key.c_str(), e.value.c_str());
    }
    double t2 = NowMs();
    saveOurs.Add(round, t1 - t0);
    savePerKey.Add(round, t2 - t1);

    // Load: every key read once from each file.
    t0 = NowMs();
    IniDocument loaded;
    loaded.Load(ours);
    std::vector<std::wstring> a;
    for (const Entry& e : entries) {
      std::wstring v;
      loaded.Get(e.section.c_str(), e.key.c_str(), &v);
      a.push_back(v);
    }
    t1 = NowMs();
    std::vector<std::wstring> b;
    wchar_t buffer[256];
    for (const Entry& e : entries) {
      GetPrivateProfileStringW(e.section.c_str(), e.key.c_str(), L"", buffer, 256, perKey.c_str());
      b.push_back(buffer);
    }
    t2 = NowMs();
    readOurs.Add(round, t1 - t0);
    readPerKey.Add(round, t2 - t1);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (a[i] != b[i] || a[i] != entries[i].value) ++mismatches;
    }

    // The whole load as the start-up runs it (device inactive: no device steps).
    t0 = NowMs();
    form.LoadFromINI(ours);
    loadOurs.Add(round, NowMs() - t0);
  }
  DeleteFileW(ours.c_str());
  DeleteFileW(perKey.c_str());
  RemoveDirectoryW(folder.c_str());

  wprintf(L"profile: %u keys; %d rounds (first, best, mean in ms)\n",
          static_cast<unsigned>(entries.size()), kRounds);
  auto row = [](const wchar_t* what, const Timing& t) {
    wprintf(L"%-52ls %8.3f %8.3f %8.3f\n", what, t.first, t.best, t.total / kRounds);
  };
  row(L"save, one file replaced in one step", saveOurs);
  row(L"save, WritePrivateProfileStringW per key", savePerKey);
  row(L"read every key, one load of the file", readOurs);
  row(L"read every key, GetPrivateProfileStringW per key", readPerKey);
  row(L"LoadFromINI whole (device inactive)", loadOurs);
  wprintf(L"ratio per-key / one-step: save best %.1f, mean %.1f; read best %.1f, mean %.1f\n",
          savePerKey.best / saveOurs.best, savePerKey.total / saveOurs.total,
          readPerKey.best / readOurs.best, readPerKey.total / readOurs.total);
  wprintf(L"mismatched values: %d\n", mismatches);
  return mismatches == 0 ? 0 : 2;
}
