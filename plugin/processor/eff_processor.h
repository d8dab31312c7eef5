#pragma once

#include "meter_block.h"
#include "meter_exchange.h"
#include "param_history.h"
#include "param_table.h"
#include "processor_state.h"
#include "tap_delay_engine.h"
#include "triple_buffer.h"

#include "public.sdk/source/vst/vstaudioeffect.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Steinberg
{
namespace Vst
{

// The audio processor: translates the host's calls, parameter queues and
// state into calls of the delay engine, keeps the two parameter sets A and B
// with their undo histories, and publishes a MeterBlock per meter interval.
class EffProcessor : public AudioEffect
{
public:
    // "Predelay Numerator Menu" and "Delay Numerator Menu"
    static constexpr int32 kNumNumeratorMenus = 2;

    EffProcessor();
    ~EffProcessor() override;

    static FUnknown* createInstance(void* context);

    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API connect(IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect(IConnectionPoint* other) override;
    tresult PLUGIN_API notify(IMessage* message) override;
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                          SpeakerArrangement* outputs, int32 numOuts) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    tresult PLUGIN_API setupProcessing(ProcessSetup& newSetup) override;
    tresult PLUGIN_API process(ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;
    uint32 PLUGIN_API getLatencySamples() override { return 0; }

private:
    // What setState hands to the audio thread, and what the audio thread
    // hands back for getState: a whole state, tagged with the number of the
    // setState call it stems from.
    struct StateSnapshot
    {
        float values[kNumStateValues];
        uint64 loadNumber;
    };

    void createDataExchange();
    void discardExchangeBlock();
    void selectActiveSet();
    void reapplyAllParameters();
    // Stores the normalized form of plain, limited to 0..1, in the active set.
    void storeLimited(int32 id, float plain);
    void syncDelayTimeToFree();
    void syncPredelayTimeToFree();
    // The engine's newest pattern into the active set; levels the set holds
    // exactly as the engine has them stay, and the engine takes the others as
    // they were stored.
    void writeBackTapPattern();
    void sendMeterBlock();
    float liveValueOf(int32 id) const;
    void reportChangesToHost(IParameterChanges* outputs);

    void applyParameterChanges(IParameterChanges& changes);
    void applySharedValue(int32 id, float value);
    void applySetValue(int32 id, float value);
    // menu 0 sets "Predelay Numerator", menu 1 "Delay Numerator"
    void applyNumeratorMenu(int32 menu, float value);
    void runCommand(int32 id);
    void paste();
    void processAudio(ProcessData& data);

    void runStateRequests();
    void applyStateValues(const float* values);
    void publishForStateCalls();
    void publishTailSamples();

    std::unique_ptr<MeterExchange> dataExchange;
    DataExchangeBlock currentExchangeBlock;
    Morlune2::ParamTable paramTable;
    Morlune2::TapDelayEngine engine;
    Morlune2::ParamHistory* activeHistory;
    Morlune2::ParamHistory historyA;
    Morlune2::ParamHistory historyB;
    // Per id 0-48: the value last applied from the host or reported in a block.
    float lastSentValues[MeterBlock::kNumValues] = {};
    // Per id 0-48: the value the host last sent or was last told of through
    // the output parameter changes.
    float hostValues[MeterBlock::kNumValues] = {};
    // The same for the two numerator menus.
    float hostMenuValues[kNumNumeratorMenus] = {};
    // Bit id: the command ran, and the host has not yet been told that it
    // is back at 0.
    uint64 commandsToRest = 0;
    // Every normalized value in the layout of the state stream.
    float liveValues[kNumStateValues] = {};
    float* activeSet; // activeSet[id] is the active set's value of id 3-48
    float* setAValues;
    float* setBValues;
    double tempo = 100.0;
    int32 timeSigNumerator = 4;
    int32 timeSigDenominator = 4;
    int32 inputChannels = 0;
    int32 outputChannels = 0;
    int32 auxChannels = 0;

    // Hosts call setState and getState from their UI thread while process
    // runs. Those calls never touch what process touches: while the
    // processor is active, setState passes the loaded state through
    // loadedStates and process applies it at the start of its next block;
    // process publishes its values through liveStates at the end of every
    // block, and getState writes the newest of the two. process never locks.
    //
    // The set-up and state calls may also come from different host threads
    // at once (setState on one while another activates); they take turns on
    // setupMutex, so that one thread at a time applies a state, activates or
    // reads the UI side of the two buffers.
    std::mutex setupMutex;
    bool processorActive = false; // guarded by setupMutex
    std::atomic<bool> historyTickRequested{false};
    std::atomic<uint32> publishedTailSamples{0};
    TripleBuffer<StateSnapshot> loadedStates; // UI thread -> audio thread
    TripleBuffer<StateSnapshot> liveStates;   // audio thread -> UI thread
    uint64 appliedLoadNumber = 0;             // audio side: newest load applied
    // UI side: the newest load, and the newest values process published.
    StateSnapshot lastLoaded{};
    StateSnapshot lastLive{};
};

} // namespace Vst
} // namespace Steinberg
