// The filter driver stand-in loads as a real kernel driver, makes the control
// device the installer looks for, and takes it away again when it stops.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "installer/InstallerSystem.h"
#include "tests/installer/InstallerTestSupport.h"

namespace {

const wchar_t kControlDevice[] = L"\\\\.\\Class#KestinLink&1D6F&00";

bool ControlDeviceOpens() {
  HANDLE device = CreateFileW(kControlDevice, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (device == INVALID_HANDLE_VALUE) return false;
  CloseHandle(device);
  return true;
}

TEST(KestinDriver, MakesTheControlDeviceWhileLoaded) {
  // The machine is 64-bit: its kernel takes the 64-bit build, copied past the
  // redirection into the real drivers folder.
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(103, L"DRIVER", &size);
  ASSERT_NE(nullptr, bytes);
  const std::wstring driverFile = installertest::SystemFolder() + L"drivers\\KestinTest.sys";
  {
    installertest::RedirectionOff off;
    ASSERT_EQ(WRITE_FILE_OK, WriteBufferToFile(driverFile, bytes, size));
  }
  EXPECT_FALSE(ControlDeviceOpens());

  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(nullptr, manager);
  SC_HANDLE service = CreateServiceW(manager, L"KestinTest", L"KestinTest", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                     SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, driverFile.c_str(), nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, service);
  EXPECT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
  EXPECT_TRUE(ControlDeviceOpens());

  EXPECT_EQ(SERVICE_WAIT_OK, ControlServiceAndWait(L"KestinTest", SERVICE_CODE_STOP, 30, 100));
  EXPECT_FALSE(ControlDeviceOpens()) << "unloaded cleanly: the link is gone";
  DeleteService(service);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  installertest::RedirectionOff off;
  DeleteFileW(driverFile.c_str());
}

}  // namespace
