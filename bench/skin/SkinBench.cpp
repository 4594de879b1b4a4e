// Times the skin work of start-up and of the Skin menu on the default skin:
// the full load (SkinSetting.ini) with the skin pass, first with every picture
// decoded afresh, then a switch to a second skin folder (new decodes), then
// switches back and forth with the decodes already made.
//
//   skin_bench.exe   (from <build>/bench; reads <build>/out/Skin)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchWatchdog.h"
#include "config/AudioConfig.h"
#include "panel/main/USBAudioMain.h"
#include "ui/Graphics.h"

namespace {

std::wstring BuildFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.find_last_of(L'\\'));
  folder.resize(folder.find_last_of(L'\\') + 1);
  return folder;
}

// Copies the files of from (not its sub-folders) into to.
int CopyFolderFiles(const std::wstring& from, const std::wstring& to) {
  CreateDirectoryW(to.c_str(), nullptr);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((from + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (CopyFileW((from + found.cFileName).c_str(), (to + found.cFileName).c_str(), FALSE)) ++count;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return count;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Timing {
  double load;
  double pass;
};

Timing LoadAndApply(TAudioMainForm& form, const wchar_t* skin) {
  wcscpy(form.m_tcSkin, skin);
  const auto t0 = std::chrono::steady_clock::now();
  form.LoadSkinSetting(form.m_tcSkin);
  const auto t1 = std::chrono::steady_clock::now();
  form.ApplySkin();
  const auto t2 = std::chrono::steady_clock::now();
  return {Ms(t1 - t0), Ms(t2 - t1)};
}

}  // namespace

int wmain() {
  BenchWatchdog watchdog("skin_bench", "the whole run", 300 * 1000);
  const std::wstring out = BuildFolder() + L"out\\";
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // A program folder of our own with two skins: the default one at the skin
  // root and a copy in Skin\Second.
  const std::wstring program = std::wstring(temp) + L"calder-skin-bench\\";
  CreateDirectoryW(program.c_str(), nullptr);
  CopyFileW((out + L"AudioConfig.cfg").c_str(), (program + L"AudioConfig.cfg").c_str(), FALSE);
  const int pictures = CopyFolderFiles(out + L"Skin\\", program + L"Skin\\");
  CopyFolderFiles(out + L"Skin\\", program + L"Skin\\Second\\");
  if (pictures == 0) {
    std::fprintf(stderr, "no default skin in %ls\n", out.c_str());
    return 1;
  }

  TAudioMainForm form(nullptr);
  form.m_strProgramPath = program;
  ReadAudioConfig(L"AudioConfig.cfg", program + L"Calder.exe", &form.m_AppFolderPath);

  // The picture decoder's one-time start-up in the process, apart from the skin work.
  const auto s0 = std::chrono::steady_clock::now();
  ui::LoadGraphic(out + L"Skin\\Knob.png");
  const double decoderStart = Ms(std::chrono::steady_clock::now() - s0);

  const Timing first = LoadAndApply(form, L"");
  const Timing second = LoadAndApply(form, L"Second");
  std::vector<double> loads, passes;
  for (int i = 0; i < 20; ++i) {
    const Timing t = LoadAndApply(form, i % 2 ? L"Second" : L"");
    loads.push_back(t.load);
    passes.push_back(t.pass);
  }
  std::sort(loads.begin(), loads.end());
  std::sort(passes.begin(), passes.end());

  std::printf("default skin: %d files; picture decoder start-up %.1f ms (once per process)\n", pictures,
              decoderStart);
  std::printf("start-up, pictures decoded afresh: load %.1f ms + skin pass %.1f ms = %.1f ms\n",
              first.load, first.pass, first.load + first.pass);
  std::printf("switch to a second skin folder:    load %.1f ms + skin pass %.1f ms = %.1f ms\n",
              second.load, second.pass, second.load + second.pass);
  std::printf("switch, decodes already made (median of 20): load %.1f ms + skin pass %.1f ms\n",
              loads[loads.size() / 2], passes[passes.size() / 2]);
  return 0;
}
