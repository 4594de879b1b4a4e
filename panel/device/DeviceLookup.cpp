/*
 * Finds the present device whose first hardware ID fits a list of ID patterns, and reads the
 * registry values that go with it. LoadIdGroupFromRegistry fills a CDeviceIdMgr from one key, so
 * it has to run before that list is used for a search. FindPresentDevice then takes the devices
 * from an enumeration route and tests each first ID through MatchIdPattern. ReadRegDword stands
 * apart and shares no state with the search.
 */
#include "panel/device/DeviceLookup.h"

#include <cwchar>
#include <vector>

#include "config/RegistryHelpers.h"
#include "panel/device/routes/DeviceRoutes.h"

const GUID g_guidAudioDeviceClass = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
const wchar_t g_szDeviceIdCompareTemplate[] = L"USB\\VID_1D6F&PID_72XX&REV_0100&MI_00";

namespace {

constexpr int VALUE_NAME_CHARS = 16;
constexpr DWORD GROUP_VALUE_BYTES = 2048;

}  // namespace

int CDeviceIdMgr::MatchIdPattern(std::wstring candidate) {
  return MatchDeviceIdPattern(m_mapIds, candidate, DeviceIdPatternCase::kFolded);
}

int CDeviceIdMgr::LoadIdGroupFromRegistry(const std::wstring& group) {
  HKEY hKey = OpenSoftwareKey(group, false);
  if (hKey == nullptr) return 1;
  // Cleared only once the key is open, so a failed open leaves the previous list in force.
  ClearIds();
  // "1", "2", ... up to the first value that is missing or longer than the buffer.
  for (unsigned n = 1; n != 0; ++n) {
    wchar_t name[VALUE_NAME_CHARS] = {};
    std::swprintf(name, VALUE_NAME_CHARS, L"%u", n);
    wchar_t buffer[GROUP_VALUE_BYTES / sizeof(wchar_t)] = {};
    DWORD cbData = GROUP_VALUE_BYTES;
    if (RegQueryValueExW(hKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &cbData) !=
        ERROR_SUCCESS) {
      break;
    }
    // The length is bounded by the bytes returned, because registry data need not end in a null;
    // text after an embedded null is dropped.
    m_vecIdValues.emplace_back(buffer, wcsnlen(buffer, cbData / sizeof(wchar_t)));
  }
  RegCloseKey(hKey);
  return DecodeIdEntries(m_vecIdValues, m_mapIds) != 0 ? 1 : 0;
}

int FindPresentDevice(device::EnumRoute& route, const GUID* classGuid, const wchar_t* compareTemplate,
                      CDeviceIdMgr* list, std::wstring* out) {
  if (compareTemplate == nullptr || list == nullptr) return 0;
  const size_t compareLength = std::wcslen(compareTemplate);

  std::vector<device::PresentDevice> devices;
  // No device list: nothing was found.
  if (route.ListPresentDevices(classGuid, true, devices) != device::kRouteOk) return 0;

  for (const device::PresentDevice& present : devices) {
    if (present.hardwareIds.empty()) continue;
    const std::wstring& firstId = present.hardwareIds.front();
    // The shipped template has 36 characters, so an ID without the "&MI_00" part, 30 characters
    // long, is passed over before any pattern is tried.
    if (firstId.size() != compareLength) continue;
    if (list->MatchIdPattern(firstId) == 0) continue;
    if (out != nullptr) *out = firstId;
    return 1;
  }
  return 0;
}

int FindPresentDevice(const GUID* classGuid, const wchar_t* compareTemplate, CDeviceIdMgr* list,
                      std::wstring* out) {
  return FindPresentDevice(device::Enum(), classGuid, compareTemplate, list, out);
}

int ReadRegDword(const std::wstring& keyName, const std::wstring& valueName, DWORD* out) {
  HKEY hKey = OpenSoftwareKey(keyName, false);
  if (hKey == nullptr) return 1;
  DWORD value = 0;
  DWORD type = REG_NONE;
  DWORD cbData = sizeof(value);
  // The read goes into a local, so *out keeps its value on failure; data over 4 bytes fails here
  // with ERROR_MORE_DATA.
  const LONG status =
      RegQueryValueExW(hKey, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &cbData);
  RegCloseKey(hKey);
  // Only a REG_DWORD is a number; a string whose bytes happen to fit is not.
  if (status != ERROR_SUCCESS || type != REG_DWORD) return 2;
  if (out != nullptr) *out = value;
  return 0;
}
