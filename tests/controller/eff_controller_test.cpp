// The controller object: interfaces, state, MIDI mapping, views, messages.

#include "controller_host.h"

#include "controller_param_table.h"
#include "param_ids.h"
#include "processor_state.h"

#include "base/source/updatehandler.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platformfactory.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace MyCompanyName
{
namespace test
{
using namespace Morlune2;

namespace
{

using EffControllerTest = ControllerTest;

// Queries go through the IMidiMapping pointer and not the edit controller pointer. Each interface
// in the list must therefore be reachable from a second interface of the same object, not only
// from the one the fixture holds.
TEST_F(EffControllerTest, AnswersItsInterfacesFromEveryInterface)
{
    auto* midiMapping = FUnknownPtr<IMidiMapping>(editController).getInterface();
    ASSERT_NE(midiMapping, nullptr);

    // These are the nine interface ids the controller must answer. FUnknown is among them, so the
    // base query must also work from this interface.
    const FUID* answered[] = {
        &IMidiMapping::iid, &IDataExchangeReceiver::iid, &IEditControllerHostEditing::iid,
        &IUnitInfo::iid,    &IEditController::iid,       &IEditController2::iid,
        &IPluginBase::iid,  &IConnectionPoint::iid,      &FUnknown::iid};
    for (const FUID* iid : answered)
    {
        void* object = nullptr;
        ASSERT_EQ(midiMapping->queryInterface(iid->toTUID(), &object), kResultOk);
        ASSERT_NE(object, nullptr);
        // Each successful queryInterface adds a reference, so the object is released at once and
        // the count is left as it was.
        static_cast<FUnknown*>(object)->release();
    }

    // The out pointer starts as non-null. The check below then proves that a refused query clears
    // it rather than leaving it untouched.
    void* object = reinterpret_cast<void*>(1);
    // The controller is no audio processor, so this interface must be refused with kNoInterface.
    EXPECT_EQ(midiMapping->queryInterface(IAudioProcessor::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
}

// Hosts such as Ardour list a parameter that is neither automatable nor
// read-only (the switches, menus and commands) only for a controller that
// takes edits from the host.
TEST_F(EffControllerTest, TakesEditsFromTheHostOfItsParameters)
{
    auto hostEditing = FUnknownPtr<IEditControllerHostEditing>(editController);
    ASSERT_TRUE(hostEditing);
    // These five parameters are switches, menus or commands. None of them is automatable, and none
    // is read-only.
    for (ParamID id : {kABId, kEditTapsId, kPredelayNumeratorMenuId, kRearrangeTapsId, kPasteId})
    {
        const ParameterInfo& info = controller->getParameterObject(id)->getInfo();
        // Masking both flags and comparing the result with 0 checks that neither flag is set.
        EXPECT_EQ(info.flags & (ParameterInfo::kCanAutomate | ParameterInfo::kIsReadOnly), 0) << id;
        EXPECT_EQ(hostEditing->beginEditFromHost(id), kResultOk) << id;
        // A value set between the begin and the end of a host edit must be taken, and it must read
        // back unchanged afterwards.
        EXPECT_EQ(controller->setParamNormalized(id, 1.), kResultTrue) << id;
        EXPECT_EQ(hostEditing->endEditFromHost(id), kResultOk) << id;
        EXPECT_EQ(value(id), 1.) << id;
    }
    // kSetFirstId is refused host editing, so beginEditFromHost and endEditFromHost do not answer
    // yes for every id.
    EXPECT_EQ(hostEditing->beginEditFromHost(kSetFirstId), kResultFalse);
    EXPECT_EQ(hostEditing->endEditFromHost(kSetFirstId), kResultFalse);
    // Host edits and setParamNormalized report nothing to the component handler, so the recording
    // handler saw no edit.
    EXPECT_TRUE(edits().empty());
}

// As the editor's control under the mouse does: told of its parameter's
// change, it sets the parameter to the value it now shows and reports an edit
// when that is taken.
class EchoingControl : public FObject
{
public:
    // Registering as a dependent of the parameter object makes update run when the parameter
    // changes. The destructor removes the registration, so the parameter never notifies a
    // destroyed control.
    EchoingControl(EffController& controller, ParamID id) : controller(controller), id(id)
    {
        controller.getParameterObject(id)->addDependent(this);
    }
    ~EchoingControl() override { controller.getParameterObject(id)->removeDependent(this); }

    void edit(ParamValue value)
    {
        // The control reports an edit only when the controller takes the value. It reports the
        // controller's stored value, which may differ from the requested one once clamped.
        if (controller.setParamNormalized(id, value) == kResultTrue)
            controller.performEdit(id, controller.getParamNormalized(id));
    }
    void PLUGIN_API update(FUnknown*, int32 message) override
    {
        // The echo calls edit again from inside the change notice. A controller that passed every
        // resulting performEdit on would report each value twice.
        if (message == kChanged)
            edit(controller.getParamNormalized(id));
    }

private:
    EffController& controller;
    ParamID id;
};

TEST_F(EffControllerTest, AnEditReachesTheHostOnceThoughTheEditedControlEchoesIt)
{
    // This creates the SDK's update handler before the control registers as a dependent.
    UpdateHandler::instance();
    // One switch and one continuous parameter, so both kinds are checked.
    for (ParamID id : {kABId, kDryWetId})
    {
        edits().clear();
        {
            // The scope ends before the edits are counted, so the control has already removed
            // itself as a dependent.
            EchoingControl control(*controller, id);
            control.edit(1.);
            control.edit(0.);
        }
        // Two edit calls give exactly two edits: the echoes made inside the change notices add
        // none.
        ASSERT_EQ(edits().size(), 2u) << id;
        EXPECT_EQ(edits()[0].value, 1.) << id;
        EXPECT_EQ(edits()[1].value, 0.) << id;
    }
}

// A command button's gesture reaches the host with its press alone: the
// processor sets the command back to 0 once it has run, and a host that
// keeps one value per block would let the release override the press.
TEST_F(EffControllerTest, ACommandButtonsGestureCarriesOnlyItsPress)
{
    using Kind = RecordingComponentHandler::Kind;
    // This covers every id from kRearrangeTapTimingsId through kPasteId, so the command ids are
    // treated as one contiguous range.
    for (ParamID id = kRearrangeTapTimingsId; id <= static_cast<ParamID>(kPasteId); ++id)
    {
        edits().clear();
        controller->beginEdit(id);
        controller->performEdit(id, 1.);
        // The release's value of 0 must be dropped. Only the begin, the press at 1 and the end
        // reach the host.
        controller->performEdit(id, 0.);
        controller->endEdit(id);
        ASSERT_EQ(edits().size(), 3u) << id;
        EXPECT_EQ(edits()[0].kind, Kind::kBegin) << id;
        EXPECT_EQ(edits()[1].kind, Kind::kPerform) << id;
        EXPECT_EQ(edits()[1].id, id);
        EXPECT_EQ(edits()[1].value, 1.) << id;
        EXPECT_EQ(edits()[2].kind, Kind::kEnd) << id;
    }
}

TEST_F(EffControllerTest, ReferencesAreCountedOncePerObject)
{
    auto* receiver = FUnknownPtr<IDataExchangeReceiver>(editController).getInterface();
    ASSERT_NE(receiver, nullptr);
    // addRef and release return the new count. If the receiver interface kept its own count, its
    // addRef would not return one more than the controller's.
    const uint32 before = editController->addRef();
    EXPECT_EQ(receiver->addRef(), before + 1);
    EXPECT_EQ(receiver->release(), before);
    // This undoes the addRef made above, returning to the count before the test.
    EXPECT_EQ(editController->release(), before - 1);
}

TEST_F(EffControllerTest, StateIsOneZeroByte)
{
    // The controller's state is only a flag byte, written as 0.
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    ASSERT_EQ(controller->getState(stream), kResultOk);
    ASSERT_EQ(stream->getSize(), 1);
    EXPECT_EQ(stream->getData()[0], 0);

    // Marking the first code unit lets the check below show that loading a zero byte leaves the
    // message text alone.
    controller->getMessageText()[0] = 0x0041;
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    EXPECT_EQ(controller->setState(stream), kResultOk);
    EXPECT_EQ(controller->getMessageText()[0], 0x0041);
}

TEST_F(EffControllerTest, NonZeroStateByteSwapsTheMessageText)
{
    TChar* messageText = controller->getMessageText();
    messageText[0] = 0x0041;
    messageText[1] = 0x1234;
    char8 one = 1;
    // A byte of 1 swaps the two bytes of each code unit: 0x0041 becomes 0x4100 and 0x1234 becomes
    // 0x3412.
    IPtr<MemoryStream> stream = owned(new MemoryStream(&one, 1));
    ASSERT_EQ(controller->setState(stream), kResultOk);
    EXPECT_EQ(messageText[0], 0x4100);
    EXPECT_EQ(messageText[1], 0x3412);

    // Reading the same byte again swaps the bytes back, so the swap is its own inverse.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(controller->setState(stream), kResultOk);
    EXPECT_EQ(messageText[0], 0x0041);
    EXPECT_EQ(messageText[1], 0x1234);
}

TEST_F(EffControllerTest, StateStreamsThatFail)
{
    controller->getMessageText()[0] = 0x0041;
    IPtr<MemoryStream> empty = owned(new MemoryStream);
    // An empty stream has no byte to read, so setState fails and the text stays as it was.
    EXPECT_EQ(controller->setState(empty), kResultFalse);
    EXPECT_EQ(controller->getMessageText()[0], 0x0041);

    IPtr<RefusingStream> refusing = owned(new RefusingStream);
    // getState and setState both fail on this stream, and both fail on a null stream too.
    EXPECT_EQ(controller->getState(refusing), kResultFalse);
    EXPECT_EQ(controller->setState(refusing), kResultFalse);
    EXPECT_EQ(controller->getState(nullptr), kResultFalse);
    EXPECT_EQ(controller->setState(nullptr), kResultFalse);
}

TEST_F(EffControllerTest, ComponentStateTooShortForAProcessorStateGivesTheDefaults)
{
    const ParamTable& table = controllerParamTable;
    // These values are moved away from their defaults so that the reset below is visible.
    for (ParamID id : {kABId, kBypassId, kDelayTimeId, kPredelayDenominatorId, kTapLevelEditFirstId,
                       kTapActiveEditLastId})
        controller->setParamNormalized(id, 0.9);
    // An input meter value lies outside the set's ids. The check below shows that it keeps its
    // value.
    controller->setParamNormalized(kInputLId, 0.3);

    IPtr<MemoryStream> empty = owned(new MemoryStream);
    // An empty component stream is too short for a processor state. It is still accepted, and
    // every set value falls back to its table default.
    EXPECT_EQ(controller->setComponentState(empty), kResultOk);
    // This covers every id from kABId through kSetLastId except id 3, which names no parameter.
    for (int32 id = kABId; id <= kSetLastId; ++id)
    {
        if (id == 3)
            continue;
        EXPECT_FLOAT_EQ(static_cast<float>(value(id)), table.defaultNormalized(id)) << "id " << id;
    }
    EXPECT_EQ(value(kInputLId), 0.3); // not one of the set's
    // Loading component state changes values silently, so no edit reaches the host.
    EXPECT_TRUE(edits().empty());

    // A null stream is refused.
    EXPECT_EQ(controller->setComponentState(nullptr), kResultFalse);
}

TEST_F(EffControllerTest, ComponentStateShowsTheLoadedSharedValuesAndActiveSet)
{
    const ParamTable& table = controllerParamTable;
    for (float ab : {0.0f, 1.0f})
    {
        SCOPED_TRACE(ab);
        // The array is indexed by id, starting from a full state at its defaults. Set B's copy of
        // a value lies kSetBOffset further on.
        float state[kNumStateValues];
        for (int32 i = 0; i < kNumStateValues; ++i)
            state[i] = table.defaultNormalized(stateValueId(i));
        // The loaded A/B switch decides which set's values the controller shows. The loop tries 0
        // and 1.
        state[kABId] = ab;
        state[kBypassId] = 1.0f;
        state[kEditTapsId] = 1.0f;
        state[kDelayTimeId] = 0.25f;                   // set A
        state[kDelayTimeId + kSetBOffset] = 0.75f;     // set B
        state[kTapActiveEditLastId] = 1.0f;            // set A
        state[kDelayNumeratorId + kSetBOffset] = 0.5f; // set B: "8"
        state[kPredelayNumeratorId] = 3.0f / 17.0f;    // set A: "2"
        IPtr<MemoryStream> stream = owned(new MemoryStream);
        // writeProcessorState serializes the array. The stream is rewound so that
        // setComponentState reads it from the start.
        ASSERT_TRUE(writeProcessorState(stream, state));
        stream->seek(0, IBStream::kIBSeekSet, nullptr);

        EXPECT_EQ(controller->setComponentState(stream), kResultOk);
        EXPECT_FLOAT_EQ(static_cast<float>(value(kABId)), ab);
        EXPECT_EQ(value(kBypassId), 1.0);
        EXPECT_EQ(value(kEditTapsId), 1.0);
        // With ab below 0.5 set A's 0.25 shows, otherwise set B's 0.75 shows.
        EXPECT_FLOAT_EQ(static_cast<float>(value(kDelayTimeId)), ab < 0.5f ? 0.25f : 0.75f);
        EXPECT_EQ(value(kTapActiveEditLastId), ab < 0.5f ? 1.0 : 0.0);
        // A value left at its default in both sets stays at the default.
        EXPECT_FLOAT_EQ(static_cast<float>(value(kDryWetId)), table.defaultNormalized(kDryWetId));
        // hosts read the menus back and send them on to the processor
        EXPECT_FLOAT_EQ(static_cast<float>(value(kDelayNumeratorMenuId)),
                        ab < 0.5f ? table.defaultNormalized(kDelayNumeratorId) : 0.5f);
        // The menus follow the active set's numerator. Under set A the predelay menu takes 3/17
        // and the delay menu its default, and under set B it is the other way round.
        EXPECT_FLOAT_EQ(static_cast<float>(value(kPredelayNumeratorMenuId)),
                        ab < 0.5f ? 3.0f / 17.0f : table.defaultNormalized(kPredelayNumeratorId));
    }
    // Loading a processor state reports nothing to the host.
    EXPECT_TRUE(edits().empty());
}

TEST_F(EffControllerTest, MidiControllersOnBusZero)
{
    auto midiMapping = FUnknownPtr<IMidiMapping>(editController);
    // Each entry pairs a MIDI controller number with the parameter it drives.
    const struct
    {
        CtrlNumber controllerNumber;
        ParamID id;
    } mapped[] = {
        {7, kOutputGainId}, {12, kDryWetId},       {13, kTapRangeId}, {67, kBypassId},
        {93, kDelayTimeId}, {94, kNumberOfTapsId}, {122, kABId},
    };
    for (const auto& m : mapped)
    {
        // Channels 0, 9 and 15 all give the same parameter, so the mapping does not depend on the
        // channel.
        for (int16 channel : {0, 9, 15})
        {
            // The sentinel must be overwritten by every successful assignment.
            ParamID id = 9999;
            EXPECT_EQ(midiMapping->getMidiControllerAssignment(0, channel, m.controllerNumber, id),
                      kResultOk);
            EXPECT_EQ(id, m.id) << "controller " << m.controllerNumber;
        }
    }

    ParamID id = 9999;
    // Bus 1 is refused even for controller 7, which is mapped on bus 0.
    EXPECT_EQ(midiMapping->getMidiControllerAssignment(1, 0, 7, id), kResultFalse);
    // Controller 64 has no mapping.
    EXPECT_EQ(midiMapping->getMidiControllerAssignment(0, 0, 64, id), kResultFalse);
    // Pitch bend has no mapping either.
    EXPECT_EQ(midiMapping->getMidiControllerAssignment(0, 0, kPitchBend, id), kResultFalse);
    // The refused calls leave the out id untouched.
    EXPECT_EQ(id, 9999u);
}

// A resources folder holding a description whose template "view" has a size
// of its own, so that the editor shows which file and template it took.
class EditorCreationTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // A folder named after the process id keeps separate test processes from sharing it.
        resources = std::filesystem::temp_directory_path() /
                    ("morlune_controller_" + std::to_string(::getpid()));
        std::filesystem::create_directories(resources);
        // The JSON description has two templates. Only "view" is 321 by 123, so the editor's size
        // shows which template was built.
        std::ofstream(resources / "editor.uidesc")
            << R"({"vstgui-ui-description": {"version": "1", "templates": {)"
            << R"("other": {"attributes": {"class": "CViewContainer", "size": "50, 50"}},)"
            << R"("view": {"attributes": {"class": "CViewContainer", "size": "321, 123"}}}}})";
        // The Linux platform factory looks resources up under this path. The old path is kept so
        // that TearDown can restore it.
        const auto* factory = VSTGUI::getPlatformFactory().asLinuxFactory();
        previousPath = factory->getResourcePath();
        factory->setResourcePath(resources.string() + "/");
    }

    void TearDown() override
    {
        // The path is restored before the folder is removed, so no later test looks in a deleted
        // folder.
        VSTGUI::getPlatformFactory().asLinuxFactory()->setResourcePath(previousPath);
        std::filesystem::remove_all(resources);
        ControllerTest::TearDown();
    }

    std::filesystem::path resources;
    std::string previousPath;
};

TEST_F(EditorCreationTest, EditorIsBuiltFromTemplateViewOfTheDescription)
{
    // The "editor" view type builds the "view" template of editor.uidesc found on the resource
    // path.
    IPlugView* view = editController->createView("editor");
    ASSERT_NE(view, nullptr);
    ViewRect size;
    EXPECT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 321);
    EXPECT_EQ(size.getHeight(), 123);
    // The caller owns the returned view and must release it.
    view->release();
}

TEST_F(EditorCreationTest, OtherViewTypesGiveNoView)
{
    // Only the exact name "editor" is taken. The match is case sensitive, and a longer name, an
    // empty name or a null name gives no view.
    EXPECT_EQ(editController->createView("Editor"), nullptr);
    EXPECT_EQ(editController->createView("editor2"), nullptr);
    EXPECT_EQ(editController->createView(""), nullptr);
    EXPECT_EQ(editController->createView(nullptr), nullptr);
}

TEST_F(EffControllerTest, MessageSubControllersAreListedInCreationOrder)
{
    // Each call makes a new MessageController, which the controller adds to its list. The test
    // deletes both sub-controllers itself.
    auto* first = controller->createSubController("MessageController", nullptr, nullptr);
    auto* second = controller->createSubController("MessageController", nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ASSERT_EQ(controller->getMessageControllers().size(), 2u);
    EXPECT_EQ(controller->getMessageControllers()[0], first);
    EXPECT_EQ(controller->getMessageControllers()[1], second);

    // The name is matched case-sensitively, and a null name gives nothing. The refused calls add
    // nothing to the list.
    EXPECT_EQ(controller->createSubController("messageController", nullptr, nullptr), nullptr);
    EXPECT_EQ(controller->createSubController(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(controller->getMessageControllers().size(), 2u);

    // Deleting a sub-controller takes it off the controller's list, so no dangling entry is left.
    delete first;
    delete second;
    EXPECT_TRUE(controller->getMessageControllers().empty());
}

TEST_F(EffControllerTest, TextMessageIsWrittenToStandardError)
{
    // A TextMessage carries its text as UTF-16 in the "Text" attribute.
    IPtr<IMessage> message = owned(new HostMessage);
    message->setMessageID("TextMessage");
    const std::u16string hello = typed("hello");
    message->getAttributes()->setString("Text", hello.data());

    // Everything written to standard error from here until GetCapturedStderr is collected.
    testing::internal::CaptureStderr();
    EXPECT_EQ(controller->notify(message), kResultOk);
    // The text is written as UTF-8, with a fixed prefix and a newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[EffController] received: hello\n");
}

// Texts longer than the 256 code units a message carries are cut there,
// and a surrogate without its partner is written as U+FFFD.
TEST_F(EffControllerTest, TextMessagesOfAnyLengthAndContent)
{
    // These are the UTF-8 bytes of U+FFFD.
    const std::string replacement = "\xEF\xBF\xBD";
    // Each case pairs the UTF-16 text that is sent with the UTF-8 that must be written. The cases
    // are: 300 units cut to 256, exactly 256 units kept, a lone high and a lone low surrogate
    // replaced, a valid pair and two non-ASCII units converted, and a pair at 255 and 256 whose
    // low half the cut removes.
    const struct
    {
        std::u16string text;
        std::string written;
    } cases[] = {
        {std::u16string(300, u'a'), std::string(256, 'a')},
        {std::u16string(256, u'b'), std::string(256, 'b')},
        {{u'a', char16_t{0xD800}, u'b'}, "a" + replacement + "b"},
        {{u'x', char16_t{0xDC00}}, "x" + replacement},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xE9\x20AC", "\xC3\xA9\xE2\x82\xAC"},
        {std::u16string(255, u'c') + u"\xD83D\xDE00", std::string(255, 'c') + replacement},
    };
    for (const auto& textCase : cases)
    {
        IPtr<IMessage> message = owned(new HostMessage);
        message->setMessageID("TextMessage");
        message->getAttributes()->setString("Text", textCase.text.data());
        testing::internal::CaptureStderr();
        tresult result = kResultFalse;
        // notify must not throw on any of these texts.
        EXPECT_NO_THROW(result = controller->notify(message));
        EXPECT_EQ(result, kResultOk);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "[EffController] received: " + textCase.written + "\n");
    }
}

TEST_F(EffControllerTest, OtherMessagesAreNotTaken)
{
    IPtr<IMessage> message = owned(new HostMessage);
    // A message without an id is refused.
    EXPECT_EQ(controller->notify(message), kResultFalse); // no id at all
    message->setMessageID("BinaryMessage");
    EXPECT_EQ(controller->notify(message), kResultFalse);
    // A null message counts as an invalid argument, not just as a message that is not taken.
    EXPECT_EQ(controller->notify(nullptr), kInvalidArgument);
}

// The SDK's list parameters look their entries up unchecked.
TEST_F(EffControllerTest, ListTextsOfValuesOutsideTheRange)
{
    const double nan = std::nan("");
    for (ParamID id : {kPredelayDenominatorId, kDelayDenominatorId, kPredelayNumeratorMenuId,
                       kDelayNumeratorMenuId})
    {
        SCOPED_TRACE(id);
        // The texts at the two ends of the range are the reference. Values below 0 and NaN must
        // show the first entry, and values above 1 must show the last.
        const std::string first = text(id, 0.0);
        const std::string last = text(id, 1.0);
        for (double value : {-0.5, -1e300, nan})
        {
            std::string shown;
            EXPECT_NO_THROW(shown = text(id, value));
            EXPECT_EQ(shown, first) << value;
        }
        for (double value : {1.5, 1e300})
        {
            std::string shown;
            EXPECT_NO_THROW(shown = text(id, value));
            EXPECT_EQ(shown, last) << value;
        }
    }
}

TEST_F(EffControllerTest, UnknownIdsAndNaNValues)
{
    String128 string{};
    // Each of these three calls uses an id that the controller refuses, and each returns
    // kResultFalse.
    EXPECT_EQ(controller->getParamStringByValue(3, 0.5, string), kResultFalse);
    ParamValue normalized = 0.5;
    std::u16string number = typed("0.3");
    EXPECT_EQ(controller->getParamValueByString(49, const_cast<TChar*>(number.data()), normalized),
              kResultFalse);
    EXPECT_EQ(controller->setParamNormalized(52, 0.5), kResultFalse);

    // "nan" is read by the SDK's scan of a plain parameter, but is no value
    std::u16string nan = typed("nan");
    EXPECT_EQ(controller->getParamValueByString(kTapLevelEditFirstId,
                                                const_cast<TChar*>(nan.data()), normalized),
              kResultFalse);
    // A refused read leaves the caller's value unchanged.
    EXPECT_EQ(normalized, 0.5);

    controller->setParamNormalized(kTapLevelEditFirstId, 0.4);
    controller->setParamNormalized(kTapLevelEditFirstId, std::nan(""));
    // A NaN set after 0.4 leaves the parameter at 0, not at 0.4 and not at NaN.
    EXPECT_EQ(value(kTapLevelEditFirstId), 0.);
}

} // namespace
} // namespace test
} // namespace MyCompanyName
