#pragma once

#include "eff_ui_message_controller.h"
#include "meter_block_polling.h"

#include "pluginterfaces/vst/ivstdataexchange.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/utility/dataexchange.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <map>
#include <vector>

struct MeterBlock;

namespace MyCompanyName
{

// The plug-in's edit controller: registers the parameters, converts their
// texts, keeps a one-byte state, maps MIDI controllers, creates the editor and
// its message sub-controllers, and turns the processor's meter blocks into
// meters, displays and mirrored parameter edits.
class EffController : public Steinberg::Vst::EditControllerEx1,
                      public Steinberg::Vst::IEditControllerHostEditing,
                      public Steinberg::Vst::IMidiMapping,
                      public VSTGUI::VST3EditorDelegate,
                      public Steinberg::Vst::IDataExchangeReceiver
{
public:
    using MessageController = EffUIMessageController<EffController>;

    static constexpr int kNumMeters = 8;

    // Factory create function: a new controller as its IEditController, or null.
    static Steinberg::FUnknown* createInstance(void* context);

    EffController();
    ~EffController() override;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IConnectionPoint and ComponentBase
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    Steinberg::tresult receiveText(const Steinberg::char8* text) override;

    // IEditController
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID tag,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) override;
    Steinberg::tresult PLUGIN_API
    getParamValueByString(Steinberg::Vst::ParamID tag, Steinberg::Vst::TChar* string,
                          Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // EditController: the host hears a command button's press and not its
    // release. The processor sets the command back to 0 once it has run it;
    // a host that keeps one value per block would otherwise lose the press
    // of a short click.
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID tag,
                                   Steinberg::Vst::ParamValue valueNormalized) override;
    // EditController: the gestures open at the host, so that an edit of the
    // controller's own lies inside one.
    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID tag) override;
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID tag) override;

    // IEditControllerHostEditing: hosts that list only automatable and read-only
    // parameters without it (Ardour) thereby list the switches, menus and
    // commands that the editor edits too.
    Steinberg::tresult PLUGIN_API beginEditFromHost(Steinberg::Vst::ParamID paramID) override;
    Steinberg::tresult PLUGIN_API endEditFromHost(Steinberg::Vst::ParamID paramID) override;

    // IMidiMapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(
        Steinberg::int32 busIndex, Steinberg::int16 channel,
        Steinberg::Vst::CtrlNumber midiControllerNumber, Steinberg::Vst::ParamID& id) override;

    // VST3EditorDelegate
    VSTGUI::IController* createSubController(VSTGUI::UTF8StringPtr name,
                                             const VSTGUI::IUIDescription* description,
                                             VSTGUI::VST3Editor* editor) override;
    void didOpen(VSTGUI::VST3Editor* editor) override;
    void willClose(VSTGUI::VST3Editor* editor) override;

    // IDataExchangeReceiver
    void PLUGIN_API queueOpened(Steinberg::Vst::DataExchangeUserContextID userContextID,
                                Steinberg::uint32 blockSize,
                                Steinberg::TBool& dispatchOnBackgroundThread) override;
    void PLUGIN_API queueClosed(Steinberg::Vst::DataExchangeUserContextID userContextID) override;
    void PLUGIN_API onDataExchangeBlocksReceived(
        Steinberg::Vst::DataExchangeUserContextID userContextID, Steinberg::uint32 numBlocks,
        Steinberg::Vst::DataExchangeBlock* blocks, Steinberg::TBool onBackgroundThread) override;

    // The message sub-controllers that are alive, in creation order.
    void addMessageController(MessageController* messageController);
    void removeMessageController(MessageController* messageController);
    const std::vector<MessageController*>& getMessageControllers() const
    {
        return messageControllers;
    }

    // The text the message sub-controllers show: at most 127 code units and a 0.
    Steinberg::Vst::TChar* getMessageText() { return messageText; }

    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IDataExchangeReceiver)
    DEF_INTERFACE(Steinberg::Vst::IEditControllerHostEditing)
    DEF_INTERFACE(Steinberg::Vst::IMidiMapping)
    END_DEFINE_INTERFACES(EditControllerEx1)
    REFCOUNT_METHODS(EditControllerEx1)

private:
    // The steps of a meter block's reception: every block moves the meters
    // and mirrors its changed values; the newest of a call sets the menus,
    // the easy tap view and the maximum-delay read-outs.
    void advanceMeters(const MeterBlock& block);
    void mirrorChangedValues(const MeterBlock& block);
    void showNewestBlock(const MeterBlock& newest);
    // The easy tap view's places and levels, from the block's values held to 0..1.
    void showEasyTapView(const MeterBlock& newest, const float* values);
    // Moves a numerator menu to the entry of its numerator's value in the block.
    void followNumeratorMenu(Steinberg::Vst::ParamID numeratorId, Steinberg::Vst::ParamID menuId,
                             const float* values);

    // Reports an edit inside a gesture of its id: the one open, or one of
    // its own.
    void reportEdit(Steinberg::Vst::ParamID tag, Steinberg::Vst::ParamValue valueNormalized);

    // Asks the processor for its waiting meter blocks where the host
    // carries them as messages.
    void pollMeterBlocks();

    Steinberg::Vst::DataExchangeReceiverHandler dataExchangeReceiver;
    MeterBlockPolling meterBlockPolling;
    // fast input L, R, output L, R, then the same four slow
    float meterValues[kNumMeters] = {};
    // Per parameter: the gestures begun at the host and not yet ended.
    std::map<Steinberg::Vst::ParamID, int> openGestures;
    // The parameter whose change setParamNormalized is announcing.
    Steinberg::Vst::ParamID tagBeingSet = Steinberg::Vst::kNoParamId;
    std::vector<MessageController*> messageControllers;
    Steinberg::Vst::String128 messageText = {};
};

} // namespace MyCompanyName
