// The install manager: the machine facts it gathers, the filter pass over a
// root device of the test's own, and the update package's write and run.
#include <gtest/gtest.h>

#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "installer/InstallMgr.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/DebugOutputCapture.h"

using INSTALL_MGR::CInstallMgr;
using installertest::ReadBytes;

namespace {

// KSCATEGORY_AUDIO, as the installer hands it to the pass.
const GUID kAudioCategory = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
// The "System" setup class the test device is made in.
const GUID kSystemClass = {0x4D36E97D, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// The two X after "72" match any character, so PID_72A4, PID_72B1 and PID_72C2 all fit. The other
// characters and the length have to agree.
const wchar_t kPattern[] = L"USB\\VID_1D6F&PID_72XX&REV_0100&MI_00";

// Compares whole lines, so the text passed in must carry the line's closing "\n" as well.
bool Logged(testsupport::DebugOutputCapture& capture, const std::wstring& line) {
  const std::vector<std::wstring> lines = capture.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(InstallMgr, KnowsThisMachine) {
  CInstallMgr mgr;
  // The test prefix is 64-bit Windows 7 with service pack 1.
  EXPECT_EQ(1, mgr.m_bIs64Bit);
  EXPECT_EQ(1, mgr.m_nBitness);
  EXPECT_EQ(4, mgr.m_nOSCode);
  // Major version in the high byte, minor in the low one: 6.1 is 0x0601.
  EXPECT_EQ(0x0601, mgr.m_nOSVersion);
  EXPECT_EQ(1, mgr.m_nServicePack);
  EXPECT_EQ(installertest::SystemFolder(), mgr.m_strNativeSystemFolder);
  // File names are appended to these folders directly, as PackageFilePath does below, so the
  // closing backslash must be there.
  EXPECT_EQ(L'\\', mgr.m_strProgramFilesFolder.back());
  EXPECT_EQ(L'\\', mgr.m_strSystemFolder.back());
  EXPECT_EQ(mgr.m_strNativeSystemFolder + L"Windows6.1-KB3033929-x64.msu", mgr.PackageFilePath());
}

TEST(InstallMgr, MultiStringLength) {
  const struct {
    const wchar_t* text;  // entries joined by '|'
    // Counted in characters with every terminator: "A" is 1 + 1 + 1 = 3, "Kestin|Other" is 6 + 1 +
    // 5 + 1 + 1 = 14. An empty list counts as 0, not as its terminators.
    DWORD length;
  } cases[] = {{L"", 0}, {L"A", 3}, {L"Kestin|Other", 14}};
  for (const auto& c : cases) {
    std::wstring data = c.text;
    std::replace(data.begin(), data.end(), L'|', L'\0');
    // One null ends the last entry, the other ends the list.
    data.append(2, L'\0');
    EXPECT_EQ(c.length, CInstallMgr::GetMultiSzLength(data.c_str())) << c.text;
  }
}

// A registered root device with a hardware ID and a LowerFilters list, removed
// again after the test.
class FilterPass : public testing::Test {
 protected:
  void SetUp() override {
    m_list = SetupDiCreateDeviceInfoList(&kSystemClass, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, m_list);
  }
  void TearDown() override {
    // Registered devices outlive the list, since destroying it frees only memory. They have to be
    // removed while the list is still open.
    for (SP_DEVINFO_DATA& device : m_devices) SetupDiRemoveDevice(m_list, &device);
    SetupDiDestroyDeviceInfoList(m_list);
  }

  // Entries joined by '|'.
  static std::wstring MultiSz(const std::wstring& joined) {
    std::wstring data = joined;
    std::replace(data.begin(), data.end(), L'|', L'\0');
    data.append(2, L'\0');
    return data;
  }

  // Returns null on failure. The record stays owned by the fixture, and the pointer holds until
  // the test ends.
  SP_DEVINFO_DATA* AddDevice(const std::wstring& hardwareId, const std::wstring& lowerFilters) {
    SP_DEVINFO_DATA device = {};
    // The SetupDi calls refuse a record whose size field is not set.
    device.cbSize = sizeof device;
    // DICD_GENERATE_ID makes a new instance ID from the name on each call, so one test can add
    // several devices under the same name.
    if (!SetupDiCreateDeviceInfoW(m_list, L"CALDERFILTERTEST", &kSystemClass, nullptr, nullptr, DICD_GENERATE_ID,
                                  &device)) {
      return nullptr;
    }
    const std::wstring ids = MultiSz(hardwareId);
    const std::wstring filters = MultiSz(lowerFilters);
    // The size is in bytes and includes both closing nulls, which the registry needs to hold a
    // well-formed list.
    SetupDiSetDeviceRegistryPropertyW(m_list, &device, SPDRP_HARDWAREID, reinterpret_cast<const BYTE*>(ids.data()),
                                      static_cast<DWORD>(ids.size() * sizeof(wchar_t)));
    SetupDiSetDeviceRegistryPropertyW(m_list, &device, SPDRP_LOWERFILTERS,
                                      reinterpret_cast<const BYTE*>(filters.data()),
                                      static_cast<DWORD>(filters.size() * sizeof(wchar_t)));
    // Registration makes the device permanent. One that fails here is not recorded for removal,
    // because an unregistered device goes away with the list.
    if (!SetupDiRegisterDeviceInfo(m_list, &device, 0, nullptr, nullptr, nullptr)) return nullptr;
    m_devices.push_back(device);
    return &m_devices.back();
  }

  // The device's LowerFilters entries joined by '|'; "" when empty or missing.
  std::wstring LowerFilters(PSP_DEVINFO_DATA device) {
    CInstallMgr mgr;
    wchar_t* list = mgr.ReadMultiSzProperty(m_list, device, SPDRP_LOWERFILTERS);
    if (list == nullptr) return L"";
    std::wstring joined;
    // Each step skips an entry and its null; the empty entry that closes the list ends the loop.
    for (const wchar_t* entry = list; *entry != L'\0'; entry += wcslen(entry) + 1) {
      if (!joined.empty()) joined += L'|';
      joined += entry;
    }
    // The list was allocated for the caller, who has to release it with free.
    free(list);
    return joined;
  }

  HDEVINFO m_list = INVALID_HANDLE_VALUE;
  std::deque<SP_DEVINFO_DATA> m_devices;  // records stay where they are as devices are added
};

TEST_F(FilterPass, DetachesTheFilterFromMatchingDevicesOnly) {
  // The filter is dropped whatever its letter case, and the entries that remain are written back
  // in upper case. "OtherFlt" keeping its case in the third row therefore shows that a list
  // without the filter is not rewritten.
  const struct {
    const char* what;
    const wchar_t* hardwareId;
    const wchar_t* before;
    const wchar_t* after;
  } cases[] = {
      {"other filter kept, upper-cased", L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00", L"Kestin|OtherFlt", L"OTHERFLT"},
      {"only the filter, any case: list removed", L"USB\\VID_1D6F&PID_72B1&REV_0100&MI_00", L"kESTIN", L""},
      {"list without the filter: untouched", L"USB\\VID_1D6F&PID_72C2&REV_0100&MI_00", L"OtherFlt", L"OtherFlt"},
      {"hardware ID of another length", L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_0", L"Kestin|OtherFlt",
       L"Kestin|OtherFlt"},
      {"another device", L"USB\\VID_1D6E&PID_72A4&REV_0100&MI_00", L"Kestin", L"Kestin"},
  };
  // In the order of the cases, so that one index serves both when the results are compared.
  std::vector<SP_DEVINFO_DATA*> devices;
  for (const auto& c : cases) {
    devices.push_back(AddDevice(c.hardwareId, c.before));
    ASSERT_NE(nullptr, devices.back()) << c.what;
  }
  DEVICEID_MGR::CDeviceIdMgr ids;
  // The pass matches devices against the map's key; the value here is no real signature and does
  // not stop it.
  ids.m_mapIds.insert({kPattern, L"signature"});

  CInstallMgr mgr;
  testsupport::DebugOutputCapture capture;
  // Unsigned subtraction gives the right time even if the tick count wraps during the pass.
  const DWORD before = GetTickCount();
  EXPECT_EQ(0, mgr.RemoveFilterAndRestartDevices(&kAudioCategory, 36, ids, L"Kestin", SPDRP_LOWERFILTERS));
  // Three matching devices, each restarted with its one-second pause; the
  // restart fails here and is only logged.
  EXPECT_GE(GetTickCount() - before, 3000u) << "a second's pause for each restart";
  for (size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(cases[i].after, LowerFilters(devices[i])) << cases[i].what;
  }
  const std::vector<std::wstring> lines = capture.Lines();
  // The third device matches the pattern but never had the filter, and it is restarted all the
  // same: the restart depends on the ID, not on whether the list changed.
  EXPECT_EQ(3, std::count_if(lines.begin(), lines.end(), [](const std::wstring& line) {
              return line.find(L"restart of device") != std::wstring::npos;
            }));
}

TEST_F(FilterPass, AnEmptyIdListChangesNothing) {
  // The same ID and filter list that the pass changes in the test above, so only the empty ID list
  // can spare this device.
  SP_DEVINFO_DATA* device = AddDevice(L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00", L"Kestin|OtherFlt");
  ASSERT_NE(nullptr, device);
  DEVICEID_MGR::CDeviceIdMgr empty;
  CInstallMgr mgr;
  testsupport::DebugOutputCapture capture;
  EXPECT_EQ(0, mgr.RemoveFilterAndRestartDevices(&kAudioCategory, 36, empty, L"Kestin", SPDRP_LOWERFILTERS));
  const std::vector<std::wstring> lines = capture.Lines();
  EXPECT_EQ(0, std::count_if(lines.begin(), lines.end(), [](const std::wstring& line) {
              return line.find(L"restart of device") != std::wstring::npos;
            })) << "no device restarted";
  EXPECT_EQ(L"Kestin|OtherFlt", LowerFilters(device));
}

// The update package: written from the resource, then run (or not) by what
// the machine is and holds.
class UpdatePackage : public testing::Test {
 protected:
  static constexpr const wchar_t* kPackagesKey =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\Packages";
  static constexpr const wchar_t* kApplicabilityKey =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\ApplicabilityEvaluationCache\\"
      L"Package_for_KB3033929~31bf3856ad364e35~amd64~~6.1.1.1";

  // A run that was broken off may have left its keys behind, so they are cleared before a test as
  // well as after it.
  void SetUp() override { Clean(); }
  void TearDown() override {
    Clean();
    DeleteFileW(m_mgr.PackageFilePath().c_str());
  }
  // Leaves the package file alone: the table test calls this before every case and still needs the
  // file it wrote at the start. Only TearDown deletes it.
  void Clean() {
    installertest::DeleteTree(HKEY_CLASSES_ROOT, L".msu");
    installertest::DeleteTree(HKEY_CLASSES_ROOT, L"CalderTest.msu");
    installertest::DeleteTree(HKEY_CURRENT_USER, L"Software\\MsuHandler");
    // The servicing keys are addressed in the 64-bit registry view here and in MakeKey; without
    // the flag a 32-bit program would be sent to another key.
    installertest::DeleteTree(HKEY_LOCAL_MACHINE, kApplicabilityKey, KEY_WOW64_64KEY);
    installertest::DeleteTree(HKEY_LOCAL_MACHINE, std::wstring(kPackagesKey) + L"\\" + kPresentPackage, KEY_WOW64_64KEY);
    installertest::DeleteTree(HKEY_LOCAL_MACHINE, std::wstring(kPackagesKey) + L"\\" + kOtherCasePackage,
                              KEY_WOW64_64KEY);
  }
  static void MakeKey(const std::wstring& path) {
    HKEY key = nullptr;
    // Creates any missing parents too. A failure is not reported here, but shows up as a handler
    // run where none is expected.
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                    nullptr);
    if (key != nullptr) RegCloseKey(key);
  }
  // Registers the test's handler program for the ".msu" type.
  static void AssociateHandler() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring handler = self;
    // The handler is looked for next to the test program: everything up to the last backslash is
    // kept and the file name replaced.
    handler = handler.substr(0, handler.rfind(L'\\') + 1) + L"MsuHandler.exe";
    // Both paths are quoted because either may contain blanks; %1 becomes the package's path.
    const std::wstring command = L"\"" + handler + L"\" \"%1\"";
    // The shell goes from the extension to a type name and from there to the open command, so both
    // values are needed.
    RegSetValueW(HKEY_CLASSES_ROOT, L".msu", REG_SZ, L"CalderTest.msu", 0);
    RegSetValueW(HKEY_CLASSES_ROOT, L"CalderTest.msu\\shell\\open\\command", REG_SZ, command.c_str(), 0);
  }

  static constexpr const wchar_t* kPresentPackage = L"Package_for_KB3033929~31bf3856ad364e35~amd64~~6.1.1.1";
  // Differs from the name above only in its first letter. The registry ignores case when a key is
  // opened, so the presence check has to compare the stored name exactly for this one not to
  // count.
  static constexpr const wchar_t* kOtherCasePackage = L"package_for_KB3033929~31bf3856ad364e35~amd64~~6.1.1.1";

  CInstallMgr m_mgr;
};

TEST_F(UpdatePackage, IsWrittenFromTheResource) {
  EXPECT_EQ(0, m_mgr.ExtractKB3033929Package(110, L"WindowPatch"));
  DWORD size = 0;
  // Asks for the type in other letter case than the extraction did; resource names are not
  // case-sensitive, so both find the same one.
  const BYTE* bytes = m_mgr.LoadResourceData(110, L"WINDOWPATCH", &size);
  ASSERT_NE(nullptr, bytes);
  {
    // The write keeps the redirection on: it lands in the 32-bit system folder.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), ReadBytes(m_mgr.PackageFilePath()));
    // A missing file would fail here too, as its attributes read as all bits set.
    EXPECT_EQ(0u, GetFileAttributesW(m_mgr.PackageFilePath().c_str()) & FILE_ATTRIBUTE_READONLY);
  }
  // The result names the stage: 1 when the resource is not there, 2 when the file cannot be
  // written.
  EXPECT_EQ(1, m_mgr.ExtractKB3033929Package(109, L"WindowPatch"));
  CInstallMgr elsewhere;
  elsewhere.m_strNativeSystemFolder = L"C:\\no such folder\\";
  EXPECT_EQ(2, elsewhere.ExtractKB3033929Package(110, L"WindowPatch"));
}

TEST_F(UpdatePackage, RunsOnlyWhereItIsNeeded) {
  ASSERT_EQ(0, m_mgr.ExtractKB3033929Package(110, L"WindowPatch"));
  // Not needing the update counts as success, so every case that stops early returns 0. Only a
  // handler that cannot be started gives 1.
  const struct {
    const char* what;
    int is64Bit, osCode, servicePack;
    const wchar_t* presentKey;  // made before the call, under Packages or as the applicability key
    bool associated;
    int result;
    bool handlerRan;
    const wchar_t* line;  // a line the call logs, or null
  } cases[] = {
      {"32-bit system", 0, 4, 1, nullptr, true, 0, false, L"##### The OS is 32-Bit #####\n"},
      {"newer system", 1, 6, 0, nullptr, true, 0, false, L"##### The OS is not Win7 #####\n"},
      {"Windows 7 without a service pack", 1, 4, 0, nullptr, true, 0, false,
       L"##### The OS is Win7, but not install the service pack! #####\n"},
      {"package present", 1, 4, 1, kPresentPackage, true, 0, false, nullptr},
      {"applicability key present", 1, 4, 1, kApplicabilityKey, true, 0, false, nullptr},
      {"package in other letter case does not count", 1, 4, 1, kOtherCasePackage, true, 0, true,
       L"***** Service pack KDB3033929 not EXIST! *****\n"},
      {"the handler runs and is waited for", 1, 4, 1, nullptr, true, 0, true,
       L"***** Service pack KDB3033929 not EXIST! *****\n"},
      {"no program for the file type", 1, 4, 1, nullptr, false, 1, false, L"***** InstallKB3033929 *****\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    // Compares the pointers, not the texts. The applicability key is a full path, while the other
    // two are names to be put under Packages.
    if (c.presentKey == kApplicabilityKey) {
      MakeKey(kApplicabilityKey);
    } else if (c.presentKey != nullptr) {
      MakeKey(std::wstring(kPackagesKey) + L"\\" + c.presentKey);
    }
    if (c.associated) AssociateHandler();
    // The facts found by the constructor are overwritten, so any kind of machine can be played on
    // the one the test runs on.
    m_mgr.m_bIs64Bit = c.is64Bit;
    m_mgr.m_nOSCode = c.osCode;
    m_mgr.m_nServicePack = c.servicePack;
    testsupport::DebugOutputCapture capture;
    EXPECT_EQ(c.result, m_mgr.InstallKB3033929());
    // The wait is over once the call returns: the handler has recorded its run.
    const std::wstring commandLine =
        installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\MsuHandler", L"CommandLine").Text();
    // Clean removed the record of the case before, so a handler that did not run leaves an empty
    // text in which the file name is not found.
    EXPECT_EQ(c.handlerRan, commandLine.find(L"Windows6.1-KB3033929-x64.msu") != std::wstring::npos) << commandLine;
    if (c.line != nullptr) {
      EXPECT_TRUE(Logged(capture, c.line));
    }
  }
}

}  // namespace
