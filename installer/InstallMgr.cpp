// The install manager: machine facts, the filter pass over the devices and
// the Windows update package.
#include "installer/InstallMgr.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "config/DeviceSetup.h"
#include "config/Wow64Helpers.h"
#include "installer/InstallerSystem.h"

namespace INSTALL_MGR {

namespace {

// Gathers the machine's facts once, in the constructor, and bases later decisions on them. The
// processor width comes first because it selects the system folder and whether redirection is
// switched; width, OS code and service pack then decide whether the update applies. The filter
// pass rewrites device property lists first and restarts devices second, both steps choosing
// devices by the same hardware-ID test. The update must be extracted before it is installed, since
// both steps meet only through the path that PackageFilePath builds.
const wchar_t kPackageFileName[] = L"Windows6.1-KB3033929-x64.msu";
const wchar_t kApplicabilityKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\ApplicabilityEvaluationCache\\";
const wchar_t kPackagesKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\Packages";
const wchar_t kPackageIdentity[] = L"Package_for_KB3033929~31bf3856ad364e35~amd64~~6.1.1.1";
// Selects the 64-bit registry view. Without it a 32-bit process would be redirected to the 32-bit
// branch of SOFTWARE and miss the servicing keys.
const REGSAM kServicingAccess = KEY_READ | KEY_WOW64_64KEY;

std::wstring WithBackslash(std::wstring path) {
  // File names are appended directly to these folders, so each must end in a backslash. An empty
  // path becomes a lone "\".
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path;
}

std::wstring ShellFolderWithBackslash(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    InstallerLog(L"***** CInstallMgr: SHGetFolderPath 0x%X FAIL! *****\n", csidl);
  }
  return WithBackslash(folder);
}

// Owns a device list for the length of one pass.
class DeviceList {
 public:
  // With DIGCF_ALLCLASSES, which both passes set, SetupAPI lists devices of every class, so
  // DeviceMatches does the selecting.
  DeviceList(const GUID* deviceClass, DWORD flags)
      : m_list(SetupDiGetClassDevsW(deviceClass, nullptr, nullptr, flags)) {}
  ~DeviceList() {
    if (Valid()) SetupDiDestroyDeviceInfoList(m_list);
  }
  // A copy would destroy the same list a second time.
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
  // SetupDiGetClassDevsW reports failure as INVALID_HANDLE_VALUE, not as null.
  bool Valid() const { return m_list != INVALID_HANDLE_VALUE; }
  HDEVINFO Get() const { return m_list; }

 private:
  HDEVINFO m_list;
};

// True when the device's first hardware ID has the length and matches ids.
bool DeviceMatches(HDEVINFO list, PSP_DEVINFO_DATA device, int hardwareIdLength,
                   const DEVICEID_MGR::CDeviceIdMgr& ids) {
  BYTE* hardwareIds = GetDeviceRegistryProperty(list, device, SPDRP_HARDWAREID, nullptr);
  if (hardwareIds == nullptr) return false;
  // The property is a multi-string; building the text from a plain pointer stops at the first
  // terminator and so takes just the first ID. It is a copy, which lets the buffer be freed before
  // the tests.
  const std::wstring firstId = reinterpret_cast<const wchar_t*>(hardwareIds);
  std::free(hardwareIds);
  if (firstId.size() != static_cast<size_t>(hardwareIdLength)) return false;
  return ids.MatchIdPattern(firstId) != 0;
}

std::wstring UpperCase(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

CInstallMgr::CInstallMgr() {
  m_strProgramFilesFolder = ShellFolderWithBackslash(CSIDL_PROGRAM_FILES);
  // On any other architecture the call leaves both members at 0, and the 32-bit branches below are
  // taken.
  GetNativeOsBitness(&m_bIs64Bit, &m_nBitness);
  // On x64 this is the folder of the 32-bit system files; the native one is found separately
  // below. The flag has the folder created if it is missing.
  m_strSystemFolder = ShellFolderWithBackslash((m_bIs64Bit == 1 ? CSIDL_SYSTEMX86 : CSIDL_SYSTEM) | CSIDL_FLAG_CREATE);

  void* redirection = nullptr;
  // While redirection is off, all file access of this thread is affected, DLL loading included, so
  // the revert follows directly after the query.
  if (m_bIs64Bit == 1) ::DisableWow64Redirection(&redirection);
  std::vector<wchar_t> native(MAX_PATH);
  UINT length = GetSystemDirectoryW(native.data(), static_cast<UINT>(native.size()));
  // When the buffer is too small, the call returns the size needed with the terminator; when it
  // fits, the length without it. A length at or above the size therefore means growing and asking
  // again.
  if (length >= native.size()) {
    native.resize(length + 1);
    length = GetSystemDirectoryW(native.data(), static_cast<UINT>(native.size()));
  }
  if (m_bIs64Bit == 1) ::RevertWow64Redirection(redirection);
  if (length == 0 || length >= native.size()) {
    InstallerLog(L"***** CInstallMgr: GetSystemDirectory FAIL! *****\n");
    length = 0;
  }
  m_strNativeSystemFolder = WithBackslash(std::wstring(native.data(), length));

  // On failure the members keep their initial 0. The word 0 is logged as Unknown, and the OS code
  // 0 keeps InstallKB3033929 from running the package.
  if (m_VersionInfoMgr.GetWindowsVersion(&m_nOSCode, &m_nOSVersion, &m_nServicePack) != 0) {
    OutputDebugStringW(L"CInstallMgr::CInstallMgr ***** GetWindowsVersion FAIL! *****\n");
  }
  m_VersionInfoMgr.LogWindowsVersion(&m_nOSCode, &m_nOSVersion, &m_nServicePack);
}

std::wstring CInstallMgr::PackageFilePath() const { return m_strNativeSystemFolder + kPackageFileName; }

// ---------------------------------------------------------------- filter pass

int CInstallMgr::RemoveFilterAndRestartDevices(const GUID* deviceClass, int hardwareIdLength,
                                               const DEVICEID_MGR::CDeviceIdMgr& ids, const std::wstring& filterName,
                                               DWORD property) {
  // The filter has to leave the lists before the restart, because Windows reads them when it
  // builds the device stack. Without a device list, nothing is restarted.
  const int detached = DetachFilterFromDevices(deviceClass, hardwareIdLength, ids, filterName, property);
  if (detached != 0) return detached;
  if (RestartMatchingDevices(deviceClass, hardwareIdLength, ids) != 0) {
    InstallerLog(L"***** CInstallMgr::RestartMatchingDevices: no device list *****\n");
  }
  return 0;
}

int CInstallMgr::DetachFilterFromDevices(const GUID* deviceClass, int hardwareIdLength,
                                         const DEVICEID_MGR::CDeviceIdMgr& ids, const std::wstring& filterName,
                                         DWORD property) {
  // DIGCF_PRESENT is left out so that unplugged devices are covered too; otherwise the filter
  // would load again when one is reconnected.
  DeviceList list(deviceClass, DIGCF_ALLCLASSES);
  if (!list.Valid()) {
    InstallerLog(L"***** CInstallMgr::DetachFilterFromDevices: no device list (%lu) *****\n", GetLastError());
    return 1;
  }
  SP_DEVINFO_DATA device = {};
  // SetupAPI checks cbSize, so it must be set before the first enumeration call.
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(list.Get(), index, &device); ++index) {
    if (!DeviceMatches(list.Get(), &device, hardwareIdLength, ids)) continue;
    // Devices that lack the name are skipped, since a rewrite would upper-case their other entries
    // for nothing.
    if (!FindInDeviceMultiSzProperty(list.Get(), &device, filterName.c_str(), property)) continue;
    // A failed removal is logged and the loop goes on, so the result 0 does not promise that each
    // device was changed.
    if (!RemoveFromMultiSzProperty(list.Get(), &device, filterName, property)) {
      InstallerLog(L"***** CInstallMgr: %ls not removed from device %lu *****\n", filterName.c_str(), index);
    }
  }
  return 0;
}

int CInstallMgr::RestartMatchingDevices(const GUID* deviceClass, int hardwareIdLength,
                                        const DEVICEID_MGR::CDeviceIdMgr& ids) {
  // Only devices that are present have a running stack to restart.
  DeviceList list(deviceClass, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (!list.Valid()) return 1;
  SP_DEVINFO_DATA device = {};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(list.Get(), index, &device); ++index) {
    if (!DeviceMatches(list.Get(), &device, hardwareIdLength, ids)) continue;
    if (!RestartDevice(list.Get(), &device)) {
      InstallerLog(L"***** CInstallMgr: restart of device %lu FAIL! *****\n", index);
    }
  }
  return 0;
}

wchar_t* CInstallMgr::ReadMultiSzProperty(HDEVINFO deviceList, PSP_DEVINFO_DATA device, DWORD property) {
  DWORD type = 0;
  BYTE* buffer = GetDeviceRegistryProperty(deviceList, device, property, &type);
  // Callers walk the buffer up to an empty text, which only a multi-string has, so any other type
  // is freed and reported as null.
  if (buffer != nullptr && type != REG_MULTI_SZ) {
    std::free(buffer);
    buffer = nullptr;
  }
  return reinterpret_cast<wchar_t*>(buffer);
}

DWORD CInstallMgr::GetMultiSzLength(const wchar_t* multiSz) {
  DWORD length = 0;
  // Each step jumps over a text and its terminator. The list "AB", "C" counts 3 + 2, plus 1 for
  // the closing terminator, so 6.
  for (const wchar_t* entry = multiSz; *entry != L'\0'; entry += wcslen(entry) + 1) {
    length += static_cast<DWORD>(wcslen(entry)) + 1;
  }
  return length == 0 ? 0 : length + 1;
}

bool CInstallMgr::RemoveFromMultiSzProperty(HDEVINFO deviceList, PSP_DEVINFO_DATA device, const std::wstring& name,
                                            DWORD property) {
  wchar_t* buffer = ReadMultiSzProperty(deviceList, device, property);
  // Without a list there is nothing to remove, which counts as success.
  if (buffer == nullptr) return true;
  std::vector<std::wstring> entries;
  // The entries are copied out first because the loop below overwrites the buffer they come from.
  for (const wchar_t* entry = buffer; *entry != L'\0'; entry += wcslen(entry) + 1) entries.emplace_back(entry);
  if (entries.empty()) {
    std::free(buffer);
    return false;
  }
  // The kept entries go back into the same buffer; they never outgrow it.
  const std::wstring upperName = UpperCase(name);
  wchar_t* out = buffer;
  for (const std::wstring& entry : entries) {
    const std::wstring upperEntry = UpperCase(entry);
    // Each entry equal to the name is dropped, duplicates included. Removing NYX from "A", "NYX",
    // "B" leaves "A", "B" in their old order: 5 characters with the closing terminator, so 10
    // bytes.
    if (upperEntry == upperName) continue;
    wmemcpy(out, upperEntry.c_str(), upperEntry.size() + 1);
    out += upperEntry.size() + 1;
  }
  *out = L'\0';

  const DWORD byteSize = 2 * GetMultiSzLength(buffer);
  BOOL set;
  if (byteSize == 0) {
    // Null data with length 0 deletes the property, so no empty list stays behind.
    set = SetupDiSetDeviceRegistryPropertyW(deviceList, device, property, nullptr, 0);
  } else {
    set = SetupDiSetDeviceRegistryPropertyW(deviceList, device, property, reinterpret_cast<const BYTE*>(buffer),
                                            byteSize);
  }
  std::free(buffer);
  if (!set) {
    InstallerLog(L"***** CInstallMgr: SetupDiSetDeviceRegistryProperty FAIL! (%lu) *****\n", GetLastError());
    return byteSize == 0;
  }
  return true;
}

// ---------------------------------------------------------------- resources and files

const BYTE* CInstallMgr::LoadResourceData(WORD id, const std::wstring& typeName, DWORD* size) {
  // The leading :: picks the free function; without it the method would call itself. The wrappers
  // below rely on the same.
  return ::LoadResourceData(id, typeName, size);
}

int CInstallMgr::WriteBufferToFile(const std::wstring& path, const void* bytes, DWORD size) {
  return ::WriteBufferToFile(path, bytes, size);
}

void CInstallMgr::DisableWow64Redirection(void** oldValue) { ::DisableWow64Redirection(oldValue); }

void CInstallMgr::RevertWow64Redirection(void* oldValue) { ::RevertWow64Redirection(oldValue); }

// ---------------------------------------------------------------- the update package

int CInstallMgr::ExtractKB3033929Package(WORD resourceId, const std::wstring& typeName) {
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(resourceId, typeName, &size);
  if (bytes == nullptr) return 1;
  const std::wstring path = PackageFilePath();
  // Neither this method nor InstallKB3033929 switches redirection. In a 32-bit process a System32
  // path follows the calling thread's state, so both need to run under the same one.
  if (WriteBufferToFile(path, bytes, size) != 0) return 2;
  // The file is already written at this point, so a failure here is only logged.
  if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
    InstallerLog(L"***** SetFileAttributes %ls FAIL! (%lu) *****\n", path.c_str(), GetLastError());
  }
  return 0;
}

bool UpdateMayBeNeeded(int is64Bit, int osCode, int servicePack) {
  if (is64Bit == 0) {
    OutputDebugStringW(L"##### The OS is 32-Bit #####\n");
    return false;
  }
  if (osCode != 4) {
    OutputDebugStringW(L"##### The OS is not Win7 #####\n");
    return false;
  }
  if (servicePack == 0) {
    OutputDebugStringW(L"##### The OS is Win7, but not install the service pack! #####\n");
    return false;
  }
  return true;
}

int CInstallMgr::InstallKB3033929() {
  if (!UpdateMayBeNeeded(m_bIs64Bit, m_nOSCode, m_nServicePack)) return 0;
  // The cheap test for one exact key runs first; the scan of all the package keys follows only
  // when it finds nothing.
  if (HasApplicabilityCacheKey(kPackageIdentity)) return 0;
  if (FindServicingPackage(L"KB3033929")) return 0;
  OutputDebugStringW(L"***** Service pack KDB3033929 not EXIST! *****\n");
  // The package file must have been extracted by now. The -1 blocks until the started process
  // ends, and 1 is returned only when the launch fails.
  if (ExecuteAndWait(PackageFilePath(), -1) != 0) {
    OutputDebugStringW(L"***** InstallKB3033929 *****\n");
    return 1;
  }
  return 0;
}

bool CInstallMgr::HasApplicabilityCacheKey(const std::wstring& packageIdentity) {
  HKEY key = nullptr;
  // The constant already ends in a backslash, so the identity is appended as it is.
  const std::wstring path = kApplicabilityKey + packageIdentity;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, kServicingAccess, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool CInstallMgr::FindServicingPackage(const std::wstring& packageName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPackagesKey, 0, kServicingAccess, &key) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS ||
      subkeys == 0) {
    RegCloseKey(key);
    return false;
  }
  // The closing "~" ends the name, so a search for KB303392 does not match KB3033929. For
  // KB3033929 the prefix has 12 + 9 + 1 = 22 characters.
  const std::wstring prefix = L"Package_for_" + packageName.substr(0, 255) + L"~";
  bool found = false;
  for (DWORD index = 0; index < subkeys && !found; ++index) {
    wchar_t name[261] = {};
    // The call takes the capacity in this variable and returns the name's length in it, so it must
    // be reset for each key. Key names have at most 255 characters and fit.
    DWORD nameLength = 261;
    if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
    found = nameLength >= prefix.size() && wcsncmp(name, prefix.c_str(), prefix.size()) == 0;
  }
  RegCloseKey(key);
  return found;
}

int CInstallMgr::ExecuteAndWait(const std::wstring& filePath, int waitMs) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // The first flag hands over the process handle, which must then be closed here; the second
  // suppresses the shell's error dialogs.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpFile = filePath.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) {
    InstallerLog(L"***** ShellExecuteEx %ls FAIL! (%lu) *****\n", filePath.c_str(), GetLastError());
    return 1;
  }
  // The shell can succeed without giving a process handle, hence the null tests. This wait pumps
  // no messages, so windows of this thread do not respond meanwhile.
  if (waitMs < 0 && info.hProcess != nullptr) WaitForSingleObject(info.hProcess, INFINITE);
  if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  if (waitMs > 0) {
    const DWORD start = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The loop runs for the full time even if the process ends sooner.
    while (GetTickCount() - start <= static_cast<DWORD>(waitMs)) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      // Yields the processor between rounds; without it the loop would spin.
      Sleep(10);
    }
  }
  return 0;
}

}  // namespace INSTALL_MGR
