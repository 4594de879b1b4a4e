/*
 * Turns the forms on screen, the virtual device, watched files and registry values into lines of
 * text, and reports what changed between two moments. Take compares each of these with the state
 * it kept last time, prints the differences in that fixed order, adds the notes, and makes the new
 * state the base for the next call. Restart sets a new base without printing, while Whole and
 * WindowText print full window lines and leave the base alone. RecordFile takes such texts step by
 * step and compares them with a stored record in the tests' source folder, or writes that record
 * when CALDER_WRITE_RECORDS starts with 1.
 */
#include "tests/support/WindowRecord.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <sstream>

#include "tests/support/TestFiles.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/TrayIcon.h"

#ifndef CALDER_TESTS_SOURCE_DIR
#error "CALDER_TESTS_SOURCE_DIR must name the tests' source folder"
#endif

namespace testsupport {
namespace {

std::string Utf8(const std::wstring& text) {
  // The conversion call fails on a length of zero, so empty text returns before it. Since the
  // length is passed explicitly, n counts no terminator and the string gets exactly n bytes.
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Hex(uint32_t value, int digits = 0) {
  char buffer[16];
  // The width is a minimum, not a limit: Hex(5, 2) gives 0x05 and Hex(0x1234, 2) gives 0x1234. The
  // longest result, 0x and eight digits, fits the buffer.
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, static_cast<unsigned>(value));
  return buffer;
}

// Escapes line breaks, so that a caption of several lines stays on one line of the record. Records
// are compared and read back line by line, and a raw break would split the entry.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Colour(ui::TColor color) {
  if (color == ui::clNone) return "none";
  if (color == ui::clDefault) return "default";
  // A system colour is written by its low byte instead of the colour it stands for, so the text
  // does not follow the colour scheme of the machine.
  if ((color & ui::clSystemColor) == ui::clSystemColor) return "system" + std::to_string(color & 0xFF);
  return Hex(static_cast<uint32_t>(color), 6);
}

std::string Font(const ui::TFont& font, const WindowRecord& record) {
  // Gives name, height and colour, then the styles in a fixed order, as in
  // Tahoma/-11/0x000000/bold. The fixed order keeps equal fonts equal as text.
  std::string out = record.Text(font.Name()) + "/" + std::to_string(font.Height()) + "/" + Colour(font.Color());
  const ui::TFontStyles s = font.Style();
  if (s & ui::fsBold) out += "/bold";
  if (s & ui::fsItalic) out += "/italic";
  if (s & ui::fsUnderline) out += "/underline";
  if (s & ui::fsStrikeOut) out += "/strikeout";
  return out;
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// FNV-1a over a picture's size and pixels.
uint64_t PictureHash(const ui::TGraphicData& data) {
  uint64_t h = 1469598103934665603ull;
  // Feeds the four bytes lowest first. Width and height go in before the pixels, so a 2x8 and a
  // 4x4 picture with the same sixteen pixels hash different input.
  auto add = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  add(static_cast<uint32_t>(data.Width()));
  add(static_cast<uint32_t>(data.Height()));
  for (const uint32_t p : data.Pixels()) add(p);
  return h;
}

bool IsPictureFile(const std::wstring& name) {
  // The last dot decides and case does not matter: a.b.PNG is a picture, while a name without a
  // dot or ending in one is not.
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring ext = name.substr(dot + 1);
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  return ext == L"bmp" || ext == L"png" || ext == L"jpg" || ext == L"jpeg" || ext == L"gif";
}

// Every picture file under folder (with its trailing backslash), relative paths, sorted.
void ListPictures(const std::wstring& folder, const std::wstring& relative, std::vector<std::wstring>& out) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + relative + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  // Subfolders are collected and visited only after the search handle is closed, so no handle
  // stays open while the function calls itself.
  std::vector<std::wstring> folders;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      folders.push_back(relative + name + L"\\");
    else if (IsPictureFile(name))
      out.push_back(relative + name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // A fixed folder order matters because NamePicture keeps the first name it is given for equal
  // pixels.
  std::sort(folders.begin(), folders.end());
  for (const auto& f : folders) ListPictures(folder, f, out);
}

// A name among siblings, made unique with "#n".
std::string SiblingName(const ui::TComponent& c, std::map<std::string, int>& seen, const WindowRecord& record) {
  std::string base = c.Name().empty() ? "<" + Utf8(c.ClassName()) + ">" : record.Text(c.Name());
  // The count is taken before it is raised, so the first Label stays Label, the next becomes
  // Label#2 and then Label#3. A component without a name is called by its class, as in <TLabel>.
  const int n = seen[base]++;
  return n == 0 ? base : base + "#" + std::to_string(n + 1);
}

// Brings the bytes of a text file to UTF-8, so that files in different encodings can be compared
// as lines. The byte order mark decides: FF FE means UTF-16, EF BB BF means UTF-8, and a file
// without either is read in the system code page.
std::string TextFileContent(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // Two bytes are taken off for the mark and the rest is halved: 8 bytes give 3 characters. An
    // odd last byte is dropped, which keeps the copy below inside the source.
    std::wstring w((bytes.size() - 2) / 2, L'\0');
    std::memcpy(w.data(), bytes.data() + 2, w.size() * 2);
    return Utf8(w);
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  // The system code page.
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // An empty file also ends up here, with n as 0, and gives empty text.
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
  return Utf8(w);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    // Carriage returns are dropped wherever they stand, so texts with Windows and Unix line ends
    // give the same lines.
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // A last line without a line break still counts, but a closing break adds no empty line: "a\nb"
  // and "a\nb\n" both give two lines.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A line difference ("- old", "+ new") by the longest common subsequence.
std::string LineDiff(const std::vector<std::string>& a, const std::vector<std::string>& b, const std::string& indent) {
  const size_t n = a.size(), m = b.size();
  // lcs[i][j] is the length of the longest common subsequence of a from i on and b from j on. The
  // extra row and column of zeros are the ends of the texts. Filling from the back lets the walk
  // below run forwards; the table needs (n + 1) * (m + 1) numbers, so long inputs are costly.
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::string out;
  size_t i = 0, j = 0;
  // Equal lines are stepped over without output. Otherwise the side whose removal keeps the longer
  // common rest is printed, and a tie prints the old line first: {x, y} against {x, z} skips x,
  // then gives "- y" and "+ z".
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      ++i, ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      out += indent + "- " + a[i++] + "\n";
    } else {
      out += indent + "+ " + b[j++] + "\n";
    }
  }
  return out;
}

// ---- The virtual device's exports ----

struct DeviceApi {
  // The pointers stay null when the library or an export is absent. Check Usable before calling
  // the required ones, and check each of the later, optional ones where it is called.
  HMODULE module = nullptr;
  int (*getCallCount)(uint32_t*, uint32_t*) = nullptr;
  int (*getCallEx)(uint32_t, char*, int, uint32_t*, uint32_t*, uint32_t*) = nullptr;
  int (*readRegister)(uint16_t, uint8_t*) = nullptr;
  int (*readI2C)(uint8_t, uint8_t, uint8_t*) = nullptr;
  int (*readLedEeprom)(uint8_t, uint8_t*) = nullptr;
  int (*getLedSettings)(uint8_t*, uint8_t*) = nullptr;
  int (*getGpio)(uint8_t, uint8_t*, uint8_t*, uint8_t*) = nullptr;
  int (*getFeature)(const char*, int32_t*) = nullptr;
  int (*getFeatureFloat)(const char*, float*) = nullptr;
  int (*getEncParams)(uint8_t*) = nullptr;
  int (*isPlugged)(int*, int*) = nullptr;
  int (*pendingCommit)(char*, int) = nullptr;
  // These log a call of their own, which the record leaves out.
  int (*captureDeviceCount)() = nullptr;
  int (*endpointGetVolumeStep)(int, uint32_t*, uint32_t*) = nullptr;
  int (*endpointGetMute)(int, int*) = nullptr;
  int (*endpointGetAutoGain)(int, int*) = nullptr;
  int (*propertyEndpointCount)() = nullptr;
  int (*propertyRead)(int, const wchar_t*, uint32_t*, uint8_t*, uint32_t*) = nullptr;
  int (*audioServiceCounts)(uint32_t*, uint32_t*, uint32_t*) = nullptr;

  static const DeviceApi& Get() {
    // The lookup runs once per process, on the first call, and its result is kept even when the
    // library was not found.
    static const DeviceApi api = [] {
      DeviceApi a;
      // A module that is already in the process is used first, so the record looks at the same
      // device as the program under test. It is loaded only when nothing has loaded it yet.
      a.module = GetModuleHandleW(L"VirtualDevice72xx.dll");
      if (a.module == nullptr) a.module = LoadLibraryW(L"VirtualDevice72xx.dll");
      if (a.module == nullptr) return a;
      // Taking the pointer by reference lets its own type choose the cast, so a signature is
      // written only once, at the member. It must match the export, as nothing checks it here.
      auto get = [&a](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
            reinterpret_cast<void*>(GetProcAddress(a.module, name)));
      };
      get(a.getCallCount, "VDev_GetCallCount");
      get(a.getCallEx, "VDev_GetCallEx");
      get(a.readRegister, "VDev_ReadRegister");
      get(a.readI2C, "VDev_ReadI2C");
      get(a.readLedEeprom, "VDev_ReadLedEeprom");
      get(a.getLedSettings, "VDev_GetLedSettings");
      get(a.getGpio, "VDev_GetGpio");
      get(a.getFeature, "VDev_GetFeatureValue");
      get(a.getFeatureFloat, "VDev_GetFeatureFloat");
      get(a.getEncParams, "VDev_GetEncParams");
      get(a.isPlugged, "VDev_IsPlugged");
      get(a.pendingCommit, "VDev_GetPendingCommit");
      get(a.captureDeviceCount, "VDev_CaptureDeviceCount");
      get(a.endpointGetVolumeStep, "VDev_EndpointGetVolumeStep");
      get(a.endpointGetMute, "VDev_EndpointGetMute");
      get(a.endpointGetAutoGain, "VDev_EndpointGetAutoGain");
      get(a.propertyEndpointCount, "VDev_PropertyEndpointCount");
      get(a.propertyRead, "VDev_PropertyRead");
      get(a.audioServiceCounts, "VDev_GetAudioServiceCounts");
      return a;
    }();
    return api;
  }
  bool Usable() const {
    // Lists the exports that DeviceChanges and ReadDevice call without a check of their own. An
    // export newly called that way has to be added here, or an older library leads to a call
    // through null.
    return getCallCount && getCallEx && readRegister && readI2C && readLedEeprom && getLedSettings && getGpio &&
           getFeature && getFeatureFloat && getEncParams && isPlugged && pendingCommit;
  }
};

const char* const kFeatures[] = {"EncOn",         "EncLevel",        "VoiceMagicOn",     "VoiceMagicEnable",
                                 "VoiceMagicLevel", "Virtual7ch1On", "Virtual7ch1BlockEnable",
                                 "Virtual7ch1Blocks", "EnvironmentEffect", "AppliedValue", "ApplyCount",
                                 "ExtensionParam0", "ExtensionParam1", "ExtensionParam2", "ExtensionParam3",
                                 "ExtensionParam4", "ExtensionParam5", "ExtensionParam6", "ExtensionParam7",
                                 "EqOn",          "3DOn",            "ActiveVendorId",   "ActiveProductId"};
const char* const kFloatFeatures[] = {"Virtual7ch1Scalar", "Distance0", "Distance1", "Distance2", "Distance3",
                                      "Distance4",         "Distance5", "Distance6", "Distance7", "Angle0",
                                      "Angle1",            "Angle2",    "Angle3",    "Angle4",    "Angle5",
                                      "Angle6",            "Angle7"};
constexpr uint8_t kI2CSlaves[] = {0x50, 0x51, 0x3A};
constexpr int kGpioPins = 16;

// The first argument of these operations is a handle or token of the run.
bool TakesHandleFirst(const std::string& op) {
  return op == "Hid.Close" || op == "Hid.GetAttributes" || op == "Hid.GetCaps" || op == "Hid.SetOutputReport" ||
         op == "Hid.GetInputReport" || op == "Control.Close" || op == "Control.IoControl" ||
         op == "Notify.Unregister";
}

// Named values a state is compared by.
using Values = std::map<std::string, std::string>;

}  // namespace

struct WindowRecord::DeviceState {
  // The number of the first log entry not yet reported. It moves together with values, so that
  // each record covers the calls and the state changes of the same stretch of the run.
  uint32_t nextCall = 0;
  std::set<uint32_t> skip;  // calls the record's own reads logged
  Values values;
};

namespace {

// Reads the whole device into named texts. A read that does not answer 0 leaves its name out, and
// DeviceChanges turns such a gap into "none", or 0x00 for a register.
Values ReadDevice(const DeviceApi& api) {
  Values v;
  int plugged = 0, hid = 0;
  api.isPlugged(&plugged, &hid);
  v["plugged"] = YesNo(plugged != 0);
  v["hid interface"] = YesNo(hid != 0);
  // The counter is wider than a register number because a 16-bit one would wrap before reaching
  // 0x10000 and the loop would not end. Registers at zero are left out, which keeps the map small.
  for (uint32_t reg = 0; reg < 0x10000; ++reg) {
    uint8_t value = 0;
    if (api.readRegister(static_cast<uint16_t>(reg), &value) == 0 && value != 0)
      v["register " + Hex(reg, 4)] = Hex(value, 2);
  }
  for (const uint8_t slave : kI2CSlaves)
    for (int address = 0; address < 256; ++address) {
      uint8_t value = 0;
      if (api.readI2C(slave, static_cast<uint8_t>(address), &value) == 0)
        v["i2c " + Hex(slave, 2) + ":" + Hex(static_cast<uint32_t>(address), 2)] = Hex(value, 2);
    }
  for (int address = 0; address < 256; ++address) {
    uint8_t value = 0;
    if (api.readLedEeprom(static_cast<uint8_t>(address), &value) == 0)
      v["led memory " + Hex(static_cast<uint32_t>(address), 2)] = Hex(value, 2);
  }
  uint8_t step = 0, brightness = 0;
  if (api.getLedSettings(&step, &brightness) == 0) {
    v["led step"] = std::to_string(step);
    v["led brightness"] = std::to_string(brightness);
  }
  for (int pin = 0; pin < kGpioPins; ++pin) {
    uint8_t mode = 0, latch = 0, input = 0;
    if (api.getGpio(static_cast<uint8_t>(pin), &mode, &latch, &input) != 0) continue;
    v["gpio " + std::to_string(pin)] = std::string(mode ? "output" : "input") + " latch " + std::to_string(latch) +
                                       " outside " + std::to_string(input);
  }
  for (const char* name : kFeatures) {
    int32_t value = 0;
    if (api.getFeature(name, &value) == 0) v[std::string("feature ") + name] = std::to_string(value);
  }
  for (const char* name : kFloatFeatures) {
    float value = 0;
    if (api.getFeatureFloat(name, &value) == 0) {
      char buffer[32];
      // Four decimals are kept, so a difference too small to change them does not appear as a
      // change.
      std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(value));
      v[std::string("feature ") + name] = buffer;
    }
  }
  std::array<uint8_t, 16> enc{};
  if (api.getEncParams(enc.data()) == 0) {
    std::string text;
    // Hex puts 0x in front and substr(2) takes it off again, so the bytes 10 and 255 are written
    // as "0A FF".
    for (const uint8_t b : enc) text += (text.empty() ? "" : " ") + Hex(b, 2).substr(2);
    v["noise cancellation block"] = text;
  }
  char pending[256] = {};
  api.pendingCommit(pending, sizeof pending);
  v["waiting for commit"] = Quote(pending);
  // The device's own microphone (the last capture device while plugged).
  if (api.captureDeviceCount && api.endpointGetVolumeStep && api.endpointGetMute && api.endpointGetAutoGain &&
      plugged) {
    // With no capture device the index is -1, and the checks below leave all three microphone
    // values out.
    const int index = api.captureDeviceCount() - 1;
    uint32_t step = 0, steps = 0;
    int muted = 0, gain = 0;
    if (index >= 0 && api.endpointGetVolumeStep(index, &step, &steps) == 0)
      v["microphone volume step"] = std::to_string(step);
    if (index >= 0 && api.endpointGetMute(index, &muted) == 0) v["microphone muted"] = YesNo(muted != 0);
    if (index >= 0 && api.endpointGetAutoGain(index, &gain) == 0) v["microphone automatic gain"] = YesNo(gain != 0);
  }
  // The capture endpoints' listen-to-this-device properties.
  if (api.propertyEndpointCount && api.propertyRead) {
    const int endpoints = api.propertyEndpointCount();
    for (int e = 0; e < endpoints; ++e)
      for (const wchar_t* name : {L"{24dbb0fc-9311-4b3d-9cf0-18ff155639d4},1", L"{24dbb0fc-9311-4b3d-9cf0-18ff155639d4},4"}) {
        // size goes in as the room in data and comes back as the length of the value. An absent
        // property is skipped and so later shows as "none".
        uint8_t data[64] = {};
        uint32_t type = 0, size = sizeof data;
        if (api.propertyRead(e, name, &type, data, &size) != 0) continue;
        std::string text = "type " + std::to_string(type);
        // The second bound keeps the loop inside the 64 bytes even if a larger size is reported.
        for (uint32_t i = 0; i < size && i < sizeof data; ++i) text += " " + Hex(data[i], 2).substr(2);
        v["endpoint " + std::to_string(e) + " property " + Utf8(name)] = text;
      }
  }
  if (api.audioServiceCounts) {
    uint32_t stops = 0, starts = 0, queries = 0;
    // The query count is fetched because the export takes three pointers, but it is not printed,
    // so a different number of status queries alone makes no difference in the record.
    if (api.audioServiceCounts(&stops, &starts, &queries) == 0)
      v["audio service"] = std::to_string(stops) + " stops, " + std::to_string(starts) + " starts";
  }
  return v;
}

// Reads the device's state, and leaves the calls these reads logged out of
// the next records (skip): they are the record's, not the program's.
Values ReadDeviceAndSkip(const DeviceApi& api, std::set<uint32_t>& skip) {
  // Log entries from before up to after were made during the reading, but other threads may have
  // added some of them. Only this thread's are skipped: with before 10, after 14 and entry 12 from
  // a worker, the set gets 10, 11 and 13, and 12 is still reported.
  uint32_t before = 0, first = 0, after = 0;
  api.getCallCount(&before, &first);
  Values v = ReadDevice(api);
  api.getCallCount(&after, &first);
  const DWORD self = GetCurrentThreadId();
  for (uint32_t i = before; i < after; ++i) {
    char op[96] = {};
    uint32_t args[6] = {}, thread = 0, time = 0;
    if (api.getCallEx(i, op, sizeof op, args, &thread, &time) == 0 && thread == self) skip.insert(i);
  }
  return v;
}

std::string CallLine(const std::string& op, const uint32_t (&args)[6]) {
  // Only the first four arguments are listed by position. args[4] and args[5] hold the time-out
  // and the report ID and are added by name at the end, when not zero.
  std::vector<uint32_t> a(args, args + 4);
  // A handle differs from run to run and would make equal runs look different. After the erase
  // every later argument stands one place lower.
  if (TakesHandleFirst(op)) a.erase(a.begin());
  std::string line = op;
  // With the handle gone, a[0] is the length and a[1] packs four report bytes, lowest first:
  // 0x04030201 is written as "01 02 03 04". Four bytes are printed whatever the length.
  if (op == "Hid.SetOutputReport" && a.size() >= 2) {
    line += " length " + std::to_string(a[0]) + " bytes";
    for (int i = 0; i < 4; ++i) line += " " + Hex((a[1] >> (8 * i)) & 0xFF, 2).substr(2);
    return line;
  }
  while (!a.empty() && a.back() == 0) a.pop_back();
  line += "(";
  // Zeros at the end have been dropped by now, but a zero before another value stays: 0x50, 0, 1,
  // 0 is written as (0x50, 0x0, 0x1), and four zeros give ().
  for (size_t i = 0; i < a.size(); ++i) line += (i ? ", " : "") + Hex(a[i]);
  line += ")";
  if (args[4] != 0) line += " timeout " + std::to_string(args[4]);
  if (args[5] != 0) line += " report " + std::to_string(args[5]);
  return line;
}

}  // namespace

// ---------------------------------------------------------------------------

WindowRecord::WindowRecord(bool recordDevice)
    : m_recordDevice(recordDevice), m_device(std::make_unique<DeviceState>()) {
  // Makes the present device state the base, so calls logged before the record was built are not
  // reported by the first Take.
  Restart();
}

// Defined here because the unique_ptr to DeviceState can only be destroyed where that type is
// complete, and it is defined in this source file.
WindowRecord::~WindowRecord() = default;

void WindowRecord::Track(ui::TForm* form) {
  // A tracked form is recorded even while hidden. The pointer is borrowed and a second call for
  // the same form changes nothing. SnapWindows drops it once the application no longer lists the
  // form.
  if (std::find(m_tracked.begin(), m_tracked.end(), form) == m_tracked.end()) m_tracked.push_back(form);
}

// Replaces the earlier list, and an empty list lifts the limit. The limit also holds for tracked
// forms, while a hidden form named here still needs Track to be recorded.
void WindowRecord::OnlyForms(std::vector<const ui::TForm*> forms) { m_only = std::move(forms); }

// The name must match the log exactly. The calls are only left out of the text; a state change
// they cause is still reported.
void WindowRecord::IgnoreOperation(const std::string& operation) { m_ignoredOperations.insert(operation); }

void WindowRecord::IgnoreProperty(const std::wstring& controlName, const std::string& property) {
  // The property is the key as it appears in a record, such as bounds or caption, and the control
  // is matched by name in whichever form it is. Menu, tray and timer lines and the keyboard state
  // are built without this filter.
  m_ignoredProps.insert({controlName, property});
}

void WindowRecord::WatchFile(const std::wstring& path, const std::wstring& label) {
  Watched w;
  w.path = path;
  w.label = label;
  // The content at this moment is the base. A path that does not exist yet may be watched too, and
  // is reported as written once the file appears; a folder of that name counts as no file.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  w.existed = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (w.existed) w.bytes = ReadFileBytes(path);
  m_files.push_back(std::move(w));
}

void WindowRecord::WatchRegistryValue(HKEY root, const std::wstring& subkey, const std::wstring& value,
                                      const std::wstring& label) {
  WatchedValue w{root, subkey, value, label, {}};
  // The value is read at once as the base, so only changes made after this call are reported.
  w.text = RegistryText(w);
  m_values.push_back(std::move(w));
}

std::string WindowRecord::RegistryText(const WatchedValue& w) const {
  HKEY key = nullptr;
  // A missing key, a missing value and a failed read all give "none", so a record does not tell
  // them apart.
  if (RegOpenKeyExW(w.root, w.subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "none";
  DWORD type = 0, size = 0;
  std::string text = "none";
  if (RegQueryValueExW(key, w.value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // The registry may hold a string without its terminator. The two extra zero bytes end it,
    // since the text below is read from a bare pointer up to the first null.
    std::vector<BYTE> data(size + 2, 0);
    if (RegQueryValueExW(key, w.value.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      // The size is checked as well as the type, as the registry does not force a REG_DWORD to
      // hold four bytes. One of another length falls through to the byte listing, such as "type 4:
      // 01 02".
      if (type == REG_DWORD && size == 4) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), 4);
        text = std::to_string(number);
      } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        text = Quote(Text(reinterpret_cast<const wchar_t*>(data.data())));
      } else {
        text = "type " + std::to_string(type) + ":";
        for (DWORD i = 0; i < size; ++i) text += " " + Hex(data[i], 2).substr(2);
      }
    }
  }
  RegCloseKey(key);
  return text;
}

void WindowRecord::NamePictures(const std::wstring& folder, const std::wstring& prefix) {
  std::wstring f = folder;
  if (!f.empty() && f.back() != L'\\' && f.back() != L'/') f += L'\\';
  // Only notes the folder. The files are decoded when PictureName first needs a name, so a record
  // that meets no picture does not pay for it.
  m_pictureFolders.push_back({f, prefix});
}

void WindowRecord::NamePicture(const std::shared_ptr<const ui::TGraphicData>& picture, const std::wstring& name) {
  if (!picture) return;
  // Holding the picture keeps its address taken. Otherwise the address could be reused by another
  // picture, which m_pictureByData would then call by this name.
  m_keptPictures.push_back(picture);
  m_pictureByData.emplace(picture.get(), name);
  // emplace does not overwrite, so of several pictures with equal pixels the first one named gives
  // its name to all that are found by hash.
  m_pictureByHash.emplace(PictureHash(*picture), name);
}

void WindowRecord::EnsurePictureNames() {
  for (const auto& [folder, prefix] : m_pictureFolders) {
    std::vector<std::wstring> files;
    ListPictures(folder, L"", files);
    for (const auto& file : files) {
      try {
        NamePicture(ui::LoadGraphic(folder + file), prefix + file);
      } catch (...) {
        // A file that does not decode names nothing.
      }
    }
  }
  // Emptied so that each folder is read once. A folder added afterwards is read at the next
  // picture that needs a name.
  m_pictureFolders.clear();
}

void WindowRecord::AliasPath(const std::wstring& path, const std::wstring& alias) {
  std::wstring p = path;
  while (!p.empty() && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  // An empty path would match at every position of a text without moving on, and Text would not
  // end.
  if (p.empty()) return;
  m_aliases.push_back({p, alias});
  // Longest first, so that a folder inside another is replaced whole.
  std::stable_sort(m_aliases.begin(), m_aliases.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

// Writes text as UTF-8 with the known paths replaced, so that records do not depend on where the
// run keeps its folders. Case is ignored and both slashes count as the same. Characters outside a
// match are copied from the original text and keep their case.
std::string WindowRecord::Text(const std::wstring& text) const {
  if (m_aliases.empty()) return Utf8(text);
  // Lowered character by character, so the copy has the same length and position i means the same
  // place in both strings.
  std::wstring lower = text;
  for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  std::wstring out;
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (const auto& [path, alias] : m_aliases) {
      // Keeps the comparison below from reading past the end of the text.
      if (path.size() > text.size() - i) continue;
      bool same = true;
      for (size_t k = 0; k < path.size() && same; ++k) {
        wchar_t a = lower[i + k], b = static_cast<wchar_t>(std::towlower(path[k]));
        if (a == L'/') a = L'\\';
        if (b == L'/') b = L'\\';
        same = a == b;
      }
      if (same) {
        out += alias;
        i += path.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return Utf8(out);
}

// Notes wait for the next Take, which prints them in order after all changes and then clears them.
// Restart throws away those still waiting.
void WindowRecord::Note(const std::string& line) { m_notes.push_back(line); }

std::string WindowRecord::Describe(const ui::MessageBoxCall& box) {
  std::string flags;
  // The flags hold the button set and the icon in separate bit fields. MB_YESNO with
  // MB_ICONQUESTION and MB_DEFBUTTON2 is written as [Yes/No question 0x100], where the last part
  // is whatever lies outside both fields.
  const UINT buttons = box.flags & MB_TYPEMASK, icon = box.flags & MB_ICONMASK;
  static const char* const kButtons[] = {"OK", "OK/Cancel", "Abort/Retry/Ignore", "Yes/No/Cancel", "Yes/No",
                                         "Retry/Cancel", "Cancel/Try/Continue"};
  // The table is indexed by the button value, so its order must stay that of the MB_ constants. A
  // value past its end is written as a number.
  flags = buttons < 7 ? kButtons[buttons] : Hex(buttons);
  if (icon == MB_ICONERROR) flags += " error";
  if (icon == MB_ICONWARNING) flags += " warning";
  if (icon == MB_ICONINFORMATION) flags += " information";
  if (icon == MB_ICONQUESTION) flags += " question";
  if (box.flags & ~(MB_TYPEMASK | MB_ICONMASK)) flags += " " + Hex(box.flags & ~(MB_TYPEMASK | MB_ICONMASK));
  return "message box " + Quote(Utf8(box.caption)) + " " + Quote(Utf8(box.text)) + " [" + flags + "]" +
         (box.owner ? " owned" : " unowned");
}

std::string WindowRecord::PictureName(const ui::TPicture& picture) {
  if (picture.Empty()) return "none";
  EnsurePictureNames();
  const auto& data = picture.Graphic();
  // The address is tried first, which saves hashing the pixels. The hash then finds a picture
  // loaded a second time into another object.
  if (auto it = m_pictureByData.find(data.get()); it != m_pictureByData.end()) return Text(it->second);
  const uint64_t hash = PictureHash(*data);
  if (auto it = m_pictureByHash.find(hash); it != m_pictureByHash.end()) return Text(it->second);
  char buffer[64];
  // A picture without a name is written by size and hash, so the record still shows when it is
  // exchanged for another.
  std::snprintf(buffer, sizeof buffer, "%dx%d#%016llX", data->Width(), data->Height(),
                static_cast<unsigned long long>(hash));
  return buffer;
}

// ---- Windows ----

void WindowRecord::WalkControl(const ui::TControl& c, const std::string& path, Window& out) {
  // Adds the entry of this control and then those of its children, so a parent stands before what
  // it contains. AddKeyboardState depends on the form being the first entry.
  Entry e;
  e.path = path;
  // A default value is marked, not dropped. WholeLine hides it, while WindowChanges compares it
  // like the rest, so a control going back to its default is still reported.
  auto add = [&e, &c, this](const std::string& key, const std::string& value, bool isDefault) {
    if (m_ignoredProps.count({c.Name(), key})) return;
    e.props.push_back({key, value});
    if (isDefault) e.defaults.insert(key);
  };
  add("class", Utf8(c.ClassName()), false);
  add("tag", std::to_string(c.Tag()), c.Tag() == 0);
  const bool isForm = dynamic_cast<const ui::TForm*>(&c) != nullptr;
  if (isForm) {
    // A window's place on the screen follows the screen; its size is its own.
    add("size", std::to_string(c.Width()) + "x" + std::to_string(c.Height()), false);
  } else {
    add("bounds", std::to_string(c.Left()) + "," + std::to_string(c.Top()) + " " + std::to_string(c.Width()) + "x" +
                      std::to_string(c.Height()),
        false);
  }
  const auto* windowed = dynamic_cast<const ui::TWinControl*>(&c);
  // A control without a window of its own, or whose window is not made yet, has null here. The
  // values below then come from its properties instead of the window's style.
  e.window = windowed != nullptr ? windowed->HandleIfAllocated() : nullptr;
  const LONG style = e.window != nullptr ? GetWindowLongW(e.window, GWL_STYLE) : 0;
  add("visible", YesNo(c.Visible()), c.Visible());
  // A window takes input as the window itself says, whatever the property.
  const bool enabled = e.window != nullptr ? IsWindowEnabled(e.window) != FALSE : c.Enabled();
  add("enabled", YesNo(enabled), enabled);
  if (windowed != nullptr && !isForm) {
    const bool tabStop = e.window != nullptr ? (style & WS_TABSTOP) != 0 : windowed->TabStop();
    add("tabstop", YesNo(tabStop), !tabStop);
  }
  add("caption", Quote(Text(c.Caption())), c.Caption().empty());
  add("hint", Quote(Text(c.Hint())), c.Hint().empty());
  add("color", Colour(c.Color()), c.ParentColor());
  const bool isLabel = dynamic_cast<const ui::TLabel*>(&c) != nullptr;
  // A font taken from the parent is hidden in whole lines, except on labels, which show theirs in
  // any case.
  add("font", Font(c.Font(), *this), c.ParentFont() && !isLabel);

  // Only the first matching branch adds its properties, so a class that derives from another one
  // in this chain has to be tested before it.
  if (auto* image = dynamic_cast<const ui::TImage*>(&c)) {
    add("picture", PictureName(image->Picture()), false);
    add("stretch", YesNo(image->Stretch()), !image->Stretch());
    add("transparent", YesNo(image->Transparent()), !image->Transparent());
    add("centre", YesNo(image->Center()), !image->Center());
  } else if (auto* label = dynamic_cast<const ui::TLabel*>(&c)) {
    // Indexed by the alignment's number, as kShapes and kPen below are by theirs. The names must
    // stay in the order of the enumerations, and a new enumerator needs a new entry.
    static const char* const kAlign[] = {"left", "right", "centre"};
    add("alignment", kAlign[label->Alignment()], label->Alignment() == ui::taLeftJustify);
    add("transparent", YesNo(label->Transparent()), !label->Transparent());
    add("wordwrap", YesNo(label->WordWrap()), !label->WordWrap());
  } else if (auto* shape = dynamic_cast<const ui::TShape*>(&c)) {
    auto& s = const_cast<ui::TShape&>(*shape);
    static const char* const kShapes[] = {"rectangle", "square", "roundrect", "roundsquare", "ellipse", "circle"};
    add("shape", kShapes[s.Shape()], false);
    add("brush", Colour(s.Brush().Color()) + (s.Brush().Style() == ui::bsClear ? "/clear" : ""), false);
    static const char* const kPen[] = {"", "/dash", "/dot", "/clear"};
    add("pen", Colour(s.Pen().Color()) + "/" + std::to_string(s.Pen().Width()) + kPen[s.Pen().Style()], false);
  } else if (auto* bevel = dynamic_cast<const ui::TBevel*>(&c)) {
    add("bevel", std::to_string(bevel->Shape()) + "/" + std::to_string(bevel->Style()), false);
  } else if (auto* bar = dynamic_cast<const ui::TTrackBar*>(&c)) {
    add("position", std::to_string(bar->Position()), false);
    add("range", std::to_string(bar->Min()) + ".." + std::to_string(bar->Max()), false);
    add("vertical", YesNo(bar->Orientation() == ui::trVertical), bar->Orientation() == ui::trHorizontal);
  } else if (auto* progress = dynamic_cast<const ui::TProgressBar*>(&c)) {
    add("position", std::to_string(progress->Position()), false);
    add("range", std::to_string(progress->Min()) + ".." + std::to_string(progress->Max()), false);
  } else if (auto* radioGroup = dynamic_cast<const ui::TRadioGroup*>(&c)) {
    add("selected", std::to_string(radioGroup->ItemIndex()), false);
  } else if (auto* check = dynamic_cast<const ui::TButtonControl*>(&c)) {
    add("checked", YesNo(check->Checked()), false);
  } else if (auto* button = dynamic_cast<const ui::TButton*>(&c)) {
    // The default button as its window draws it (what Enter presses).
    const bool isDefault =
        e.window != nullptr ? (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON : button->Default();
    add("default", YesNo(isDefault), !isDefault);
  } else if (auto* combo = dynamic_cast<const ui::TComboBox*>(&c)) {
    std::string items;
    for (const auto& item : combo->Items().Items()) items += (items.empty() ? "" : "|") + Text(item);
    add("items", Quote(items), false);
    add("selected", std::to_string(combo->ItemIndex()), false);
  } else if (auto* list = dynamic_cast<const ui::TListBox*>(&c)) {
    std::string items;
    for (const auto& item : list->Items().Items()) items += (items.empty() ? "" : "|") + Text(item);
    add("items", Quote(items), false);
    add("selected", std::to_string(list->ItemIndex()), false);
  } else if (auto* notebook = dynamic_cast<const ui::TNotebook*>(&c)) {
    add("page", std::to_string(notebook->PageIndex()), false);
  }
  if (auto* form = dynamic_cast<const ui::TForm*>(&c)) {
    // A minimised window's client area is the system's, not the window's.
    const HWND window = form->HandleIfAllocated();
    if (window != nullptr && IsIconic(window))
      add("client", "minimised", false);
    else
      add("client", std::to_string(const_cast<ui::TForm*>(form)->ClientWidth()) + "x" +
                        std::to_string(const_cast<ui::TForm*>(form)->ClientHeight()),
          false);
    add("modal result", std::to_string(form->ModalResult()), form->ModalResult() == 0);
  }
  // e is moved away, so all properties must be added before this line. The children below use
  // path, which is still whole.
  out.push_back(std::move(e));

  if (auto* parent = dynamic_cast<const ui::TWinControl*>(&c)) {
    // Numbers are given per parent, as in Main/Panel/<TLabel>#2. Putting another unnamed label in
    // front shifts the numbers of those behind it, and their lines then show as changed.
    std::map<std::string, int> seen;
    for (int i = 0; i < parent->ControlCount(); ++i) {
      const ui::TControl* child = parent->Control(i);
      if (child == nullptr) continue;
      WalkControl(*child, path + "/" + SiblingName(*child, seen, *this), out);
    }
  }
}

// The owned components that are not controls: menus, the tray icon, timers.
void WindowRecord::WalkComponents(const ui::TComponent& owner, const std::string& path, Window& out) {
  std::map<std::string, int> seen;
  // A std::function, because the lambda calls itself for submenus and an auto variable cannot be
  // used in its own initialiser.
  std::function<void(const ui::TMenuItem&, const std::string&)> menu = [&](const ui::TMenuItem& item,
                                                                           const std::string& at) {
    // Counted afresh for each menu level, so equal names in two submenus do not number each other.
    std::map<std::string, int> seenItems;
    for (int i = 0; i < item.Count(); ++i) {
      const ui::TMenuItem* sub = item.Items(i);
      // By name, or by place: a caption the language changes is a property.
      std::string name = sub->Name().empty() ? "item" + std::to_string(i + 1) : Text(sub->Name());
      const int n = seenItems[name]++;
      if (n) name += "#" + std::to_string(n + 1);
      Entry e;
      e.path = at + "/" + name;
      e.props = {{"class", "TMenuItem"},
                 {"caption", Quote(Text(sub->Caption()))},
                 {"checked", YesNo(sub->Checked())},
                 {"enabled", YesNo(sub->Enabled())},
                 {"visible", YesNo(sub->Visible())},
                 {"radio", YesNo(sub->RadioItem())}};
      // The usual state is enabled, visible, unchecked and not a radio item. Whole lines then show
      // only what departs from it.
      if (sub->Enabled()) e.defaults.insert("enabled");
      if (sub->Visible()) e.defaults.insert("visible");
      if (!sub->Checked()) e.defaults.insert("checked");
      if (!sub->RadioItem()) e.defaults.insert("radio");
      out.push_back(e);
      menu(*sub, e.path);
    }
  };
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    const ui::TComponent* c = owner.Component(i);
    if (c == nullptr || dynamic_cast<const ui::TControl*>(c) != nullptr) continue;
    if (dynamic_cast<const ui::TMenuItem*>(c) != nullptr) continue;  // listed under their menu
    // The name is taken before the kind is known. A component of a kind not listed below gets no
    // entry but still uses up its number among the siblings.
    const std::string at = path + "/" + SiblingName(*c, seen, *this);
    Entry e;
    e.path = at;
    if (auto* popup = dynamic_cast<const ui::TPopupMenu*>(c)) {
      e.props = {{"class", "TPopupMenu"}};
      out.push_back(e);
      // Starts from the menu's root item, which gets no line itself; its children appear directly
      // under the menu's path.
      menu(*const_cast<ui::TPopupMenu*>(popup)->Items(), at);
    } else if (auto* tray = dynamic_cast<const ui::TTrayIcon*>(c)) {
      e.props = {{"class", "TTrayIcon"},
                 {"visible", YesNo(tray->Visible())},
                 {"icon", std::to_string(tray->IconIndex())},
                 {"hint", Quote(Text(tray->Hint()))}};
      out.push_back(e);
    } else if (auto* timer = dynamic_cast<const ui::TTimer*>(c)) {
      e.props = {{"class", "TTimer"},
                 {"enabled", YesNo(timer->Enabled())},
                 {"interval", std::to_string(timer->Interval())},
                 {"handler", YesNo(static_cast<bool>(timer->OnTimer))}};
      out.push_back(e);
    }
  }
}

void WindowRecord::AddKeyboardState(const ui::TForm& form, Window& window) {
  if (window.empty()) return;
  // The form's own line, which WalkControl put first. The reference stays valid only as long as
  // nothing is added to window here.
  Entry& line = window.front();
  const HWND self = line.window;  // none yet: no focus, not active, nothing to Tab to
  // The recorded control a window belongs to: itself or its nearest recorded ancestor.
  auto pathOf = [&window](HWND hwnd) -> std::string {
    for (; hwnd != nullptr; hwnd = GetAncestor(hwnd, GA_PARENT))
      for (const Entry& e : window)
        if (e.window == hwnd) return e.path;
    return {};
  };
  auto add = [&line](const std::string& key, const std::string& value, bool isDefault) {
    line.props.push_back({key, value});
    if (isDefault) line.defaults.insert(key);
  };
  // GetFocus and GetActiveWindow answer only for the calling thread's windows, so the record has
  // to be taken on the thread that owns the forms.
  const HWND focus = GetFocus();
  const bool active = self != nullptr && GetActiveWindow() == self;
  std::string focused =
      self != nullptr && focus != nullptr && (focus == self || IsChild(self, focus)) ? pathOf(focus) : "";
  // "none" means that the form is active but no recorded control has the focus; "elsewhere" means
  // that the form is not active and does not hold it either.
  if (focused.empty() && active) focused = "none";
  add("focus", focused.empty() ? "elsewhere" : focused, focused.empty());
  add("active", YesNo(active), !active);
  // Tab moves as in a dialog only in a form with a frame: the controls it visits, from the first.
  if (form.BorderStyle() == ui::bsNone) return;
  std::string order;
  const HWND first = self != nullptr ? GetNextDlgTabItem(self, nullptr, FALSE) : nullptr;
  HWND at = first;
  // Stops on coming back to the first control. The limit of 256 ends the walk if the order runs
  // into a circle that does not contain the first one.
  for (int n = 0; at != nullptr && n < 256; ++n) {
    const std::string path = pathOf(at);
    order += (order.empty() ? "" : ", ") + (path.empty() ? std::string("<a window of no control>") : path);
    at = GetNextDlgTabItem(self, at, FALSE);
    if (at == first) break;
  }
  add("tab order", order.empty() ? "none" : Quote(order), false);
}

void WindowRecord::WalkForm(const ui::TForm& form, const std::string& name, Window& out) {
  // WalkControl must run first: AddKeyboardState writes into the first entry and looks up windows
  // among the entries already there.
  WalkControl(form, name, out);
  AddKeyboardState(form, out);
  WalkComponents(form, name, out);
}

std::map<std::string, WindowRecord::Window> WindowRecord::SnapWindows() {
  std::map<std::string, Window> windows;
  if (ui::Application == nullptr) return windows;
  std::map<std::string, int> seen;
  for (ui::TForm* form : ui::Application->Forms()) {
    const bool tracked = std::find(m_tracked.begin(), m_tracked.end(), form) != m_tracked.end();
    if (!m_only.empty() && std::find(m_only.begin(), m_only.end(), form) == m_only.end()) continue;
    if (!tracked && !form->Visible()) continue;
    // Named only after the filters, so a hidden or excluded form uses up no number. Two recorded
    // forms called Main become Main and Main#2.
    const std::string name = SiblingName(*form, seen, *this);
    WalkForm(*form, name, windows[name]);
  }
  // Tracked forms no longer alive are forgotten.
  const auto& live = ui::Application->Forms();
  // Dead pointers are only compared, not followed. They must go, because a new form could be
  // created at the same address and would then count as tracked.
  m_tracked.erase(std::remove_if(m_tracked.begin(), m_tracked.end(),
                                 [&live](ui::TForm* f) { return std::find(live.begin(), live.end(), f) == live.end(); }),
                  m_tracked.end());
  return windows;
}

namespace {

std::string WholeLine(const WindowRecord::Entry& e) {
  std::string line = e.path + ":";
  for (const auto& [key, value] : e.props) {
    // The class is written without its key and defaults are left out, so a plain button reads like
    // Main/Ok: TButton bounds=8,8 75x25 caption="OK".
    if (e.defaults.count(key)) continue;
    line += key == "class" ? " " + value : " " + key + "=" + value;
  }
  return line;
}

}  // namespace

std::string WindowRecord::WindowChanges(const std::map<std::string, Window>& now) {
  std::ostringstream out;
  for (const auto& [name, window] : m_windows)
    if (!now.count(name)) out << "window " << name << " gone\n";
  for (const auto& [name, window] : now) {
    auto before = m_windows.find(name);
    if (before == m_windows.end()) {
      // In the first record after Restart every window is new, so it is listed without the word
      // "came". In later records the word marks a window that was not there the time before.
      if (m_seenWindows) out << "window " << name << " came\n";
      for (const Entry& e : window) out << WholeLine(e) << "\n";
      continue;
    }
    // Entries are matched by path, not by position. The pointers lead into m_windows, which must
    // stay unchanged until Take replaces it after this call.
    std::map<std::string, const Entry*> old;
    for (const Entry& e : before->second) old[e.path] = &e;
    std::set<std::string> present;
    for (const Entry& e : window) {
      present.insert(e.path);
      auto it = old.find(e.path);
      if (it == old.end()) {
        out << "+ " << WholeLine(e) << "\n";
        continue;
      }
      std::map<std::string, std::string> was(it->second->props.begin(), it->second->props.end());
      std::string changes;
      for (const auto& [key, value] : e.props) {
        auto w = was.find(key);
        // "?" stands for a property the control did not have before, such as a tab order on a form
        // that had no frame until now.
        const std::string previous = w == was.end() ? "?" : w->second;
        if (previous != value) changes += (changes.empty() ? " " : ", ") + key + " " + previous + " -> " + value;
      }
      if (!changes.empty()) out << e.path << ":" << changes << "\n";
    }
    for (const Entry& e : before->second)
      if (!present.count(e.path)) out << "- " << e.path << "\n";
  }
  return out.str();
}

// ---- Device ----

std::string WindowRecord::DeviceChanges() {
  if (!m_recordDevice) return {};
  const DeviceApi& api = DeviceApi::Get();
  // Without a usable library the record has no device lines at all, and no failure is raised here.
  if (!api.Usable()) return {};
  std::ostringstream out;
  uint32_t total = 0, first = 0;
  api.getCallCount(&total, &first);
  if (total < m_device->nextCall) {  // the log was cleared since
    // Numbering began again at 0, so the old skip numbers would hide new calls that happen to have
    // the same ones.
    m_device->nextCall = 0;
    m_device->skip.clear();
  }
  // first is the oldest entry still held. If it is 120 while 100 was expected next, 20 calls were
  // dropped; the record says so and goes on from 120.
  if (first > m_device->nextCall) {
    out << "device: " << (first - m_device->nextCall) << " calls no longer in the log\n";
    m_device->nextCall = first;
  }
  // The calls of each thread in their order; the threads' blocks apart, this
  // thread's (the window's) first, the others' ordered by their text, since
  // how two threads' calls interleave changes from run to run.
  const DWORD self = GetCurrentThreadId();
  // A list and not a map by thread ID, since the IDs differ from run to run. They serve only to
  // group the calls and are not printed.
  std::vector<std::pair<uint32_t, std::vector<std::string>>> threads;
  for (uint32_t i = m_device->nextCall; i < total; ++i) {
    char op[96] = {};
    uint32_t args[6] = {}, thread = 0, time = 0;
    if (m_device->skip.count(i) || api.getCallEx(i, op, sizeof op, args, &thread, &time) != 0) continue;
    if (m_ignoredOperations.count(op)) continue;
    auto it = std::find_if(threads.begin(), threads.end(), [thread](const auto& t) { return t.first == thread; });
    if (it == threads.end()) it = threads.insert(threads.end(), {thread, {}});
    // A zero time-out is left out by CallLine, so with this setting the time-outs of other threads
    // do not appear in the record.
    if (thread != self && m_ignoreOtherThreadsTimeout) args[4] = 0;
    it->second.push_back(CallLine(op, args));
  }
  auto block = [](const std::vector<std::string>& lines, const std::string& prefix) {
    // Joins equal lines that follow each other: three identical reads become one line ending in
    // x3. The same call after a different one starts a new line, so the order of calls stays
    // readable.
    std::string text, last;
    int repeats = 0;
    auto flush = [&]() {
      if (repeats == 0) return;
      text += prefix + last + (repeats > 1 ? " x" + std::to_string(repeats) : "") + "\n";
      repeats = 0;
    };
    for (const std::string& line : lines) {
      if (line == last) {
        ++repeats;
        continue;
      }
      flush();
      last = line;
      repeats = 1;
    }
    // The last group has no following line to trigger its output.
    flush();
    return text;
  };
  std::vector<std::string> others;
  for (const auto& [thread, lines] : threads) {
    if (thread == self)
      out << block(lines, "device: ");
    else
      others.push_back(block(lines, "device, another thread: "));
  }
  std::sort(others.begin(), others.end());
  for (const std::string& text : others) out << text;
  // Uses the count from the start of this method, so a call another thread has logged since then
  // is reported next time instead of being lost.
  m_device->nextCall = total;
  m_device->skip.erase(m_device->skip.begin(), m_device->skip.lower_bound(total));

  // Comes after the calls have been printed and nextCall has been set. The entries made by this
  // reading are numbered from total on, and skip keeps them out of the next record.
  Values now = ReadDeviceAndSkip(api, m_device->skip);
  for (const auto& [key, value] : now) {
    auto it = m_device->values.find(key);
    const bool numeric = key.rfind("register ", 0) == 0;
    // ReadDevice omits registers at zero, so a missing one is known to be 0x00: setting it to 5 is
    // written as 0x00 -> 0x05. For other names a gap means there was no value.
    const std::string previous = it != m_device->values.end() ? it->second : (numeric ? "0x00" : "none");
    if (previous != value) out << "device: " << key << " " << previous << " -> " << value << "\n";
  }
  // Names that are gone now: a register that went back to zero, or a value that no longer answers,
  // such as the microphone after an unplug.
  for (const auto& [key, value] : m_device->values)
    if (!now.count(key)) {
      const bool numeric = key.rfind("register ", 0) == 0;
      out << "device: " << key << " " << value << " -> " << (numeric ? "0x00" : "none") << "\n";
    }
  m_device->values = std::move(now);
  return out.str();
}

// ---- Files ----

std::string WindowRecord::FileChanges() {
  std::ostringstream out;
  for (WatchedValue& w : m_values) {
    const std::string now = RegistryText(w);
    if (now != w.text) out << "registry " << Text(w.label) << ": " << w.text << " -> " << now << "\n";
    // The new text becomes the base at once, so each change is reported a single time.
    w.text = now;
  }
  for (Watched& w : m_files) {
    const DWORD attributes = GetFileAttributesW(w.path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    const std::string bytes = exists ? ReadFileBytes(w.path) : std::string();
    const std::string label = Text(w.label);
    // A file absent both times matches none of the branches and gives no line.
    if (!exists && w.existed) {
      out << "file " << label << " removed\n";
    } else if (exists && !w.existed) {
      out << "file " << label << " written:\n";
      // The content passes through Text as well, so paths written inside a file are replaced by
      // their aliases like those in captions.
      for (const auto& line : Lines(Text(Wide(TextFileContent(bytes))))) out << "  " << line << "\n";
    } else if (exists && bytes != w.bytes) {
      // The bytes decide whether a file changed, but the difference is made from decoded lines. If
      // only line ends or the encoding changed, this heading stands alone.
      out << "file " << label << " changed:\n";
      out << LineDiff(Lines(Text(Wide(TextFileContent(w.bytes)))), Lines(Text(Wide(TextFileContent(bytes)))), "  ");
    }
    w.existed = exists;
    w.bytes = bytes;
  }
  return out.str();
}

// ---- Taking ----

std::string WindowRecord::Take() {
  const auto now = SnapWindows();
  std::string text = WindowChanges(now);
  // Replaced only after the comparison, which still needed the earlier state.
  m_windows = now;
  m_seenWindows = true;
  text += DeviceChanges();
  text += FileChanges();
  for (const auto& note : m_notes) text += note + "\n";
  m_notes.clear();
  return text;
}

std::string WindowRecord::Whole() {
  std::string text;
  // Changes no base, so it can be called between two Takes without hiding a change from the
  // second.
  for (const auto& [name, window] : SnapWindows())
    for (const Entry& e : window) text += WholeLine(e) + "\n";
  return text;
}

std::string WindowRecord::WindowText(const ui::TForm& form) {
  Window w;
  // A count of its own, so the form is named without a number even when another has the same name.
  // The form need not be visible or tracked, and OnlyForms does not matter here.
  std::map<std::string, int> seen;
  const std::string name = SiblingName(form, seen, *this);
  WalkForm(form, name, w);
  std::string text;
  for (const Entry& e : w) text += WholeLine(e) + "\n";
  return text;
}

void WindowRecord::Restart() {
  // With no earlier windows the next Take lists every recorded one in full. The device, files and
  // registry values instead take their present state as base, so only what changes from here on is
  // reported for them.
  m_windows.clear();
  m_seenWindows = false;
  m_notes.clear();
  if (m_recordDevice && DeviceApi::Get().Usable()) {
    const DeviceApi& api = DeviceApi::Get();
    uint32_t total = 0, first = 0;
    api.getCallCount(&total, &first);
    m_device->nextCall = total;
    // Cleared before the reading, which fills it with the entries its own calls add to the log.
    m_device->skip.clear();
    m_device->values = ReadDeviceAndSkip(api, m_device->skip);
  }
  for (Watched& w : m_files) {
    const DWORD attributes = GetFileAttributesW(w.path.c_str());
    w.existed = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    w.bytes = w.existed ? ReadFileBytes(w.path) : std::string();
  }
  for (WatchedValue& w : m_values) w.text = RegistryText(w);
}

// ---------------------------------------------------------------------------

std::string FirstDifference(const std::string& expected, const std::string& actual, int maxLines) {
  if (expected == actual) return {};
  // Texts that differ only in carriage returns or in the final line break give equal lines. The
  // result is then the heading without any lines, which still counts as a difference.
  const auto a = Lines(expected), b = Lines(actual);
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::ostringstream out;
  out << "first difference at line " << (i + 1) << " (- reviewed record, + this run):\n";
  // The common start is cut off before the comparison. This keeps the table of LineDiff small when
  // a long record changes near its end.
  const std::string diff = LineDiff(std::vector<std::string>(a.begin() + static_cast<long>(i), a.end()),
                                    std::vector<std::string>(b.begin() + static_cast<long>(i), b.end()), "  ");
  std::istringstream lines(diff);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    // With maxLines 2, two lines are printed and the dots only if a third exists.
    if (n++ == maxLines) {
      out << "  ...\n";
      break;
    }
    out << line << "\n";
  }
  return out.str();
}

namespace {

std::wstring TestsSourcePath(const std::string& relative) {
  std::string path = CALDER_TESTS_SOURCE_DIR;
  path += "/" + relative;
  std::wstring wide = Wide(path);
  // Turns C:/src/tests/a.txt into C:\src\tests\a.txt, and a path from the Unix root such as
  // /src/a.txt into Z:\src\a.txt below. RecordFile relies on backslashes when it cuts off the
  // folder.
  for (auto& c : wide)
    if (c == L'/') c = L'\\';
  // The Unix path through the drive that maps the root.
  if (!wide.empty() && wide[0] == L'\\') wide = L"Z:" + wide;
  return wide;
}

// Starts the line that names each step in the file. No line of a step's own text may begin with
// it, or reading the file back would split that step in two.
constexpr const char* kStepMark = "=== step: ";

}  // namespace

RecordFile::RecordFile(const std::string& relative) : m_relative(relative), m_path(TestsSourcePath(relative)) {
  const DWORD attributes = GetFileAttributesW(m_path.c_str());
  // A missing file is no failure yet. m_loaded stays false, and Step reports it unless records are
  // being written.
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  m_loaded = true;
  const std::string bytes = ReadFileBytes(m_path);
  StepText* current = nullptr;
  for (const auto& line : Lines(bytes)) {
    if (line.rfind(kStepMark, 0) == 0) {
      m_expected.push_back({line.substr(std::strlen(kStepMark)), {}});
      // Set again after each push_back, since growing the vector may move its elements. Lines
      // before the first mark belong to no step and are ignored.
      current = &m_expected.back();
    } else if (current != nullptr) {
      current->text += line + "\n";
    }
  }
}

RecordFile::~RecordFile() {
  if (!Writing()) {
    // Fewer steps than recorded is a failure of its own, as no Step call would notice it. After a
    // fatal failure the test stopped early, and the missing steps would only repeat that.
    if (m_loaded && m_actual.size() < m_expected.size() && !::testing::Test::HasFatalFailure())
      ADD_FAILURE() << "record " << m_relative << ": the reviewed record goes on with step \""
                    << m_expected[m_actual.size()].name << "\", which this run did not reach";
    return;
  }
  std::string bytes;
  // Expects each text to end with a line break, as those from Take do; otherwise the next mark
  // would not start a line and would not be found when read back.
  for (const auto& step : m_actual) bytes += kStepMark + step.name + "\n" + step.text;
  // A file that already has these bytes is left untouched.
  if (m_loaded && ReadFileBytes(m_path) == bytes) return;
  const size_t slash = m_path.rfind(L'\\');
  // Creates a single level, so the parent folder must exist. The result is not checked, because a
  // folder that is already there also counts as an error; WriteFile below shows whether the path
  // works.
  if (slash != std::wstring::npos) CreateDirectoryW(m_path.substr(0, slash).c_str(), nullptr);
  if (!WriteFile(m_path, bytes)) ADD_FAILURE() << "the record " << m_relative << " could not be written";
}

bool RecordFile::Writing() {
  wchar_t value[8] = {};
  // Read anew on each call by Step and by the destructor, so the variable should keep its value
  // for the whole run. An unset variable gives length 0.
  return GetEnvironmentVariableW(L"CALDER_WRITE_RECORDS", value, 8) > 0 && value[0] == L'1';
}

void RecordFile::Step(const std::string& name, const std::string& text) {
  const size_t index = m_actual.size();
  // Added before any check, so a step that fails still counts in the destructor and keeps later
  // steps at their right positions.
  m_actual.push_back({name, text});
  if (Writing()) return;
  if (!m_loaded) {
    // Reported at the first step only, so a test of many steps does not repeat the same message.
    if (index == 0)
      ADD_FAILURE() << "no reviewed record " << m_relative
                    << "; run with CALDER_WRITE_RECORDS=1 to write it, then read it before committing it";
    return;
  }
  if (index >= m_expected.size()) {
    ADD_FAILURE() << "record " << m_relative << ": step \"" << name << "\" is not in the reviewed record";
    return;
  }
  const StepText& expected = m_expected[index];
  // Steps are matched by position. When the names differ the texts are not compared, since the
  // difference would only show that two other steps were set side by side.
  if (expected.name != name) {
    ADD_FAILURE() << "record " << m_relative << ": step " << (index + 1) << " is \"" << name
                  << "\" but the reviewed record has \"" << expected.name << "\" there";
    return;
  }
  const std::string difference = FirstDifference(expected.text, text);
  if (!difference.empty())
    ADD_FAILURE() << "record " << m_relative << ", step \"" << name << "\": " << difference
                  << "(CALDER_WRITE_RECORDS=1 writes the record anew)";
}

}  // namespace testsupport
