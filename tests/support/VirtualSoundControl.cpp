// The sound exports of VirtualDevice72xx.dll for the tests.
#include "tests/support/VirtualSoundControl.h"

#include <windows.h>

namespace testsupport {

// The static inside the function is built on the first call, so the library is loaded then and not
// at program start. Every caller shares that one object.
VirtualSoundControl& VirtualSoundControl::Get() {
  static VirtualSoundControl control;
  return control;
}

VirtualSoundControl::VirtualSoundControl() {
  module_ = LoadLibraryW(L"VirtualDevice72xx.dll");
  // One export stands for the whole set here. The other methods still look up their own export and
  // answer with -1, false, zeros or an empty list when it is absent.
  loaded_ = module_ != nullptr && proc("VDev_SetCaptureDevice") != nullptr;
}

void* VirtualSoundControl::proc(const char* name) const {
  // Null covers both a library that did not load and a name it does not export, so callers need
  // just one check.
  return module_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), name)) : nullptr;
}

int VirtualSoundControl::SetCapture(bool present, uint8_t meanDeviation) {
  auto fn = reinterpret_cast<int (*)(int, uint8_t)>(proc("VDev_SetCaptureDevice"));
  return fn ? fn(present ? 1 : 0, meanDeviation) : -1;
}

uint32_t VirtualSoundControl::PlaybackBytes() {
  auto fn = reinterpret_cast<int (*)(uint32_t*)>(proc("VDev_PlaybackBytes"));
  uint32_t bytes = 0;
  if (fn) fn(&bytes);
  return bytes;
}

std::vector<std::wstring> VirtualSoundControl::Endpoints() {
  auto count = reinterpret_cast<int (*)()>(proc("VDev_PropertyEndpointCount"));
  auto key = reinterpret_cast<int (*)(int, wchar_t*, int)>(proc("VDev_PropertyEndpointKey"));
  std::vector<std::wstring> keys;
  if (!count || !key) return keys;
  for (int i = 0, n = count(); i < n; ++i) {
    // The zeroed buffer keeps the text terminated and gives an empty name if nothing is written.
    // The entry is added either way, so a position in the list stays equal to the endpoint number.
    wchar_t name[260] = {};
    key(i, name, 260);
    keys.emplace_back(name);
  }
  return keys;
}

bool VirtualSoundControl::ReadProperty(int endpoint, const std::wstring& name, uint32_t& type,
                                       std::vector<uint8_t>& data) {
  auto fn = reinterpret_cast<int (*)(int, const wchar_t*, uint32_t*, uint8_t*, uint32_t*)>(proc("VDev_PropertyRead"));
  data.clear();
  uint32_t size = 0;
  // The first call passes no buffer and must answer 4 while setting size. The second call fills
  // the resized vector and must answer 0.
  if (!fn || fn(endpoint, name.c_str(), &type, nullptr, &size) != 4) return false;
  data.resize(size);
  return fn(endpoint, name.c_str(), &type, data.data(), &size) == 0;
}

int VirtualSoundControl::WriteProperty(int endpoint, const std::wstring& name, uint32_t type,
                                       const std::vector<uint8_t>& data) {
  auto fn = reinterpret_cast<int (*)(int, const wchar_t*, uint32_t, const uint8_t*, uint32_t)>(
      proc("VDev_PropertyWrite"));
  return fn ? fn(endpoint, name.c_str(), type, data.data(), static_cast<uint32_t>(data.size())) : -1;
}

int VirtualSoundControl::WriteText(int endpoint, const std::wstring& name, const std::wstring& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.c_str());
  // The terminator is stored with the text: L"on" is written as 3 characters, 6 bytes with the
  // two-byte wchar_t of Windows.
  return WriteProperty(endpoint, name, REG_SZ,
                       std::vector<uint8_t>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t)));
}

int VirtualSoundControl::DeleteProperty(int endpoint, const std::wstring& name) {
  auto fn = reinterpret_cast<int (*)(int, const wchar_t*)>(proc("VDev_PropertyDelete"));
  return fn ? fn(endpoint, name.c_str()) : -1;
}

int VirtualSoundControl::SetAudioService(bool present, uint32_t state, bool refuseStop, uint32_t stopQueries,
                                         uint32_t waitHint, bool startFails) {
  auto fn = reinterpret_cast<int (*)(int, uint32_t, int, uint32_t, uint32_t, int)>(proc("VDev_SetAudioService"));
  return fn ? fn(present, state, refuseStop, stopQueries, waitHint, startFails) : -1;
}

AudioServiceCounts VirtualSoundControl::ServiceCounts() {
  auto fn = reinterpret_cast<int (*)(uint32_t*, uint32_t*, uint32_t*)>(proc("VDev_GetAudioServiceCounts"));
  // Zeroed first, so a library without the export reads as no stops, starts or queries.
  AudioServiceCounts counts = {};
  if (fn) fn(&counts.stops, &counts.starts, &counts.queries);
  return counts;
}

}  // namespace testsupport
