#pragma once
// A key of the current user made read-only: everyone may read it, delete it
// and change its permissions, nothing else (no values set, no keys made).
#include <windows.h>

#include <string>

namespace testsupport {

inline void MakeUserKeyReadOnly(const std::wstring& path) {
  BYTE sidBytes[SECURITY_MAX_SID_SIZE] = {};
  DWORD sidSize = sizeof sidBytes;
  CreateWellKnownSid(WinWorldSid, nullptr, sidBytes, &sidSize);
  BYTE aclBytes[256] = {};
  auto* acl = reinterpret_cast<PACL>(aclBytes);
  InitializeAcl(acl, sizeof aclBytes, ACL_REVISION);
  AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ | DELETE | WRITE_DAC, sidBytes);
  SECURITY_DESCRIPTOR sd = {};
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
    RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &sd);
    RegCloseKey(key);
  }
}

}  // namespace testsupport
