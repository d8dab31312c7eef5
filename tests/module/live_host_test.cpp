// The built module in a live host: audio running on a thread of its own,
// the controller and the editor on the host's run loop. Meter blocks must
// reach the controller whichever route the host gives the module a run loop
// by, or through the host's own queue, and the values the processor changes
// itself must reach the host even where no block can.

#include "live_host.h"

#include "param_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

using namespace Steinberg;
using namespace std::chrono_literals;
using namespace Morlune2;

namespace
{

// The fast input meter for a peak of 0.5: log10(0.5) / 3 + 1.
const double kHalfPeakMeter = std::log10(0.5) / 3.0 + 1.0;
constexpr double kBlockSeconds = LiveHost::kBlockSamples / LiveHost::kSampleRate;

// The host served until the audio thread has played this much more audio,
// however fast the machine lets it play.
bool play(LiveHost& host, double seconds)
{
    const double until = host.audioProcessed() + seconds;
    return host.runUntil([&] { return host.audioProcessed() >= until; });
}

// The same until the controller has the meter blocks of that audio.
bool deliver(LiveHost& host, double seconds)
{
    const double until = host.audioProcessed() + seconds;
    return host.runUntil([&] { return host.audioDelivered() >= until; });
}

// Meters, read-outs and the mirror of a controller that receives blocks.
void expectLiveDisplays(LiveHost& host)
{
    EXPECT_NEAR(host.controllerValue(kInputLId), kHalfPeakMeter, 0.02);
    EXPECT_NEAR(host.controllerValue(kInputRId), kHalfPeakMeter, 0.02);
    EXPECT_GT(host.controllerValue(kOutputLId), 0.5);
    EXPECT_LT(host.controllerValue(kOutputLId), 1.0);
    EXPECT_GT(host.controllerValue(kMaxDelayTimeId), 0.0) << "no maximum delay read-out";
    // The processor's free delay time took over the synced one at start.
    bool delayTimeMirrored = false;
    for (const auto& [id, value] : host.performedEdits())
        delayTimeMirrored = delayTimeMirrored || id == static_cast<Vst::ParamID>(kDelayTimeId);
    EXPECT_TRUE(delayTimeMirrored) << "no mirror edit";
}

// Four taps and two skips: the processor draws the pattern, the controller
// and the host get it, the easy view shows four taps and two skips. Where
// meter blocks reach the controller, it waits for theirs.
void drawFourTapsTwoSkips(LiveHost& host, bool blocksReachController)
{
    host.hostChange(kNumberOfTapsId, 4.0 / 16.0);
    host.hostChange(kNumberOfSkipsId, 2.0 / 16.0);
    ASSERT_TRUE(blocksReachController ? deliver(host, 0.4) : play(host, 0.4));
}

void expectPatternKnownToHostAndController(LiveHost& host)
{
    const std::vector<float> state = host.processorState();
    ASSERT_EQ(state.size(), 95u);
    for (int32 id = kTapLevelEditFirstId; id <= kTapActiveEditLastId; ++id)
    {
        double known = -1.0;
        EXPECT_TRUE(host.hostKnows(id, known)) << "id " << id;
        EXPECT_EQ(static_cast<float>(known), state[id]) << "id " << id;
        EXPECT_EQ(static_cast<float>(host.controllerValue(id)), state[id]) << "id " << id;
    }
}

void expectFourTapsTwoSkipsShown(LiveHost& host)
{
    int taps = 0;
    int skips = 0;
    for (int32 k = 0; k < kNumTapPositions; ++k)
    {
        taps += host.controllerValue(kTapLevelEzFirstId + k) > 0.0 ? 1 : 0;
        skips += host.controllerValue(kSkipActiveEzFirstId + k) == 1.0 ? 1 : 0;
    }
    EXPECT_EQ(taps, 4);
    EXPECT_EQ(skips, 2);
}

TEST(LiveHost, ArdourLikeHostShowsTheLiveDisplaysInAnOpenEditor)
{
    LiveHost host({}); // a run loop only through the editor's plug frame, no queue
    ASSERT_EQ(host.error(), "");
    host.startAudio();
    ASSERT_TRUE(play(host, 0.2));
    ASSERT_TRUE(host.openEditor());
    ASSERT_TRUE(deliver(host, 0.5)) << "no meter blocks reach the controller";
    expectLiveDisplays(host);
    EXPECT_TRUE(host.runUntil([&] { return host.editorDrawn(); }))
        << "the editor's window is not on the screen";

    drawFourTapsTwoSkips(host, true);
    expectPatternKnownToHostAndController(host);
    expectFourTapsTwoSkipsShown(host);
    bool patternMirrored = false;
    for (const auto& [id, value] : host.performedEdits())
        patternMirrored = patternMirrored || id >= static_cast<Vst::ParamID>(kTapLevelEditFirstId);
    EXPECT_TRUE(patternMirrored);

    // Silence lets the meters fall, 30 dB per second of audio for the fast
    // ones: 0.25 for each half second of silence the controller has got. The
    // block in progress may still carry sound.
    const double before = host.controllerValue(kInputLId);
    host.setInputLevel(0.0f);
    const double silentFrom = host.audioProcessed() + kBlockSeconds;
    ASSERT_TRUE(host.runUntil([&] { return host.audioDelivered() >= silentFrom + 0.5; }));
    EXPECT_NEAR(before - host.controllerValue(kInputLId),
                0.5 * (host.audioDelivered() - silentFrom), 0.05);

    // A debug build of the UI library fades an edit button in and out for
    // about a second after the editor opens; the editor closes once that is
    // over, as that build also asserts on any timer it stops after its frame
    // closed.
    host.runFor(1200ms);
    host.closeEditor();
    host.runFor(100ms);
    EXPECT_EQ(host.messagesOnAudioThread(), 0);
}

// The "Paste" button, which switches the active set with each run: its
// clicks reach a host that keeps one value per parameter and block, as
// Ardour's does. Each click runs "Paste" once, its edit lies inside the
// button's gesture, and the host's value comes back to 0; so does a press
// that the host makes itself.
TEST(LiveHost, EachCommandPressRunsOnceAndComesBackToRest)
{
    constexpr int kPasteX = 630;
    constexpr int kPasteY = 15;
    LiveHost host({});
    ASSERT_EQ(host.error(), "");
    host.startAudio();
    ASSERT_TRUE(host.openEditor());
    ASSERT_TRUE(host.runUntil([&] { return host.editorDrawn(); }));
    const auto pastedTo = [&](float ab)
    {
        double known = -1.0;
        const std::vector<float> state = host.processorState();
        return state.size() == 95u && state[kABId] == ab && host.hostKnows(kPasteId, known) &&
               known == 0.0;
    };

    for (const float ab : {1.0f, 0.0f})
    {
        host.click(kPasteX, kPasteY);
        ASSERT_TRUE(host.runUntil([&] { return pastedTo(ab); })) << "click to set " << ab;
        ASSERT_TRUE(play(host, 0.3));
        EXPECT_TRUE(pastedTo(ab)) << "ran more than once";
        EXPECT_EQ(host.controllerValue(kPasteId), 0.0);
    }
    std::vector<std::pair<Vst::ParamID, double>> pasteEdits;
    for (const auto& edit : host.performedEdits())
        if (edit.first == static_cast<Vst::ParamID>(kPasteId))
            pasteEdits.push_back(edit);
    const std::vector<std::pair<Vst::ParamID, double>> twoPresses = {{kPasteId, 1.0},
                                                                     {kPasteId, 1.0}};
    EXPECT_EQ(pasteEdits, twoPresses);
    EXPECT_EQ(host.editsInGestures(), host.performedEdits()) << "an edit outside its gesture";

    host.hostChange(kPasteId, 1.0);
    EXPECT_TRUE(host.runUntil([&] { return pastedTo(1.0f); }));
    EXPECT_EQ(host.controllerValue(kPasteId), 0.0) << "the button still drawn pressed";

    host.runFor(1200ms); // the debug build's opening animation
    host.closeEditor();
}

// Users close an editor and open one again, in the same host or in one that
// loads the module anew; each time the editor must come on the screen.
TEST(LiveHost, AnEditorOpenedAgainIsDrawnAgain)
{
    for (int loaded = 0; loaded < 2; ++loaded)
    {
        LiveHost host({});
        ASSERT_EQ(host.error(), "");
        host.startAudio();
        for (int opening = 0; opening < 3; ++opening)
        {
            ASSERT_TRUE(host.openEditor());
            EXPECT_TRUE(host.runUntil([&] { return host.editorDrawn(); }))
                << "host " << loaded << ", opening " << opening
                << ": the editor's window is not on the screen";
            // The debug build's opening animation is over before it closes.
            host.runFor(1200ms);
            host.closeEditor();
        }
    }
}

TEST(LiveHost, WithTheEditorClosedTheHostStillLearnsWhatTheProcessorDrew)
{
    LiveHost host({});
    ASSERT_EQ(host.error(), "");
    host.startAudio();
    ASSERT_TRUE(play(host, 0.2));
    drawFourTapsTwoSkips(host, false);
    expectPatternKnownToHostAndController(host);
    EXPECT_EQ(host.messagesOnAudioThread(), 0);
}

// With the editor closed, blocks still come by a run loop in the factory's
// host context, or by the host's own queue without any run loop.
struct ClosedEditorRoute
{
    const char* name;
    bool factoryRunLoop;
    bool hostQueue;
};

void PrintTo(const ClosedEditorRoute& route, std::ostream* out)
{
    *out << route.name;
}

class ClosedEditorRouteTest : public testing::TestWithParam<ClosedEditorRoute>
{
};

TEST_P(ClosedEditorRouteTest, BringsTheBlocksToTheController)
{
    LiveHostOptions options;
    options.factoryRunLoop = GetParam().factoryRunLoop;
    options.hostQueue = GetParam().hostQueue;
    LiveHost host(options);
    ASSERT_EQ(host.error(), "");
    host.startAudio();
    ASSERT_TRUE(deliver(host, 0.5)) << "no meter blocks reach the controller";
    expectLiveDisplays(host);
    drawFourTapsTwoSkips(host, true);
    expectFourTapsTwoSkipsShown(host);
    EXPECT_EQ(host.messagesOnAudioThread(), 0);
}

INSTANTIATE_TEST_SUITE_P(LiveHost, ClosedEditorRouteTest,
                         testing::Values(ClosedEditorRoute{"FactoryRunLoop", true, false},
                                         ClosedEditorRoute{"HostQueue", false, true}),
                         [](const testing::TestParamInfo<ClosedEditorRoute>& info)
                         { return std::string(info.param.name); });

// Turns the host's run loop until the condition holds; false after a
// generous deadline.
bool runUntil(LiveHost& host, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        host.runFor(5ms);
    }
    return true;
}

// The UI library's animations share one timer at 60 Hz, registered while any
// animation runs; the editor frame's redraw timer runs at the same rate for
// as long as the frame is open.
constexpr auto kAnimationRate = 16ms;
// The delay before a tooltip shows.
constexpr auto kTooltipDelay = 1000ms;

int timersAtAnimationRate(LiveHost& host)
{
    int count = 0;
    for (const auto& timer : host.runLoop().registeredTimers())
        count += timer.interval == kAnimationRate ? 1 : 0;
    return count;
}

// A timer of the editor that the view's removal cuts short: an action on a
// point of the editor starts it, and the host takes the view down in one of
// its orders.
struct InterruptedTimer
{
    const char* name;
    bool click; // a click there, or the pointer moved there
    int x;
    int y;
    std::chrono::milliseconds interval; // of the timer the action starts
    ViewRemoval removal;
};

void PrintTo(const InterruptedTimer& timer, std::ostream* out)
{
    *out << timer.name;
}

class InterruptedTimerTest : public testing::TestWithParam<InterruptedTimer>
{
};

// Opens the editor, acts and returns the timer the action started once it
// runs: an animation's once it has ticked.
const Linux::ITimerHandler* openAndStartTimer(LiveHost& host, const InterruptedTimer& action)
{
    if (!host.openEditor())
        return nullptr;
    // A debug build of the UI library fades an edit button in and out for
    // about a second after the editor opens.
    if (!runUntil(host, [&] { return timersAtAnimationRate(host) == 1; }))
        return nullptr;
    const auto before = host.runLoop().registeredTimers();
    if (action.click)
        host.click(action.x, action.y);
    else
        host.pointTo(action.x, action.y);
    const Linux::ITimerHandler* started = nullptr;
    runUntil(host,
             [&]
             {
                 for (const auto& timer : host.runLoop().registeredTimers())
                 {
                     const bool earlier =
                         std::any_of(before.begin(), before.end(),
                                     [&](const auto& b) { return b.handler == timer.handler; });
                     if (!earlier && timer.interval == action.interval &&
                         (timer.interval != kAnimationRate || timer.firings > 0))
                         started = timer.handler;
                 }
                 return started != nullptr;
             });
    return started;
}

TEST_P(InterruptedTimerTest, LeavesNothingInTheHostsRunLoop)
{
    LiveHost host({}); // Ardour's way: a run loop only through the plug frame
    ASSERT_EQ(host.error(), "");
    host.startAudio();

    ASSERT_NE(openAndStartTimer(host, GetParam()), nullptr) << "the action started no timer";
    host.closeEditor(GetParam().removal);
    EXPECT_TRUE(host.runLoop().registeredTimers().empty());
    EXPECT_EQ(host.runLoop().numEventHandlers(), 0u);
    // The loop turns on past the timer's end: a freed object that it still
    // called would be a use after free.
    host.runFor(GetParam().interval == kAnimationRate ? 600ms : kTooltipDelay + 200ms);
}

// "Edit Taps" fades between the easy and the custom tap view in 250 ms; the
// about box fades its splash in over 500 ms; the A/B button has a tooltip.
INSTANTIATE_TEST_SUITE_P(
    LiveHost, InterruptedTimerTest,
    testing::Values(InterruptedTimer{"EditTapsFadeRemovedFirst", true, 340, 335, kAnimationRate,
                                     ViewRemoval::kRemovedFirst},
                    InterruptedTimer{"EditTapsFadeFrameFirst", true, 340, 335, kAnimationRate,
                                     ViewRemoval::kFrameFirst},
                    InterruptedTimer{"EditTapsFadeReleasedAttached", true, 340, 335, kAnimationRate,
                                     ViewRemoval::kReleasedAttached},
                    InterruptedTimer{"SplashRemovedFirst", true, 470, 335, kAnimationRate,
                                     ViewRemoval::kRemovedFirst},
                    InterruptedTimer{"TooltipRemovedFirst", false, 605, 15, kTooltipDelay,
                                     ViewRemoval::kRemovedFirst}),
    [](const testing::TestParamInfo<InterruptedTimer>& info)
    { return std::string(info.param.name); });

TEST(LiveHost, ActivationsLeaveNoTimerBehind)
{
    IPtr<TestRunLoop> runLoop;
    {
        LiveHostOptions options;
        options.factoryRunLoop = true;
        LiveHost host(options);
        ASSERT_EQ(host.error(), "");
        runLoop = &host.runLoop();
        for (int i = 0; i < 5; ++i)
        {
            host.component().setActive(false);
            host.component().setActive(true);
        }
        host.startAudio();
        ASSERT_TRUE(play(host, 0.1));
    }
    ASSERT_FALSE(runLoop->everyTimer().empty());
    for (const auto& timer : runLoop->everyTimer())
    {
        timer->addRef();
        EXPECT_EQ(timer->release(), 1u) << "a timer the module still holds";
    }
}

} // namespace
