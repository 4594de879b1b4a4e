#pragma once
// The installer's install manager: the machine's processor width, Windows
// version and system folders; the pass that takes a filter driver out of the
// lower-filter lists of matching devices and restarts them; and the Windows
// update KB3033929, written from the installer's resources and run when
// 64-bit Windows 7 with a service pack lacks it.
#include <windows.h>
#include <setupapi.h>

#include <string>

#include "config/DeviceIdMgr.h"
#include "config/VersionInfo.h"

namespace INSTALL_MGR {

// False, after logging why, on 32-bit Windows, on Windows other than 7 (OS
// code 4) and on Windows 7 without a service pack: there the update
// KB3033929 is never needed.
bool UpdateMayBeNeeded(int is64Bit, int osCode, int servicePack);

class CInstallMgr {
 public:
  CInstallMgr();
  ~CInstallMgr() = default;
  CInstallMgr(const CInstallMgr&) = delete;
  CInstallMgr& operator=(const CInstallMgr&) = delete;

  // Detaches the filter from the matching devices; when that pass had a
  // device list, restarts the matching present devices. The result of the
  // first pass (the restart's is logged).
  int RemoveFilterAndRestartDevices(const GUID* deviceClass, int hardwareIdLength,
                                    const DEVICEID_MGR::CDeviceIdMgr& ids, const std::wstring& filterName,
                                    DWORD property);
  // Every device, present or not, whose first hardware ID has the length and
  // matches ids and whose property list holds the name loses that entry.
  // 0 done, 1 no device list.
  int DetachFilterFromDevices(const GUID* deviceClass, int hardwareIdLength, const DEVICEID_MGR::CDeviceIdMgr& ids,
                              const std::wstring& filterName, DWORD property);
  // Restarts each present matching device (a failed restart is logged).
  // 0 done, 1 no device list.
  int RestartMatchingDevices(const GUID* deviceClass, int hardwareIdLength, const DEVICEID_MGR::CDeviceIdMgr& ids);

  // Drops name (letter case aside) from the device's multi-string property;
  // the entries kept are stored upper-cased, and a list left empty is removed.
  // True also when the device has no such list; false when the list held no
  // entry or could not be set.
  bool RemoveFromMultiSzProperty(HDEVINFO deviceList, PSP_DEVINFO_DATA device, const std::wstring& name,
                                 DWORD property);
  // The property in a new buffer (freed by the caller with free) when it is a
  // REG_MULTI_SZ, else null.
  wchar_t* ReadMultiSzProperty(HDEVINFO deviceList, PSP_DEVINFO_DATA device, DWORD property);
  // Characters of the multi-string including its closing empty text; 0 for an
  // empty one.
  static DWORD GetMultiSzLength(const wchar_t* multiSz);

  const BYTE* LoadResourceData(WORD id, const std::wstring& typeName, DWORD* size);
  int WriteBufferToFile(const std::wstring& path, const void* bytes, DWORD size);
  void DisableWow64Redirection(void** oldValue);
  void RevertWow64Redirection(void* oldValue);

  // Writes the update package from the resource to PackageFilePath() and
  // gives it normal attributes. 0 written, 1 resource not found, 2 file not
  // written.
  int ExtractKB3033929Package(WORD resourceId, const std::wstring& typeName);
  // Runs the package and waits for it without a limit when this is 64-bit
  // Windows 7 with a service pack and the update is not present. 0 installed,
  // present or not needed; 1 the package could not be started.
  int InstallKB3033929();
  // True when a subkey of the servicing packages begins with
  // "Package_for_" + name + "~" (case-sensitive).
  bool FindServicingPackage(const std::wstring& packageName);
  // True when the applicability cache holds the identity's key.
  bool HasApplicabilityCacheKey(const std::wstring& packageIdentity);
  // Opens the file with the shell; wait < 0 waits for its process, wait > 0
  // pumps this thread's messages for that many milliseconds. 0 started, 1 not.
  int ExecuteAndWait(const std::wstring& filePath, int waitMs);

  // The update package's file in the native system folder.
  std::wstring PackageFilePath() const;

  int m_nBitness = 0;
  int m_bIs64Bit = 0;
  int m_nOSCode = 0;
  int m_nOSVersion = 0;
  int m_nServicePack = 0;
  std::wstring m_strSystemFolder;
  std::wstring m_strNativeSystemFolder;
  std::wstring m_strProgramFilesFolder;
  VERSIONINFO_MGR::CVersionInfoMgr m_VersionInfoMgr;
};

}  // namespace INSTALL_MGR
