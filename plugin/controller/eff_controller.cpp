#include "eff_controller.h"

#include "controller_param_table.h"
#include "eff_editor.h"
#include "meter_block_poll.h"
#include "param_ids.h"
#include "processor_state.h"
#include "switch_value.h"
#include "text_message.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace MyCompanyName
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

struct MidiAssignment
{
    CtrlNumber controller;
    ParamID id;
};

// Bus 0, every channel.
constexpr MidiAssignment kMidiAssignments[] = {
    {kCtrlVolume, kOutputGainId},   {kCtrlEffect1, kDryWetId},
    {kCtrlEffect2, kTapRangeId},    {kCtrlSoftPedalOnOff, kBypassId},
    {kCtrlEff3Depth, kDelayTimeId}, {kCtrlEff4Depth, kNumberOfTapsId},
    {kCtrlLocalCtrlOnOff, kABId},
};

} // namespace

FUnknown* EffController::createInstance(void* /*context*/)
{
    try
    {
        return static_cast<IEditController*>(new EffController);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

EffController::EffController()
    : dataExchangeReceiver(this), meterBlockPolling([this] { pollMeterBlocks(); })
{
}

EffController::~EffController() = default;

tresult PLUGIN_API EffController::terminate()
{
    meterBlockPolling.stop();
    return EditControllerEx1::terminate();
}

tresult PLUGIN_API EffController::notify(IMessage* message)
{
    if (!message)
        return kInvalidArgument;
    // the receiver reads the id and the attributes unchecked
    if (!message->getMessageID() || !message->getAttributes())
        return kResultFalse;
    if (dataExchangeReceiver.onMessage(message))
        return kResultOk;
    char8 text[kTextMessageBytes];
    if (readTextMessage(*message, text))
        return receiveText(text);
    return kResultFalse;
}

tresult EffController::receiveText(const char8* text)
{
    if (text)
    {
        std::fputs("[EffController] received: ", stderr);
        std::fputs(text, stderr);
        std::fputs("\n", stderr);
    }
    return kResultOk;
}

tresult PLUGIN_API EffController::setComponentState(IBStream* state)
{
    if (!state)
        return kResultFalse;
    // The values the processor has just loaded from the same stream: ids 0-2
    // and the active set. A stream too short for a processor state leaves the
    // defaults; the meter blocks' mirror follows either way.
    const ParamTable table;
    float values[kNumStateValues];
    for (int32 i = 0; i < kNumStateValues; ++i)
        values[i] = table.defaultNormalized(stateValueId(i));
    readProcessorState(state, table, values);
    const int32 setOffset = switchIsOn(values[kABId]) ? kSetBOffset : 0;
    float shown[kSetLastId + 1];
    for (int32 id = kABId; id <= kSetLastId; ++id)
    {
        shown[id] = values[id < kSetFirstId ? id : id + setOffset];
        setParamNormalized(static_cast<ParamID>(id), shown[id]);
    }
    // Hosts read every value back after a load and send it to the processor:
    // a menu left behind would reset its numerator.
    followNumeratorMenu(kPredelayNumeratorId, kPredelayNumeratorMenuId, shown);
    followNumeratorMenu(kDelayNumeratorId, kDelayNumeratorMenuId, shown);
    return kResultOk;
}

tresult PLUGIN_API EffController::getState(IBStream* state)
{
    if (!state)
        return kResultFalse;
    IBStreamer streamer(state, kLittleEndian);
    return streamer.writeInt8(0) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API EffController::setState(IBStream* state)
{
    if (!state)
        return kResultFalse;
    IBStreamer streamer(state, kLittleEndian);
    int8 byteOrder = 0;
    if (!streamer.readInt8(byteOrder))
        return kResultFalse;

    if (byteOrder != 0)
    {
        for (auto& unit : messageText)
            unit = static_cast<TChar>(((unit & 0xFF) << 8) | ((unit >> 8) & 0xFF));
    }
    for (auto* messageController : messageControllers)
        messageController->showMessageText();
    return kResultOk;
}

tresult PLUGIN_API EffController::getParamStringByValue(ParamID tag, ParamValue valueNormalized,
                                                        String128 string)
{
    // A list parameter looks its entry up unchecked: the value is limited to
    // 0..1 first, and a NaN counts as 0, as setParamNormalized takes them.
    if (!(valueNormalized >= 0.))
        valueNormalized = 0.;
    else if (valueNormalized > 1.)
        valueNormalized = 1.;
    return EditControllerEx1::getParamStringByValue(tag, valueNormalized, string);
}

tresult PLUGIN_API EffController::getParamValueByString(ParamID tag, TChar* string,
                                                        ParamValue& valueNormalized)
{
    const ParamValue before = valueNormalized;
    const tresult result = EditControllerEx1::getParamValueByString(tag, string, valueNormalized);
    // "nan" or "inf" read by the SDK's number scan is no value
    if (result == kResultTrue && !std::isfinite(valueNormalized))
    {
        valueNormalized = before;
        return kResultFalse;
    }
    return result;
}

tresult PLUGIN_API EffController::setParamNormalized(ParamID tag, ParamValue value)
{
    // The editor's control under the mouse answers the change it is told of
    // by setting the same parameter again, and the editor would report that
    // echo as a second edit of the value: it is refused.
    if (tag == tagBeingSet)
        return kResultFalse;
    if (std::isnan(value))
        value = 0.;
    const ParamID outerTag = tagBeingSet;
    tagBeingSet = tag;
    const tresult result = EditControllerEx1::setParamNormalized(tag, value);
    tagBeingSet = outerTag;
    return result;
}

tresult EffController::performEdit(ParamID tag, ParamValue valueNormalized)
{
    const bool command = tag >= static_cast<ParamID>(kRearrangeTapTimingsId) &&
                         tag <= static_cast<ParamID>(kPasteId);
    if (command && !switchIsOn(valueNormalized))
        return kResultOk;
    return EditControllerEx1::performEdit(tag, valueNormalized);
}

tresult EffController::beginEdit(ParamID tag)
{
    ++openGestures[tag];
    return EditControllerEx1::beginEdit(tag);
}

tresult EffController::endEdit(ParamID tag)
{
    auto open = openGestures.find(tag);
    if (open != openGestures.end() && --open->second == 0)
        openGestures.erase(open);
    return EditControllerEx1::endEdit(tag);
}

void EffController::reportEdit(ParamID tag, ParamValue valueNormalized)
{
    if (openGestures.count(tag) != 0)
    {
        performEdit(tag, valueNormalized);
        return;
    }
    beginEdit(tag);
    performEdit(tag, valueNormalized);
    endEdit(tag);
}

IPlugView* PLUGIN_API EffController::createView(FIDString name)
{
    if (!name || std::strcmp(name, ViewType::kEditor) != 0)
        return nullptr;
    try
    {
        return new EffEditor(this, "view", "editor.uidesc");
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// A host's edit of a parameter needs no preparation: its values arrive
// through setParamNormalized as any other.
tresult PLUGIN_API EffController::beginEditFromHost(ParamID paramID)
{
    return getParameterObject(paramID) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API EffController::endEditFromHost(ParamID paramID)
{
    return getParameterObject(paramID) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API EffController::getMidiControllerAssignment(int32 busIndex, int16 /*channel*/,
                                                              CtrlNumber midiControllerNumber,
                                                              ParamID& id)
{
    if (busIndex != 0)
        return kResultFalse;
    for (const auto& assignment : kMidiAssignments)
    {
        if (assignment.controller == midiControllerNumber)
        {
            id = assignment.id;
            return kResultOk;
        }
    }
    return kResultFalse;
}

VSTGUI::IController*
EffController::createSubController(VSTGUI::UTF8StringPtr name,
                                   const VSTGUI::IUIDescription* /*description*/,
                                   VSTGUI::VST3Editor* /*editor*/)
{
    if (!name || std::strcmp(name, "MessageController") != 0)
        return nullptr;
    auto* messageController = new MessageController(this);
    addMessageController(messageController);
    return messageController;
}

void EffController::didOpen(VSTGUI::VST3Editor* /*editor*/)
{
    meterBlockPolling.editorOpened();
}

void EffController::willClose(VSTGUI::VST3Editor* /*editor*/)
{
    meterBlockPolling.editorClosed();
}

void EffController::pollMeterBlocks()
{
    if (getPeer())
        sendMessageID(kMeterBlockPollMessageId);
}

void EffController::addMessageController(MessageController* messageController)
{
    messageControllers.push_back(messageController);
}

void EffController::removeMessageController(MessageController* messageController)
{
    auto it = std::find(messageControllers.begin(), messageControllers.end(), messageController);
    if (it != messageControllers.end())
        messageControllers.erase(it);
}

} // namespace MyCompanyName
