// 3D and virtual 7.1 exclude each other when so configured: on every path
// that changes either of them, with and without the hardware switch that
// holds virtual 7.1 on, the members, the switch pictures and the device end
// in agreement with what was sent last.
#include <windows.h>
#include <dbt.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/panel/main/MainWindowFixture.h"

namespace mainwindow_test {
namespace {

constexpr int k3DEnableUp = 29, k3DEnableDown = 30, kD33DENUp = 67, kD33DENDown = 68;
// The virtual 7.1 switch has two picture pairs: 147/148 while it is free, 149/150 while the
// hardware switch holds it. In both, the Down record is the Up record plus one.
constexpr int kVirtualEnableUp = 147, kVirtualEnableDown = 148;
constexpr int kVirtualDisableUp = 149, kVirtualDisableDown = 150;
constexpr int kLabel3DEnable = 33, kLableEQ3DEnable = 22;
constexpr int kSwitchPin = 6;  // on at level 0

// The tail of kAudioPath spells this same GUID, so the class and the name in the arrival record
// agree; change the two together.
const GUID kAudioInterface = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
const wchar_t kAudioPath[] =
    L"\\\\?\\USB#VID_1D6F&PID_72A4&MI_00#6&2C1F3E5A&0&0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global";

// The device's audio interface arriving, as the system tells the window.
void Arrive(TAudioMainForm& f) {
  const std::wstring path = kAudioPath;
  // The record ends in a name array of one character, so the path needs room beyond the struct.
  // The zero fill also clears the reserved field, which is not set below.
  std::vector<unsigned char> bytes(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + (path.size() + 1) * sizeof(wchar_t), 0);
  auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
  // The size runs from the start of the record to the end of the name's terminator. The name
  // starts at byte 28, so a path of 3 characters would give 28 + 4 * 2 = 36.
  record->dbcc_size =
      static_cast<DWORD>(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (path.size() + 1) * sizeof(wchar_t));
  record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  record->dbcc_classguid = kAudioInterface;
  std::memcpy(record->dbcc_name, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  // SendMessageW returns only after the window has handled the message, so the local buffer lives
  // long enough and callers can check the result at once.
  SendMessageW(f.Handle(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(bytes.data()));
}

// Points APPDATA at a temporary folder, so that profiles come from the test and not from the
// user's own settings. The helpers are public because the path lambdas, which are not members,
// call them.
class ThreeDVirtualExclusion : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // tested here before the form is used.
    if (IsSkipped() || HasFatalFailure()) return;
    files = std::make_unique<testsupport::TempFolder>(L"exclusion");
    GetEnvironmentVariableW(L"APPDATA", oldAppData, MAX_PATH);
    SetEnvironmentVariableW(L"APPDATA", files->Folder().c_str());
    // This name, the folder made below and the prefix of the default profile in the speaker reset
    // path must stay the same.
    std::wcscpy(form->m_tcUserFolder, L"Calder");
    files->MakeFolder(L"Calder");
  }
  void TearDown() override {
    // TearDown runs even after a skipped SetUp, so there may be no form.
    if (form) form->StopButtonScan();
    SetEnvironmentVariableW(L"APPDATA", oldAppData[0] ? oldAppData : nullptr);
    MainWindowTest::TearDown();
    // The folder goes last, so that nothing run by the base TearDown finds its files gone.
    files.reset();
  }

 public:
  // Writes a profile into the test's folder; its path.
  std::wstring Profile(const char* name, const std::string& text) {
    // Widens the name character by character, which is right for ASCII names only. A folder in the
    // name must already exist, as Calder does after SetUp.
    const std::wstring path = *files / std::wstring(name, name + std::strlen(name));
    EXPECT_TRUE(testsupport::WriteFile(path, text));
    return path;
  }
  void ShowVirtualPage() { mouse->Click(*form->PageVirtual7p1Image, ui::mbLeft); }

  std::unique_ptr<testsupport::TempFolder> files;
  wchar_t oldAppData[MAX_PATH] = {};
};

// There is no section header here and each line is ended, so a case can put these lines after its
// own [Virtual7ch1] and add further keys behind them.
const char kSpeakerLines[] =
    "C=377,189\r\nL=315,215\r\nLS=289,277\r\nLB=315,339\r\nRB=439,339\r\nRS=465,277\r\nSUB=377,222\r\n"
    "R=439,215\r\n";

// One way to change either feature, run from virtual 7.1 on and 3D off. The two expected values
// are never both 1.
struct PathCase {
  const char* what;
  std::function<void(ThreeDVirtualExclusion&, TAudioMainForm&)> act;
  int threeD, virtual71;  // what the path leaves on
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.what; }

const PathCase kPaths[] = {
    {"3D switch clicked on",
     [](ThreeDVirtualExclusion& t, TAudioMainForm& f) { t.mouse->Click(*f.EQ3DENImage, ui::mbLeft); }, 1, 0},
    {"profile with 3D and virtual 7.1 on, and speaker lines",
     [](ThreeDVirtualExclusion& t, TAudioMainForm& f) {
       // The file asks for both features, and 3D is the one expected to stay on. The next case
       // drops the speaker lines, so loading must settle the conflict with or without a layout to
       // read.
       f.LoadFromINI(t.Profile("lines.ini", std::string("[3D]\r\n3DEN=1\r\n[Virtual7ch1]\r\n") + kSpeakerLines +
                                                "7ch1EN=1\r\n"));
     },
     1, 0},
    {"profile with 3D and virtual 7.1 on, no speaker line",
     [](ThreeDVirtualExclusion& t, TAudioMainForm& f) {
       f.LoadFromINI(t.Profile("nolines.ini", "[3D]\r\n3DEN=1\r\n[Virtual7ch1]\r\n7ch1EN=1\r\n"));
     },
     1, 0},
    {"speaker reset from the default profile after the 3D switch was clicked on",
     [](ThreeDVirtualExclusion& t, TAudioMainForm& f) {
       // This profile holds a layout but neither 3DEN nor 7ch1EN, so the reset has no reason to
       // bring virtual 7.1 back.
       t.Profile("Calder\\DefaultProfile.ini", std::string("[Virtual7ch1]\r\n") + kSpeakerLines);
       f.m_nDefaultIni = 1;
       t.mouse->Click(*f.EQ3DENImage, ui::mbLeft);
       t.ShowVirtualPage();
       t.mouse->Click(*f.VirtualResetImage, ui::mbLeft);
     },
     1, 0},
    {"arrival that turns the default profile's 3D on, on the virtual 7.1 page",
     [](ThreeDVirtualExclusion& t, TAudioMainForm& f) {
       // The page is opened first, so that the arrival has to correct a virtual 7.1 switch already
       // on view.
       t.ShowVirtualPage();
       f.m_bDefault3DEN = 1;
       f.m_bDefault7ch1EN = 1;
       f.m_bProfile7ch1EN = 1;
       Arrive(f);
     },
     1, 0},
    {"virtual 7.1 switched on while 3D is on",
     [](ThreeDVirtualExclusion& t, TAudioMainForm& f) {
       t.mouse->Click(*f.EQ3DENImage, ui::mbLeft);
       t.ShowVirtualPage();
       // While the hardware switch holds virtual 7.1, a click with this flag at 0 is ignored, and
       // the case would end with 3D still on. The flag covers this click alone.
       f.m_bGPIOAction = 1;  // under the hardware switch: its replayed click
       t.mouse->Click(*f.VirtualEnableImage, ui::mbLeft);
       f.m_bGPIOAction = 0;
     },
     0, 1},
};

class ExclusionPathTest : public ThreeDVirtualExclusion,
                          public testing::WithParamInterface<std::tuple<PathCase, bool>> {};

TEST_P(ExclusionPathTest, MembersPicturesAndDeviceAgree) {
  const PathCase& c = std::get<0>(GetParam());
  const bool underSwitch = std::get<1>(GetParam());
  SCOPED_TRACE(testing::Message() << c.what << (underSwitch ? ", the hardware switch holding 7.1 on" : ""));
  TAudioMainForm& f = *form;
  f.m_b3DV7ch1MutuallyExclusive = 1;
  // Sets by hand the state of a hardware switch that is on: the pin is enabled, its active level
  // is 0 and the device reads 0 there.
  if (underSwitch) {
    f.m_bGPIOEnable = 1;
    f.m_nGPIOOnOff = 1;
    f.m_bGPIOModeSet = 1;  // the start-up set the pins up
    f.m_nGPIOEnable[kSwitchPin] = 1;
    f.m_nGPIOActive[kSwitchPin] = 0;
    ASSERT_EQ(0, vdev().SetGpioInput(kSwitchPin, 0));
  }
  // Virtual 7.1 on, everywhere, and 3D off.
  f.m_b7ch1Enable = 1;
  // The member, the picture and the device are each set by a step of their own, so all three start
  // in agreement.
  f.ShowVirtualEnable(1);
  ASSERT_EQ(0, f.ApplyVirtual7ch1(nullptr));
  // Confirms that virtual 7.1 really is on, so that a 0 found later comes from the path under
  // test.
  ASSERT_EQ(1, f.m_b7ch1Enable);
  ASSERT_EQ(1, vdev().Feature("Virtual7ch1On"));

  c.act(*this, f);

  EXPECT_EQ(c.threeD, f.m_b3DEnable);
  EXPECT_EQ(c.threeD, vdev().Feature("3DOn"));
  EXPECT_TRUE(Shows(f.EQ3DENImage, c.threeD ? k3DEnableDown : k3DEnableUp));
  EXPECT_EQ(c.virtual71, f.m_b7ch1Enable);
  EXPECT_EQ(c.virtual71, vdev().Feature("Virtual7ch1On"));
  EXPECT_EQ(c.virtual71, vdev().Feature("Virtual7ch1BlockEnable"));
  // The hold changes which pair is shown, not the expected state: virtual 7.1 off is record 149
  // under the hardware switch and 147 without it.
  const int on = underSwitch ? kVirtualDisableDown : kVirtualEnableDown;
  const int off = underSwitch ? kVirtualDisableUp : kVirtualEnableUp;
  EXPECT_TRUE(Shows(f.VirtualEnableImage, c.virtual71 ? on : off));
}

// Six paths, each without and with the hardware switch, make twelve tests.
INSTANTIATE_TEST_SUITE_P(Paths, ExclusionPathTest, testing::Combine(testing::ValuesIn(kPaths), testing::Bool()));

// An arrival that turns 3D on from the default profile shows it on both 3D
// switches, the equalizer page's and the 3D page's.
TEST_F(ThreeDVirtualExclusion, ArrivalThatTurnsThreeDOnShowsBothSwitchesOn) {
  TAudioMainForm& f = *form;
  ASSERT_EQ(0, f.m_b3DEnable);
  // Both switches must start Up, or the Down checks after the arrival would prove nothing.
  ASSERT_TRUE(Shows(f.EQ3DENImage, k3DEnableUp));
  ASSERT_TRUE(Shows(f.D33DENImage, kD33DENUp));
  f.m_bDefault3DEN = 1;
  Arrive(f);
  ASSERT_EQ(1, f.m_b3DEnable);
  ASSERT_EQ(1, vdev().Feature("3DOn"));
  EXPECT_TRUE(Shows(f.EQ3DENImage, k3DEnableDown));
  EXPECT_EQ(Down(kLableEQ3DEnable), f.EQ3DENLabel->Font().Color());
  EXPECT_TRUE(Shows(f.D33DENImage, kD33DENDown));
  EXPECT_EQ(Down(kLabel3DEnable), f.D33DENLabel->Font().Color());
  // If the two colours were equal, the 3D page's label check above would pass in either state.
  EXPECT_NE(Up(kLabel3DEnable), Down(kLabel3DEnable)) << "the colours tell the states apart";
}

}  // namespace
}  // namespace mainwindow_test
