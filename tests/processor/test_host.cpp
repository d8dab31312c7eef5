/*
 * Provides the fake host that the processor tests drive. TestDataExchange imitates the host's
 * data-exchange queue with one block of storage, and TestPeer records what reaches the controller
 * side. TestHost sets up an EffProcessor, feeds it process calls and polls, and saves and loads
 * its state. The constructor chooses the route: with the exchange handler as host context the
 * processor uses the queue, and with HostApplication it falls back to messages. processBlock and
 * flush fill the input parameter queues, clear the output changes, call process and collect the
 * last point of each output queue. Teardown reverses the set-up.
 */
#include "test_host.h"

#include "meter_block_poll.h"

#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <cstring>

namespace Steinberg
{
namespace Vst
{

// Whatever numBlocks asks for, there is one zeroed block of blockSize bytes; opening clears locked
// and inFlight, and the queue id is always 1.
tresult PLUGIN_API TestDataExchange::openQueue(IAudioProcessor*, uint32 blockSize, uint32 numBlocks,
                                               uint32, DataExchangeUserContextID,
                                               DataExchangeQueueID* outID)
{
    open = true;
    openedBlockSize = blockSize;
    openedNumBlocks = numBlocks;
    storage.assign(blockSize, 0);
    locked = inFlight = false;
    *outID = 1;
    return kResultTrue;
}

tresult PLUGIN_API TestDataExchange::closeQueue(DataExchangeQueueID)
{
    // Sticky: once any close finds the block locked, the flag stays set.
    closedWithLockedBlock = closedWithLockedBlock || locked;
    open = false;
    return kResultTrue;
}

tresult PLUGIN_API TestDataExchange::lockBlock(DataExchangeQueueID, DataExchangeBlock* block)
{
    // Locking fails while the queue is closed, the block is already locked, or a sent block is
    // still held through holdDelivery.
    if (!open || locked || inFlight)
        return kResultFalse;
    locked = true;
    *block = {storage.data(), static_cast<uint32>(storage.size()), 0};
    return kResultTrue;
}

// Freeing always unlocks. Only a send copies a MeterBlock's worth of bytes into lastSent and
// counts it, and under holdDelivery the block stays in flight until deliver().
tresult PLUGIN_API TestDataExchange::freeBlock(DataExchangeQueueID, DataExchangeBlockID, TBool send)
{
    locked = false;
    if (send)
    {
        std::memcpy(&lastSent, storage.data(), sizeof(lastSent));
        ++numSent;
        inFlight = holdDelivery;
    }
    return kResultTrue;
}

tresult PLUGIN_API TestPeer::notify(IMessage* message)
{
    // Every message id is kept, including messages that carry no block.
    messageIds.emplace_back(message->getMessageID());
    const void* data = nullptr;
    uint32 size = 0;
    // A block is kept only from a "DataExchange" message whose "Data" binary is exactly one
    // MeterBlock long, copied byte for byte.
    if (messageIds.back() == "DataExchange" &&
        message->getAttributes()->getBinary("Data", data, size) == kResultTrue &&
        size == sizeof(MeterBlock))
    {
        blocks.emplace_back();
        std::memcpy(&blocks.back(), data, size);
    }
    return kResultTrue;
}

TestHost::TestHost(BlockRoute route, ProcessModes processMode)
    : effProcessor(owned(new EffProcessor)), dataExchange(owned(new TestDataExchange)),
      peer(owned(new TestPeer))
{
    // The host context chooses the route: the exchange handler makes the processor use the host
    // queue, and the host application makes it fall back to messages.
    if (route == BlockRoute::kHostQueue)
        effProcessor->initialize(dataExchange->unknownCast());
    else
        effProcessor->initialize(&hostApplication);
    effProcessor->connect(peer);
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    effProcessor->setBusArrangements(&stereo, 1, &stereo, 1);
    ProcessSetup setup{processMode, kSample32, kMaxBlockSamples, kSampleRate};
    effProcessor->setupProcessing(setup);
    effProcessor->setActive(true);
    effProcessor->setProcessing(true);
    data.prepare(*effProcessor, kMaxBlockSamples, kSample32);
    data.processContext = &context;
    data.outputParameterChanges = &outputChanges;
    // A valid tempo and a 4/4 time signature in every context, so values given in bars can be
    // worked out.
    setTempo(100.0);
}

TestHost::~TestHost()
{
    effProcessor->setProcessing(false);
    effProcessor->setActive(false);
    effProcessor->disconnect(peer);
    effProcessor->terminate();
}

void TestHost::setTempo(double bpm)
{
    context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    context.sampleRate = kSampleRate;
    context.tempo = bpm;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
}

void TestHost::fillChanges(const std::vector<ParamPoint>& points)
{
    changes.clearQueue();
    // Points get consecutive sample offsets across all ids, so two points of one id keep their
    // order: {a, a} get offsets 0 and 1.
    int32 offset = 0;
    for (const ParamPoint& point : points)
    {
        int32 index;
        // A repeated id gets the queue it already has, so its points pile up in one queue.
        if (IParamValueQueue* queue = changes.addParameterData(point.id, index))
            queue->addPoint(offset++, point.value, index);
    }
}

void TestHost::processBlock(int32 numSamples, const std::vector<ParamPoint>& points,
                            float inputLevel)
{
    fillChanges(points);
    for (int32 channel = 0; channel < data.inputs[0].numChannels; ++channel)
        std::fill_n(data.inputs[0].channelBuffers32[channel], numSamples, inputLevel);
    data.numSamples = numSamples;
    data.inputParameterChanges = &changes;
    // Cleared before each call, so reported() shows only this call's output.
    outputChanges.clearQueue();
    effProcessor->process(data);
    readReported();
}

void TestHost::readReported()
{
    reportedPoints.clear();
    // Only the last point of each queue counts, so a value changed twice in one call reports its
    // final value.
    for (int32 index = 0; index < outputChanges.getParameterCount(); ++index)
    {
        IParamValueQueue* queue = outputChanges.getParameterData(index);
        int32 offset;
        ParamValue value;
        if (queue && queue->getPointCount() > 0 &&
            queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultTrue)
            reportedPoints.push_back({queue->getParameterId(), value});
    }
}

void TestHost::poll()
{
    // A message with the poll id, sent to the processor as the controller sends it.
    IPtr<IMessage> message = owned(new HostMessage);
    message->setMessageID(kMeterBlockPollMessageId);
    effProcessor->notify(message);
}

void TestHost::processInput(const std::vector<float>& input)
{
    // Unlike processBlock, this call neither clears nor reads the output changes, so reported()
    // keeps the previous call's points.
    fillChanges({});
    const auto numSamples = static_cast<int32>(input.size());
    for (int32 channel = 0; channel < data.inputs[0].numChannels; ++channel)
        std::copy(input.begin(), input.end(), data.inputs[0].channelBuffers32[channel]);
    data.numSamples = numSamples;
    data.inputParameterChanges = &changes;
    effProcessor->process(data);
}

std::optional<MeterBlock> TestHost::nextMeterBlock()
{
    const int32 sentBefore = dataExchange->numSent;
    // At most 100 silent calls; the first one that raises numSent returns lastSent.
    for (int32 block = 0; block < 100; ++block)
    {
        processBlock(512, {}, 0.0f);
        if (dataExchange->numSent > sentBefore)
            return dataExchange->lastSent;
    }
    return {};
}

void TestHost::flush(const std::vector<ParamPoint>& points)
{
    fillChanges(points);
    // A default ProcessData has no samples and no buffers, so the processor sees only parameter
    // changes.
    ProcessData flushData;
    flushData.symbolicSampleSize = kSample32;
    flushData.processContext = &context;
    flushData.inputParameterChanges = &changes;
    outputChanges.clearQueue();
    flushData.outputParameterChanges = &outputChanges;
    effProcessor->process(flushData);
    readReported();
}

std::vector<float> TestHost::saveState()
{
    MemoryStream stream;
    std::vector<float> values;
    if (effProcessor->getState(&stream) != kResultOk)
        return values;
    // The stream is read as whole floats; any trailing bytes short of a float are dropped.
    values.resize(static_cast<size_t>(stream.getSize()) / sizeof(float));
    std::memcpy(values.data(), stream.getData(), values.size() * sizeof(float));
    return values;
}

tresult TestHost::loadBytes(const std::vector<char>& bytes)
{
    MemoryStream stream;
    int32 written = 0;
    // Written first, then rewound, so setState reads from the first byte.
    stream.write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    return effProcessor->setState(&stream);
}

tresult TestHost::loadState(const std::vector<float>& values)
{
    std::vector<char> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return loadBytes(bytes);
}

} // namespace Vst
} // namespace Steinberg
