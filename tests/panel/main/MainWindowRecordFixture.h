#pragma once
// The main window's scenarios, step by step: after each action of a row,
// what every shown window displays, what the device received and which
// profile and settings files were written are compared with the reviewed
// records in records/ (CALDER_WRITE_RECORDS=1 writes them anew).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/RegistryHelpers.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/GPIOThread.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/routes/NotifyRoute.h"
#include "panel/main/USBAudioAboutForm.h"
#include "tests/panel/main/MainTestSupport.h"
#include "tests/panel/main/MainWindowFixture.h"
#include "tests/support/WindowRecord.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/TrayIcon.h"

namespace mainwindow_test {

// An environment variable set for the test's time.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : m_name(name) {
    wchar_t previous[1024] = {};
    m_had = GetEnvironmentVariableW(name, previous, 1024) != 0;
    m_previous = previous;
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableW(m_name, m_had ? m_previous.c_str() : nullptr); }

 private:
  const wchar_t* m_name;
  bool m_had = false;
  std::wstring m_previous;
};

class MainWindowRecordTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The per-user and profile folders are the test's own.
    wcscpy(form->m_tcUserFolder, L"Calder");
    CreateDirectoryW((scratch.Path() + L"Calder").c_str(), nullptr);
    record.AliasPath(scratch.Folder(), L"<scratch>");
    // Boxes and dialogs are noted in the record as they come.
    ui::SetMessageBoxHook([this](const ui::MessageBoxCall& call) {
      boxes.push_back(call);
      record.Note(testsupport::WindowRecord::Describe(call));
      return IDOK;
    });
    record.NamePictures(testsupport::ProgramFolder(), L"");
    record.AliasPath(testsupport::ProgramFolder(), L"<program>");
    const std::wstring userFile = form->UserFolderFile(L"X");
    if (userFile.size() > 1) {
      const std::wstring userFolder = userFile.substr(0, userFile.size() - 1);
      record.AliasPath(userFolder, L"<user>");
      for (const wchar_t* name : {L"LastProfile.ini", L"DefaultProfile.ini", L"AudioConfig.cfg"})
        record.WatchFile(userFolder + name, name);
    }
    // The meter's reads follow the clock.
    record.IgnoreOperation("Wave.CaptureRead");
    // The per-device values that an earlier run or test may have left: known
    // ones, and watched.
    const std::wstring device = L"VID_1D6F&PID_72A4";
    WriteRegDword(L"NYX 72xx Software\\EncValueMap", device, 12);
    WriteRegDword(L"NYX 72xx Software", L"VoiceMagicEnable", 0);
    WriteRegDword(L"NYX 72xx Software", L"VoiceMagicLevel", 12);
    record.WatchRegistryValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software\\EncValueMap", device,
                              L"EncValueMap " + device);
    for (const wchar_t* name : {L"VoiceMagicEnable", L"VoiceMagicLevel"})
      record.WatchRegistryValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software", name, name);
    // The speakers stand where the start-up puts them, measured.
    form->ResetVirtual7ch1();
    // The filter driver's control device, as the start-up names it.
    NYX_Set_DEVICE_SYMBOLIC_NAME(registers_test::kVid, registers_test::kPid);
    // The device's threads find the window as they find the program's.
    previousMainForm = AudioMainForm;
    AudioMainForm = form.get();
    // The main window stays in the record while it is in the tray.
    record.Track(form.get());
    record.Restart();
    // The window as it starts is the page-tab scenario's first step; the
    // others begin from there.
    start = record.Take();
  }

  void TearDown() override {
    if (form) form->EndDeviceWork();
    AudioMainForm = previousMainForm;
    ui::SetShowModalHook(nullptr);
    if (ui::Application->MainForm() == form.get()) ui::Application->SetMainForm(nullptr);
    if (about) AboutForm = previousAbout;
    about.reset();
    MainWindowTest::TearDown();
  }

  // The window reads and writes a copy of the program folder's skin,
  // languages and AudioConfig.cfg in the test's scratch folder (named
  // <program> in the record like the build's own): the build's folder, which
  // the tests running beside this one read, is never written. Returns the
  // copy's path (with its trailing backslash).
  std::wstring UseOwnProgramFolder() {
    const std::wstring shared = testsupport::ProgramFolder();
    const std::wstring program = scratch.MakeFolder(L"program");
    maintest::CopyTree(shared + L"Skin\\", program + L"Skin\\");
    maintest::CopyTree(shared + L"Language\\", program + L"Language\\");
    EXPECT_TRUE(CopyFileW((shared + L"AudioConfig.cfg").c_str(), (program + L"AudioConfig.cfg").c_str(), FALSE));
    record.AliasPath(program, L"<program>");
    form->m_strProgramPath = program;
    return program;
  }

  struct Row {
    const char* step;
    std::function<void()> action;
  };
  // Runs the rows, each followed by its record step.
  void Play(testsupport::RecordFile& file, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      row.action();
      testsupport::MouseDriver::Pump();
      file.Step(row.step, record.Take());
    }
  }

  // Actions of the rows.
  std::function<void()> Click(ui::TControl* c) {
    return [this, c] { mouse->Click(*c); };
  }
  // A press and release at a point of the control (fractions of its size).
  std::function<void()> PressAt(ui::TControl* c, double fx, double fy) {
    return [this, c, fx, fy] {
      const POINT at = {c->Left() + static_cast<int>(c->Width() * fx), c->Top() + static_cast<int>(c->Height() * fy)};
      mouse->Press(at);
      mouse->Release(at);
    };
  }
  std::function<void()> DragBy(ui::TControl* c, int dx, int dy) {
    return [this, c, dx, dy] {
      const POINT from = testsupport::MouseDriver::CentreOf(*c);
      mouse->Drag(*c, POINT{from.x + dx, from.y + dy}, 3);
    };
  }

  // An About box of the test's own, which the window's About picture shows,
  // with the window as the program's main form and shown.
  void UseOwnAboutBox() {
    previousAbout = AboutForm;
    about = std::make_unique<TAboutForm>(nullptr);
    AboutForm = about.get();
    ui::Application->SetMainForm(form.get());
    if (ui::Application->Minimized()) ui::Application->Restore();  // as an earlier test may leave it
  }

  testsupport::TempFolder scratch{L"record"};
  ScopedVariable appData{L"APPDATA", scratch.Folder()};
  ScopedVariable userProfile{L"USERPROFILE", scratch.Folder()};
  testsupport::WindowRecord record;
  std::string start;
  std::unique_ptr<TAboutForm> about;
  TAboutForm* previousAbout = nullptr;
  TAudioMainForm* previousMainForm = nullptr;
};

}  // namespace mainwindow_test
