#include "eff_processor.h"

#include "denormals_off.h"
#include "eff_class_ids.h"
#include "param_ids.h"
#include "switch_value.h"
#include "text_message.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

namespace Steinberg
{
namespace Vst
{

using namespace Morlune2;

namespace
{

constexpr DataExchangeBlock kInvalidBlock{nullptr, 0, InvalidDataExchangeBlockID};
constexpr float kNotToldYet = -1.0f; // differs from every normalized value

// Each numerator menu lists its numerator's entries in the same order, so the
// two share their normalized values.
struct NumeratorMenu
{
    int32 menuId;
    int32 numeratorId;
};
constexpr NumeratorMenu kNumeratorMenus[EffProcessor::kNumNumeratorMenus] = {
    {kPredelayNumeratorMenuId, kPredelayNumeratorId},
    {kDelayNumeratorMenuId, kDelayNumeratorId},
};

// The menu's index in kNumeratorMenus; -1 for any other id.
int32 numeratorMenuOf(ParamID id)
{
    for (int32 menu = 0; menu < EffProcessor::kNumNumeratorMenus; ++menu)
        if (id == static_cast<ParamID>(kNumeratorMenus[menu].menuId))
            return menu;
    return -1;
}

// Float comparison where a NaN on either side counts as no difference.
bool differ(float a, float b)
{
    return a < b || a > b;
}

// Limits a normalized value to 0..1; NaN gives 0.
float limitNormalized(float value)
{
    if (value > 1.0f)
        return 1.0f;
    return value >= 0.0f ? value : 0.0f;
}

// A command button is pressed in a block when its queue holds a point that
// switches on; the release (0) that follows, in this block or a later one,
// does not run the command again.
bool holdsPress(IParamValueQueue& queue)
{
    const int32 numPoints = queue.getPointCount();
    for (int32 index = 0; index < numPoints; ++index)
    {
        int32 sampleOffset;
        ParamValue value;
        if (queue.getPoint(index, sampleOffset, value) == kResultTrue && switchIsOn(value))
            return true;
    }
    return false;
}

// A value for the host at the block's start; false when the host took none.
bool addOutputPoint(IParameterChanges& outputs, ParamID id, ParamValue value)
{
    int32 queueIndex = 0;
    int32 pointIndex = 0;
    IParamValueQueue* queue = outputs.addParameterData(id, queueIndex);
    return queue && queue->addPoint(0, value, pointIndex) == kResultTrue;
}

// The microseconds within the current millisecond of the UTC clock, 0-999.
float rearrangeSeed()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<float>(
        std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count() % 1000);
}

int32 speakerCount(const SpeakerArrangement* arrangements, int32 count, int32 index)
{
    return arrangements && index < count ? SpeakerArr::getChannelCount(arrangements[index]) : 0;
}

// The channels the engine may use: those before the first missing buffer.
int32 channelCount(const AudioBusBuffers& buffers)
{
    if (!buffers.channelBuffers32)
        return 0;
    int32 count = 0;
    while (count < buffers.numChannels && buffers.channelBuffers32[count])
        ++count;
    return count;
}

} // namespace

EffProcessor::EffProcessor()
    : currentExchangeBlock(kInvalidBlock), activeHistory(&historyA), activeSet(liveValues),
      setAValues(liveValues + kNumSharedValues),
      setBValues(liveValues + kNumSharedValues + kSetBOffset)
{
    historyA.clear();
    historyB.clear();
    setControllerClass(EffControllerUID);
    processContextRequirements.needTempo().needTimeSignature();
    createDataExchange();

    for (int32 id = 0; id <= kSetLastId; ++id)
    {
        const float value = paramTable.defaultNormalized(id);
        liveValues[id] = value;
        if (id >= kSetFirstId)
            liveValues[id + kSetBOffset] = value;
        lastSentValues[id] = value;
        // the host's own defaults are not all the table's: the first block
        // tells it every value
        hostValues[id] = kNotToldYet;
    }
    for (float& value : hostMenuValues)
        value = kNotToldYet;
    selectActiveSet();
}

EffProcessor::~EffProcessor() = default;

FUnknown* EffProcessor::createInstance(void* /*context*/)
{
    // The construction allocates beyond the object itself.
    try
    {
        return static_cast<IAudioProcessor*>(new EffProcessor);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void EffProcessor::createDataExchange()
{
    dataExchange = std::make_unique<MeterExchange>(this);
}

tresult PLUGIN_API EffProcessor::initialize(FUnknown* context)
{
    const tresult result = AudioEffect::initialize(context);
    if (result != kResultOk)
        return result;

    addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
    addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
    addAudioInput(STR16("Stereo Aux In"), SpeakerArr::kStereo, kAux, 0);

    selectActiveSet();
    const auto sampleRate = static_cast<float>(processSetup.sampleRate);
    engine.setSampleRate(sampleRate);
    engine.setTempo(static_cast<float>(tempo), timeSigNumerator, timeSigDenominator);
    reapplyAllParameters();
    engine.reset();
    historyA.setSampleRate(sampleRate);
    historyB.setSampleRate(sampleRate);

    // The free times take over the synced ones, in both sets.
    syncDelayTimeToFree();
    syncPredelayTimeToFree();
    liveValues[kDelayTimeId + kSetBOffset] = liveValues[kDelayTimeId];
    liveValues[kPredelayTimeId + kSetBOffset] = liveValues[kPredelayTimeId];
    writeBackTapPattern();

    historyA.init(kHistorySnapshots, kSetSize, setAValues);
    historyB.init(kHistorySnapshots, kSetSize, setBValues);
    publishTailSamples();
    return kResultOk;
}

tresult PLUGIN_API EffProcessor::connect(IConnectionPoint* other)
{
    const std::lock_guard<std::mutex> setupLock(setupMutex);
    const tresult result = AudioEffect::connect(other);
    if (result != kResultOk)
        return result;
    createDataExchange();
    dataExchange->onConnect(other, hostContext);
    return kResultOk;
}

tresult PLUGIN_API EffProcessor::disconnect(IConnectionPoint* other)
{
    const std::lock_guard<std::mutex> setupLock(setupMutex);
    if (dataExchange)
    {
        discardExchangeBlock();
        dataExchange->onDisconnect(other);
        dataExchange.reset();
    }
    return AudioEffect::disconnect(other);
}

// Data-exchange messages go to the exchange; the text of a "TextMessage"
// goes to receiveText.
tresult PLUGIN_API EffProcessor::notify(IMessage* message)
{
    if (!message)
        return kInvalidArgument;
    if (dataExchange && dataExchange->onMessage(message))
        return kResultOk;
    char8 text[kTextMessageBytes];
    if (readTextMessage(*message, text))
        return receiveText(text);
    return kResultFalse;
}

tresult PLUGIN_API EffProcessor::setActive(TBool state)
{
    const std::lock_guard<std::mutex> setupLock(setupMutex);
    if (state)
    {
        if (dataExchange)
            dataExchange->onActivate(processSetup);
        // From here on the audio thread owns the values; getState starts
        // from what they are now, not from a block of an earlier activation.
        while (liveStates.take())
            ;
        std::copy(liveValues, liveValues + kNumStateValues, lastLive.values);
        lastLive.loadNumber = appliedLoadNumber;
        // From here on the engine runs on the audio thread; an offline
        // render may wait for memory, so the lines take it where they are.
        engine.setRealtime(processSetup.processMode != kOffline);
        processorActive = true;
    }
    else
    {
        // No block runs any more: what the last one left waiting is done here.
        processorActive = false;
        engine.setRealtime(false);
        runStateRequests();
        publishTailSamples();
        if (dataExchange)
        {
            discardExchangeBlock();
            dataExchange->onDeactivate();
        }
        currentExchangeBlock = kInvalidBlock;
    }
    return AudioEffect::setActive(state);
}

tresult PLUGIN_API EffProcessor::setupProcessing(ProcessSetup& newSetup)
{
    const std::lock_guard<std::mutex> setupLock(setupMutex);
    const auto sampleRate = static_cast<float>(newSetup.sampleRate);
    engine.setSampleRate(sampleRate);
    historyA.setSampleRate(sampleRate);
    historyB.setSampleRate(sampleRate);
    publishTailSamples();
    return AudioEffect::setupProcessing(newSetup);
}

tresult PLUGIN_API EffProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts)
{
    const std::lock_guard<std::mutex> setupLock(setupMutex);
    const tresult result = AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
    inputChannels = speakerCount(inputs, numIns, 0);
    outputChannels = speakerCount(outputs, numOuts, 0);
    auxChannels = speakerCount(inputs, numIns, 1);
    engine.setInputChannels(inputChannels);
    engine.setAuxChannels(auxChannels);
    engine.setOutputChannels(outputChannels);
    engine.reset();
    publishTailSamples();
    return result;
}

tresult PLUGIN_API EffProcessor::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API EffProcessor::getTailSamples()
{
    return publishedTailSamples.load(std::memory_order_relaxed);
}

tresult PLUGIN_API EffProcessor::getState(IBStream* state)
{
    const std::lock_guard<std::mutex> setupLock(setupMutex);
    if (!processorActive)
    {
        historyA.tick(0);
        historyB.tick(0);
        return writeProcessorState(state, liveValues) ? kResultOk : kResultFalse;
    }
    historyTickRequested.store(true, std::memory_order_relaxed);
    if (liveStates.take())
        lastLive = liveStates.front();
    // A load that no block has taken yet is newer than what the blocks report.
    const StateSnapshot& newest =
        lastLive.loadNumber == lastLoaded.loadNumber ? lastLive : lastLoaded;
    return writeProcessorState(state, newest.values) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API EffProcessor::setState(IBStream* state)
{
    float values[kNumStateValues];
    if (!readProcessorState(state, paramTable, values))
        return kResultFalse;
    const std::lock_guard<std::mutex> setupLock(setupMutex);
    ++lastLoaded.loadNumber;
    std::copy(values, values + kNumStateValues, lastLoaded.values);
    loadedStates.back() = lastLoaded;
    loadedStates.publish();
    if (!processorActive)
    {
        runStateRequests();
        publishTailSamples();
    }
    return kResultOk;
}

void EffProcessor::runStateRequests()
{
    if (loadedStates.take())
    {
        const StateSnapshot& loaded = loadedStates.front();
        appliedLoadNumber = loaded.loadNumber;
        applyStateValues(loaded.values);
    }
    if (historyTickRequested.exchange(false, std::memory_order_relaxed))
    {
        historyA.tick(0);
        historyB.tick(0);
    }
}

void EffProcessor::applyStateValues(const float* values)
{
    std::copy(values, values + kNumStateValues, liveValues);
    selectActiveSet();
    historyA.tick(0);
    historyB.tick(0);
    engine.setTempo(static_cast<float>(tempo), timeSigNumerator, timeSigDenominator);
    reapplyAllParameters();
    engine.reset();
}

void EffProcessor::publishForStateCalls()
{
    StateSnapshot& live = liveStates.back();
    std::copy(liveValues, liveValues + kNumStateValues, live.values);
    live.loadNumber = appliedLoadNumber;
    liveStates.publish();
    publishTailSamples();
}

void EffProcessor::publishTailSamples()
{
    publishedTailSamples.store(static_cast<uint32>(engine.tailSamples), std::memory_order_relaxed);
}

void EffProcessor::discardExchangeBlock()
{
    // A host's queue may free only the blocks it holds when it closes: the
    // held one goes back first, unsent.
    if (currentExchangeBlock.blockID != InvalidDataExchangeBlockID)
        dataExchange->discardCurrentBlock();
    currentExchangeBlock = kInvalidBlock;
}

void EffProcessor::selectActiveSet()
{
    const bool setB = switchIsOn(liveValues[kABId]);
    activeSet = setB ? liveValues + kSetBOffset : liveValues;
    activeHistory = setB ? &historyB : &historyA;
}

void EffProcessor::reapplyAllParameters()
{
    for (int32 id = 0; id <= kSetLastId; ++id)
        engine.applyParameter(
            id, paramTable.plainOf(id, id < kNumSharedValues ? liveValues : activeSet));
}

void EffProcessor::storeLimited(int32 id, float plain)
{
    activeSet[id] = limitNormalized(paramTable.toNormalized(id, plain));
}

void EffProcessor::syncDelayTimeToFree()
{
    storeLimited(kDelayTimeId, engine.syncedDelayMs());
    engine.setDelayTime(paramTable.plainOf(kDelayTimeId, activeSet));
}

void EffProcessor::syncPredelayTimeToFree()
{
    storeLimited(kPredelayTimeId, engine.syncedPredelayMs());
    engine.setPredelayTime(paramTable.plainOf(kPredelayTimeId, activeSet));
}

void EffProcessor::writeBackTapPattern()
{
    if (!engine.tapsChanged)
        return;
    const TapSet& taps = engine.editedTapSet();
    bool levelsConverted = false;
    for (int32 k = 0; k < kNumTapPositions; ++k)
    {
        // A stored level that gives the engine's gain stays as it is.
        const int32 levelId = kTapLevelEditFirstId + k;
        if (TapDelayEngine::tapGain(paramTable.plainOf(levelId, activeSet)) != taps.gain[k])
        {
            storeLimited(levelId, 20.0f * std::log10(taps.gain[k]));
            levelsConverted = true;
        }
        activeSet[kTapActiveEditFirstId + k] = taps.active[k] ? 1.0f : 0.0f;
    }
    // A drawn level rarely survives its conversion exactly: the engine takes
    // the stored ones, so that it sounds what a saved state loads back.
    if (levelsConverted)
        for (int32 id = kTapLevelEditFirstId; id <= kTapLevelEditLastId; ++id)
            engine.applyParameter(id, paramTable.plainOf(id, activeSet));
    storeLimited(kNumberOfTapsId, static_cast<float>(engine.numTaps));
    storeLimited(kNumberOfSkipsId, static_cast<float>(engine.numSkips));
    if (paramTable.plainOf(kTapRangeId, activeSet) != engine.tapRangeDb)
        storeLimited(kTapRangeId, engine.tapRangeDb);
    engine.tapsChanged = false;
}

tresult PLUGIN_API EffProcessor::process(ProcessData& data)
{
    const DenormalsOff denormalsOff;
    // The set takes the engine's pattern at once after every change, here
    // and after each parameter queue, so that the values that follow in the
    // block meet what the engine holds.
    runStateRequests();
    writeBackTapPattern();

    if (data.processContext && (data.processContext->state & ProcessContext::kTempoValid))
    {
        const ProcessContext& context = *data.processContext;
        if (context.tempo != tempo || context.timeSigNumerator != timeSigNumerator ||
            context.timeSigDenominator != timeSigDenominator)
        {
            tempo = context.tempo;
            timeSigNumerator = context.timeSigNumerator;
            timeSigDenominator = context.timeSigDenominator;
            engine.setTempo(static_cast<float>(tempo), timeSigNumerator, timeSigDenominator);
        }
    }

    if (data.inputParameterChanges)
        applyParameterChanges(*data.inputParameterChanges);

    // A call without audio only flushes parameters.
    if (data.inputs && data.outputs && data.numInputs > 0 && data.numOutputs > 0 &&
        data.symbolicSampleSize == kSample32)
        processAudio(data);

    reportChangesToHost(data.outputParameterChanges);
    publishForStateCalls();
    return kResultOk;
}

void EffProcessor::applyParameterChanges(IParameterChanges& changes)
{
    const int32 numQueues = changes.getParameterCount();
    for (int32 index = 0; index < numQueues; ++index)
    {
        IParamValueQueue* queue = changes.getParameterData(index);
        if (!queue)
            continue;
        const int32 numPoints = queue->getPointCount();
        int32 sampleOffset;
        ParamValue lastValue;
        if (numPoints < 1 || queue->getPoint(numPoints - 1, sampleOffset, lastValue) != kResultTrue)
            continue;

        // A normalized value lies in 0..1; a point that is no number is no
        // change.
        if (std::isnan(lastValue))
            continue;
        const ParamID id = queue->getParameterId();
        const auto value = static_cast<float>(std::clamp(lastValue, 0.0, 1.0));
        if (id <= static_cast<ParamID>(kSetLastId))
            hostValues[id] = value;
        if (id <= static_cast<ParamID>(kEditTapsId))
            applySharedValue(static_cast<int32>(id), value);
        else if (id <= static_cast<ParamID>(kSetLastId))
            applySetValue(static_cast<int32>(id), value);
        else if (const int32 menu = numeratorMenuOf(id); menu >= 0)
            applyNumeratorMenu(menu, value);
        else if (id >= static_cast<ParamID>(kRearrangeTapTimingsId) &&
                 id <= static_cast<ParamID>(kPasteId) && holdsPress(*queue))
            runCommand(static_cast<int32>(id));
        writeBackTapPattern();
    }
}

void EffProcessor::applySharedValue(int32 id, float value)
{
    liveValues[id] = value;
    const float plain = paramTable.toPlain(id, value);
    if (id == kABId)
    {
        selectActiveSet();
        reapplyAllParameters();
    }
    lastSentValues[id] = value;
    engine.applyParameter(id, plain);
}

// The active set holds what the engine holds: after a command has re-applied
// or redrawn the settings, and after a sync switch has copied its time, the
// set says what the engine now plays. A value equal to it changes nothing,
// whatever the host sent before.
void EffProcessor::applySetValue(int32 id, float value)
{
    lastSentValues[id] = value;
    if (!differ(value, activeSet[id]))
        return;
    const float plain = paramTable.toPlain(id, value);
    // Snaps the counts to whole numbers.
    if (id == kTapRangeId || id == kNumberOfTapsId || id == kNumberOfSkipsId)
    {
        value = paramTable.toNormalized(id, plain);
        lastSentValues[id] = value;
        if (!differ(value, activeSet[id]))
            return;
    }
    // The synced time becomes the free one while the engine still syncs. A
    // switch that is off already (a host sending back a loaded state) keeps
    // the free time the set holds.
    const bool switchedOff = switchIsOn(activeSet[id]) && !switchIsOn(value);
    activeSet[id] = value;
    if (id == kPredelaySyncId && switchedOff)
        syncPredelayTimeToFree();
    if (id == kDelaySyncId && switchedOff)
        syncDelayTimeToFree();
    engine.applyParameter(id, plain);
}

void EffProcessor::applyNumeratorMenu(int32 menu, float value)
{
    hostMenuValues[menu] = value;
    const int32 numeratorId = kNumeratorMenus[menu].numeratorId;
    activeSet[numeratorId] = value;
    engine.applyParameter(numeratorId, paramTable.plainOf(numeratorId, activeSet));
}

void EffProcessor::runCommand(int32 id)
{
    commandsToRest |= uint64{1} << id;
    switch (id)
    {
    case kRearrangeTapTimingsId:
    case kRearrangeTapLevelsId:
    case kRearrangeTapsId:
        engine.applyParameter(id, rearrangeSeed());
        break;
    case kUndoId:
        activeHistory->undo();
        reapplyAllParameters();
        break;
    case kRedoId:
        activeHistory->redo();
        reapplyAllParameters();
        break;
    case kPasteId:
        paste();
        break;
    default:
        break;
    }
}

void EffProcessor::paste()
{
    if (!switchIsOn(liveValues[kABId]))
    {
        std::copy(setAValues, setAValues + kSetSize, setBValues);
        liveValues[kABId] = 1.0f;
    }
    else
    {
        std::copy(setBValues, setBValues + kSetSize, setAValues);
        liveValues[kABId] = 0.0f;
    }
    selectActiveSet();
    reapplyAllParameters();
}

void EffProcessor::processAudio(ProcessData& data)
{
    const AudioBusBuffers& input = data.inputs[0];
    const AudioBusBuffers& output = data.outputs[0];
    const bool auxActive = audioInputs.size() > 1 && audioInputs[1]->isActive();
    const AudioBusBuffers* aux = auxActive && data.numInputs > 1 ? &data.inputs[1] : nullptr;

    const int32 numInputs = channelCount(input);
    const int32 numAux = aux ? channelCount(*aux) : 0;
    const int32 numOutputs = channelCount(output);
    if (numInputs != inputChannels)
    {
        engine.setInputChannels(numInputs);
        inputChannels = numInputs;
    }
    if (numAux != auxChannels)
    {
        engine.setAuxChannels(numAux);
        auxChannels = numAux;
    }
    if (numOutputs != outputChannels)
    {
        engine.setOutputChannels(numOutputs);
        outputChannels = numOutputs;
    }

    const int32 numSamples = std::max(data.numSamples, 0);
    engine.processBlock(aux ? aux->channelBuffers32 : nullptr, input.channelBuffers32,
                        output.channelBuffers32, numSamples);
    activeHistory->tick(numSamples);
    sendMeterBlock();
}

void EffProcessor::sendMeterBlock()
{
    if (!engine.metersReady)
        return;
    engine.metersReady = false;
    if (!dataExchange)
        return;
    if (currentExchangeBlock.blockID == InvalidDataExchangeBlockID)
        currentExchangeBlock = dataExchange->getCurrentOrNewBlock();
    // Without a block nothing is taken: the time and the changes wait for
    // the next block that can be had.
    if (currentExchangeBlock.blockID == InvalidDataExchangeBlockID || !currentExchangeBlock.data ||
        currentExchangeBlock.size < sizeof(MeterBlock))
        return;

    auto& block = *static_cast<MeterBlock*>(currentExchangeBlock.data);
    block.elapsedSeconds = engine.elapsedSeconds;
    engine.elapsedSeconds = 0.0f;
    block.inputPeakL = engine.inputPeakL;
    block.inputPeakR = engine.inputPeakR;
    block.outputPeakL = engine.outputPeakL;
    block.outputPeakR = engine.outputPeakR;
    block.maxDelayMs = engine.maxDelayMs;
    block.maxDelayBars = engine.maxDelayBars;
    block.tapSpacingSamples = engine.editedTapSet().spacingSamples;
    block.predelaySamples = engine.editedTapSet().predelaySamples;
    block.reserved = 0;
    block.changedMask = 0;
    for (int32 id = 0; id < MeterBlock::kNumValues; ++id)
    {
        const float value = liveValueOf(id);
        block.values[id] = value;
        if (differ(value, lastSentValues[id]))
        {
            block.changedMask |= uint64{1} << id;
            lastSentValues[id] = value;
        }
    }

    dataExchange->sendCurrentBlock();
    currentExchangeBlock = dataExchange->getCurrentOrNewBlock();
}

float EffProcessor::liveValueOf(int32 id) const
{
    return id < kNumSharedValues ? liveValues[id] : activeSet[id];
}

// The values the processor changed itself reach the host in the same block,
// whether or not the controller hears of them: with the editor closed some
// hosts give the module no run loop, and so no meter block reaches the
// controller.
void EffProcessor::reportChangesToHost(IParameterChanges* outputs)
{
    if (!outputs)
        return;
    for (int32 id = 0; id <= kSetLastId; ++id)
    {
        const float value = liveValueOf(id);
        // the set's first id names no parameter
        if (id == kSetFirstId || !differ(value, hostValues[id]))
            continue;
        if (addOutputPoint(*outputs, static_cast<ParamID>(id), value))
            hostValues[id] = value;
    }
    // The host saves the menus with its project and sends them back when it
    // loads it: they follow their numerators, or a menu the host last heard
    // of would reset its numerator.
    for (int32 menu = 0; menu < kNumNumeratorMenus; ++menu)
    {
        const float value = liveValueOf(kNumeratorMenus[menu].numeratorId);
        if (!differ(value, hostMenuValues[menu]))
            continue;
        if (addOutputPoint(*outputs, static_cast<ParamID>(kNumeratorMenus[menu].menuId), value))
            hostMenuValues[menu] = value;
    }
    // A command that ran is back at rest, whoever pressed it: the host's
    // next press is a change again, and a project saved now holds 0.
    for (int32 id = kRearrangeTapTimingsId; id <= kPasteId; ++id)
    {
        const uint64 bit = uint64{1} << id;
        if ((commandsToRest & bit) == 0)
            continue;
        if (addOutputPoint(*outputs, static_cast<ParamID>(id), 0.0))
            commandsToRest &= ~bit;
    }
}

} // namespace Vst
} // namespace Steinberg
