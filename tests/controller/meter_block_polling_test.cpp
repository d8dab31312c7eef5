// The controller asks the processor for its meter blocks from a timer of
// the platform, which on Linux exists where the host gave the factory a run
// loop. A stand-in for that timer lets the test fire it.

#include "controller_host.h"

#include "meter_block_poll.h"

#include "base/source/timer.h"

namespace MyCompanyName
{
namespace test
{
namespace
{

class ManualTimer : public Timer
{
public:
    explicit ManualTimer(ITimerCallback* callback) : callback(callback) {}
    void stop() override { stopped = true; }
    void fire()
    {
        if (!stopped)
            callback->onTimer(this);
    }

    ITimerCallback* callback;
    bool stopped = false;
};

std::vector<IPtr<ManualTimer>> createdTimers;

Timer* createManualTimer(ITimerCallback* callback, uint32 /*intervalMilliseconds*/)
{
    auto* timer = new ManualTimer(callback);
    createdTimers.emplace_back(timer); // a reference of the test's own
    return timer;
}

class MeterBlockPollingTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        createdTimers.clear();
        InjectCreateTimerFunction(createManualTimer);
        ControllerTest::SetUp();
    }
    void TearDown() override
    {
        ControllerTest::TearDown();
        InjectCreateTimerFunction(nullptr);
        createdTimers.clear();
    }

    int numPolls()
    {
        int polls = 0;
        for (const auto& message : peer->messages)
            polls += message.id == kMeterBlockPollMessageId ? 1 : 0;
        return polls;
    }
};

TEST_F(MeterBlockPollingTest, EachTickOfThePlatformTimerPollsTheProcessor)
{
    ASSERT_EQ(createdTimers.size(), 1u);
    createdTimers[0]->fire();
    createdTimers[0]->fire();
    EXPECT_EQ(numPolls(), 2);

    controller->disconnect(peer);
    createdTimers[0]->fire();
    EXPECT_EQ(numPolls(), 2) << "a poll without a processor to ask";
    controller->connect(peer);
}

TEST_F(MeterBlockPollingTest, TerminateStopsAndReleasesTheTimer)
{
    ASSERT_EQ(createdTimers.size(), 1u);
    controller->terminate();
    EXPECT_TRUE(createdTimers[0]->stopped);
    createdTimers[0]->addRef();
    EXPECT_EQ(createdTimers[0]->release(), 1u) << "the controller still holds its timer";
}

} // namespace
} // namespace test
} // namespace MyCompanyName
