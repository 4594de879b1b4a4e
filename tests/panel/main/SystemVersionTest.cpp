// The system's version as the start-up reads it, under each version this
// Wine can report, and a version query the system refuses. Wine reports one
// version per process, chosen by the program file's name
// (HKCU\Software\Wine\AppDefaults\<file name>, value "Version"), so each row
// runs this test program again under a name of its own, as the child: it
// builds the main window by the whole start-up over the virtual device and
// prints what the start-up made of the version there.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/panel/main/MainTestSupport.h"
#include "tests/support/ImportHook.h"
#include "ui/Graphics.h"
#include "ui/StdCtrls.h"

namespace maintest {
namespace {

// Set in the child's environment: the program folder its start-up reads.
constexpr wchar_t kChildVariable[] = L"CALDER_SYSTEM_VERSION_CHILD";
constexpr char kReportTag[] = "system-version-report:";
constexpr wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults";
// A safety net for a stuck child: far above a start-up on a loaded machine.
constexpr DWORD kChildLimitMs = 5 * 60 * 1000;

// What the child saw and what its start-up made of it.
struct Report {
  int platform = -1, major = -1, minor = -1;  // as the system reported them
  int kind = -1, oldOS = -1;
  int pixelsPerInch = -1;
  int textFontSize = -1;     // the texts' font as the language file gives it, in points
  int labelFontSize = -1;    // the device label's font as drawn, in points
  int endpointCalls = -1;    // microphone operations through the Core Audio endpoint
  int mixerCalls = -1;       // the same through the multimedia mixer
  int boxes = -1;            // message boxes the start-up showed
};

bool RunningUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

int CallsOfAny(std::initializer_list<const char*> operations) {
  int count = 0;
  for (const char* operation : operations) count += static_cast<int>(vdev().CallsOf(operation).size());
  return count;
}

// Calder's own manifest, read from its program file: the child then sees
// the version Calder is told (a program that declares no system it supports
// is told 6.2 on later systems).
std::string CalderManifest() {
  const std::wstring calder = testsupport::ProgramFolder() + L"Calder.exe";
  HMODULE module = LoadLibraryExW(calder.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return {};
  std::string text;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {  // RT_MANIFEST
    const void* bytes = LockResource(LoadResource(module, found));
    if (bytes != nullptr) text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

// This test program under a file name of its own, with Calder's manifest
// beside it and Wine told to report the given version to it; run once as the
// child. Whatever it started or wrote goes when it ends: the child (ended
// when it outlives its limit), the key, the program's copy.
class VersionedChild {
 public:
  VersionedChild(const testsupport::TempFolder& folder, const std::wstring& wineVersion,
                 const std::string& manifest)
      : name_(L"sysver-" + std::to_wstring(GetCurrentProcessId()) + L"-" + wineVersion + L".exe"),
        program_(folder / name_),
        output_(folder / (name_ + L".txt")) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (!CreateHardLinkW(program_.c_str(), self, nullptr) && !CopyFileW(self, program_.c_str(), TRUE)) return;
    if (!testsupport::WriteFile(program_ + L".manifest", manifest)) return;
    HKEY parent = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAppDefaults, 0, KEY_READ, &parent) == ERROR_SUCCESS)
      RegCloseKey(parent);
    else
      madeAppDefaults_ = true;
    const std::wstring key = std::wstring(kAppDefaults) + L"\\" + name_;
    HKEY own = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &own, nullptr) !=
        ERROR_SUCCESS)
      return;
    madeKey_ = true;
    const LONG set = RegSetValueExW(own, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(wineVersion.c_str()),
                                    static_cast<DWORD>((wineVersion.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(own);
    ready_ = set == ERROR_SUCCESS;
  }
  ~VersionedChild() {
    if (process_ != nullptr) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, kChildLimitMs);
      }
      CloseHandle(process_);
    }
    if (madeKey_) RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kAppDefaults) + L"\\" + name_).c_str());
    if (madeAppDefaults_) RegDeleteKeyW(HKEY_CURRENT_USER, kAppDefaults);  // only while it is empty
    DeleteFileW(program_.c_str());
    DeleteFileW((program_ + L".manifest").c_str());
    DeleteFileW(output_.c_str());
  }
  VersionedChild(const VersionedChild&) = delete;
  VersionedChild& operator=(const VersionedChild&) = delete;

  bool Ready() const { return ready_; }

  // Runs the child to its end with this test as its filter; its whole
  // output, or a failure when it did not start, end or pass.
  std::string Run(const std::wstring& filter, std::string& failure) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE output = CreateFileW(output_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
      failure = "its output file could not be made";
      return {};
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::wstring commandLine = L"\"" + program_ + L"\" --gtest_color=no --gtest_filter=" + filter;
    // A start that fails under a heavy load (this Wine once said 1359, an
    // internal error, in some 450 starts) is tried again.
    PROCESS_INFORMATION info = {};
    std::string errors;
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
      started = CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &info);
      if (!started) errors += " " + std::to_string(GetLastError());
    }
    CloseHandle(output);
    if (!started) {
      failure = "it did not start (errors" + errors + ")";
      return {};
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    if (WaitForSingleObject(process_, kChildLimitMs) != WAIT_OBJECT_0) {
      failure = "it did not end within " + std::to_string(kChildLimitMs / 60000) + " minutes";
      return {};
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_, &code);
    const std::string text = testsupport::ReadFileBytes(output_);
    if (code != 0) failure = "it ended with status " + std::to_string(code);
    if (text.find("Unhandled") != std::string::npos) failure = "it crashed";
    return text;
  }

 private:
  std::wstring name_, program_, output_;
  HANDLE process_ = nullptr;
  bool madeKey_ = false, madeAppDefaults_ = false, ready_ = false;
};

bool ParseReport(const std::string& output, Report& report) {
  const size_t at = output.find(kReportTag);
  if (at == std::string::npos) return false;
  return std::sscanf(output.c_str() + at + std::strlen(kReportTag),
                     " platform=%d version=%d.%d kind=%d old=%d ppi=%d font=%d/%d endpoint=%d mixer=%d boxes=%d",
                     &report.platform, &report.major, &report.minor, &report.kind, &report.oldOS,
                     &report.pixelsPerInch, &report.textFontSize, &report.labelFontSize, &report.endpointCalls,
                     &report.mixerCalls, &report.boxes) == 11;
}

std::string Tail(const std::string& output, size_t lines) {
  size_t at = output.size();
  while (lines-- > 0 && at > 0) at = output.rfind('\n', at - 1);
  return at == std::string::npos ? output : output.substr(at);
}

// Wine's version name, what Wine then reports (platform 1: the 9x family,
// 2: NT), and what the start-up makes of it. The systems with Core Audio
// (kind 6) read the microphone through its endpoint and draw the labels'
// fonts at their size; the others go through the multimedia mixer and draw
// the fonts at nine tenths (at 96 pixels per inch: the texts' 9 points as 8).
struct Case {
  const wchar_t* wineVersion;
  int platform, major, minor;
  int kind, oldOS;
};
const Case kCases[] = {
    {L"win95", 1, 4, 0, 0, 1},   {L"win98", 1, 4, 10, 1, 1}, {L"winme", 1, 4, 90, 3, 1},
    {L"nt40", 2, 4, 0, 0, 1},    {L"win2k", 2, 5, 0, 2, 1},  {L"winxp", 2, 5, 1, 4, 1},
    {L"win2003", 2, 5, 2, 0, 1}, {L"vista", 2, 6, 0, 6, 0},  {L"win7", 2, 6, 1, 6, 0},
    {L"win10", 2, 10, 0, 6, 0},
};

// One row: the child run under the row's version, and what its start-up made of it.
void CheckRow(const Case& c, const testsupport::TempFolder& folder, const std::wstring& filter,
              const std::string& manifest) {
  VersionedChild child(folder, c.wineVersion, manifest);
  ASSERT_TRUE(child.Ready()) << "the program's copy and its Version key";
  std::string failure;
  const std::string output = child.Run(filter, failure);
  ASSERT_TRUE(failure.empty()) << "the child: " << failure << "; its output ends:\n" << Tail(output, 30);
  Report r;
  ASSERT_TRUE(ParseReport(output, r)) << "the child printed no report; its output ends:\n" << Tail(output, 30);
  ASSERT_EQ(c.platform, r.platform) << "Wine reported another system than the row's";
  ASSERT_EQ(c.major, r.major) << "Wine reported another system than the row's";
  ASSERT_EQ(c.minor, r.minor) << "Wine reported another system than the row's";

  EXPECT_EQ(c.kind, r.kind);
  EXPECT_EQ(c.oldOS, r.oldOS);
  EXPECT_EQ(0, r.boxes) << "the start-up showed a message box";
  const bool coreAudio = c.kind == 6;
  ASSERT_EQ(96, r.pixelsPerInch) << "the font sizes below are those at 96 pixels per inch";
  ASSERT_EQ(9, r.textFontSize) << "the English texts' font";
  EXPECT_EQ(coreAudio ? 9 : 8, r.labelFontSize) << "the device label's font";
  if (coreAudio) {
    EXPECT_GT(r.endpointCalls, 0) << "the microphone read through the Core Audio endpoint";
    EXPECT_EQ(0, r.mixerCalls) << "and never through the mixer";
  } else {
    EXPECT_GT(r.mixerCalls, 0) << "the microphone read through the multimedia mixer";
    EXPECT_EQ(0, r.endpointCalls) << "and never through the Core Audio endpoint";
  }
}

using SystemVersionTest = MainWindowTest;

// The child's part: the start-up under the version Wine reports to it.
void ReportStartUp(TAudioMainForm& f, size_t boxes) {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExW(&info);
#pragma GCC diagnostic pop
  std::printf("%s platform=%lu version=%lu.%lu kind=%d old=%d ppi=%d font=%d/%d endpoint=%d mixer=%d boxes=%d\n",
              kReportTag, info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, f.m_byOSKind, f.m_bOldOS,
              ui::ScreenPixelsPerInch(), f.m_nFontSize, f.DeviceActiveLabel->Font().Size(),
              CallsOfAny({"Endpoint.GetVolumeStep", "Endpoint.SetVolumeScalar", "Endpoint.GetMute",
                          "Endpoint.SetMute", "Endpoint.GetAutoGain", "Endpoint.SetAutoGain"}),
              CallsOfAny({"Mixer.GetControl", "Mixer.SetControl"}), static_cast<int>(boxes));
  std::fflush(stdout);
}

TEST_F(SystemVersionTest, StartUpFollowsTheReportedSystem) {
  wchar_t childFolder[MAX_PATH] = {};
  if (GetEnvironmentVariableW(kChildVariable, childFolder, MAX_PATH) != 0) {
    StartUp(childFolder);
    ASSERT_EQ(1, form_->m_bStartUpComplete);
    ASSERT_EQ(1, form_->m_bDeviceActive) << "the microphone is read at start-up only with the device active";
    ReportStartUp(*form_, boxes_.size());
    return;
  }
  if (!RunningUnderWine()) GTEST_SKIP() << "only Wine reports a version chosen per program";

  // The desktop's process is there before the first child: a child that
  // started it would hand it its output file, held open to the session's end.
  ASSERT_NE(nullptr, GetDesktopWindow());
  const std::string manifest = CalderManifest();
  ASSERT_NE(std::string::npos, manifest.find("supportedOS")) << "Calder.exe carries its manifest";
  const std::wstring filter = L"SystemVersionTest.StartUpFollowsTheReportedSystem";
  testsupport::TempFolder folder(L"sysver");
  ASSERT_TRUE(SetEnvironmentVariableW(kChildVariable, testsupport::ProgramFolder().c_str()));
  struct ClearVariable {
    ~ClearVariable() { SetEnvironmentVariableW(kChildVariable, nullptr); }
  } clearVariable;

  for (const Case& c : kCases) {
    SCOPED_TRACE(testsupport::Narrow(c.wineVersion));
    CheckRow(c, folder, filter, manifest);
  }
}

// The version query as an older system answers it: refused for the record
// sizes listed, else Windows XP (NT 5.1).
std::vector<DWORD> g_refusedSizes, g_askedSizes;

BOOL WINAPI OlderSystemsVersionQuery(OSVERSIONINFOW* info) {
  g_askedSizes.push_back(info->dwOSVersionInfoSize);
  for (const DWORD refused : g_refusedSizes) {
    if (info->dwOSVersionInfoSize == refused) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  return TRUE;
}

// Windows NT 4.0 before its sixth service pack refuses the extended record,
// the 9x family without its Unicode layer refuses the query whatever its size.
TEST_F(SystemVersionTest, ARefusedQueryIsAskedAgainWithTheBasicRecord) {
  testsupport::ImportHook hook("kernel32.dll", "GetVersionExW", &OlderSystemsVersionQuery);
  ASSERT_TRUE(hook.Active());
  const DWORD extended = sizeof(OSVERSIONINFOEXW), basic = sizeof(OSVERSIONINFOW);
  const struct {
    std::vector<DWORD> refused;
    int kind;
    std::vector<DWORD> asked;
  } cases[] = {
      {{}, 4, {extended}},
      {{extended}, 4, {extended, basic}},
      {{extended, basic}, 0, {extended, basic}},
  };
  for (const auto& c : cases) {
    g_refusedSizes = c.refused;
    g_askedSizes.clear();
    EXPECT_EQ(c.kind, GetOSKind()) << c.refused.size() << " sizes refused";
    EXPECT_EQ(c.asked, g_askedSizes) << c.refused.size() << " sizes refused";
  }
}

}  // namespace
}  // namespace maintest
