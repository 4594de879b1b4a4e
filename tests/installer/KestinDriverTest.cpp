// The filter driver stand-in loads as a real kernel driver, makes the control
// device the installer looks for, and takes it away again when it stops. On
// this 64-bit machine the 64-bit build is loaded from the real drivers folder
// and the 32-bit build from the 32-bit one, each by a host of its width.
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

struct DriverBuild {
  WORD resourceId;
  const wchar_t* serviceName;
  bool redirectionOff;  // the 64-bit build goes past the redirection into the real drivers folder
};

class KestinDriver : public testing::TestWithParam<DriverBuild> {};

TEST_P(KestinDriver, MakesTheControlDeviceWhileLoaded) {
  const DriverBuild build = GetParam();
  if (!build.redirectionOff) {
    SKIP_UNLESS_32BIT_INSTALLER();
  }
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(build.resourceId, L"DRIVER", &size);
  ASSERT_NE(nullptr, bytes);
  std::wstring driverFile = installertest::SystemFolder() + L"drivers\\" + build.serviceName + L".sys";
  {
    void* old = nullptr;
    if (build.redirectionOff) DisableWow64Redirection(&old);
    CreateDirectoryW((installertest::SystemFolder() + L"drivers").c_str(), nullptr);
    const int written = WriteBufferToFile(driverFile, bytes, size);
    if (build.redirectionOff) RevertWow64Redirection(old);
    ASSERT_EQ(WRITE_FILE_OK, written);
  }
  // The 32-bit build is found where a 32-bit program's write landed.
  if (!build.redirectionOff) {
    wchar_t folder[MAX_PATH] = {};
    GetSystemWow64DirectoryW(folder, MAX_PATH);
    driverFile = std::wstring(folder) + L"\\drivers\\" + build.serviceName + L".sys";
  }
  EXPECT_FALSE(ControlDeviceOpens());

  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(nullptr, manager);
  SC_HANDLE service = CreateServiceW(manager, build.serviceName, build.serviceName, SERVICE_ALL_ACCESS,
                                     SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                     driverFile.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, service);
  EXPECT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
  EXPECT_TRUE(ControlDeviceOpens());

  EXPECT_EQ(SERVICE_WAIT_OK, ControlServiceAndWait(build.serviceName, SERVICE_CODE_STOP, 600, 100));
  EXPECT_FALSE(ControlDeviceOpens()) << "unloaded cleanly: the link is gone";
  DeleteService(service);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  installertest::RedirectionOff off;
  DeleteFileW(driverFile.c_str());
}

INSTANTIATE_TEST_SUITE_P(Builds, KestinDriver,
                         testing::Values(DriverBuild{103, L"KestinTest64", true},
                                         DriverBuild{102, L"KestinTest32", false}),
                         [](const testing::TestParamInfo<DriverBuild>& info) {
                           return info.param.resourceId == 103 ? "Build64" : "Build32";
                         });

}  // namespace
