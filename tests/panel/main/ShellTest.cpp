// The shell around the pages: the Plugin menu from plug-in folders and
// starting a plug-in, the About window's link, and the options read from
// AudioConfig.cfg.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "panel/main/USBAudioAboutForm.h"
#include "panel/skin/SkinRecords.h"
#include "tests/panel/main/MainTestSupport.h"
#include "tests/support/ImportHook.h"
#include "tests/support/MouseDriver.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"

namespace maintest {
namespace {

// A folder counts as existing too. A failed query for some other reason, such as no access, reads
// as absent.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A bare main window over a scratch program folder.
class ShellTest : public MainWindowTest {
 protected:
  // A return inside the base's SetUp does not end this one, so a skip or a fatal failure there is
  // checked before a window is built. The form comes straight from its constructor, not from a
  // start-up run, so the program path, plug-in folder and user folder name that the tests depend
  // on are set here by hand.
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    form_ = std::make_unique<TAudioMainForm>(nullptr);
    form_->m_strProgramPath = program_.Path();
    form_->m_AppFolderPath.PluginFolderName = L"Plugin";
    CopySkinText(form_->m_tcUserFolder, 128, L"Calder Test");
  }
  // The ASSERT ends just this helper when the write fails. The calling test is marked failed but
  // runs on.
  void WriteConfig(const std::string& text) {
    ASSERT_TRUE(testsupport::WriteFile(program_ / L"AudioConfig.cfg", text));
  }
  // GoogleTest builds a new fixture object for each test, so no test sees the config or plug-in
  // folders of another.
  testsupport::TempFolder program_{L"program"};
};

// An item needs both a folder under Plugin and a key in [Application] that reads as on. Of the
// five folders, Beta is switched off with 0, Delta's "x" is no number and Gamma has no key, which
// leaves Alpha and R&D.
TEST_F(ShellTest, PluginMenuListsTheEnabledPluginFolders) {
  WriteConfig("[Application]\r\nAlpha=1\r\nBeta=0\r\nR&D=1\r\nDelta=x\r\n");
  for (const wchar_t* folder : {L"Alpha", L"Beta", L"Delta", L"Gamma", L"R&D"})
    program_.MakeFolder(std::wstring(L"Plugin\\") + folder);
  EXPECT_EQ(2, form_->BuildPluginMenu());
  ui::TMenuItem* menu = form_->ModeMenu;
  ASSERT_EQ(2, menu->Count());
  EXPECT_EQ(L"Alpha", menu->Items(0)->Caption());
  // The "&" of a folder's name shows as itself, as in the language and skin
  // menus, and marks no hotkey.
  EXPECT_EQ(L"R&&D", menu->Items(1)->Caption());
  // Stripping the hotkey marks turns the doubled "&&" back into the single "&" of the folder's
  // name, so the name can be recovered from the caption.
  EXPECT_EQ(L"R&D", ui::StripHotkey(menu->Items(1)->Caption()));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(menu->Items(i)->RadioItem());
    EXPECT_TRUE(menu->Items(i)->AutoCheck());
    EXPECT_FALSE(menu->Items(i)->Checked());
  }
}

TEST_F(ShellTest, CheckBoxesCarryTheirCaptions) {
  EXPECT_EQ(L"Bee", form_->BeeCheckBox->Caption());
  EXPECT_EQ(L"ListenToDevice", form_->ListenToDeviceCheckBox->Caption());
  EXPECT_FALSE(form_->ListenToDeviceCheckBox->Enabled()) << "nothing enables it";
  EXPECT_FALSE(form_->ListenToDeviceCheckBox->Visible());
  EXPECT_TRUE(form_->BeeCheckBox->Enabled());
}

// The reverse of Gamma in the test above: the key is on but there is no folder, and a key alone
// adds no item.
TEST_F(ShellTest, PluginMenuWithoutPluginFolder) {
  WriteConfig("[Application]\r\nAlpha=1\r\n");
  EXPECT_EQ(0, form_->BuildPluginMenu());
  EXPECT_EQ(0, form_->ModeMenu->Count());
}

TEST_F(ShellTest, StartingAPluginFromItsFolderName) {
  // Both plug-ins are switched on and both get a folder, but Unbuilt's holds no program. The count
  // of 2 below shows that the menu lists a folder without looking for its exe, so a missing
  // program comes to light when the item is clicked.
  WriteConfig("[Application]\r\nR&D=1\r\nUnbuilt=1\r\n");
  program_.MakeFolder(L"Plugin\\Unbuilt");
  // The plug-in: a small program of the build that ends at once.
  const std::wstring plugin = program_.MakeFolder(L"Plugin\\R&D") + L"R&D.exe";
  ASSERT_TRUE(CopyFileW((testsupport::ProgramFolder() + L"..\\tools\\signid.exe").c_str(), plugin.c_str(), FALSE));
  form_->m_nPluginCount = form_->BuildPluginMenu();
  ASSERT_EQ(2, form_->m_nPluginCount);
  // RegisterWindowMessageW returns the same number for the same text throughout the session. The
  // form's fields are filled by hand because this fixture runs no start-up.
  form_->m_uMsgEffectExit = RegisterWindowMessageW(L"WM_AUDIO_EFFECT_EXIT");
  form_->m_uMsgExitResume = RegisterWindowMessageW(L"WM_APP_EXIT_RESUME");
  form_->Show();
  // The plug-in that starts is the first listed: the menu lists the folders
  // by name.
  ui::TMenuItem* started = form_->ModeMenu->Items(0);
  ui::TMenuItem* missing = form_->ModeMenu->Items(1);
  ASSERT_EQ(L"R&&D", started->Caption());

  // A plug-in that does not start: its item stays unchecked, the window stays
  // shown, and the user is told.
  form_->PluginMenuClick(missing);
  EXPECT_FALSE(missing->Checked());
  EXPECT_TRUE(form_->Visible());
  ASSERT_EQ(1u, boxes_.size());
  EXPECT_NE(std::wstring::npos, boxes_[0].text.find(L"Plugin\\Unbuilt\\Unbuilt.exe"));

  // One that starts, by its folder's name (the "&" is no hotkey mark there):
  // checked, and the window goes; the tray stays.
  form_->PluginMenuClick(started);
  EXPECT_TRUE(started->Checked());
  EXPECT_FALSE(form_->Visible());
  // Still the one box from the failed start: the successful one adds none.
  EXPECT_EQ(1u, boxes_.size());

  // The next "WM_APP_EXIT_RESUME", from any sender, unchecks it.
  DWORD_PTR result = 0;
  // The call returns once the window has handled the message, so the item's state can be checked
  // on the next line without a wait.
  SendMessageTimeoutW(form_->Handle(), form_->m_uMsgExitResume, 0, 0, SMTO_NORMAL, 1000, &result);
  EXPECT_FALSE(started->Checked());
}

TEST_F(ShellTest, AboutLinkOpensOnlyWebAddresses) {
  struct Case {
    const wchar_t* text;
    int web;
  };
  const Case cases[] = {
      {L"http://www.example.com/", 1}, {L"HTTPS://example.com", 1}, {L"https://", 0},
      {L"C:\\Windows\\notepad.exe", 0}, {L"file:///C:/Windows/notepad.exe", 0}, {L"www.example.com", 0},
      {L"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.web, IsWebAddress(c.text)) << testsupport::Narrow(c.text);

  // A program path in the link is not run: the batch file would leave a mark.
  const std::wstring mark = program_ / L"mark.txt";
  const std::wstring batch = program_ / L"link.cmd";
  ASSERT_TRUE(testsupport::WriteFile(batch, "@echo run> \"" + testsupport::Narrow(mark) + "\"\r\n"));
  TAboutForm about(nullptr);
  about.WebLabel->SetCaption(batch);
  about.WebLabelClick(about.WebLabel);
  // A started batch file would run in a process of its own. Without this pause the check could
  // pass simply because the mark had not been written yet.
  Sleep(1500);
  EXPECT_FALSE(Exists(mark));
}

// What the About window hands the system to open, not passed on: no browser
// starts in a test.
struct OpenCall {
  HWND owner;
  std::wstring verb, file;
  bool parameters, folder;
  int show;
};
// The hook is a plain function with no context argument, so it finds the running test's list
// through this pointer. While it is null, calls are not recorded.
std::vector<OpenCall>* g_opened = nullptr;

HINSTANCE WINAPI SeenShellExecute(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                                  const wchar_t* folder, int show) {
  if (g_opened != nullptr)
    g_opened->push_back({owner, verb != nullptr ? verb : L"<none>", file != nullptr ? file : L"<none>",
                         parameters != nullptr, folder != nullptr, show});
  // ShellExecuteW reports success with a value above 32, so the caller takes 42 for a started
  // program.
  return reinterpret_cast<HINSTANCE>(42);  // success
}

TEST_F(ShellTest, ClickingTheAboutLinkOpensItsWebAddress) {
  testsupport::ImportHook hook("shell32.dll", "ShellExecuteW", &SeenShellExecute);
  // Without an active hook, the clicks below would reach the real ShellExecuteW and start a
  // browser.
  ASSERT_TRUE(hook.Active());
  std::vector<OpenCall> opened;
  g_opened = &opened;
  const struct {
    const wchar_t* text;
    bool opens;
  } cases[] = {
      {L"https://www.example.com/72xx/support", true},
      {L"http://example.org/", true},
      {L"C:\\Windows\\notepad.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(c.text));
    // Emptied for each case, so that the size checks below count the calls of this click alone.
    opened.clear();
    TAboutForm about(nullptr);
    about.WebLabel->SetCaption(c.text);
    about.Show();
    // The click goes through the shown window to the label, so the label's link to its handler is
    // tested too. The test above calls the handler directly.
    testsupport::MouseDriver mouse(about);
    mouse.Click(*about.WebLabel);
    if (!c.opens) {
      EXPECT_TRUE(opened.empty());
      continue;
    }
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(nullptr, opened[0].owner);
    EXPECT_EQ(L"open", opened[0].verb);
    EXPECT_EQ(c.text, opened[0].file);
    EXPECT_FALSE(opened[0].parameters);
    EXPECT_FALSE(opened[0].folder);
    EXPECT_EQ(SW_SHOW, opened[0].show);
  }
  g_opened = nullptr;
}

TEST_F(ShellTest, OptionsOfDefaultSetAndGpio) {
  struct Case {
    const char* what;
    std::string config;
    // Whether a per-user AudioConfig.cfg exists. The GPIO cases show that it acts as a switch: its
    // own text holds just [Language], yet with it present the [GPIO] values of the program
    // folder's file are taken, and without it they are ignored.
    bool userCopy;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what they
    // need comes through f.
    void (*check)(TAudioMainForm& f);
  };
  const Case cases[] = {
      {"empty file: the defaults", "", false,
       [](TAudioMainForm& f) {
         // The default of 2.0 applies when the key is absent. A key that is present but no number
         // gives 0.0 instead, as the "abc" case shows.
         EXPECT_FLOAT_EQ(2.0f, f.m_fV7ch1Scalar);
         EXPECT_EQ(0, f.m_bLEDFromMCU);
         EXPECT_EQ(0, f.m_nGPIOMode);
         EXPECT_EQ(-1, f.m_nGPIOFunction[10]);
       }},
      {"scalar in tenths, lenient numbers",
       "[DefaultSet]\r\nV7ch1Scalar=25\r\nEncGpio= 7x\r\nEncEnable=1\r\n3DV7ch1MutuallyExclusive=1\r\n"
       "LEDFromMCU=1\r\nIndependentEncVMRGB=0x1\r\nEQGpio=1\r\nEQGpioNumber=4\r\nLEDGpioNumber=6\r\n"
       "EncButtonMode=3\r\n",
       false,
       [](TAudioMainForm& f) {
         // The file gives tenths: 25 becomes 2.5. The other numbers are read leniently, so " 7x"
         // counts as 7 and "0x1" as 1.
         EXPECT_FLOAT_EQ(2.5f, f.m_fV7ch1Scalar);
         EXPECT_EQ(1, f.m_iEQGpio);
         EXPECT_EQ(4, f.m_iEQGpioNumber);
         EXPECT_EQ(6, f.m_iLEDGpioNumber);
         EXPECT_EQ(3, f.m_iEncButtonMode);
         EXPECT_EQ(7, f.m_iEncGpio);
         EXPECT_EQ(1, f.m_bENCEnable);
         EXPECT_EQ(1, f.m_b3DV7ch1MutuallyExclusive);
         EXPECT_EQ(1, f.m_bLEDFromMCU);
         EXPECT_EQ(1, f.m_bSupportIndepENCVMRGB);
       }},
      {"a scalar that is no number", "[DefaultSet]\r\nV7ch1Scalar=abc\r\n", false,
       [](TAudioMainForm& f) { EXPECT_FLOAT_EQ(0.0f, f.m_fV7ch1Scalar); }},
      {"GPIO mode without the per-user copy", "[GPIO]\r\nMODE=1\r\nENABLE=1,1\r\n", false,
       [](TAudioMainForm& f) {
         EXPECT_EQ(0, f.m_nGPIOMode);
         EXPECT_EQ(0, f.m_bGPIOEnable);
         EXPECT_EQ(0, f.m_nGPIOEnable[0]);
       }},
      {"GPIO lists, levels and functions",
       "[GPIO]\r\nMODE=1\r\nENABLE=1,0,1\r\nDIRECTION=1,1,1,1,1,1,1,1,1,1,1,1\r\nBUTTONMODE=1\r\nDIPSWMODE=2\r\n"
       "[GPIOActive]\r\n0=1\r\n1=0\r\n2=1\r\n3=1\r\n4=0\r\n5=0\r\n6=1\r\n7=0\r\n8=0\r\n9=1\r\n"
       "[GPIOFunction]\r\n3=F12\r\n4=12\r\n",
       true,
       [](TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_nGPIOMode);
         EXPECT_EQ(1, f.m_bGPIOEnable);
         // ENABLE lists three items; the seven pins after them stay at 0.
         const int enable[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
         for (int i = 0; i < 10; ++i) EXPECT_EQ(enable[i], f.m_nGPIOEnable[i]) << i;
         for (int i = 0; i < 10; ++i) EXPECT_EQ(1, f.m_nGPIODirection[i]) << "twelve items: ten taken";
         EXPECT_EQ(-1, f.m_nGPIOFunction[0]) << "nothing written past the list's array";
         EXPECT_EQ(-1, f.m_nGPIOFunction[1]);
         const int active[10] = {1, 0, 1, 1, 0, 0, 1, 0, 0, 1};
         for (int i = 0; i < 10; ++i) EXPECT_EQ(active[i], f.m_nGPIOActive[i]) << "pin " << i << "'s level";
         EXPECT_EQ(2, f.m_nDipSwMode);
         EXPECT_EQ(12, f.m_nGPIOFunction[3]);
         EXPECT_EQ(-1, f.m_nGPIOFunction[4]) << "no F: unset";
         EXPECT_EQ(1, f.m_nButtonMode);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new form for each case, so no option read for one case is left over in the next. It
    // replaces the one from SetUp, so the program path and user folder have to be set again.
    form_ = std::make_unique<TAudioMainForm>(nullptr);
    form_->m_strProgramPath = program_.Path();
    CopySkinText(form_->m_tcUserFolder, 128, L"Calder Test");
    WriteConfig(c.config);
    const std::wstring userCopy = form_->UserFolderFile(L"AudioConfig.cfg");
    if (c.userCopy) {
      ASSERT_TRUE(testsupport::WriteFile(userCopy, "[Language]\r\n"));
    }
    form_->LoadAudioConfig_DefaultSet();
    form_->LoadAudioConfig_GPIO();
    c.check(*form_);
    // Removed so that a later case without a user copy does not find this one.
    DeleteFileW(userCopy.c_str());
  }
}

TEST_F(ShellTest, StrictGpioValuesRefuseGarbledText) {
  const char* configs[] = {
      "[GPIO]\r\nMODE=\r\n",                               // empty
      "[GPIO]\r\nMODE=0\r\nENABLE=1,,1\r\n",               // an empty item
      "[GPIO]\r\nMODE=0\r\n[GPIOActive]\r\n0=high\r\n",  // not a number
  };
  // The per-user copy has to exist, or the [GPIO] section is passed over and nothing would throw.
  ASSERT_TRUE(testsupport::WriteFile(form_->UserFolderFile(L"AudioConfig.cfg"), "[Language]\r\n"));
  for (const char* config : configs) {
    WriteConfig(config);
    // Unlike the [DefaultSet] numbers, which turn garbled text into some value, these raise an
    // error on it.
    EXPECT_THROW(form_->LoadAudioConfig_GPIO(), ui::EConvertError) << config;
  }
}

TEST_F(ShellTest, SpeakerMotionTimerWakesOnlyWhileAMotionButtonIsHeld) {
  TAudioMainForm& f = *form_;
  f.ArmSpeakerMotionTimer();
  EXPECT_TRUE(f.Timer->Enabled()) << "enabled, as the form has it";
  // Arming is seen in the handler, not in Enabled: the timer stays enabled throughout, and OnTimer
  // is set while a motion flag is on and empty otherwise.
  EXPECT_FALSE(f.Timer->OnTimer) << "no button held: no system timer";
  struct Case {
    int tag;
    // A pointer to member lets each row name its flag, which the loop then applies to the form.
    int TAudioMainForm::*flag;
  };
  const Case cases[] = {{49, &TAudioMainForm::m_bClockwise},
                        {50, &TAudioMainForm::m_bCounterclockwise},
                        {52, &TAudioMainForm::m_bNarrow},
                        {53, &TAudioMainForm::m_bEnlarge}};
  for (const Case& c : cases) {
    // The same call serves press and release: the first takes the flag to 1, the second puts it
    // back. Each button is released before the next row, so a handler seen there comes from that
    // row's own press.
    f.TwoStatusButtonChange(c.tag, &(f.*c.flag));  // pressed
    ASSERT_EQ(1, f.*c.flag);
    EXPECT_TRUE(f.Timer->OnTimer) << "tag " << c.tag;
    f.TwoStatusButtonChange(c.tag, &(f.*c.flag));  // released
    EXPECT_FALSE(f.Timer->OnTimer) << "tag " << c.tag;
  }
}

TEST_F(ShellTest, DefaultProfileOfAUserFolderOutsideTheCodePage) {
  // The per-user folder's name has letters the system code page lacks.
  CopySkinText(form_->m_tcUserFolder, 128, L"\u03A9mega \u4E2D");
  const std::wstring file = form_->UserFolderFile(L"DefaultProfile.ini");
  // The first five numbers are the gains expected for bands 1 to 5. The sixth is not checked here.
  ASSERT_TRUE(testsupport::WriteFile(file, "[EQ]\r\nS1=768,1024,1280,1536,1792,0\r\n"));
  form_->m_nDefaultIni = 1;
  form_->m_nEQPreset = 1;
  form_->InitConfigImage();
  form_->ResetEQ();  // this window has no device: only the values read count
  const uint16_t expected[5] = {768, 1024, 1280, 1536, 1792};
  // A path forced through the system code page would lose letters of the folder's name and miss
  // the file, and these gains would not arrive.
  for (int b = 0; b < 5; ++b) EXPECT_EQ(expected[b], form_->m_EQSettings.wGain[b]) << "band " << b + 1;
}

}  // namespace
}  // namespace maintest
