// Clicks on the skinned pictures and labels of the main window, through the
// message loop: what each Tag does to the members, pictures, label colours
// and the device, under the device and hardware-switch gates.
#include <functional>

#include "panel/device/ExtensionControl.h"
#include "panel/device/routes/NotifyRoute.h"
#include "tests/panel/main/MainWindowFixture.h"

namespace mainwindow_test {
namespace {

// Skin records and language records the cases look at.
constexpr int kCloseImageUp = 1, kMenu1ImageDown = 7, kMenu3ImageDown = 11;
// These numbers index m_ImageRecords, as the row that empties the file name of kEQEnableDown
// shows. A button's Up record comes directly before its Down record, so 27 and 28 are the two
// faces of one switch.
constexpr int kEQEnableUp = 27, kEQEnableDown = 28, kEQResetUp = 31, kEQResetDown = 32;
// The preset buttons take two records apiece from 33 on: preset 3 has its Up picture at 33 + 2 * 2
// = 37 and its Down picture at 38.
constexpr int kEQS1Up = 33, kEQS3Down = 38, kVirtualResetUp = 159, kVirtualResetDown = 160;
constexpr int kMainLeftMic = 17, kPageMicDown = 178, kPageEQUp = 173, kPageLEDDown = 182, kPageENCDown = 184;
constexpr int kMicMuteDown = 130;
constexpr int kPageENCUp = 183;
constexpr int k3DEnableDown = 30, kD33DENUp = 67, kD33DENDown = 68;
// Label numbers index m_LabelRecords, a separate table from the pictures, so 33 here has nothing
// to do with picture record 33.
constexpr int kLabel3DEnable = 33;
constexpr int kVirtualEnableUp = 147, kVirtualDisableUp = 149;
// kLabelEQS1 serves for the colours of the third preset's label as well as the first's in the rows
// below.
constexpr int kLabelEQEnable = 21, kLabelEQReset = 23, kLabelEQS1 = 24, kLabel7ch1Reset = 54;
constexpr int kLabelVirtualNarrow = 52, kLabelVirtualEnlarge = 53;

using Control = std::function<ui::TControl*(TAudioMainForm&)>;

// One row of the click table. It holds functions instead of controls because the window the row
// acts on does not exist yet when the table is built.
struct ClickCase {
  const char* what;
  // May be null; the test then clicks on the window just as the fixture left it.
  std::function<void(TAudioMainForm&)> arrange;
  // Called only after arrange has run, with the window of that row.
  Control control;
  ui::TMouseButton button;
  // Gets the fixture as well as the window, for the message boxes, the dialog count, the virtual
  // device and the picture and colour helpers.
  std::function<void(MainWindowTest&, TAudioMainForm&)> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name with a failure;
// without it the parameter would be dumped as raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

// Turns a pointer to a member such as &TAudioMainForm::EQEQENImage into a Control. T is deduced as
// the picture or label class, and the member is read at the call, so the same row works for
// whatever window it is given.
template <typename T>
Control Member(T* TAudioMainForm::*member) {
  return [member](TAudioMainForm& f) -> ui::TControl* { return f.*member; };
}

using TagDispatchTest = MainWindowTest;

// Each row on a fresh window over a fresh device: arrange, click, check.
class TagClickTest : public MainWindowTest, public testing::WithParamInterface<ClickCase> {};

// Runs one row. The check comes after both the press and the release, so what shows only while a
// button is held cannot be seen here; the tests with separate Press and Release calls cover that.
TEST_P(TagClickTest, ClickThroughTheMessageLoop) {
  const ClickCase& c = GetParam();
  SCOPED_TRACE(c.what);
  if (c.arrange) c.arrange(*form);
  // Arrange may itself have called the device, so its calls are dropped from the log and only
  // those of the click remain.
  vdev().ClearCallLog();
  // The mouse aims at the control's place instead of calling its handler: a hidden control gets
  // nothing, and a label lying over its picture takes the press first. Rows that want the picture
  // itself hide the label.
  mouse->Click(*c.control(*form), c.button);
  c.check(*this, *form);
}

// The rows build on the state the fixture starts with: page 1 shown, the device active, the
// equalizer, 3D and virtual 7.1 off, FBM and Sync on, and LED page mode 1. A change to that start
// state changes what a single click gives, since the switches toggle.
const ClickCase kClickCases[] = {
      {"EQ switch picture: on, Down picture, selected colour, enable bit and SDK equalizer on", nullptr,
       Member(&TAudioMainForm::EQEQENImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_bEQEnable);
         EXPECT_TRUE(t.Shows(f.EQEQENImage, kEQEnableDown));
         EXPECT_EQ(t.Down(kLabelEQEnable), f.EQEQENLabel->Font().Color());
         // Only bit 0x04 of the register is compared, so the row does not depend on what else the
         // start-up put there.
         EXPECT_EQ(0x04, t.vdev().Register(0x100) & 0x04);
         EXPECT_EQ(1, t.vdev().Feature("EqOn"));
       }},
      {"EQ switch label: forwarded to its picture, any button", nullptr, Member(&TAudioMainForm::EQEQENLabel),
       ui::mbRight,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_bEQEnable);
         EXPECT_TRUE(t.Shows(f.EQEQENImage, kEQEnableDown));
       }},
      {"EQ switch off again", [](TAudioMainForm& f) { f.TwoStatusButtonChange(7, &f.m_bEQEnable); },
       Member(&TAudioMainForm::EQEQENImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // Arrange turned the switch on under Tag 7, the Tag shared by the equalizer picture and
         // its label, so this click is the second turn: 0 to 1, then back to 0.
         EXPECT_EQ(0, f.m_bEQEnable);
         EXPECT_TRUE(t.Shows(f.EQEQENImage, kEQEnableUp));
         EXPECT_EQ(t.Up(kLabelEQEnable), f.EQEQENLabel->Font().Color());
         EXPECT_EQ(0, t.vdev().Register(0x100) & 0x04);
       }},
      {"preset 3: its button down, the others up, SXLabel named after it", nullptr,
       Member(&TAudioMainForm::EQS3Image), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // The presets behave as a group: choosing the third must also leave the first one's
         // picture and label in their Up state, which is why both buttons are checked.
         EXPECT_EQ(3, f.m_nEQPreset);
         EXPECT_TRUE(t.Shows(f.EQS3Image, kEQS3Down));
         EXPECT_TRUE(t.Shows(f.EQS1Image, kEQS1Up));
         // Both preset labels are compared with the colours of one record, the first preset's: its
         // Down colour for the chosen label and its Up colour for the other.
         EXPECT_EQ(t.Down(kLabelEQS1), f.EQS3Label->Font().Color());
         EXPECT_EQ(t.Up(kLabelEQS1), f.EQS1Label->Font().Color());
         EXPECT_EQ(f.EQS3Label->Caption(), f.SXLabel->Caption());
       }},
      {"3D switch: on, the enable bit and the SDK 3D; the 3D page's switch shows on too", nullptr,
       Member(&TAudioMainForm::EQ3DENImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_b3DEnable);
         EXPECT_EQ(1, t.vdev().Feature("3DOn"));
         // The same switch is drawn on two pages from different records, 30 on the equalizer page
         // and 68 on the 3D page, and one click has to bring both to their Down picture.
         EXPECT_TRUE(t.Shows(f.EQ3DENImage, k3DEnableDown));
         EXPECT_TRUE(t.Shows(f.D33DENImage, kD33DENDown));
         EXPECT_EQ(t.Down(kLabel3DEnable), f.D33DENLabel->Font().Color());
       }},
      {"3D switch with the 3D / virtual 7.1 exclusion: 7.1 and its rotation off, its picture hidden",
       [](TAudioMainForm& f) {
         // Virtual 7.1 is first turned on in the library too, so that the 0 expected from the
         // device afterwards is a change made by the click and not the start value.
         fnDLLQX_SetVirtual7ch1_OnOff(1);
         f.m_b3DV7ch1MutuallyExclusive = 1;
         f.m_b7ch1Enable = 1;
         f.m_bClockwise = 1;
         // Shown by hand so that the hiding expected below is something the click did.
         f.VirtualEnableImage->SetVisible(true);
       },
       Member(&TAudioMainForm::EQ3DENImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_b3DEnable);
         EXPECT_EQ(0, f.m_b7ch1Enable);
         EXPECT_EQ(0, f.m_bClockwise);
         EXPECT_FALSE(f.VirtualEnableImage->Visible());
         // A hidden picture keeps its record, so it can still be compared: besides being hidden,
         // the button must have gone back to its off face, ready for when it is shown again.
         EXPECT_TRUE(t.Shows(f.VirtualEnableImage, kVirtualEnableUp));
         EXPECT_EQ(0, t.vdev().Feature("Virtual7ch1On"));
       }},
      {"3D switch with the exclusion while the hardware switch holds 7.1 on: 7.1 off on the device, "
       "in the member and on its button",
       [](TAudioMainForm& f) {
         fnDLLQX_SetVirtual7ch1_OnOff(1);
         f.m_b3DV7ch1MutuallyExclusive = 1;
         // These two members together stand for the hardware switch being in use and turned on;
         // with the first at 1 and the second at 0 the switch counts as off, as in the speaker
         // reset row below.
         f.m_bGPIOEnable = 1;
         f.m_nGPIOOnOff = 1;
         f.m_b7ch1Enable = 1;
       },
       Member(&TAudioMainForm::EQ3DENImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_b3DEnable);
         EXPECT_EQ(0, t.vdev().Feature("Virtual7ch1On"));
         EXPECT_EQ(0, f.m_b7ch1Enable);
         // With the hardware switch on, the off face is record 149, not the 147 of the row before.
         // The two rows differ in the switch members, so a change to the choice of picture should
         // be tried against both.
         EXPECT_TRUE(t.Shows(f.VirtualEnableImage, kVirtualDisableUp));
         EXPECT_FALSE(f.VirtualEnableImage->Visible());
       }},
      {"FBM picture on the 3D page: off, and the FBM bit cleared",
       [](TAudioMainForm& f) {
         // The current page member and the page shown are set together, so they agree as they
         // would after a click on a tab. Without ShowPage the click would miss, because a picture
         // of a page not shown takes none.
         f.m_nCurrentPage = 5;
         f.ShowPage(5);
       },
       Member(&TAudioMainForm::D3FBMImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // FBM is on at the start, so one click turns it off; the member and the copy in the 3D
         // settings record must follow together.
         EXPECT_EQ(0, f.m_bFBM);
         EXPECT_EQ(0, f.m_3DSettings.bFBM);
       }},
      {"Mic tab: page 3, its Down picture, the left picture, tab label colours", nullptr,
       Member(&TAudioMainForm::PageMicImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(3, f.m_nCurrentPage);
         EXPECT_TRUE(t.Shows(f.PageMicImage, kPageMicDown));
         EXPECT_TRUE(t.Shows(f.PageEQImage, kPageEQUp));
         EXPECT_TRUE(t.Shows(f.MainLeftImage, kMainLeftMic));
         // The tab labels are compared with the colours of a single record, the equalizer tab's:
         // Down for the tab now selected and Up for the one left.
         EXPECT_EQ(t.Down(LANG_LABEL_PAGE_EQ), f.PageMicLabel->Font().Color());
         EXPECT_EQ(t.Up(LANG_LABEL_PAGE_EQ), f.PageEQLabel->Font().Color());
         // The page backgrounds change places, which shows that the page itself was switched and
         // not only its tab.
         EXPECT_TRUE(f.Back_MicImage->Visible());
         EXPECT_FALSE(f.Back_EQImage->Visible());
       }},
      {"Effect tab label: page 2", nullptr, Member(&TAudioMainForm::PageEffectLabel), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(2, f.m_nCurrentPage); }},
      {"3D tab picture: nothing", [](TAudioMainForm& f) { f.Page3DImage->SetVisible(true); },
       Member(&TAudioMainForm::Page3DImage), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(1, f.m_nCurrentPage); }},
      {"3D tab label made visible: page 5, every other tab not selected",
       [](TAudioMainForm& f) { f.Page3DLabel->SetVisible(true); }, Member(&TAudioMainForm::Page3DLabel),
       ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // The 3D tab opens its page through its label only; the row before clicks the picture and
         // stays on page 1.
         EXPECT_EQ(5, f.m_nCurrentPage);
         EXPECT_TRUE(t.Shows(f.PageEQImage, kPageEQUp));
         EXPECT_EQ(t.Down(LANG_LABEL_PAGE_EQ), f.Page3DLabel->Font().Color());
       }},
      {"noise cancellation tab: page 7, its picture stays down with the device active", nullptr,
       Member(&TAudioMainForm::PageENCImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(7, f.m_nCurrentPage);
         EXPECT_TRUE(t.Shows(f.PageENCImage, kPageENCDown));
       }},
      {"device inactive, noise cancellation tab picture (a skin may place it beyond its label): the warning, "
       "and after the release the picture is up, not drawn selected over the page still shown",
       [](TAudioMainForm& f) {
         // Only the window's member is cleared here while the virtual device stays plugged in, so
         // the row tests the gate in the click handling and not the arrival or removal of a
         // device.
         f.m_bDeviceActive = 0;
         f.PageENCLabel->SetVisible(false);  // the press lands on the picture itself
       },
       Member(&TAudioMainForm::PageENCImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // The press is answered with one box and the page is left alone; the release must then
         // undo the pressed look, or the tab would seem selected while page 1 is still showing.
         EXPECT_EQ(1u, t.boxes.size());
         EXPECT_EQ(1, f.m_nCurrentPage);
         EXPECT_TRUE(t.Shows(f.PageENCImage, kPageENCUp));
       }},
      {"lighting tab in LED page mode 2: no page change", [](TAudioMainForm& f) { f.m_iLEDPageMode = 2; },
       Member(&TAudioMainForm::PageLEDImage), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(1, f.m_nCurrentPage); }},
      // A skin's tab picture may reach beyond its text: a press there is the picture's own.
      {"lighting tab picture beside its text, LED page mode 1 (the colour page): page 6, its Down picture",
       [](TAudioMainForm& f) { f.PageLEDLabel->SetVisible(false); }, Member(&TAudioMainForm::PageLEDImage),
       ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // Mode 1 is what the fixture starts with, so arrange only has to take the label out of
         // the way to let the press reach the picture.
         EXPECT_EQ(6, f.m_nCurrentPage);
         EXPECT_TRUE(t.Shows(f.PageLEDImage, kPageLEDDown));
       }},
      {"lighting tab picture beside its text, LED page mode 4 (the effect page): page 6",
       [](TAudioMainForm& f) {
         // Mode 4 opens the same page number as mode 1, but the tab's picture does not stay down
         // after the release; the press and release test further below checks that difference.
         f.m_iLEDPageMode = 4;
         f.PageLEDLabel->SetVisible(false);
       },
       Member(&TAudioMainForm::PageLEDImage), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(6, f.m_nCurrentPage); }},
      {"lighting tab picture beside its text, LED page mode 5: only its text opens the page",
       [](TAudioMainForm& f) {
         // With the label hidden the press lands on the picture, which in this mode must not open
         // the page, so page 1 stays.
         f.m_iLEDPageMode = 5;
         f.PageLEDLabel->SetVisible(false);
       },
       Member(&TAudioMainForm::PageLEDImage), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(1, f.m_nCurrentPage); }},
      {"Load picture: the open dialog on the release", nullptr, Member(&TAudioMainForm::Menu2Label), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) { EXPECT_EQ(1, t.dialogs); }},
      {"device inactive, Save picture: the warning box on the press, the dialog on the release",
       [](TAudioMainForm& f) { f.m_bDeviceActive = 0; }, Member(&TAudioMainForm::Menu1Image), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // The inactive device does not stop the dialog: the press warns, and the release still
         // opens it, giving one box and one dialog for a single click.
         EXPECT_EQ(1, t.dialogs);
         // Has to be an ASSERT, since the lines after it read boxes[0], which does not exist when
         // no box was shown.
         ASSERT_EQ(1u, t.boxes.size());
         EXPECT_EQ(std::wstring(f.m_LabelRecords[LANG_LABEL_WARNING].Text), t.boxes[0].text);
         EXPECT_EQ(f.m_AppFolderPath.InstallAppTitle, t.boxes[0].caption);
         EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), t.boxes[0].flags);
         EXPECT_FALSE(t.Shows(f.Menu1Image, kMenu1ImageDown));
       }},
      {"device inactive, About picture: no warning", [](TAudioMainForm& f) { f.m_bDeviceActive = 0; },
       Member(&TAudioMainForm::Menu3Image), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_TRUE(t.boxes.empty());
         EXPECT_FALSE(t.Shows(f.Menu3Image, kMenu3ImageDown)) << "the release puts the Up picture back";
       }},
      {"device inactive, tab label: the warning, the page stays",
       [](TAudioMainForm& f) { f.m_bDeviceActive = 0; }, Member(&TAudioMainForm::PageMicLabel), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1u, t.boxes.size());
         EXPECT_EQ(1, f.m_nCurrentPage);
       }},
      {"device inactive, EQ switch: the warning once, the switch stays off",
       [](TAudioMainForm& f) { f.m_bDeviceActive = 0; }, Member(&TAudioMainForm::EQEQENLabel), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // The label hands its press on to its picture, so exactly one box also shows that the
         // gate does not warn a second time on the way.
         EXPECT_EQ(1u, t.boxes.size());
         EXPECT_EQ(0, f.m_bEQEnable);
       }},
      // The window's own buttons work with no device.
      {"device inactive, close picture: no warning", [](TAudioMainForm& f) { f.m_bDeviceActive = 0; },
       Member(&TAudioMainForm::CloseImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm&) { EXPECT_TRUE(t.boxes.empty()); }},
      {"close: the Up picture after the click", nullptr, Member(&TAudioMainForm::CloseImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) { EXPECT_TRUE(t.Shows(f.CloseImage, kCloseImageUp)); }},
      {"EQ reset while the equalizer is off: the button clicks, nothing is reset",
       [](TAudioMainForm& f) { f.m_EQSettings.wGain[0] = 2000; }, Member(&TAudioMainForm::EQResetLabel),
       ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // The button still goes down and up as usual; only its effect is held back while the
         // equalizer is off. The gain of 2000 is a marker that a reset would overwrite.
         EXPECT_TRUE(t.Shows(f.EQResetImage, kEQResetUp));
         EXPECT_EQ(t.Up(kLabelEQReset), f.EQResetLabel->Font().Color());
         EXPECT_EQ(2000, f.m_EQSettings.wGain[0]);
       }},
      {"clockwise with virtual 7.1 off: nothing", [](TAudioMainForm& f) { f.m_nCurrentPage = 4; f.ShowPage(4); },
       Member(&TAudioMainForm::VirtualClockwiseImage), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(0, f.m_bClockwise); }},
      {"clockwise while counter-clockwise runs: only clockwise",
       [](TAudioMainForm& f) {
         // Two other motions are set at once, so that one click has to clear both of them and not
         // just the one it meets first.
         f.m_b7ch1Enable = 1;
         f.m_bCounterclockwise = 1;
         f.m_bNarrow = 1;
         f.m_nCurrentPage = 4;
         f.ShowPage(4);
       },
       Member(&TAudioMainForm::VirtualClockwiseLabel), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_bClockwise);
         EXPECT_EQ(0, f.m_bCounterclockwise);
         EXPECT_EQ(0, f.m_bNarrow);
       }},
      {"narrow with virtual 7.1 off still toggles and stops enlarge, each label in its own colours",
       [](TAudioMainForm& f) {
         f.m_bEnlarge = 1;
         f.m_nCurrentPage = 4;
         f.ShowPage(4);
         // Four different colours make a mixed-up record visible. After the click narrow is on and
         // must show its own Down colour 0x2A1B0C, while enlarge is off and must show its own Up
         // colour 0x5F3D4E; taking narrow's Up colour for it would give 0x3D4E5F.
         f.m_LabelRecords[kLabelVirtualNarrow].ColorDown = 0x2A1B0C;
         f.m_LabelRecords[kLabelVirtualEnlarge].ColorDown = 0x0C2A1B;
         f.m_LabelRecords[kLabelVirtualNarrow].ColorUp = 0x3D4E5F;
         f.m_LabelRecords[kLabelVirtualEnlarge].ColorUp = 0x5F3D4E;
       },
       Member(&TAudioMainForm::VirtualNarrowImage), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) {
         // Narrow and enlarge do not depend on virtual 7.1 being on, unlike the clockwise button,
         // which does nothing in that state two rows earlier.
         EXPECT_EQ(1, f.m_bNarrow);
         EXPECT_EQ(0, f.m_bEnlarge);
         EXPECT_EQ(0x2A1B0C, f.VirtualNarrowLabel->Font().Color());
         EXPECT_EQ(0x5F3D4E, f.VirtualEnlargeLabel->Font().Color());
       }},
      {"speaker reset with the hardware switch off and no replayed click: no Down picture, no colour",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 4;
         f.ShowPage(4);
         f.m_bGPIOEnable = 1;
         f.m_nGPIOOnOff = 0;
         // A marker colour put on the label by hand. It survives only if neither the press nor the
         // release touches the label; comparing with the Up colour instead could not tell a press
         // and release from no reaction.
         f.VirtualResetLabel->Font().SetColor(0x123456);
       },
       Member(&TAudioMainForm::VirtualResetLabel), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(0x123456, f.VirtualResetLabel->Font().Color()); }},
      {"speaker reset with the hardware switch on: pressed and released",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 4;
         f.ShowPage(4);
         f.m_bGPIOEnable = 1;
         f.m_nGPIOOnOff = 1;
       },
       Member(&TAudioMainForm::VirtualResetImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // After a whole click the button is back at rest, so this alone would also hold if
         // nothing had happened; the test that holds the speaker reset down shows the pressed
         // state.
         EXPECT_TRUE(t.Shows(f.VirtualResetImage, kVirtualResetUp));
         EXPECT_EQ(t.Up(kLabel7ch1Reset), f.VirtualResetLabel->Font().Color());
       }},
      {"sync: nothing changes", nullptr, Member(&TAudioMainForm::SyncLabel), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // Sync is 1 before the click as well: the label takes the click without toggling anything
         // and without a warning.
         EXPECT_EQ(1, f.m_bSync);
         EXPECT_TRUE(t.boxes.empty());
       }},
      {"a hidden picture takes no click: what lies under it does",
       [](TAudioMainForm& f) { f.EQEQENImage->SetVisible(false); f.EQEQENLabel->SetVisible(false); },
       Member(&TAudioMainForm::EQEQENImage), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(0, f.m_bEQEnable); }},
      {"EQ switch whose Down record is empty: the switch turns, the picture stays",
       [](TAudioMainForm& f) { f.m_ImageRecords[kEQEnableDown].FileName[0] = L'\0'; },
       Member(&TAudioMainForm::EQEQENImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         // The switch and its picture are separate: the member turns even though the record to
         // draw has no file name, and the picture then keeps the last one it had, the Up picture.
         EXPECT_EQ(1, f.m_bEQEnable);
         EXPECT_TRUE(t.Shows(f.EQEQENImage, kEQEnableUp));
       }},
      {"the 3D page's switch picture is the 3D switch: on, on the device and on both pages",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 5;
         f.ShowPage(5);
       },
       Member(&TAudioMainForm::D33DENImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_b3DEnable);
         EXPECT_EQ(1, t.vdev().Feature("3DOn"));
         EXPECT_TRUE(t.Shows(f.D33DENImage, kD33DENDown));
         EXPECT_EQ(t.Down(kLabel3DEnable), f.D33DENLabel->Font().Color());
         EXPECT_TRUE(t.Shows(f.EQ3DENImage, k3DEnableDown));
         // The 3D page's switch must act as the 3D switch alone. The close picture at rest and the
         // window still visible rule out that the click was also taken as a close.
         EXPECT_TRUE(t.Shows(f.CloseImage, kCloseImageUp)) << "not the close button's";
         EXPECT_TRUE(f.Visible()) << "the window stays";
       }},
      {"the 3D page's switch label: a second click turns 3D off",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 5;
         f.ShowPage(5);
         // Turns 3D on first by calling the handler directly, because this picture belongs to
         // another page than the one shown and a mouse click could not reach it. The click on the
         // label then makes the second turn, 1 to 0.
         f.OnImageMouseDown(f.EQ3DENImage, ui::mbLeft, 0, 0, 0);
       },
       Member(&TAudioMainForm::D33DENLabel), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(0, f.m_b3DEnable);
         EXPECT_EQ(0, t.vdev().Feature("3DOn"));
         EXPECT_TRUE(t.Shows(f.D33DENImage, kD33DENUp));
         EXPECT_EQ(t.Up(kLabel3DEnable), f.D33DENLabel->Font().Color());
       }},
      {"device inactive, the 3D page's switch: the warning, 3D stays off",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 5;
         f.ShowPage(5);
         f.m_bDeviceActive = 0;
       },
       Member(&TAudioMainForm::D33DENImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1u, t.boxes.size());
         EXPECT_EQ(0, f.m_b3DEnable);
         // The press is refused before the switch turns, so the picture must not be left showing a
         // state the member does not have.
         EXPECT_TRUE(t.Shows(f.D33DENImage, kD33DENUp));
       }},
      {"3D coupling picture: the next coupling state",
       [](TAudioMainForm& f) {
         // The coupling state is set by hand so that the step is known: here 0 goes to 1, and the
         // row with the inactive device starts at 1 and goes to 2.
         f.m_n3DAlphaState = 0;
         f.m_nCurrentPage = 5;
         f.ShowPage(5);
       },
       Member(&TAudioMainForm::D3AlphaImage), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(1, f.m_n3DAlphaState); }},
      // The 3D page's coupling pictures and the Sync switch need no device;
      // the speaker reset does.
      {"device inactive, 3D alpha coupling picture: no warning, the next coupling state",
       [](TAudioMainForm& f) {
         f.m_n3DAlphaState = 1;
         f.m_nCurrentPage = 5;
         f.ShowPage(5);
         f.m_bDeviceActive = 0;
       },
       Member(&TAudioMainForm::D3AlphaImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_TRUE(t.boxes.empty());
         EXPECT_EQ(2, f.m_n3DAlphaState);
       }},
      {"device inactive, 3D beta coupling picture: no warning, the next coupling state",
       [](TAudioMainForm& f) {
         f.m_n3DBetaState = 0;
         f.m_nCurrentPage = 5;
         f.ShowPage(5);
         f.m_bDeviceActive = 0;
       },
       Member(&TAudioMainForm::D3BetaImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_TRUE(t.boxes.empty());
         EXPECT_EQ(1, f.m_n3DBetaState);
       }},
      {"device inactive, Sync label: no warning, Sync stays", [](TAudioMainForm& f) { f.m_bDeviceActive = 0; },
       Member(&TAudioMainForm::SyncLabel), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_TRUE(t.boxes.empty());
         EXPECT_EQ(1, f.m_bSync) << "as the device left it";
       }},
      {"device inactive, speaker reset picture: the warning",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 4;
         f.ShowPage(4);
         f.m_bDeviceActive = 0;
       },
       Member(&TAudioMainForm::VirtualResetImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm&) { EXPECT_EQ(1u, t.boxes.size()); }},
      {"theater button: effect 2, the driver's effect 1",
       [](TAudioMainForm& f) {
         NYX_Set_DEVICE_SYMBOLIC_NAME(f.m_wVID, f.m_wPID);  // the driver's control device, also run alone
         f.m_nCurrentPage = 2;
         f.ShowPage(2);
       },
       Member(&TAudioMainForm::EffectTheaterLabel), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(2, f.m_nCurrentEffect);
         // The window and the driver number the effects differently: the window keeps 2 while the
         // device receives 1, so the two values must not be compared with each other.
         EXPECT_EQ(1, t.vdev().Feature("EnvironmentEffect"));
       }},
      {"microphone mute: on, its Down picture, the microphone muted",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 3;
         f.ShowPage(3);
       },
       Member(&TAudioMainForm::MicMuteImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_bMicMute);
         EXPECT_TRUE(t.Shows(f.MicMuteImage, kMicMuteDown));
         // Asks the virtual device itself, so a click that changed only the member and the picture
         // would fail here.
         EXPECT_TRUE(t.vdev().MicrophoneMuted());
       }},
      {"microphone boost and monitor labels: both on",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 3;
         f.ShowPage(3);
         // Only the boost label is clicked. The monitor is set on by hand beforehand to show that
         // turning the boost on leaves it as it was.
         f.m_bMicMonitor = 1;
       },
       Member(&TAudioMainForm::MicBoostLabel), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_bMicBoost);
         EXPECT_EQ(1, f.m_bMicMonitor);
       }},
      {"virtual 7.1 switch: on, and the speaker field to the device",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 4;
         f.ShowPage(4);
       },
       Member(&TAudioMainForm::VirtualEnableImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_b7ch1Enable);
         EXPECT_EQ(1, t.vdev().Feature("Virtual7ch1On"));
         // Only asks that at least one block of the speaker field reached the device; the exact
         // number is left open so that it may change.
         EXPECT_LT(0, t.vdev().Feature("Virtual7ch1Blocks"));
       }},
      {"virtual 7.1 switch with the exclusion: 3D off, its picture hidden",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 4;
         f.ShowPage(4);
         f.m_b3DV7ch1MutuallyExclusive = 1;
         // The first call turns the member on under the switch's Tag and the second turns 3D on by
         // its own routine, so both the window and the device start from on and the zeros below
         // are real changes.
         f.TwoStatusButtonChange(8, &f.m_b3DEnable);
         f.Set3DOnOff(1);
       },
       Member(&TAudioMainForm::VirtualENLabel), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(1, f.m_b7ch1Enable);
         EXPECT_EQ(0, f.m_b3DEnable);
         // The exclusion works in both directions: here virtual 7.1 turns 3D off and hides its
         // picture, as the 3D switch does to virtual 7.1 in the rows near the top.
         EXPECT_FALSE(f.EQ3DENImage->Visible());
         EXPECT_EQ(0, t.vdev().Feature("3DOn"));
         EXPECT_TRUE(t.Shows(f.D33DENImage, kD33DENUp)) << "the 3D page's switch shows off";
       }},
      {"virtual 7.1 switch off: the running rotation stops",
       [](TAudioMainForm& f) {
         f.m_nCurrentPage = 4;
         f.ShowPage(4);
         // Turns virtual 7.1 on before the click, so that the click switches it off; the rotation
         // is then marked as running by hand.
         f.TwoStatusButtonChange(47, &f.m_b7ch1Enable);
         f.m_bCounterclockwise = 1;
       },
       Member(&TAudioMainForm::VirtualEnableImage), ui::mbLeft,
       [](MainWindowTest& t, TAudioMainForm& f) {
         EXPECT_EQ(0, f.m_b7ch1Enable);
         EXPECT_EQ(0, f.m_bCounterclockwise);
         EXPECT_EQ(0, t.vdev().Feature("Virtual7ch1On"));
       }},
      {"a picture of a page not shown takes no click", nullptr, Member(&TAudioMainForm::D3FBMImage), ui::mbLeft,
       [](MainWindowTest&, TAudioMainForm& f) { EXPECT_EQ(1, f.m_bFBM); }},
};
// GoogleTest numbers these tests by their place in the table, so a row added in the middle shifts
// the numbers after it. The row's name in the trace is the steadier way to tell which one failed.
INSTANTIATE_TEST_SUITE_P(Tags, TagClickTest, testing::ValuesIn(kClickCases));

// The speaker field's four motion buttons exclude each other: with virtual
// 7.1 on, a click on one while any one runs leaves only the clicked one on
// (or none, when it was the one running), each label in its own colours.
TEST_F(TagDispatchTest, SpeakerMotionButtonsExcludeEachOther) {
  // Pointers to members let the loops below set, click and check the four buttons by the same
  // code. The record numbers index m_LabelRecords; 52 and 53 are the narrow and enlarge records
  // named at the top.
  struct Motion {
    const char* name;
    int TAudioMainForm::*member;
    ui::TImage* TAudioMainForm::*image;
    ui::TLabel* TAudioMainForm::*label;
    int labelRecord;
  } const motions[] = {
      {"clockwise", &TAudioMainForm::m_bClockwise, &TAudioMainForm::VirtualClockwiseImage,
       &TAudioMainForm::VirtualClockwiseLabel, 50},
      {"counter-clockwise", &TAudioMainForm::m_bCounterclockwise, &TAudioMainForm::VirtualCounterclockwiseImage,
       &TAudioMainForm::VirtualCounterclockwiseLabel, 51},
      {"narrow", &TAudioMainForm::m_bNarrow, &TAudioMainForm::VirtualNarrowImage,
       &TAudioMainForm::VirtualNarrowLabel, 52},
      {"enlarge", &TAudioMainForm::m_bEnlarge, &TAudioMainForm::VirtualEnlargeImage,
       &TAudioMainForm::VirtualEnlargeLabel, 53},
  };
  TAudioMainForm& f = *form;
  for (int i = 0; i < 4; ++i) {
    // Gives the four labels eight different colours, so a label drawn from a neighbour's record is
    // caught: the Up colours run 0x101010, 0x202020, 0x303030, 0x404040 and the Down colours
    // 0x0A0B0C, 0x0B0B0C, 0x0C0B0C, 0x0D0B0C.
    f.m_LabelRecords[motions[i].labelRecord].ColorUp = 0x101010 * (i + 1);
    f.m_LabelRecords[motions[i].labelRecord].ColorDown = 0x0A0B0C + 0x010000 * i;
  }
  mouse->Click(*f.PageVirtual7p1Image);
  // Stops here if the page did not open, since the motion buttons take clicks only while their
  // page is shown.
  ASSERT_EQ(4, f.m_nCurrentPage);
  for (const Motion& running : motions) {
    for (const Motion& clicked : motions) {
      SCOPED_TRACE(testing::Message() << running.name << " runs, " << clicked.name << " clicked");
      f.m_b7ch1Enable = 1;
      // One window serves for the 16 pairs, so the members left by the pair before are cleared and
      // exactly one motion is set running.
      for (const Motion& m : motions) f.*m.member = 0;
      f.*running.member = 1;
      mouse->Click(*(f.*clicked.image));
      for (const Motion& m : motions) {
        // The buttons are told apart by address, which works because the three loops walk the same
        // array by reference. With clockwise running and narrow clicked, only narrow ends at 1;
        // with clockwise running and clicked again, the four end at 0.
        const bool on = &m == &clicked && &clicked != &running;
        EXPECT_EQ(on ? 1 : 0, f.*m.member) << m.name;
        // The colour is compared only for the button clicked and the one that ran. The other two
        // were off before and stay off, so the click has no reason to draw their labels again.
        if (&m == &clicked || &m == &running) {
          const SkinLabelRecord& colours = f.m_LabelRecords[m.labelRecord];
          EXPECT_EQ(on ? colours.ColorDown : colours.ColorUp, (f.*m.label)->Font().Color()) << m.name;
        }
      }
    }
  }
  // Virtual 7.1 switched off stops a rotation that runs.
  for (const Motion& running : {motions[0], motions[1]}) {
    // The braces copy the two rotations, so the address comparison used above would not work in
    // this loop; only their names and member pointers are needed.
    SCOPED_TRACE(testing::Message() << running.name << " runs, virtual 7.1 switched off");
    // Starting from off, the first click turns virtual 7.1 on and the second off. The rotation is
    // set in between, so it is the second click that has to stop it.
    f.m_b7ch1Enable = 0;
    mouse->Click(*f.VirtualEnableImage);
    ASSERT_EQ(1, f.m_b7ch1Enable);
    f.*running.member = 1;
    mouse->Click(*f.VirtualEnableImage);
    ASSERT_EQ(0, f.m_b7ch1Enable);
    EXPECT_EQ(0, f.*running.member);
  }
}

// The press shows the Down picture and colour while the button is held.
TEST_F(TagDispatchTest, HeldButtonsShowTheirDownPictureUntilReleased) {
  // Press and release use the same point, so the release ends on the button it began on.
  const POINT at = testsupport::MouseDriver::CentreOf(*form->EQResetImage);
  mouse->Press(at);
  EXPECT_TRUE(Shows(form->EQResetImage, kEQResetDown));
  EXPECT_EQ(Down(kLabelEQReset), form->EQResetLabel->Font().Color());
  mouse->Release(at);
  EXPECT_TRUE(Shows(form->EQResetImage, kEQResetUp));

  // A release with no press before it is no click.
  form->m_bEQEnable = 1;
  // The reset works only while the equalizer is on, so it is turned on here; otherwise the gain
  // would stay at 2000 even if a lone release were taken for a click.
  form->m_EQSettings.wGain[0] = 2000;
  form->EncodeEQPreset(0);
  mouse->Release(at);
  EXPECT_EQ(2000, form->m_EQSettings.wGain[0]);

  // Covers the whole test: neither the held button nor the lone release may bring up a warning.
  EXPECT_TRUE(boxes.empty());
}

// The speaker reset on the virtual 7.1 page is held the same way: its Down
// picture and its label's selected colour until the release.
TEST_F(TagDispatchTest, SpeakerResetShowsItsDownPictureAndColourWhileHeld) {
  form->m_nCurrentPage = 4;
  form->ShowPage(4);
  // If the two colours were the same, the checks on the label below would pass whether or not it
  // changed, so the test stops instead.
  ASSERT_NE(Up(kLabel7ch1Reset), Down(kLabel7ch1Reset)) << "the language's two label colours differ";
  const POINT at = testsupport::MouseDriver::CentreOf(*form->VirtualResetImage);
  mouse->Press(at);
  EXPECT_TRUE(Shows(form->VirtualResetImage, kVirtualResetDown));
  EXPECT_EQ(Down(kLabel7ch1Reset), form->VirtualResetLabel->Font().Color());
  mouse->Release(at);
  EXPECT_TRUE(Shows(form->VirtualResetImage, kVirtualResetUp));
  EXPECT_EQ(Up(kLabel7ch1Reset), form->VirtualResetLabel->Font().Color());
  EXPECT_TRUE(boxes.empty());
}

// The LED button drives its line while held: a full click leaves the
// switch and the picture as they were.
TEST_F(TagDispatchTest, LEDButtonHoldsItsLineOnlyWhileHeld) {
  // The starting state is read and not assumed, so the test holds whether the start-up left the
  // LED on or off.
  const int before = form->m_bLEDOn;
  const POINT at = testsupport::MouseDriver::CentreOf(*form->LEDImage);
  mouse->Press(at);
  // The press already turns the switch and the release turns it back, unlike the other switches
  // here, where a full click leaves them turned.
  EXPECT_EQ(before ? 0 : 1, form->m_bLEDOn);
  EXPECT_EQ(1, vdev().Gpio(0).latch) << "the LED button line is high while held";
  mouse->Release(at);
  EXPECT_EQ(before, form->m_bLEDOn);
  EXPECT_EQ(0, vdev().Gpio(0).latch) << "and low again after the release";
  // Record 14 is the picture for on and 13 the one for off, again following the state found at the
  // start.
  EXPECT_TRUE(Shows(form->LEDImage, before ? 14 : 13));

  // Without an active device the press is refused and the release leaves it so.
  form->m_bDeviceActive = 0;
  // Since the release normally turns the switch back, a release that did so without asking whether
  // the press had been accepted would leave it turned after this click.
  mouse->Click(*form->LEDImage);
  EXPECT_EQ(before, form->m_bLEDOn);
  EXPECT_EQ(1u, boxes.size());
}

// The device going or coming while the LED button is held: the release takes
// back what the press did, and only that, so the switch (saved with the
// profile, and sent to the device at its next arrival) is as before the click.
TEST_F(TagDispatchTest, LEDButtonClickAcrossADeviceChangeLeavesTheSwitchAsItWas) {
  // Tests the press and the release under different device states, where a release that looked
  // only at the device's present state would either leave the switch turned or turn it wrongly.
  struct {
    const char* what;
    // The device state at the press. The device is then brought to the opposite state before the
    // release.
    bool pluggedAtPress;
    size_t boxes;  // the press refused by an inactive device warns
  } const cases[] = {
      {"unplugged while held", true, 0},
      {"plugged while held", false, 1},
  };
  const POINT at = testsupport::MouseDriver::CentreOf(*form->LEDImage);
  // The window hears of the device as the start-up has it do.
  const DeviceNotifications notifications(*form);
  // The waits below depend on the window hearing of the plug and unplug, so nothing further makes
  // sense without the registration.
  ASSERT_TRUE(notifications.Registered());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    if (!c.pluggedAtPress) {
      ASSERT_EQ(0, vdev().Unplug());
      // A fatal failure inside a helper only leaves the helper; the macro makes it end this test
      // as well, so later steps do not run with the device in the wrong state.
      ASSERT_NO_FATAL_FAILURE(WaitDeviceActive(0));
    }
    // Both starting states are tried, because a release that simply forced the switch off, or on,
    // would pass for one of them.
    for (const int before : {0, 1}) {
      // Set directly in the member, so the LED line on the device is not driven before the press.
      form->m_bLEDOn = before;
      mouse->Press(at);
      if (c.pluggedAtPress) {
        ASSERT_EQ(0, vdev().Unplug());
        ASSERT_NO_FATAL_FAILURE(WaitDeviceActive(0));
      } else {
        ASSERT_EQ(0, vdev().Plug());
        ASSERT_NO_FATAL_FAILURE(WaitDeviceActive(1));
      }
      mouse->Release(at);
      EXPECT_EQ(before, form->m_bLEDOn) << "switch on before: " << before;
      // Bring the device back to how the press found it for the next round.
      if (c.pluggedAtPress) {
        ASSERT_EQ(0, vdev().Plug());
        ASSERT_NO_FATAL_FAILURE(WaitDeviceActive(1));
      } else {
        ASSERT_EQ(0, vdev().Unplug());
        ASSERT_NO_FATAL_FAILURE(WaitDeviceActive(0));
      }
    }
    // The count spans the two rounds of the inner loop: plugged while held gives one box per
    // refused press, 1 * 2 = 2, and unplugged while held gives none.
    EXPECT_EQ(c.boxes * 2, boxes.size());
    // That case ends its rounds unplugged, so the device is plugged back in; the other case
    // already ends with it present.
    if (!c.pluggedAtPress) {
      ASSERT_EQ(0, vdev().Plug());
      ASSERT_NO_FATAL_FAILURE(WaitDeviceActive(1));
    }
  }
}

// The 3D switch is read back from the library and sent once more when the
// library did not take it; the device ends as the switch shows.
TEST_F(TagDispatchTest, AThreeDSwitchTheLibraryRefusesIsSentOnceMore) {
  // The number of calls expected is the refusals plus the one that is taken: 0 refusals give 1
  // call, 1 refusal gives 2.
  const struct {
    const char* what;
    int failures;
    size_t calls;
  } cases[] = {{"taken at once", 0, 1}, {"refused once", 1, 2}};
  for (const auto& c : cases) {
    // On comes before off, so a case ends with 3D off again, which is what the next one needs for
    // its first click to turn it on.
    for (const int on : {1, 0}) {
      SCOPED_TRACE(testing::Message() << c.what << ", switched " << (on ? "on" : "off"));
      ASSERT_EQ(on ? 0 : 1, form->m_b3DEnable);
      // Cleared just before the click so that the count holds only the calls of this one
      // switching.
      vdev().ClearCallLog();
      if (c.failures > 0) vdev().FailNext("DLLQX_Set3D_OnOff_ById", c.failures);
      mouse->Click(*form->EQ3DENImage);
      ASSERT_EQ(on, form->m_b3DEnable);
      const auto calls = vdev().CallsOf("DLLQX_Set3D_OnOff_ById");
      ASSERT_EQ(c.calls, calls.size());
      // The second sending must repeat the same wanted state, not toggle it, so the first argument
      // is checked in both calls.
      for (const auto& call : calls) EXPECT_EQ(static_cast<unsigned>(on), call.args[0]);
      EXPECT_EQ(on, vdev().Feature("3DOn"));
    }
  }
}

// The microphone tab starts the level meter; leaving the page stops it.
TEST_F(TagDispatchTest, MicrophoneTabRunsTheLevelMeter) {
  mouse->Click(*form->PageMicImage);
  // Without a capture input the meter has no handle to open, and the check after leaving the page
  // would then hold without showing anything, so the test is skipped.
  if (form->m_hWaveIn == nullptr) GTEST_SKIP() << "no capture input to meter";
  mouse->Click(*form->PageEQLabel);
  EXPECT_EQ(nullptr, form->m_hWaveIn);
}

// Pictures, labels and shapes are looked up separately, so one Tag can be shared across classes: 7
// gives the equalizer picture in one look-up and its label in the other. An unknown Tag gives
// null, which callers have to expect.
TEST_F(TagDispatchTest, LookUpsByTagTakeTheLastCreatedOfTheirClass) {
  EXPECT_EQ(form->EQEQENImage, form->FindImageByTag(7));
  EXPECT_EQ(form->EQEQENLabel, form->FindLabelByTag(7));
  EXPECT_EQ(form->ColorSelectShape, form->FindShapeByTag(190));  // ColorPaletteShape was made first
  EXPECT_EQ(form->VMFunctionImage, form->FindImageByTag(338));
  EXPECT_EQ(nullptr, form->FindImageByTag(9999));
}

// The handlers are called directly because the message loop would not deliver such senders. A null
// sender, or one of the wrong class, must be ignored without a crash.
TEST_F(TagDispatchTest, HandlersTakeNoNullOrForeignSender) {
  form->OnImageMouseDown(nullptr, ui::mbLeft, 0, 0, 0);
  form->OnImageMouseUp(form->EQEQENLabel, ui::mbLeft, 0, 0, 0);  // a label is no picture
  form->OnLabelMouseDown(nullptr, ui::mbLeft, 0, 0, 0);
  form->OnLabelMouseUp(form->EQEQENImage, ui::mbLeft, 0, 0, 0);
  form->OnLabelPageMouseDown(nullptr, ui::mbLeft, 0, 0, 0);
  // The foreign senders carry the equalizer switch's Tag, so a handler that went by the Tag alone
  // could turn this member.
  EXPECT_EQ(0, form->m_bEQEnable);
  EXPECT_EQ(1, form->m_nCurrentPage);
}

// The voice effect, noise cancellation and lighting tabs pressed and released
// on their picture (a skin may set a tab's text apart from it): the tab drawn
// selected after the press, the clicked tab's picture after the release and
// the page shown, by LED page mode and device state.
TEST_F(TagDispatchTest, LaterTabsPicturesOnPressAndRelease) {
  // The values are used as indexes into tabs, so the order here and the order of the rows there
  // must stay the same.
  enum Tab { kEQ, kVoice, kNoise, kLighting };
  const struct {
    ui::TImage* TAudioMainForm::*image;
    ui::TLabel* TAudioMainForm::*label;
    int upRecord;  // the Down record follows it
  } tabs[] = {
      {&TAudioMainForm::PageEQImage, &TAudioMainForm::PageEQLabel, kPageEQUp},
      {&TAudioMainForm::PageVMEffectImage, &TAudioMainForm::PageVMEffectLabel, 185},
      {&TAudioMainForm::PageENCImage, &TAudioMainForm::PageENCLabel, kPageENCUp},
      {&TAudioMainForm::PageLEDImage, &TAudioMainForm::PageLEDLabel, 181},
  };
  const struct {
    const char* what;
    Tab clicked;
    int mode;          // LED page mode
    bool fromItsPage;  // its page shown (through its text) before; else the equalizer page
    bool active;       // the device at the click
    // One number serves for both moments, because the page is decided at the press and the release
    // must not change it. Page 1 means that the click opened nothing.
    int page;          // shown after the press and after the release
    Tab selected;      // drawn selected after the press, the others not
    bool downAfterRelease;
  } cases[] = {
      {"voice effect tab", kVoice, 1, false, true, 8, kVoice, true},
      {"voice effect tab, no device, its page shown", kVoice, 1, true, false, 8, kVoice, false},
      {"noise cancellation tab", kNoise, 1, false, true, 7, kNoise, true},
      {"noise cancellation tab, no device, its page shown", kNoise, 1, true, false, 7, kNoise, false},
      {"lighting tab, LED page mode 1", kLighting, 1, false, true, 6, kLighting, true},
      {"lighting tab, LED page mode 1, no device", kLighting, 1, false, false, 1, kEQ, false},
      {"lighting tab, LED page mode 1, no device, its page shown", kLighting, 1, true, false, 6, kLighting, true},
      {"lighting tab, LED page mode 2", kLighting, 2, false, true, 1, kEQ, false},
      {"lighting tab, LED page mode 3", kLighting, 3, false, true, 1, kEQ, false},
      {"lighting tab, LED page mode 4", kLighting, 4, false, true, 6, kLighting, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives the case a new window by running the fixture's own pair by hand. GoogleTest's SetUp
    // before the test and TearDown after it still match up. The form and the mouse may be other
    // objects afterwards, so the reference is taken only after this.
    TearDown();
    SetUp();
    TAudioMainForm& f = *form;
    f.m_iLEDPageMode = c.mode;
    // Opens the tab's page while the device is still active; once the device is set inactive in
    // the next step, this click would be refused.
    if (c.fromItsPage) mouse->Click(*(f.*tabs[c.clicked].label));
    f.m_bDeviceActive = c.active ? 1 : 0;
    // Drops boxes from the preparation, so the count below belongs to the press alone.
    boxes.clear();
    ui::TImage* picture = f.*tabs[c.clicked].image;
    (f.*tabs[c.clicked].label)->SetTop(-200);  // its text elsewhere: the press lands on the picture
    const POINT at = testsupport::MouseDriver::CentreOf(*picture);

    mouse->Press(at);
    EXPECT_EQ(c.page, f.m_nCurrentPage) << "after the press";
    // The equalizer background is visible exactly when page 1 is shown, which checks the page
    // itself beside its number.
    EXPECT_EQ(c.page == 1, f.Back_EQImage->Visible()) << "after the press";
    // At most one tab is drawn selected, so the others are checked for their Up record. For the
    // noise cancellation tab with the device active the four records are 173, 185, 183 + 1 = 184
    // and 181.
    for (int t = kEQ; t <= kLighting; ++t)
      EXPECT_TRUE(Shows(f.*tabs[t].image, tabs[t].upRecord + (t == c.selected ? 1 : 0))) << "tab " << t << " after the press";
    EXPECT_EQ(c.active ? 0u : 1u, boxes.size()) << "the warning";

    mouse->Release(at);
    EXPECT_EQ(c.page, f.m_nCurrentPage) << "after the release";
    // The clicked tab can look different after the release: in LED page mode 4 it is down after
    // the press but up afterwards, although page 6 stays shown.
    EXPECT_TRUE(Shows(picture, tabs[c.clicked].upRecord + (c.downAfterRelease ? 1 : 0))) << "after the release";
    for (int t = kEQ; t <= kLighting; ++t) {
      // The clicked tab was just checked against its own expectation, and its look may no longer
      // follow the selected tab.
      if (t == c.clicked) continue;
      EXPECT_TRUE(Shows(f.*tabs[t].image, tabs[t].upRecord + (t == c.selected ? 1 : 0))) << "tab " << t << " after the release";
    }
  }
}

TEST_F(TagDispatchTest, ShowPageTabsDrawsTheSelectedTab) {
  // The index is not the page number: 5 selects the virtual 7.1 tab, which opens page 4, while 205
  // and 206 belong to the tabs that open pages 7 and 6.
  struct Case {
    int index;
    ui::TImage* TAudioMainForm::*selected;
    int downRecord;
    bool leftShown;
  } const cases[] = {
      {1, &TAudioMainForm::PageEQImage, 174, true},
      {5, &TAudioMainForm::PageVirtual7p1Image, 180, true},
      {205, &TAudioMainForm::PageENCImage, 184, false},  // no left picture for the later tabs
      {206, &TAudioMainForm::PageLEDImage, 182, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The calls run on one window without a reset, so a row also shows that the left picture is
    // shown or hidden afresh: it is visible after 5 and must be gone after 205.
    form->ShowPageTabs(c.index);
    EXPECT_TRUE(Shows((*form).*c.selected, c.downRecord));
    EXPECT_EQ(c.leftShown, form->MainLeftImage->Visible());
  }
  form->ShowPageTabs(2);  // the 3D tab draws nothing selected, the left picture stays
  EXPECT_TRUE(Shows(form->PageEQImage, kPageEQUp));
}

}  // namespace
}  // namespace mainwindow_test
