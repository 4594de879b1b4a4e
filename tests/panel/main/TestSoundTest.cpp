// The test sound: the bee and the speakers circling together, the sound
// opened, looped and closed through the media player, and what happens when
// the sound cannot be played.
#include <cmath>
#include <string>
#include <vector>

#include "SoundPageFixture.h"
#include "config/ProfileIni.h"
#include "tests/support/TestFiles.h"
#include "ui/MediaPlayer.h"
#include "ui/MessageBox.h"

namespace soundtest {
namespace {

// Watches the player's calls and fails them on demand.
class FakeMediaDriver : public ui::MediaDriver {
 public:
  unsigned Open(const std::wstring& alias, const std::wstring& file) override {
    // The full path stays in the record so that a test can check which file was asked for. The
    // call is recorded before the result is returned, so a failing open shows up too.
    calls.push_back(L"open " + file);
    return failOpen;
  }
  unsigned Play(const std::wstring&) override {
    calls.push_back(L"play");
    return failPlay;
  }
  unsigned Close(const std::wstring&) override {
    calls.push_back(L"close");
    return 0;
  }
  unsigned Position(const std::wstring&, unsigned& value) override {
    // Position and length are plain fields, so a test reaches the end of the sound by setting
    // position to length instead of waiting for playback.
    value = position;
    return 0;
  }
  unsigned Length(const std::wstring&, unsigned& value) override {
    value = length;
    return 0;
  }
  std::vector<std::wstring> calls;
  unsigned failOpen = 0, failPlay = 0;
  unsigned position = 0, length = 2000;
};

// Fixture that puts the fake driver and a message box hook behind the form, then notes where the
// speakers stand after a reset, so that a test can tell whether they came back.
class TestSoundTest : public SoundPageTest<> {
 protected:
  void SetUp() override {
    SoundPageTest::SetUp();
    // A skip or a fatal failure in the base SetUp just returns from that function, so it has to be
    // asked for here before form_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ui::SetMediaDriverForTesting(&driver_);
    // The hook answers IDOK itself, so no box waits for a click, and it keeps the text for the
    // test. It captures this, so TearDown has to remove it before the fixture is gone.
    ui::SetMessageBoxHook([this](const ui::MessageBoxCall& call) {
      boxes_.push_back(call.text);
      return IDOK;
    });
    form_->ResetVirtual7ch1();
    for (int k = 0; k < SPEAKER_COUNT; ++k) before_[k] = {form_->SpeakerImage(k)->Left(), form_->SpeakerImage(k)->Top()};
  }
  void TearDown() override {
    form_.reset();  // closes the player while the fake still answers
    // The driver is a member of the fixture, so the registered pointer must be cleared before the
    // fixture is destroyed, but not before the form is done with it.
    ui::SetMediaDriverForTesting(nullptr);
    ui::SetMessageBoxHook(nullptr);
    SoundPageTest::TearDown();
  }
  // The tolerance is in pixels: 0 after a start that failed, 1 after a run that really moved the
  // speakers.
  void ExpectSpeakersWhereTheyWere(int tolerance) {
    for (int k = 0; k < SPEAKER_COUNT; ++k) {
      EXPECT_NEAR(before_[k].x, form_->SpeakerImage(k)->Left(), tolerance) << "speaker " << k;
      EXPECT_NEAR(before_[k].y, form_->SpeakerImage(k)->Top(), tolerance) << "speaker " << k;
    }
  }
  FakeMediaDriver driver_;
  std::vector<std::wstring> boxes_;
  POINT before_[SPEAKER_COUNT] = {};
};

TEST_F(TestSoundTest, TheBeeCarriesTheSpeakersAndTheSoundLoops) {
  form_->BeeCheckBox->SetChecked(true);
  // Both calls are expected by the time SetChecked returns. The assert also keeps the indexing
  // below in range.
  ASSERT_EQ(2u, driver_.calls.size());
  EXPECT_EQ(L"open " + testsupport::ProgramFolder() + L"bee.wav", driver_.calls[0]);
  EXPECT_EQ(L"play", driver_.calls[1]);
  EXPECT_TRUE(form_->BeeImage->Visible());
  // The bee flies a circle with a radius of 88 pixels and starts at angle 0, straight to the right
  // of the centre.
  EXPECT_EQ(kCx + 88, form_->BeeImage->Left());
  EXPECT_EQ(kCy, form_->BeeImage->Top());
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    EXPECT_EQ(kCx + 88, form_->SpeakerImage(k)->Left()) << k;
    EXPECT_EQ(kCy, form_->SpeakerImage(k)->Top()) << k;
    const POINT own = form_->UserSpeakerPlace(k);
    EXPECT_EQ(before_[k].x, own.x) << "the user's own layout is kept for the profile";
    EXPECT_EQ(before_[k].y, own.y);
  }
  EXPECT_TRUE(form_->BeeTimer->Enabled());
  EXPECT_TRUE(form_->BeePlayTimer->Enabled());

  // Each tick moves bee and speakers together and sends the field.
  const int32_t blocks = vdev().Feature("Virtual7ch1Blocks");
  // Calling the handler directly makes the number of steps exact, whatever the clock does. At one
  // degree a tick, 45 ticks put the bee about 88 * 0.707 = 62 pixels right of the centre and as
  // far below it.
  for (int tick = 0; tick < 45; ++tick) form_->BeeTimerTimer(form_->BeeTimer);
  EXPECT_EQ(blocks + 45, vdev().Feature("Virtual7ch1Blocks"));
  EXPECT_GT(form_->BeeImage->Top(), kCy) << "clockwise on the screen: below the centre after 45 degrees";
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    EXPECT_NEAR(form_->BeeImage->Left(), form_->SpeakerImage(k)->Left(), 1) << k;
    EXPECT_NEAR(form_->BeeImage->Top(), form_->SpeakerImage(k)->Top(), 1) << k;
  }
  // A radius of 88 pixels, with 110 pixels standing for 1.7, gives a distance of 1.36. It is the
  // same for all speakers because they share the bee's place.
  for (int k = 0; k < SPEAKER_COUNT; ++k) EXPECT_NEAR(1.7f * 88 / 110, vdev().FeatureFloat(("Distance" + std::to_string(k)).c_str()), 2e-2);

  // With the device away the bee still flies, nothing is sent.
  form_->m_bDeviceActive = 0;
  // Near 45 degrees one more degree lowers the bee by about one pixel (62.2 to 63.3 below the
  // centre), which is enough for the comparison after the tick.
  const int beeTop = form_->BeeImage->Top();
  form_->BeeTimerTimer(form_->BeeTimer);
  EXPECT_NE(beeTop, form_->BeeImage->Top());
  EXPECT_EQ(blocks + 45, vdev().Feature("Virtual7ch1Blocks"));

  // The sound plays again once it reached its end.
  form_->BeePlayTimerTimer(form_->BeePlayTimer);
  // At position 0 of 2000 the sound is still running, so this tick must not start it again.
  EXPECT_EQ(2u, driver_.calls.size());
  driver_.position = driver_.length;
  form_->BeePlayTimerTimer(form_->BeePlayTimer);
  // The repeat is a bare play: the file stays open, so neither a close nor a second open may
  // appear.
  ASSERT_EQ(3u, driver_.calls.size());
  EXPECT_EQ(L"play", driver_.calls[2]);

  // Stopping: sound closed, speakers back where they were, one degree on.
  const SpeakerPosition saved = form_->m_SpeakerPosSaved[SPEAKER_RS];
  form_->BeeCheckBox->SetChecked(false);
  EXPECT_EQ(L"close", driver_.calls.back());
  ExpectSpeakersWhereTheyWere(1);
  // One degree is taken off the saved angle in radians, and a full turn is added if that would
  // fall below 0. A saved angle of 0 becomes 6.2657, not -0.01745.
  EXPECT_NEAR(saved.fAngle - 0.0174532925f + (saved.fAngle < 0.0174532925f ? 6.2831853f : 0.0f),
              form_->m_SpeakerPos[SPEAKER_RS].fAngle, 1e-5);
  EXPECT_FALSE(form_->BeeImage->Visible());
  EXPECT_FALSE(form_->BeeTimer->Enabled());
  EXPECT_FALSE(form_->BeePlayTimer->Enabled());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TestSoundTest, TheBeeTimerMovesTheBeeThroughTheMessageLoop) {
  form_->BeeCheckBox->SetChecked(true);
  ASSERT_TRUE(form_->BeeTimer->Enabled());
  // The count is taken after the start, so blocks sent by the start itself don't satisfy the wait
  // for three more.
  const int32_t blocks = vdev().Feature("Virtual7ch1Blocks");
  const POINT bee = {form_->BeeImage->Left(), form_->BeeImage->Top()};
  // The timer's own ticks, taken by the loop: the field goes out on each.
  EXPECT_TRUE(PumpUntil([&] { return vdev().Feature("Virtual7ch1Blocks") >= blocks + 3; }, 10000));
  // Either coordinate will do: close to angle 0 a few degrees change the top by some pixels, but
  // the left by less than one.
  EXPECT_TRUE(bee.x != form_->BeeImage->Left() || bee.y != form_->BeeImage->Top());
  form_->BeeCheckBox->SetChecked(false);
}

TEST_F(TestSoundTest, ASoundThatDoesNotPlayLeavesThePageAsItWas) {
  struct {
    // These are the codes the fake returns; 0 means success, so each row fails at exactly one
    // step.
    unsigned failOpen, failPlay;
    std::vector<std::wstring> calls;
    const char* what;
  } const cases[] = {
      {275, 0, {L"open", L"close"}, "bee.wav missing"},  // MCIERR_FILE_NOT_FOUND
      {0, 265, {L"open", L"play", L"close"}, "opened but not playable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both rows use the same form and driver, so the records must be emptied for the counts to
    // belong to one case.
    driver_.calls.clear();
    boxes_.clear();
    driver_.failOpen = c.failOpen;
    driver_.failPlay = c.failPlay;
    form_->BeeCheckBox->SetChecked(true);
    ASSERT_EQ(1u, boxes_.size()) << "the user is told";
    EXPECT_NE(std::wstring::npos, boxes_[0].find(L"bee.wav"));
    EXPECT_FALSE(form_->BeeCheckBox->Checked());
    EXPECT_EQ(0, form_->m_bBeeRunning);
    EXPECT_FALSE(form_->BeeImage->Visible());
    EXPECT_FALSE(form_->BeeTimer->Enabled());
    EXPECT_FALSE(form_->BeePlayTimer->Enabled());
    // No movement is tolerated here, unlike after a normal stop, which leaves the speakers one
    // degree on.
    ExpectSpeakersWhereTheyWere(0);
    // What the player was asked (the failed open needs no close).
    std::vector<std::wstring> kinds;
    // Cuts each record down to its verb: "open" loses its path, while "play" has no space, so find
    // gives npos and the whole word is kept.
    for (const std::wstring& call : driver_.calls) kinds.push_back(call.substr(0, call.find(L' ')));
    // When play fails the file is already open, so the second row does expect a close at the end.
    if (c.failOpen != 0) EXPECT_EQ(std::vector<std::wstring>{L"open"}, kinds);
    else EXPECT_EQ(c.calls, kinds);
  }
}

TEST_F(TestSoundTest, AProfileSavedDuringTheTestHoldsTheUsersLayout) {
  testsupport::TempFolder folder(L"beeprofile");
  form_->BeeCheckBox->SetChecked(true);
  // Thirty steps take the images well away from the user's places, and the box stays checked, so
  // the save happens in the middle of the run.
  for (int tick = 0; tick < 30; ++tick) form_->BeeTimerTimer(form_->BeeTimer);
  ASSERT_EQ(0, form_->SaveToINI(folder / L"profile.ini"));
  // The keys stand in the order of the speaker indices, because keys[k] is compared with
  // before_[k].
  const wchar_t* const keys[SPEAKER_COUNT] = {L"L", L"R", L"C", L"SUB", L"LS", L"RS", L"LB", L"RB"};
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    wchar_t value[64] = {};
    ReadIniString(folder / L"profile.ini", L"Virtual7ch1", keys[k], value, 64);
    EXPECT_EQ(std::to_wstring(before_[k].x) + L"," + std::to_wstring(before_[k].y), value) << k;
  }
}

// This test does without the fixture and its fake driver, so it exercises the real system player.
TEST(MediaPlayerTest, TheSystemsPlayerOpensTheShippedSoundOnly) {
  const std::wstring program = testsupport::ProgramFolder();
  testsupport::TempFolder folder(L"mediaplayer");
  // A file that exists but holds no sound is a different failure from a missing one, so both are
  // tried below.
  ASSERT_TRUE(testsupport::WriteFile(folder / L"notasound.wav", "this is not a RIFF file\r\n"));
  ui::TMediaPlayer player(nullptr);
  player.SetFileName(program + L"bee.wav");
  ASSERT_EQ(0u, player.Open()) << testsupport::Narrow(ui::MediaErrorText(player.Error()));
  EXPECT_NEAR(2000u, player.Length(), 50u) << "two seconds";
  EXPECT_EQ(0u, player.Close());
  EXPECT_FALSE(player.IsOpen());
  for (const std::wstring& file : {folder / L"missing.wav", folder / L"notasound.wav"}) {
    // The same player object is used again after a close and after a failed open; neither may
    // leave it open.
    player.SetFileName(file);
    EXPECT_NE(0u, player.Open()) << testsupport::Narrow(file);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_NE(0u, player.Play()) << "nothing to play";
  }
}

}  // namespace
}  // namespace soundtest
