// The install steps: the filter driver, the device service with the start
// commands of the user programs, the control panel, the uninstaller, the
// files beside the installer, the manual, the plug-ins, the two effect
// programs and the Windows update. Programs travel as resources of the
// installer; everything else is copied from its folder.
#include "installer/InstallSteps.h"

#include <string>

#include "config/AudioConfig.h"
#include "config/RegistryHelpers.h"
#include "config/Wow64Helpers.h"
#include "installer/InstallMgr.h"
#include "installer/InstallerSystem.h"
#include "installer/UMainForm.h"

namespace {

// This one name is both the driver's service key and its file name, "Kestin.sys".
// InstallSequence.cpp spells the same name out when it detaches the filter from devices, so both
// places have to change together.
const wchar_t kFilterDriver[] = L"Kestin";
const wchar_t kDeviceService[] = L"Quillon";
const wchar_t kSoftwareKey[] = L"NYX 72xx Software";

// File-system redirection switched off for the life of the object when the
// installer runs on 64-bit Windows, so that the system folder is the real one.
class NativeSystemFolderAccess {
 public:
  // The old redirection state is kept in m_oldValue because the revert call needs exactly that
  // value. On 32-bit Windows both calls are skipped, as there is nothing to redirect.
  explicit NativeSystemFolderAccess(BOOL isWow64) : m_active(isWow64 != FALSE) {
    if (m_active) DisableWow64Redirection(&m_oldValue);
  }
  // Being a destructor, this also runs on the early returns inside the blocks of STEP1 and STEP2,
  // so a failed step does not leave redirection off for the rest of the thread.
  ~NativeSystemFolderAccess() {
    if (m_active) RevertWow64Redirection(m_oldValue);
  }
  // A copy would revert the same saved state a second time, so copying is ruled out.
  NativeSystemFolderAccess(const NativeSystemFolderAccess&) = delete;
  NativeSystemFolderAccess& operator=(const NativeSystemFolderAccess&) = delete;

 private:
  bool m_active;
  void* m_oldValue = nullptr;
};

// Writes the resource to path: 0 done, 1 no such resource, 2 not written.
int WriteResourceToFile(WORD id, const wchar_t* type, const std::wstring& path) {
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(id, type, &size);
  // LoadResourceData gives null for a resource that is absent, empty or cannot be loaded, so 1
  // stands for all three.
  if (bytes == nullptr) return 1;
  // The write goes to a temporary file in the target's folder, which then replaces the target. The
  // folder must exist, and a failure leaves an older file at path as it was.
  return WriteBufferToFile(path, bytes, size) == 0 ? 0 : 2;
}

// A file's or folder's attributes set to normal, the result logged.
void SetNormalAttributesLogged(const std::wstring& path) {
  LogCallResult(L"SetFileAttributes " + path, SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
}

// A copy that ends with normal attributes; false when it was not copied.
bool CopyWithNormalAttributes(const std::wstring& source, const std::wstring& target) {
  const bool copied = CopyOneFile(source, target) != FALSE;
  // This runs after a failed copy too, so a read-only file already at the target also gets normal
  // attributes.
  SetNormalAttributesLogged(target);
  if (!copied) InstallerLog(L"***** Copy FAIL: %s *****\n", source.c_str());
  return copied;
}

// Posted, not sent: the steps run on the install thread and do not wait for the wizard to handle
// the message.
void PostProgress(TMainForm* form, int percent) {
  PostMessageW(form->HandleIfAllocated(), WM_INSTALL_PROGRESS, percent, 0);
}

}  // namespace

// Makes the service key first and then writes the driver file from the resource for this Windows.
// A failure at the file leaves the key in place, as the sequence undoes nothing.
int TMainForm::Install_FilterDriver() {
  OutputDebugStringW(L"==> TMainForm::Install_FilterDriver\n");
  if (CreateDriverServiceKey(kFilterDriver) != 0) return STEP1_DRIVER_KEY_FAILED;
  PostProgress(this, 10);
  {
    // A 32-bit process on 64-bit Windows would otherwise have its System32 path redirected to
    // SysWOW64, and the driver would land there. The block ends the object's life as soon as the
    // file is written.
    NativeSystemFolderAccess native(m_bIsWow64);
    const int written = WriteResourceToFile(
        m_bIsWow64 ? RES_DRIVER_64 : RES_DRIVER_32, L"DRIVER",
        m_AppFolderPath.NativeSystemFolder + L"drivers\\" + kFilterDriver + L".sys");
    if (written == 1) return STEP1_DRIVER_RESOURCE_MISSING;
    if (written == 2) return STEP1_DRIVER_NOT_WRITTEN;
  }
  PostProgress(this, 20);
  return 0;
}

// Replaces the service program and registers the start commands. The order matters: the service is
// stopped and the user programs are asked to exit before the file is replaced, the new program
// then runs once, the commands are written, and the service starts last.
int TMainForm::Install_DeviceService() {
  // Windows does not let the file of a running program be replaced, hence the stop. The result is
  // not looked at, so an installation without this service simply goes on.
  ControlServiceAndWait(kDeviceService, SERVICE_CODE_STOP, 30, m_Waits.ServicePollMs);
  const UINT appExit = RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT");
  DWORD_PTR answer = 0;
  // The timeout of 100 ms counts for each top-level window, so a hung program delays the step but
  // cannot block it. The answer is not used.
  SendMessageTimeoutW(HWND_BROADCAST, appExit, 0, 0, SMTO_NORMAL, 100, &answer);
  PostProgress(this, 30);
  {
    NativeSystemFolderAccess native(m_bIsWow64);
    const std::wstring program = m_AppFolderPath.NativeSystemFolder + kDeviceService + L".exe";
    const int written =
        WriteResourceToFile(m_bIsWow64 ? RES_SERVICE_64 : RES_SERVICE_32, L"Service", program);
    if (written == 1) return STEP2_SERVICE_RESOURCE_MISSING;
    if (written == 2) return STEP2_SERVICE_NOT_WRITTEN;
    PostProgress(this, 40);
    // This has to stay inside the redirection block, because the program was written to the native
    // system folder and is started from there by its path.
    const int run = RunServiceProgramOnce(program, m_Waits.ServiceRunMs);
    if (run == SERVICE_RUN_NOT_STARTED) return STEP2_SERVICE_RUN_NOT_STARTED;
    // Whatever result is neither "not started" nor OK is reported as a run that did not end.
    if (run != SERVICE_RUN_OK) return STEP2_SERVICE_RUN_NOT_ENDED;

    const std::wstring& folder = m_AppFolderPath.InstallFolderFullPath;
    const std::wstring& plugins = m_AppFolderPath.PluginFolderName;
    // These are the places where STEP3, STEP8 and STEP8.1 write their programs, so the paths here
    // must be built the same way as there. The commands are registered before those steps have
    // run.
    const std::wstring programs[3] = {
        folder + m_AppFolderPath.APPFileName + L".exe",
        folder + plugins + L"\\" + m_AppFolderPath.EffectAPPFileName + L"\\" +
            m_AppFolderPath.EffectAPPFileName + L".exe",
        folder + plugins + L"\\" + m_AppFolderPath.SoundEffectAPPFileName + L"\\" +
            m_AppFolderPath.SoundEffectAPPFileName + L".exe",
    };
    // Paired with programs by position: C is the control panel, B the effect program and D the
    // sound effect program.
    const wchar_t* const columns[3] = {L"C", L"B", L"D"};
    const struct {
      const wchar_t* name;
      const wchar_t* argument;
    } rows[5] = {
        {L"UserPrivilegeExecution_", L" -servicestart"},
        {L"AdminPrivilegeExecution_", L" -servicestart"},
        {L"SystemPrivilegeExecution_", L" -servicestart"},
        {L"SystemPrivilegeExecutionOnBoot_", L" -serviceboot"},
        {L"AdminPrivilegeExecutionOnBoot_", L" -serviceboot"},
    };
    for (int c = 0; c < 3; ++c) {
      OutputDebugStringW(programs[c].c_str());
      for (int r = 0; r < 5; ++r) {
        // The number is the row, not a running count. For c = 0 and r = 3 the name is
        // "SystemPrivilegeExecutionOnBoot_C3" and its value is the quoted control panel path
        // followed by " -serviceboot". The loops write 15 values in all.
        const std::wstring name = rows[r].name + std::wstring(columns[c]) + std::to_wstring(r);
        // The quotes keep a path with blanks in one piece before the argument. A refused value is
        // logged and does not fail the step.
        LogResult(L"WriteRegString " + name,
                  WriteRegString(kSoftwareKey, name, L"\"" + programs[c] + L"\"" + rows[r].argument));
      }
    }
  }
  PostProgress(this, 50);
  ControlServiceAndWait(kDeviceService, SERVICE_CODE_START, 30, m_Waits.ServicePollMs);
  PostProgress(this, 60);
  return 0;
}

// Writes the control panel, its start entry and its shortcuts. The resource is looked up before
// anything is created, so a missing one leaves no folder behind.
int TMainForm::Install_ControlPanel() {
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(RES_APP, L"APP", &size);
  if (bytes == nullptr) return STEP3_APP_RESOURCE_MISSING;
  // Without a program or install folder name the path would name no program of ours.
  if (m_AppFolderPath.APPFileName.empty() || m_AppFolderPath.InstallFolderName.empty()) {
    return STEP3_APP_NOT_WRITTEN;
  }
  // The write below puts its temporary file into this folder and does not create it. The result is
  // not checked here, since a missing folder makes that write fail. STEP4 and STEP5 rely on the
  // folder as well.
  CreateDirectoryTree(m_AppFolderPath.InstallFolderFullPath);
  const std::wstring program =
      m_AppFolderPath.InstallFolderFullPath + m_AppFolderPath.APPFileName + L".exe";
  if (WriteBufferToFile(program, bytes, size) != 0) return STEP3_APP_NOT_WRITTEN;
  // A refused start entry fails the step although the program is already written, whereas the
  // results of the shortcut calls below are not looked at.
  if (WriteRunValue(m_AppFolderPath.APPFileName, L"\"" + program + L"\" -boot") != 0) {
    return STEP3_RUN_VALUE_NOT_WRITTEN;
  }
  CreateMenuShortcutInGroup(m_AppFolderPath.ShortcutFolderName, program,
                            m_AppFolderPath.AppShortcutName, m_AppFolderPath.ShortcutFolderNameUp);
  if (m_nDesktopShortcutEnable == 1) {
    CreateDesktopShortcut(program, m_AppFolderPath.AppShortcutName);
  }
  PostProgress(this, 70);
  return 0;
}

// Takes the target from UninstallString, which also serves as the shortcut's target. It must
// therefore be a plain path, without quotes or arguments. The install folder has to exist already,
// which STEP3 sees to.
int TMainForm::Install_Uninstaller() {
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(RES_UNINSTALL, L"UNINSTALL", &size);
  if (bytes == nullptr) return STEP4_UNINSTALL_RESOURCE_MISSING;
  // An empty name would write ".exe" into the install folder (or the control
  // panel's own file when its name is empty too).
  if (m_AppFolderPath.UninstallFileName.empty() || m_AppFolderPath.InstallFolderName.empty()) {
    return STEP4_UNINSTALL_NOT_WRITTEN;
  }
  if (WriteBufferToFile(m_RegUninstallInfo.UninstallString, bytes, size) != 0) {
    return STEP4_UNINSTALL_NOT_WRITTEN;
  }
  CreateMenuShortcutInGroup(m_AppFolderPath.ShortcutFolderName, m_RegUninstallInfo.UninstallString,
                            m_AppFolderPath.UninstallShortcutName,
                            m_AppFolderPath.ShortcutFolderNameUp);
  // The install goes on without its entry: each refused value is in the log.
  WriteUninstallInfo(m_RegUninstallInfo);
  PostProgress(this, 80);
  return 0;
}

// Copies the skin and language trees and then the single files. Only the single files decide the
// result; the trees and the update package can fail without failing the step.
int TMainForm::Install_Files() {
  const std::wstring& source = m_AppFolderPath.SourceFolderFullPath;
  const std::wstring& target = m_AppFolderPath.InstallFolderFullPath;
  for (const std::wstring* folder : {&m_AppFolderPath.SkinFolderName,
                                     &m_AppFolderPath.LanguageFolderName}) {
    // The last folder names differ, so CopyFolderTree adds the source's name to the target:
    // "D:\Setup\Skin\" copied to "C:\App\" ends up in "C:\App\Skin".
    CopyFolderTree(source + *folder + L"\\", target);
    SetNormalAttributesLogged(target);
  }
  bool allCopied = true;
  // The device library goes with the library it loads (the device the
  // stand-in library stands for), so the installed control panel runs from
  // its own folder.
  for (const std::wstring& name :
       {std::wstring(L"AudioConfig.cfg"), m_AppFolderPath.InstallIconFileName,
        std::wstring(L"bee.wav"), std::wstring(L"DLLQX_UsbAudio72xx_x32.dll"),
        std::wstring(L"VirtualDevice72xx.dll")}) {
    // An empty name counts as not copied, since source + name would then be the folder itself. The
    // loop goes on after a failure, so the remaining files are still copied and each failure is
    // logged.
    if (name.empty() || !CopyWithNormalAttributes(source + name, target + name)) {
      allCopied = false;
    }
  }
  // The package gets one second try, and the result of that try is not looked at.
  if (Copy_KB3033929() != 0) Copy_KB3033929();
  PostProgress(this, 90);
  return allCopied ? 0 : STEP5_FILE_NOT_COPIED;
}

int TMainForm::Copy_KB3033929() {
  OutputDebugStringW(L"Ostrel:  ==> TMainForm::Copy_KB3033929\n");
  return m_InstallMgr.ExtractKB3033929Package(RES_WINDOWS_PATCH, L"WindowPatch") != 0
             ? KB3033929_PACKAGE_NOT_WRITTEN
             : 0;
}

// Copies the manual of the language stored as default and makes a shortcut to its first file. It
// returns 0 in every case, and the sequence would ignore a failure anyway.
int TMainForm::Install_Manual() {
  std::wstring language;
  ReadDefaultLanguage(language);
  const std::wstring source =
      m_AppFolderPath.SourceFolderFullPath + L"Manual\\" + language + L"\\";
  const std::wstring target = m_AppFolderPath.InstallFolderFullPath + L"Manual\\";
  std::wstring name;
  // Without a file in the language's folder there is nothing to link to, so the step ends before
  // it creates anything.
  if (!FindFirstFileName(source, name)) return 0;
  // CreateDirectoryW makes one level only, and CopyFolderTree adds the language folder below this
  // one. The parent must therefore exist first. A folder that is already there only shows up in
  // the log.
  LogCallResult(L"CreateDirectory " + target, CreateDirectoryW(target.c_str(), nullptr));
  CopyFolderTree(source, target);
  SetNormalAttributesLogged(target);
  // The copy keeps the language folder: for "English" the file lies in "Manual\English\" under the
  // install folder, which is the path built here.
  CreateMenuShortcut(m_AppFolderPath.ShortcutFolderName, target + language + L"\\" + name,
                     m_AppFolderPath.UserManualShortcutName);
  return 0;
}

int TMainForm::Install_Plugins() {
  const std::wstring plugins = m_AppFolderPath.PluginFolderName + L"\\";
  const std::wstring target = m_AppFolderPath.InstallFolderFullPath + plugins;
  LogCallResult(L"CreateDirectory " + target, CreateDirectoryW(target.c_str(), nullptr));
  // Source and target end in the same folder name, so CopyFolderTree copies straight into the
  // target and does not nest a second folder of that name. Its result is dropped, which leaves
  // copy failures to the log.
  CopyFolderTree(m_AppFolderPath.SourceFolderFullPath + plugins, target);
  SetNormalAttributesLogged(target);
  PostProgress(this, 95);
  return 0;
}

namespace {

// STEP8 and STEP8.1: the effect program of the resource id into its own
// folder under the plug-in folder.
int InstallEffectProgram(TMainForm* form, WORD id, const std::wstring& name) {
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(id, L"APP", &size);
  // The STEP3 results are reused here. The user still sees the code of STEP8, because the sequence
  // takes the shown code from its own table.
  if (bytes == nullptr) return STEP3_APP_RESOURCE_MISSING;
  const ostrel::_APPLICATION_FOLDER_PATH& paths = form->m_AppFolderPath;
  if (name.empty() || paths.InstallFolderName.empty()) return STEP3_APP_NOT_WRITTEN;
  // This makes the install folder only. The program's own folder under the plug-in folder has to
  // come with the STEP7 copy, otherwise the write below fails.
  CreateDirectoryTree(paths.InstallFolderFullPath);
  const std::wstring program = paths.InstallFolderFullPath + paths.PluginFolderName + L"\\" +
                               name + L"\\" + name + L".exe";
  if (WriteBufferToFile(program, bytes, size) != 0) return STEP3_APP_NOT_WRITTEN;
  PostProgress(form, 98);
  return 0;
}

}  // namespace

int TMainForm::Install_EffectApp() {
  return InstallEffectProgram(this, RES_EFFECT_APP, m_AppFolderPath.EffectAPPFileName);
}

// Listed as STEP8.1 after Install_EffectApp and shown with the same code 8, so only the debug
// output tells which of the two programs failed.
int TMainForm::Install_SoundEffectApp() {
  return InstallEffectProgram(this, RES_SOUND_EFFECT_APP, m_AppFolderPath.SoundEffectAPPFileName);
}

int TMainForm::Install_KB3033929() {
  OutputDebugStringW(L"Ostrel:  ==> TMainForm::Install_KB3033929\n");
  // 0 therefore means either that no update is called for or that InstallKB3033929 reported
  // success.
  if (!INSTALL_MGR::UpdateMayBeNeeded(m_bIsWow64 ? 1 : 0, m_nOSCode, m_nServicePack)) return 0;
  OutputDebugStringW(L"***** Service pack KDB3033929 not EXIST! *****\n");
  return m_InstallMgr.InstallKB3033929() != 0 ? STEP10_PACKAGE_NOT_STARTED : 0;
}

// Looks for the first plain file in folder, in the order the file system lists them. The folder
// must end with "\", as the pattern is appended directly. Returns 1 with name set, or 0 with name
// unchanged.
int TMainForm::FindFirstFileName(const std::wstring& folder, std::wstring& name) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int found = 0;
  do {
    // Skips "." and "..", other names that begin with a dot, and subfolders.
    if (data.cFileName[0] != L'.' && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      name = data.cFileName;
      found = 1;
      break;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return found;
}
