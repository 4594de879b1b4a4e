// The virtual 7.1 speaker field: positions measured into the block the SDK
// library receives, the motions, the default layout and reset.
#include <algorithm>
#include <cmath>
#include <string>

#include "SoundPageFixture.h"
#include "tests/support/TestFiles.h"

namespace soundtest {
namespace {

using SpeakerFieldTest = SoundPageTest<>;

// Drives the sound page's speaker images and checks what reaches a virtual device. Each test moves
// the images, sets flags on the form or ticks its timer, then reads back the image positions, the
// radii and angles in m_SpeakerPos, or the values the device holds. Image positions and radii are
// in pixels, while the device gets a distance scaled so that the circle's 110 pixels become 1.7.
// Angles are radians counted counterclockwise from the right, so screen y, which grows downward,
// is flipped. A step that reads the device needs a send first, through a reset, SendSpeakerField
// or a timer tick.
float Distance(int speaker) { return testsupport::VirtualDeviceControl::Get().FeatureFloat(("Distance" + std::to_string(speaker)).c_str()); }
float Angle(int speaker) { return testsupport::VirtualDeviceControl::Get().FeatureFloat(("Angle" + std::to_string(speaker)).c_str()); }

// The default radii are 88 pixels, and 55 for SUB: 88 * 1.7 / 110 = 1.36 and 55 * 1.7 / 110 =
// 0.85.
TEST_F(SpeakerFieldTest, DefaultLayoutIsSentAsMeasured) {
  form_->m_b7ch1Enable = 1;
  ASSERT_EQ(0, form_->ResetVirtual7ch1());
  // kCx and kCy are the Left and Top of an image that sits on the centre, so C stands 88 pixels
  // straight above it, at a quarter turn.
  EXPECT_EQ(kCx, form_->VirtualCImage->Left());
  EXPECT_EQ(kCy - 88, form_->VirtualCImage->Top());
  EXPECT_EQ(1, vdev().Feature("Virtual7ch1On"));
  EXPECT_EQ(1, vdev().Feature("Virtual7ch1BlockEnable"));
  EXPECT_NEAR(1.5708f, Angle(SPEAKER_C), 1e-4);
  EXPECT_NEAR(1.36f, Distance(SPEAKER_C), 1e-4);
  EXPECT_NEAR(0.85f, Distance(SPEAKER_SUB), 1e-4);
  EXPECT_NEAR(0.0f, Angle(SPEAKER_RS), 1e-4);
  EXPECT_NEAR(3.14159f, Angle(SPEAKER_LS), 1e-4);
  // Diagonal speakers get a wider tolerance because their images stand on whole pixels, which
  // shifts the measured angle slightly.
  EXPECT_NEAR(2.3562f, Angle(SPEAKER_L), 2e-2);
  EXPECT_NEAR(5.4978f, Angle(SPEAKER_RB), 2e-2);
  EXPECT_NEAR(88.0, form_->m_SpeakerPos[SPEAKER_C].dRadius, 1e-9) << "the reset measures into m_SpeakerPos";
}

// Moves only the R image round the centre, through the axes and the lower quadrants. For "lower
// left", (-30, 40) has radius 50 and lies below the centre, so its angle is pi plus atan(40/30) =
// 0.9273. The last case measures a radius of 500, yet the distance sent is capped at 1.7 while the
// angle keeps its direction.
TEST_F(SpeakerFieldTest, PositionsToTheBlock) {
  struct {
    int dx, dy;  // from the centre, screen coordinates
    float distance, angle;
    const char* what;
  } const cases[] = {
      {55, 0, 0.85f, 0.0f, "right"},
      {0, -55, 0.85f, 1.5707963f, "above"},
      {-55, 0, 0.85f, 3.1415927f, "left"},
      {0, 55, 0.85f, 4.712389f, "below"},
      {-30, 40, 50 * 1.7f / 110, 3.1415927f + 0.9272952f, "lower left"},
      {30, 40, 50 * 1.7f / 110, 6.2831853f - 0.9272952f, "lower right"},
      {300, -400, 1.7f, 0.9272952f, "far beyond the circle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form_->VirtualRImage->SetLeft(kCx + c.dx);
    form_->VirtualRImage->SetTop(kCy + c.dy);
    ASSERT_EQ(0, form_->SendSpeakerField());
    EXPECT_NEAR(c.distance, Distance(SPEAKER_R), 1e-4);
    EXPECT_NEAR(c.angle, Angle(SPEAKER_R), 1e-4);
  }
}

// A point on the centre has no direction, so the block must go on carrying the values of the
// previous send instead of a made-up angle.
TEST_F(SpeakerFieldTest, ASpeakerOnTheCentreKeepsItsLastMeasure) {
  // The first send gives L a known measure to hold on to: 55 pixels to the left is 0.85 at pi.
  form_->VirtualLImage->SetLeft(kCx - 55);
  form_->VirtualLImage->SetTop(kCy);
  ASSERT_EQ(0, form_->SendSpeakerField());
  form_->VirtualLImage->SetLeft(kCx);
  form_->VirtualLImage->SetTop(kCy);
  // Measuring into a local array shows that the raw radius really is 0, so the 0.85 read after the
  // next send can only come from the earlier one.
  SpeakerPosition measured[SPEAKER_COUNT] = {};
  ASSERT_EQ(0, form_->ComputeSpeakerGeometry(measured, nullptr));
  EXPECT_EQ(0.0, measured[SPEAKER_L].dRadius);
  ASSERT_EQ(0, form_->SendSpeakerField());
  EXPECT_NEAR(0.85f, Distance(SPEAKER_L), 1e-4);
  EXPECT_NEAR(3.1415927f, Angle(SPEAKER_L), 1e-4);
}

TEST_F(SpeakerFieldTest, NothingIsSentWithoutDeviceOrCircle) {
  struct {
    int active, radius;
    const char* what;
  } const cases[] = {{0, 110, "device inactive"}, {1, 0, "skin radius 0"}, {1, -20, "negative radius"}};
  // Each case breaks one condition and leaves the other valid. Both the reset and the direct send
  // must leave the block counter where it was.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form_->m_bDeviceActive = c.active;
    form_->m_nVirtualRadius = c.radius;
    const int32_t blocks = vdev().Feature("Virtual7ch1Blocks");
    form_->ResetVirtual7ch1();
    form_->SendSpeakerField();
    EXPECT_EQ(blocks, vdev().Feature("Virtual7ch1Blocks"));
  }
}

// Default places are offsets from the centre that depend on the circle, so without a usable radius
// the reset has to leave the images alone.
TEST_F(SpeakerFieldTest, ARadiusOfZeroDoesNotPileTheSpeakersOnTheCentre) {
  form_->m_nVirtualRadius = 0;
  // Every speaker gets a different Left, so images moved to one common point could not pass the
  // check.
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    form_->SpeakerImage(k)->SetLeft(100 + 10 * k);
    form_->SpeakerImage(k)->SetTop(50);
  }
  form_->ResetVirtual7ch1();
  for (int k = 0; k < SPEAKER_COUNT; ++k) EXPECT_EQ(100 + 10 * k, form_->SpeakerImage(k)->Left()) << k;
}

TEST_F(SpeakerFieldTest, MotionsOnTheTimer) {
  form_->ResetVirtual7ch1();
  // RS starts at angle 0, where one degree is almost purely vertical: 88 * sin(1 degree) is about
  // 1.5 pixels up, while Left changes by about 0.01. That is why Top shows the first step.
  const int leftBefore = form_->VirtualRSImage->Left(), topBefore = form_->VirtualRSImage->Top();
  form_->m_bClockwise = 1;
  // The first tick shows the angle before the step, the second one degree on:
  // the speaker to the right of the centre moves up on the screen.
  const int32_t blocks = vdev().Feature("Virtual7ch1Blocks");
  form_->TimerTimer(form_->Timer);
  form_->TimerTimer(form_->Timer);
  EXPECT_LT(form_->VirtualRSImage->Top(), topBefore);
  EXPECT_EQ(blocks + 2, vdev().Feature("Virtual7ch1Blocks")) << "every tick sends the field";
  // Counting starts at 2 because two ticks have already run, giving 360 in all. The picture lags
  // one step behind the angle, so it ends about a degree short of the full turn, within a pixel of
  // the start.
  for (int tick = 2; tick < 360; ++tick) form_->TimerTimer(form_->Timer);
  EXPECT_NEAR(leftBefore, form_->VirtualRSImage->Left(), 1);
  EXPECT_NEAR(topBefore, form_->VirtualRSImage->Top(), 1);
  // 2000 further ticks are more than five turns, so an angle that was only ever added to would
  // leave the range from 0 to 2 pi.
  for (int tick = 0; tick < 2000; ++tick) form_->TimerTimer(form_->Timer);
  for (const SpeakerPosition& pos : form_->m_SpeakerPos) {
    EXPECT_GE(pos.fAngle, 0.0f) << "angles stay within one turn";
    EXPECT_LT(pos.fAngle, 6.2831854f);
  }

  form_->m_bClockwise = 0;
  form_->m_bCounterclockwise = 1;
  form_->m_bDeviceActive = 0;
  const int top = form_->VirtualRSImage->Top(), left = form_->VirtualRSImage->Left();
  // Two ticks are needed, as the first would show the old angle even if the motion were running.
  form_->TimerTimer(form_->Timer);
  form_->TimerTimer(form_->Timer);
  EXPECT_EQ(top, form_->VirtualRSImage->Top()) << "an inactive device: nothing moves";
  EXPECT_EQ(left, form_->VirtualRSImage->Left());
}

// All radii change together by one pixel a tick and stop together, so the differences between
// speakers survive both motions.
TEST_F(SpeakerFieldTest, NarrowAndEnlargeStopAtTheirLimits) {
  form_->ResetVirtual7ch1();  // SUB at 55, the others at 88
  form_->m_bNarrow = 1;
  // SUB goes from 55 to 9 in 46 ticks, and C goes from 88 to 42 in the same ticks. The remaining
  // ticks must change nothing.
  for (int tick = 0; tick < 200; ++tick) form_->TimerTimer(form_->Timer);
  EXPECT_NEAR(9.0, form_->m_SpeakerPos[SPEAKER_SUB].dRadius, 1e-9) << "stops once one radius is below 10";
  EXPECT_NEAR(42.0, form_->m_SpeakerPos[SPEAKER_C].dRadius, 1e-9);
  form_->m_bNarrow = 0;
  form_->m_bEnlarge = 1;
  // Growth ends after 68 ticks, when a diagonal speaker reaches 111. C is then at 42 + 68 = 110
  // and SUB at 9 + 68 = 77.
  for (int tick = 0; tick < 300; ++tick) form_->TimerTimer(form_->Timer);
  // The diagonal speakers, placed on whole pixels, measure a little over 88:
  // one of them reaches 111 first.
  double largest = 0;
  for (const SpeakerPosition& pos : form_->m_SpeakerPos) largest = std::max(largest, pos.dRadius);
  EXPECT_GE(largest, 111.0) << "stops when one radius reaches 111";
  EXPECT_LT(largest, 112.0);
  EXPECT_NEAR(110.0, form_->m_SpeakerPos[SPEAKER_C].dRadius, 1e-9);
  EXPECT_NEAR(77.0, form_->m_SpeakerPos[SPEAKER_SUB].dRadius, 1e-9);
}

// Each speaker's entry is judged by itself: a bad or absent one falls back to the computed place
// without affecting its neighbours.
TEST_F(SpeakerFieldTest, DefaultsFileGivesEachSpeakerItsPlaceOrTheComputedOne) {
  testsupport::TempFolder appData(L"speakers");
  const std::wstring userFolder = L"Calder";
  // The defaults file is looked up below APPDATA in the user folder, so both are pointed at the
  // temporary folder before the first reset.
  SetEnvironmentVariableW(L"APPDATA", appData.Folder().c_str());
  std::wcscpy(form_->m_tcUserFolder, userFolder.c_str());
  form_->m_nDefaultIni = 1;

  // No file at all: every speaker at its computed place.
  form_->ResetVirtual7ch1();
  // The places are copied as numbers because the second reset moves these same images.
  const int computedLeft[SPEAKER_COUNT] = {
      form_->VirtualLImage->Left(),  form_->VirtualRImage->Left(),  form_->VirtualCImage->Left(),
      form_->VirtualSUBImage->Left(), form_->VirtualLSImage->Left(), form_->VirtualRSImage->Left(),
      form_->VirtualLBImage->Left(), form_->VirtualRBImage->Left()};
  EXPECT_EQ(kCx, computedLeft[SPEAKER_C]);

  ASSERT_TRUE(testsupport::WriteFile(appData / (userFolder + L"\\DefaultProfile.ini"),
                                     "[Virtual7ch1]\r\n"
                                     "L=100,200\r\n"      // taken
                                     "R=120\r\n"          // a field missing
                                     "C=abc,5\r\n"        // not a number
                                     "SUB=-5,10\r\n"      // negative
                                     "LS=99999999999,1\r\n"  // huge
                                     "RS= 300 , 310 \r\n"    // blanks around: taken
                                     "LB=4000,100\r\n"       // beyond the window
                                     "\r\n"));
  form_->ResetVirtual7ch1();
  EXPECT_EQ(100, form_->VirtualLImage->Left());
  EXPECT_EQ(200, form_->VirtualLImage->Top());
  EXPECT_EQ(300, form_->VirtualRSImage->Left());
  EXPECT_EQ(310, form_->VirtualRSImage->Top());
  // RB has no line in the file at all, and the other five have an unusable one.
  for (int k : {SPEAKER_R, SPEAKER_C, SPEAKER_SUB, SPEAKER_LS, SPEAKER_LB, SPEAKER_RB})
    EXPECT_EQ(computedLeft[k], form_->SpeakerImage(k)->Left()) << "speaker " << k;
  SetEnvironmentVariableW(L"APPDATA", nullptr);
}

// A click is ignored when GPIO is enabled but off, or when the bee box is checked. GPIO being off
// does not matter while it is disabled, as the first case shows.
TEST_F(SpeakerFieldTest, ResetClicksAreGated) {
  struct {
    int gpioEnable, gpioOnOff;
    bool beeChecked, resets;
  } const cases[] = {
      {0, 0, false, true}, {1, 1, false, true}, {1, 0, false, false}, {0, 1, true, false},
  };
  for (const auto& c : cases) {
    form_->m_bGPIOEnable = c.gpioEnable;
    form_->m_nGPIOOnOff = c.gpioOnOff;
    form_->m_bBeeRunning = c.beeChecked ? 1 : 0;  // the box alone changes, the test is not started
    form_->BeeCheckBox->SetChecked(c.beeChecked);
    // Moving C away from its default place first makes a reset visible: Left returns to kCx if the
    // click was accepted and stays at 10 if not.
    form_->VirtualCImage->SetLeft(10);
    form_->VirtualResetLabelClick(form_->VirtualResetLabel);
    EXPECT_EQ(c.resets ? kCx : 10, form_->VirtualCImage->Left())
        << c.gpioEnable << c.gpioOnOff << c.beeChecked;
    // The flag is cleared before the box here too, so that the box again changes to a state the
    // flag already has.
    form_->m_bBeeRunning = 0;
    form_->BeeCheckBox->SetChecked(false);
  }
}

}  // namespace
}  // namespace soundtest
