#include "test_host.h"

#include "param_ids.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

constexpr int32 kBlock = 512;

// Frames of the last block, over both outputs, that are no number or absurdly
// loud.
int32 insaneSamples(TestHost& host, int32 numSamples)
{
    int32 count = 0;
    for (int32 channel = 0; channel < 2; ++channel)
        for (int32 i = 0; i < numSamples; ++i)
            if (!(std::fabs(host.output(channel)[i]) < 100.0f))
                ++count;
    return count;
}

struct DamagedValue
{
    ParamID id;
    double value;
};

// Values no host should send: each reaches the set, and then every parameter
// is applied again by an A/B switch, an undo and a paste.
TEST(EffProcessorHostInput, DamagedQueueValuesNeverReachTheSound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const DamagedValue cases[] = {
        {kDryWetId, nan},  {kOutputGainId, nan},         {kOutputGainId, 1e6}, {kOutputGainId, inf},
        {kDryWetId, -3.0}, {kDelayTimeId, nan},          {kTapRangeId, nan},   {kABId, nan},
        {kBypassId, nan},  {kTapLevelEditFirstId, 40.0},
    };
    for (const DamagedValue& damaged : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << damaged.id << " value " << damaged.value);
        TestHost host;
        host.processBlock(kBlock, {{damaged.id, damaged.value}});
        host.processBlock(kBlock, {{kABId, 1.0}});
        host.processBlock(kBlock, {{kABId, 0.0}});
        host.processBlock(kBlock, {{kUndoId, 1.0}});
        host.processBlock(kBlock, {{kPasteId, 1.0}});
        int32 insane = 0;
        for (int32 block = 0; block < 40; ++block)
        {
            host.processBlock(kBlock);
            insane += insaneSamples(host, kBlock);
        }
        EXPECT_EQ(insane, 0);
        // The unused id 3 holds -1 in each set; everything else is normalized.
        for (const float value : host.saveState())
            EXPECT_TRUE(value == -1.0f || (value >= 0.0f && value <= 1.0f)) << value;
    }
}

// A subnormal input counts as 0 inside process, so nothing subnormal comes
// out; the host's own floating-point mode is what it was afterwards.
TEST(EffProcessorHostInput, SubnormalInputNeverReachesTheOutput)
{
    TestHost host;
#if defined(__SSE__)
    // The control bits; the exception flags below them are sticky status.
    const auto mode = [] { return _mm_getcsr() & ~0x3Fu; };
    const unsigned int hostMode = mode();
#endif
    const float subnormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    ASSERT_EQ(std::fpclassify(subnormal), FP_SUBNORMAL);
    for (int32 block = 0; block < 20; ++block)
    {
        host.processBlock(kBlock, {}, subnormal);
        for (int32 channel = 0; channel < 2; ++channel)
            for (int32 i = 0; i < kBlock; ++i)
                ASSERT_EQ(host.output(channel)[i], 0.0f) << "block " << block;
    }
#if defined(__SSE__)
    EXPECT_EQ(mode(), hostMode);
#endif
}

TEST(EffProcessorHostInput, ANegativeSampleCountIsAnEmptyBlock)
{
    TestHost host;
    ASSERT_TRUE(host.nextMeterBlock());
    host.processBlock(-100000);
    // The meters go on at their interval, and no time runs backwards.
    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    EXPECT_GT(block->elapsedSeconds, 0.0f);
}

TEST(EffProcessorHostInput, MissingChannelBuffersAreNotTouched)
{
    TestHost host;
    ProcessData& data = host.processData();
    float* const secondInput = data.inputs[0].channelBuffers32[1];
    float* const secondOutput = data.outputs[0].channelBuffers32[1];
    data.inputs[0].channelBuffers32[1] = nullptr;
    data.outputs[0].channelBuffers32[1] = nullptr;
    for (int32 block = 0; block < 20; ++block)
    {
        std::fill_n(data.inputs[0].channelBuffers32[0], kBlock, 0.25f);
        data.numSamples = kBlock;
        data.inputParameterChanges = nullptr;
        host.processor().process(data);
    }
    // The first channel still sounds: dry signal plus its echoes.
    EXPECT_NE(host.output(0)[kBlock - 1], 0.0f);
    data.inputs[0].channelBuffers32[1] = secondInput;
    data.outputs[0].channelBuffers32[1] = secondOutput;
    host.processBlock(kBlock);
    EXPECT_EQ(insaneSamples(host, kBlock), 0);
}

// The processor takes no message; a text longer than a message carries, or
// one with a surrogate without its partner, is read no further than its
// buffer and throws nothing.
TEST(EffProcessorHostInput, TextMessagesOfAnyLengthAndContent)
{
    TestHost host;
    for (const std::u16string& text :
         {std::u16string(300, u'a'), std::u16string{u'a', char16_t{0xD800}, u'b'},
          std::u16string(255, u'c') + u"\xD83D\xDE00"})
    {
        IPtr<IMessage> message = owned(new HostMessage);
        message->setMessageID("TextMessage");
        message->getAttributes()->setString("Text", text.data());
        tresult result = kResultFalse;
        EXPECT_NO_THROW(result = host.processor().notify(message));
        EXPECT_EQ(result, kResultOk);
    }
    IPtr<IMessage> other = owned(new HostMessage);
    other->setMessageID("BinaryMessage");
    EXPECT_EQ(host.processor().notify(other), kResultFalse);
    EXPECT_EQ(host.processor().notify(nullptr), kInvalidArgument);
}

} // namespace
