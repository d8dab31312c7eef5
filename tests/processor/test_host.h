#pragma once

#include "eff_processor.h"
#include "meter_block.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivstdataexchange.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"

#include <optional>
#include <string>
#include <vector>

namespace Steinberg
{
namespace Vst
{

// The host's data-exchange queue: counts the sent blocks and keeps the
// last one. While
// holdDelivery is set, a sent block stays with the host until deliver(),
// so that no block can be locked meanwhile.
class TestDataExchange : public U::Implements<U::Directly<IDataExchangeHandler>>
{
public:
    tresult PLUGIN_API openQueue(IAudioProcessor* processor, uint32 blockSize, uint32 numBlocks,
                                 uint32 alignment, DataExchangeUserContextID userContextID,
                                 DataExchangeQueueID* outID) override;
    tresult PLUGIN_API closeQueue(DataExchangeQueueID queueID) override;
    tresult PLUGIN_API lockBlock(DataExchangeQueueID queueID, DataExchangeBlock* block) override;
    tresult PLUGIN_API freeBlock(DataExchangeQueueID queueID, DataExchangeBlockID blockID,
                                 TBool sendToController) override;

    void deliver() { inFlight = false; }

    bool holdDelivery = false;
    bool open = false;
    uint32 openedBlockSize = 0;
    uint32 openedNumBlocks = 0;
    int32 numSent = 0;
    MeterBlock lastSent{};
    bool closedWithLockedBlock = false;

private:
    std::vector<char> storage;
    bool locked = false;
    bool inFlight = false;
};

// The controller's side of the connection: keeps the id of every message and
// the block of every "DataExchange" message, in arrival order.
class TestPeer : public U::Implements<U::Directly<IConnectionPoint>>
{
public:
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultTrue; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultTrue; }
    tresult PLUGIN_API notify(IMessage* message) override;

    std::vector<std::string> messageIds;
    std::vector<MeterBlock> blocks;
};

struct ParamPoint
{
    ParamID id;
    double value;
};

// How the host carries meter blocks: through its own data-exchange queue, or
// as messages between the processor and the controller.
enum class BlockRoute
{
    kHostQueue,
    kMessages
};

// Drives one EffProcessor the way a host does: initialize, connect, stereo
// arrangement, set-up at 44100 Hz in the given process mode, activation, then
// blocks of audio with parameter queues, and state calls through memory
// streams.
class TestHost
{
public:
    static constexpr int32 kMaxBlockSamples = 4096;
    static constexpr double kSampleRate = 44100.0;

    explicit TestHost(BlockRoute route = BlockRoute::kHostQueue,
                      ProcessModes processMode = kRealtime);
    ~TestHost();

    EffProcessor& processor() { return *effProcessor; }
    TestDataExchange& exchange() { return *dataExchange; }
    TestPeer& controllerSide() { return *peer; }
    // The controller's poll for the blocks that wait in the processor.
    void poll();
    // The output parameter changes of the last block: the last point per id.
    const std::vector<ParamPoint>& reported() const { return reportedPoints; }

    // One block of numSamples frames of the given input level on every
    // channel, carrying the points (one queue per id, points in order).
    void processBlock(int32 numSamples, const std::vector<ParamPoint>& points = {},
                      float inputLevel = 0.25f);
    // One block of the given samples on every channel, without points.
    void processInput(const std::vector<float>& input);
    // Renders silent blocks of 512 frames until the processor sends a meter
    // block; none after 100 blocks gives nothing.
    std::optional<MeterBlock> nextMeterBlock();
    // A block without audio buffers: parameter changes only.
    void flush(const std::vector<ParamPoint>& points);
    // Sets the tempo that the following blocks report, in 4/4.
    void setTempo(double bpm);

    const float* output(int32 channel) const { return data.outputs[0].channelBuffers32[channel]; }
    // The buffers and counts that processBlock hands over, for damaged calls.
    ProcessData& processData() { return data; }

    std::vector<float> saveState();
    tresult loadState(const std::vector<float>& values);
    tresult loadBytes(const std::vector<char>& bytes);

private:
    void fillChanges(const std::vector<ParamPoint>& points);
    void readReported();

    HostApplication hostApplication; // counts no references
    IPtr<EffProcessor> effProcessor;
    IPtr<TestDataExchange> dataExchange;
    IPtr<TestPeer> peer;
    HostProcessData data;
    ParameterChanges changes;
    ParameterChanges outputChanges;
    std::vector<ParamPoint> reportedPoints;
    ProcessContext context{};
};

} // namespace Vst
} // namespace Steinberg
